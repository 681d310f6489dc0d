#!/usr/bin/env bash
# with-networkmanager.sh CMD [ARGS...]
#
# Runs CMD against a private, real NetworkManager: own mount, network, UTS and
# PID namespaces, own system bus, own configuration, state and keyfile
# directories. Nothing of the machine's /etc, /run, /var/lib or network
# configuration is touched: every path NetworkManager or the bus writes is
# on a tmpfs that lives only as long as the namespace.
#
# CMD sees NM_TEST_CONN_DIR (the keyfile directory,
# /etc/NetworkManager/system-connections inside the namespace) and a TMPDIR
# on that tmpfs. Exit status: CMD's; 77 when this machine cannot host the
# run (not root, namespaces or mounts refused, tools missing); 1 when the
# bus or NetworkManager does not come up.
# shellcheck disable=SC2317 # stop_pid and cleanup run from traps
set -u
export PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin${PATH:+:$PATH}"

skip() {
  echo "skipped: $*"
  exit 77
}

# ---- Outside: check the prerequisites and re-execute in fresh namespaces.
if [ "$$" -ne 1 ] || [ "${_NM_HARNESS_NS:-}" != 1 ]; then
  if [ $# -lt 1 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
  fi
  [ "$(id -u)" -eq 0 ] || skip "needs root for private mount and network namespaces"
  for tool in unshare mount NetworkManager nmcli dbus-daemon; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
  # PID namespace with this script as its init: when it ends, the kernel
  # kills whatever is left inside, and the namespace's mounts go with it.
  # --kill-child: should unshare alone be killed, this script gets SIGTERM
  # and the trap below still stops the daemons in order.
  ns=(unshare --net --mount --uts --pid --fork --kill-child=SIGTERM
      --mount-proc --propagation private)
  "${ns[@]}" true >/dev/null 2>&1 || skip "unshare of mount, network and PID namespaces was refused"
  self=$(readlink -f "$0")
  _NM_HARNESS_NS=1 exec "${ns[@]}" -- "$self" "$@"
fi
unset _NM_HARNESS_NS

# ---- Inside, as PID 1 of the new namespaces.
state=/run/nm-harness
conn_dir=/etc/NetworkManager/system-connections
bus_socket=/run/dbus/system_bus_socket
bus_pid=""
nm_pid=""
cmd_pid=""

# Stops one of our children by pid: SIGTERM, up to 5 s, then SIGKILL.
stop_pid() {
  local pid=$1 name=$2 i
  [ -n "$pid" ] || return 0
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "with-networkmanager: $name (pid $pid) ignored SIGTERM; killing it" >&2
      kill -KILL "$pid" 2>/dev/null
    fi
  fi
  wait "$pid" 2>/dev/null
  return 0
}

show_logs() {
  local f
  for f in "$state/NetworkManager.log" "$state/dbus.log"; do
    [ -s "$f" ] || continue
    echo "---- last lines of ${f##*/} ----" >&2
    tail -n 30 "$f" >&2
  done
}

cleanup() {
  trap - EXIT INT TERM HUP
  stop_pid "$cmd_pid" "command"
  stop_pid "$nm_pid" "NetworkManager"
  stop_pid "$bus_pid" "dbus-daemon"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

fail() {
  echo "with-networkmanager: $*" >&2
  show_logs
  exit 1
}

# A tmpfs over /run replaces /run/dbus and /run/NetworkManager and holds all
# other state, so nothing reaches the machine's disks. mount -n: without it
# mount creates /run/mount on the machine's /run for its utab.
mount -n -t tmpfs -o mode=0755 nm-harness /run 2>/dev/null || skip "cannot mount a tmpfs over /run"
# A fresh sysfs of this network namespace (only lo), read-only: NetworkManager
# then assumes no udev and does not wait for device initialisation.
mount -n -t sysfs -o ro,nosuid,nodev,noexec sysfs /sys 2>/dev/null || skip "cannot mount a read-only sysfs"
mkdir -p /run/dbus /run/NetworkManager /run/lock "$state/tmp" "$state/etc/system-connections" \
  "$state/etc/conf.d" "$state/system-conf.d" "$state/lib"
chmod 0700 "$state/lib"
for dir in /etc/NetworkManager /var/lib/NetworkManager; do
  [ -d "$dir" ] || skip "$dir does not exist (network-manager not installed?)"
done
mount -n --bind "$state/etc" /etc/NetworkManager || skip "cannot bind over /etc/NetworkManager"
mount -n --bind "$state/lib" /var/lib/NetworkManager || skip "cannot bind over /var/lib/NetworkManager"

# Own bus configuration: a system bus on the usual socket path, everything
# allowed for our root clients, and no service directories, so no system
# service is ever activated inside the namespace.
cat >"$state/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF

cat >/etc/NetworkManager/NetworkManager.conf <<'EOF'
[main]
plugins=keyfile
auth-polkit=false
dns=none
rc-manager=unmanaged
systemd-resolved=false
hostname-mode=none
no-auto-default=*

[keyfile]
unmanaged-devices=*

[connectivity]
enabled=false
EOF

export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_socket"

dbus-daemon --config-file="$state/bus.conf" --nofork --nopidfile >"$state/dbus.log" 2>&1 &
bus_pid=$!
for ((i = 0; i < 100; i++)); do
  [ -S "$bus_socket" ] && break
  kill -0 "$bus_pid" 2>/dev/null || fail "dbus-daemon exited during start-up"
  sleep 0.1
done
[ -S "$bus_socket" ] || fail "the system bus socket did not appear within 10 s"

NetworkManager --debug \
  --config=/etc/NetworkManager/NetworkManager.conf \
  --config-dir="$state/etc/conf.d" \
  --system-config-dir="$state/system-conf.d" \
  >"$state/NetworkManager.log" 2>&1 &
nm_pid=$!
ready=0
for ((i = 0; i < 100; i++)); do
  kill -0 "$nm_pid" 2>/dev/null || fail "NetworkManager exited during start-up"
  if [ "$(nmcli -t -f RUNNING general 2>/dev/null)" = running ]; then
    ready=1
    break
  fi
  sleep 0.1
done
[ "$ready" -eq 1 ] || fail "NetworkManager did not answer as running within 10 s"

# In the background so that a signal reaches the traps without waiting for CMD.
NM_TEST_CONN_DIR=$conn_dir TMPDIR="$state/tmp" "$@" &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=""
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || show_logs
exit "$status"
