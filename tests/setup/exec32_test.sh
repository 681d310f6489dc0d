#!/usr/bin/env bash
# The 32-bit execution probe of scripts/exec32.sh on simulated kernels: one
# that runs 32-bit programs, one that refuses them until qemu is registered,
# one where the registration already exists, the forced emulated path, and
# the failures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fails=0

# Runs one case in a fresh sandbox. The fake compiler writes a probe that
# exits 42 when the simulated kernel would run it: natively when the state
# file "native" exists, else once our binfmt entry is registered and enabled.
run_case() {
  local name=$1
  shift
  local t
  t=$(mktemp -d)
  mkdir -p "$t/binfmt" "$t/bin"
  : >"$t/binfmt/register"
  cat >"$t/bin/cc" <<CC
#!/bin/sh
[ -e "$t/no-compiler" ] && exit 1
while [ "\$1" != -o ]; do shift; done
cat >"\$2" <<'PROBE'
#!/bin/sh
t='$t'
[ -e "\$t/native" ] && exit 42
grep -q '^:guesttools-i386:M::.*:/fake/qemu-i386-static:F\$' "\$t/binfmt/register" 2>/dev/null && [ ! -e "\$t/useless-qemu" ] && exit 42
grep -qx 1 "\$t/binfmt/guesttools-i386" 2>/dev/null && exit 42
echo 'Syntax error: "(" unexpected' >&2
exit 2
PROBE
chmod +x "\$2"
CC
  chmod +x "$t/bin/cc"
  if ( cd "$t" && "$@" "$t" ) >"$t/log" 2>&1; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    sed 's/^/     /' "$t/log"
    fails=$((fails + 1))
  fi
  rm -rf "$t"
}

# Sources the script with the sandbox's stand-ins, then runs exec32_ensure.
ensure() {
  local t=$1
  GUESTTOOLS_EXEC32="${FORCE:-}" EXEC32_BINFMT_DIR="$t/binfmt" EXEC32_QEMU=/fake/qemu-i386-static EXEC32_CC="$t/bin/cc" \
    EXEC32_MODE_FILE="$t/out/exec32-mode" bash -c '
      set -euo pipefail
      . "$1"
      sandbox=$2
      exec32_install_qemu() { echo installed >>"$sandbox/installs"; }
      exec32_ensure' bash "$here/../../scripts/exec32.sh" "$t"
}

native_kernel() {
  local t=$1
  touch "$t/native"
  ensure "$t" | grep -qx '32-bit x86 programs: native (this kernel runs them)'
  [ "$(cat "$t/out/exec32-mode")" = native ]
  [ ! -e "$t/installs" ]          # nothing installed
  [ ! -s "$t/binfmt/register" ]   # nothing registered
}

refusing_kernel() {
  local t=$1
  ensure "$t" | grep -q '^32-bit x86 programs: emulated'
  [ "$(cat "$t/out/exec32-mode")" = emulated ]
  [ "$(cat "$t/installs")" = installed ]
  [ "$(grep -c . "$t/binfmt/register")" = 1 ]
  grep -qF ':guesttools-i386:M::\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:' "$t/binfmt/register"
}

# A second run finds the entry (disabled here) and enables it instead of
# registering again.
already_registered() {
  local t=$1
  echo disabled >"$t/binfmt/guesttools-i386"
  ensure "$t" | grep -q '^32-bit x86 programs: emulated'
  [ ! -s "$t/binfmt/register" ]
  [ "$(cat "$t/binfmt/guesttools-i386")" = 1 ]
}

# Left enabled by an earlier forced run, our entry must not pass for the
# kernel: probed with it off, a kernel that runs 32-bit programs is native
# again and the entry stays off; a refusing kernel gets it back on.
stale_entry_native_kernel() {
  local t=$1
  touch "$t/native"
  echo 1 >"$t/binfmt/guesttools-i386"
  ensure "$t" | grep -qx '32-bit x86 programs: native (this kernel runs them)'
  [ "$(cat "$t/binfmt/guesttools-i386")" = 0 ]
}

stale_entry_refusing_kernel() {
  local t=$1
  echo 1 >"$t/binfmt/guesttools-i386"
  ensure "$t" | grep -q '^32-bit x86 programs: emulated (this kernel refuses them'
  [ "$(cat "$t/binfmt/guesttools-i386")" = 1 ]
  [ ! -s "$t/binfmt/register" ]
}

forced_on_native_kernel() {
  local t=$1
  touch "$t/native"
  FORCE=emulated ensure "$t" | grep -q '^32-bit x86 programs: emulated (GUESTTOOLS_EXEC32=emulated;'
  [ "$(cat "$t/out/exec32-mode")" = emulated ]
  [ "$(cat "$t/installs")" = installed ]
  [ "$(grep -c . "$t/binfmt/register")" = 1 ]
}

unknown_setting() {
  local t=$1 rc=0
  touch "$t/native"
  FORCE=native ensure "$t" >"$t/err" 2>&1 || rc=$?
  [ "$rc" -ne 0 ]
  grep -q 'only "emulated"' "$t/err"
  [ ! -e "$t/out/exec32-mode" ]
}

qemu_does_not_help() {
  local t=$1 rc=0
  touch "$t/useless-qemu"
  ensure "$t" >"$t/err" 2>&1 || rc=$?
  [ "$rc" -ne 0 ]
  grep -q 'still do not run' "$t/err"
  [ ! -e "$t/out/exec32-mode" ]
}

no_multilib_compiler() {
  local t=$1 rc=0
  touch "$t/no-compiler"
  ensure "$t" >"$t/err" 2>&1 || rc=$?
  [ "$rc" -ne 0 ]
  grep -q 'cannot build a 32-bit static program' "$t/err"
}

run_case "a kernel that runs 32-bit programs needs nothing" native_kernel
run_case "a refusing kernel gets qemu installed and registered" refusing_kernel
run_case "an existing registration is enabled, not added again" already_registered
run_case "a stale entry does not pass for a kernel that runs 32-bit programs" stale_entry_native_kernel
run_case "a stale entry on a refusing kernel is enabled again" stale_entry_refusing_kernel
run_case "GUESTTOOLS_EXEC32=emulated takes the emulated path on any kernel" forced_on_native_kernel
run_case "an unknown GUESTTOOLS_EXEC32 is an error" unknown_setting
run_case "a registration that does not help is an error" qemu_does_not_help
run_case "no 32-bit compiler is an error" no_multilib_compiler
[ "$fails" -eq 0 ]
