#!/usr/bin/env bash
# The sample deck's video and what a long run shows on a terminal.
# - samples/sample.odp to MP4 under a pseudo-terminal (script, from util-linux): standard error shows the
#   progress line (the pictures rendered, the encoding, the conversion to MP4), each drawing of it followed
#   by the next one or by its clearing; the same run through pipes writes nothing on standard error, and
#   standard output is the same in both.
# - The video shows what the sample is made of: its transitions have frames in between the two slides,
#   a build step changes the picture at its click, and its first seconds carry the narration. The title
#   of slide 1 flies in from the left (its ink moves right frame by frame, then stays), and slide 3's
#   picture, once faded in, moves right along a curve (up, then down) and stays where the path ends.
# - Its chapters, one per shown slide, carry the slides' titles and start where the slides start (after
#   their transitions), within a frame, in MP4s made from the .odp and from a .pptx of it; a deck whose
#   slides have no titles, converted with both streams on the terminal, gives "Slide N", N the slide's
#   number in the deck (a hidden slide has none).
# - A batch on two workers on a terminal: one line, drawn by the run alone ("Deck k of n: ..."), never
#   behind a regular line; through pipes nothing on standard error and the same regular lines.
# - Ctrl+C typed on the terminal while the line is shown: the line is cleared before the run's last
#   lines, the run ends with 130.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch out decks batch long pool-out
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$SLIDAREX_BIN_DIR/$SLIDAREX_EXE
cp "$root/samples/sample.odp" "$S/decks/sample.odp"
VIDEO=$S/out/sample.mp4

# The sample as scripts/make-sample-deck.sh makes it: each slide's own time, and 1 s transitions into
# slides 2 to 4 (a fade, a push, a wipe). Slide 2's three bullets come at three clicks in four equal
# shares of its time; slide 3's picture fades in over 1 s at its one click, half way.
ADVANCES=(5 8 6 4)
TRANSITION=1
TITLES=("Slidarex sample deck" "Bullets, one per click" "A picture that fades in" "Made by slidarex")
# starts: where each slide starts, after its transition; the last entry is the video's end.
starts=(0)
for i in 1 2 3; do starts+=("$(awk -v a="${starts[$((i - 1))]}" -v b="${ADVANCES[$((i - 1))]}" -v t=$TRANSITION \
  'BEGIN { print a + b + t }')"); done
starts+=("$(awk -v a="${starts[3]}" -v b="${ADVANCES[3]}" 'BEGIN { print a + b }')")

# in_terminal <typescript> <command>: the command with standard error (and whatever it does not redirect)
# on a pseudo-terminal, recorded in <typescript> without script's own first and last lines.
in_terminal() {
  TERM=xterm script -qefc "$2" "$1.raw" </dev/null >/dev/null
  RC=$?
  sed '1{/^Script started on /d}; ${/^Script done on /d}' "$1.raw" >"$1"
}

quoted() { printf '%q ' "$@"; }

ours_running() {  # what of this test's runs still runs: workers, helpers, LibreOffice, encoders
  pgrep -af "slidarex-office|soffice\\.bin|video\\.dll -i|ffmpeg |$exe" 2>/dev/null | grep -v pgrep |
    awk -v s="$S" -v bin="$SLIDAREX_BIN_DIR/" 'index($0, s) || index($2, bin) == 1 {print}'
}

# strip_progress <file>: the file without the progress line's drawings and clearings and without the
# carriage returns that the terminal adds to line ends.
strip_progress() { perl -0pe 's/\r[^\r\n\x1b]*\x1b\[K//g; s/\r\n/\n/g' "$1"; }

# check_drawings <typescript> <label>: every drawing is followed by the next drawing or by a clearing,
# the last one too, so that no regular line ever starts behind it.
check_drawings() {
  perl -0ne 'while (/\r([^\r\n\x1b]+)\x1b\[K(?!\r[^\r\n\x1b]*\x1b\[K)/g) { print "$1\n" }' "$1" >"$1.torn"
  [ ! -s "$1.torn" ] || fail "$2: the progress line is not cleared after: $(head -3 "$1.torn")"
}

# Timing-dependent lines of standard output: how often the export was polled.
polls_removed() { grep -v -e '^CreateVideoStatus: ' -e '^Waiting for conversion ' "$1"; }

# --- On a terminal, then through pipes.
in_terminal "$S/tty.typescript" "$(quoted "$exe" "$S/decks/sample.odp" "$VIDEO") >$(quoted "$S/tty.out")"
expect_eq 1 "$RC" "exit code on a terminal"
mv "$VIDEO" "$S/out/tty.mp4"
"$exe" "$S/decks/sample.odp" "$VIDEO" >"$S/pipe.out" 2>"$S/pipe.err"
expect_eq 1 "$?" "exit code through pipes"
expect_eq "" "$(cat -v "$S/pipe.err")" "standard error through pipes: no progress"
expect_eq "$(polls_removed "$S/pipe.out")" "$(polls_removed "$S/tty.out")" "standard output on a terminal and through pipes"
expect_contains "$(cat "$S/pipe.out")" "[OK] Create \"$VIDEO\" file(s) successful." "the pipe run's result"

ts=$(cat "$S/tty.typescript")
# The pictures counted up one by one to all of them.
counts=$(grep -ao 'Rendering the slides: picture [0-9]* of [0-9]*' "$S/tty.typescript" | awk '{ print $5 "/" $7 }' | paste -sd' ')
total=${counts##*/}
expect_eq "$(seq -f "%g/$total" 1 "$total" | paste -sd' ')" "$counts" "pictures rendered, one after another"
[ "${total:-0}" -gt 4 ] || fail "only ${total:-no} pictures for 4 slides with 3 clicks and an entrance"
expect_contains "$ts" "Encoding the video: " "the encoding's progress"
video_end=$(awk -v s="${starts[4]}" 'BEGIN { printf "%d:%02d", int(s / 60), int(s) % 60 }')
expect_contains "$ts" "Converting the video to MP4: $video_end of $video_end (100%)" "the conversion's progress, to its end"
expect_eq "" "$(strip_progress "$S/tty.typescript" | tr -d '\n')" "standard error on a terminal: the progress line only"
check_drawings "$S/tty.typescript" "the sample on a terminal"

# --- The video.
# signature <video> <seconds>: the frame at that time (as the file's times stand) as the grey levels of
# 32 x 18 cells.
signature() {
  ffmpeg -v error -copyts -i "$1" -vf "select=gte(t\,$2),scale=32:18:flags=area,format=gray" -frames:v 1 \
    -f rawvideo - | od -An -v -tu1 | tr -s ' \n' ' '
}
# apart <video> <t1> <t2>: how many cells of the two frames differ by more than 8 grey levels.
apart() {
  awk -v a="$(signature "$1" "$2")" -v b="$(signature "$1" "$3")" 'BEGIN { n = split(a, x, " "); split(b, y, " ")
    c = 0; for (i = 1; i <= n; i++) if (x[i] - y[i] > 8 || y[i] - x[i] > 8) c++; print (n ? c : -1) }'
}
differ() { [ "$(apart "$@")" -gt 2 ]; }
alike() { [ "$(apart "$@")" -eq 0 ]; }

for i in 1 2 3; do  # the transition into slide i + 1: half way, neither the old slide nor the new one
  mid=$(awk -v s="${starts[$i]}" -v t=$TRANSITION 'BEGIN { print s - t / 2 }')
  old=$(awk -v s="${starts[$i]}" -v t=$TRANSITION 'BEGIN { print s - t - 0.3 }')
  new=$(awk -v s="${starts[$i]}" 'BEGIN { print s + 0.3 }')
  differ "$VIDEO" "$mid" "$old" && differ "$VIDEO" "$mid" "$new" ||
    fail "the transition into slide $((i + 1)) has no frame in between at $mid s ($(apart "$VIDEO" "$mid" "$old"), $(apart "$VIDEO" "$mid" "$new"))"
done
# Slide 2's first click, a quarter into its time: steady before it, another picture after it.
click=$(awk -v s="${starts[1]}" -v a="${ADVANCES[1]}" 'BEGIN { print s + a / 4 }')
alike "$VIDEO" "$(awk -v c="$click" 'BEGIN { print c - 1.5 }')" "$(awk -v c="$click" 'BEGIN { print c - 0.2 }')" ||
  fail "slide 2 changes before its first click"
differ "$VIDEO" "$(awk -v c="$click" 'BEGIN { print c - 0.2 }')" "$(awk -v c="$click" 'BEGIN { print c + 0.2 }')" ||
  fail "slide 2's first click changes nothing at $click s"
# Slide 3's picture, half way into its fade.
click=$(awk -v s="${starts[2]}" -v a="${ADVANCES[2]}" 'BEGIN { print s + a / 2 }')
differ "$VIDEO" "$(awk -v c="$click" 'BEGIN { print c + 0.5 }')" "$(awk -v c="$click" 'BEGIN { print c - 0.2 }')" &&
  differ "$VIDEO" "$(awk -v c="$click" 'BEGIN { print c + 0.5 }')" "$(awk -v c="$click" 'BEGIN { print c + 1.3 }')" ||
  fail "slide 3's picture does not fade in after $click s"
# centroid <video> <seconds> <first row> <last row>: "x y n", the mean column and row (of 64 x 36 cells)
# of the cells in those rows whose colour is far from the background's (the bottom-left cell's), and n.
centroid() {
  ffmpeg -v error -copyts -i "$1" -vf "select=gte(t\,$2),scale=64:36:flags=area,format=rgb24" -frames:v 1 \
    -f rawvideo - | od -An -v -tu1 | tr -s ' \n' ' ' |
    awk -v from="$3" -v to="$4" '{ r0 = $(35 * 64 * 3 + 1); g0 = $(35 * 64 * 3 + 2); b0 = $(35 * 64 * 3 + 3)
      for (i = 0; i < 64 * 36; i++) { y = int(i / 64); x = i % 64; if (y < from || y > to) continue
        d = $(3 * i + 1) - r0; e = $(3 * i + 2) - g0; f = $(3 * i + 3) - b0
        if (d * d + e * e + f * f > 60 * 60) { sx += x; sy += y; n++ } }
      if (n) printf "%.2f %.2f %d\n", sx / n, sy / n, n; else print "-1 -1 0" }'
}
# track <video> <first row> <last row> <seconds>...: the centroids at those times, one a line.
track() {
  local video=$1 from=$2 to=$3 t
  shift 3
  for t in "$@"; do centroid "$video" "$t" "$from" "$to"; done
}
# Slide 1's title (rows 2 to 8) flies in from the left over its first second: further right at each
# frame, then still (within the encoder's noise: a cell at the text's edge may flip), some 10 cells
# further right than where it came in.
fly=$(track "$VIDEO" 2 8 0.2 0.35 0.5 0.7 1.5 3)
awk 'NR > 1 && NR < 6 && !($1 > x + 1) { bad = 1 } { x = $1; xs[NR] = $1; ns[NR] = $3 }
  END { d = xs[5] - xs[6]; exit !(!bad && d * d < 0.25 && xs[5] > xs[1] + 10 && ns[1] > 0) }' <<<"$fly" ||
  fail "slide 1's title does not fly in from the left: $(paste -sd'|' <<<"$fly")"
# Slide 3's picture (rows 9 to 35): its path starts when its 1 s fade ends and takes 1.5 s. It moves
# right at each frame, first up and then down, and stays some 13 cells further right.
click=$(awk -v s="${starts[2]}" -v a="${ADVANCES[2]}" 'BEGIN { print s + a / 2 }')
path=$(track "$VIDEO" 9 35 $(awk -v c="$click" 'BEGIN { print c + 1.05, c + 1.32, c + 1.6, c + 1.9, c + 2.18, c + 2.7, c + 2.9 }'))
awk 'NR > 1 && NR < 6 && !($1 > x + 1) { bad = 1 } { x = $1; xs[NR] = $1; ys[NR] = $2 }
  END { d = xs[6] - xs[7]; exit !(!bad && d * d < 0.25 && xs[6] > xs[1] + 8 && ys[2] < ys[1] - 0.5 && ys[5] > ys[1] + 0.5) }' <<<"$path" ||
  fail "slide 3's picture does not move along its path after $click s: $(paste -sd'|' <<<"$path")"

# The narration, in the first three seconds.
volume=$(ffmpeg -v info -t 3 -i "$VIDEO" -vn -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: \(-*[0-9.]*\) dB.*/\1/p')
awk -v v="${volume:--999}" 'BEGIN { exit !(v > -40) }' || fail "the first 3 s are silent (mean volume ${volume:-unknown} dB)"

# --- Chapters.
# chapters <video>: "<start>|<title>" per chapter.
chapters() { ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of csv=p=0:s='|' "$1"; }
# expect_chapters <video> <label> <start>|<title>...: as many chapters, each within a frame of its start.
expect_chapters() {
  local video=$1 label=$2 got i start title want_start want_title
  shift 2
  mapfile -t got < <(chapters "$video")
  expect_eq "$#" "${#got[@]}" "$label: the number of chapters"
  i=0
  for want in "$@"; do
    IFS='|' read -r want_start want_title <<<"$want"
    IFS='|' read -r start title <<<"${got[$i]:-}"
    expect_eq "$want_title" "$title" "$label: chapter $((i + 1))'s title"
    awk -v a="${start:--99}" -v b="$want_start" 'BEGIN { d = a - b; exit !(d < 1 / 30 && d > -1 / 30) }' ||
      fail "$label: chapter $((i + 1)) starts at ${start:-nothing}, the slide at $want_start"
    i=$((i + 1))
  done
}
sample_chapters=()
for i in 0 1 2 3; do sample_chapters+=("${starts[$i]}|${TITLES[$i]}"); done
expect_chapters "$VIDEO" "MP4 from .odp" "${sample_chapters[@]}"
soffice_convert pptx "$S/decks" "$S/decks/sample.odp" || fail "LibreOffice did not write sample.pptx"
run_slidarex "$S/decks/sample.pptx" "$S/out/from-pptx.mp4"
expect_eq 1 "$RC" "exit code for the .pptx"
expect_chapters "$S/out/from-pptx.mp4" "MP4 from .pptx" "${sample_chapters[@]}"

# No titles, a hidden slide; standard output and error on one terminal.
write_timed_fodp "$S/decks/untitled.fodp" 28cm 15.75cm "One:PT2S" "Two:hidden" "Three:PT1.5S"
in_terminal "$S/both.typescript" "$(quoted "$exe" "$S/decks/untitled.fodp" "$S/out/untitled.mp4")"
expect_eq 1 "$RC" "exit code for the untitled deck"
expect_chapters "$S/out/untitled.mp4" "untitled deck" "0|Slide 1" "2|Slide 3"
check_drawings "$S/both.typescript" "both streams on a terminal"
expect_contains "$(strip_progress "$S/both.typescript")" \
  "Shutdown PowerPoint Application...[60%]
[OK] Create \"$S/out/untitled.mp4\" file(s) successful." "regular lines on a terminal"

# --- A batch on two workers, both streams on the terminal, then through pipes.
for d in d1 d2 d3; do write_timed_fodp "$S/batch/$d.fodp" 28cm 15.75cm "One $d:PT2S" "Two $d:PT2S" "Three $d:PT2S"; done
in_terminal "$S/pool.typescript" "SLIDAREX_JOBS=2 $(quoted "$exe" "$S/batch" "$S/pool-out/x.mp4")"
expect_eq 1 "$RC" "a batch on two workers on a terminal: exit code"
check_drawings "$S/pool.typescript" "a batch on two workers"
drawings=$(perl -0ne 'while (/\r([^\r\n\x1b]+)\x1b\[K/g) { print "$1\n" }' "$S/pool.typescript")
[ -n "$drawings" ] || fail "a batch on two workers: no progress line"
expect_eq "" "$(grep -v '^Deck [1-3] of 3: ' <<<"$drawings")" "a batch on two workers: every drawing is the run's"
for d in d1 d2 d3; do
  expect_contains "$drawings" "Rendering the slides: picture 3 of 3" "a batch on two workers: $d's pictures"
done
SLIDAREX_JOBS=2 "$exe" "$S/batch" "$S/pool-out/x.mp4" >"$S/pool-pipe.out" 2>"$S/pool-pipe.err"
expect_eq 1 "$?" "a batch on two workers through pipes: exit code"
expect_eq "" "$(cat -v "$S/pool-pipe.err")" "a batch on two workers through pipes: nothing on standard error"
expect_eq "$(polls_removed "$S/pool-pipe.out")" "$(strip_progress "$S/pool.typescript" | polls_removed /dev/stdin)" \
  "a batch on two workers: the regular lines on a terminal and through pipes"
expect_eq 3 "$(grep -c '^\[OK\] Create ' "$S/pool-pipe.out")" "a batch on two workers: every video made"

# --- Ctrl+C typed on the terminal while the line is shown: cleared before the run's last lines.
# Two minutes of video each: their conversion to MP4 draws the line for seconds.
for d in l1 l2; do
  write_timed_fodp "$S/long/$d.fodp" 28cm 15.75cm "One $d:PT30S" "Two $d:PT30S" "Three $d:PT30S" "Four $d:PT30S"
done
mkfifo "$S/keys"
(TERM=xterm SLIDAREX_JOBS=2 script -qefc "$(quoted "$exe" "$S/long" "$S/pool-out/y.mp4")" "$S/int.raw" \
  <"$S/keys" >/dev/null) &
typing=$!
exec 3>"$S/keys"
for ((i = 0; i < 2400; i++)); do
  grep -aq 'Converting the video to MP4: ' "$S/int.raw" 2>/dev/null && break
  sleep 0.05
done
grep -aq 'Converting the video to MP4: ' "$S/int.raw" || fail "Ctrl+C: no video was ever being converted"
printf '\003' >&3
wait "$typing"
expect_eq 130 "$?" "Ctrl+C on a terminal: exit code"
exec 3>&-
sed '1{/^Script started on /d}; ${/^Script done on /d}' "$S/int.raw" >"$S/int.typescript"
expect_contains "$(cat "$S/int.typescript")" "^C" "Ctrl+C on a terminal: typed"
# The terminal's echo of the key aside, every drawing is followed by the next one or by a clearing.
perl -0pe 's/\^C//' "$S/int.typescript" >"$S/int.stripped"
check_drawings "$S/int.stripped" "Ctrl+C on a terminal"
wait_none_running

expect_no_leftovers "temporary files left"
finish
