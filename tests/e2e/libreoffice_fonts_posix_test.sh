#!/usr/bin/env bash
# Text as its author set it. A .pptx (see write_fonts_fodp) in Calibri, Cambria, Arial, Times New Roman,
# Courier New, Calibri Light, Segoe UI and Century Gothic, with a Japanese line: its PDF is set in
# Carlito, Caladea, the Liberation families, URW Gothic and a CJK font (our look-alikes for Calibri
# Light, Segoe UI, Century Gothic and the Japanese font Yu Gothic), the Japanese characters come back
# from the PDF, and the video shows them. Under -debug on a machine that lacks Carlito and the CJK fonts (a fontconfig
# setup that leaves them out), the deck names Calibri's substitute and the Japanese text that no font
# can draw.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out

write_fonts_fodp "$S/decks/fonts.fodp"
soffice_convert pptx "$S/decks" "$S/decks/fonts.fodp" || fail "LibreOffice did not write fonts.pptx"

run_slidarex -debug "$S/decks/fonts.pptx" "$S/out/fonts.pdf"
expect_eq 1 "$RC" "exit code for the PDF"
for pair in Calibri/Carlito "Calibri Light/Carlito" Cambria/Caladea "Segoe UI/Liberation Sans" \
  "Century Gothic/URW Gothic" "Yu Gothic/Noto Sans CJK JP"; do
  expect_contains "$OUT" "the font \"${pair%/*}\" is not on this machine; LibreOffice draws \"${pair#*/}\" instead." \
    "what is drawn for ${pair%/*}"
done
fonts=$(pdffonts "$S/out/fonts.pdf" 2>&1)
for family in Carlito Caladea LiberationSans LiberationSerif LiberationMono URWGothic CJK; do
  expect_contains "$fonts" "$family" "the PDF's fonts"
done
expect_contains "$(pdftotext "$S/out/fonts.pdf" - 2>&1)" "日本語のテキストです" "the Japanese line in the PDF's text"

run_slidarex "$S/decks/fonts.pptx" "$S/out/fonts.mp4"
expect_eq 1 "$RC" "exit code for the MP4"

# A machine without Carlito and without CJK fonts, as fontconfig shows it to slidarex and LibreOffice.
cat >"$S/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>
    <pattern><patelt name="family"><string>Carlito</string></patelt></pattern>
    <glob>*CJK*</glob>
  </rejectfont></selectfont>
</fontconfig>
CONF
FONTCONFIG_FILE=$S/fonts.conf run_slidarex -debug "$S/decks/fonts.pptx" "$S/out/lacking.mp4"
expect_eq 1 "$RC" "exit code for the MP4 on a machine that lacks fonts"
expect_contains "$OUT" "[DEBUG] \"$S/decks/fonts.pptx\": the font \"Calibri\" is not on this machine; LibreOffice draws \"" \
  "the missing Calibri is named"
expect_not_contains "$OUT" "\"Calibri\" is not on this machine; LibreOffice draws \"Carlito\"" "Calibri's substitute"
expect_contains "$OUT" "[DEBUG] \"$S/decks/fonts.pptx\": no font on this machine has glyphs for the Japanese text on slide 1." \
  "the Japanese text that no font can draw"
expect_eq 1 "$(printf '%s\n' "$OUT" | grep -c '"Calibri" is not on this machine')" "Calibri named once"
# Without -debug nothing of it is said.
FONTCONFIG_FILE=$S/fonts.conf run_slidarex "$S/decks/fonts.pptx" "$S/out/lacking.pdf"
expect_not_contains "$OUT" "is not on this machine" "the font report without -debug"
expect_not_contains "$(pdffonts "$S/out/lacking.pdf" 2>&1)" "Carlito" "the PDF made without Carlito"

# band <video>: the Japanese line's band of the first frame (11.6 to 12.9 cm of 15.75 from the top, 1 to
# 12 cm of 28 from the left) as grey levels.
band() {
  ffmpeg -v error -i "$1" -vf "select=eq(n\,0),crop=iw*11/28:ih*1.3/15.75:iw/28:ih*11.6/15.75,format=gray" \
    -frames:v 1 -f rawvideo "$2"
}
# With a CJK font the line is drawn in it: its band differs from the band of the machine without one
# (where LibreOffice draws empty boxes, or nothing).
band "$S/out/fonts.mp4" "$S/with.gray" && band "$S/out/lacking.mp4" "$S/without.gray"
difference=$(python3 -c '
import sys
a, b = (open(f, "rb").read() for f in sys.argv[1:])
print(round(sum(abs(x - y) for x, y in zip(a, b)) / max(len(a), 1), 1) if a and len(a) == len(b) else 0)' \
  "$S/with.gray" "$S/without.gray")
awk -v d="$difference" 'BEGIN { exit !(d > 8) }' ||
  fail "the Japanese line of the video looks as it does without a CJK font (mean difference $difference)"

expect_no_leftovers "temporary files left"
finish
