#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang, ASan and UBSan into build-fuzz,
# then runs each for a bounded time (FUZZ_SECONDS, default 30) on its corpus: the seeds in
# fuzz/corpus/NAME and whatever earlier runs kept in build-fuzz/corpus/NAME. A crash, a
# leak or an abort fails the script; the input is left in build-fuzz/artifacts.
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
install_missing cmake make clang libclang-rt-14-dev
continue_as_checkout_owner "$0" "$@"
cd "$QUENDRIL_ROOT"
dir=build-fuzz
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ configure_build "$dir" -DVASKOR_FUZZ=ON -DVASKOR_SANITIZE=ON \
  -DBUILD_TESTING=OFF -DVASKOR_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
targets=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  targets+=("$name")
done
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
export VASKOR_CONSOLE=none
mkdir -p "$dir/artifacts"
for name in "${targets[@]}"; do
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "fuzz_$name: ${seconds}s"
  "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name-" "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
  test "${PIPESTATUS[0]}" -eq 0
done
