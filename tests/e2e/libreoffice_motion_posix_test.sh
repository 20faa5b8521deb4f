#!/usr/bin/env bash
# The Linux video moves like the slide show: one deck (see write_motion_fodp) saved by LibreOffice as
# .pptx, .odp and .ppt gives, from each, a cross-fade whose middle is an even blend of the two slides,
# a push that moves the slides sideways, a cut, and the three bullets of one text box that come in one
# paragraph per click (the bullet with its paragraph), in a video as long as the timing rule says. The
# MP4 made from it keeps all of that.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out

write_motion_fodp "$S/motion.fodp"
for ext in pptx odp ppt; do
  soffice_convert "$ext" "$S/decks" "$S/motion.fodp" || fail "LibreOffice did not write motion.$ext"
done
# Slide times (a is 2 s): a red, a 1 s fade, a blue, a 1 s push, a green, a cut, a yellow, 2a of
# bullets, a share of a/2 for each of the four states. LibreOffice's .ppt writer keeps 2 s as 2.048 s.
# at <seconds expression>: the frame number at that time, 30 a second.
at() { awk -v a="$A" "BEGIN { printf \"%d\", ($1) * 30 + 0.5 }"; }

# frame <video> <frame number at 30 a second> <width>x<height>: the frame shrunk to that size, as
# "R,G,B" per pixel separated by blanks; times as they stand in the file.
frame() {
  ffmpeg -v error -copyts -i "$1" -vf "fps=30,select=eq(n\,$2),scale=$3:flags=area" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 - | od -An -v -tu1 | tr -s ' \n' ' ' |
    awk '{ for (i = 1; i + 2 <= NF; i += 3) printf "%s%d,%d,%d", (i > 1 ? " " : ""), $i, $(i+1), $(i+2) }'
}

# within <value> <low> <high>
within() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

# The grey level of each of 24 rows across the top half of the frame, where the bullets stand.
rows() {
  ffmpeg -v error -copyts -i "$1" -vf "fps=30,select=eq(n\,$2),crop=iw/2:ih/2:0:0,scale=1:24:flags=area" \
    -frames:v 1 -f rawvideo -pix_fmt gray - | od -An -v -tu1 | tr -s ' \n' ' '
}

# How many rows differ by more than 4 grey levels between two row lists.
rows_differing() {
  awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); split(b, y, " "); c = 0
    for (i = 1; i <= n; i++) { d = x[i] - y[i]; if (d > 4 || d < -4) c++ } print c }'
}

check_motion() {  # video, label
  local video=$1 label=$2 rgb r g b duration left right before after
  local want
  want=$(awk -v a="$A" 'BEGIN { print 6 * a + 2 }')
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
  # within a frame a slide of the rule (5 slides)
  awk -v d="${duration:-0}" -v want="$want" 'BEGIN { exit !(d - want < 0.17 && want - d < 0.17) }' ||
    fail "$label: $duration s long, the rule says $want s"

  # The fade: inside slide 1 red, inside slide 2 blue, half way an even blend.
  rgb=$(frame "$video" "$(at a/2)" 1:1); IFS=, read -r r g b <<<"$rgb"
  { within "$r" 200 255 && within "$b" 0 50; } || fail "$label: slide 1 is not red ($rgb)"
  rgb=$(frame "$video" "$(at 2*a)" 1:1); IFS=, read -r r g b <<<"$rgb"
  { within "$r" 0 50 && within "$b" 200 255; } || fail "$label: slide 2 is not blue ($rgb)"
  rgb=$(frame "$video" "$(at a+0.5)" 1:1); IFS=, read -r r g b <<<"$rgb"
  { within "$r" 95 160 && within "$b" 95 160; } || fail "$label: the middle of the fade is no even blend ($rgb)"

  # The push from the bottom, half way: blue moved up into the top half, green come in below.
  read -r left _ _ right <<<"$(frame "$video" "$(at 2*a+1.5)" 1:4)"
  IFS=, read -r r g b <<<"$left"
  { within "$b" 150 255 && within "$g" 0 80; } || fail "$label: the top of the push is not the old slide ($left)"
  IFS=, read -r r g b <<<"$right"
  { within "$g" 120 255 && within "$b" 0 80; } || fail "$label: the bottom of the push is not the new slide ($right)"

  # The cut: green up to the last frame of slide 3, yellow from the first of slide 4.
  before=$(frame "$video" $(($(at 3*a+2) - 1 - SLACK)) 1:1); after=$(frame "$video" $(($(at 3*a+2) + SLACK)) 1:1)
  IFS=, read -r r g b <<<"$before"
  { within "$r" 0 60 && within "$g" 120 255; } || fail "$label: the frame before the cut is not green ($before)"
  IFS=, read -r r g b <<<"$after"
  { within "$r" 200 255 && within "$g" 200 255 && within "$b" 0 60; } ||
    fail "$label: the frame after the cut is not yellow ($after)"

  # The bullets: more rows of text with each click, none before the first.
  local empty one two three n1 n2 n3
  empty=$(rows "$video" "$(at 4*a+2+a/4)"); one=$(rows "$video" "$(at 4*a+2+3*a/4)")
  two=$(rows "$video" "$(at 4*a+2+5*a/4)"); three=$(rows "$video" "$(at 4*a+2+7*a/4)")
  n1=$(rows_differing "$empty" "$one"); n2=$(rows_differing "$empty" "$two"); n3=$(rows_differing "$empty" "$three")
  { [ "$n1" -gt 0 ] && [ "$n2" -gt "$n1" ] && [ "$n3" -gt "$n2" ]; } ||
    fail "$label: rows of text after each click: $n1, $n2, $n3 (expected to grow from more than 0)"
  [ "$(rows_differing "$one" "$(rows "$video" "$(at 4*a+2+a+0.1)")")" -eq "$(rows_differing "$one" "$two")" ] ||
    fail "$label: the second click's state is not steady"
}

SLACK=0
for ext in pptx odp ppt; do
  if [ $ext = ppt ]; then A=2.048; else A=2; fi
  run_slidarex "$S/decks/motion.$ext" "$S/out/motion-$ext.wmv"
  expect_eq 1 "$RC" "exit code for the .$ext deck"
  [ "$RC" = 1 ] || echo "$OUT" >&2
  expect_file "$S/out/motion-$ext.wmv"
  check_motion "$S/out/motion-$ext.wmv" ".$ext to WMV"
done

# Through video.dll, at a steady 30 frames a second, every picture at its time.
A=2
run_slidarex -debug "$S/decks/motion.pptx" "$S/out/motion.mp4"
expect_eq 1 "$RC" "exit code for the MP4"
expect_contains "$OUT" "[DEBUG] Slide 2: transition fade (1.00 s)" "the fade is read"
expect_contains "$OUT" "[DEBUG] Slide 3: transition slideup (1.00 s)" "the push is read"
expect_contains "$OUT" "[DEBUG] Slide 5: transition none (0.00 s), 3 click steps, 3 effects on 3 targets." \
  "the bullets are read"
expect_contains "$OUT" "1 copies of the deck loaded" "one copy of the deck draws the three build states"
check_motion "$S/out/motion.mp4" ".pptx to MP4"
expect_eq "30/1" "$(ffprobe -v error -select_streams v -show_entries stream=avg_frame_rate -of csv=p=0 \
  "$S/out/motion.mp4")" "frame rate of the MP4"

expect_no_glitches "$S/out/motion.mp4"

# LibreOffice ends while the shared copy draws the bullets: it starts again, the slide's states come
# from a copy each, and the video is the same picture for picture (the WMV encoder leaves a little noise
# that differs from run to run: the frames match within it, at the same times).
frame_times() { ffmpeg -v error -i "$1" -f framemd5 - | grep '^0,' | cut -d, -f1-5; }
least_psnr() {
  ffmpeg -v error -i "$1" -i "$2" -lavfi "[0:v][1:v]psnr=stats_file=-" -f null - 2>/dev/null |
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { v = substr($i, 10); if (v == "inf") v = 999
      if (min == "" || v + 0 < min) min = v + 0 } } END { print (min == "" ? 0 : min) }'
}
SLIDAREX_OFFICE_END_IN_SHARED_COPY=5 run_slidarex -debug "$S/decks/motion.pptx" "$S/out/again.wmv"
expect_eq 1 "$RC" "exit code when LibreOffice ends during a build state"
expect_contains "$OUT" "[DEBUG] LibreOffice ended while it drew slide 5 from a copy of the deck shared by several pictures" \
  "the end in a shared copy is named"
expect_contains "$OUT" "3 copies of the deck loaded" "after it, each build state has a copy of its own"
expect_eq "$(frame_times "$S/out/motion-pptx.wmv")" "$(frame_times "$S/out/again.wmv")" \
  "the video after the new start has its frames at the same times"
awk -v p="$(least_psnr "$S/out/motion-pptx.wmv" "$S/out/again.wmv")" 'BEGIN { exit !(p >= 45) }' ||
  fail "the video after the new start differs from the first (least PSNR $(least_psnr "$S/out/motion-pptx.wmv" "$S/out/again.wmv") dB)"
expect_no_leftovers "temporary files left"
finish
