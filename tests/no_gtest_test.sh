#!/usr/bin/env bash
# no_gtest_test.sh: without GoogleTest, the launcher alone builds and
# installs (build/no-gtest), as a user's plain build, which warns but does
# not stop at a warning. With the tests, configure stops with one message
# that names the three ways on: libgtest-dev, -DRUN_GTEST_SOURCE_DIR= and
# -DBUILD_TESTING=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
rm -rf build/no-gtest build/no-gtest-tests
env -u RUN_WERROR cmake -S . -B build/no-gtest -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build build/no-gtest >/dev/null
! grep -rqs -- -Werror build/no-gtest/CMakeFiles/run.dir build/no-gtest/build.ninja || fail "a plain build treats warnings as errors"
bash tests/install_test.sh build/no-gtest
! cmake -S . -B build/no-gtest-tests -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >build/no-gtest.log 2>&1 ||
    fail "configure went on without GoogleTest"
for way in libgtest-dev -DRUN_GTEST_SOURCE_DIR= -DBUILD_TESTING=OFF; do
    tr -s ' \n' '  ' <build/no-gtest.log | grep -- "$way" >/dev/null || fail "the message does not name $way"
done
rm -rf build/no-gtest-tests build/no-gtest.log
echo "no_gtest_test.sh: passed"
