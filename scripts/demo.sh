#!/usr/bin/env bash
# Installs what is missing, builds the shipped 32-bit static sablefix and
# shows its main jobs on copies of the sample files under examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset i686-static >/dev/null
cmake --build --preset i686-static --target sablefix -j "$(nproc)" >/dev/null
bin=$PWD/build/i686-static/src/tools/sablefix/sablefix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/. "$work/"
cd "$work"

run() { echo "\$ sablefix $*"; "$bin" "$@" || echo "(exit status $?)"; echo; }

file "$bin" | sed 's/, BuildID[^,]*//'
run -version
run -in app.toml -get database.host
run -in app.toml -set database.port -value 5433 -vtype int
cat app.toml; echo
run -type yaml -in app.yaml -get database
run -type json -in app.json -get database.ssl -rawout
run -type json -in app.json -set limits.rate -value 2.5 -vtype float64
cat app.json; echo; echo
run -type ini -in app.ini -set database.host -value db2.local
cat app.ini; echo
run -type env -in app.env -set PORT -value 9090 -vtype int -out app.yaml.out.env
cat app.yaml.out.env; echo
run -in app.toml -set port -value not-a-number -vtype int

# Set-from-meta on a guest without the network-manager tool: sablefix
# rewrites the ifcfg file itself. `which` stays reachable, nmcli does not.
mkdir -p nobin && ln -s "$(command -v which)" nobin/which
echo "\$ sablefix -type lnf_ifcfg -in ifcfg-eth0 -setFromMeta prep.json -debug 2 OS_ID=rhel8"
PATH=$work/nobin "$bin" -type lnf_ifcfg -in ifcfg-eth0 -setFromMeta prep.json -debug 2 OS_ID=rhel8 \
  || echo "(exit status $?)"
echo
cat ifcfg-eth0
