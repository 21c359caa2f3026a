# Sourced by the scripts: the Debian packages that building and testing
# need, and `ensure_packages`, which installs those that are missing.

# What a build of the program and its unit tests needs.
build_packages=(cmake g++ ninja-build pkgconf libgtest-dev libftdi1-dev zlib1g-dev)
# What every test needs as well: the terminal, trace, toolchain, package and
# emulated-PC tests (with linux-source and the kernel headers that build
# gpio-sim for it), the ELF files that GNU ld and LLVM's linker make (and
# llvm-objcopy reads), the setuid and system-call checks, the desktop file and
# AppStream checks, the lint, the fuzz targets (libFuzzer comes with
# Clang's runtime libraries), the Arduino firmware with simavr to run it, and
# the Windows build with its tests under Wine (MinGW-w64 with POSIX threads,
# its zlib, GoogleTest's sources; wine is 64-bit alone, no i386 architecture
# added).
test_packages=("${build_packages[@]}" clang lld libclang-rt-dev clang-format clang-tidy libbenchmark-dev tmux python3 strace
  sigrok-cli sdcc srecord man-db build-essential dpkg-dev debhelper lintian git
  qt6-base-dev qemu-system-x86 linux-image-amd64 busybox-static cpio usbip iproute2 llvm appstream desktop-file-utils
  linux-source-6.1 linux-headers-amd64 gcc-avr avr-libc binutils-avr simavr libsimavr-dev libelf-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine)

# How long apt-get waits for the package lock that another apt-get or dpkg
# holds (on a machine that has just booted, its own daily update), and how
# often the package lists' lock, which apt-get does not wait for, is tried.
apt_lock_timeout_s=${EMULOAD_APT_LOCK_TIMEOUT:-900}
apt_lock_retry_s=${EMULOAD_APT_LOCK_RETRY:-5}

# apt_lock_filter SAID HELD: passes apt-get's output on, except its lines
# about a lock that another program holds: for those it says once (while
# SAID is empty) that it waits, and marks HELD.
apt_lock_filter() {
  local line
  while IFS= read -r line; do
    case $line in
      *"Could not get lock"* | *"Waiting for cache lock"* | *"Unable to lock"* | *"Unable to acquire the dpkg"*)
        echo held > "$2"
        if [ ! -s "$1" ]; then
          local detail=${line#*Could not get lock }
          detail=${detail#E: }
          echo "emuload: waiting for the package lock, which another apt-get or dpkg holds (up to" \
            "${apt_lock_timeout_s} s): ${detail%...}"
          echo said > "$1"
        fi
        ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
}

# with_package_lock COMMAND...: runs COMMAND, an apt-get (behind sudo, say),
# and waits while another apt-get or dpkg holds the package lock: apt-get
# waits for the dpkg lock itself (-o DPkg::Lock::Timeout, which COMMAND
# should carry), and the lists' lock of an update is tried again here until
# the same time is up. Gives COMMAND's exit code.
with_package_lock() {
  local - status said held deadline=$((SECONDS + apt_lock_timeout_s))
  set +e -o pipefail
  said=$(mktemp) held=$(mktemp)
  while :; do
    : > "$held"
    "$@" 2>&1 | apt_lock_filter "$said" "$held"
    status=$?
    if [ "$status" -eq 0 ] || [ ! -s "$held" ]; then
      break
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "emuload: the package lock was still held after ${apt_lock_timeout_s} s" >&2
      break
    fi
    sleep "$apt_lock_retry_s"
  done
  rm -f "$said" "$held"
  return "$status"
}

# ensure_packages NAME...: installs the packages among NAME that are missing,
# with apt-get as root or through sudo otherwise; when neither can work, it
# prints the command to run and fails.
ensure_packages() {
  if ! command -v dpkg > /dev/null; then
    echo "emuload: not a Debian-based system; make sure these are installed: $*" >&2
    return 0
  fi
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local command=(apt-get install -y --no-install-recommends "${missing[@]}")
  echo "emuload: installing what is missing: ${missing[*]}"
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo > /dev/null && { sudo -n true 2> /dev/null || [ -t 0 ]; }; then
      run=(sudo)
    else
      echo "emuload: cannot install packages here (not root, and no sudo); run:" >&2
      echo "  sudo apt-get update && sudo ${command[*]}" >&2
      return 1
    fi
  fi
  local apt=("${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$apt_lock_timeout_s")
  with_package_lock "${apt[@]}" update -q || true
  with_package_lock "${apt[@]}" "${command[@]:1}" || {
    echo "emuload: the installation failed; run:" >&2
    echo "  sudo apt-get update && sudo ${command[*]}" >&2
    return 1
  }
}
