#!/usr/bin/env bash
# A batch one deck at a time (SLIDAREX_JOBS=1) against the default (a deck per core, as memory allows), on
# the same folders, in alternating runs; medians, with the load at the start of each run:
#   1. a folder of decks to PDF (5 to 15 slides each, with bullets, pictures, tables and charts);
#   2. a folder of 6 decks to MP4, also with one video more at once than the default, to see whether
#      the default is the best number for videos too, ffmpeg having threads of its own.
# With --busy, one CPU-bound process per core runs throughout: a machine that is busy already. With
# --beside, another conversion runs throughout (one deck after another to MP4, one at a time, as a
# second user's run would). --pdf-only leaves the MP4 part out.
#
#   bench/parallel_pdf_bench.sh [--busy] [--beside] [--pdf-only] [build folder] [runs] [deck count]
# Defaults: build/native, 5 runs, 60 decks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
busy= beside= pdf_only=
while [ $# -gt 0 ]; do
  case $1 in
    --busy) busy=1 ;;
    --beside) beside=1 ;;
    --pdf-only) pdf_only=1 ;;
    *) break ;;
  esac
  shift
done
build=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-5}
count=${3:-60}
videos=6
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$build/slidarex" ] && [ -x "$build/slidarex-office" ] || { echo "no slidarex build in $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-bench.XXXXXX")
burners=()
stop() {
  for b in "${burners[@]}"; do
    pkill -TERM -P "$b" 2>/dev/null
    kill "$b" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop EXIT
mkdir -p "$work/src" "$work/decks" "$work/videos" "$work/out"

echo "Making $count decks (5 to 15 slides each) and $videos for videos (6 slides each)..."
ffmpeg -v error -f lavfi -i "mandelbrot=size=1024x768" -frames:v 1 -y "$work/fractal.png"
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720" -frames:v 1 -y "$work/pattern.png"
for ((i = 1; i <= count; i++)); do
  picture=$work/fractal.png
  ((i % 2)) || picture=$work/pattern.png
  write_rich_fodp "$(printf '%s/src/deck%03d.fodp' "$work" "$i")" $((5 + i % 11)) "Deck $i" "$picture"
done
for ((i = 1; i <= videos; i++)); do
  write_rich_fodp "$(printf '%s/src/video%d.fodp' "$work" "$i")" 6 "Video $i" "$work/fractal.png"
done
soffice_convert pptx "$work/decks" "$work"/src/deck*.fodp
soffice_convert pptx "$work/videos" "$work"/src/video*.fodp

load() { cut -d' ' -f1 /proc/loadavg; }
# timed <name> <jobs or "default"> <folder> <output argument>: one run into an empty output folder;
# appends "<seconds> <load at the start>" to $work/<name>.
timed() {
  local name=$1 jobs=$2 folder=$3 output=$4 start end made at
  rm -f "$work/out"/*
  at=$(load)
  start=$(now)
  if [ "$jobs" = default ]; then
    env -u SLIDAREX_JOBS "$build/slidarex" "$folder" "$output" >/dev/null 2>&1 || true  # 1 is success
  else
    SLIDAREX_JOBS=$jobs "$build/slidarex" "$folder" "$output" >/dev/null 2>&1 || true
  fi
  end=$(now)
  made=$(find "$work/out" -type f | wc -l)
  [ "$made" -eq "$(ls "$folder" | wc -l)" ] || echo "  $name wrote $made outputs of $(ls "$folder" | wc -l)" >&2
  echo "$(awk -v a="$end" -v b="$start" 'BEGIN { print a - b }') $at" >>"$work/$name"
  printf '  %-22s %7.1f s  (load %s)\n' "$name" "$(tail -1 "$work/$name" | cut -d' ' -f1)" "$at"
}
seconds() { cut -d' ' -f1 <"$work/$1" | median; }
loads() { cut -d' ' -f2 <"$work/$1" | sort -g | paste -sd' '; }

if [ -n "$busy" ]; then
  for ((i = 0; i < $(nproc); i++)); do
    sha256sum /dev/zero &
    burners+=($!)
  done
  echo "busy: $(nproc) CPU-bound processes run throughout"
fi
if [ -n "$beside" ]; then
  mkdir -p "$work/beside"
  (
    while :; do
      SLIDAREX_JOBS=1 "$build/slidarex" "$work/videos" "$work/beside/x.mp4" >/dev/null 2>&1
      rm -f "$work/beside"/*
    done
  ) &
  burners+=($!)
  echo "beside: another conversion (the video decks to MP4, one at a time) runs throughout"
fi
echo "PDF, $runs alternating runs of each..."
timed warmup 1 "$work/decks" "$work/out" >/dev/null  # the kept profile, as every run after the first has it
# What the default is here: -debug says, and with every output there (-skip) nothing is converted.
default_jobs=$(env -u SLIDAREX_JOBS "$build/slidarex" -debug -skip "$work/decks" "$work/out" 2>/dev/null |
  sed -n 's/^\[DEBUG\] \([0-9]*\) job(s) at once.*/\1/p')
echo "default: $default_jobs decks at once ($(nproc) cores, $(awk '/MemAvailable/ { print int($2 / 1024) }' /proc/meminfo) MB available)"
for ((run = 1; run <= runs; run++)); do
  if ((run % 2)); then order=(1 default); else order=(default 1); fi
  for jobs in "${order[@]}"; do timed "pdf-$jobs" "$jobs" "$work/decks" "$work/out"; done
done

printf '\n%-32s %8s   %s\n' "median of $runs runs" "seconds" "loads at the starts"
printf '%-32s %8.1f   %s\n' "$count decks to PDF, one at a time" "$(seconds pdf-1)" "$(loads pdf-1)"
printf '%-32s %8.1f   %s\n' "$count decks to PDF, default ($default_jobs)" "$(seconds pdf-default)" "$(loads pdf-default)"
ratio() { awk -v a="$(seconds "$1")" -v b="$(seconds "$2")" 'BEGIN { printf "%.2f", a / b }'; }
echo "PDF: the default takes $(ratio pdf-default pdf-1) times one at a time"
if [ -z "$pdf_only" ]; then
  more=$((default_jobs + 1))
  echo "MP4, $videos decks, $runs alternating runs of one at a time, the default and $more at once..."
  for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then order=(1 default "$more"); else order=("$more" default 1); fi
    for jobs in "${order[@]}"; do timed "mp4-$jobs" "$jobs" "$work/videos" "$work/out/x.mp4"; done
  done
  printf '%-32s %8.1f   %s\n' "$videos decks to MP4, one at a time" "$(seconds mp4-1)" "$(loads mp4-1)"
  printf '%-32s %8.1f   %s\n' "$videos decks to MP4, default ($default_jobs)" "$(seconds mp4-default)" "$(loads mp4-default)"
  printf '%-32s %8.1f   %s\n' "$videos decks to MP4, $more at once" "$(seconds "mp4-$more")" "$(loads "mp4-$more")"
  echo "MP4: the default takes $(ratio mp4-default mp4-1) times one at a time, $more at once $(ratio "mp4-$more" mp4-1) times"
fi
printf '%d cores, load now %s\n' "$(nproc)" "$(load)"
