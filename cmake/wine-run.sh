#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix: SLIDAREX_WINEPREFIX when set, else
# the nearest folder named "wineprefix" above the program (the build tree keeps its prefix at its top).
if [ -z "${SLIDAREX_WINEPREFIX:-}" ]; then
  d=$(cd "$(dirname "$1")" 2>/dev/null && pwd)
  while [ -n "$d" ] && [ "$d" != "/" ]; do
    if [ -d "$d/wineprefix" ]; then SLIDAREX_WINEPREFIX="$d/wineprefix"; break; fi
    d=$(dirname "$d")
  done
fi
if [ -z "${SLIDAREX_WINEPREFIX:-}" ]; then
  echo "wine-run.sh: no wineprefix folder above $1; set SLIDAREX_WINEPREFIX" >&2
  exit 125
fi
WINEPREFIX="$SLIDAREX_WINEPREFIX"
WINEDEBUG="${WINEDEBUG:--all}"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
