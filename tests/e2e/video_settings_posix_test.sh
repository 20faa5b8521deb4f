#!/usr/bin/env bash
# The video a user sets in the environment, and the progress line on a narrow terminal.
# - SLIDAREX_VIDEO_HEIGHT=1080, SLIDAREX_VIDEO_FPS=25, SLIDAREX_SLIDE_SECONDS=1.5: a batch of a 16:9 and a
#   4:3 deck to MP4 gives 1920x1080 and 1440x1080 frames at 25/1, each as long as its slides (a slide with
#   its own time keeps it, a slide without lasts 1.5 s); the WMV that the export makes puts its frames on
#   the 25-a-second grid.
# - A wrong value of each setting: one line, exit code -2, nothing converted, LibreOffice never started.
# - The batch runs on a 40-column pseudo-terminal: the progress line is cut to the width (its words lose
#   their middle, the counts stay whole) and nothing is ever written past column 40.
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

# expect_video <file> <width>x<height> <seconds>: the MP4's frame size and rate, and its length in
# frames and in seconds: the deck's, give or take what whole frames add (each slide's time is rounded to
# whole frames, and the WMV's sound runs a frame or two past its last picture), never a frame short.
expect_video() {
  local file=$1 size=$2 seconds=$3 probed duration
  probed=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=width,height,r_frame_rate,avg_frame_rate,nb_read_packets -of csv=p=0 "$file")
  expect_eq "${size%x*},${size#*x},25/1,25/1" "${probed%,*}" "$file: width, height, frame rates"
  awk -v n="${probed##*,}" -v s="$seconds" 'BEGIN { exit !(n >= s * 25 && n <= s * 25 + 3) }' ||
    fail "$file has ${probed##*,} frames, not $seconds s of 25 a second"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  awk -v d="${duration:-0}" -v s="$seconds" 'BEGIN { exit !(d >= s - 0.001 && d <= s + 0.125) }' ||
    fail "$file lasts ${duration:-nothing} s, not $seconds s"
}
expect_video "$S/out/$wide (16-9).mp4" 1920x1080 3.5  # 2 s of its own and 1.5 s set
expect_video "$S/out/$wide (4-3).mp4" 1440x1080 4     # 1.5 s twice and 1 s of its own
expect_video "$S/out/short.mp4" 1920x1080 1

# The export's own WMV, at the size set: a still picture is a frame at its start and one half a frame
# before its end, so at 25 frames a second every frame stands on the grid of 1/50 s (at 30, the last
# one would stand at 0.983 s).
"$exe" "$S/decks/short.fodp" "$S/out/short.wmv" >"$S/wmv.out" 2>&1
expect_eq 1 "$?" "the WMV: exit code"
expect_eq "1920x1080" "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 \
  "$S/out/short.wmv")" "the WMV's frame size"
off_grid=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$S/out/short.wmv" |
  awk '{ f = $1 * 50; if (f - int(f + 0.5) > 0.01 || int(f + 0.5) - f > 0.01) print }')
expect_eq "" "$off_grid" "the WMV's frames stand on the grid of 25 frames a second"
wmv_seconds=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$S/out/short.wmv")
awk -v d="${wmv_seconds:-0}" 'BEGIN { exit !(d >= 1 && d <= 1.05) }' || fail "the WMV lasts ${wmv_seconds:-nothing} s, not 1 s"

# --- The progress line on 40 columns: drawn, cut, never past column 40.
ts=$(cat -v "$S/batch.typescript")
expect_contains "$ts" "Deck 1 of 3: " "the batch's progress line"
# widest <typescript>: the furthest column written, the terminal's carriage returns, line feeds and
# escape sequences followed (script's own first and last lines left out).
widest() {
  sed '1{/^Script started on /d}; ${/^Script done on /d}' "$1" | perl -ne 's/\e\[[0-9;?]*[A-Za-z]//g; s/[\x80-\xbf]//g;
    for my $part (split /[\r\n]/, $_, -1) { $w = length($part) if length($part) > $w } END { print $w + 0 }'
}
width=$(widest "$S/batch.typescript")
[ "$width" -gt 20 ] && [ "$width" -le 40 ] || fail "the progress line reaches column $width of 40"
# The counts stay whole while the words lose their middle.
grep -aoE 'picture [0-9]+ of [0-9]+|[0-9]+:[0-9]{2} of [0-9]+:[0-9]{2} \([0-9]+%\)' "$S/batch.typescript" >"$S/counts"
[ -s "$S/counts" ] || fail "no count on the 40-column progress line: $(head -c 400 <<<"$ts")"
grep -aq '\.\.\.' "$S/batch.typescript" || fail "no word shortened on the 40-column progress line"

expect_no_leftovers "temporary files left"
finish
