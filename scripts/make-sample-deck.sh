#!/usr/bin/env bash
# Makes the sample deck that ships in samples/: four 16:9 slides with text, a picture, and one slide
# that advances on its own after 3 seconds (the others show for the default 5 seconds, so the video
# lasts 18 seconds). Written as a flat ODP document and saved as .odp by LibreOffice; the picture is
# drawn by ffmpeg.
#   scripts/make-sample-deck.sh [<output .odp>]     (default: samples/sample.odp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/samples/sample.odp}
case $out in /*) ;; *) out=$PWD/$out ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=480x270" -frames:v 1 "$work/picture.png"
picture=$(base64 -w 0 "$work/picture.png")

text_frame() {  # x y width height style text
  printf '<draw:frame draw:style-name="plain" svg:x="%s" svg:y="%s" svg:width="%s" svg:height="%s"><draw:text-box>' "$1" "$2" "$3" "$4"
  printf '<text:p text:style-name="%s">%s</text:p></draw:text-box></draw:frame>\n' "$5" "$6"
}

{
  cat <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm"
   fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="15.75cm"
   style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="bg" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#f4f1ea"/></style:style>
  <style:style style:name="timed" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#e3eef7" presentation:transition-type="automatic" presentation:duration="PT3S"/></style:style>
  <style:style style:name="plain" style:family="graphic"><style:graphic-properties draw:stroke="none"
   draw:fill="none"/></style:style>
  <style:style style:name="title" style:family="paragraph"><style:text-properties fo:font-size="40pt"
   fo:font-weight="bold" fo:color="#1d3557"/></style:style>
  <style:style style:name="body" style:family="paragraph"><style:text-properties fo:font-size="24pt"
   fo:color="#333333"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
EOF
  echo '<draw:page draw:name="Title" draw:style-name="bg" draw:master-page-name="Default">'
  text_frame 2cm 4.5cm 24cm 2.5cm title "Slidarex sample deck"
  text_frame 2cm 8cm 24cm 2cm body "Presentations to video, from the command line."
  echo '</draw:page>'
  echo '<draw:page draw:name="Text" draw:style-name="bg" draw:master-page-name="Default">'
  text_frame 2cm 1.5cm 24cm 2.5cm title "What happens"
  text_frame 2cm 5cm 24cm 1.5cm body "1. LibreOffice opens the deck, hidden and read-only."
  text_frame 2cm 7cm 24cm 1.5cm body "2. Each slide becomes a picture, 720 lines high."
  text_frame 2cm 9cm 24cm 1.5cm body "3. ffmpeg turns the pictures into a video."
  echo '</draw:page>'
  echo '<draw:page draw:name="Picture" draw:style-name="bg" draw:master-page-name="Default">'
  text_frame 2cm 1cm 24cm 2.5cm title "A picture"
  printf '<draw:frame draw:style-name="plain" svg:x="6.5cm" svg:y="4cm" svg:width="15cm" svg:height="8.44cm"><draw:image>'
  printf '<office:binary-data>%s</office:binary-data></draw:image></draw:frame>\n' "$picture"
  echo '</draw:page>'
  echo '<draw:page draw:name="Timed" draw:style-name="timed" draw:master-page-name="Default">'
  text_frame 2cm 4.5cm 24cm 2.5cm title "This slide has its own timing"
  text_frame 2cm 8cm 24cm 2cm body "It advances after 3 seconds; the others show for 5."
  echo '</draw:page>'
  echo ' </office:presentation></office:body>'
  echo '</office:document>'
} >"$work/sample.fodp"

# A private profile: never the user's own LibreOffice, and nothing left behind.
soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
  --convert-to odp --outdir "$work" "$work/sample.fodp" >"$work/soffice.log" 2>&1 ||
  { cat "$work/soffice.log" >&2; exit 1; }
[ -s "$work/sample.odp" ] || { echo "LibreOffice wrote no sample deck:" >&2; cat "$work/soffice.log" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
mv "$work/sample.odp" "$out"
echo "Sample deck: $out"
