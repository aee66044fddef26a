#!/bin/sh
# relative_launcher.sh SUITE LAUNCHER [EMULATOR [ARG...]]: runs one case of
# SUITE, with RUN_LAUNCHER naming the launcher under test by a path relative
# to the directory that the suite starts in. The launcher under test is the
# one that RUN_LAUNCHER names when it is set, and else LAUNCHER, the build's
# own. The cases change directory before they start the launcher, so the
# suite must resolve the path first. The suite is started through EMULATOR,
# as CMake starts a target of a cross build; other builds give none. In a
# cross build that has no emulator, no_emulator.sh stands there, and the
# case is skipped (77).
set -eu
suite=$1
launcher=${RUN_LAUNCHER:-$2}
shift 2
# The relative path is made from the launcher's own directory. So a
# launcher that is not there fails here, and is named, as the suites name it.
if [ ! -e "$launcher" ]; then
    echo "FAILED: the launcher under test, $launcher, cannot be run: No such file or directory"
    exit 1
fi
cd "$(dirname "$launcher")"
status=0
output=$(RUN_LAUNCHER=$(basename "$launcher") "$@" "$suite" \
    --gtest_filter=Launcher.ArgumentsReachTheCommandUnchangedAndInOrder 2>&1) || status=$?
printf '%s\n' "$output"
if [ "$status" -eq 77 ]; then
    exit 77
fi
# A filter that selects nothing would pass in silence.
printf '%s\n' "$output" | grep -q '^\[  PASSED  \] 1 test\.$' && exit "$status"
echo "FAILED: the case did not run and pass (launcher $launcher)"
exit 1
