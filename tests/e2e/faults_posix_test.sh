#!/usr/bin/env bash
# Faults a user meets on Linux: twin input names, a LibreOffice crash in a batch, an interrupted or
# killed run, a full output folder and a full temporary folder. Nothing the user had may be lost,
# nothing of ours may be left, and no failure may be reported as success.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

require_office_helper

S=$E2E_SCRATCH
MOUNTS=()
cleanup() {
  local m
  for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$E2E_SCRATCH"
}
trap cleanup EXIT

export TMP="$S/tmp"
mkdir -p "$TMP" "$S/decks"
write_fodp "$S/decks/short.fodp" 2 Short
write_fodp "$S/decks/long.fodp" 8 Long  # 40 s of video: time to interrupt it

ours_running() {  # prints what of ours still runs
  # Ours: what names our scratch folder, the helper or video.dll of this build, and a helper that has
  # just died (it has no command line left and shows by its name alone). Other builds on the machine
  # run their own.
  pgrep -af "slidarex-office|soffice\\.bin|video\\.dll -i|ffmpeg " 2>/dev/null | grep -v pgrep |
    awk -v s="$S" -v bin="$SLIDAREX_BIN_DIR/" 'index($0, s) || index($2, bin) == 1 || $2 !~ /\// {print}'
}
wait_for_process() {  # pattern; up to 120 s
  local i
  for ((i = 0; i < 2400; i++)); do
    pgrep -f "$1" >/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# --- twin names: talk.fodp and talk.odp in one folder both want talk.pdf -------------------------
mkdir -p "$S/twins" "$S/twins-out"
write_fodp "$S/twins/talk.fodp" 1 First
cp "$S/decks/short.fodp" "$S/twins/talk.odp.fodp"
mv "$S/twins/talk.odp.fodp" "$S/twins/talk.odp"  # a flat ODP under an .odp name opens as well
run_slidarex "$S/twins" "$S/twins-out/x.pdf"
expect_contains "$OUT" "[OK] Create \"$S/twins-out/talk.pdf\" file(s) successful." "twins: the first converts"
expect_contains "$OUT" "[Error] \"$S/twins/talk.odp\" is not converted: its output \"$S/twins-out/talk.pdf\" was written from \"$S/twins/talk.fodp\" in this run." "twins: the second is refused, naming both"
expect_eq 254 "$RC" "twins: the refused last job is the exit code"
expect_contains "$(pdftotext "$S/twins-out/talk.pdf" - 2>/dev/null)" "First slide 1" "twins: the first output stands"

# --- LibreOffice killed during deck 2: decks 3 and 4 convert as if nothing had happened ----------
# (One deck at a time, so that deck 2's instance is the only one; batch_pool_posix_test kills one of
# several.)
mkdir -p "$S/batch" "$S/batch-out"
for d in a b c d; do write_fodp "$S/batch/$d.fodp" 2 "$d"; done
# LibreOffice is held still while it opens deck b and killed then: a crash in the middle of a deck,
# however slow the machine.
(
  for ((i = 0; i < 6000; i++)); do
    office=$(pgrep -f "soffice\\.bin.*$S/tmp" | head -1)
    [ -n "$office" ] && [ "$(ps -o stat= -p "$office" | cut -c1)" = T ] && break
    sleep 0.02
  done
  pkill -KILL -f "soffice.bin.*$S/tmp"
) &
killer=$!
start=$(date +%s)
SLIDAREX_JOBS=1 SLIDAREX_OFFICE_FREEZE_ON=b.fodp "$SLIDAREX_BIN_DIR/slidarex" "$S/batch" "$S/batch-out/x.pdf" >"$S/batch.log" 2>&1
wait "$killer"
elapsed=$(($(date +%s) - start))
log=$(cat "$S/batch.log")
for d in c d; do
  expect_contains "$log" "[OK] Create \"$S/batch-out/$d.pdf\" file(s) successful." "crash: deck $d after the crash converts"
done
expect_contains "$log" "[OK] Create \"$S/batch-out/a.pdf\" file(s) successful." "crash: deck a before it"
# (The crash is seen either as the end of the instance or as its connection cut during the load.)
expect_contains "$log" "ReportError: Cannot open \"$S/batch/b.fodp\": LibreOffice " "crash: deck b fails"
[ "$elapsed" -lt 100 ] || fail "crash: the batch took $elapsed s; a deck after the crash waited for its time limit"
wait_none_running
expect_eq "" "$(leftovers "$TMP")" "crash: nothing left in TMP"

# --- interrupted runs: SIGINT or SIGKILL during the export and during transcoding -----------------
# interrupt <signal> <process pattern to wait for> <output>
interrupt() {
  local sig=$1 pattern=$2 output=$3
  "$SLIDAREX_BIN_DIR/slidarex" "$S/decks/long.fodp" "$output" >"$S/int.log" 2>&1 &
  local pid=$!
  if ! wait_for_process "$pattern"; then
    fail "interrupt: $pattern never ran"
  fi
  sleep 0.5
  kill "-$sig" "$pid"
  wait "$pid"
  RC=$?
}
mkdir -p "$S/int-out"
for out in talk.wmv talk.mp4; do
  printf 'an older output\n' >"$S/int-out/$out"
done
interrupt INT "ffmpeg .*anullsrc.*$S" "$S/int-out/talk.wmv"
expect_eq 130 "$RC" "SIGINT during the export: exit code"
wait_none_running
interrupt TERM "^$SLIDAREX_BIN_DIR/video\\.dll -i" "$S/int-out/talk.mp4"
expect_eq 143 "$RC" "SIGTERM during transcoding: exit code"
wait_none_running
expect_eq "" "$(leftovers "$TMP")$(leftovers "$S/int-out")" "interrupted: nothing of ours left"
for out in talk.wmv talk.mp4; do
  expect_eq "an older output" "$(cat "$S/int-out/$out")" "interrupted: the older $out is intact"
done
sleep 1  # what a surviving writer would do, it would do now
expect_eq "an older output" "$(cat "$S/int-out/talk.mp4")" "interrupted: nothing writes after the run"

interrupt KILL "^$SLIDAREX_BIN_DIR/video\\.dll -i" "$S/int-out/talk.mp4"
wait_none_running
expect_eq "" "$(leftovers "$S/int-out")" "SIGKILL during transcoding: no partial output beside it"
interrupt KILL "ffmpeg .*anullsrc.*$S" "$S/int-out/talk.wmv"
wait_none_running
expect_eq "" "$(leftovers "$S/int-out")" "SIGKILL during the export: no partial output beside it"
for out in talk.wmv talk.mp4; do
  expect_eq "an older output" "$(cat "$S/int-out/$out")" "killed: the older $out is intact"
done
# A killed run cannot clean up after itself: the next run removes what it left.
run_slidarex "$S/decks/short.fodp" "$S/int-out/short.pdf"
expect_contains "$OUT" "[OK]" "after a killed run: the next run converts"
expect_eq "" "$(leftovers "$TMP")" "after a killed run: the next run removed its leftovers"

# --- full disks (needs root for a small tmpfs) -----------------------------------------------------
if [ "$(id -u)" -eq 0 ] && mkdir -p "$S/full" && mount -t tmpfs -o size=512k tmpfs "$S/full" 2>/dev/null; then
  MOUNTS+=("$S/full")
  printf 'the older video\n' >"$S/full/talk.wmv"
  printf 'the older pdf\n' >"$S/full/talk.pdf"
  dd if=/dev/zero of="$S/full/filler" bs=1k count=2000 2>/dev/null  # fills it up to the last block
  for out in talk.wmv talk.pdf; do
    run_slidarex "$S/decks/short.fodp" "$S/full/$out"
    expect_contains "$OUT" "[Error] Failed to create \"$S/full/$out\" file(s)." "full output folder: $out fails"
    expect_not_contains "$OUT" "[OK]" "full output folder: $out is no success"
  done
  expect_contains "$OUT" "no space left on the device" "full output folder: the reason"
  expect_eq "the older video" "$(cat "$S/full/talk.wmv")" "full output folder: the older video is intact"
  expect_eq "the older pdf" "$(cat "$S/full/talk.pdf")" "full output folder: the older PDF is intact"
  expect_eq "" "$(leftovers "$S/full")" "full output folder: no scratch file left"

  # TMP on a file system that fills up while the video is encoded, with an MP4 output.
  mkdir -p "$S/smalltmp" "$S/mp4-out"
  mount -t tmpfs -o size=64m tmpfs "$S/smalltmp" && MOUNTS+=("$S/smalltmp")
  printf 'the older mp4\n' >"$S/mp4-out/talk.mp4"
  (
    wait_for_process "ffmpeg .*anullsrc.*$S" && dd if=/dev/zero of="$S/smalltmp/filler" bs=1M 2>/dev/null
  ) &
  filler=$!
  TMP="$S/smalltmp" run_slidarex "$S/decks/long.fodp" "$S/mp4-out/talk.mp4"
  wait "$filler"
  expect_contains "$OUT" "[Error] Failed to create \"$S/mp4-out/talk.mp4\" file(s)." "full TMP: the MP4 fails"
  expect_eq "the older mp4" "$(cat "$S/mp4-out/talk.mp4")" "full TMP: the older MP4 is intact"
  rm -f "$S/smalltmp/filler"
  expect_eq "" "$(leftovers "$S/smalltmp")$(leftovers "$S/mp4-out")" "full TMP: nothing of ours left"
else
  echo "no tmpfs (not root): the full-disk checks are skipped"
fi

wait_none_running
finish
