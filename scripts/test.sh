#!/usr/bin/env bash
# Builds and runs all tests. --sanitize builds into build-asan with ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DVASKOR_SANITIZE=ON -DVASKOR_BENCHMARKS=OFF)
fi
# Ninja when the machine has it (a build folder keeps the generator it was made with).
generator=()
if command -v ninja >/dev/null && [ ! -f "$dir"/CMakeCache.txt ]; then generator=(-G Ninja); fi
cmake -S . -B "$dir" "${generator[@]}" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
