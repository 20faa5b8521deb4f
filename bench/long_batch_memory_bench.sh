#!/usr/bin/env bash
# Memory over a long batch: a folder of many conversions (links to the benchmark's 60 decks with
# bullets, pictures, tables and charts) to PDF, then a folder of 6 decks to MP4. Every half second it
# notes each LibreOffice instance's resident memory and each worker's whole share (the worker, its helper,
# its LibreOffice and the encoders they run). Prints, per instance, the decks' span it lived through
# (first and last resident memory, the peak), how many instances the batch used, and the peaks: what
# one instance and one worker need, and all of them together.
#
#   bench/long_batch_memory_bench.sh [build folder] [conversions] [jobs]
# Defaults: build/native, 500 conversions, the default number of decks at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
conversions=${2:-500}
jobs=${3:-}
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$build/slidarex" ] && [ -x "$build/slidarex-office" ] || { echo "no slidarex build in $build" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/decks" "$work/long" "$work/videos" "$work/out" "$work/tmp"

echo "Making 60 decks (5 to 15 slides) and 6 for videos..."
ffmpeg -v error -f lavfi -i "mandelbrot=size=1024x768" -frames:v 1 -y "$work/fractal.png"
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720" -frames:v 1 -y "$work/pattern.png"
for ((i = 1; i <= 60; i++)); do
  picture=$work/fractal.png
  ((i % 2)) || picture=$work/pattern.png
  write_rich_fodp "$(printf '%s/src/deck%03d.fodp' "$work" "$i")" $((5 + i % 11)) "Deck $i" "$picture"
done
for ((i = 1; i <= 6; i++)); do write_rich_fodp "$work/src/video$i.fodp" 6 "Video $i" "$work/fractal.png"; done
soffice_convert pptx "$work/decks" "$work"/src/deck*.fodp
soffice_convert pptx "$work/videos" "$work"/src/video*.fodp
for ((i = 0; i < conversions; i++)); do
  ln -s "$work/decks/$(printf 'deck%03d.pptx' $((i % 60 + 1)))" "$work/long/$(printf 'c%05d.pptx' "$i")"
done

# sample <run pid> <log>: every half second, "<time> instance <pid> <rss MB> <peak MB>" for each
# LibreOffice of the run and "<time> worker <pid> <MB of its whole tree>" for each worker.
sample() {
  local run=$1 log=$2 p t
  while kill -0 "$run" 2>/dev/null; do
    t=$(now)
    for p in $(pgrep -f "soffice\\.bin.*$work/tmp"); do
      awk -v t="$t" -v p="$p" '/^VmRSS/ { r = $2 } /^VmHWM/ { h = $2 } END { if (r) printf "%s instance %s %d %d\n", t, p, r / 1024, h / 1024 }' \
        "/proc/$p/status" 2>/dev/null || true
    done
    ps -eo pid=,ppid=,rss= | awk -v t="$t" -v run="$run" '
      { parent[$1] = $2; rss[$1] = $3 }
      END {
        for (p in parent) {
          top = p; while (top in parent && parent[top] != run && parent[top] > 1) top = parent[top]
          if (parent[top] == run) sum[top] += rss[p]
        }
        for (w in sum) printf "%s worker %s %d\n", t, w, sum[w] / 1024
      }'
    sleep 0.5
  done >>"$log"
}

# measured <name> <folder> <output argument>
measured() {
  local name=$1 folder=$2 output=$3 start run
  rm -f "$work/out"/*
  start=$(now)
  if [ -n "$jobs" ]; then export SLIDAREX_JOBS=$jobs; fi
  TMP=$work/tmp "$build/slidarex" "$folder" "$output" >"$work/$name.out" 2>&1 &
  run=$!
  sample "$run" "$work/$name.log"
  wait "$run" || true
  printf '%s: %d outputs of %d in %.1f s (load %s)\n' "$name" "$(grep -c '^\[OK\]' "$work/$name.out")" \
    "$(ls "$folder" | wc -l)" "$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')" "$(cut -d' ' -f1 /proc/loadavg)"
  awk '$2 == "instance" {
         if (!($3 in first)) { first[$3] = $4; order[++n] = $3 }
         last[$3] = $4; if ($5 > peak[$3]) peak[$3] = $5; if ($5 > top) top = $5
         at[$1] += $4; if (at[$1] > together) together = at[$1]
       }
       $2 == "worker" { if ($4 > worker) worker = $4 }
       END {
         for (i = 1; i <= n; i++) printf "  instance %d: %4d MB at first, %4d MB at last, peak %4d MB\n", i, first[order[i]], last[order[i]], peak[order[i]]
         printf "  %d instances; peak of one instance %d MB; of one worker with its encoders %d MB; of all instances together %d MB\n", n, top, worker, together
       }' "$work/$name.log"
}

echo "$conversions conversions to PDF, ${jobs:-the default number} at once..."
measured pdf "$work/long" "$work/out"
echo "6 decks to MP4..."
measured mp4 "$work/videos" "$work/out/x.mp4"
