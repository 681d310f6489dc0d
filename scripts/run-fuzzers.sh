#!/usr/bin/env bash
# Runs every fuzzer in DIR for SECONDS each, JOBS of them at a time (default:
# the number of processors); fails on the first crash, leak or hang of any.
#   run-fuzzers.sh DIR [SECONDS] [JOBS]
set -euo pipefail
dir=$1
seconds=${2:-20}
jobs=${3:-$(nproc)}
seeds_root="$(cd "$(dirname "$0")/.." && pwd)/tests/fuzz-seeds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One fuzzer: its corpus and log in the work folder, its status in NAME.status.
run_one() {
  local fuzzer=$1 name seeds rc=0
  name=$(basename "$fuzzer")
  mkdir -p "$work/$name"
  seeds="$seeds_root/$name"
  [ -d "$seeds" ] || seeds=""
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$name-" "$work/$name" $seeds >"$work/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$work/$name.status"
}

mapfile -t fuzzers < <(find "$dir" -maxdepth 6 -type f -name '*_fuzz' -perm -u+x | sort)
if [ "${#fuzzers[@]}" -eq 0 ]; then
  echo "no fuzzer found in $dir"
  exit 1
fi
running=0
for fuzzer in "${fuzzers[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "=== fuzz: $(basename "$fuzzer") for ${seconds}s"
  run_one "$fuzzer" &
  running=$((running + 1))
done
wait

passed=0 failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  if [ "$(cat "$work/$name.status")" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "--- $name failed:"
    tail -n 40 "$work/$name.log"
  fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
