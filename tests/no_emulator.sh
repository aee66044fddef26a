#!/bin/sh
# no_emulator.sh PROGRAM [ARG...]: stands where the emulator would stand, in
# a cross build that has none. It is used for a test that itself starts a
# program built here. Such a program cannot run on this machine, so the test
# is skipped (status 77), and this says why.
echo "skipped: a cross build, and no emulator to start $1 with (CMAKE_CROSSCOMPILING_EMULATOR)"
exit 77
