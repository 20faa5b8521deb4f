#!/usr/bin/env bash
# A folder of decks to PDF three ways, on the same decks in one go:
#   1. one run for the whole folder (one LibreOffice, one deck at a time);
#   2. one run per core side by side, each on its share of the decks (the README's recipe: the decks
#      linked into one subfolder per core, GNU parallel starting a run per subfolder);
#   3. one run per deck, as many at a time as there are cores (each run starts its own LibreOffice).
# Prints the seconds of each and the PDFs made.
#
#   bench/parallel_pdf_bench.sh [build folder] [deck count]
# The build folder holds slidarex and slidarex-office (default: build/native); 60 decks by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
count=${2:-60}
cores=$(nproc)
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$build/slidarex" ] && [ -x "$build/slidarex-office" ] || { echo "no slidarex build in $build" >&2; exit 1; }
command -v parallel >/dev/null || { echo "GNU parallel is not installed (Debian: parallel)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/decks" "$work/parts" "$work/out-one" "$work/out-cores" "$work/out-decks"

echo "Making $count decks (5 to 15 slides each)..."
for ((i = 1; i <= count; i++)); do write_fodp "$(printf '%s/src/deck%03d.fodp' "$work" "$i")" $((5 + i % 11)) "Deck $i"; done
soffice_convert pptx "$work/decks" "$work"/src/*.fodp

# The recipe's split: deck i into part i mod cores, as links.
i=0
for deck in "$work"/decks/*.pptx; do
  mkdir -p "$work/parts/$((i % cores))"
  ln -s "$deck" "$work/parts/$((i % cores))/"
  i=$((i + 1))
done

since() { awk -v a="$(now)" -v b="$1" 'BEGIN {print a - b}'; }

echo "one run for the folder..."
start=$(now)
"$build/slidarex" "$work/decks" "$work/out-one" >/dev/null || true  # 1 is success
one_seconds=$(since "$start")

echo "one run per core ($cores), each on its share..."
start=$(now)
parallel -j "$cores" "$build/slidarex" {} "$work/out-cores/x.pdf" ::: "$work"/parts/*/ >/dev/null || true
cores_seconds=$(since "$start")

echo "one run per deck, $cores at a time..."
start=$(now)
parallel -j "$cores" "$build/slidarex" {} "$work/out-decks/{/.}.pdf" ::: "$work"/decks/*.pptx >/dev/null || true
decks_seconds=$(since "$start")

made() { find "$1" -name '*.pdf' | wc -l; }
printf '%-40s %8s %6s\n' "" "seconds" "PDFs"
printf '%-40s %8.1f %6d\n' "one run for the folder" "$one_seconds" "$(made "$work/out-one")"
printf '%-40s %8.1f %6d\n' "one run per core, side by side" "$cores_seconds" "$(made "$work/out-cores")"
printf '%-40s %8.1f %6d\n' "one run per deck, $cores at a time" "$decks_seconds" "$(made "$work/out-decks")"
printf 'one run per core is %.2f times as fast as one run (%d decks, %d cores, load %s)\n' \
  "$(awk -v a="$one_seconds" -v b="$cores_seconds" 'BEGIN {print a / b}')" "$count" "$cores" \
  "$(cut -d' ' -f1 /proc/loadavg)"
