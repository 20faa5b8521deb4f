#!/usr/bin/env bash
# The command line of the built program: the help block, the exit codes, -debug, -skip and "--".
source "$(dirname "$0")/lib.sh"

expected_help=$(sed "s/@PROG@/$SLIDAREX_EXE/g" "$SLIDAREX_TEST_DATA_DIR/help.txt")

for args in "-h" "" "a b c" "-v" "-help" "--help" "-?" "-v in.ppt out.pdf" "-skip"; do
  # shellcheck disable=SC2086
  run_slidarex $args
  expect_eq "$expected_help" "$OUT" "help block for '$args'"
  expect_eq 254 "$RC" "exit code for '$args'"
done

# An empty input argument ends the run without a word.
run_slidarex ""
expect_eq "" "$OUT" "empty input prints nothing"
expect_eq 254 "$RC" "empty input exit code"

# -debug echoes the command line as received.
in="$E2E_SCRATCH/deck.pptx"
out="$E2E_SCRATCH/deck.pdf"
run_slidarex -debug "$(prog_path "$in")" "$(prog_path "$out")"
expect_contains "$OUT" "Reading Command Line options..." "debug heading"
expect_contains "$OUT" "\" \"-debug\" \"$(prog_path "$in")\" \"$(prog_path "$out")\" " "debug echo"
expect_contains "$OUT" "Enter the application..." "debug entry line"

# -skip with an existing output: only the skip line, exit code 0, the output untouched.
echo "deck" > "$in"
echo "earlier output" > "$out"
run_slidarex -skip "$(prog_path "$in")" "$(prog_path "$out")"
expect_eq "[skip] $(prog_path "$in") ==> $(prog_path "$out")" "$OUT" "skip line"
expect_eq 0 "$RC" "skip exit code"
expect_eq "earlier output" "$(cat "$out")" "skipped output untouched"

# An existing output folder counts as existing too.
mkdir "$E2E_SCRATCH/outdir"
run_slidarex "$(prog_path "$in")" -skip "$(prog_path "$E2E_SCRATCH/outdir")"
expect_eq "[skip] $(prog_path "$in") ==> $(prog_path "$E2E_SCRATCH/outdir")" "$OUT" "skip line for a folder"

# "--" ends the options: "-skip" after it is the input, and the job line shows it.
cd "$E2E_SCRATCH" || exit 1
run_slidarex -- -skip "$(prog_path "$out")"
expect_contains "$OUT" "-skip\" ==> \"$(prog_path "$out")\"" "-- makes -skip the input"
expect_not_contains "$OUT" "[skip]" "-- stops option parsing"

# A path beyond the supported length is refused in one line.
long=$(printf 'x%.0s' $(seq 1 300))
run_slidarex "$long.pptx" out.pdf
expect_eq "[Error] The input path is longer than 259 characters." "$OUT" "long input refused"
expect_eq 254 "$RC" "long input exit code"

finish
