#!/usr/bin/env bash
# How long a run takes from the program's start until its LibreOffice is ready (the "[DEBUG] LibreOffice
# started" line of -debug), and the whole run, for a one-slide deck to PDF. Runs alternate between the
# first run of an installation (no kept profile: LibreOffice sets a fresh one up and starts twice) and
# the usual run (a copy of the kept profile). Prints each run and the medians of both.
#   bench/start_bench.sh [<build folder with slidarex>] [<runs>]     (default: build/native, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-5}
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] || { echo "build slidarex and slidarex-office in $bin" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-start-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp XDG_CACHE_HOME=$work/cache
mkdir -p "$TMP"
write_fodp "$work/deck.fodp" 1 Start

: >"$work/ready-first"; : >"$work/whole-first"; : >"$work/ready-kept"; : >"$work/whole-kept"
for run in $(seq "$runs"); do
  for kind in first kept; do
    [ "$kind" = first ] && rm -rf "$XDG_CACHE_HOME"
    rm -f "$work/deck.pdf"
    start=$(now); ready=
    while IFS= read -r line; do
      [[ -z $ready && $line == *"LibreOffice started"* ]] && ready=$(now)
    done < <("$bin/slidarex" -debug "$work/deck.fodp" "$work/deck.pdf" 2>&1)
    end=$(now)
    [ -s "$work/deck.pdf" ] && [ -n "$ready" ] || { echo "run $run: no PDF or no start line" >&2; exit 1; }
    awk -v a="$start" -v b="$ready" 'BEGIN { print b - a }' >>"$work/ready-$kind"
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/whole-$kind"
    printf 'run %d, %-5s: LibreOffice ready after %.2f s, PDF after %.2f s\n' "$run" "$kind" \
      "$(tail -1 "$work/ready-$kind")" "$(tail -1 "$work/whole-$kind")"
  done
done
printf 'median, kept profile: ready after %.2f s (target: under 1 s), PDF after %.2f s\n' \
  "$(median <"$work/ready-kept")" "$(median <"$work/whole-kept")"
printf 'median, first run:    ready after %.2f s, PDF after %.2f s (%d cores, load %s)\n' \
  "$(median <"$work/ready-first")" "$(median <"$work/whole-first")" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
