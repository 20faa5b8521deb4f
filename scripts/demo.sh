#!/usr/bin/env bash
# The first command for a newcomer on a fresh Debian 12 machine: installs what is missing (LibreOffice
# Impress, ffmpeg, poppler-utils, the build tools), builds the Linux program, and converts the sample
# deck samples/sample.odp to an MP4 video.
#   scripts/demo.sh                  -> build/demo/sample.mp4
# SLIDAREX_DEMO_DIR chooses another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=${SLIDAREX_DEMO_DIR:-$root/build/demo}
jobs=$(nproc 2>/dev/null || echo 2)

SLIDAREX_NO_WINDOWS=1 "$root/scripts/install-deps.sh"

echo "== building the Linux program in $demo"
cmake -S "$root" -B "$demo" -DCMAKE_BUILD_TYPE=Release -DSLIDAREX_TESTS=OFF >/dev/null
cmake --build "$demo" -j "$jobs" >/dev/null

deck=$root/samples/sample.odp
[ -f "$deck" ] || "$root/scripts/make-sample-deck.sh" "$deck"

echo "== converting $deck"
rm -f "$demo/sample.mp4"
status=0
"$demo/slidarex" "$deck" "$demo/sample.mp4" || status=$?
if [ "$status" -ne 1 ] || [ ! -s "$demo/sample.mp4" ]; then
  echo "The sample deck was not converted (exit code $status)." >&2
  exit 1
fi
echo "== done: $demo/sample.mp4"
ffprobe -v error -show_entries format=duration:stream=codec_name,width,height -of default=noprint_wrappers=1 \
  "$demo/sample.mp4" || true
