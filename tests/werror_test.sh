#!/usr/bin/env bash
# werror_test.sh [BUILD...]: warnings are errors in CI's builds, and not in
# the builds that README gives a user. Each BUILD given (CI's own) compiles
# with -Werror. The release and package presets, configured without
# RUN_WERROR in the environment, and the plain build without -DRUN_WERROR=ON,
# do not; with RUN_WERROR=ON they do. It configures in build/werror-* alone.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
werror() { grep -q -- -Werror "$1/compile_commands.json"; }
for build in "$@"; do
    werror "$build" || fail "$build, one of CI's builds, does not treat warnings as errors"
done
for preset in release package; do
    for value in "" ON; do
        dir=build/werror-$preset${value:+-on}
        rm -rf "$dir"
        if [ -n "$value" ]; then
            RUN_WERROR=ON cmake --preset "$preset" -B "$dir" >/dev/null
            werror "$dir" || fail "the $preset preset ignores RUN_WERROR=ON"
        else
            env -u RUN_WERROR cmake --preset "$preset" -B "$dir" >/dev/null
            ! werror "$dir" || fail "the $preset preset, as README gives it, treats warnings as errors"
        fi
        rm -rf "$dir"
    done
done
for value in OFF ON; do
    dir=build/werror-plain-$value
    rm -rf "$dir"
    args=(-DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF)
    [ "$value" = OFF ] || args+=(-DRUN_WERROR=ON)
    env -u RUN_WERROR cmake -S . -B "$dir" "${args[@]}" >/dev/null
    if werror "$dir"; then
        [ "$value" = ON ] || fail "a plain build, as README gives it, treats warnings as errors"
    else
        [ "$value" = OFF ] || fail "a plain build ignores -DRUN_WERROR=ON"
    fi
    rm -rf "$dir"
done
echo "werror_test.sh: passed"
