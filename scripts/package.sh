#!/usr/bin/env bash
# Builds the Debian package of the door (the door, the record tool, their manual pages and the
# demo board; no tests) into build-package/, or into the folder given, and prints its path.
# Install it with `sudo dpkg -i` on that path.
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
continue_as_checkout_owner "$0" "$@"

dir="$(realpath -m "${1:-$QUENDRIL_ROOT/build-package}")"
configure_build "$dir" -DBUILD_TESTING=OFF -DVASKOR_BENCHMARKS=OFF -DVASKOR_SANITIZE=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet_build "$dir"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/quendril_*.deb
