#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, stage by stage:
#   native       the host build under AddressSanitizer and UndefinedBehaviorSanitizer
#   i686-static  the shipped 32-bit static build (through qemu where the kernel refuses it)
#   windows      the Windows build's tests and the tools' scenarios under wine
#   fuzz         a short bounded run of each file-reader fuzzer
# With no argument every stage runs; with stage names, those only (in the
# order above). Each stage prints its wall time at its end, and the run ends
# with a table of them.
#   usage: scripts/test.sh [native] [i686-static] [windows] [fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(native i686-static windows fuzz)
declare -A wanted=()
for s in "$@"; do
  case "$s" in
    native | i686-static | windows | fuzz) wanted[$s]=1 ;;
    *)
      echo "usage: $0 [native] [i686-static] [windows] [fuzz]" >&2
      exit 2
      ;;
  esac
done
if [ "$#" -eq 0 ]; then
  for s in "${all_stages[@]}"; do wanted[$s]=1; done
fi

jobs=$(nproc)
run_start=${SECONDS}
timings=()
stage_start=0
begin() {
  stage_start=${SECONDS}
  echo "=== $1"
}
finish() {
  local took=$((SECONDS - stage_start))
  timings+=("$(printf '%-13s %4d s' "$1" "$took")")
  echo "=== $1: done in ${took} s"
}

begin setup
bash scripts/setup.sh
python3 scripts/check-layers.py
finish setup
# setup.sh found out how this kernel runs the shipped 32-bit programs.
exec32=$(cat build/exec32-mode)

# CTest runs each test program in a few shards; what GoogleTest itself
# counted in the last run of a build's tests.
gtest_count() {
  awk '/^\[  PASSED  \] [0-9]+ tests?\./ { n += $4 } END { printf "(GoogleTest cases in these programs: %d)\n", n }' \
    "build/$1/Testing/Temporary/LastTest.log"
}

# Configures and builds one preset, then runs its tests.
build_and_test() {
  local preset=$1
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  ctest --preset "${preset}" -j "${jobs}"
  gtest_count "${preset}"
}

if [ -n "${wanted[native]:-}" ]; then
  begin native
  build_and_test native
  finish native
fi

if [ -n "${wanted[i686-static]:-}" ]; then
  begin "i686-static (32-bit programs run ${exec32})"
  build_and_test i686-static
  finish i686-static
fi

# The Windows libraries' tests under wine: the shipped 32-bit form where this
# kernel runs 32-bit programs natively, else the 64-bit form, as a 32-bit
# program under emulated wine takes minutes to start.
if [ -n "${wanted[windows]:-}" ]; then
  if [ "${exec32}" = native ]; then
    win_preset=windows-i686 wine=wine
    win_why="32-bit programs run natively here: the shipped form under wine"
  else
    win_preset=windows-x64 wine=wine64
    win_why="32-bit programs run ${exec32} here, too slow under wine: the 64-bit form under wine64"
  fi
  begin "windows: ${win_preset} (${win_why})"
  # Made once, before any test and outside every time-out.
  bash scripts/wine-run.sh --make-prefix "${wine}" "build/${win_preset}/wineprefix"
  cmake --preset "${win_preset}" >/dev/null
  cmake --build --preset "${win_preset}" -j "${jobs}"
  ctest --preset "${win_preset}" -j "${jobs}" -E '^tidewire_guest_test'
  gtest_count "${win_preset}"
  # The .exe tools against the .exe simulated guest, found on the search path
  # of the guest's folder; each scenario asserts the guest's journal, as
  # wine's own powershell, netsh and reg print nothing and succeed.
  echo "--- the tools' scenarios on the simulated guest under wine"
  # A shard that fails is run once more, and both runs stay in the log: once
  # in some ten runs on a machine loaded far past its cores, one of the
  # guest's starts under wine never reached it (no journal entry), and the
  # cause is not known yet.
  ctest --preset "${win_preset}" -j "${jobs}" -R '^tidewire_guest_test' --repeat until-pass:2
  gtest_count "${win_preset}"
  finish windows
fi

if [ -n "${wanted[fuzz]:-}" ]; then
  begin fuzz
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "${jobs}"
  bash scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}" "${jobs}"
  finish fuzz
fi

echo "=== wall time by stage"
printf '%s\n' "${timings[@]}"
printf '%-13s %4d s\n' total "$((SECONDS - run_start))"
