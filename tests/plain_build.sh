#!/usr/bin/env bash
# plain_build.sh [-R REGEX] DIR [CMAKE_ARG...]: README's plain path, with
# the cmake and ctest on PATH: a configure in DIR (made anew) with
# warnings as errors and the CMAKE_ARGs, a build, the suite (or its cases
# that match REGEX), and then install_test.sh on DIR. Where the arguments
# name RUN_GTEST_SOURCE_DIR, GoogleTest must have been built from there.
set -euo pipefail
cd "$(dirname "$0")/.."
regex=()
if [ "$1" = -R ]; then
    regex=(-R "$2")
    shift 2
fi
dir=$1
shift
rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRUN_WERROR=ON "$@" >/dev/null
cmake --build "$dir" >"$dir/build.log" 2>&1 || { tail -n 30 "$dir/build.log"; exit 1; }
grep -rqs -- -Werror "$dir/CMakeFiles/run.dir" "$dir/build.ninja" || { echo "FAILED: $dir has no -Werror" >&2; exit 1; }
if [[ " $* " == *" -DRUN_GTEST_SOURCE_DIR="* ]]; then
    test -f "$dir/lib/libgtest.a" || { echo "FAILED: $dir built no GoogleTest" >&2; exit 1; }
fi
(cd "$dir" && ctest -j "$(nproc)" --output-on-failure "${regex[@]}" >ctest.log 2>&1) ||
    { cat "$dir/ctest.log"; exit 1; }
grep '% tests passed' "$dir/ctest.log"
bash tests/install_test.sh "$dir"
