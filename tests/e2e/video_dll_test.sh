#!/usr/bin/env bash
# video.dll, the transcoder beside the converter, run as the converter runs it: "-i <in> <out>".
# Both trees: the command lines it refuses and a missing ffmpeg. Linux: real conversions with ffmpeg
# into every output type it has settings for, checked with ffprobe, and file names that a shell would
# take apart.
source "$(dirname "$0")/lib.sh"

USAGE="usage: video.dll -i <input file> <output file>"
S=$E2E_SCRATCH

expect_usage() {  # args...
  run_program video.dll "$@"
  expect_eq 2 "$RC" "exit code for: $*"
  expect_eq "$USAGE" "$OUT" "usage line for: $*"
}
expect_usage
expect_usage -i "$(prog_path "$S/a.wmv")"
expect_usage -x "$(prog_path "$S/a.wmv")" "$(prog_path "$S/a.mp4")"
expect_usage -i "$(prog_path "$S/a.wmv")" "$(prog_path "$S/a.mp4")" extra
expect_usage -i "" "$(prog_path "$S/a.mp4")"
expect_usage -I "$(prog_path "$S/a.wmv")" "$(prog_path "$S/a.mp4")"

# Without ffmpeg beside it or on PATH (Wine's PATH has none) it says so in one line.
echo "old" >"$S/kept.mp4"
if is_windows; then
  run_program video.dll -i "$(prog_path "$S/a.wmv")" "$(prog_path "$S/kept.mp4")"
  expect_eq 3 "$RC" "exit code without ffmpeg"
  expect_eq "video.dll: ffmpeg.exe not found beside video.dll or on PATH" "$OUT" "missing ffmpeg line"
else
  PATH=/nonexistent run_program video.dll -i "$S/a.wmv" "$S/kept.mp4"
  expect_eq 3 "$RC" "exit code without ffmpeg"
  expect_eq "video.dll: ffmpeg not found beside video.dll or on PATH" "$OUT" "missing ffmpeg line"
fi
expect_eq "old" "$(cat "$S/kept.mp4")" "output untouched without ffmpeg"

if is_windows; then
  finish
  exit
fi

# A short test video like the ones the converter makes: WMV video with a silent audio track.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=320x240:rate=30:duration=2 \
  -f lavfi -i anullsrc=r=44100:cl=stereo -shortest -c:v wmv2 -c:a wmav2 "$S/in.wmv" || fail "making in.wmv"
# One ffprobe per file: its stream types and, last, its duration.
probe() { ffprobe -v error -show_entries stream=codec_type:format=duration -of default=nw=1:nk=1 "$1" | tr '\n' ' '; }
IN_DURATION=$(probe "$S/in.wmv" | awk '{ print $NF }')

for ext in mp4 m4v avi mpg flv 3gp asf wmv gif mp3 rm; do
  out="$S/out.$ext"
  run_program video.dll -i "$S/in.wmv" "$out"
  expect_eq 0 "$RC" "exit code for .$ext"
  [ -s "$out" ] || { fail "no output for .$ext: $OUT"; continue; }
  want=video
  [ "$ext" = mp3 ] && want=audio
  info=$(probe "$out")
  expect_contains "$info" "$want" ".$ext streams"
  d=$(awk '{ print $NF }' <<<"$info")
  awk -v a="$d" -v b="$IN_DURATION" 'BEGIN { d = a - b; exit !(d < 0.5 && d > -0.5) }' ||
    fail ".$ext lasts $d s, the input $IN_DURATION s"
done

# Names with quotes, blanks and shell characters reach ffmpeg intact, and nothing else runs.
mkdir -p "$S/work/x"
name='clip"; rm -rf x; "$HOME `touch y`'
cp "$S/in.wmv" "$S/work/$name.wmv"
(cd "$S/work" && run_program video.dll -i "$name.wmv" "$name.mp4" && echo "$RC" >rc)
expect_eq 0 "$(cat "$S/work/rc")" "exit code for a hostile name"
expect_contains "$(probe "$S/work/$name.mp4")" video "hostile name converted"
expect_file "$S/work/x/../$name.wmv"
[ -d "$S/work/x" ] || fail "the folder x is gone"
expect_no_file "$S/work/y"

# A failed conversion says why, exits non-zero and leaves an older output and no scratch file behind.
echo "not a video" >"$S/bad.wmv"
echo "older output" >"$S/older.mp4"
run_program video.dll -i "$S/bad.wmv" "$S/older.mp4"
expect_eq 1 "$RC" "exit code for a failed conversion"
expect_contains "$OUT" "video.dll: ffmpeg failed: " "failure line: the reason, last"
expect_contains "$OUT" "Invalid data" "ffmpeg's reason"
expect_eq "older output" "$(cat "$S/older.mp4")" "older output untouched"
expect_eq "" "$(ls "$S" | grep part-)" "scratch files left"

finish
