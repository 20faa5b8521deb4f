#!/usr/bin/env bash
# Batches of the built program: wildcard and folder inputs, the output names derived from the output
# argument, -skip over a batch, two decks with one name, inputs that match nothing, and a failed
# conversion beside an older output. The decks are placeholders: these checks hold whether or not a
# conversion succeeds.
source "$(dirname "$0")/lib.sh"

# The folders must hold only what this script puts there: the Windows stand-in application, which
# accepts any deck, is told to write nothing (LibreOffice refuses the placeholders on its own).
export SLIDAREX_STANDIN_SAVE=none

S=$E2E_SCRATCH
mkdir -p "$S/decks/sub.pptx" "$S/out" "$S/empty" "$S/only/a.pptx" "$S/twins"
for f in decks/a.pptx decks/B.PPTX decks/notes twins/deck.ppt twins/deck.pptx; do echo deck >"$S/$f"; done

p() { prog_path "$1"; }
job() { printf '"%s" ==> "%s"' "$(p "$1")" "$(p "$2")"; }

# The job lines of the last run, in order; on Windows the folder's own order, so both sides sorted.
expect_jobs() {  # message expected-line...
  local message=$1; shift
  local actual expected
  actual=$(printf '%s\n' "$OUT" | grep '^".*" ==> ".*"$')
  expected=$(printf '%s\n' "$@")
  if is_windows; then
    actual=$(sort <<<"$actual")
    expected=$(sort <<<"$expected")
  fi
  expect_eq "$expected" "$actual" "$message: job lines"
  # Each converted job ends with its own result line.
  local results
  results=$(printf '%s\n' "$OUT" | grep -c -E '^(\[OK\] Create|\[Error\] Failed to create) ".*" file\(s\)')
  expect_eq "$#" "$results" "$message: one result line per job"
}

# A wildcard: the matching files only (never the folder sub.pptx), letter case ignored, each output
# beside its input with ".wmv" since no output argument was given. Linux lists in byte order.
run_slidarex "$(p "$S/decks/*.pptx")"
expect_jobs "wildcard" "$(job "$S/decks/B.PPTX" "$S/decks/B.wmv")" "$(job "$S/decks/a.pptx" "$S/decks/a.wmv")"

# A relative wildcard, searched from the current directory.
cd "$S" || exit 1
if is_windows; then run_slidarex 'decks\*.pptx'; else run_slidarex 'decks/*.pptx'; fi
expect_contains "$OUT" "B.PPTX\" ==> \"$(p "$S/decks/B.wmv")\"" "relative wildcard"
expect_contains "$OUT" "a.pptx\" ==> \"$(p "$S/decks/a.wmv")\"" "relative wildcard"
expect_not_contains "$OUT" "sub.pptx" "relative wildcard skips folders"

# A folder without output argument: each file, with or without extension, becomes a job whose output
# lies beside the folder.
run_slidarex "$(p "$S/decks")"
expect_jobs "folder" "$(job "$S/decks/B.PPTX" "$S/B.wmv")" "$(job "$S/decks/a.pptx" "$S/a.wmv")" \
  "$(job "$S/decks/notes" "$S/notes.wmv")"

# A folder into an output folder: PDF files there.
run_slidarex "$(p "$S/decks")" "$(p "$S/out")"
expect_jobs "folder to folder" "$(job "$S/decks/B.PPTX" "$S/out/B.pdf")" \
  "$(job "$S/decks/a.pptx" "$S/out/a.pdf")" "$(job "$S/decks/notes" "$S/out/notes.pdf")"

# A folder written with a trailing separator is the same batch; an output file name lends only its
# folder and extension.
run_slidarex "$(p "$S/decks/")" "$(p "$S/out/x.pptx")"
expect_jobs "folder with separator" "$(job "$S/decks/B.PPTX" "$S/out/B.pptx")" \
  "$(job "$S/decks/a.pptx" "$S/out/a.pptx")" "$(job "$S/decks/notes" "$S/out/notes.pptx")"

# -skip passes over the outputs that exist and converts the others; when all exist, nothing runs and
# the exit code is 0.
echo "earlier" >"$S/out/a.pdf"
run_slidarex -skip "$(p "$S/decks/*.pptx")" "$(p "$S/out")"
expect_contains "$OUT" "[skip] $(p "$S/decks/a.pptx") ==> $(p "$S/out/a.pdf")" "skip over an existing output"
expect_jobs "skip" "$(job "$S/decks/B.PPTX" "$S/out/B.pdf")"
echo "earlier" >"$S/out/B.pdf"
run_slidarex -skip "$(p "$S/decks/*.pptx")" "$(p "$S/out")"
expect_jobs "all skipped"
expect_eq 0 "$RC" "all skipped exit code"
expect_eq "earlier" "$(cat "$S/out/a.pdf")" "skipped output untouched"

# Two decks with one name and different extensions share one output name.
run_slidarex "$(p "$S/twins")" "$(p "$S/out")"
expect_jobs "twins" "$(job "$S/twins/deck.ppt" "$S/out/deck.pdf")" "$(job "$S/twins/deck.pptx" "$S/out/deck.pdf")"

# Inputs that match no file end the run without a line, exit code -2.
for input in "$S/decks/*.xyz" "$S/empty" "$S/only/*" "$S/missing/*.pptx"; do
  run_slidarex "$(p "$input")" "$(p "$S/out")"
  expect_eq "" "$OUT" "no match for $input prints nothing"
  expect_eq 254 "$RC" "no match for $input exit code"
done

# A conversion that fails is reported as failed even though an older file of the output's name exists.
echo "earlier" >"$S/out/gone.pdf"
run_slidarex "$(p "$S/gone.pptx")" "$(p "$S/out/gone.pdf")"
expect_contains "$OUT" "[Error] Failed to create \"$(p "$S/out/gone.pdf")\" file(s)." "failure beside an older output"
expect_not_contains "$OUT" "[OK]" "failure beside an older output"

finish
