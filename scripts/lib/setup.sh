# shellcheck shell=bash disable=SC2034
# What the scripts share, sourced by them: the Debian packages each step needs, installing the
# missing ones, running the rest as the checkout's owner, and configuring a build folder.
#
# Installing packages is the only thing ever done as root. A script run as root (through sudo,
# or from a root shell) on a checkout that belongs to someone else goes on as that owner once
# the packages are in, so every file it makes there stays the owner's to rewrite.

QUENDRIL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# The door, the record tool and the demo need a C++ compiler and CMake (make runs the build
# where Ninja is not installed); the demo server is a Python script.
BUILD_PACKAGES=(cmake g++ make python3)
# The suite: GoogleTest, libvterm (the emulator's differential test), Python for the
# end-to-end tests and the clients they drive; for the package test, PACKAGE_PACKAGES.
TEST_PACKAGES=(libgtest-dev libgmock-dev libvterm-dev python3 tmux telnet picocom socat systemd)
# CPack's Debian packages take their dependencies from dpkg-shlibdeps (dpkg-dev), which it
# runs on the programs that file says are executables.
PACKAGE_PACKAGES=(dpkg-dev file)
TEST_PACKAGES+=("${PACKAGE_PACKAGES[@]}")
# The benchmarks: Google Benchmark, and for the figures script's steady figures callgrind
# (valgrind) and strace.
BENCH_PACKAGES=(libbenchmark-dev valgrind strace)
# CI beyond the suite: the fuzzers (clang, libFuzzer), the benchmarks, Ninja, the
# fresh-machine check's Debian root, and lintian for the package.
CI_PACKAGES=(clang libclang-rt-14-dev "${BENCH_PACKAGES[@]}" ninja-build debootstrap lintian)

# The ARM builds: Debian's cross compiler for the target and the target's own C++ library
# from its multiarch packages (dpkg --add-architecture) for a package of the door
# (scripts/package.sh --arch); for the suite (scripts/cross_test.sh) also the target's
# GoogleTest and libvterm, and qemu-user to run it here, which binfmt-support registers with
# the kernel for the end-to-end tests.
CROSS_ARCHITECTURES=(arm64 armhf)
cross_triplet() {
  case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    *) echo "No cross build for $1: the architectures are ${CROSS_ARCHITECTURES[*]}." >&2; exit 1 ;;
  esac
}
cross_qemu() {
  case $1 in
    arm64) echo qemu-aarch64 ;;
    armhf) echo qemu-arm ;;
  esac
}
cross_packages() {
  echo "g++-$(cross_triplet "$1")" "libstdc++6:$1"
}
cross_test_packages() {
  echo "$(cross_packages "$1")" qemu-user-static binfmt-support \
    "libgtest-dev:$1" "libgmock-dev:$1" "libvterm-dev:$1"
}

# The packages among the arguments that are not installed. A name without an architecture
# is this machine's package (or one for all architectures), whatever other architectures'
# copies of it are installed too; "name:arch" is that architecture's.
missing_packages() {
  local pkg native
  native=$(dpkg --print-architecture 2>/dev/null)
  for pkg in "$@"; do
    local arch=$native
    [[ $pkg == *:* ]] && arch=${pkg##*:}
    dpkg-query -W -f='${Architecture} ${Status}\n' "$pkg" 2>/dev/null |
      grep -Eqx "($arch|all) install ok installed" || echo "$pkg"
  done
}

# Whether sudo can run commands as root for this user: at once, or after asking for a
# password on the terminal it runs in.
sudo_usable() {
  command -v sudo >/dev/null || return 1
  sudo -n true 2>/dev/null && return 0
  [ -t 0 ] || return 1
  # Asking for a password is no use to a user whom sudo would refuse anyway.
  local answer
  answer=$(LC_ALL=C sudo -n -v 2>&1) || true
  [[ $answer != *"may not run sudo"* ]]
}

# Installs those of the packages given that the machine lacks: as root directly, otherwise
# through sudo; where neither can, stops with the command that does it.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@" | sort -u)
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "Not a Debian machine: install these (Debian's names) and run this again:" >&2
    echo "    ${missing[*]}" >&2
    exit 1
  fi
  local install=(apt-get install -y --no-install-recommends "${missing[@]}")
  # A lock held by an unattended upgrade is waited for, not failed on.
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]} (a minute or two on a fresh machine)..." >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get -qq -o DPkg::Lock::Timeout=300 update &&
      "${install[@]}" -qq -o DPkg::Lock::Timeout=300 >/dev/null ||
      { echo "apt-get failed." >&2; exit 1; }
  elif sudo_usable; then
    echo "Installing ${missing[*]} through sudo (a minute or two on a fresh machine)..." >&2
    sudo apt-get -qq -o DPkg::Lock::Timeout=300 update &&
      sudo "${install[@]}" -qq -o DPkg::Lock::Timeout=300 >/dev/null ||
      stop_with_install_command "${install[*]}"
  else
    stop_with_install_command "${install[*]}"
  fi
}

# The target's packages come from the Debian archive once dpkg takes its architecture; root
# only, and once (a machine that has it keeps it).
add_foreign_architecture() {
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "dpkg does not take $1 packages yet. Run as root:" >&2
    echo "    dpkg --add-architecture $1" >&2
    echo "then run $0 again." >&2
    exit 1
  fi
  echo "Adding the $1 architecture to dpkg, for its libraries." >&2
  dpkg --add-architecture "$1"
}

# The kernel runs the target's programs through qemu-user, as the end-to-end tests start
# them: binfmt_misc mounted, qemu's entry enabled (root only; a machine whose entry is in
# place needs neither).
enable_qemu_binfmt() {
  local entry=/proc/sys/fs/binfmt_misc/$1
  [ -e "$entry" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "The kernel does not run $1 programs yet. Run as root:" >&2
    echo "    update-binfmts --enable $1" >&2
    exit 1
  fi
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  # qemu-user-static's formats, as its installation imported them (again, where binfmt_misc
  # was not there to take them then).
  update-binfmts --import "$1" >/dev/null 2>&1 || true
  update-binfmts --enable "$1" >/dev/null 2>&1 || true
  [ -e "$entry" ] || { echo "update-binfmts could not register $1." >&2; exit 1; }
}

stop_with_install_command() {
  echo "These packages need to be installed, which takes root. Run as root:" >&2
  echo "    apt-get update && $1" >&2
  echo "then run $0 again." >&2
  exit 1
}

# OWNER_PREFIX: what runs a command as the checkout's owner when root runs these scripts on
# a checkout that belongs to someone else; empty otherwise.
checkout_owner_prefix() {
  OWNER_PREFIX=()
  [ "$(id -u)" -eq 0 ] || return 0
  local uid gid name home entry
  uid=$(stat -c %u "$QUENDRIL_ROOT")
  [ "$uid" -eq 0 ] && return 0
  gid=$(stat -c %g "$QUENDRIL_ROOT")
  name=$uid
  home=$QUENDRIL_ROOT
  local groups=(--clear-groups)
  if entry=$(getent passwd "$uid"); then
    IFS=: read -r name _ _ gid _ home _ <<<"$entry"
    groups=(--init-groups)
  fi
  OWNER_PREFIX=(setpriv --reuid="$uid" --regid="$gid" "${groups[@]}"
                env HOME="$home" USER="$name" LOGNAME="$name")
}

# Run as root on a checkout owned by someone else, the script (the arguments: its path and
# its own arguments) starts again as the owner: past the package installation nothing is done
# as root.
continue_as_checkout_owner() {
  checkout_owner_prefix
  [ ${#OWNER_PREFIX[@]} -eq 0 ] && return 0
  echo "Going on as the owner of $QUENDRIL_ROOT." >&2
  exec "${OWNER_PREFIX[@]}" "$BASH" "$@"
}

# Runs the command as the checkout's owner.
as_checkout_owner() {
  checkout_owner_prefix
  "${OWNER_PREFIX[@]}" "$@"
}

# Configures a build folder with the options given; Ninja when the machine has it (a folder
# keeps the generator it was made with).
configure_build() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$QUENDRIL_ROOT" -B "$dir" "${generator[@]}" "$@" >/dev/null
}

build_targets() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}

# Builds the targets without the build's progress; what it said is shown when it fails.
quiet_build() {
  local log
  log=$(build_targets "$@" 2>&1) || { echo "$log" >&2; echo "The build failed." >&2; exit 1; }
}

# Builds the targets given in the checkout's build folder, saying first what is built. A new
# folder is made without the tests, which need more than the door does; scripts/test.sh turns
# them on in the same folder.
build_for_demo() {
  local message=$1
  shift
  local build="$QUENDRIL_ROOT/build"
  local options=()
  [ -f "$build/CMakeCache.txt" ] || options=(-DBUILD_TESTING=OFF)
  configure_build "$build" "${options[@]}"
  echo "$message" >&2
  quiet_build "$build" "$@"
}
