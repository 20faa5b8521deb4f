#!/usr/bin/env bash
# The video a user sets in the environment, and the progress line on a narrow terminal.
# - SLIDAREX_VIDEO_HEIGHT=1080, SLIDAREX_VIDEO_FPS=25, SLIDAREX_SLIDE_SECONDS=1.5: a batch of a 16:9 and a
#   4:3 deck to MP4 gives 1920x1080 and 1440x1080 frames at 25/1, each as long as its slides (a slide with
#   its own time keeps it, a slide without lasts 1.5 s); the WMV that the export makes puts its frames on
#   the 25-a-second grid.
# - A wrong value of each setting: one line, exit code -2, nothing converted, LibreOffice never started.
# - The batch runs on a 40-column pseudo-terminal with long deck names: the progress line is cut to the
#   width (the names lose their middle, the counts stay whole) and nothing is ever written past column 40.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out refused
exe=$SLIDAREX_BIN_DIR/$SLIDAREX_EXE
quoted() { printf '%q ' "$@"; }

# --- Wrong values: refused before anything is converted.
write_timed_fodp "$S/decks/short.fodp" 28cm 15.75cm "One:PT1S"
while IFS='|' read -r variable value line; do
  OUT=$(env "$variable=$value" "$exe" "$S/decks/short.fodp" "$S/refused/short.mp4" 2>&1)
  RC=$?
  expect_eq "$line" "$OUT" "$variable=\"$value\" is refused with one line"
  expect_eq 254 "$RC" "$variable=\"$value\": exit code"
done <<'EOF'
SLIDAREX_VIDEO_HEIGHT|1000|[Error] SLIDAREX_VIDEO_HEIGHT="1000" is not 720, 1080 or 2160.
SLIDAREX_VIDEO_HEIGHT||[Error] SLIDAREX_VIDEO_HEIGHT="" is not 720, 1080 or 2160.
SLIDAREX_VIDEO_FPS|29.97|[Error] SLIDAREX_VIDEO_FPS="29.97" is not 24, 25, 30, 50 or 60.
SLIDAREX_SLIDE_SECONDS|0|[Error] SLIDAREX_SLIDE_SECONDS="0" is not a number of seconds from 0.1 to 3600.
SLIDAREX_SLIDE_SECONDS|3601|[Error] SLIDAREX_SLIDE_SECONDS="3601" is not a number of seconds from 0.1 to 3600.
SLIDAREX_SLIDE_SECONDS|2,5|[Error] SLIDAREX_SLIDE_SECONDS="2,5" is not a number of seconds from 0.1 to 3600.
EOF
expect_eq "" "$(ls -A "$S/refused")" "a refused setting converts nothing"
expect_eq "" "$(ls -A "$S/tmp")" "a refused setting starts no LibreOffice"

# --- A batch at 1080 lines and 25 frames a second, on a 40-column terminal.
wide="Lecture 07 - Fourier series and their convergence, with worked examples"
write_timed_fodp "$S/decks/$wide (16-9).fodp" 28cm 15.75cm "One:PT2S" "Two:"
write_timed_fodp "$S/decks/$wide (4-3).fodp" 25.4cm 19.05cm "One:" "Two:" "Three:PT1S"
export SLIDAREX_VIDEO_HEIGHT=1080 SLIDAREX_VIDEO_FPS=25 SLIDAREX_SLIDE_SECONDS=1.5
TERM=xterm SLIDAREX_JOBS=2 script -qefc "stty cols 40 rows 24; $(quoted "$exe" "$S/decks" "$S/out/x.mp4") \
  >$(quoted "$S/batch.out")" "$S/batch.typescript" </dev/null >/dev/null
expect_eq 1 "$?" "the batch: exit code"
expect_eq 3 "$(grep -c '^\[OK\] Create ' "$S/batch.out")" "the batch: every video made"

# expect_video <file> <width>x<height> <seconds>: the MP4's frame size, its rate, a frame for every
# 1/25 s of its length, and that length (within a frame).
expect_video() {
  local file=$1 size=$2 seconds=$3 duration
  expect_eq "${size%x*},${size#*x},25/1,25/1,$(awk -v s="$seconds" 'BEGIN { print s * 25 }')" \
    "$(ffprobe -v error -select_streams v:0 -count_packets \
      -show_entries stream=width,height,r_frame_rate,avg_frame_rate,nb_read_packets -of csv=p=0 "$file")" \
    "$file: width, height, frame rates, frames"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  awk -v d="${duration:-0}" -v s="$seconds" 'BEGIN { exit !(d > s - 0.04 && d < s + 0.04) }' ||
    fail "$file lasts ${duration:-nothing} s, not $seconds s"
}
expect_video "$S/out/$wide (16-9).mp4" 1920x1080 3.5  # 2 s of its own and 1.5 s set
expect_video "$S/out/$wide (4-3).mp4" 1440x1080 4     # 1.5 s twice and 1 s of its own
expect_video "$S/out/short.mp4" 1920x1080 1

# The export's own WMV: its frames on the grid of 25 a second, at the size set.
"$exe" "$S/decks/short.fodp" "$S/out/short.wmv" >"$S/wmv.out" 2>&1
expect_eq 1 "$?" "the WMV: exit code"
expect_eq "1920x1080" "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 \
  "$S/out/short.wmv")" "the WMV's frame size"
off_grid=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$S/out/short.wmv" |
  awk '{ f = $1 * 25; if (f - int(f + 0.5) > 0.01 || int(f + 0.5) - f > 0.01) print }')
expect_eq "" "$off_grid" "the WMV's frames are 1/25 s apart"

# --- The progress line on 40 columns: drawn, cut, never past column 40.
ts=$(cat -v "$S/batch.typescript")
expect_contains "$ts" "Deck 1 of 3: " "the batch's progress line"
expect_not_contains "$ts" "$wide" "a long deck name is never drawn whole on 40 columns"
# widest <typescript>: the furthest column written, the terminal's carriage returns, line feeds and
# escape sequences followed (script's own first line left out).
widest() {
  perl -ne 'next if $. == 1; s/\e\[[0-9;?]*[A-Za-z]//g; s/[\x80-\xbf]//g;
    for my $part (split /[\r\n]/, $_, -1) { $w = length($part) if length($part) > $w } END { print $w + 0 }' "$1"
}
width=$(widest "$S/batch.typescript")
[ "$width" -gt 20 ] && [ "$width" -le 40 ] || fail "the progress line reaches column $width of 40"
# The counts stay whole while the names lose their middle.
grep -aoE 'picture [0-9]+ of [0-9]+|[0-9]+:[0-9]{2} of [0-9]+:[0-9]{2} \([0-9]+%\)' "$S/batch.typescript" >"$S/counts"
[ -s "$S/counts" ] || fail "no count on the 40-column progress line: $(head -c 400 <<<"$ts")"
grep -aq '\.\.\.' "$S/batch.typescript" || fail "no name shortened on the 40-column progress line"

expect_no_leftovers "temporary files left"
finish
