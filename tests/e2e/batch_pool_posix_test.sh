#!/usr/bin/env bash
# A batch on several LibreOffice instances at once: the same lines, outputs and exit code as one job
# after another (with a damaged deck, twin names and -skip in the batch); SLIDAREX_JOBS refused when
# it is no whole number from 1 to 64; an instance killed in the middle of a deck fails that deck only;
# videos in the pool; Ctrl+C stops every worker and instance and leaves nothing behind.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch batch out kill kill-out videos video-out
BIN="$SLIDAREX_BIN_DIR/slidarex"

ours_running() {  # what of this test's runs still runs: workers, helpers, LibreOffice, encoders
  pgrep -af "slidarex-office|soffice\\.bin|video\\.dll -i|ffmpeg |$BIN" 2>/dev/null | grep -v pgrep |
    awk -v s="$S" -v bin="$SLIDAREX_BIN_DIR/" 'index($0, s) || index($2, bin) == 1 {print}'
}
# The lines of a run with temporary names made alike: they differ between any two runs.
same_names() { sed -E 's/zntv-[0-9]+-[0-9]+-[0-9]+-[0-9]+/zntv-N/g' "$1"; }
# Each output of a folder by name, with its text: PDFs differ in their time stamps only.
outputs_text() {
  local f
  for f in "$1"/*; do
    printf '%s: %s\n' "${f##*/}" "$(pdftotext "$f" - 2>/dev/null | tr -s '\n' ' ')"
  done
}

# --- a mixed folder: one job after another, then three at once -----------------------------------
for d in a b c d e; do write_fodp "$S/batch/$d.fodp" $((1 + ${#d} % 3)) "Deck $d"; done
{ printf 'PK\003\004'; head -c 3000 /dev/urandom; } >"$S/batch/broken.pptx"  # a zip that is no deck
write_fodp "$S/batch/talk.fodp" 1 "First talk"
write_fodp "$S/batch/talk.odp" 1 "Second talk"  # a flat ODP under an .odp name: its output is talk.pdf too
write_fodp "$S/batch/z.fodp" 1 "Last deck"

convert_with() {  # jobs name [options...]: the folder into $S/out, lines into $S/<name>.log
  local jobs=$1 name=$2
  shift 2
  SLIDAREX_JOBS=$jobs "$BIN" "$@" "$S/batch" "$S/out" >"$S/$name.log" 2>&1
  echo $? >"$S/$name.rc"
  outputs_text "$S/out" >"$S/$name.outputs"
}
convert_with 1 one
rm -f "$S/out"/*
convert_with 3 three
expect_eq "$(same_names "$S/one.log")" "$(same_names "$S/three.log")" "three at once: the lines of one at a time"
expect_eq "$(cat "$S/one.rc")" "$(cat "$S/three.rc")" "three at once: the exit code of one at a time"
expect_eq "$(cat "$S/one.outputs")" "$(cat "$S/three.outputs")" "three at once: the outputs of one at a time"
# What both say, so that the comparison is no comparison of two empty runs.
log=$(cat "$S/three.log")
expect_eq 7 "$(grep -c '^\[OK\] Create' "$S/three.log")" "every deck but the damaged one and the twin converts"
expect_contains "$log" "ReportError: Cannot open \"$S/batch/broken.pptx\": " "the damaged deck fails"
expect_contains "$log" "[Error] \"$S/batch/talk.odp\" is not converted: its output \"$S/out/talk.pdf\" was written from \"$S/batch/talk.fodp\" in this run." "the twin is refused"
expect_eq 1 "$(cat "$S/three.rc")" "the exit code is the last deck's"
expect_contains "$(cat "$S/three.outputs")" "talk.pdf: First talk slide 1" "the first twin's output stands"

# -skip over a half-done folder: the same skips and conversions either way.
rm -f "$S/out/b.pdf" "$S/out/talk.pdf" "$S/out/z.pdf"
convert_with 1 skip-one -skip
rm -f "$S/out/b.pdf" "$S/out/talk.pdf" "$S/out/z.pdf"
convert_with 3 skip-three -skip
expect_eq "$(same_names "$S/skip-one.log")" "$(same_names "$S/skip-three.log")" "-skip, three at once: the lines of one at a time"
expect_eq "$(cat "$S/skip-one.rc")" "$(cat "$S/skip-three.rc")" "-skip, three at once: the exit code"
expect_eq "$(cat "$S/skip-one.outputs")" "$(cat "$S/skip-three.outputs")" "-skip, three at once: the outputs"
expect_eq 5 "$(grep -c '^\[skip\]' "$S/skip-three.log")" "-skip: the existing outputs are skipped"
expect_contains "$(cat "$S/skip-three.log")" "[skip] $S/batch/talk.odp ==> $S/out/talk.pdf" "-skip: the twin sees its twin's output"
wait_none_running
expect_eq "" "$(leftovers "$TMP")" "nothing left in TMP"

# --- SLIDAREX_JOBS: a whole number from 1 to 64, else one line and nothing converted ------------
for value in 0 65 -2 2.5 two "" " 3"; do
  OUT=$(SLIDAREX_JOBS=$value "$BIN" "$S/batch" "$S/kill-out" 2>&1)
  RC=$?
  expect_eq "[Error] SLIDAREX_JOBS=\"$value\" is not a whole number from 1 to 64." "$OUT" "SLIDAREX_JOBS=\"$value\" is refused"
  expect_eq 254 "$RC" "SLIDAREX_JOBS=\"$value\": exit code"
done
expect_eq "" "$(ls -A "$S/kill-out")" "a refused SLIDAREX_JOBS converts nothing"
# Never more workers than jobs.
OUT=$(SLIDAREX_JOBS=8 "$BIN" -debug "$S/batch/a.fodp" "$S/kill-out/a.pdf" 2>&1)
expect_contains "$OUT" "[DEBUG] 1 job(s) at once: SLIDAREX_JOBS 8" "one deck is one job"
rm -f "$S/kill-out"/*

# --- LibreOffice killed in the middle of a deck: that deck fails, the others convert ---------------
for d in k1 k2 k3 k4 k5 k6 k7; do write_fodp "$S/kill/$d.fodp" 2 "$d"; done
# LibreOffice is held still while it opens k2 and killed then: a crash in the middle of a deck, however
# slow the machine.
(
  for ((i = 0; i < 6000; i++)); do
    office=$(pgrep -f "soffice\\.bin.*$S/tmp" | while read -r p; do
      [ "$(ps -o stat= -p "$p" | cut -c1)" = T ] && echo "$p"
    done | head -1)
    [ -n "$office" ] && break
    sleep 0.02
  done
  [ -n "$office" ] && kill -KILL "$office"
) &
killer=$!
SLIDAREX_JOBS=2 SLIDAREX_OFFICE_FREEZE_ON=k2.fodp "$BIN" "$S/kill" "$S/kill-out" >"$S/kill.log" 2>&1
RC=$?
wait "$killer"
log=$(cat "$S/kill.log")
expect_contains "$log" "ReportError: Cannot open \"$S/kill/k2.fodp\": LibreOffice " "killed instance: its deck fails"
expect_contains "$log" "[Error] Failed to create \"$S/kill-out/k2.pdf\" file(s)." "killed instance: its deck's result line"
for d in k1 k3 k4 k5 k6 k7; do
  expect_contains "$log" "[OK] Create \"$S/kill-out/$d.pdf\" file(s) successful." "killed instance: deck $d converts"
done
expect_eq 1 "$RC" "killed instance: the exit code is the last deck's"
expect_eq "k1 k2 k3 k4 k5 k6 k7" "$(grep -o '^"[^"]*" ==>' "$S/kill.log" | sed -E 's|.*/([^/]*)\.fodp.*|\1|' | paste -sd' ')" \
  "killed instance: every deck's lines in batch order"
wait_none_running
expect_eq "" "$(leftovers "$TMP")" "killed instance: nothing left in TMP"

# --- videos in the pool, and Ctrl+C in the middle of them -------------------------------------------
# 40 s of video each: time to interrupt them.
write_fodp "$S/videos/v1.fodp" 8 "Video one"
write_fodp "$S/videos/v2.fodp" 8 "Video two"
printf 'an older video\n' >"$S/video-out/v1.mp4"
SLIDAREX_JOBS=2 "$BIN" "$S/videos" "$S/video-out/x.mp4" >"$S/int.log" 2>&1 &
run=$!
# In the middle of it: both workers have their LibreOffice, and a video is being encoded.
both_busy() { [ "$(pgrep -fc "soffice\\.bin.*$S/tmp")" -ge 2 ] && pgrep -f "ffmpeg .*anullsrc.*$S" >/dev/null; }
for ((i = 0; i < 2400; i++)); do
  both_busy && break
  sleep 0.05
done
both_busy || fail "Ctrl+C: the two videos were never under way at once"
kill -INT "$run"
wait "$run"
expect_eq 130 "$?" "Ctrl+C: exit code"
wait_none_running
expect_eq "" "$(leftovers "$TMP")$(leftovers "$S/video-out")" "Ctrl+C: nothing of ours left"
expect_eq "an older video" "$(cat "$S/video-out/v1.mp4")" "Ctrl+C: the older output is intact"
expect_no_file "$S/video-out/v2.mp4"

SLIDAREX_JOBS=2 "$BIN" "$S/videos" "$S/video-out/x.mp4" >"$S/videos.log" 2>&1
expect_eq 1 "$?" "videos: exit code"
for v in v1 v2; do
  expect_contains "$(cat "$S/videos.log")" "[OK] Create \"$S/video-out/$v.mp4\" file(s) successful." "videos: $v"
  expect_eq "h264 aac" "$(stream_codecs "$S/video-out/$v.mp4")" "videos: $v.mp4 is an H.264/AAC video"
done
wait_none_running
expect_eq "" "$(leftovers "$TMP")" "videos: nothing left in TMP"

finish
