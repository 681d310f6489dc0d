#!/usr/bin/env bash
# Runs a Windows test program under wine: the emulator CTest and GoogleTest's
# test discovery put in front of every .exe of the Windows builds.
#   wine-run.sh WINE PREFIX PROGRAM [ARGS...]
# WINE is `wine` (32-bit programs) or `wine64`; PREFIX is the wine prefix
# folder, made on first use and reused after. No display is needed.
set -euo pipefail

if [ "$#" -lt 3 ]; then
  echo "usage: $0 wine|wine64 PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
wine=$1
prefix=$2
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

# Several tests start at once under `ctest -j`; only one of them makes the
# prefix, the others wait for it.
mkdir -p "$(dirname "${prefix}")"
if [ ! -f "${prefix}/system.reg" ]; then
  (
    flock 9
    if [ ! -f "${prefix}/system.reg" ]; then
      echo "wine-run: making the wine prefix ${prefix}" >&2
      "${wine}" wineboot -i >/dev/null 2>&1 || true
      # Until the set-up processes are gone, so the prefix is complete.
      wineserver -w || true
    fi
  ) 9>"${prefix}.lock"
fi

exec "${wine}" "$@"
