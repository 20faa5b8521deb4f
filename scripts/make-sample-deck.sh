#!/usr/bin/env bash
# Makes the sample deck that ships in samples/: four 16:9 slides that show what the video plays.
#   1 "Slidarex sample deck"       5 s; its title flies in from the left over the first second, as a
#                                  spoken line starts (its narration, by espeak-ng)
#   2 "Bullets, one per click"     comes in with a 1 s fade; three bullets (a text box each) appear one per
#                                  click: 8 s in four equal shares, none of them shown in the first
#   3 "A picture that fades in"    comes in with a 1 s push from the right; the picture fades in over 1 s
#                                  at the click, then moves along a curved path to the right over 1.5 s:
#                                  6 s in two shares of 3 s
#   4 "Made by slidarex"           comes in with a 1 s wipe from the left; 4 s
# Every slide advances on its own, so the video lasts 5 + 1 + 8 + 1 + 6 + 1 + 4 = 26 seconds. The titles
# are title placeholders: the video's chapters are named by them. Written as a flat ODP document and
# saved as .odp by LibreOffice; the picture is drawn by ffmpeg, the narration spoken by espeak-ng and
# kept as a small MP3 inside the deck. Needs soffice, ffmpeg, espeak-ng, zip and unzip (Debian packages
# libreoffice-impress, ffmpeg, espeak-ng, zip, unzip; espeak-ng is installed by this script where apt-get
# can); the sample itself is committed, so only a change to it needs them.
#   scripts/make-sample-deck.sh [<output .odp>]     (default: samples/sample.odp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/samples/sample.odp}
case $out in /*) ;; *) out=$PWD/$out ;; esac
# espeak-ng speaks the narration; nothing else needs it, so it is installed here where it is missing.
if ! command -v espeak-ng >/dev/null && command -v apt-get >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing espeak-ng for the narration." >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends espeak-ng >&2 ||
    { $sudo apt-get update -q >&2 && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends espeak-ng >&2; }
fi
for tool in soffice ffmpeg espeak-ng zip unzip; do
  command -v "$tool" >/dev/null || { echo "make-sample-deck.sh needs $tool (see the top of the script)." >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/deck/Media"

ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=480x270" -frames:v 1 -q:v 4 "$work/deck/picture.jpg"
picture=$(base64 -w 0 "$work/deck/picture.jpg")
espeak-ng -v en-us -s 155 -w "$work/narration.wav" "Slidarex made this video from a presentation."
ffmpeg -nostdin -loglevel error -i "$work/narration.wav" -ac 1 -c:a libmp3lame -b:a 32k \
  "$work/deck/Media/narration.mp3"

text_frame() {  # x y width height paragraph-style text [id]
  printf '<draw:frame draw:style-name="plain" %ssvg:x="%s" svg:y="%s" svg:width="%s" svg:height="%s"><draw:text-box>' \
    "${7:+draw:id=\"$7\" xml:id=\"$7\" }" "$1" "$2" "$3" "$4"
  printf '<text:p text:style-name="%s">%s</text:p></draw:text-box></draw:frame>\n' "$5" "$6"
}

title() {  # text [id]: the slide's title placeholder
  title_at 1cm title "$1" "${2:-}"
}

title_at() {  # y paragraph-style text [id]: a title placeholder (LibreOffice keeps the class only with a
              # presentation style)
  printf '<draw:frame presentation:class="title" presentation:style-name="placeholder" %s' \
    "${4:+draw:id=\"$4\" xml:id=\"$4\" }"
  printf 'svg:x="2cm" svg:y="%s" svg:width="24cm" svg:height="2.5cm"><draw:text-box>' "$1"
  printf '<text:p text:style-name="%s">%s</text:p></draw:text-box></draw:frame>\n' "$2" "$3"
}

# on_click <preset> <target> [transition filter]: a main-sequence step that brings <target> in at a click.
on_click() {
  printf '<anim:par smil:begin="next"><anim:par smil:begin="0s"><anim:par smil:begin="0s" smil:fill="hold" '
  printf 'presentation:node-type="on-click" presentation:preset-class="entrance" presentation:preset-id="%s">' "$1"
  printf '<anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="%s" ' "$2"
  printf 'smil:attributeName="visibility" smil:to="visible"/>%s</anim:par></anim:par></anim:par>\n' "${3:-}"
}

# effect <node type> <class> <preset> <target> <animation>: one effect of a group.
effect() {
  printf '<anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="%s" presentation:preset-class="%s" ' "$1" "$2"
  printf 'presentation:preset-id="%s">' "$3"
  [ "$2" != entrance ] || printf '<anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="%s" smil:attributeName="visibility" smil:to="visible"/>' "$4"
  printf '%s</anim:par>' "$5"
}

main_sequence() {  # steps...
  printf '<anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">\n'
  printf '%s' "$@"
  printf '</anim:seq></anim:par>\n'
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
 xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"
 xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"
 xmlns:xml="http://www.w3.org/XML/1998/namespace"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm"
   fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="15.75cm"
   style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="first" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#f4f1ea" presentation:transition-type="automatic" presentation:duration="PT5S"/></style:style>
  <style:style style:name="fade" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#e3eef7" presentation:transition-type="automatic" presentation:duration="PT8S"
   smil:type="fade" smil:subtype="crossfade" smil:dur="1s" presentation:transition-speed="fast"/></style:style>
  <style:style style:name="push" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#fdf0d5" presentation:transition-type="automatic" presentation:duration="PT6S"
   smil:type="pushWipe" smil:subtype="fromRight" smil:dur="1s" presentation:transition-speed="fast"/></style:style>
  <style:style style:name="wipe" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
   draw:fill-color="#1d3557" presentation:transition-type="automatic" presentation:duration="PT4S"
   smil:type="barWipe" smil:subtype="leftToRight" smil:dur="1s" presentation:transition-speed="fast"/></style:style>
  <style:style style:name="plain" style:family="graphic"><style:graphic-properties draw:stroke="none"
   draw:fill="none"/></style:style>
  <style:style style:name="placeholder" style:family="presentation"><style:graphic-properties draw:stroke="none"
   draw:fill="none"/></style:style>
  <style:style style:name="title" style:family="paragraph"><style:text-properties fo:font-size="40pt"
   fo:font-weight="bold" fo:color="#1d3557"/></style:style>
  <style:style style:name="light" style:family="paragraph"><style:text-properties fo:font-size="40pt"
   fo:font-weight="bold" fo:color="#f4f1ea"/></style:style>
  <style:style style:name="body" style:family="paragraph"><style:text-properties fo:font-size="28pt"
   fo:color="#333333"/></style:style>
  <style:style style:name="note" style:family="paragraph"><style:text-properties fo:font-size="24pt"
   fo:color="#f4f1ea"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
EOF
  echo '<draw:page draw:name="Title" draw:style-name="first" draw:master-page-name="Default">'
  title "Slidarex sample deck" t1
  text_frame 2cm 6cm 24cm 2cm body "Presentations to video, from the command line."
  text_frame 2cm 9cm 24cm 2cm body "Listen: this slide has a narration."
  printf '<draw:frame draw:id="voice" xml:id="voice" svg:x="29cm" svg:y="13.25cm" svg:width="2cm" svg:height="2cm">'
  printf '<draw:plugin xlink:href="Media/narration.mp3" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad" '
  printf 'draw:mime-type="application/vnd.sun.star.media"/></draw:frame>\n'
  # With the slide: the narration plays and the title flies in from beyond the left edge.
  main_sequence "<anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\">$(
    effect with-previous media-call ooo-media-start voice '<anim:command smil:begin="0s" anim:command="play" smil:targetElement="voice"/>'
    effect with-previous entrance ooo-entrance-fly-in t1 '<anim:animate smil:dur="1s" smil:fill="hold" smil:targetElement="t1" smil:attributeName="x" smil:values="0-width/2;x" smil:keyTimes="0;1"/><anim:animate smil:dur="1s" smil:fill="hold" smil:targetElement="t1" smil:attributeName="y" smil:values="y;y" smil:keyTimes="0;1"/>'
  )</anim:par></anim:par>"
  echo '</draw:page>'

  echo '<draw:page draw:name="Bullets" draw:style-name="fade" draw:master-page-name="Default">'
  title "Bullets, one per click"
  text_frame 2cm 5cm 24cm 1.8cm body "• LibreOffice opens the deck, hidden." b1
  text_frame 2cm 7.5cm 24cm 1.8cm body "• Each state of a slide becomes a picture." b2
  text_frame 2cm 10cm 24cm 1.8cm body "• One ffmpeg run makes the video." b3
  main_sequence "$(on_click ooo-entrance-appear b1)" "$(on_click ooo-entrance-appear b2)" "$(on_click ooo-entrance-appear b3)"
  echo '</draw:page>'

  echo '<draw:page draw:name="Picture" draw:style-name="push" draw:master-page-name="Default">'
  title "A picture that fades in"
  printf '<draw:frame draw:id="pic" xml:id="pic" draw:style-name="plain" svg:x="7cm" svg:y="4.5cm" svg:width="14cm" svg:height="7.875cm"><draw:image>'
  printf '<office:binary-data>%s</office:binary-data></draw:image></draw:frame>\n' "$picture"
  # At the click the picture fades in; when that is done, it moves along a curve to the right.
  main_sequence "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\">$(
    effect on-click entrance ooo-entrance-fade-in pic '<anim:transitionFilter smil:dur="1s" smil:targetElement="pic" smil:type="fade" smil:subtype="crossfade"/>'
  )</anim:par><anim:par smil:begin=\"1s\">$(
    effect after-previous motion-path ooo-motionpath-curvy-right pic '<anim:animateMotion smil:dur="1.5s" smil:fill="hold" smil:targetElement="pic" svg:path="M 0 0 C 0.05 -0.2 0.15 0.2 0.2 0"/>'
  )</anim:par></anim:par>"
  echo '</draw:page>'

  echo '<draw:page draw:name="End" draw:style-name="wipe" draw:master-page-name="Default">'
  title_at 4.5cm light "Made by slidarex"
  text_frame 2cm 8cm 24cm 2cm note "slidarex samples/sample.odp sample.mp4"
  echo '</draw:page>'
  echo ' </office:presentation></office:body>'
  echo '</office:document>'
} >"$work/deck/sample.fodp"

# A private profile, home and temporary folder: never the user's own LibreOffice, and nothing left
# behind. The narration is linked relative to the flat document, and LibreOffice embeds it on saving.
HOME=$work TMPDIR=$work XDG_CONFIG_HOME=$work soffice -env:UserInstallation="file://$work/profile" --headless \
  --norestore --convert-to odp --outdir "$work" "$work/deck/sample.fodp" >"$work/soffice.log" 2>&1 ||
  { cat "$work/soffice.log" >&2; exit 1; }
[ -s "$work/sample.odp" ] || { echo "LibreOffice wrote no sample deck:" >&2; cat "$work/soffice.log" >&2; exit 1; }

# LibreOffice keeps the narration linked: it moves into the package, as a deck with embedded sound
# stores it (mimetype first and uncompressed, as the format asks).
mkdir "$work/package"
(cd "$work/package" && unzip -q "$work/sample.odp")
link=$(grep -o 'xlink:href="[^"]*narration\.mp3"' "$work/package/content.xml" | head -1 | sed 's/^xlink:href="//; s/"$//')
[ -n "$link" ] || { echo "The saved deck does not name its narration." >&2; exit 1; }
mkdir -p "$work/package/Media"
cp "$work/deck/Media/narration.mp3" "$work/package/Media/"
sed -i "s#xlink:href=\"$link\"#xlink:href=\"Media/narration.mp3\"#" "$work/package/content.xml"
sed -i 's#</manifest:manifest>#<manifest:file-entry manifest:full-path="Media/narration.mp3" manifest:media-type="audio/mpeg"/></manifest:manifest>#' \
  "$work/package/META-INF/manifest.xml"
rm "$work/sample.odp"
(cd "$work/package" && zip -q -X -0 "$work/sample.odp" mimetype && zip -q -X -r -9 "$work/sample.odp" . -x mimetype)
mkdir -p "$(dirname "$out")"
mv "$work/sample.odp" "$out"
echo "Sample deck: $out"
