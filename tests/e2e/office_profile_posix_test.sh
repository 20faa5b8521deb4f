#!/usr/bin/env bash
# The LibreOffice profile kept between runs: the first run of an installation keeps the profile as
# LibreOffice set it up (before any document was opened), later runs start from a copy of it, a
# damaged copy is replaced, an outdated one brought up to date, and a cache folder that cannot be written
# changes nothing but the speed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks
export XDG_CACHE_HOME=$S/cache
write_fodp "$S/decks/Quarterly-Secret-Plan.fodp" 1 "Private words"
kept_profiles() { find "$XDG_CACHE_HOME/slidarex" -mindepth 1 -maxdepth 1 2>/dev/null | sort; }
convert() {  # message
  rm -f "$S/out.pdf"
  run_slidarex -debug "$S/decks/Quarterly-Secret-Plan.fodp" "$S/out.pdf"
  expect_eq 1 "$RC" "$1: exit code"
  expect_contains "$(pdftotext "$S/out.pdf" - 2>/dev/null)" "Private words" "$1: the PDF"
}

# A copy kept for another installation (an older LibreOffice) goes when this one's is kept.
mkdir -p "$XDG_CACHE_HOME/slidarex/office-profile-0000000000000000/user"
convert "first run"
expect_not_contains "$OUT" "(a copy of" "first run: a fresh profile"
expect_contains "$OUT" "[DEBUG] LibreOffice set its profile up and starts again" "first run: LibreOffice starts twice"
kept=$(kept_profiles)
expect_eq 1 "$(printf '%s\n' "$kept" | grep -c '/office-profile-[0-9a-f]\{16\}$')" "first run: one profile kept, the other installation's gone: $kept"
expect_contains "$(cat "$kept/registrymodifications.xcu" 2>/dev/null)" "ooSetupLastVersion" "first run: the kept profile spares the self-tests"
expect_eq "" "$(grep -rl -e Quarterly -e Private "$kept" 2>/dev/null)" "the kept profile names no document"
expect_eq "700" "$(stat -c %a "$kept")" "the kept profile is the user's alone"

convert "second run"
expect_contains "$OUT" "[DEBUG] LibreOffice started: " "second run: started"
expect_contains "$OUT" "(a copy of $kept)" "second run: from the kept profile"
expect_not_contains "$OUT" "starts again" "second run: LibreOffice starts once"
expect_eq "$kept" "$(kept_profiles)" "second run: nothing else kept"
expect_eq "" "$(grep -rl -e Quarterly -e Private "$kept" 2>/dev/null)" "second run: the kept profile still names no document"

# A damaged copy (LibreOffice aborts on it at start) is forgotten; the run starts afresh and keeps a new one.
rm -rf "$kept/extensions" && echo damaged >"$kept/extensions"
convert "damaged copy"
expect_contains "$OUT" "[DEBUG] LibreOffice did not start from the profile kept in $kept" "damaged copy: said under -debug"
[ -d "$kept/extensions" ] || fail "damaged copy: not replaced by a whole profile"
# A copy without LibreOffice's settings is not used, and is replaced.
rm "$kept/registrymodifications.xcu"
convert "copy without settings"
expect_not_contains "$OUT" "(a copy of" "copy without settings: not used"
expect_contains "$(cat "$kept/registrymodifications.xcu" 2>/dev/null)" "ooSetupLastVersion" "copy without settings: replaced"
convert "after the repairs"
expect_contains "$OUT" "(a copy of $kept)" "after the repairs: the copy is used again"
expect_not_contains "$OUT" "starts again" "after the repairs: LibreOffice starts once"
# A copy that LibreOffice has to bring up to date (its extensions' record is gone, as after an extension
# was installed) is brought up to date once and kept so: the next run starts once again.
rm -rf "$kept/extensions"
convert "outdated copy"
expect_contains "$OUT" "(a copy of $kept)" "outdated copy: used"
expect_contains "$OUT" "starts again" "outdated copy: LibreOffice brings it up to date"
convert "after the update"
expect_not_contains "$OUT" "starts again" "after the update: the kept profile is up to date"

# Nowhere to keep it: the conversion is the same.
printf 'a file, not a folder\n' >"$S/not-a-folder"
export XDG_CACHE_HOME=$S/not-a-folder
convert "unwritable cache"
expect_eq "a file, not a folder" "$(cat "$S/not-a-folder")" "unwritable cache: untouched"
expect_eq "" "$(find "$S" -name '.new-*')" "no unfinished copy left"
finish
