#!/bin/sh
# one_command_build.sh: README's one-command gcc build, as README writes
# it, builds build/run and writes under build/ alone.
set -eu
cd "$(dirname "$0")/.."
line=$(grep -m1 -E '^    mkdir -p build && gcc -x c\+\+ ' README.md | sed 's/^    //')
[ -n "$line" ] || { echo "FAILED: README.md holds no one-command gcc build" >&2; exit 1; }
echo "$line"
rm -f build/run
sh -c "$line"
test -x build/run
changed=$(git status --porcelain --untracked-files=all | grep -v '^?? build/' || true)
[ -z "$changed" ] || { echo "FAILED: the build wrote outside build/: $changed" >&2; exit 1; }
echo "one_command_build.sh: passed"
