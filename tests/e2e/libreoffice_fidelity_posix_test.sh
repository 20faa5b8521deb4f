#!/usr/bin/env bash
# The Linux video plays the moments that are easy to get wrong as the slide show plays them: one deck
# (see write_fidelity_fodp) saved by LibreOffice as .pptx, with PowerPoint's zoom transition put into
# its seventh slide, checked from the MP4's frames: a shrink by a relative scale ends small, white
# paragraphs stay hidden until their click, a paragraph that peeks in stays within its own lines, a
# shape left moved is carried into the next slide's transition, a wipe starts from nothing, a sprite
# wider than twice the frame stands where it should, an exit after a shrink fades the small shape, a
# group fades without a dark layer; no frame shows something for one frame alone; the video is as long
# as the timing rule says, to the frame; what the video leaves out (the trigger) is named once.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out
write_fidelity_fodp "$S/fidelity.fodp"
soffice_convert pptx "$S/decks" "$S/fidelity.fodp" || fail "LibreOffice did not write fidelity.pptx"
# PowerPoint's zoom transition into slide 7 (LibreOffice's writer has no such transition)
(
  cd "$S" && mkdir -p unpacked && cd unpacked && unzip -q -o ../decks/fidelity.pptx ppt/slides/slide7.xml &&
    sed -i 's|<mc:AlternateContent><mc:Choice Requires="p14"><p:transition[^>]*></p:transition></mc:Choice><mc:Fallback><p:transition[^>]*></p:transition></mc:Fallback></mc:AlternateContent>|<p:transition spd="fast" advTm="3000"><p:zoom/></p:transition>|' ppt/slides/slide7.xml &&
    grep -q '<p:zoom/>' ppt/slides/slide7.xml && zip -q ../decks/fidelity.pptx ppt/slides/slide7.xml
) || fail "could not put the zoom transition into slide 7"

video=$S/out/fidelity.mp4
run_slidarex -debug "$S/decks/fidelity.pptx" "$video"
expect_eq 1 "$RC" "exit code"
[ "$RC" = 1 ] || echo "$OUT" >&2
expect_file "$video"
[ -f "$video" ] || finish

expect_eq 1 "$(grep -c '^\[DEBUG\] Slide 10 of ".*fidelity.pptx": its effects started by a click on a shape (a trigger) are left out.$' <<<"$OUT")" \
  "the trigger is named once"
expect_contains "$OUT" "[DEBUG] Slide 7: transition none" "the zoom transition is a cut, as in the slide show"

# To the frame: 3 + 5 + 3 + 3 + 3 + (1 + 5) + 3 + 5 + 5 + 3 s at 30 frames a second; the sound within a frame.
expect_eq 1170 "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$video")" \
  "frames of the video"
near() { awk -v a="$2" -v b="$3" -v d="$4" 'BEGIN { exit !(a - b <= d && b - a <= d) }' || fail "$1: $2, expected $3 within $4"; }
near "the sound's length" "$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$video")" 39 0.034

expect_no_glitches "$video"

# measure <slide> <seconds on the slide>...: one line per time on a 640 x 360 frame,
# "<red pixels> <red x0> <red x1> <red y0> <red y1> <white pixels> <white y1> <darkest grey>";
# red: a red shape, also blended half with the ground; white: text; a slide starts where its chapter
# does; the darkest grey is taken over the ninth slide's group.
measure() {
  local slide=$1 start select="" t
  shift
  start=$(ffprobe -v error -show_chapters -of csv=p=0 "$video" | sed -n "${slide}p" | cut -d, -f4)
  for t in "$@"; do
    select+="+eq(n\\,$(awk -v s="$start" -v t="$t" 'BEGIN { printf "%d", (s + t) * 30 + 0.5 }'))"
  done
  ffmpeg -v error -i "$video" -vf "select='${select#+}',scale=640:360:flags=area" -fps_mode passthrough \
    -f rawvideo -pix_fmt rgb24 - | /usr/bin/python3 -c '
import sys
data, n = sys.stdin.buffer.read(), len(sys.argv) - 1
size = 640 * 360 * 3
for i in range(n):
    f = data[i * size:(i + 1) * size]
    red, white, wy1, dark = [], 0, -1, 255
    for p in range(0, len(f), 3):
        r, g, b = f[p], f[p + 1], f[p + 2]
        x, y = p // 3 % 640, p // 3 // 640
        if r > g + 60 and r > b + 40:
            red.append((x, y))
        if r > 200 and g > 200 and b > 200:
            white += 1
            wy1 = max(wy1, y)
        if 137 <= y < 228 and (137 <= x < 228 or 411 <= x < 502):
            dark = min(dark, (r + g + b) // 3)
    xs, ys = [q[0] for q in red] or [-1], [q[1] for q in red] or [-1]
    print(len(red), min(xs), max(xs), min(ys), max(ys), white, wy1, dark)
' "$@"
}
field() { awk -v l="$2" -v n="$3" 'NR == l { print $n }' <<<"$1"; }
within() { awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v >= lo && v <= hi) }' || fail "$1: $2, expected $3 to $4"; }

# 1 the 8 cm square (183 px) shrinks by -0.9: 55% at 0.5 s, 10% at the end
m=$(measure 1 0.5 2.0)
within "shrink: width at 0.5 s" "$(($(field "$m" 1 3) - $(field "$m" 1 2) + 1))" 91 111
within "shrink: width at the end" "$(($(field "$m" 2 3) - $(field "$m" 2 2) + 1))" 13 23
# 2 white paragraphs: the second one (below row 85) shows only after the click at 2.5 s
m=$(measure 2 1.0 4.5)
within "white text before the click: lowest row" "$(field "$m" 1 7)" 40 84
within "white text after the click: lowest row" "$(field "$m" 2 7)" 86 140
# 3 the first paragraph peeks in from the bottom of its own lines: never below the second one
m=$(measure 3 0.5 1.0 1.5 2.5)
last=$(field "$m" 4 7)
for line in 1 2 3; do within "peek: lowest white row at step $line" "$(field "$m" $line 7)" 40 $((last + 2)); done
# 4 the bar is back in place at 1 s, where the square starts to fade in: it stays, it does not fade in again
m=$(measure 4 0.97 1.04 1.1)
for line in 2 3; do within "spin, then another fade: red pixels at step $line" "$(field "$m" $line 1)" "$(($(field "$m" 1 1) * 85 / 100))" 99999; done
# 5 the square left 7 cm to the right (its centre at 13 cm, 297 px) fades out with its slide
start6=$(ffprobe -v error -show_chapters -of csv=p=0 "$video" | sed -n 6p | cut -d, -f4)
m=$(measure 5 "$(awk -v s="$start6" 'BEGIN { print s - 14.5 }')")  # the middle of the transition
within "the moved square in the transition: red pixels" "$(field "$m" 1 1)" 4000 9000
within "the moved square in the transition: its centre" "$((($(field "$m" 1 2) + $(field "$m" 1 3)) / 2))" 290 304
# 6 the wipe starts from nothing at the click (2.5 s), half way at 3.0 s
m=$(measure 6 2.5 3.0 4.5)
within "wipe: red pixels at the click" "$(field "$m" 1 1)" 0 1500
within "wipe: red pixels half way" "$(field "$m" 2 1)" 3000 5500
within "wipe: red pixels at the end" "$(field "$m" 3 1)" 7500 9000
# 7 the bar of 60 cm (-40 to 20 cm) moved 2.8 cm: its right end at 22.8 cm, 521 px
m=$(measure 7 2.0)
within "wide bar: left end" "$(field "$m" 1 2)" 0 0
within "wide bar: right end" "$(field "$m" 1 3)" 517 525
# 8 shrunk to 10% (18 px), then faded out at the click: the fade shows the small square
m=$(measure 8 2.0 3.0)
within "shrink then fade: width before the click" "$(($(field "$m" 1 3) - $(field "$m" 1 2) + 1))" 13 23
within "shrink then fade: width while it fades" "$(($(field "$m" 2 3) - $(field "$m" 2 2) + 1))" 0 23
# 9 the group fades out at the click: never darker than the ground (grey 49)
m=$(measure 9 2.0 2.6 3.0 3.4)
for line in 1 2 3 4; do within "group fade: darkest grey at step $line" "$(field "$m" $line 8)" 40 255; done

expect_no_leftovers "temporary files left"
finish
