#!/usr/bin/env bash
# Times sablefix (and tidewire's start-up) as whole processes against an
# empty static program and the usual tools for each format, on generated
# files of about 1 MiB, and prints one table of medians, ratios and goals;
# then a second table of the same reads with the files' keys ascending,
# shuffled and descending; then a third of tables of keys chosen to collide
# in the table's index against as many ordinary keys, a fourth of names a
# reader keeps in a map of its own chosen to share a standard bucket, and a
# fifth of keys chained to move such a map or index from hash to hash.
# Not part of the test command: the figures depend on the machine.
#   scripts/bench.sh [runs]      (default 30 runs per command)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}

pkgs=(cmake ninja-build g++ nlohmann-json3-dev libtomlplusplus-dev libyaml-dev zlib1g-dev
      libprotobuf-dev protobuf-compiler hyperfine jq crudini python3 python3-yaml)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's interpreter: its tomllib and PyYAML (with the C loader) are the peers.
PY=/usr/bin/python3
$PY scripts/bench/genfiles.py "$work" build/bench/src/tools/sablefix/confstore/confstore_crafted_keys
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
gcc -O2 -static "$work/empty.c" -o "$work/empty"
gcc -O2 -static scripts/bench/peak.c -o "$work/peak"

$PY scripts/bench/report.py --runs "$runs" --work "$work" \
  --sablefix build/bench/src/tools/sablefix/sablefix \
  --tidewire build/bench/src/tools/tidewire/tidewire
