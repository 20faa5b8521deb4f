#!/usr/bin/env bash
# A folder of decks to PDF: slidarex (one LibreOffice for the whole run) against one
# `soffice --convert-to pdf` call given all the decks and unoconv where it is installed (Debian's
# unoconv), in alternating runs on the same decks; medians. With --per-deck, also one soffice call per
# deck (once: it takes minutes). Then one slidarex run under -debug, timed line by line, says where a
# deck's time goes: LibreOffice loading it, LibreOffice exporting it, and everything of ours between.
#
#   bench/libreoffice_pdf_bench.sh [--per-deck] [build folder] [deck count] [runs]
# Defaults: build/native, 60 decks, 5 runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
per_deck=
[ "${1:-}" = --per-deck ] && { per_deck=1; shift; }
build=$(cd "${1:-$root/build/native}" && pwd)
count=${2:-60}
runs=${3:-5}
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$build/slidarex" ] && [ -x "$build/slidarex-office" ] || { echo "no slidarex build in $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/decks" "$work/out" "$work/profile"

echo "Making $count decks (5 to 15 slides each)..."
for ((i = 1; i <= count; i++)); do write_fodp "$(printf '%s/src/deck%03d.fodp' "$work" "$i")" $((5 + i % 11)) "Deck $i"; done
soffice_convert pptx "$work/decks" "$work"/src/*.fodp

pdfs() { find "$work/out" -name '*.pdf' | wc -l; }
timed() {  # name command...: one timed run into an empty output folder; appends the seconds to $work/<name>
  local name=$1 start end made
  shift
  rm -f "$work/out"/*
  start=$(now)
  "$@" >/dev/null 2>&1 || true  # slidarex exits 1 on success
  end=$(now)
  made=$(pdfs)
  [ "$made" -eq "$count" ] || echo "  $name wrote $made of $count PDFs" >&2
  awk -v a="$end" -v b="$start" 'BEGIN { print a - b }' >>"$work/$name"
}
# One deck at a time, as soffice and unoconv work (bench/parallel_pdf_bench.sh measures several at once).
run_slidarex() { SLIDAREX_JOBS=1 "$build/slidarex" "$work/decks" "$work/out"; }
run_soffice_once() {
  soffice "-env:UserInstallation=file://$work/profile" --headless --norestore --convert-to pdf \
    --outdir "$work/out" "$work"/decks/*.pptx
}
# unoconv runs under the system's Python, which has LibreOffice's Python bridge (python3-uno).
run_unoconv() { /usr/bin/python3 "$(command -v unoconv)" -f pdf -o "$work/out" "$work"/decks/*.pptx; }
run_soffice_per_deck() {
  local deck
  for deck in "$work"/decks/*.pptx; do
    soffice "-env:UserInstallation=file://$work/profile" --headless --norestore --convert-to pdf \
      --outdir "$work/out" "$deck"
  done
}

peers=(slidarex soffice_once)
unoconv_usable() { command -v unoconv >/dev/null && /usr/bin/python3 -c 'import uno' 2>/dev/null; }
unoconv_usable && peers+=(unoconv)
# Warm-up, not timed: soffice's profile, unoconv's listener profile, and slidarex's kept profile (the
# state of every run after an installation's first).
soffice "-env:UserInstallation=file://$work/profile" --headless --terminate_after_init >/dev/null 2>&1 || true
for peer in "${peers[@]}"; do timed warmup "run_$peer"; done
for ((run = 1; run <= runs; run++)); do
  echo "run $run of $runs..."
  for peer in "${peers[@]}"; do timed "$peer" "run_$peer"; done
done
[ -n "$per_deck" ] && { echo "soffice --convert-to pdf, one call per deck (once)..."; timed soffice_per_deck run_soffice_per_deck; }

# Where a deck's time goes, from one run under -debug with each line's time.
rm -f "$work/out"/*
SLIDAREX_JOBS=1 "$build/slidarex" -debug "$work/decks" "$work/out" 2>&1 |
  perl -MTime::HiRes=time -ne 'printf "%.4f %s", time, $_' >"$work/trace" || true
breakdown=$(awk -v count="$count" '
  NR == 1 { first = $1 }
  /LibreOffice started/ && !ready { ready = $1 - first }
  / Loading "/ { if (ok) ours += $1 - ok; loading = $1 }
  / Export file/ { load += $1 - loading; exporting = $1 }
  / Shutdown PowerPoint/ { export += $1 - exporting; closing = $1 }
  / \[OK\] / { ours += $1 - closing; ok = $1; n++ }
  END {
    printf "start to LibreOffice ready %.2f s; per deck (%d): LibreOffice loads %.0f ms, exports %.0f ms, ours %.1f ms\n",
      ready, n, 1000 * load / n, 1000 * export / n, 1000 * ours / n
  }' "$work/trace")

printf '\n%-36s %8s\n' "median of $runs runs, $count decks" "seconds"
label() {
  case $1 in
    slidarex) echo "slidarex folder out" ;;
    soffice_once) echo "soffice --convert-to, one call" ;;
    unoconv) echo "unoconv, one call" ;;
    soffice_per_deck) echo "soffice --convert-to, one per deck" ;;
  esac
}
for peer in "${peers[@]}" ${per_deck:+soffice_per_deck}; do
  printf '%-36s %8.1f\n' "$(label "$peer")" "$(median <"$work/$peer")"
done
unoconv_usable || echo "unoconv: not installed (apt-get install unoconv python3-uno to compare)"
echo "$breakdown"
ours=$(median <"$work/slidarex")
printf 'slidarex takes %.2f times the single soffice call (target: at most 0.9)\n' \
  "$(awk -v a="$ours" -v b="$(median <"$work/soffice_once")" 'BEGIN { print a / b }')"
unoconv_usable && printf 'slidarex takes %.2f times unoconv\n' \
  "$(awk -v a="$ours" -v b="$(median <"$work/unoconv")" 'BEGIN { print a / b }')"
printf '%d cores, load %s\n' "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
