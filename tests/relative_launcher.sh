#!/bin/sh
# relative_launcher.sh SUITE LAUNCHER CROSS [EMULATOR [ARG...]]: one case of
# SUITE, with RUN_LAUNCHER naming the launcher under test by a path relative
# to the directory that the suite starts in. The launcher under test is
# RUN_LAUNCHER's, when it is set, or else LAUNCHER (the build's own). The
# cases change directory before they start the launcher, so the suite must
# resolve the path first. CROSS is "yes" for a cross build: the suite is
# then started through EMULATOR, and without one the case is skipped
# (status 77).
set -eu
suite=$1
launcher=${RUN_LAUNCHER:-$2}
cross=$3
shift 3
if [ "$cross" = yes ] && [ $# -eq 0 ]; then
    echo "skipped: a cross build, and no emulator to start $suite with"
    exit 77
fi
cd "$(dirname "$launcher")"
output=$(RUN_LAUNCHER=$(basename "$launcher") "$@" "$suite" \
    --gtest_filter=Launcher.ArgumentsReachTheCommandUnchangedAndInOrder 2>&1) || status=$?
printf '%s\n' "$output"
# A filter that selects nothing would pass in silence.
printf '%s\n' "$output" | grep -q '^\[  PASSED  \] 1 test\.$' && exit "${status:-0}"
echo "FAILED: the case did not run and pass (launcher $launcher)"
exit 1
