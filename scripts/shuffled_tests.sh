#!/usr/bin/env bash
# Runs each unit-test binary of a build folder whole, all its tests in one process in a
# shuffled order, as ctest (one process per test) does not: a test that leans on what
# another one left behind, or that leaves something behind, fails here. The seed is printed,
# so a failing order can be run again.
#
#   scripts/shuffled_tests.sh <build folder> [seed]      (seed 1 to 99999; random if none)
set -uo pipefail
dir=$(cd "${1:?usage: $0 <build folder> [seed]}" && pwd)
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
seed=${2:-$(((RANDOM << 15 | RANDOM) % 99999 + 1))}
# A whole binary takes seconds; one that hangs is stopped rather than hold the run.
limit_seconds=600

echo "Unit-test binaries whole and shuffled, seed $seed"
failed=()
for binary in "$dir"/tests/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name=$(basename "$binary")
  log=$(mktemp)
  # As ctest runs them: from the tests' build folder, headless, with no standard input.
  if (cd "$dir/tests" && VASKOR_CONSOLE=none QUENDRIL_BUILD="$dir" QUENDRIL_SOURCE="$source_dir" \
    timeout --kill-after=10 "$limit_seconds" "$binary" --gtest_shuffle --gtest_random_seed="$seed" \
    </dev/null >"$log" 2>&1); then
    summary=$(grep -E '^\[  PASSED  \]' "$log" | tail -1)
    echo "  $name: ${summary:-passed}"
  else
    status=$?
    echo "  $name FAILED (exit status $status):"
    grep -E '^\[  FAILED  \]|Failure$' "$log" | head -20 | sed 's/^/    /'
    echo "    last test started: $(grep -E '^\[ RUN      \]' "$log" | tail -1)"
    failed+=("$name")
  fi
  rm -f "$log"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed whole and shuffled with seed $seed: ${failed[*]}" >&2
  echo "Again: scripts/shuffled_tests.sh ${1} $seed" >&2
  exit 1
fi
