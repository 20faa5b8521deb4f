#!/usr/bin/env bash
# The Wine prefix of a Windows build tree.
#   wine-prefix.sh <prefix> start   create it once, then start a persistent wineserver whose services
#                                   do not hold ctest's output pipes
#   wine-prefix.sh <prefix> stop    end the wineserver and every Windows process of the prefix
set -euo pipefail
prefix=$(realpath -m "$1")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $2 in
  start)
    if [ ! -f "$prefix/system.reg" ]; then
      echo "Creating the Wine prefix $prefix"
      wineboot -i </dev/null >/dev/null 2>&1
      wineserver -w
    fi
    # Fails harmlessly when the prefix's wineserver already runs.
    wineserver -p 60 </dev/null >/dev/null 2>&1 || true
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    if [ -x "$(dirname "$prefix")/tests/standin/register-standin.sh" ]; then
      "$(dirname "$prefix")/tests/standin/register-standin.sh"
    fi
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
