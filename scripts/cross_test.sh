#!/usr/bin/env bash
# Cross-builds the suite for an ARM architecture (arm64 or armhf) with Debian's cross compiler
# into build-<arch>, warnings counted as errors, and runs it on this machine under qemu-user:
# the unit tests, and with --e2e the end-to-end tests too. Installs what it needs first (see
# cross_test_packages in scripts/lib/setup.sh), which takes root once: dpkg learns the
# architecture and the kernel learns to start its programs through qemu.
#
# Left out under emulation, each for what qemu-user does differently from a real board (a
# real board runs them):
#   CallerLines.TheSameDeviceOrOpenFileWhateverItsName, app_e2e_hostile_keyboard
#       qemu answers /proc/self/stat itself with no controlling terminal, so /dev/tty cannot
#       be told to be the caller's terminal.
#   TtyOnPty.ARateNoDivisorGivesShowsAsTheNearestAndTheDeviceKeepsIt
#       qemu's terminal settings know no flag for 921600 bit/s, which comes back as 115200.
#   platform_e2e_console_modes
#       qemu has a SIGTERM handler of its own from the start, so the test's wait for the
#       program's handler ends before the program has one, and its SIGTERM ends it unhandled.
#   app_e2e_hostile_files
#       under qemu the kernel's SIGHUP for a terminal that hangs up at times reaches the door
#       as one sent by another program: the call then ends as a request to end (129), not as
#       carrier loss (99).
set -euo pipefail
source "$(dirname "$0")/lib/setup.sh"
arch=${1:-}
[ -n "$arch" ] || { echo "usage: $0 arm64|armhf [--e2e]" >&2; exit 1; }
cross_triplet "$arch" >/dev/null
read -ra packages <<<"$(cross_test_packages "$arch")"
add_foreign_architecture "$arch"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ninja-build "${packages[@]}"
enable_qemu_binfmt "$(cross_qemu "$arch")"
continue_as_checkout_owner "$0" "$@"

dir="$QUENDRIL_ROOT/build-$arch"
configure_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$QUENDRIL_ROOT/cmake/toolchains/$arch.cmake" \
  -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
quiet_build "$dir"

left_out=(CallerLines.TheSameDeviceOrOpenFileWhateverItsName
          TtyOnPty.ARateNoDivisorGivesShowsAsTheNearestAndTheDeviceKeepsIt
          app_e2e_hostile_keyboard platform_e2e_console_modes app_e2e_hostile_files)
[ "${2:-}" = "--e2e" ] || left_out+=(e2e_)
pattern=$(IFS='|'; echo "${left_out[*]}")
echo "Left out under emulation: ${left_out[*]}" >&2
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -E "$pattern"
