#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the host build
# (under AddressSanitizer and UndefinedBehaviorSanitizer), the shipped 32-bit
# static build, the Windows build under wine, and a short bounded run of each
# file-reader fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

echo "=== layers"
python3 scripts/check-layers.py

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

# The Windows libraries' tests under wine: the shipped 32-bit form where this
# kernel runs 32-bit programs natively, else the 64-bit form, as a 32-bit
# program under emulated wine takes minutes to start.
if [ "${exec32}" = native ]; then
  win_preset=windows-i686
  win_why="32-bit programs run natively here: the shipped form under wine"
else
  win_preset=windows-x64
  win_why="32-bit programs run ${exec32} here, too slow under wine: the 64-bit form under wine64"
fi
echo "=== ${win_preset}: configure and build (${win_why})"
cmake --preset "${win_preset}" >/dev/null
cmake --build --preset "${win_preset}" -j "${jobs}"
echo "=== ${win_preset}: test under wine"
ctest --preset "${win_preset}" -E '^Scenarios/GuestScenario\.'
# The .exe tools against the .exe simulated guest, found on the search path
# of the guest's folder; each scenario asserts the guest's journal, as wine's
# own powershell, netsh and reg print nothing and succeed.
echo "=== ${win_preset}: the tools' scenarios on the simulated guest under wine"
scenarios_start=${SECONDS}
ctest --preset "${win_preset}" -R '^Scenarios/GuestScenario\.'
echo "(scenarios under wine: $((SECONDS - scenarios_start)) s)"

echo "=== fuzz: build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs}"
bash scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}"
