#!/usr/bin/env bash
# Registers the stand-in presentation application that lies beside this script as the COM class
# "PowerPoint.Application" in a Wine prefix (WINEPREFIX, else the build tree's own "wineprefix").
# Wine builds HKEY_CLASSES_ROOT from HKLM\Software\Classes only, so the class goes there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$here/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

clsid='{DE81A0CF-E7C1-433A-A731-FD5C87D0D693}'
server="Z:${here//\//\\}\\POWERPNT.EXE"
escaped=${server//\\/\\\\}
regfile=$(mktemp "${TMPDIR:-/tmp}/standin.XXXXXX.reg")
trap 'rm -f "$regfile"' EXIT
cat >"$regfile" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Classes\\PowerPoint.Application]
@="Slidarex stand-in presentation application"

[HKEY_LOCAL_MACHINE\\Software\\Classes\\PowerPoint.Application\\CLSID]
@="$clsid"

[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid]
@="Slidarex stand-in presentation application"

[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid\\LocalServer32]
@="$escaped"

[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid\\ProgID]
@="PowerPoint.Application"
REG
wine reg import "Z:${regfile//\//\\}" </dev/null >/dev/null 2>&1
