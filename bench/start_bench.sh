#!/usr/bin/env bash
# How long a run takes from the program's start until its LibreOffice is ready (the "[DEBUG] LibreOffice
# started" line of -debug), and the whole run, for a one-slide deck to PDF. Every run starts a fresh
# LibreOffice with a fresh profile, as every slidarex run does. Prints each run and the medians.
#   bench/start_bench.sh [<build folder with slidarex>] [<runs>]     (default: build/native, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-5}
source "$root/tests/e2e/office_decks.sh"
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] || { echo "build slidarex and slidarex-office in $bin" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-start-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp
mkdir -p "$TMP"
write_fodp "$work/deck.fodp" 1 Start

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: >"$work/ready"; : >"$work/whole"
for run in $(seq "$runs"); do
  rm -f "$work/deck.pdf"
  start=$(now); ready=
  while IFS= read -r line; do
    [[ -z $ready && $line == *"LibreOffice started"* ]] && ready=$(now)
  done < <("$bin/slidarex" -debug "$work/deck.fodp" "$work/deck.pdf" 2>&1)
  end=$(now)
  [ -s "$work/deck.pdf" ] && [ -n "$ready" ] || { echo "run $run: no PDF or no start line" >&2; exit 1; }
  awk -v a="$start" -v b="$ready" 'BEGIN { print b - a }' >>"$work/ready"
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/whole"
  printf 'run %d: LibreOffice ready after %.2f s, PDF after %.2f s\n' "$run" "$(tail -1 "$work/ready")" \
    "$(tail -1 "$work/whole")"
done
printf 'median: ready after %.2f s (target: under 1 s), PDF after %.2f s (%d cores, load %s)\n' \
  "$(median <"$work/ready")" "$(median <"$work/whole")" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
