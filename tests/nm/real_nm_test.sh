#!/usr/bin/env bash
# Whole-program test: sablefix's set-from-meta on NetworkManager keyfiles,
# against a real NetworkManager run privately by with-networkmanager.sh.
#
#   real_nm_test.sh SABLEFIX      run the cases with the given sablefix binary
#   real_nm_test.sh --self-check  make the same nmcli changes by hand instead;
#                                 proves the harness and shows what the tool
#                                 must achieve
#
# Exit status: 0 all cases pass, 1 a case fails, 77 skipped (see the
# harness), 2 bad usage.
set -u

here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 SABLEFIX | --self-check" >&2
  exit 2
}

# ---- Outside the harness: resolve the argument, then run inside it.
if [ "${1:-}" != --in-harness ]; then
  [ $# -eq 1 ] || usage
  mode=$1
  if [ "$mode" != --self-check ]; then
    if [ ! -f "$mode" ] || [ ! -x "$mode" ]; then
      echo "FAIL: sablefix binary '$mode' is not an executable file"
      exit 1
    fi
    mode=$(readlink -f "$mode")
  fi
  exec "$here/with-networkmanager.sh" "$here/real_nm_test.sh" --in-harness "$mode"
fi

# ---- Inside the harness.
mode=$2
conn_dir=${NM_TEST_CONN_DIR:?NM_TEST_CONN_DIR is not set; run through with-networkmanager.sh}
work=$(mktemp -d) || exit 1

# What every case must read back from NetworkManager afterwards.
want_addresses=192.168.7.10/24
want_gateway=192.168.7.1
want_dns=8.8.8.8,1.1.1.1
fields=ipv4.addresses,ipv4.gateway,ipv4.dns,ipv4.ignore-auto-dns,ipv4.method
want_readback="ipv4.addresses:$want_addresses
ipv4.gateway:$want_gateway
ipv4.dns:$want_dns
ipv4.ignore-auto-dns:yes
ipv4.method:manual"

# write_keyfile NAME UUID MAC IPV4-LINES
write_keyfile() {
  local file="$conn_dir/$1.nmconnection"
  (
    umask 077 # NetworkManager ignores keyfiles that others can read
    cat >"$file" <<EOF
[connection]
id=$1
uuid=$2
type=ethernet
autoconnect=false

[ethernet]
mac-address=$3

[ipv4]
$4
EOF
  )
  chmod 0600 "$file"
}

# write_prep FILE MAC SOURCE-IP: a decoy NIC with another MAC comes first,
# so a tool that takes the first NIC instead of the matching one fails.
write_prep() {
  cat >"$1" <<EOF
{
  "customized_nics_info": {
    "MetaInfo": {"ConfigMode": "custom"},
    "NicsInfo": [
      {
        "Mac": "52:54:00:ab:cd:99",
        "NetworkName": "decoy",
        "IpsInfo": [
          {"SourceIpAddress": "$3", "TargetIpAddress": "172.16.0.9",
           "PrefixLength": 16, "Gateway": "172.16.0.1", "DnsIps": "9.9.9.9"}
        ]
      },
      {
        "Mac": "$2",
        "NetworkName": "lan",
        "IpsInfo": [
          {"SourceIpAddress": "$3", "TargetIpAddress": "192.168.7.10",
           "PrefixLength": 24, "Gateway": "$want_gateway", "DnsIps": "$want_dns"}
        ]
      }
    ]
  },
  "version": "1"
}
EOF
}

readback() {
  nmcli -t -f "$fields" connection show "$1" 2>&1
}

# The five changes the tool has to make, done by hand (--self-check).
apply_by_hand() {
  local name=$1
  nmcli connection modify "$name" ipv4.addresses "$want_addresses" &&
    nmcli connection modify "$name" ipv4.gateway "$want_gateway" &&
    nmcli connection modify "$name" ipv4.dns "$want_dns" &&
    nmcli connection modify "$name" ipv4.ignore-auto-dns true &&
    nmcli connection modify "$name" ipv4.method manual
}

failures=0

# run_case LABEL NAME UUID FILE-MAC PREP-MAC SOURCE-IP IPV4-LINES
run_case() {
  local label=$1 name=$2 uuid=$3 file_mac=$4 prep_mac=$5 source=$6 ipv4=$7
  local file="$conn_dir/$name.nmconnection" prep="$work/$name.json"
  local out="$work/$name.out" rc got files_before files_after

  fail_case() {
    echo "FAIL: $label: $*"
    if [ -s "$out" ]; then
      echo "---- output of the run ----"
      cat "$out"
    fi
    failures=$((failures + 1))
  }

  write_keyfile "$name" "$uuid" "$file_mac" "$ipv4"
  write_prep "$prep" "$prep_mac" "$source"
  : >"$out"
  nmcli connection reload >"$out" 2>&1 || {
    fail_case "nmcli connection reload failed"
    return
  }
  if [ "$(nmcli -g connection.uuid connection show "$name" 2>>"$out")" != "$uuid" ]; then
    fail_case "NetworkManager did not load the keyfile '$file'"
    return
  fi
  files_before=$(ls -A "$conn_dir")

  if [ "$mode" = --self-check ]; then
    apply_by_hand "$name" >"$out" 2>&1
  else
    "$mode" -type lnf_keyfile -in "$file" -setFromMeta "$prep" >"$out" 2>&1
  fi
  rc=$?
  if [ "$rc" -ne 0 ]; then
    fail_case "exit status $rc, want 0"
    return
  fi

  got=$(readback "$name")
  if [ "$got" != "$want_readback" ]; then
    fail_case "NetworkManager reports"$'\n'"$got"$'\n'"want"$'\n'"$want_readback"
    return
  fi

  # The change goes through NetworkManager, which stores it in the keyfile
  # itself. The tool must not write the file: no new files next to it, and
  # reloading from disk must keep the new values (a copy of the old content
  # written back, or a file others can read, would lose them).
  files_after=$(ls -A "$conn_dir")
  if [ "$files_after" != "$files_before" ]; then
    fail_case "files in $conn_dir changed from"$'\n'"$files_before"$'\n'"to"$'\n'"$files_after"
    return
  fi
  nmcli connection reload >>"$out" 2>&1 || {
    fail_case "nmcli connection reload failed after the run"
    return
  }
  got=$(readback "$name")
  if [ "$got" != "$want_readback" ]; then
    fail_case "after reloading the keyfile NetworkManager reports"$'\n'"$got"$'\n'"want"$'\n'"$want_readback"
    return
  fi
  echo "PASS: $label"
}

what=sablefix
[ "$mode" = --self-check ] && what="nmcli by hand (self-check)"
echo "NetworkManager keyfile cases, changes made by $what"

# Static: the source address must be found in the file before any change.
# The blank in the name checks that the connection name reaches nmcli as one
# argument. The MAC differs in case and separator from the prep-config's.
run_case "static keyfile" "nm test static" 3f1d2c64-7a51-4f0e-9a2b-5c0d7e1a0001 \
  "52:54:00:AB:CD:01" "52-54-00-ab-cd-01" 10.0.0.5 \
  "method=manual
address1=10.0.0.5/24
gateway=10.0.0.1"

# DHCP: the address check is skipped, so a source address the file does not
# hold must still be applied.
run_case "DHCP keyfile" "nmtest-dhcp" 3f1d2c64-7a51-4f0e-9a2b-5c0d7e1a0002 \
  "52:54:00:ab:cd:02" "52-54-00-AB-CD-02" 10.9.9.9 \
  "method=auto"

rm -rf "$work"
[ "$failures" -eq 0 ] || exit 1
exit 0
