#!/usr/bin/env bash
# release_test.sh: a release rehearsed in a scratch clone of the committed
# tree: packaging/release of the next minor version, a commit, the package,
# and version_test.sh on it. packaging/release must then refuse the same
# version again, a lower one, and a tree with uncommitted changes.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
rehearsal=$(mktemp -d)
trap 'rm -rf "$rehearsal"' EXIT
git clone -q . "$rehearsal"
current=$(packaging/version)
next=$(echo "$current" | awk -F. '{print $1 "." $2 + 1 ".0"}')
(cd "$rehearsal" && packaging/release "$next" "A rehearsal of a release." &&
    git -c user.name="run CI" -c user.email=ci@run.invalid commit -qam "run $next" &&
    cmake --workflow --preset package >/dev/null)
bash tests/version_test.sh "$rehearsal"
for refused in "$next" "$current"; do
    ! (cd "$rehearsal" && packaging/release "$refused" "again" >/dev/null 2>&1) ||
        fail "packaging/release took $refused after $next"
done
echo "# a change" >>"$rehearsal/README.md"
! (cd "$rehearsal" && packaging/release 99.0.0 "dirty" >/dev/null 2>&1) ||
    fail "packaging/release took a tree with uncommitted changes"
echo "release_test.sh: passed"
