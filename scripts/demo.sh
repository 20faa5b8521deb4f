#!/usr/bin/env bash
# The first command for a newcomer on a fresh Debian 12 machine: installs what building and running the
# program needs and is missing (not what only the tests need: scripts/test.sh installs that), builds
# the Linux program, converts the sample deck samples/sample.odp to an MP4 video and says what the video
# shows.
#   scripts/demo.sh                  -> build/demo/sample.mp4
# SLIDAREX_DEMO_DIR chooses another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=${SLIDAREX_DEMO_DIR:-$root/build/demo}
jobs=$(nproc 2>/dev/null || echo 2)
SECONDS=0

deps=$root/scripts/install-deps.sh
# Optimised lightly: the program waits on LibreOffice and ffmpeg, not on its own code, and -O1 builds it
# in three quarters of the time that -O3 takes.
configure() {
  cmake -S "$root" -B "$demo" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DSLIDAREX_TESTS=OFF >/dev/null
}

missing=$("$deps" --program --missing)
later=
if [ -n "$missing" ]; then
  # The installer may ask for a password: now, not while it runs in the background.
  [ "$(id -u)" -eq 0 ] || sudo -v
  "$deps" --build-tools
  # LibreOffice, ffmpeg and the fonts install while the parts of the program that need none of them
  # build (slidarex, video.dll and the helper's own logic): on two cores that saves a third of the build.
  # What the sample's video does not need (the fonts for CJK, Devanagari and Thai text, Ghostscript for
  # XPS) comes after, while the rest builds and the sample converts. The installer runs in a session of
  # its own: neither Ctrl+C nor a closed terminal stops it half way, and it ends by itself.
  log=$(mktemp "${TMPDIR:-/tmp}/slidarex-demo-install.XXXXXX")
  ready=$log.ready
  later=$("$deps" --program --missing | tr ' ' '\n' | grep -vxF -f <("$deps" --program-core --missing | tr ' ' '\n') |
    paste -sd' ' || true)
  echo "== installing in the background (log: $log): $(tr ' ' '\n' <<<"$missing" | grep -vxE 'cmake|g\+\+|make|libexpat1-dev' | paste -sd' ')"
  setsid bash -c '"$0" --program-core && : >"$1" && "$0" --program' "$deps" "$ready" >"$log" 2>&1 </dev/null &
  installer=$!
  # A demo that fails or is stopped waits for the installer, so that it never leaves it half way.
  trap 'wait "$installer" 2>/dev/null || true; rm -f "$log" "$ready"' EXIT
  echo "== building the parts that need no LibreOffice in $demo"
  configure
  cmake --build "$demo" -j "$jobs" --target slidarex slidarex_video slidarex_office_core >/dev/null
  while [ ! -e "$ready" ]; do
    kill -0 "$installer" 2>/dev/null || { cat "$log" >&2; echo "Installing the packages above failed." >&2; exit 1; }
    sleep 0.5
  done
fi

echo "== building the Linux program in $demo"
configure
cmake --build "$demo" -j "$jobs" >/dev/null

deck=$root/samples/sample.odp
video=$demo/sample.mp4
echo "== converting $deck"
rm -f "$video"
status=0
"$demo/slidarex" "$deck" "$video" || status=$?
if [ "$status" -ne 1 ] || [ ! -s "$video" ]; then
  echo "The sample deck was not converted (exit code $status)." >&2
  exit 1
fi

# What each slide of the sample does (scripts/make-sample-deck.sh), in the order of the video's chapters.
motion=("its title flies in from the left as a spoken line plays"
  "comes in with a fade; three bullets appear, one per click"
  "comes in with a push; the picture fades in at the click, then moves along a curved path"
  "comes in with a wipe")
echo "== done in ${SECONDS} s: $video"
if [ -n "$later" ] && kill -0 "$installer" 2>/dev/null; then
  # The video is made: the rest goes on installing by itself, and the demo does not wait for it.
  trap - EXIT
  echo "== still installing in the background (process $installer, log: $log): $later"
fi
ffprobe -v error -show_entries format=duration:stream=codec_name,width,height -of default=noprint_wrappers=1 \
  "$video" | paste -sd' '
echo "What the video shows (a chapter per slide: players list the slides and jump to them):"
i=0
while IFS='|' read -r start title; do
  seconds=${start%%.*}
  printf '  %d:%02d  "%s": %s\n' $((seconds / 60)) $((seconds % 60)) "$title" "${motion[$i]:-}"
  i=$((i + 1))
done < <(ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of csv=p=0:s='|' "$video")
