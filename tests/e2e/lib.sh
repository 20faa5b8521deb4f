# Shared by the end-to-end scripts: running the built programs as a user would, on Linux directly and
# on the Windows tree through Wine, and a few assertions. Source it; it sets -u and a scratch folder.
#
# Environment (set by ctest): SLIDAREX_BIN_DIR, SLIDAREX_EXE, SLIDAREX_RUNNER (the Wine wrapper or
# empty), SLIDAREX_PLATFORM (posix or win32), SLIDAREX_BUILD_DIR, SLIDAREX_TEST_DATA_DIR.
set -u

E2E_FAILURES=0
E2E_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-e2e.XXXXXX")
trap 'rm -rf "$E2E_SCRATCH"' EXIT

is_windows() { [ "${SLIDAREX_PLATFORM:-posix}" = win32 ]; }

# The path as the program under test spells it: Wine maps the Linux root to drive Z:.
prog_path() {
  if is_windows; then
    local p=$1
    case $p in /*) p="Z:$p" ;; esac
    printf '%s' "${p//\//\\}"
  else
    printf '%s' "$1"
  fi
}

# Runs a program of the build tree: run_program <file name> [args...]. Sets OUT (standard output
# and error, CR removed) and RC (the exit code as the shell sees it, 0..255).
run_program() {
  local name=$1; shift
  local exe="$SLIDAREX_BIN_DIR/$name"
  if [ -n "${SLIDAREX_RUNNER:-}" ]; then
    "$SLIDAREX_RUNNER" "$exe" "$@" >"$E2E_SCRATCH/.out" 2>&1
    RC=$?
    OUT=$(tr -d '\r' <"$E2E_SCRATCH/.out")
  else
    OUT=$("$exe" "$@" 2>&1)
    RC=$?
  fi
  return 0
}

# run_slidarex [args...]: run_program with the converter itself.
run_slidarex() { run_program "$SLIDAREX_EXE" "$@"; }

fail() {
  echo "FAIL: $*" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

expect_eq() {  # expected actual message
  if [ "$1" != "$2" ]; then
    fail "$3"
    diff <(printf '%s\n' "$1") <(printf '%s\n' "$2") | head -40 >&2
  fi
}

expect_contains() {  # haystack needle message
  case $1 in *"$2"*) ;; *) fail "$3: no \"$2\" in:"; printf '%s\n' "$1" | head -40 >&2 ;; esac
}

expect_not_contains() {
  case $1 in *"$2"*) fail "$3: unexpected \"$2\" in:"; printf '%s\n' "$1" | head -40 >&2 ;; esac
}

# expect_no_leftovers <what> [folder]: nothing left in the folder ($TMP by default) once a run is over:
# the run's temporary files, scratch folders and LibreOffice's files all went with it.
expect_no_leftovers() {
  local left
  left=$(ls -A "${2:-$TMP}" 2>/dev/null)
  [ -z "$left" ] || fail "$1: left behind: $left"
}

# leftovers <folder>: files of ours left in it: temporary names, scratch folders, video.dll's piece
# folders, partial outputs, LibreOffice's lu*.tmp.
leftovers() {
  find "$1" -mindepth 1 \( -name 'zntv-*' -o -name 'slidarex-office-*' -o -name 'slidarex-pieces-*' -o -name '.*slidarex-part-*' \
    -o -name 'lu*.tmp' \) 2>/dev/null
}

# wait_none_running: waits up to 10 s until the test's own `ours_running` (defined by the test) lists
# nothing; fails with what still runs.
wait_none_running() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ -z "$(ours_running)" ] && return 0
    sleep 0.05
  done
  fail "still running: $(ours_running)"
}

expect_file() { [ -f "$1" ] || fail "missing file $1"; }
expect_no_file() { [ ! -e "$1" ] || fail "unexpected file $1"; }

# Ends the script as skipped where the LibreOffice helper is not built (no LibreOffice SDK).
require_office_helper() {
  [ -x "$SLIDAREX_BIN_DIR/slidarex-office" ] && return 0
  echo "slidarex-office is not built: skipped"
  exit 0
}

# make_package <cpack generator>: the package of this build tree, made by cpack into
# $E2E_SCRATCH/package. Sets VERSION to the project's version.
make_package() {
  VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$SLIDAREX_BUILD_DIR/CMakeCache.txt")
  [ -n "$VERSION" ] || fail "no project version in the build tree"
  if ! (cd "$SLIDAREX_BUILD_DIR" && cpack -G "$1" -B "$E2E_SCRATCH/package") >"$E2E_SCRATCH/cpack.log" 2>&1; then
    fail "cpack -G $1 failed"
    cat "$E2E_SCRATCH/cpack.log" >&2
  fi
}

# stream_codecs <file>: the codecs of a media file's video and audio streams, in order, on one line (""
# when none). The text track in which an MP4 lists its chapters is no such stream.
stream_codecs() {
  ffprobe -v error -show_entries stream=codec_name,codec_type -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$2 == "video" || $2 == "audio" { print $1 }' | paste -sd' '
}

# office_scratch [folder...]: the start of a test of the LibreOffice helper. Ends the test as failed
# where slidarex-office was not built; else sets S to the scratch folder, sends our temporary files and
# LibreOffice's to $S/tmp (so that the test can see that none stay behind) and makes the folders named,
# below $S.
office_scratch() {
  if [ ! -x "$SLIDAREX_BIN_DIR/slidarex-office" ]; then
    fail "slidarex-office was not built (is the LibreOffice SDK installed?)"
    finish
  fi
  S=$E2E_SCRATCH
  export TMP=$S/tmp TMPDIR=$S/tmp
  mkdir -p "$TMP"
  local folder
  for folder in "$@"; do mkdir -p "$S/$folder"; done
}

# Ends the script with the verdict; call it last.
finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "$E2E_FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# expect_no_glitches <video>...: no frame of the videos shows something for a single frame (a shape
# that appears or vanishes for one frame, a flash of a finished state).
expect_no_glitches() {
  local video glitches
  for video in "$@"; do
    [ -f "$video" ] || continue
    glitches=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/frame_glitches.py" "$video") ||
      fail "cannot read the frames of $video"
    expect_eq "" "$glitches" "frames of $(basename "$video") that show something for one frame alone (seconds, difference)"
  done
}
