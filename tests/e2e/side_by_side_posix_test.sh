#!/usr/bin/env bash
# Two runs side by side, as a batch split over cores starts them: one turns a folder of decks into
# videos while the other converts another folder to PDF, sharing the temporary folder and the output
# folder.
# Each must have its own LibreOffice and scratch folder, both must succeed, and nothing of either
# may be left afterwards.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

require_office_helper

S=$E2E_SCRATCH
export TMP="$S/tmp"
mkdir -p "$TMP" "$S/out" "$S/videos" "$S/folder"
# Three videos, each an export and a transcode: the PDF run starts while the first is under way.
for v in x y z; do write_fodp "$S/videos/$v.fodp" 3 "Video $v"; done
for d in a b c; do write_fodp "$S/folder/$d.fodp" 2 "Folder $d"; done

# Each run converts one deck at a time, so that it has one helper and one LibreOffice to count.
export SLIDAREX_JOBS=1
helper_of() {  # run's process ID: its helper's, once it runs
  pgrep -P "$1" -x slidarex-office 2>/dev/null | head -1
}
wait_for_loading() {  # log file; up to 120 s for the run's first "Loading" line
  local i
  for ((i = 0; i < 2400; i++)); do
    grep -q 'Loading' "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

"$SLIDAREX_BIN_DIR/slidarex" "$S/videos" "$S/out/x.mp4" >"$S/video.log" 2>&1 &
video=$!
wait_for_loading "$S/video.log" || fail "the video run never loaded its deck"
video_helper=$(helper_of "$video")
"$SLIDAREX_BIN_DIR/slidarex" "$S/folder" "$S/out/x.pdf" >"$S/pdf.log" 2>&1 &
pdf=$!
wait_for_loading "$S/pdf.log" || fail "the PDF run never loaded a deck"
pdf_helper=$(helper_of "$pdf")
# Both are up now: two helpers, two LibreOffice scratch folders in the one temporary folder.
kill -0 "$video" 2>/dev/null || fail "the video run ended before the PDF run was up: they did not overlap"
[ -n "$video_helper" ] && [ -n "$pdf_helper" ] && [ "$video_helper" != "$pdf_helper" ] ||
  fail "each run has a helper of its own (video: '$video_helper', PDF: '$pdf_helper')"
scratch_folders=$(find "$TMP" -maxdepth 1 -name 'slidarex-office-*' | wc -l)
expect_eq 2 "$scratch_folders" "one LibreOffice scratch folder per run"

wait "$pdf"
pdf_rc=$?
wait "$video"
video_rc=$?

expect_eq 1 "$pdf_rc" "PDF run: exit code"
for d in a b c; do
  expect_contains "$(cat "$S/pdf.log")" "[OK] Create \"$S/out/$d.pdf\" file(s) successful." "PDF run: $d"
  expect_contains "$(pdftotext "$S/out/$d.pdf" - 2>/dev/null)" "Folder $d slide 2" "PDF run: $d.pdf is its own deck"
done
expect_eq 1 "$video_rc" "video run: exit code"
for v in x y z; do
  expect_contains "$(cat "$S/video.log")" "[OK] Create \"$S/out/$v.mp4\" file(s) successful." "video run: $v"
  expect_eq "h264 aac" "$(stream_codecs "$S/out/$v.mp4")" "video run: $v.mp4 is an H.264/AAC video"
done

# Nothing left: no temporary file or scratch folder, no output but the ones asked for, no process,
# and none of the helpers' LibreOffice pipes in /tmp.
expect_eq "" "$(find "$TMP" -mindepth 1)" "the temporary folder is empty"
expect_eq "a.pdf b.pdf c.pdf x.mp4 y.mp4 z.mp4" "$(ls -A "$S/out" | paste -sd' ')" "only the outputs in the output folder"
for helper in $video_helper $pdf_helper; do
  kill -0 "$helper" 2>/dev/null && fail "helper $helper still runs"
  expect_eq "" "$(find /tmp -maxdepth 1 -name "OSL_PIPE_*_slidarex-$helper-*" 2>/dev/null)" \
    "no LibreOffice pipe of helper $helper left in /tmp"
done
running=$(pgrep -af "soffice\\.bin.*$S" 2>/dev/null | grep -v pgrep)
expect_eq "" "$running" "no LibreOffice of these runs still runs"

finish
