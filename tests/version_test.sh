#!/usr/bin/env bash
# version_test.sh [CHECKOUT]: the version checks of a checkout (this one by
# default) whose package workflow has run. The newest changelog entry agrees
# with project(). The man page's .Dd is the date of that entry, and its .Os
# is empty, as BSD practice has it. README.md names no version, so that
# none goes stale. The .deb and the tarball carry the version, in their
# names and inside them, and lintian finds nothing in the .deb, even at its
# pedantic level, but what packaging/lintian-overrides overrides.
set -euo pipefail
dir=${1:-$(dirname "$0")/..}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
version=$("$dir/packaging/version")
echo "version $version in $dir"
test "$(dpkg-parsechangelog -l "$dir/packaging/changelog" -S Version)" = "$version" ||
    fail "the changelog's newest entry is not $version"
test "$(grep '^\.Os' "$dir/man/run.1")" = .Os || fail "the man page's .Os is not empty"
released=$(LC_ALL=C date -u -d "$(dpkg-parsechangelog -l "$dir/packaging/changelog" -S Date)" '+%B %-d, %Y')
grep -qx "\.Dd $released" "$dir/man/run.1" || fail "the man page's .Dd is not $released"
! grep -nF "$version" "$dir/README.md" || fail "README.md names the version $version"
packages=$dir/build/package/packages
deb=$packages/run_${version}_$(dpkg --print-architecture).deb
test "$(dpkg-deb --field "$deb" Version)" = "$version" || fail "$deb is not of $version"
tarball=run-$version-Linux-$(uname -m)
tar -tzf "$packages/$tarball.tar.gz" | grep -x "$tarball/usr/bin/run" >/dev/null ||
    fail "$tarball.tar.gz holds no $tarball/usr/bin/run"
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb"
echo "version_test.sh $dir: passed"
