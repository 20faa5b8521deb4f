#!/usr/bin/env bash
# A folder of decks to PDF: slidarex (one LibreOffice for the whole run) against one
# `soffice --convert-to pdf` call given all the decks, one such call per deck, and unoconv where it is
# installed (Debian's unoconv), measured side by side in one run on the same decks.
#
#   bench/libreoffice_pdf_bench.sh [build folder] [deck count]
# The build folder holds slidarex and slidarex-office (default: build/native); 60 decks by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
count=${2:-60}
source "$root/tests/e2e/office_decks.sh"
[ -x "$build/slidarex" ] && [ -x "$build/slidarex-office" ] || { echo "no slidarex build in $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/decks" "$work/out-slidarex" "$work/out-soffice" "$work/out-one" "$work/out-unoconv" \
  "$work/profile"

echo "Making $count decks (5 to 15 slides each)..."
for ((i = 1; i <= count; i++)); do write_fodp "$(printf '%s/src/deck%03d.fodp' "$work" "$i")" $((5 + i % 11)) "Deck $i"; done
soffice_convert pptx "$work/decks" "$work"/src/*.fodp

now() { date +%s.%N; }

echo "slidarex, one run for the folder..."
start=$(now)
"$build/slidarex" "$work/decks" "$work/out-slidarex" >/dev/null || true  # 1 is success
slidarex_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')

echo "soffice --convert-to pdf, one start per deck (one warm profile for all)..."
soffice "-env:UserInstallation=file://$work/profile" --headless --terminate_after_init >/dev/null 2>&1 || true
start=$(now)
for deck in "$work"/decks/*.pptx; do
  soffice "-env:UserInstallation=file://$work/profile" --headless --norestore --convert-to pdf \
    --outdir "$work/out-soffice" "$deck" >/dev/null 2>&1 || true
done
soffice_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')
echo "soffice --convert-to pdf, one call given all the decks (the same warm profile)..."
start=$(now)
soffice "-env:UserInstallation=file://$work/profile" --headless --norestore --convert-to pdf \
  --outdir "$work/out-one" "$work"/decks/*.pptx >/dev/null 2>&1 || true
one_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')
unoconv_seconds=
if command -v unoconv >/dev/null; then
  echo "unoconv, one call given all the decks..."
  start=$(now)
  unoconv -f pdf -o "$work/out-unoconv" "$work"/decks/*.pptx >/dev/null 2>&1 || true
  unoconv_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')
fi

made_slidarex=$(ls "$work/out-slidarex"/*.pdf 2>/dev/null | wc -l)
made_soffice=$(ls "$work/out-soffice"/*.pdf 2>/dev/null | wc -l)
made_one=$(ls "$work/out-one"/*.pdf 2>/dev/null | wc -l)
printf '%-34s %8s %6s\n' "" "seconds" "PDFs"
printf '%-34s %8.1f %6d\n' "slidarex folder out" "$slidarex_seconds" "$made_slidarex"
printf '%-34s %8.1f %6d\n' "soffice --convert-to, one per deck" "$soffice_seconds" "$made_soffice"
printf '%-34s %8.1f %6d\n' "soffice --convert-to, one call" "$one_seconds" "$made_one"
if [ -n "$unoconv_seconds" ]; then
  printf '%-34s %8.1f %6d\n' "unoconv, one call" "$unoconv_seconds" "$(ls "$work/out-unoconv"/*.pdf 2>/dev/null | wc -l)"
else
  echo "unoconv: not installed (apt-get install unoconv to compare)"
fi
printf 'slidarex takes %.2f times the single soffice call (target: at most 0.9)\n' \
  "$(awk -v a="$slidarex_seconds" -v b="$one_seconds" 'BEGIN {print a / b}')"
printf 'slidarex is %.1f times faster on %d decks (%d cores, load %s)\n' \
  "$(awk -v a="$soffice_seconds" -v b="$slidarex_seconds" 'BEGIN {print a / b}')" "$count" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
