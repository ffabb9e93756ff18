#!/usr/bin/env bash
# The benchmarks as a smoke test: builds them (-DVASKOR_BENCHMARKS=ON) in build-bench, or in
# the build folder given, runs every bench_* binary briefly and the door's figures script once,
# short (--quick). Only that they run is checked, never a timing: a shared CI machine's figures
# mean nothing. What a benchmark printed is shown when it fails. CI gives it the suite's folder,
# build/, whose objects the package and the suite then build on rather than compile again.
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
continue_as_checkout_owner "$0" "$@"

dir="$(realpath -m "${1:-$QUENDRIL_ROOT/build-bench}")"
configure_build "$dir" -DVASKOR_BENCHMARKS=ON -DBUILD_TESTING=OFF
quiet_build "$dir"
for bench in "$dir"/bench/bench_*; do
  [[ -f $bench && -x $bench ]] || continue
  basename "$bench"
  log=$(timeout 300 "$bench" --benchmark_min_time=0.01 2>&1) || { echo "$log" >&2; exit 1; }
done
QUENDRIL_BUILD="$dir" PYTHONDONTWRITEBYTECODE=1 \
  python3 "$QUENDRIL_ROOT/bench/door_figures.py" --quick
