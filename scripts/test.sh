#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the host build
# (under AddressSanitizer and UndefinedBehaviorSanitizer), the shipped 32-bit
# static build, and a short bounded run of each file-reader fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
for preset in native i686-static; do
  echo "=== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "=== ${preset}: test"
  ctest --preset "${preset}" -j "${jobs}"
done

echo "=== fuzz: build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
bash scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}"
