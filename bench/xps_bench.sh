#!/usr/bin/env bash
# XPS on Linux: what the resolution of its pictures costs. A photo-heavy deck (10 slides, each a
# 1600x1200 noisy photo under a half-transparent rectangle, and a line of text) is written as the PDF
# that slidarex hands Ghostscript (PDF/A-1, so that LibreOffice draws transparent shapes into pictures
# itself, with its pictures at most 150, 200 or 300 dpi); Ghostscript then makes the XPS at that
# resolution, alternating, 3 runs each: medians of Ghostscript's time, and the file size. Then
# slidarex's own XPS, end to end.
#
# usage: bench/xps_bench.sh [build folder] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
runs=${2:-3}
source "$root/bench/bench_lib.sh"
source "$root/tests/e2e/office_decks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-xps-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

for i in $(seq 1 10); do
  ffmpeg -v error -y -f lavfi -i "testsrc2=s=1600x1200" -vf "noise=alls=40:allf=u,hue=h=$((i * 36))" -frames:v 1 \
    -q:v 3 "$work/photo$i.jpg"
done
{
  sed -n '1,/<office:body>/p' <(write_picture_fodp /dev/stdout photo1.jpg) | sed '$d'
  echo ' <office:body><office:presentation>'
  for i in $(seq 1 10); do
    write_picture_fodp /dev/stdout "photo$i.jpg" | sed -n '/<draw:page /,/<\/draw:page>/p' | sed "s/draw:name=\"p1\"/draw:name=\"p$i\"/"
  done
  echo ' </office:presentation></office:body>'
  echo '</office:document>'
} >"$work/photos.fodp"
soffice_convert odp "$work" "$work/photos.fodp"
for dpi in 150 200 300; do
  mkdir -p "$work/$dpi"
  soffice_convert "pdf:impress_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"1\"},\"ReduceImageResolution\":{\"type\":\"boolean\",\"value\":\"true\"},\"MaxImageResolution\":{\"type\":\"long\",\"value\":\"$dpi\"}}" \
    "$work/$dpi" "$work/photos.odp"
done
echo "deck: 10 slides with photos; its PDF/A at 150, 200, 300 dpi: $(for dpi in 150 200 300; do du -k "$work/$dpi/photos.pdf" | cut -f1; done | paste -sd/) KB"

declare -A times
for ((run = 1; run <= runs; run++)); do
  for dpi in 150 200 300; do
    start=$(now)
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -r$dpi -sOutputFile="$work/deck-$dpi.xps" -f "$work/$dpi/photos.pdf"
    times[$dpi]+="$(echo "$(now) - $start" | bc) "
  done
done
printf '| dpi | Ghostscript (median of %d) | XPS size |\n|---|---|---|\n' "$runs"
for dpi in 150 200 300; do
  printf '| %d | %.2f s | %.1f MB |\n' "$dpi" "$(tr ' ' '\n' <<<"${times[$dpi]}" | grep . | median)" \
    "$(echo "$(stat -c %s "$work/deck-$dpi.xps") / 1048576" | bc -l)"
done

start=$(now)
TMP=$work "$build/slidarex" "$work/photos.odp" "$work/slidarex.xps" >/dev/null || true  # 1 is success
printf 'slidarex to XPS, end to end: %.2f s, %.1f MB\n' "$(echo "$(now) - $start" | bc)" \
  "$(echo "$(stat -c %s "$work/slidarex.xps") / 1048576" | bc -l)"
