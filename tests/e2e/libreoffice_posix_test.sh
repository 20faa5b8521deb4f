#!/usr/bin/env bash
# LibreOffice as the presentation application on Linux, end to end with real LibreOffice: every
# save-as format checked by content (web pages and XPS also by how a browser or viewer shows them), broken decks reported with a clear line and -2, a hung
# instance killed at its time limit while the batch goes on, one instance for a -skip batch, and
# nothing of ours left running or lying about afterwards.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"
E2E_DIR=$(cd "$(dirname "$0")" && pwd)

if [ ! -x "$SLIDAREX_BIN_DIR/slidarex-office" ]; then
  fail "slidarex-office was not built (install libreoffice-dev: scripts/install-deps.sh)"
  finish
fi

S=$E2E_SCRATCH
# The helper and its LibreOffice put their folders under TMPDIR: this one must be empty after a run.
export TMPDIR="$S/tmp"
mkdir -p "$TMPDIR" "$S/decks" "$S/src" "$S/none" "$S/bad-out" "$S/reopened" "$S/hang-out" "$S/look" "$S/nogs"
PIPES_BEFORE=$(ls /tmp | grep "^OSL_PIPE_$(id -u)_slidarex-" || true)

# Processes of ours still alive: a helper or LibreOffice started with our TMPDIR.
our_processes() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case ${exe##*/} in slidarex-office | soffice.bin) ;; *) continue ;; esac
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -q "^TMPDIR=$TMPDIR" && echo "${p#/proc/}"
  done
}

expect_nothing_left() {  # what
  local left
  left=$(our_processes)
  [ -z "$left" ] && return 0
  fail "$1: processes left: $(ps -o pid=,args= -p "${left//$'\n'/,}" 2>/dev/null)"
  kill -9 $left 2>/dev/null
}

expect_clean_tmp() {  # what
  local pipe pid
  expect_no_leftovers "$1" "$TMPDIR"
  rm -rf "${TMPDIR:?}"/* "$TMPDIR"/.[!.]* 2>/dev/null
  # Our instance's socket is named after its helper's process id: a new one of a dead helper is ours.
  for pipe in $(ls /tmp | grep "^OSL_PIPE_$(id -u)_slidarex-" || true); do
    grep -qx "$pipe" <<<"$PIPES_BEFORE" && continue
    pid=$(sed 's/^OSL_PIPE_[0-9]*_slidarex-\([0-9]*\)-.*/\1/' <<<"$pipe")
    kill -0 "$pid" 2>/dev/null || fail "$1: socket left: /tmp/$pipe"
  done
}

after_run() { expect_nothing_left "$1"; expect_clean_tmp "$1"; }

# --- decks: a .pptx of 3 slides, a .ppt of 4, an .odp of 2, written by LibreOffice from flat XML
write_fodp "$S/src/alpha.fodp" 3 Alpha 'Alpha &amp; friends'
write_fodp "$S/src/bravo.fodp" 4 Bravo
write_fodp "$S/src/charlie.fodp" 2 Charlie
soffice_convert pptx "$S/decks" "$S/src/alpha.fodp"
soffice_convert ppt "$S/decks" "$S/src/bravo.fodp"
soffice_convert odp "$S/decks" "$S/src/charlie.fodp"
rm -rf "${TMPDIR:?}"/*
declare -A SLIDES=([alpha]=3 [bravo]=4 [charlie]=2)
declare -A TITLE=([alpha]="Alpha & friends" [bravo]=bravo [charlie]=charlie)  # a deck without one: its name
for f in alpha.pptx bravo.ppt charlie.odp; do
  [ -s "$S/decks/$f" ] || { fail "LibreOffice did not make the test deck $f"; finish; }
done

# --- every format, for a folder of the three decks: one file per deck and nothing else
for ext in pdf pptx ppt pps ppsx odp html mht rtf xps xml; do
  mkdir -p "$S/out/$ext"
  run_slidarex "$S/decks" "$S/out/$ext/x.$ext"
  expect_eq 1 "$RC" "$ext: exit code"
  expect_not_contains "$OUT" "ReportError" "$ext"
  after_run "$ext"
  expect_eq "alpha.$ext bravo.$ext charlie.$ext" "$(ls -A "$S/out/$ext" | tr '\n' ' ' | sed 's/ $//')" "$ext: the files written"
done
# slide_lines <deck> [prefix]: "<prefix><Deck> slide N" for each slide, one a line.
slide_lines() { for ((n = 1; n <= ${SLIDES[$1]}; n++)); do echo "${2:-}${1^} slide $n"; done; }
# per_slide <deck> <line>: the line once for each slide.
per_slide() { for ((n = 1; n <= ${SLIDES[$1]}; n++)); do echo "$2"; done; }
for deck in alpha bravo charlie; do
  expect_eq "${SLIDES[$deck]}" "$(pdf_pages "$S/out/pdf/$deck.pdf")" "pages of $deck.pdf"
  rtf=$(cat "$S/out/rtf/$deck.rtf")
  expect_contains "$rtf" "{\\rtf1" "$deck.rtf is RTF"
  expect_contains "$rtf" "\\b ${deck^} slide 2\\b0\\par" "the outline in $deck.rtf"
  # The page: the deck's title, each slide a picture inside the page, its text as the picture's
  # alternative text and as the page's own text.
  page=$(python3 "$E2E_DIR/office_outputs.py" page "$S/out/html/$deck.html")
  expect_eq "title ${TITLE[$deck]}
$(per_slide "$deck" "img data:image/png 1280")
$(slide_lines "$deck" "alt ")
$(slide_lines "$deck" "text ")" "$page" "the page $deck.html"
  # The MHT: the same page with one picture part per slide, each found by the page's reference.
  mkdir -p "$S/mht/$deck"
  parts=$(python3 "$E2E_DIR/office_outputs.py" mht "$S/out/mht/$deck.mht" "$S/mht/$deck")
  expect_eq "type multipart/related
part text/html
$(per_slide "$deck" "part image/png")" "$parts" "the parts of $deck.mht"
  expect_eq "$page" "$(python3 "$E2E_DIR/office_outputs.py" page "$S/mht/$deck/page.html")" "the page inside $deck.mht"
  # The XPS: a zip package whose one document has a page per slide.
  xps=$(unzip -Z1 "$S/out/xps/$deck.xps" 2>&1)
  expect_contains "$xps" "FixedDocumentSequence.fdseq" "$deck.xps is an XPS package"
  expect_eq "${SLIDES[$deck]}" "$(grep -c '^Documents/1/Pages/[0-9]*\.fpage$' <<<"$xps")" "pages of $deck.xps"
  # The flat XML: well-formed, a pkg:package, and the very parts of the .pptx LibreOffice writes;
  # re-packed, it goes with the presentations that are opened again below.
  xmllint --noout "$S/out/xml/$deck.xml" || fail "$deck.xml is not well-formed"
  mkdir -p "$S/reopen"
  flat=$(python3 "$E2E_DIR/office_outputs.py" flat-xml "$S/out/xml/$deck.xml" "$S/reopen/$deck-xml.pptx")
  expect_eq "root {http://schemas.microsoft.com/office/2006/xmlPackage}package" "$(head -1 <<<"$flat")" "root of $deck.xml"
  expect_eq "$(unzip -Z1 "$S/out/pptx/$deck.pptx" | grep -vx '\[Content_Types\].xml' | sed 's|^|part /|' | sort)" \
    "$(sed 1d <<<"$flat" | sort)" "the parts of $deck.xml"
done
# The presentations written, opened again by LibreOffice: each has its deck's slides and texts.
for ext in pptx ppt pps ppsx odp; do
  for deck in alpha bravo charlie; do cp "$S/out/$ext/$deck.$ext" "$S/reopen/$deck-$ext.$ext"; done
done
run_slidarex "$S/reopen" "$S/reopened/x.pdf"
expect_eq 1 "$RC" "reopen: exit code"
after_run "reopen"
for ext in pptx ppt pps ppsx odp xml; do
  for deck in alpha bravo charlie; do
    expect_eq "${SLIDES[$deck]}" "$(pdf_pages "$S/reopened/$deck-$ext.pdf")" "slides of $deck.$ext"
    expect_eq "$(slide_lines "$deck")" "$(pdftotext "$S/reopened/$deck-$ext.pdf" - 2>/dev/null | tr -d '\f' | grep ' slide ')" \
      "texts of $deck.$ext"
  done
done

# --- what a user sees: the web page and the MHT in Chromium, the XPS in a viewer, each close to
# LibreOffice's own picture of slide 1 and far from blank
soffice_convert png "$S/look" "$S/decks/alpha.pptx"
rm -rf "${TMPDIR:?}"/*
screenshot() {  # <file> <png>: the top 1280x720 of the page as headless Chromium shows it
  local home=$S/browser
  mkdir -p "$home/tmp"
  TMPDIR=$home/tmp timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --user-data-dir="$home/profile" --window-size=1280,720 --screenshot="$2" "file://$1" >/dev/null 2>&1
}
if ! command -v chromium >/dev/null || ! command -v xpstopng >/dev/null; then
  fail "chromium or xpstopng is missing (scripts/install-deps.sh installs them)"
else
  screenshot "$S/out/html/alpha.html" "$S/look/html.png"
  screenshot "$S/out/mht/alpha.mht" "$S/look/mht.png"
  xpstopng -f 1 -l 1 "$S/out/xps/alpha.xps" "$S/look/xps" >/dev/null 2>&1
  for shown in html.png mht.png xps-1.png; do
    if [ ! -s "$S/look/$shown" ]; then
      fail "no picture $shown"
      continue
    fi
    likeness=$(python3 "$E2E_DIR/office_outputs.py" likeness "$S/look/alpha.png" "$S/look/$shown")
    ink=$(python3 "$E2E_DIR/office_outputs.py" ink "$S/look/$shown")
    awk -v l="$likeness" 'BEGIN { exit !(l >= 0.9) }' || fail "$shown is not slide 1 (likeness $likeness)"
    awk -v i="$ink" 'BEGIN { exit !(i >= 0.05) }' || fail "$shown is nearly blank (ink $i)"
  done
fi

# --- XPS without Ghostscript: a clear error that names the package, and no file under the name
ln -s "$(command -v soffice)" "$S/nogs/soffice"
PATH=$S/nogs run_slidarex "$S/decks/alpha.pptx" "$S/none/alpha.xps"
expect_eq 254 "$RC" "xps without gs: exit code"
expect_contains "$OUT" "ReportError: Cannot save \"$S/none/alpha.xps\": Ghostscript (gs) is needed to write XPS and was not found; install the package ghostscript." "xps without gs"
expect_no_file "$S/none/alpha.xps"
after_run "xps without gs"

# --- broken decks: each ends in a clear line naming the file, -2, and nothing left behind
mkdir -p "$S/bad/locked/META-INF"
head -c 3000 "$S/decks/alpha.pptx" >"$S/bad/cut.pptx"
: >"$S/bad/empty.pptx"
ln -s "$S/bad/gone.pptx" "$S/bad/missing.pptx"
head -c 4000 /dev/urandom >"$S/bad/noise.ppt"
write_fodg "$S/bad/drawing.fodg"
# An .odp whose content is encrypted: LibreOffice asks for its password.
(
  cd "$S/bad/locked"
  printf 'application/vnd.oasis.opendocument.presentation' >mimetype
  head -c 3000 /dev/urandom >content.xml
  cat >META-INF/manifest.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.presentation"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml" manifest:size="5000">
  <manifest:encryption-data manifest:checksum-type="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k" manifest:checksum="AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=">
   <manifest:algorithm manifest:algorithm-name="http://www.w3.org/2001/04/xmlenc#aes256-cbc" manifest:initialisation-vector="AAAAAAAAAAAAAAAAAAAAAA=="/>
   <manifest:start-key-generation manifest:start-key-generation-name="http://www.w3.org/2000/09/xmldsig#sha256" manifest:key-size="32"/>
   <manifest:key-derivation manifest:key-derivation-name="PBKDF2" manifest:key-size="32" manifest:iteration-count="100000" manifest:salt="AAAAAAAAAAAAAAAAAAAAAA=="/>
  </manifest:encryption-data>
 </manifest:file-entry>
</manifest:manifest>
XML
  zip -q -X -0 ../locked.odp mimetype && zip -q -X -r ../locked.odp content.xml META-INF
)
rm -rf "$S/bad/locked"
declare -A REASON=(
  [cut.pptx]="LibreOffice cannot load it; the file is damaged or not in a format it reads."
  [empty.pptx]="the file is empty."
  [missing.pptx]="the file does not exist."
  [noise.ppt]="the file is not a presentation (unknown format)."
  [drawing.fodg]="the file is not a presentation."
  [locked.odp]="the file is password-protected."
)
run_slidarex "$S/bad" "$S/bad-out/x.pdf"
expect_eq 254 "$RC" "broken decks: exit code"
for name in "${!REASON[@]}"; do
  expect_contains "$OUT" "ReportError: Cannot open \"$S/bad/$name\": ${REASON[$name]}" "$name"
done
expect_eq 6 "$(grep -c '^ReportError: ' <<<"$OUT")" "broken decks: one error line each"
expect_eq 6 "$(grep -c '^Shutdown PowerPoint Application...\[60%\]' <<<"$OUT")" "broken decks: shutdown lines"
expect_not_contains "$OUT" "Export file(s)" "broken decks"
after_run "broken decks"
[ -z "$(ls -A "$S/bad-out" 2>/dev/null)" ] || fail "broken decks produced output: $(ls "$S/bad-out")"

# --- a hung LibreOffice: killed at its limit, the document fails, the next one converts (one deck at a
# time, so that the next deck is the killed instance's successor's; batch_pool_posix_test runs several)
mkdir -p "$S/hang"
cp "$S/decks/alpha.pptx" "$S/hang/a.pptx"
cp "$S/decks/alpha.pptx" "$S/hang/b.pptx"
cp "$S/decks/alpha.pptx" "$S/hang/c.pptx"
SLIDAREX_JOBS=1 SLIDAREX_OFFICE_FREEZE_ON=b.pptx SLIDAREX_OFFICE_TIME_LIMIT=3 run_slidarex -debug "$S/hang" "$S/hang-out/x.pdf"
expect_eq 1 "$RC" "time limit: exit code of the batch (its last document converted)"
# The limit for loading: the base of 3 s and 10 s for each started megabyte of the deck.
expect_contains "$OUT" "ReportError: Cannot open \"$S/hang/b.pptx\": LibreOffice did not finish within 13 s and was stopped." "time limit"
expect_eq 2 "$(grep -c '^\[DEBUG\] LibreOffice started' <<<"$OUT")" "a fresh instance after the killed one"
for deck in a c; do expect_eq 3 "$(pdf_pages "$S/hang-out/$deck.pdf")" "time limit: $deck.pdf"; done
expect_no_file "$S/hang-out/b.pdf"
after_run "time limit"

# --- a folder to PDF with -skip: one LibreOffice for the whole batch when it converts one deck at a time,
# one for each of two workers when two decks run at once
mkdir -p "$S/batch" "$S/batch-out"
for n in 1 2 "3 #x" 4; do cp "$S/decks/charlie.odp" "$S/batch/deck$n.odp"; done  # a name a URL must escape
echo "keep me" >"$S/batch-out/deck2.pdf"
SLIDAREX_JOBS=1 run_slidarex -debug -skip "$S/batch" "$S/batch-out"
expect_eq 1 "$RC" "batch: exit code"
expect_contains "$OUT" "[skip] $S/batch/deck2.odp ==> $S/batch-out/deck2.pdf" "batch: skip line"
expect_eq "keep me" "$(cat "$S/batch-out/deck2.pdf")" "batch: the skipped output is untouched"
for n in 1 "3 #x" 4; do expect_eq 2 "$(pdf_pages "$S/batch-out/deck$n.pdf")" "batch: deck$n.pdf"; done
expect_eq 1 "$(grep -c '^\[DEBUG\] LibreOffice started' <<<"$OUT")" "batch: LibreOffice starts"
after_run "batch"
rm -f "$S/batch-out"/deck[134]*.pdf
SLIDAREX_JOBS=2 run_slidarex -debug -skip "$S/batch" "$S/batch-out"
for n in 1 "3 #x" 4; do expect_eq 2 "$(pdf_pages "$S/batch-out/deck$n.pdf")" "batch of two at once: deck$n.pdf"; done
expect_eq 2 "$(grep -c '^\[DEBUG\] LibreOffice started' <<<"$OUT")" "batch of two at once: LibreOffice starts"
after_run "batch of two at once"

finish
