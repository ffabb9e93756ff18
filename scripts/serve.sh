#!/usr/bin/env bash
# Builds the door and the record tool and serves the demo board to telnet callers on
# 127.0.0.1 (port 2323, or the one given): `telnet 127.0.0.1 2323` from another terminal.
# Installs what the build needs first when the machine lacks it (see scripts/lib/setup.sh);
# scripts/serve_demo.py is the server.
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
install_missing "${BUILD_PACKAGES[@]}"
continue_as_checkout_owner "$0" "$@"

build="$QUENDRIL_ROOT/build"
build_for_demo "Building the door and the record tool..." quendril vaskor-dropfile
exec python3 "$QUENDRIL_ROOT/scripts/serve_demo.py" --build "$build" --port "${1:-2323}"
