#!/bin/sh
# no_emulator.sh PROGRAM [ARG...]: stands where the emulator would, in a
# cross build that has none, for a test that starts a program built here
# itself. Such a program cannot run on this machine, so the test is skipped
# (status 77), saying why.
echo "skipped: a cross build, and no emulator to start $1 with (CMAKE_CROSSCOMPILING_EMULATOR)"
exit 77
