#!/usr/bin/env bash
# Video from real decks on Linux: LibreOffice renders the slides, ffmpeg encodes the WMV, video.dll
# makes every other format. Decks are made here from flat ODP documents (16:9 and 4:3, slides with
# their own fractional, "on click or after" and hidden timings) and checked with ffprobe: frame size
# in the deck's proportions and the sum of the slide times as the length. Also a folder with -skip,
# every video format of the help's examples, and an export killed midway.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks ppt make


# save_as <flat deck> <extension> <folder>: LibreOffice, with a profile of this test's own, writes it.
save_as() {
  soffice -env:UserInstallation="file://$S/profile" --headless --norestore \
    --convert-to "$2" --outdir "$3" "$1" >"$S/soffice.log" 2>&1
  local out
  out="$3/$(basename "${1%.*}").$2"
  [ -s "$out" ] || { cat "$S/soffice.log" >&2; fail "LibreOffice did not write $out"; }
}

# replace_in_part <zip> <part> <sed expression>: edits one part of a package in place.
replace_in_part() {
  local dir=$S/part.$$
  rm -rf "$dir" && mkdir -p "$dir/$(dirname "$2")"
  unzip -p "$1" "$2" | sed -e "$3" >"$dir/$2"
  (cd "$dir" && zip -q "$1" "$2")
}

# 16:9, as .pptx: the default 5 s, then times that LibreOffice's own import would lose or round.
write_timed_fodp "$S/make/wide.fodp" 28cm 15.75cm "Five seconds by default:" "Fractional:PT1S" \
  "On click or after:PT2S" "Hidden:hidden"
save_as "$S/make/wide.fodp" pptx "$S/decks"
# LibreOffice writes whole seconds and no advClick; set what PowerPoint writes for these slides.
replace_in_part "$S/decks/wide.pptx" ppt/slides/slide2.xml 's/advTm="[0-9]*"/advClick="0" advTm="1250"/g'
replace_in_part "$S/decks/wide.pptx" ppt/slides/slide3.xml 's/advTm="[0-9]*"/advTm="1500"/g'
WIDE_SECONDS=7.75
# 4:3, as .odp, which keeps fractions itself.
write_timed_fodp "$S/make/square.fodp" 25.4cm 19.05cm "One:PT1.25S" "Two:PT2.5S"
save_as "$S/make/square.fodp" odp "$S/decks"
SQUARE_SECONDS=3.75
# The examples of the help convert a .ppt.
write_timed_fodp "$S/make/plain.fodp" 28cm 15.75cm "One:PT1S" "Two:PT1S"
save_as "$S/make/plain.fodp" ppt "$S/ppt"
PLAIN_SECONDS=2

probe() {  # file entries -> "key=value" lines
  ffprobe -v error -show_entries "$2" -of default=noprint_wrappers=1 "$1" 2>&1
}

# expect_video <file> <width> <height> <seconds> <video codec> <audio codec>
expect_video() {
  local info duration
  info=$(probe "$1" stream=codec_type,codec_name,width,height,r_frame_rate:format=duration)
  expect_contains "$info" "width=$2" "frame width of $1"
  expect_contains "$info" "height=$3" "frame height of $1"
  expect_contains "$info" "codec_name=$5" "video codec of $1"
  expect_contains "$info" "codec_name=$6" "audio track of $1"
  duration=$(sed -n 's/^duration=//p' <<<"$info")
  awk -v d="${duration:-0}" -v want="$4" 'BEGIN { exit !(d - want < 0.5 && want - d < 0.5) }' ||
    fail "length of $1: $duration s, expected $4 s within half a second"
}

# A folder of decks to WMV, then to MP4: one LibreOffice for the run, each deck in its own size.
for ext in wmv mp4; do
  mkdir -p "$S/out-$ext"
  run_slidarex "$S/decks" "$S/out-$ext/x.$ext"
  expect_eq 1 "$RC" "exit code of the folder to $ext"
  expect_contains "$OUT" "[OK] Create \"$S/out-$ext/wide.$ext\" file(s) successful." "wide deck to $ext"
  expect_contains "$OUT" "[OK] Create \"$S/out-$ext/square.$ext\" file(s) successful." "square deck to $ext"
done
expect_contains "$OUT" "CreateVideoStatus: " "the video export is polled"
expect_video "$S/out-wmv/wide.wmv" 1280 720 "$WIDE_SECONDS" wmv2 wmav2
expect_video "$S/out-wmv/square.wmv" 960 720 "$SQUARE_SECONDS" wmv2 wmav2
expect_video "$S/out-mp4/wide.mp4" 1280 720 "$WIDE_SECONDS" h264 aac
expect_video "$S/out-mp4/square.mp4" 960 720 "$SQUARE_SECONDS" h264 aac
expect_eq "30/1" "$(ffprobe -v error -select_streams v -show_entries stream=avg_frame_rate -of csv=p=0 \
  "$S/out-mp4/wide.mp4")" "frame rate of the MP4"

# The look: the middle of slide 1 in each video against LibreOffice's own picture of that slide.
save_as "$S/decks/wide.pptx" png "$S/make"
for video in "$S/out-wmv/wide.wmv" "$S/out-mp4/wide.mp4"; do
  ssim=$(ffmpeg -nostdin -v info -ss 2.5 -i "$video" -i "$S/make/wide.png" -frames:v 1 -lavfi \
    "[1:v]scale=1280:720:flags=bicubic,format=yuv420p[s];[0:v]format=yuv420p[f];[f][s]ssim" -f null - 2>&1 |
    sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p')
  awk -v v="${ssim:-0}" 'BEGIN { exit !(v >= 0.98) }' || fail "slide 1 of $video against its picture: SSIM ${ssim:-none}, expected at least 0.98"
done

# -skip: existing videos are left alone, a missing one is made.
before=$(stat -c %Y.%s "$S/out-mp4/wide.mp4")
rm "$S/out-mp4/square.mp4"
run_slidarex -skip "$S/decks" "$S/out-mp4/x.mp4"
expect_eq 1 "$RC" "exit code of the folder with -skip"
expect_contains "$OUT" "[skip] $S/decks/wide.pptx ==> $S/out-mp4/wide.mp4" "existing video skipped"
expect_contains "$OUT" "[OK] Create \"$S/out-mp4/square.mp4\" file(s) successful." "missing video made"
expect_eq "$before" "$(stat -c %Y.%s "$S/out-mp4/wide.mp4")" "skipped video untouched"
run_slidarex -skip "$S/decks" "$S/out-mp4/x.mp4"
expect_eq 0 "$RC" "exit code when every job is skipped"

# Every other video format of the help's examples, each one playable.
mkdir -p "$S/formats"
for ext in avi mpg flv 3gp asf gif m4v mp3 rm; do
  run_slidarex "$S/ppt/plain.ppt" "$S/formats/plain.$ext"
  expect_eq 1 "$RC" "exit code for .$ext"
  info=$(probe "$S/formats/plain.$ext" format=duration)
  duration=$(sed -n 's/^duration=//p' <<<"$info")
  awk -v d="${duration:-0}" -v want="$PLAIN_SECONDS" 'BEGIN { exit !(d - want < 0.5 && want - d < 0.5) }' ||
    fail "plain.$ext is not a playable $PLAIN_SECONDS s file: $info"
done

# An export whose encoder is killed midway: status 4, the conversion fails, nothing stays behind.
write_timed_fodp "$S/make/long.fodp" 28cm 15.75cm "An hour:PT1H"
save_as "$S/make/long.fodp" odp "$S/make"
rm -rf "$S/profile" "$TMP"/*
"$SLIDAREX_BIN_DIR/$SLIDAREX_EXE" "$S/make/long.odp" "$S/long.wmv" >"$S/long.log" 2>&1 &
converter=$!
descendants() {  # pid -> every process below it
  local child
  for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done
}
processes_mentioning() {  # text -> pids whose command line holds it
  local file args
  for file in /proc/[0-9]*/cmdline; do
    args=$(tr '\0' ' ' <"$file" 2>/dev/null) || continue
    case $args in *"$1"*) echo "${file//[^0-9]/}" ;; esac
  done
}
encoder=""
for _ in $(seq 600); do
  for pid in $(descendants "$converter"); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = ffmpeg ] && encoder=$pid
  done
  [ -n "$encoder" ] || ! kill -0 "$converter" 2>/dev/null && break
  sleep 0.1
done
if [ -n "$encoder" ]; then
  kill -KILL "$encoder"
  wait "$converter"
  RC=$?
  OUT=$(cat "$S/long.log")
  expect_eq 253 "$RC" "exit code after the encoder was killed (-3)"
  expect_contains "$OUT" "[Error] Failed to create \"$S/long.wmv\" file(s)." "failure line"
  expect_no_file "$S/long.wmv"
  expect_no_leftovers "temporary files left behind"
  expect_eq "" "$(processes_mentioning "$S")" "processes left behind"
else
  kill "$converter" 2>/dev/null
  fail "the encoder never started: $(cat "$S/long.log")"
fi

finish
