# Finds out whether this kernel runs 32-bit x86 programs, and where it does
# not, has them run through qemu's user-mode emulator. Sourced by setup.sh;
# tests/setup/exec32_test.sh drives it with stand-ins for the system parts.
#
# The answer ("native" or "emulated") is written to $EXEC32_MODE_FILE, where
# the test command and the Windows test step read it. GUESTTOOLS_EXEC32=emulated
# takes the emulated path even on a kernel that runs 32-bit programs, so that
# path can be tried on any machine; unset, the kernel decides.

: "${EXEC32_BINFMT_DIR:=/proc/sys/fs/binfmt_misc}"
: "${EXEC32_QEMU:=/usr/bin/qemu-i386-static}"
: "${EXEC32_ENTRY:=guesttools-i386}"
: "${EXEC32_CC:=gcc}"

# The i386 ELF executable header (class 32, little-endian, type EXEC or DYN,
# machine 3), with the mask qemu itself uses.
exec32_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
exec32_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Builds a static 32-bit program into $1 (needs the multilib compiler).
exec32_build_probe() {
  local out=$1 src
  src=$(mktemp --suffix=.c)
  printf 'int main(void) { return 42; }\n' >"$src"
  if ! "$EXEC32_CC" -m32 -static -o "$out" "$src" 2>/dev/null; then
    rm -f "$src"
    echo "exec32: cannot build a 32-bit static program with $EXEC32_CC -m32" >&2
    return 1
  fi
  rm -f "$src"
}

# True when the probe program runs and ends with its own status: a refusing
# kernel gives "Exec format error" (126 from the shell) or the shell's own
# attempt to read it as a script.
exec32_runs() {
  local probe=$1 rc=0
  "$probe" >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 42 ]
}

exec32_mount_binfmt() {
  [ -e "$EXEC32_BINFMT_DIR/register" ] && return 0
  mount -t binfmt_misc binfmt_misc "$EXEC32_BINFMT_DIR"
}

# Registers qemu for i386 ELF files. Flag F opens the emulator now, so the
# registration also serves programs started in other mount namespaces (the
# NetworkManager test runs in one). Idempotent: an existing entry is enabled.
exec32_register() {
  local entry="$EXEC32_BINFMT_DIR/$EXEC32_ENTRY"
  if [ -e "$entry" ]; then
    grep -qx enabled "$entry" || echo 1 >"$entry"
    return 0
  fi
  printf ':%s:M::%s:%s:%s:F\n' "$EXEC32_ENTRY" "$exec32_magic" "$exec32_mask" "$EXEC32_QEMU" \
    >"$EXEC32_BINFMT_DIR/register"
}

# Our entry, when enabled, answers for the kernel: a probe with it on would
# call a kernel that runs 32-bit programs through qemu "native" and never
# notice, and one forced to the emulated path would stay there. Probing with
# it off tells what the kernel itself does.
exec32_disable_entry() {
  local entry="$EXEC32_BINFMT_DIR/$EXEC32_ENTRY"
  [ -e "$entry" ] && echo 0 >"$entry"
  return 0
}

# The caller defines exec32_install_qemu, called only when qemu is needed.
exec32_ensure() {
  local dir probe mode forced=${GUESTTOOLS_EXEC32:-}
  case "$forced" in
    "" | emulated) ;;
    *)
      echo "exec32: GUESTTOOLS_EXEC32 is \"$forced\": only \"emulated\" (or unset) is understood" >&2
      return 1
      ;;
  esac
  dir=$(mktemp -d)
  probe="$dir/probe32"
  exec32_build_probe "$probe" || { rm -rf "$dir"; return 1; }
  exec32_disable_entry
  if [ -z "$forced" ] && exec32_runs "$probe"; then
    mode=native
  else
    [ -x "$EXEC32_QEMU" ] || exec32_install_qemu
    if ! exec32_mount_binfmt || ! exec32_register; then
      echo "exec32: cannot register $EXEC32_QEMU with binfmt_misc at $EXEC32_BINFMT_DIR" >&2
      rm -rf "$dir"
      return 1
    fi
    if ! exec32_runs "$probe"; then
      echo "exec32: 32-bit programs still do not run after registering $EXEC32_QEMU" >&2
      rm -rf "$dir"
      return 1
    fi
    mode=emulated
  fi
  rm -rf "$dir"
  mkdir -p "$(dirname "$EXEC32_MODE_FILE")"
  echo "$mode" >"$EXEC32_MODE_FILE"
  if [ "$mode" = native ]; then
    echo "32-bit x86 programs: native (this kernel runs them)"
  elif [ -n "$forced" ]; then
    echo "32-bit x86 programs: emulated (GUESTTOOLS_EXEC32=emulated; $EXEC32_QEMU via binfmt_misc)"
  else
    echo "32-bit x86 programs: emulated (this kernel refuses them; $EXEC32_QEMU via binfmt_misc)"
  fi
}
