#!/usr/bin/env bash
# Checks that no production file includes a testing header: the test hooks and the power-on
# resets of platform/linux/testing/ are for the test programs, and the door is built without
# them in mind. Production is everything under app/, kit/, comm/, modem/, platform/ and tools/
# but platform/linux/testing/ itself. Prints each include it finds and fails when there is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
found=$(grep -rnE '#include[[:space:]]+"platform/linux/testing/' \
  --include='*.cpp' --include='*.h' app kit comm modem platform tools |
  grep -v '^platform/linux/testing/' || true)
if [ -n "$found" ]; then
  echo "production files include testing headers:" >&2
  echo "$found" >&2
  exit 1
fi
