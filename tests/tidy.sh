#!/usr/bin/env bash
# tidy.sh: clang-tidy (.clang-tidy) on the launcher and the suite (from
# build/release, which must be built), the musl layer (against musl's
# headers), and the benchmark. It configures the musl and bench presets.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset musl >/dev/null
cmake --preset bench >/dev/null
clang-tidy --quiet -p build/release lib/init/run.cpp tests/*.cpp
# clang does not read gcc's specs file, so clang-tidy is given musl's
# headers here. It is also told not to mind the -specs that it sees on the
# command line.
musl_include=/usr/include/$(gcc -print-multiarch | sed 's/-gnu/-musl/')
test -f "$musl_include/stdlib.h"
clang-tidy --quiet -p build/musl --extra-arg=-Wno-unused-command-line-argument \
    --extra-arg=-nostdlibinc --extra-arg=-isystem"$musl_include" compat/musl/exec_script.cpp
# stepcount and the floor are checked where this CPU builds them
# (bench/CMakeLists.txt says where). The floor includes no header, so its
# code for every CPU that it knows is checked here too, as clang compiles it
# for that CPU.
bench_sources=(bench/start_bench.cpp)
for f in bench/stepcount.cpp bench/floor.cpp; do
    if grep -qF "\"file\": \"$PWD/$f\"" build/bench/compile_commands.json; then
        bench_sources+=("$f")
    fi
done
clang-tidy --quiet -p build/bench "${bench_sources[@]}"
for target in x86_64 i686 aarch64 armv7a-linux-gnueabihf s390x powerpc64le riscv64; do
    [[ $target == *-* ]] || target=$target-linux-gnu
    clang-tidy --quiet -p build/bench --extra-arg=--target="$target" bench/floor.cpp
done
echo "tidy.sh: passed"
