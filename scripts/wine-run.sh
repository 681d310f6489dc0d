#!/usr/bin/env bash
# Runs a Windows test program under wine: the emulator CTest puts in front of
# every .exe of the Windows builds.
#   wine-run.sh WINE PREFIX PROGRAM [ARGS...]
#   wine-run.sh --make-prefix WINE PREFIX
# WINE is `wine` (32-bit programs) or `wine64`; PREFIX is the wine prefix
# folder. The prefix is made once, by --make-prefix, before any test runs
# (scripts/test.sh does it): making one can take minutes, which no test's
# time-out should have to hold. No display is needed.
set -euo pipefail

make_prefix=""
if [ "${1:-}" = --make-prefix ]; then
  make_prefix=1
  shift
  if [ "$#" -ne 2 ]; then
    echo "usage: $0 --make-prefix wine|wine64 PREFIX" >&2
    exit 2
  fi
elif [ "$#" -lt 3 ]; then
  echo "usage: $0 wine|wine64 PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
wine=$1
# wine takes only an absolute prefix.
prefix=$(realpath -m "$2")
shift 2

if [ "${wine}" = wine64 ] && ! command -v wine64 >/dev/null 2>&1; then
  wine=/usr/lib/wine/wine64
fi

export WINEPREFIX=${prefix}
export WINEDEBUG=-all
# No X server here: an empty DISPLAY keeps wine off the graphics driver
# instead of waiting for one, and no dialog ever asks to install Mono or Gecko.
export DISPLAY=
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ -n "${make_prefix}" ]; then
  mkdir -p "$(dirname "${prefix}")"
  start=${SECONDS}
  (
    flock 9
    if [ -f "${prefix}/system.reg" ]; then
      echo "wine prefix ${prefix}: already made"
      exit 0
    fi
    "${wine}" wineboot -i >/dev/null 2>&1 || true
    # Until the set-up processes are gone, so the prefix is complete.
    wineserver -w || true
    if [ ! -f "${prefix}/system.reg" ]; then
      echo "wine-run: ${wine} wineboot made no prefix at ${prefix}" >&2
      exit 1
    fi
    echo "wine prefix ${prefix}: made in $((SECONDS - start)) s"
  ) 9>"${prefix}.lock"
  exit
fi

if [ ! -f "${prefix}/system.reg" ]; then
  echo "wine-run: no wine prefix at ${prefix}; make it first: $0 --make-prefix ${wine} ${prefix}" >&2
  exit 2
fi
exec "${wine}" "$@"
