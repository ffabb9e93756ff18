#!/usr/bin/env bash
# Builds and runs all tests, installing what they need first when the machine lacks it (see
# scripts/lib/setup.sh), then each unit-test binary once more whole and shuffled
# (scripts/shuffled_tests.sh); first, that no production file includes a testing header
# (scripts/check_test_seams.sh). --sanitize builds into build-asan with ASan and UBSan; other
# arguments are CMake options for the build folder (-DVASKOR_BENCHMARKS=ON builds the
# benchmarks too).
set -euo pipefail
"$(dirname "$0")/check_test_seams.sh"
source "$(dirname "$0")/lib/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
continue_as_checkout_owner "$0" "$@"

dir="$QUENDRIL_ROOT/build"
flags=(-DBUILD_TESTING=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir="$QUENDRIL_ROOT/build-asan"
  flags+=(-DVASKOR_SANITIZE=ON -DVASKOR_BENCHMARKS=OFF)
  shift
fi
configure_build "$dir" "${flags[@]}" "$@"
build_targets "$dir"
# Each unit-test binary once whole, its tests in one process in a random order; then CTest,
# whose summary closes the run.
"$QUENDRIL_ROOT/scripts/shuffled_tests.sh" "$dir"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
