#!/usr/bin/env bash
# Decks made to be hostile, and runs that meet each other. A deck's numbers never make a run go on for
# hours, hold gigabytes or fill the disk: each deck converts to a sane video in bounded time and memory,
# or fails with one clear line and leaves nothing. A run never removes another live run's files, not
# even from another PID namespace, and the next run removes what a run killed outright left.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out mp4 first
DECKS=$S/decks
NS='xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"'

# one_shape_fodp <file> <page duration> <effect nodes>: one slide with a wide red bar (16 x 2 cm,
# centred at 14 x 7.875 cm) and the effect given, which starts with the slide.
one_shape_fodp() {
  cat >"$1" <<DECK
<?xml version="1.0" encoding="UTF-8"?>
<office:document $NS office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="t1" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="$2"/></style:style>
  <style:style style:name="red" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:stroke="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="p1" draw:style-name="t1" draw:master-page-name="Default"><draw:rect draw:id="s1" draw:style-name="red" svg:x="6cm" svg:y="6.875cm" svg:width="16cm" svg:height="2cm"/>
   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence"><anim:par smil:begin="0s"><anim:par smil:begin="0s">$3</anim:par></anim:par></anim:seq></anim:par>
  </draw:page>
 </office:presentation></office:body>
</office:document>
DECK
}

# repack <in.pptx> <out.pptx> <pattern> <replacement> [blank MB]: the package with each slide part's
# text changed, and that many megabytes of blanks after the first slide's root element.
repack() {
  python3 - "$@" <<'PY'
import re, sys, zipfile
src, dst, pattern, replacement = sys.argv[1:5]
blanks = int(sys.argv[5]) if len(sys.argv) > 5 else 0
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if re.fullmatch(r"ppt/slides/slide\d+\.xml", item.filename):
            data = re.sub(pattern.encode(), replacement.encode(), data)
        if item.filename == "ppt/slides/slide1.xml" and blanks:
            with zout.open(item.filename, "w", force_zip64=True) as part:
                part.write(data)
                chunk = b" " * (1 << 20)
                for _ in range(blanks):
                    part.write(chunk)
            continue
        zout.writestr(item, data)
PY
}

# seconds <file>: a medium's length by ffprobe, to the tenth.
seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null | awk '{ printf "%.1f", $1 }'; }

# --- the decks -------------------------------------------------------------------------------------
# A page duration of "PT" and 400 nines: infinite; the default 5 s apply. Then a slide of 2 s.
write_timed_fodp "$DECKS/nines.fodp" 28cm 15.75cm "Nines:PT$(printf '9%.0s' $(seq 400))S" "Two:PT2S"
# An advance time of 999999999999 ms on both slides of a .pptx; and one of 3 s whose first slide part
# inflates to 300 MB of blanks after its root element (1.6 MB in the package is enough for far more).
write_timed_fodp "$S/first/timed.fodp" 28cm 15.75cm "One:PT3S" "Two:PT3S"
timeout 120 "$SLIDAREX_BIN_DIR/slidarex" "$S/first/timed.fodp" "$S/first/timed.pptx" >"$S/first.log" 2>&1
[ -s "$S/first/timed.pptx" ] || fail "the .pptx to change could not be made: $(cat "$S/first.log")"
repack "$S/first/timed.pptx" "$DECKS/forever.pptx" 'advTm="3000"' 'advTm="999999999999"'
repack "$S/first/timed.pptx" "$DECKS/inflating.pptx" 'advTm="3000"' 'advTm="2500"' 300
# A 2-second sound whose container claims 49.7 days, as the narration of the last of three slides.
mkdir -p "$DECKS/media"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=2" -c:a aac "$S/first/tone.m4a"
python3 - "$S/first/tone.m4a" "$DECKS/media/forged.m4a" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
for box in (b"mvhd", b"mdhd", b"tkhd"):  # version 0: the length after 12 (mvhd, mdhd) or 20 (tkhd) bytes
    at = data.find(box)
    offset = at + 4 + (20 if box == b"tkhd" else 16)
    struct.pack_into(">I", data, offset, 0xFFFFFFFF)
    if box == b"mvhd":
        struct.pack_into(">I", data, offset - 4, 1000)  # the movie's time scale: milliseconds
open(sys.argv[2], "wb").write(bytes(data))
PY
claimed=$(seconds "$DECKS/media/forged.m4a")
[ "${claimed%.*}" -gt 4000000 ] || fail "the forged sound claims ${claimed} s, not 49.7 days"
write_sound_fodp "$DECKS/forged.fodp" "" "media/forged.m4a"
# A fly-in of 10^7 s.
one_shape_fodp "$DECKS/flyin.fodp" PT2S '<anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="with-previous" presentation:preset-class="entrance" presentation:preset-id="ooo-entrance-fly-in" presentation:preset-sub-type="from-bottom"><anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="s1" smil:attributeName="visibility" smil:to="visible"/><anim:animate smil:dur="10000000s" smil:fill="hold" smil:targetElement="s1" smil:attributeName="y" smil:values="1+height/2;y" smil:keyTimes="0;1"/></anim:par>'
# A spin of 1 s repeated 3 times on a 1-second slide: the slide lasts the three turns.
one_shape_fodp "$DECKS/spin.fodp" PT1S '<anim:par smil:begin="0s" smil:fill="hold" smil:repeatCount="3" presentation:node-type="with-previous" presentation:preset-class="emphasis" presentation:preset-id="ooo-emphasis-spin"><anim:animateTransform smil:dur="1s" smil:fill="hold" smil:targetElement="s1" svg:type="rotate" smil:by="360"/></anim:par>'

# --- a helper killed outright: its LibreOffice dies with it, and its pipe stays in /tmp ------------
"$SLIDAREX_BIN_DIR/slidarex" "$DECKS/spin.fodp" "$S/out/killed.wmv" >"$S/killed.log" 2>&1 &
killed=$!
for ((i = 0; i < 1200; i++)); do
  killed_helper=$(pgrep -P "$killed" -x slidarex-office | head -1)
  [ -n "$killed_helper" ] && [ -n "$(find /tmp -maxdepth 1 -name "OSL_PIPE_*_slidarex-$killed_helper-*" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$killed_helper" ] || fail "the run never started its helper"
kill -KILL "$killed_helper"
timeout 60 tail --pid="$killed" -f /dev/null
wait "$killed" 2>/dev/null
[ -n "$(find /tmp -maxdepth 1 -name "OSL_PIPE_*_slidarex-$killed_helper-*")" ] ||
  fail "the killed run left no LibreOffice pipe: nothing to remove"

# --- the decks in one batch (the next run), one helper, its memory watched ---------------------------
watch_memory() {  # process ID of the timeout that runs slidarex: the largest peak of its helpers, in MB
  local peak=0 kb pid run
  while kill -0 "$1" 2>/dev/null; do
    run=$(pgrep -P "$1" -x slidarex | head -1)
    for pid in $([ -n "$run" ] && pgrep -P "$run" -x slidarex-office); do
      kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
      [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
    done
    sleep 0.1
  done
  echo $((peak / 1024))
}
start=$(date +%s)
SLIDAREX_JOBS=1 timeout 300 "$SLIDAREX_BIN_DIR/slidarex" -debug "$DECKS" "$S/out/x.wmv" >"$S/batch.log" 2>&1 &
batch=$!
peak=$(watch_memory "$batch")
wait "$batch"
took=$(($(date +%s) - start))
log=$(cat "$S/batch.log")
[ "$took" -lt 290 ] || fail "the batch of hostile decks ran into its time limit"
[ "$peak" -gt 0 ] && [ "$peak" -lt 500 ] || fail "the helper held $peak MB (more than 0, at most 500 MB)"
echo "batch: $took s, helper peak $peak MB"
for refused in forever.pptx flyin.fodp; do
  expect_contains "$log" "Cannot save \"$S/out/${refused%.*}.wmv\": the video would last" "$refused is refused with one line"
  expect_contains "$log" "longer than the 12.0 hours that a video may last" "$refused: the limit is named"
  expect_no_file "$S/out/${refused%.*}.wmv"
done
# What converts lasts what it should: the default for the infinite page, the forged sound as it plays,
# the inflating deck's 2.5 s a slide (read from its parts), the spin's three turns.
for c in "nines 7.0" "forged 7.0" "inflating 5.0" "spin 3.0"; do
  set -- $c
  expect_contains "$log" "[OK] Create \"$S/out/$1.wmv\" file(s) successful." "$1 converts"
  got=$(seconds "$S/out/$1.wmv")
  awk -v a="$got" -v b="$2" 'BEGIN { exit !(a - b < 0.2 && b - a < 0.2) }' || fail "$1.wmv lasts $got s, not $2 s"
done
expect_contains "$log" "is no usable time" "the infinite page duration is named under -debug"
expect_contains "$log" "claims 4294967" "the forged sound's claim is named under -debug"
# The spin turns three times: a quarter into each turn the wide bar stands upright.
for at in 0.25 1.25 2.25 1.0; do
  ffmpeg -v error -y -ss "$at" -i "$S/out/spin.wmv" -frames:v 1 -vf scale=320:180,format=gray -f rawvideo "$S/frame.raw"
  shape=$(python3 - "$S/frame.raw" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
rows = [y for y in range(180) if any(data[y * 320 + x] < 160 for x in range(320))]
cols = [x for x in range(320) if any(data[y * 320 + x] < 160 for y in range(180))]
print("upright" if rows and cols and len(rows) > len(cols) else "flat")
PY
  )
  expect_eq "$([ "$at" = 1.0 ] && echo flat || echo upright)" "$shape" "the spin at $at s"
done
# The killed run's leftovers went with this run: its scratch folder and its LibreOffice's pipe.
expect_eq "" "$(find /tmp -maxdepth 1 -name "OSL_PIPE_*_slidarex-$killed_helper-*")" "the killed run's pipe was removed"
expect_eq "" "$(leftovers "$TMP")" "nothing is left in the temporary folder"

# --- video.dll killed outright: the next transcode into that folder removes its scratch file ---------
ffmpeg -v error -y -f lavfi -i "color=c=blue:s=640x360:d=1" -frames:v 1 "$S/first/still.png"
printf 'ffconcat version 1.0\nfile still.png\nduration 600\nfile still.png\n' >"$S/first/still.txt"
ffmpeg -v error -y -f concat -i "$S/first/still.txt" -f lavfi -t 600 -i anullsrc=channel_layout=stereo:sample_rate=44100 \
  -fps_mode passthrough -c:v wmv2 -c:a wmav2 -f asf "$S/first/long.wmv"
"$SLIDAREX_BIN_DIR/video.dll" -i "$S/first/long.wmv" "$S/mp4/long.mp4" >/dev/null 2>&1 &
transcoder=$!
for ((i = 0; i < 300; i++)); do
  [ -s "$S/mp4/.long.mp4.slidarex-part-$transcoder.mp4" ] && break
  sleep 0.1
done
kill -KILL "$transcoder"
wait "$transcoder" 2>/dev/null
expect_file "$S/mp4/.long.mp4.slidarex-part-$transcoder.mp4"
timeout 120 "$SLIDAREX_BIN_DIR/video.dll" -i "$S/out/spin.wmv" "$S/mp4/spin.mp4" >/dev/null 2>&1 ||
  fail "video.dll after a killed one"
expect_eq "spin.mp4" "$(ls -A "$S/mp4")" "the killed transcoder's scratch file was removed, nothing else"
expect_eq "" "$(leftovers "$TMP")" "the killed transcoder's piece folder was removed"

# --- two runs in two PID namespaces share the temporary folder --------------------------------------
if ! unshare --pid --fork --mount-proc true 2>/dev/null; then
  echo "PID namespaces are not permitted here: the runs across namespaces are skipped"
  finish
fi
write_timed_fodp "$S/first/long.fodp" 28cm 15.75cm "Long one:PT60S" "Long two:PT60S"
write_fodp "$S/first/small.fodp" 1 "Small"
# Run A takes a process number that run B's namespace does not have: B's sweep would find no process.
unshare --pid --fork --mount-proc bash -c 'for i in $(seq 40); do /bin/true; done; "$0" "$@"' \
  "$SLIDAREX_BIN_DIR/slidarex" "$S/first/long.fodp" "$S/out/long.mp4" >"$S/a.log" 2>&1 &
run_a=$!
for ((i = 0; i < 1200; i++)); do
  pgrep -f "video\\.dll -i .*zntv" >/dev/null && [ -n "$(find "$TMP" -maxdepth 1 -name 'zntv-*.wmv')" ] && break
  sleep 0.1
done
a_files=$(cd "$TMP" && ls -d zntv-*.wmv slidarex-office-* 2>/dev/null | sort)
[ -n "$a_files" ] || fail "run A never reached its transcode"
timeout 120 unshare --pid --fork --mount-proc "$SLIDAREX_BIN_DIR/slidarex" "$S/first/small.fodp" "$S/out/small.pdf" >"$S/b.log" 2>&1
expect_contains "$(cat "$S/b.log")" "[OK]" "run B converts beside run A"
kill -0 "$run_a" 2>/dev/null || fail "run A ended before run B was done: they did not overlap"
expect_eq "$a_files" "$(cd "$TMP" && ls -d zntv-*.wmv slidarex-office-* 2>/dev/null | sort)" \
  "run B's sweep left run A's files in place"
timeout 300 tail --pid="$run_a" -f /dev/null
wait "$run_a"
expect_eq 1 "$?" "run A: exit code"
expect_eq "h264 aac" "$(stream_codecs "$S/out/long.mp4")" "run A's video"
expect_eq "120.0" "$(seconds "$S/out/long.mp4" | cut -c1-5)" "run A's video lasts its 120 s"
expect_eq "" "$(leftovers "$TMP")" "nothing of either run is left"

finish
