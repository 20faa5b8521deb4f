#!/usr/bin/env bash
# The folders of src/ and tools/ are layers: a file may include its own room's headers and those of the
# rooms below it, never one above (README.md, "Layout"). Lists each room's includes of other rooms and
# fails on one that runs upward or into a room it has no business with, and on a folder of sources
# that is no room.
#   scripts/check-layers.sh [checkout]     (default: the checkout this script lies in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# room: the rooms it may include besides itself (as an include names them: "util/...", "uno/...").
declare -A may=(
  [src/util]=""
  [src/process]="util"
  [src/transcode]="util process"
  [src/convert]="util process transcode convert/libreoffice"
  [src/convert/libreoffice]="util process transcode convert"
  [src/app]="util process transcode convert convert/libreoffice"
  [tools/video]="util process transcode"
  [tools/office/system]="util process"
  [tools/office/formats]="util process system"
  [tools/office/profile]="util process system formats"
  [tools/office/fonts]="util process system formats"
  [tools/office/uno]="util process system formats profile fonts"
  [tools/office/video]="util process transcode system formats profile fonts uno"
  [tools/office/service]="util process transcode system formats profile fonts uno video"
  [tools/office]="util process transcode system formats profile fonts uno video service"
)

status=0
declare -A counts=()
# Every quoted include of src/ and tools/ in one pass, as "<file>:<line>".
while IFS= read -r found; do
  file="${found%%:*}"
  include="${found#*:}"
  include="${include#*\"}"
  include="${include%%\"*}"
  room="${file%/*}"
  target="${include%/*}"
  [ "$target" = "$include" ] && continue  # a header beside it (tools/video)
  [ -n "${may[$room]+set}" ] || continue  # no room: reported below
  case "$room" in
    src/*) own="${room#src/}" ;;
    tools/office/*) own="${room#tools/office/}" ;;
    *) own="" ;;
  esac
  [ "$target" = "$own" ] && continue
  counts["$room|$target"]=$((${counts["$room|$target"]:-0} + 1))
  if [[ " ${may[$room]} " != *" $target "* ]]; then
    echo "check-layers: $file includes \"$include\": $room may not include $target/" >&2
    status=1
  fi
done < <(grep -rH --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src tools)

# Each room's includes of other rooms, with their number.
keys=$(printf '%s\n' "${!counts[@]}" | sort)
for room in $(printf '%s\n' "${!may[@]}" | sort); do
  line=""
  for key in $keys; do
    [ "${key%%|*}" = "$room" ] && line+="${key#*|}(${counts[$key]}) "
  done
  echo "$room: $line"
done

# Every folder of sources is a room with its rules.
while IFS= read -r folder; do
  if [ -z "${may[$folder]+set}" ]; then
    echo "check-layers: $folder holds sources but is no room of this script" >&2
    status=1
  fi
done < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%h\n' | sort -u)
exit $status
