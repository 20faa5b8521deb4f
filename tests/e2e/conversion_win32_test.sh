#!/usr/bin/env bash
# The Windows program end to end under Wine: slidarex.exe drives the stand-in POWERPNT.EXE (a COM server
# registered as "PowerPoint.Application" in the build's prefix) and a stand-in video.dll.
source "$(dirname "$0")/lib.sh"

export SLIDAREX_WINEPREFIX="$SLIDAREX_BUILD_DIR/wineprefix"
wine_reg() { WINEPREFIX=$SLIDAREX_WINEPREFIX WINEDEBUG=-all wine reg "$@" </dev/null 2>/dev/null | tr -d '\r'; }

# A program folder of our own: the converter and, as video.dll, the test binary in its stand-in
# transcoder mode (it writes "read <input>" and the input's bytes into the output).
bin="$E2E_SCRATCH/bin"
mkdir -p "$bin" "$E2E_SCRATCH/tmp"
cp "$SLIDAREX_BIN_DIR/$SLIDAREX_EXE" "$bin/"
cp "$SLIDAREX_BUILD_DIR/tests/slidarex_tests.exe" "$bin/video.dll"
SLIDAREX_BIN_DIR=$bin
export SLIDAREX_STANDIN_MODE=transcoder-writes
export TMP; TMP=$(prog_path "$E2E_SCRATCH/tmp")
export SLIDAREX_STANDIN_BUILD=4266 SLIDAREX_STANDIN_VERSION=16.0 SLIDAREX_STANDIN_OS="Stand-in NT"

deck="$E2E_SCRATCH/deck.pptx"
echo "a deck" > "$deck"
info=$'=======================\n!!!<Require MS PowerPoint 2010 or later version.>!!!\nMS PowerPoint Build: 4266\nMS PowerPoint Version: 16.0\nOperating System: Stand-in NT\n======================='

# PDF, saved by the application itself.
run_slidarex "$(prog_path "$deck")" "$(prog_path "$E2E_SCRATCH/out.pdf")"
expect_eq 1 "$RC" "pdf exit code"
expect_eq "\"$(prog_path "$deck")\" ==> \"$(prog_path "$E2E_SCRATCH/out.pdf")\"
$info
Loading \"$(prog_path "$deck")\" file...[20%]
Export file(s)...[50%]
Shutdown PowerPoint Application...[60%]
[OK] Create \"$(prog_path "$E2E_SCRATCH/out.pdf")\" file(s) successful." "$OUT" "pdf run lines"
expect_contains "$(cat "$E2E_SCRATCH/out.pdf" 2>/dev/null)" "format: 32" "pdf written as format 32"

# WMV: the video export is awaited while the application reports it as working.
SLIDAREX_STANDIN_STATUSES=1,1,3 run_slidarex "$(prog_path "$deck")" "$(prog_path "$E2E_SCRATCH/out.wmv")"
expect_eq 1 "$RC" "wmv exit code"
expect_contains "$OUT" $'Export file(s)...[50%]\nCreateVideoStatus: 1\nWaiting for conversion (0), Time Elapsed: 0 seconds...\nShutdown' "wmv wait lines"
expect_contains "$(cat "$E2E_SCRATCH/out.wmv" 2>/dev/null)" "format: 37" "wmv written as format 37"

# MP4: a temporary WMV, then the transcoder; the temporary file is gone after the run.
run_slidarex "$(prog_path "$deck")" "$(prog_path "$E2E_SCRATCH/out.mp4")"
expect_eq 1 "$RC" "mp4 exit code"
expect_contains "$OUT" "[OK] Create \"$(prog_path "$E2E_SCRATCH/out.mp4")\" file(s) successful." "mp4 result line"
expect_contains "$(cat "$E2E_SCRATCH/out.mp4" 2>/dev/null)" "format: 37" "mp4 made from the temporary video"
expect_no_leftovers "temporary files removed" "$E2E_SCRATCH/tmp"

# A transcoder that writes nothing: -4, and the failure line.
SLIDAREX_STANDIN_MODE=transcoder-fails run_slidarex "$(prog_path "$deck")" "$(prog_path "$E2E_SCRATCH/none.mp4")"
expect_eq 252 "$RC" "failed transcoding exit code"
expect_contains "$OUT" "[Error] Failed to create \"$(prog_path "$E2E_SCRATCH/none.mp4")\" file(s)." "failed transcoding line"

# A deck that the application refuses: the error's description, the shutdown, -2.
SLIDAREX_STANDIN_EXCEPTION="Open=The deck is damaged." \
  run_slidarex "$(prog_path "$deck")" "$(prog_path "$E2E_SCRATCH/refused.pdf")"
expect_eq 254 "$RC" "refused deck exit code"
expect_contains "$OUT" $'file...[20%]\nReportError: The deck is damaged.\nShutdown PowerPoint Application...[60%]\n[Error] Failed to create' "refused deck lines"
expect_not_contains "$OUT" "Export file(s)" "no export after a failed open"

# An Office version present for this user gets DisableHyperlinkWarning = 1 in its Security key.
key='HKCU\Software\Microsoft\Office\14.0'
wine_reg add "$key\\Common" /f >/dev/null
run_slidarex "$(prog_path "$deck")" "$(prog_path "$E2E_SCRATCH/office.pdf")"
expect_eq 1 "$RC" "conversion with an Office key"
expect_contains "$(wine_reg query "$key\\Common\\Security" /v DisableHyperlinkWarning)" "0x1" "hyperlink warning value"
wine_reg delete "$key" /f >/dev/null

finish
