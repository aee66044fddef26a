#!/bin/sh
# check_decls_units.sh BUILD: the first target's compile check
# (check_decls.py) passes on build BUILD, and says that it checked the
# launcher and the suite's main units. It cannot pass on a tree that was
# configured but never built (build/check-decls-unbuilt).
set -eu
cd "$(dirname "$0")/.."
build=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! python3 tests/check_decls.py "$build" >"$log"; then
    cat "$log"
    echo "FAILED: the compile check of $build" >&2
    exit 1
fi
cat "$log"
for unit in lib/init/run.cpp tests/probe.cpp tests/harness.cpp tests/launcher_test.cpp; do
    grep -q "^$unit: ok" "$log" || { echo "FAILED: the check did not pass $unit" >&2; exit 1; }
done
rm -rf build/check-decls-unbuilt
cmake -S . -B build/check-decls-unbuilt -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
if python3 tests/check_decls.py build/check-decls-unbuilt >/dev/null 2>&1; then
    echo "FAILED: the checker passed a tree that was never built" >&2
    exit 1
fi
rm -rf build/check-decls-unbuilt
echo "check_decls_units.sh $build: passed"
