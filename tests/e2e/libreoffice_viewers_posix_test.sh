#!/usr/bin/env bash
# Formats as real viewers show them. A .pptx slide with a photo under a half-transparent rectangle and a
# slide-number field (see write_picture_fodp): its XPS holds pictures as plain image sources (GNOME's
# viewer draws Ghostscript's colour-converted ones as white) at 200 dpi or more, and xpstopng draws it
# like LibreOffice's own PDF, transparent green included; the web page's alternative and selectable
# texts, the MHT's and the RTF outline say "Slide 1 of the deck", never the field's placeholder.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch decks out

ffmpeg -v error -f lavfi -i "testsrc2=s=640x480" -frames:v 1 "$S/decks/photo.png"
write_picture_fodp "$S/decks/picture.fodp" photo.png
soffice_convert pptx "$S/decks" "$S/decks/picture.fodp" || fail "LibreOffice did not write picture.pptx"

run_slidarex "$S/decks/picture.pptx" "$S/out/picture.xps"
expect_eq 1 "$RC" "exit code for the XPS"
run_slidarex "$S/decks/picture.pptx" "$S/out/picture.pdf"
expect_eq 1 "$RC" "exit code for the PDF"

mkdir -p "$S/xps"
(cd "$S/xps" && unzip -q "$S/out/picture.xps") || fail "the XPS is no zip package"
pictures=$(find "$S/xps" -path '*Resources/Images/*' -type f | wc -l)
[ "$pictures" -ge 1 ] || fail "the XPS holds no picture: the deck tests nothing"
expect_eq "" "$(grep -l ColorConvertedBitmap "$S/xps/Documents/1/Pages/"*.fpage)" "pages with colour-converted pictures"
# Each picture's resolution where it is drawn: its pixels per canvas unit (the ImageBrush's matrix),
# with the canvas scaled from the page's 96 units an inch.
dpis=$(python3 - "$S/xps/Documents/1/Pages/1.fpage" <<'PY'
import re, sys
page = open(sys.argv[1]).read()
canvas = float(re.search(r'<Canvas RenderTransform="([0-9.]+),', page).group(1))
for m in re.finditer(r'<MatrixTransform Matrix = "([0-9.]+),', page):
    print(int(96 / canvas / float(m.group(1))))
PY
)
[ -n "$dpis" ] || fail "no picture drawn on the XPS page"
for dpi in $dpis; do [ "$dpi" -ge 200 ] || fail "an XPS picture is drawn at $dpi dpi, less than 200"; done

# The XPS as GNOME's viewer draws it against LibreOffice's PDF, both at 160x90: correlation of the
# grey levels, and the colour inside the transparent green over the photo's right part.
xpstopng -r 48 -f 1 -l 1 "$S/out/picture.xps" "$S/xps-page" >/dev/null 2>&1
pdftoppm -r 48 -f 1 -l 1 -png "$S/out/picture.pdf" "$S/pdf-page"
xps_png=$(ls "$S"/xps-page*.png 2>/dev/null | head -1)
pdf_png=$(ls "$S"/pdf-page*.png 2>/dev/null | head -1)
[ -n "$xps_png" ] && [ -n "$pdf_png" ] || fail "xpstopng or pdftoppm drew no page"
raw() { ffmpeg -v error -i "$1" -vf "scale=160:90:flags=area,format=$2" -f rawvideo -; }
correlation=$(python3 -c '
import sys
a, b = (open(f, "rb").read() for f in sys.argv[1:])
n = len(a)
ma, mb = sum(a) / n, sum(b) / n
cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
va = sum((x - ma) ** 2 for x in a) ** 0.5
vb = sum((y - mb) ** 2 for y in b) ** 0.5
print(round(cov / (va * vb), 3) if n == len(b) and va and vb else 0)' <(raw "$xps_png" gray) <(raw "$pdf_png" gray))
awk -v c="$correlation" 'BEGIN { exit !(c >= 0.9) }' ||
  fail "the XPS page drawn by libgxps correlates $correlation with LibreOffice's PDF (want 0.9 or more)"
# 11 to 16 cm across, 6 to 12 cm down: photo under transparent green.
colour() { ffmpeg -v error -i "$1" -vf "crop=iw*5/28:ih*6/15.75:iw*11/28:ih*6/15.75,scale=1:1:flags=area,format=rgb24" -f rawvideo - | od -An -tu1; }
read -r xr xg xb <<<"$(colour "$xps_png")"
read -r pr pg pb <<<"$(colour "$pdf_png")"
for pair in "$xr $pr" "$xg $pg" "$xb $pb"; do
  set -- $pair
  [ "$(( ${1:-0} > ${2:-0} ? ${1:-0} - ${2:-0} : ${2:-0} - ${1:-0} ))" -le 12 ] ||
    fail "the XPS's colour under the transparent green is $xr,$xg,$xb, LibreOffice's $pr,$pg,$pb"
done

# Texts of the slide show the field's value.
for format in html mht rtf; do
  run_slidarex "$S/decks/picture.pptx" "$S/out/picture.$format"
  expect_eq 1 "$RC" "exit code for .$format"
  if [ $format = mht ]; then  # the page is a base64 part of the MIME message
    content=$(python3 -c '
import email, sys
message = email.message_from_binary_file(open(sys.argv[1], "rb"))
print("".join(p.get_payload(decode=True).decode() for p in message.walk() if p.get_content_type() == "text/html"))' \
      "$S/out/picture.mht")
  else
    content=$(cat "$S/out/picture.$format")
  fi
  expect_not_contains "$content" "number&gt;" "the .$format's text"
  expect_not_contains "$content" "<number>" "the .$format's text"
  expect_contains "$content" "Slide 1 of the deck" "the slide number in the .$format's text"
done
expect_contains "$(cat "$S/out/picture.html")" 'alt="Slide 1 of the deck"' "the web page's alternative text"

expect_no_leftovers "temporary files left"
finish
