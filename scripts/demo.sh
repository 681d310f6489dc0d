#!/usr/bin/env bash
# Installs what is missing, builds the shipped 32-bit static sablefix and
# shows its main jobs on copies of the sample files under examples/; then
# the Windows tool's .exe under wine on simulated Windows machines.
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
echo

# The Windows tools, as the shipped .exe programs under wine, on simulated
# Windows machines: tests/winguest answers as powershell, wmic, netsh, reg and
# route from a JSON machine state and writes down every command it receives.
cd "$OLDPWD"
if [ "$(cat build/exec32-mode)" = native ]; then win_preset=windows-i686 wine=wine; else
  win_preset=windows-x64 wine=wine64; fi
cmake --preset "$win_preset" >/dev/null
cmake --build --preset "$win_preset" --target tidewire winguest -j "$(nproc)" >/dev/null
winbuild=$PWD/build/$win_preset
repo=$PWD
# The tests' own way into wine: the build's prefix, made once here.
"$repo/scripts/wine-run.sh" --make-prefix "$wine" "$winbuild/wineprefix"
wine_run() { "$repo/scripts/wine-run.sh" "$wine" "$winbuild/wineprefix" "$@"; }
# A path as Windows programs under wine see it (drive Z: is the root).
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
machines=$PWD/tests/tidewire/scenarios/machines
mkdir -p "$work/win/bin"
for name in powershell netsh reg route wmic; do cp "$winbuild/tests/winguest/winguest.exe" "$work/win/bin/$name.exe"; done
cd "$work/win"

# Runs tidewire.exe on the machine in $1 (a state file, changed in place);
# the simulated guest's folder comes first on the search path. Shows the exit
# status and the commands the machine received; the console log goes to a file.
on_machine() {
  local state=$1 rc=0
  shift
  echo "\$ tidewire $*    # on the $(basename "$state" .json) machine"
  : >journal.txt
  wine_run cmd /c "set PATH=$(winpath "$work/win/bin");%PATH%&& set WINGUEST_STATE=$(winpath "$state")&& set WINGUEST_JOURNAL=$(winpath "$work/win/journal.txt")&& $(winpath "$winbuild/src/tools/tidewire/tidewire.exe") $* 2>console.log" || rc=$?
  echo "(exit status $rc; $(wc -l <console.log) lines of console log; the machine received these commands:)"
  python3 -c 'import json,sys
for line in open("journal.txt", encoding="utf-8"):
    cmd = " ".join(json.loads(line))
    print("  " + (cmd if len(cmd) <= 110 else cmd[:107] + "..."))'
  echo
}

cp "$machines/source.json" source.json
cp "$machines/target.json" target.json
echo '[{"IP": "10.0.0.100"}]' >cluster.json
on_machine source.json -dump nics.json -dumpStaticIpv6 v6.json -dumpRoutes routes.json
head -n 12 nics.json; echo "    ..."; echo
on_machine target.json -restoreStatic nics.json -restoreStaticIpv6 v6.json -excludeClusterIps cluster.json \
  -restoreRoutes routes.json -sourceNICs nics.json
echo "Target adapters afterwards (name, addresses):"
python3 -c 'import json,sys; [print("  %s: %s" % (a.get("NetConnectionID"), " ".join(a.get("IPAddress") or []))) for a in json.load(open("target.json"))["adapters"]]'
echo

# The same source adapters onto a fresh target, with the addresses the user
# chose for the first one in a prep-config file; the cluster address, here
# the new one, stays out.
cp "$machines/target.json" custom-target.json
echo '[{"IP": "10.1.0.100"}]' >custom-cluster.json
cat >prep.json <<'PREP'
{"customized_nics_info": {"MetaInfo": {"ConfigMode": "custom"}, "NicsInfo": [
  {"Mac": "00-50-56-AA-BB-01", "NetworkName": "VM Network", "IpsInfo": [
    {"SourceIpAddress": "10.0.0.5", "TargetIpAddress": "10.1.0.5", "PrefixLength": 24,
     "Gateway": "10.1.0.1", "DnsIps": "10.1.0.53,10.1.0.54"},
    {"SourceIpAddress": "10.0.0.100", "TargetIpAddress": "10.1.0.100", "PrefixLength": 24,
     "Gateway": "10.1.0.1", "DnsIps": "10.1.0.53"}]}]}, "version": "1"}
PREP
on_machine custom-target.json -isCustomStaticIP -customConfFile prep.json -restoreStatic nics.json \
  -excludeClusterIps custom-cluster.json -restoreStaticIpv6 v6.json
echo "Target adapters afterwards (name, addresses):"
python3 -c 'import json,sys; [print("  %s: %s" % (a.get("NetConnectionID"), " ".join(a.get("IPAddress") or []))) for a in json.load(open("custom-target.json"))["adapters"]]'
