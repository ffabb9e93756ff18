#!/usr/bin/env bash
# Builds the whole tree with Clang into build-clang, the tests and benchmarks with it, warnings
# counted as errors: the code stays portable to a compiler other than GCC.
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" clang libbenchmark-dev
continue_as_checkout_owner "$0" "$@"

dir="$QUENDRIL_ROOT/build-clang"
configure_build "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBUILD_TESTING=ON -DVASKOR_BENCHMARKS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
quiet_build "$dir"
echo "Clang built $dir without a warning." >&2
