#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the host build
# (under AddressSanitizer and UndefinedBehaviorSanitizer), the shipped 32-bit
# static build, and a short bounded run of each file-reader fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# setup.sh found out how this kernel runs the shipped 32-bit programs.
exec32=$(cat build/exec32-mode)

jobs=$(nproc)
for preset in native i686-static; do
  echo "=== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  if [ "$preset" = i686-static ]; then
    echo "=== ${preset}: test (32-bit programs run ${exec32})"
  else
    echo "=== ${preset}: test"
  fi
  ctest --preset "${preset}" -j "${jobs}"
done

echo "=== fuzz: build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
bash scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}"
