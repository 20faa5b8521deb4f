#!/usr/bin/env bash
# Effects that move their shape play in the Linux video as in the slide show: one deck (see
# write_effects_fodp) saved by LibreOffice as .pptx, .odp and .ppt gives, from each, a fly-in whose
# shape rises from below the slide into place, a motion path whose shape's centre follows the path, a
# wipe and a zoom whose shape grows, a spin whose bar turns upright, and the exits of those kinds
# running backwards, and a paragraph of a text box that flies in on its own; the node that the video
# does not draw (a colour change) is named once.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out

write_effects_fodp "$S/effects.fodp"
for ext in pptx odp ppt; do
  soffice_convert "$ext" "$S/decks" "$S/effects.fodp" || fail "LibreOffice did not write effects.$ext"
  mv "$S/decks/effects.$ext" "$S/decks/effects-$ext.$ext"
done

run_slidarex -debug "$S/decks" "$S/out/videos.mp4"
expect_eq 1 "$RC" "exit code"
[ "$RC" = 1 ] || echo "$OUT" >&2
# The one node that is not drawn, named once for each deck, and nothing else.
for ext in pptx odp ppt; do
  expect_eq 1 "$(grep -c "^\[DEBUG\] Slide 9 of \".*effects-$ext.$ext\": the effect \".*\" is not rendered in full: its animate colour of \"FillColor\" is left out.$" <<<"$OUT")" \
    "the colour change of the .$ext is named once"
done
expect_eq 3 "$(grep -c 'is not rendered' <<<"$OUT")" "lines about nodes not rendered"

# The red shape in frames of a video, one line per time "<seconds on the slide> <pixels> <centre x>
# <centre y> <width> <height> <white pixels>" on a 112 x 63 frame (the slide itself has no white: a
# sprite drawn with its box would bring some); slides start where their chapters do.
# shapes <video> <slide number> <seconds>...
shapes() {
  local video=$1 slide=$2; shift 2
  local start select="" t
  start=$(ffprobe -v error -show_chapters -of csv=p=0 "$video" | sed -n "${slide}p" | cut -d, -f4)
  for t in "$@"; do
    select+="+eq(n\\,$(awk -v s="$start" -v t="$t" 'BEGIN { printf "%d", (s + t) * 30 + 0.5 }'))"
  done
  ffmpeg -v error -i "$video" -vf "fps=30,select='${select#+}',scale=112:63:flags=area" -fps_mode passthrough \
    -f rawvideo -pix_fmt rgb24 - |
    python3 -c '
import sys
data, times = sys.stdin.buffer.read(), sys.argv[1:]
size = 112 * 63 * 3
for i, t in enumerate(times):
    frame = data[i * size:(i + 1) * size]
    xs, ys, white = [], [], 0
    for p in range(0, len(frame), 3):
        if frame[p] > 150 and frame[p] > frame[p + 1] + 50 and frame[p] > frame[p + 2] + 50:
            xs.append(p // 3 % 112); ys.append(p // 3 // 112)
        white += frame[p] > 230 and frame[p + 1] > 230 and frame[p + 2] > 230
    if xs:
        print(t, len(xs), round(sum(xs) / len(xs), 1), round(sum(ys) / len(ys), 1), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, white)
    else:
        print(t, 0, -1, -1, 0, 0, white)
' "$@"
}

# column <lines> <n>: the n-th field of each line, on one line
column() { awk -v n="$2" '{ printf "%s%s", (NR > 1 ? " " : ""), $n }' <<<"$1"; }

# rising|falling <label> <values...>: each value above (below) the one before
rising() { local label=$1; shift; awk 'BEGIN { for (i = 2; i < ARGC; i++) if (ARGV[i] + 0 <= ARGV[i - 1] + 0) exit 1 }' "$@" || fail "$label: not rising: $*"; }
falling() { local label=$1; shift; awk 'BEGIN { for (i = 2; i < ARGC; i++) if (ARGV[i] + 0 >= ARGV[i - 1] + 0) exit 1 }' "$@" || fail "$label: not falling: $*"; }
near() { awk -v a="$2" -v b="$3" -v d="$4" 'BEGIN { exit !(a - b <= d && b - a <= d) }' || fail "$1: $2, expected $3 within $4"; }

for ext in pptx odp ppt; do
  video="$S/out/effects-$ext.mp4"
  expect_file "$video"
  [ -f "$video" ] || continue
  label=".$ext"
  # 1 fly-in: the centre rises from below into place (the square's centre: 8 cm of 15.75, row 32)
  f=$(shapes "$video" 1 0.2 0.5 0.8 1.5)
  rising "$label fly-in: centre row goes up" $(column "$f" 4 | awk '{ for (i = NF; i > 0; i--) printf "%s ", $i }')
  near "$label fly-in: row at the start" "$(column "$f" 4 | cut -d' ' -f1)" 59 4
  near "$label fly-in: row in place" "$(column "$f" 4 | cut -d' ' -f4)" 32 1.5
  # 2 motion path: 7 cm to the right, by its length; half way at 0.5 s (column 70), at its end after 1 s (84)
  f=$(shapes "$video" 2 0.2 0.5 0.8 1.5)
  rising "$label motion path: centre column" $(column "$f" 3)
  near "$label motion path: column half way" "$(column "$f" 3 | cut -d' ' -f2)" 70 2
  near "$label motion path: column at the end" "$(column "$f" 3 | cut -d' ' -f4)" 84 2
  near "$label motion path: row" "$(column "$f" 4 | cut -d' ' -f2)" 32 1.5
  expect_eq "0 0 0 0" "$(column "$f" 7)" "$label motion path: white pixels (the sprite's box shows)"
  # 3 wipe and 4 zoom: more of the square each time
  for slide in 3 4; do
    f=$(shapes "$video" $slide 0.2 0.5 0.8 1.5)
    rising "$label slide $slide: red pixels" $(column "$f" 2)
  done
  # 5 spin: a wide bar at the start, an upright one at the end
  f=$(shapes "$video" 5 0.05 1.5)
  read -r _ _ _ _ w0 h0 _ <<<"$(sed -n 1p <<<"$f")"; read -r _ _ _ _ w1 h1 _ <<<"$(sed -n 2p <<<"$f")"
  { [ "$w0" -gt $((2 * h0)) ] && [ "$h1" -gt $((2 * w1)) ]; } || fail "$label spin: the bar is ${w0}x$h0, then ${w1}x$h1"
  # 6 fly-out: the centre sinks, then nothing; 7 wipe out and 8 zoom out: less each time, then nothing
  f=$(shapes "$video" 6 0.1 0.4 0.7 1.5)
  rising "$label fly-out: centre row" $(column "$f" 4 | cut -d' ' -f1-3)
  expect_eq 0 "$(column "$f" 2 | cut -d' ' -f4)" "$label fly-out: red pixels at the end"
  for slide in 7 8; do
    f=$(shapes "$video" $slide 0.2 0.5 0.8 1.5)
    falling "$label slide $slide: red pixels" $(column "$f" 2 | cut -d' ' -f1-3)
    expect_eq 0 "$(column "$f" 2 | cut -d' ' -f4)" "$label slide $slide: red pixels at the end"
  done
  # 10 the red paragraph rises into place under the black one, whole; nothing red before it starts
  f=$(shapes "$video" 10 0.2 0.5 0.8 1.5)
  rising "$label paragraph fly-in: centre row goes up" $(column "$f" 4 | awk '{ for (i = NF; i > 0; i--) printf "%s ", $i }')
  row=$(column "$f" 4 | cut -d' ' -f4)
  awk -v r="$row" 'BEGIN { exit !(r > 15 && r < 40) }' || fail "$label paragraph fly-in: row in place $row"
  [ "$(column "$f" 5 | cut -d' ' -f4)" -gt 20 ] || fail "$label paragraph fly-in: the red line is not whole: $f"
  expect_eq "0 0 0 0" "$(column "$f" 7)" "$label paragraph fly-in: white pixels (the sprite's box shows)"
done

expect_no_glitches "$S/out/effects-pptx.mp4" "$S/out/effects-odp.mp4" "$S/out/effects-ppt.mp4"
expect_no_leftovers "temporary files left"
finish
