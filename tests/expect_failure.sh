#!/bin/sh
# expect_failure.sh PATTERN COMMAND [ARG...]: passes when COMMAND fails, and
# what it writes on standard output and standard error matches the extended
# regular expression PATTERN. A failure is any status but 0, and but 77,
# which is a skip. A check that is meant to refuse something is tested this
# way, so that a failure for some other reason, such as a missing file, does
# not pass. A COMMAND that skips (with 77, because it cannot check here, and
# saying why) makes this a skip too.
set -u
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 77 ]; then
    exit 77
fi
if [ "$status" -eq 0 ]; then
    echo "FAILED: status $status, where a failure was expected"
    exit 1
fi
if ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
    echo "FAILED: status $status, but nothing matches: $pattern"
    exit 1
fi
echo "ok: status $status, and the output matches: $pattern"
