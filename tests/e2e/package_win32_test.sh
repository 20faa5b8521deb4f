#!/usr/bin/env bash
# The Windows zip as a user gets it: made by cpack from this build tree, it holds the program, the
# transcoder and a README.txt with Windows line ends, and the program unpacked from it runs.
source "$(dirname "$0")/lib.sh"

S=$E2E_SCRATCH
make_package ZIP
top="slidarex-$VERSION-win64"
zip="$S/package/$top.zip"
expect_file "$zip"

files=$(unzip -Z1 "$zip" | grep -v '/$' | sort | paste -sd' ')
expect_eq "$top/README.txt $top/slidarex.exe $top/video.dll" "$files" "the zip holds the program, video.dll and README.txt"

unzip -q "$zip" -d "$S/unpacked" || fail "unzip"
readme="$S/unpacked/$top/README.txt"
lines=$(wc -l <"$readme")
crlf_lines=$(grep -c $'\r$' "$readme")
[ "$lines" -gt 10 ] || fail "README.txt has $lines lines"
expect_eq "$lines" "$crlf_lines" "every line of README.txt ends in CR LF"
text=$(tr -d '\r' <"$readme")
expect_contains "$text" "PowerPoint 2010 or later" "README.txt: what the program needs"
expect_contains "$text" "ffmpeg.exe beside video.dll or on PATH" "README.txt: where ffmpeg goes"
expect_contains "$text" "slidarex.exe [options] <in-file> [<out-file>]" "README.txt: the usage"
expect_not_contains "$text" "@VERSION@" "README.txt: the version is filled in"

for exe in slidarex.exe video.dll; do
  expect_eq "MZ" "$(head -c 2 "$S/unpacked/$top/$exe")" "$exe is a Windows program"
done
# The unpacked program runs on its own (linked statically: no DLL beside it but video.dll), in the
# build tree's Wine prefix.
export SLIDAREX_WINEPREFIX="$SLIDAREX_BUILD_DIR/wineprefix"
SLIDAREX_BIN_DIR="$S/unpacked/$top" run_slidarex -h
expect_contains "$OUT" "Usage: slidarex.exe [options] <in-file> [<out-file>]" "the unpacked program prints its usage"
expect_eq 254 "$RC" "the unpacked program's exit code for -h"
SLIDAREX_BIN_DIR="$S/unpacked/$top" run_program video.dll
expect_eq 2 "$RC" "the unpacked video.dll refuses a wrong command line"

finish
