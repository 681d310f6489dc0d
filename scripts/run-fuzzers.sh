#!/usr/bin/env bash
# Runs every fuzzer in DIR for SECONDS each; fails on the first crash, leak or hang.
set -euo pipefail
dir=$1
seconds=${2:-20}
corpus_root=$(mktemp -d)
trap 'rm -rf "$corpus_root"' EXIT
found=0 passed=0 failed=0
while IFS= read -r fuzzer; do
  found=$((found + 1))
  name=$(basename "$fuzzer")
  mkdir -p "$corpus_root/$name"
  seeds="$(dirname "$0")/../tests/fuzz-seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "=== fuzz: $name for ${seconds}s"
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$corpus_root/" "$corpus_root/$name" $seeds >"$corpus_root/$name.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 40 "$corpus_root/$name.log"
  fi
done < <(find "$dir" -maxdepth 6 -type f -name '*_fuzz' -perm -u+x | sort)
echo "fuzz: ${passed} passed, ${failed} failed"
[ "$found" -gt 0 ] || { echo "no fuzzer found in $dir"; exit 1; }
[ "$failed" -eq 0 ]
