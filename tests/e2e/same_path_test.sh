#!/usr/bin/env bash
# A deck converted onto its own path, in the same or another letter case, is read from a temporary
# copy with the deck's extension in the folder that TMP names; the copy is gone after the run. A
# different output path makes no copy, and a TMP folder too long for a name stops the job with a
# clear line instead of copying to a file without a name.
#
# The program's file calls are watched from outside: strace on Linux, Wine's file trace on Windows.
source "$(dirname "$0")/lib.sh"

S=$E2E_SCRATCH
TRACE=$S/trace.txt
DECK_BYTES="deck bytes"

if ! is_windows && ! command -v strace >/dev/null; then
  fail "strace is needed to watch the program's files (scripts/install-deps.sh installs it)"
  finish
fi

# run_with_tmp <TMP folder> [args...]: runs the converter with that TMP; sets OUT and RC, and leaves
# the file calls of the run in $TRACE.
run_with_tmp() {
  local tmp=$1
  shift
  if is_windows; then
    # Wine replaces TMP from its own registry; a batch file sets it inside the Windows process.
    local bat=$S/run.bat
    {
      echo "@echo off"
      echo "set \"TMP=$(prog_path "$tmp")\""
      printf '"%s"' "$(prog_path "$SLIDAREX_BIN_DIR/$SLIDAREX_EXE")"
      printf ' "%s"' "$@"
      echo
      echo "exit /b %ERRORLEVEL%"
    } | sed 's/$/\r/' >"$bat"
    SLIDAREX_WINEPREFIX="$SLIDAREX_BUILD_DIR/wineprefix" WINEDEBUG=-all,+file \
      "$SLIDAREX_RUNNER" cmd /c "$(prog_path "$bat")" >"$S/out.txt" 2>"$TRACE"
    RC=$?
    OUT=$(tr -d '\r' <"$S/out.txt")
  else
    OUT=$(TMP=$tmp strace -o "$TRACE" -s 64 -e trace=open,openat,creat,write,unlink,unlinkat \
      "$SLIDAREX_BIN_DIR/$SLIDAREX_EXE" "$@" 2>&1)
    RC=$?
  fi
}

# The temporary names that the run created for writing, one a line, as the program spells them.
created_names() {
  if is_windows; then
    grep -E 'trace:file:CreateFileW L".*zntv-.*GENERIC_WRITE' "$TRACE" | sed -E 's/.*CreateFileW L"([^"]*)".*/\1/' |
      sed 's/\\\\/\\/g'
  else
    grep -E '^(open|openat|creat)\(.*zntv-.*O_WRONLY' "$TRACE" | sed -E 's/^[^"]*"([^"]*)".*/\1/'
  fi
}

was_deleted() {  # name
  if is_windows; then
    local escaped=${1//\\/\\\\}
    grep -qF "trace:file:DeleteFileW L\"$escaped\"" "$TRACE"
  else
    grep -qE "^unlink(at)?\(.*\"$1\"" "$TRACE"
  fi
}

# Linux only: the bytes written to the file that the run opened under `name`.
wrote_deck_bytes() {  # name
  local fd
  fd=$(grep -F "\"$1\"" "$TRACE" | grep -E 'O_WRONLY' | sed -E 's/.*= ([0-9]+)$/\1/' | head -1)
  [ -n "$fd" ] && grep -qF "write($fd, \"$DECK_BYTES\\n\"" "$TRACE"
}

TMPDIR_FOR_RUN=$S/tmp
mkdir -p "$TMPDIR_FOR_RUN"
tmp_shown=$(prog_path "$TMPDIR_FOR_RUN")
sep=/
is_windows && sep=\\

# input name | output name | whether a copy is expected
while IFS='|' read -r input output copy; do
  in="$S/$input"
  out="$S/$output"
  rm -f "$S"/deck.* "$S"/DECK.* "$S"/other.*
  printf '%s\n' "$DECK_BYTES" >"$in"
  run_with_tmp "$TMPDIR_FOR_RUN" -debug "$(prog_path "$in")" "$(prog_path "$out")"
  what="$input onto $output"

  expect_contains "$OUT" "\"$(prog_path "$in")\" ==> \"$(prog_path "$out")\"" "$what: job line shows the job's own paths"
  expect_no_leftovers "$what: nothing left in TMP" "$TMPDIR_FOR_RUN"
  names=$(created_names)
  if [ "$copy" = no ]; then
    expect_eq "$DECK_BYTES" "$(cat "$in")" "$what: input intact"
    expect_not_contains "$OUT" "ZentGetTempFileName" "$what: no temporary name asked for"
    expect_eq "" "$names" "$what: no temporary file written"
    continue
  fi

  expect_contains "$OUT" "[Message] ZentGetTempFileName, TmpDir = \"$tmp_shown\"" "$what: debug line shows TMP"
  ext=".${input##*.}"
  # The first name of a run: the random number 41 and the sequence number 2, then the extension.
  pattern="^$(printf '%s' "$tmp_shown$sep" | sed 's/[][\\.^$*]/\\&/g')zntv-[0-9]+-[0-9]+-41-2\\$ext\$"
  if [ "$(printf '%s\n' "$names" | grep -c .)" != 1 ] || ! printf '%s\n' "$names" | grep -qE "$pattern"; then
    fail "$what: expected one copy named like $pattern, the run wrote: ${names:-nothing}"
    continue
  fi
  was_deleted "$names" || fail "$what: the copy $names was not deleted by the run"
  if ! is_windows; then
    wrote_deck_bytes "$names" || fail "$what: the deck's bytes were not written to $names"
  fi
  # Once the conversion runs, its debug line names the input that it reads: the copy.
  if printf '%s\n' "$OUT" | grep -q '^\[Message\] PPT2Any: '; then
    expect_contains "$OUT" "[Message] PPT2Any: \"$names\" ==> \"$(prog_path "$out")\"" "$what: conversion reads the copy"
  fi
done <<'EOF'
deck.odp|deck.odp|yes
deck.pptx|DECK.PPTX|yes
deck.Ppt|dEcK.pPT|yes
deck.pptx|other.pptx|no
EOF

# A TMP folder so long that no name fits: one clear line, exit code -98, no copy anywhere.
long=$S/long/$(printf 'd%.0s' $(seq 1 100))/$(printf 'e%.0s' $(seq 1 100))
long=$long$(printf 'f%.0s' $(seq 1 $((240 - ${#long}))))
mkdir -p "$long"
in="$S/deck.pptx"
printf '%s\n' "$DECK_BYTES" >"$in"
run_with_tmp "$long" "$(prog_path "$in")" "$(prog_path "$in")"
expect_contains "$OUT" "[Error] No temporary file name is available for a copy of \"$(prog_path "$in")\"." \
  "long TMP: error line"
expect_eq 158 "$RC" "long TMP: exit code -98"
expect_eq "$DECK_BYTES" "$(cat "$in")" "long TMP: input intact"
expect_eq "" "$(created_names)" "long TMP: no copy written"

finish
