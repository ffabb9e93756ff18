#!/usr/bin/env bash
# Builds the door and runs it in local mode on the demo board in demo/, in this terminal.
# The board's files are copied to a scratch directory first, so the demo's own copies stay
# as they are (the door writes the caller's record back when it ends).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Ninja when the machine has it (a build folder keeps the generator it was made with).
generator=()
if command -v ninja >/dev/null && [ ! -f "$root/build"/CMakeCache.txt ]; then generator=(-G Ninja); fi
cmake -S "$root" -B "$root/build" "${generator[@]}" >/dev/null
cmake --build "$root/build" --target quendril >/dev/null
board="$(mktemp -d "${TMPDIR:-/tmp}/quendril-demo.XXXXXX")"
trap 'rm -rf "$board"' EXIT
cp -r "$root/demo/." "$board/"
rm -rf "$board/records"
cd "$board"
export PCEXPRESS="$board"
status=0
"$root/build/quendril" "$@" || status=$?
echo
echo "Quendril ended with exit code $status."
exit "$status"
