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

# A fuzzer is one process on one core: the targets run side by side, as many at a time as the
# machine has cores, each for the whole time. Each one's last lines are shown as it ends.
running=()
failed=0
finish_first() {
  local name=${running[0]%%:*} pid=${running[0]#*:} code=0
  running=("${running[@]:1}")
  wait "$pid" || code=$?
  echo "fuzz_$name: ${seconds}s"
  tail -n 12 "$dir/$name.log"
  [ "$code" -eq 0 ] || failed=1
}
for name in "${targets[@]}"; do
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name-" "$corpus" "${seeds[@]}" >"$dir/$name.log" 2>&1 &
  running+=("$name:$!")
  [ ${#running[@]} -lt "$(nproc)" ] || finish_first
done
while [ ${#running[@]} -gt 0 ]; do finish_first; done
[ "$failed" -eq 0 ]
