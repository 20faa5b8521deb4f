#!/usr/bin/env bash
# The manual page: it renders without a warning, and its options and exit codes are the program's
# own and the README's (the three say the same thing in three places, so they are held together
# here).
source "$(dirname "$0")/lib.sh"

root=$(cd "$(dirname "$0")/../.." && pwd)
page="$SLIDAREX_BUILD_DIR/package/slidarex.1"
expect_file "$page"

# --- it renders, at a terminal's width, without a warning from man or groff ------------------------
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$E2E_SCRATCH/page.txt")
expect_eq "" "$warnings" "man --warnings is silent"
text=$(cat "$E2E_SCRATCH/page.txt")
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS INPUT "OUTPUT NAMES" FORMATS "EXIT STATUS" ENVIRONMENT \
  FILES EXAMPLES; do
  expect_contains "$text" "
$heading
" "section $heading"
done
expect_not_contains "$text" "@VERSION@" "the version is filled in"
for name in TMP USERPROFILE HOME TEMP TMPDIR USER SLIDAREX_JOBS SLIDAREX_OFFICE_TIME_LIMIT \
  SLIDAREX_VIDEO_HEIGHT SLIDAREX_VIDEO_FPS SLIDAREX_SLIDE_SECONDS; do
  expect_contains "$(sed -n '/^ENVIRONMENT$/,/^FILES$/p' "$E2E_SCRATCH/page.txt")" "$name" "environment: $name"
done

# The words that the page lists as .TP entries of one section ("OPTIONS", "EXIT STATUS"), one a line.
page_entries() {
  awk -v section="$1" '
    /^\.SH/ { sub(/^\.SH +/, ""); gsub(/"/, ""); inside = ($0 == section); next }
    inside && previous == ".TP" && /^\.B / { sub(/^\.B +/, ""); gsub(/\\-/, "-"); print }
    { previous = $0 }' "$page" | sort
}

# The words in the first column of the README table that follows a heading (the second column where
# the first is empty), one a line.
readme_column() {
  awk -v heading="$1" '
    /^##+ / { inside = ($0 == heading); next }
    inside && /^\| / && !/^\|[-: |]+$/ && !/^\| *(Option|Code|Variable) *\|/ {
      split($0, cell, "|"); value = cell[2]; if (value ~ /^ *$/) value = cell[3]
      n = split(value, words, ","); for (i = 1; i <= n; i++) { w = words[i]; gsub(/[ `]/, "", w); print w }
    }' "$root/README.md" | sort
}

# --- options: the program's help, the page and the README name the same ones ----------------------
run_slidarex -h
help_options=$(printf '%s\n' "$OUT" | awk '/^  -/ { print $1 }' | sort)
page_options=$(page_entries OPTIONS)
[ -n "$help_options" ] || fail "no option found in the help"
expect_eq "$(printf '%s\n--\n' "$help_options" | sort)" "$page_options" \
  "the page's options are the program's (and --)"
expect_eq "$page_options" "$(readme_column "## Usage")" "the README's options are the page's"

# --- the environment: the page and the README name the same variables -----------------------------
page_variables=$(awk '
  /^\.SH/ { inside = ($0 ~ /^\.SH +ENVIRONMENT/); next }
  inside && previous == ".TP" && /^\.BR? / { sub(/^\.BR? +/, ""); gsub(/[",]/, " "); n = split($0, w, " "); for (i = 1; i <= n; i++) print w[i] }
  { previous = $0 }' "$page" | sort)
[ -n "$page_variables" ] || fail "no variable found in the page's ENVIRONMENT"
expect_eq "$page_variables" "$(readme_column "### Environment")" "the README's environment variables are the page's"

# --- exit codes: the page, the README and the conversion's result codes agree ---------------------
page_codes=$(page_entries "EXIT STATUS")
expect_eq "$page_codes" "$(readme_column "## Exit codes")" "the README's exit codes are the page's"
code_values=$(sed -n 's/^constexpr int kConvert[A-Za-z]* = \(-\{0,1\}[0-9]*\);.*/\1/p' \
  "$root/src/util/convert_result.h")
[ -n "$code_values" ] || fail "no result code found in convert_result.h"
for code in $code_values 0; do
  printf '%s\n' "$page_codes" | grep -qx -- "$code" || fail "exit code $code is not in the manual page"
done

finish
