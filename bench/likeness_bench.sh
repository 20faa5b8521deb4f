#!/usr/bin/env bash
# Likeness of the Linux video to LibreOffice's own slide show, frame by frame: a measurement, not a test.
# For each deck: slidarex makes its MP4 (-debug gives when each slide plays and where its clicks fall);
# then `soffice --show` plays the deck under Xvfb (a private profile, the GTK3 plugin so that the show
# takes key presses, OpenGL off so that effects start on time), recorded with ffmpeg's x11grab, with a
# key pressed (xdotool) at each of the video's clicks and at each move to a slide that has no time of its
# own. bench/likeness_compare.py lines both up and scores them (320x180 grey SSIM, +-0.5 s window),
# per slide, and writes the worst moments as side-by-side pictures (video left, show right).
#   bench/likeness_bench.sh [-twice] [-e2e] <deck>... [-- <build folder>]
#   -twice: record the show twice and score the two recordings against each other too (repeatability)
#   -e2e: the decks of the end-to-end tests (effects, fidelity, motion) and the video benchmark's moving
#         deck, as .pptx, besides those named
# Needs: scripts/install-deps.sh --bench (Xvfb, xdotool, libreoffice-gtk3, python3-numpy).
# Results in ${LIKENESS_OUT:-/tmp/slidarex-likeness}/<deck name>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
twice=0 e2e=0 decks=() bin=$root/build/native
while [ $# -gt 0 ]; do
  case $1 in
    -twice) twice=1 ;;
    -e2e) e2e=1 ;;
    --) bin=$(cd "$2" && pwd); shift ;;
    *) decks+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")") ;;
  esac
  shift
done
[ ${#decks[@]} -gt 0 ] || [ "$e2e" = 1 ] || { sed -n '2,15p' "$0" >&2; exit 2; }
for tool in Xvfb xdotool /usr/bin/python3 ffmpeg soffice; do
  command -v "$tool" >/dev/null || { echo "missing $tool: scripts/install-deps.sh --bench" >&2; exit 2; }
done
out_root=${LIKENESS_OUT:-/tmp/slidarex-likeness}
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-likeness.XXXXXX")
display=:$((90 + RANDOM % 100))
cleanup() {
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$e2e" = 1 ]; then
  mkdir -p "$work/decks"
  (
    source "$root/tests/e2e/office_decks.sh"
    write_effects_fodp "$work/decks/effects.fodp"
    write_fidelity_fodp "$work/decks/fidelity.fodp"
    write_motion_fodp "$work/decks/motion.fodp"
    soffice_convert pptx "$work/decks" "$work/decks/effects.fodp" "$work/decks/fidelity.fodp" "$work/decks/motion.fodp"
  )
  VIDEO_BENCH_DECKS=$work/decks "$root/bench/video_bench.sh" "$bin" >/dev/null
  for name in effects fidelity motion moving; do decks+=("$work/decks/$name.pptx"); done
fi
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display

# frame_at <video> <second>: the video's frame at that second, as 32x18 grey values
frame_at() {
  ffmpeg -nostdin -v error -ss "$2" -i "$1" -frames:v 1 -vf "scale=32:18:flags=area,format=gray" \
    -f rawvideo - 2>/dev/null | od -An -tu1 -v | tr -s ' \n' ' '
}

# screen: the screen now, as 32x18 grey values
screen() {
  ffmpeg -nostdin -v error -f x11grab -video_size 1280x720 -i "$display" -frames:v 1 \
    -vf "scale=32:18:flags=area,format=gray" -f rawvideo - 2>/dev/null | od -An -tu1 -v | tr -s ' \n' ' '
}

# alike <a> <b>: whether two screens look the same, within a mean difference of <limit>
alike() {
  awk -v a="$1" -v b="$2" -v l="$3" 'BEGIN { n = split(a, x, " "); split(b, y, " "); if (n < 500) exit 1
    for (i = 1; i <= n; i++) d += (x[i] > y[i] ? x[i] - y[i] : y[i] - x[i]); exit !(d / n < l) }'
}

# still_screen <seconds>: waits until two looks at the screen 0.2 s apart see the same picture, at most that long
still_screen() {
  local before after deadline
  deadline=$(awk -v n="$(date +%s.%N)" -v s="$1" 'BEGIN { printf "%.3f", n + s }')
  before=$(screen)
  while awk -v n="$(date +%s.%N)" -v d="$deadline" 'BEGIN { exit !(n < d) }'; do
    sleep 0.2
    after=$(screen)
    alike "$before" "$after" 0.3 && return 0
    before=$after
  done
}

# record <deck> <schedule> <recording> <video> <presses>: plays the show, pressing keys on the video's schedule
# (each key's scheduled second and how much later it was pressed go to <presses>); prints the second of the
# recording at which the show appeared.
record() {
  local schedule=$2 recording=$3 video=$4 presses=$5 profile window start shown keys length deck
  profile=$(mktemp -d "$work/profile.XXXXXX")
  # a copy of its own: a show stopped by force leaves a lock beside its deck, which the next one asks about
  deck=$profile/$(basename "$1")
  cp "$1" "$deck"
  # key presses: each click, and the move on from a slide that waits for one (not after the last slide)
  keys=$(awk '/Slide [0-9]+ plays from/ { line[++n] = $0 }
    END {
      for (i = 1; i <= n; i++) {
        l = line[i]
        if (match(l, /clicks at: [^;]*/)) {
          k = split(substr(l, RSTART + 11, RLENGTH - 11), c, ", ")
          for (j = 1; j <= k; j++) if (c[j] != "none") { sub(/ s$/, "", c[j]); print c[j] }
        }
        if (i < n && l ~ /at a click/ && match(l, /to [0-9.]+ s/)) print substr(l, RSTART + 3, RLENGTH - 5)
      }
    }' "$schedule" | sort -g)
  length=$(awk '/Slide [0-9]+ plays from/ { match($0, /to [0-9.]+ s/); e = substr($0, RSTART + 3, RLENGTH - 5) } END { print e + 0 }' "$schedule")
  # what the video shows just before each key
  local -A expected=()
  for key in $keys; do
    expected[$key]=$(frame_at "$video" "$(awk -v k="$key" 'BEGIN { print (k > 0.1 ? k - 0.1 : 0) }')")
  done
  ffmpeg -nostdin -v error -y -f x11grab -draw_mouse 0 -framerate 25 -video_size 1280x720 -i "$display" \
    -t "$(awk -v l="$length" -v k="$(echo "$keys" | wc -w)" 'BEGIN { print l + 40 + 5 * k }')" -c:v libx264rgb -qp 0 -preset ultrafast "$recording" &
  local recorder=$!
  local recordStart
  recordStart=$(date +%s.%N)
  HOME=$profile SAL_USE_VCLPLUGIN=gtk3 SAL_DISABLEGL=1 setsid soffice "-env:UserInstallation=file://$profile" \
    --norestore --nologo --show "$deck" >/dev/null 2>&1 &
  local office=$!
  window=
  # LibreOffice takes seconds to start (a minute on a busy machine)
  for _ in $(seq 1 1800); do
    window=$(xdotool search --name '^Presenting' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the show did not start" >&2; kill "$office" "$recorder" 2>/dev/null; return 1; }
  # The show paints its first slide a while after its window appears (seconds on a busy machine; the
  # editor's window shows first): it starts when the whole screen looks like the video's first frame.
  local first now_seen
  first=$(frame_at "$video" 0)
  for _ in $(seq 1 300); do
    now_seen=$(screen)
    alike "$first" "$now_seen" 10 && break
  done
  start=$(date +%s.%N)
  # keys go to the focused window through XTEST (the show ignores events sent to it directly)
  xdotool windowfocus "$window" 2>/dev/null || true
  local key delay=0
  : >"$presses"
  for key in $keys; do
    local wait
    wait=$(awk -v s="$start" -v k="$key" -v d="$delay" -v n="$(date +%s.%N)" 'BEGIN { w = s + k + d - n; print (w > 0 ? w : 0) }')
    sleep "$wait"
    # A slide that moves on by itself after its effects stays longer in the show (its time runs after
    # its late effects): a key meant for the next slide would move the show on early, and every key
    # after it would land one step behind. So the key waits until the screen shows what the video shows
    # just before it, at most 8 s.
    local deadline=$(($(date +%s) + 8))
    while [ "$(date +%s)" -lt "$deadline" ] && ! alike "${expected[$key]}" "$(screen)" 2.5; do sleep 0.1; done
    # A key pressed while the show still plays an effect only ends that effect (the show then waits for
    # the next key): the key waits until the screen stands still, at most 5 s. The show runs that much
    # later from here on, and the comparison is told so.
    still_screen 5
    delay=$(awk -v s="$start" -v k="$key" -v n="$(date +%s.%N)" 'BEGIN { d = n - s - k; printf "%.3f", (d > 0 ? d : 0) }')
    xdotool key space
    echo "$key $delay" >>"$presses"
  done
  local rest
  rest=$(awk -v s="$start" -v l="$length" -v d="$delay" -v n="$(date +%s.%N)" 'BEGIN { w = s + l + d + 15 - n; print (w > 0 ? w : 0) }')
  sleep "$rest"
  kill -TERM "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  kill -9 -- -"$office" 2>/dev/null || true
  while pkill -9 -f "UserInstallation=file://$profile" 2>/dev/null; do sleep 0.2; done
  awk -v a="$recordStart" -v b="$start" 'BEGIN { printf "%.2f\n", b - a }'
}

for deck in "${decks[@]}"; do
  name=$(basename "${deck%.*}")-${deck##*.}
  out=$out_root/$name
  rm -rf "$out"
  mkdir -p "$out"
  "$bin/slidarex" -debug "$deck" "$work/$name.mp4" >"$out/slidarex.log" 2>&1 || true
  [ -f "$work/$name.mp4" ] || { echo "$name: slidarex made no video (see $out/slidarex.log)" >&2; continue; }
  cp "$work/$name.mp4" "$out/video.mp4"
  grep 'plays from' "$out/slidarex.log" >"$out/schedule.txt" || true
  shown=$(record "$deck" "$out/schedule.txt" "$out/show.mkv" "$out/video.mp4" "$out/presses.txt")
  echo "== $name: video against the show"
  /usr/bin/python3 "$root/bench/likeness_compare.py" "$out/video.mp4" "$out/show.mkv" "$out/schedule.txt" \
    "$shown" "$out/video-vs-show" "$out/presses.txt" | tee "$out/video-vs-show.txt"
  if [ "$twice" = 1 ]; then
    shown2=$(record "$deck" "$out/schedule.txt" "$out/show2.mkv" "$out/video.mp4" "$out/presses2.txt")
    # the first recording cut to the show, scored against the second: how far two shows differ
    ffmpeg -v error -y -ss "$shown" -i "$out/show.mkv" -c:v libx264rgb -qp 0 -preset ultrafast "$work/show1.mkv"
    echo "== $name: one recording of the show against another"
    # each key as the first show took it, and how much later the second took it than the first
    paste -d' ' "$out/presses.txt" "$out/presses2.txt" | awk '{ printf "%.3f %.3f\n", $1 + $2, $4 - $2 }' \
      >"$work/presses-between.txt"
    /usr/bin/python3 "$root/bench/likeness_compare.py" "$work/show1.mkv" "$out/show2.mkv" "$out/schedule.txt" \
      "$shown2" "$out/show-vs-show" "$work/presses-between.txt" | tee "$out/show-vs-show.txt"
  fi
done
