#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Idempotent; run as root (or with sudo available) on Debian 12.
# GUESTTOOLS_EXEC32=emulated takes the path of a kernel that refuses 32-bit
# programs (qemu for them, the Windows tests under the 64-bit wine alone) on
# any machine.
set -euo pipefail

native_pkgs=(
  cmake ninja-build g++ g++-multilib clang-16 libclang-rt-16-dev
  nlohmann-json3-dev libtomlplusplus-dev libyaml-dev zlib1g-dev
  libprotobuf-dev protobuf-compiler
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 network-manager dbus util-linux iproute2
)
i386_pkgs=(libprotobuf-dev:i386 libyaml-dev:i386 zlib1g-dev:i386)
# The Windows build (mingw-w64, static) and wine to run its tests. The
# 32-bit half of wine only where the kernel runs 32-bit programs: elsewhere
# it would run under qemu, and the 64-bit tools under wine64 need none of it.
windows_pkgs=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64
)
wine32_pkg=wine32:i386

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${native_pkgs[@]}" "${i386_pkgs[@]}" "${windows_pkgs[@]}"; do
  installed "$p" || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
apt_updated=""
apt_install() {
  if [ -z "$apt_updated" ]; then
    $SUDO apt-get update -qq
    apt_updated=1
  fi
  $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

if [ "${#missing[@]}" -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  # One transaction, so apt can resolve the amd64/i386 pairs together.
  apt_install "${missing[@]}"
fi

# Whether the shipped 32-bit programs run here natively or through qemu; the
# answer goes to build/exec32-mode for the test steps.
EXEC32_MODE_FILE="$(cd "$(dirname "$0")/.." && pwd)/build/exec32-mode"
if [ -n "$SUDO" ]; then
  # binfmt_misc needs root: the probe and the registration run under sudo.
  $SUDO env EXEC32_MODE_FILE="$EXEC32_MODE_FILE" GUESTTOOLS_EXEC32="${GUESTTOOLS_EXEC32:-}" bash -c '
    set -euo pipefail
    . "$1"
    exec32_install_qemu() {
      apt-get update -qq
      apt-get install -y -qq --no-install-recommends qemu-user-static
    }
    exec32_ensure' bash "$(dirname "$0")/exec32.sh"
else
  # shellcheck source=exec32.sh
  . "$(dirname "$0")/exec32.sh"
  exec32_install_qemu() { apt_install qemu-user-static; }
  exec32_ensure
fi

# Now that the kernel's answer is known: the 32-bit half of wine where it
# runs natively; where it would run under qemu it is taken away, as wine64
# would start it for every new prefix (minutes under emulation).
if [ "$(cat "$EXEC32_MODE_FILE")" = native ]; then
  installed "$wine32_pkg" || apt_install "$wine32_pkg"
elif installed "$wine32_pkg"; then
  echo "removing $wine32_pkg: 32-bit programs run emulated here, and wine64 needs none of it"
  $SUDO apt-get remove -y -qq "$wine32_pkg" >/dev/null
fi
