#!/usr/bin/env bash
# reproducible_test.sh: the package's archives are the same bytes from two
# clones of the committed tree that differ in path, file system, umask, time
# zone, locale and time of the build. One clone is on the checkout's disk,
# in build/repro.*, the other on a tmpfs mounted for it (as root), so that
# the two give other block counts and read a directory in another order.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
mkdir -p build
repro=$(mktemp -d "$PWD/build/repro.XXXXXX")
mounted=""
trap '[ -z "$mounted" ] || umount "$mounted"; rm -rf "$repro"' EXIT
git clone -q . "$repro/one"
mkdir "$repro/two"
mount -t tmpfs -o size=1G,mode=0755 run-ci-repro "$repro/two"
mounted=$repro/two
git clone -q . "$repro/two/deeper"
filesystems=$(stat -f -c %T "$repro/one" "$repro/two/deeper" | paste -sd' ' -)
echo "file systems: $filesystems"
if [ "$filesystems" != "${filesystems%% *} tmpfs" ] || [ "${filesystems%% *}" = tmpfs ]; then
    fail "the two clones are not one on the disk and one on a tmpfs: $filesystems"
fi
(cd "$repro/one" && umask 022 &&
    env -u SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C cmake --workflow --preset package >/dev/null)
sleep 1
(cd "$repro/two/deeper" && umask 077 &&
    env -u SOURCE_DATE_EPOCH TZ=Asia/Tokyo LC_ALL=C.UTF-8 cmake --workflow --preset package >/dev/null)
for file in "$repro"/one/build/package/packages/*.*; do
    other=$repro/two/deeper/build/package/packages/$(basename "$file")
    if ! cmp "$file" "$other"; then
        diffoscope "$file" "$other" || true
        fail "$(basename "$file") differs"
    fi
    echo "same: $(basename "$file")"
done
lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    "$repro"/two/deeper/build/package/packages/*.deb
echo "reproducible_test.sh: passed"
