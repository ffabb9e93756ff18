#!/usr/bin/env bash
# Builds the Debian package of the door (the door, the record tool, their manual pages and the
# demo board; no tests) into build-package/, or into the folder given, and prints its path.
# Install it with `sudo dpkg -i` on that path. With --arch arm64 or --arch armhf it is
# cross-built for that architecture (a Raspberry Pi's) into build-package-<arch>/ with Debian's
# cross compiler, its dependencies taken from the target's own libraries.
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
arch=""
if [ "${1:-}" = "--arch" ]; then
  arch=${2:?"--arch needs an architecture: ${CROSS_ARCHITECTURES[*]}"}
  shift 2
fi
[ "$arch" = "$(dpkg --print-architecture 2>/dev/null)" ] && arch=""
cross=()
if [ -n "$arch" ]; then
  cross_triplet "$arch" >/dev/null
  read -ra cross <<<"$(cross_packages "$arch")"
  add_foreign_architecture "$arch"
fi
install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${cross[@]}"
continue_as_checkout_owner "$0" ${arch:+--arch "$arch"} "$@"

options=(-DBUILD_TESTING=OFF -DVASKOR_BENCHMARKS=OFF -DVASKOR_SANITIZE=OFF
         -DCMAKE_BUILD_TYPE=RelWithDebInfo)
default_dir="$QUENDRIL_ROOT/build-package"
if [ -n "$arch" ]; then
  options+=(-DCMAKE_TOOLCHAIN_FILE="$QUENDRIL_ROOT/cmake/toolchains/$arch.cmake")
  default_dir+="-$arch"
  # dpkg-shlibdeps looks up the libraries of the architecture it is told of.
  export DEB_HOST_ARCH=$arch
fi
dir="$(realpath -m "${1:-$default_dir}")"
configure_build "$dir" "${options[@]}"
quiet_build "$dir"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/quendril_*.deb
