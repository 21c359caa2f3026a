# Sourced by the scripts: the Debian packages that building and testing
# need, and `ensure_packages`, which installs those that are missing.

# What a build of the program and its unit tests needs.
build_packages=(cmake g++ ninja-build pkgconf libgtest-dev libftdi1-dev)
# What every test needs as well: the terminal, trace, toolchain, package and
# emulated-PC tests, the setuid and system-call checks, the lint, and the
# fuzz targets (libFuzzer comes with Clang's runtime libraries).
test_packages=("${build_packages[@]}" clang libclang-rt-dev clang-format clang-tidy libbenchmark-dev tmux python3 strace
  sigrok-cli sdcc srecord man-db build-essential dpkg-dev debhelper lintian git
  qt6-base-dev qemu-system-x86 linux-image-amd64 busybox-static cpio)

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
  "${run[@]}" apt-get update -q || true
  DEBIAN_FRONTEND=noninteractive "${run[@]}" "${command[@]}" || {
    echo "emuload: the installation failed; run:" >&2
    echo "  sudo apt-get update && sudo ${command[*]}" >&2
    return 1
  }
}
