#!/usr/bin/env bash
# Builds the door and runs it in local mode on the demo board in demo/, in this terminal.
# Installs what the build needs first when the machine lacks it (see scripts/lib/setup.sh).
# The board's files are copied to a scratch directory first, so the demo's own copies stay
# as they are (the door writes the caller's record back when it ends).
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
install_missing "${BUILD_PACKAGES[@]}"
continue_as_checkout_owner "$0" "$@"

build="$QUENDRIL_ROOT/build"
build_for_demo "Building the door..." quendril

board="$(mktemp -d "${TMPDIR:-/tmp}/quendril-demo.XXXXXX")"
trap 'rm -rf "$board"' EXIT
cp -r "$QUENDRIL_ROOT/demo/." "$board/"
rm -rf "$board/records"
cd "$board"
export PCEXPRESS="$board"
status=0
"$build/quendril" "$@" || status=$?
echo
echo "Quendril ended with exit code $status."
exit "$status"
