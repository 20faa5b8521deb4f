#!/usr/bin/env bash
# What the sandbox costs (bubblewrap around LibreOffice, ffprobe, ffmpeg and Ghostscript): bwrap
# around a program that does nothing against the program alone; then slidarex with the sandbox
# against slidarex with bwrap hidden (bound over by /dev/null in a mount namespace of the benchmark's
# own, so the run goes on without it, as on a machine without bubblewrap), alternating: one deck to
# PDF (the instance's start and one deck), a folder of decks to PDF on one worker (what each deck
# costs: its copy into the sandbox), and one deck with a movie to MP4 (the sandboxed probes and
# encoders). Needs root (for the mount namespace). Prints each run and the medians.
#   bench/sandbox_bench.sh [<build folder with slidarex>] [<runs>] [<decks>]   (default: build/native, 5, 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-5}
decks=${3:-30}
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] || { echo "build slidarex and slidarex-office in $bin" >&2; exit 2; }
bwrap=$(command -v bwrap) || { echo "bwrap is not installed (package bubblewrap)" >&2; exit 2; }
unshare --mount true 2>/dev/null || { echo "run as root: the runs without the sandbox hide bwrap in a mount namespace" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-sandbox-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp
mkdir -p "$TMP" "$work/one" "$work/many" "$work/video" "$work/out"

# bwrap's own start: the sandbox of a probe (the system, a private /tmp) around `true`, 50 times.
sandboxed_true() {
  "$bwrap" --unshare-all --die-with-parent --new-session --cap-drop ALL --proc /proc --dev /dev \
    --ro-bind /usr /usr --symlink usr/bin /bin --symlink usr/lib /lib --symlink usr/lib64 /lib64 \
    --ro-bind /etc/ld.so.cache /etc/ld.so.cache --tmpfs /tmp --remount-ro / -- true
}
for kind in plain sandboxed; do
  start=$(now)
  for _ in $(seq 50); do if [ $kind = plain ]; then true; /bin/true; else sandboxed_true; fi; done
  end=$(now)
  printf '%-9s true: %.1f ms a start\n' "$kind" "$(awk -v a="$start" -v b="$end" 'BEGIN { print (b - a) * 20 }')"
done

write_fodp "$work/one/deck.fodp" 3 One
for i in $(seq "$decks"); do write_fodp "$work/many/deck-$i.fodp" 8 "Deck $i"; done
ffmpeg -v error -f lavfi -i "testsrc=s=320x240:r=25:d=3" -f lavfi -i "sine=duration=3" -pix_fmt yuv420p \
  -c:v libx264 -c:a aac -shortest "$work/video/movie.mp4"
write_sound_fodp "$work/video/deck.fodp" "" "" movie.mp4

# timed <with|without> <what> <slidarex arguments...>: one run's seconds, appended to $work/<what>-<with>.
timed() {
  local with=$1 what=$2 start end; shift 2
  rm -rf "$work/out"/*
  start=$(now)
  if [ "$with" = with ]; then
    SLIDAREX_JOBS=1 "$bin/slidarex" "$@" >"$work/log" 2>&1
  else
    SLIDAREX_JOBS=1 unshare --mount -- sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$bwrap" \
      "$bin/slidarex" "$@" >"$work/log" 2>&1
  fi
  end=$(now)
  grep -q "^\[Error\]" "$work/log" && { echo "a conversion failed:" >&2; cat "$work/log" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' | tee -a "$work/$what-$with"
}
for run in $(seq "$runs"); do
  for with in with without; do
    printf 'run %d, %-7s sandbox: one deck to PDF %.2f s, ' "$run" "$with" "$(timed $with one "$work/one/deck.fodp" "$work/out/deck.pdf")"
    printf '%d decks to PDF %.2f s, ' "$decks" "$(timed $with many "$work/many" "$work/out")"
    printf 'a deck with a movie to MP4 %.2f s\n' "$(timed $with video "$work/video/deck.fodp" "$work/out/deck.mp4")"
  done
done
for what in one many video; do
  with=$(median <"$work/$what-with"); without=$(median <"$work/$what-without")
  printf 'median, %-5s: with the sandbox %.2f s, without %.2f s, difference %+.2f s (%+.1f%%)\n' "$what" "$with" \
    "$without" "$(awk -v a="$with" -v b="$without" 'BEGIN { print a - b }')" \
    "$(awk -v a="$with" -v b="$without" 'BEGIN { print (a - b) / b * 100 }')"
done
echo "($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg); $decks decks of 8 slides on one worker)"
