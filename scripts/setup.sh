#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Idempotent; run as root (or with sudo available) on Debian 12.
set -euo pipefail

native_pkgs=(
  cmake ninja-build g++ g++-multilib clang-16 libclang-rt-16-dev
  nlohmann-json3-dev libtomlplusplus-dev libyaml-dev zlib1g-dev
  libprotobuf-dev protobuf-compiler
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 network-manager dbus util-linux iproute2
)
i386_pkgs=(libprotobuf-dev:i386 libyaml-dev:i386 zlib1g-dev:i386)
# The Windows build (mingw-w64, static) and wine to run its tests.
windows_pkgs=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64 wine32:i386
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${native_pkgs[@]}" "${i386_pkgs[@]}" "${windows_pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# One transaction, so apt can resolve the amd64/i386 pairs together.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
