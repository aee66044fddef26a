#!/usr/bin/env bash
# builder_flags_test.sh: the builder's flags, in build/builder-flags*.
#
# 1. They win over the project's, in the musl build and the default one. A
#    distribution's hardening flags come after the project's own: RELRO in
#    the musl build, whose own link has none, and -fexceptions after the
#    launcher's -fno-exceptions. The musl build without them (build/musl,
#    which must be built) keeps its own link, with no RELRO.
# 2. The whole project builds without a warning, with warnings as errors,
#    under Debian's flags as dpkg-buildflags gives them with every hardening
#    feature (-D_FORTIFY_SOURCE=2 -O2, -fstack-protector-strong,
#    -Werror=format-security, -z relro -z now), as debhelper passes them to
#    CMake (CPPFLAGS in CFLAGS and CXXFLAGS). The suite then passes against
#    that launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
for variant in musl ""; do
    dir=build/builder-flags${variant:+-$variant}
    rm -rf "$dir"
    LDFLAGS="-Wl,-z,relro -Wl,-z,now" CXXFLAGS="-fexceptions" cmake -S . -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRUN_VARIANT="$variant" >/dev/null
    cmake --build "$dir" --target run >/dev/null
    ninja -C "$dir" -t commands run | grep -- '-fno-exceptions.* -fexceptions ' >/dev/null ||
        fail "-fexceptions does not come after -fno-exceptions ($dir)"
    ninja -C "$dir" -t commands run | tail -n 1 | grep -- '-Wl,-z,relro -Wl,-z,now ' >/dev/null ||
        fail "LDFLAGS do not come last on the link ($dir)"
    readelf -lW "$dir/run" | grep GNU_RELRO >/dev/null || fail "$dir/run has no RELRO"
    [ -n "$variant" ] || readelf -dW "$dir/run" | grep BIND_NOW >/dev/null || fail "$dir/run has no BIND_NOW"
    rm -rf "$dir"
done
! readelf -lW build/musl/run | grep GNU_RELRO ||
    fail "the musl build without a builder's flags has RELRO, which its own link leaves out"

dir=build/builder-flags-debian
rm -rf "$dir"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
echo "CPPFLAGS=$CPPFLAGS CXXFLAGS=$CXXFLAGS LDFLAGS=$LDFLAGS"
for flag in -D_FORTIFY_SOURCE=2 -O2 -fstack-protector-strong -Werror=format-security; do
    [[ " $CPPFLAGS $CXXFLAGS " == *" $flag "* ]] || fail "dpkg-buildflags gives no $flag"
done
CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=None -DRUN_WERROR=ON >/dev/null
cmake --build "$dir" >"$dir/build.log" 2>&1 ||
    { tail -n 30 "$dir/build.log"; fail "the build under Debian's flags"; }
ninja -C "$dir" -t commands run | grep -- '-Werror .*-D_FORTIFY_SOURCE=2' >/dev/null ||
    fail "the launcher is not compiled with -Werror and the fortify flags"
readelf -dW "$dir/run" | grep BIND_NOW >/dev/null || fail "$dir/run has no BIND_NOW"
(cd "$dir" && ctest -j "$(nproc)" --output-on-failure >ctest.log 2>&1) ||
    { cat "$dir/ctest.log"; fail "the suite against the launcher built with Debian's flags"; }
grep '% tests passed' "$dir/ctest.log"
rm -rf "$dir"
echo "builder_flags_test.sh: passed"
