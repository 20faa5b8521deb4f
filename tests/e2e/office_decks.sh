# Decks for the LibreOffice tests and benchmarks, made on the spot: a flat ODP XML written here,
# turned into .pptx/.ppt/.odp by LibreOffice itself with a private profile. Source it.

# The head of a flat ODP presentation: the XML declaration and the document element with the
# namespaces of shapes, text, styles and animations.
fodp_document_head() {
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
  echo ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
  echo ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
  echo ' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
  echo ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
  echo ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
  echo ' xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"'
  echo ' xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"'
  echo ' xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"'
  echo ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">'
}

# write_timed_fodp <file> <page width> <page height> <slide>...: a flat ODP deck, each slide
# "<text>:<advance>" where <advance> is "" (on click), an ODF duration (automatic), or "hidden".
# TITLE, where set, is the deck's title (XML text).
write_timed_fodp() {
  local file=$1 width=$2 height=$3 n=0 slide text advance props
  shift 3
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
    echo ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
    echo ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
    echo ' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
    echo ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
    echo ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
    echo ' xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"'
    echo ' xmlns:dc="http://purl.org/dc/elements/1.1/"'
    echo ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">'
    [ -z "${TITLE:-}" ] || echo "<office:meta><dc:title>$TITLE</dc:title></office:meta>"
    echo '<office:styles/><office:automatic-styles>'
    echo "<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:page-width=\"$width\""
    echo " fo:page-height=\"$height\" style:print-orientation=\"landscape\"/></style:page-layout>"
    for slide in "$@"; do
      n=$((n + 1)); advance=${slide#*:}
      case $advance in
        "") props='' ;;
        hidden) props='presentation:visibility="hidden"' ;;
        *) props="presentation:transition-type=\"automatic\" presentation:duration=\"$advance\"" ;;
      esac
      echo "<style:style style:name=\"dp$n\" style:family=\"drawing-page\"><style:drawing-page-properties $props/></style:style>"
    done
    echo '</office:automatic-styles><office:master-styles>'
    echo '<style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>'
    echo '<office:body><office:presentation>'
    n=0
    for slide in "$@"; do
      n=$((n + 1)); text=${slide%%:*}
      echo "<draw:page draw:name=\"p$n\" draw:style-name=\"dp$n\" draw:master-page-name=\"Default\">"
      echo "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"15cm\" svg:height=\"3cm\"><draw:text-box>"
      echo "<text:p>$text</text:p></draw:text-box></draw:frame></draw:page>"
    done
    echo '</office:presentation></office:body></office:document>'
  } >"$file"
}

# write_fodp <file> <slides> [label] [title]: a 16:9 deck whose slide N says "<label> slide N"; the
# title (XML text) goes into the deck's properties.
write_fodp() {
  local file=$1 slides=$2 label=${3:-Deck} i specs=()
  for ((i = 1; i <= slides; i++)); do specs+=("$label slide $i:"); done
  TITLE=${4:-} write_timed_fodp "$file" 28cm 15.75cm "${specs[@]}"
}

# write_fodg <file>: a flat drawing (Draw), which LibreOffice opens but which is no presentation.
write_fodg() {
  cat >"$1" <<'EOF2'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:body><office:drawing><draw:page draw:name="page1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Just a drawing.</text:p></draw:text-box></draw:frame></draw:page></office:drawing></office:body>
</office:document>
EOF2
}

# soffice_convert <format> <outdir> <files...>: LibreOffice's own conversion, with a throwaway profile.
soffice_convert() {
  local format=$1 outdir=$2; shift 2
  local profile
  profile=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-decks.XXXXXX")
  # Its home and temporary folder too: a deck with media has LibreOffice's sound output make folders there.
  HOME=$profile TMPDIR=$profile XDG_CONFIG_HOME=$profile XDG_RUNTIME_DIR= \
    soffice "-env:UserInstallation=file://$profile" --headless --norestore --convert-to "$format" \
    --outdir "$outdir" "$@" >/dev/null 2>&1
  local rc=$?
  rm -rf "$profile"
  return $rc
}

# pdf_pages <file>: the page count, or nothing.
pdf_pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

# write_motion_fodp <file>: a 16:9 deck that moves. Slides 1 to 4 fill the page with one colour each
# (red, blue, green, yellow) and advance after 2 s: 1 -> 2 fades over 1 s, 2 -> 3 pushes in from the
# bottom over 1 s, 3 -> 4 cuts. Slide 5 (4 s) brings in the three bullets of one text box (a list with
# red bullets), one paragraph per click.
write_motion_fodp() {
  local file=$1 i colour
  local colours=(ff0000 0000ff 00c000 ffff00)
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0" xmlns:xml="http://www.w3.org/XML/1998/namespace" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="cut" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT2S"/></style:style>
  <style:style style:name="fade" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT2S" smil:type="fade" smil:subtype="crossfade" smil:dur="1s" presentation:transition-speed="fast"/></style:style>
  <style:style style:name="push" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT2S" smil:type="pushWipe" smil:subtype="fromBottom" smil:dur="1s" presentation:transition-speed="fast"/></style:style>
  <style:style style:name="builds" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT4S"/></style:style>
HEAD
    for i in 0 1 2 3; do
      printf '  <style:style style:name="fill%d" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#%s" draw:stroke="none"/></style:style>\n' "$i" "${colours[$i]}"
    done
    cat <<'MID'
  <style:style style:name="big" style:family="paragraph"><style:text-properties fo:font-size="40pt" fo:color="#000000"/></style:style>
  <text:list-style style:name="bullets"><text:list-level-style-bullet text:level="1" text:bullet-char="●"><style:list-level-properties text:space-before="0.3cm" text:min-label-width="0.9cm"/><style:text-properties fo:font-family="OpenSymbol" fo:color="#c00000"/></text:list-level-style-bullet></text:list-style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
MID
    local pages=(cut fade push cut)
    for i in 0 1 2 3; do
      printf '  <draw:page draw:name="p%d" draw:style-name="%s" draw:master-page-name="Default"><draw:rect draw:style-name="fill%d" svg:x="0cm" svg:y="0cm" svg:width="28cm" svg:height="15.75cm"/></draw:page>\n' \
        "$((i + 1))" "${pages[$i]}" "$i"
    done
    printf '  <draw:page draw:name="p5" draw:style-name="builds" draw:master-page-name="Default">'
    printf '<draw:frame svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="10cm"><draw:text-box><text:list text:style-name="bullets">'
    for i in 1 2 3; do
      printf '<text:list-item><text:p text:style-name="big" xml:id="b%d">Bullet %d</text:p></text:list-item>' "$i" "$i"
    done
    printf '</text:list></draw:text-box></draw:frame>\n'
    printf '   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">\n'
    for i in 1 2 3; do
      printf '    <anim:par smil:begin="next"><anim:par smil:begin="0s"><anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="on-click" presentation:preset-class="entrance" presentation:preset-id="ooo-entrance-appear"><anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="b%d" smil:attributeName="visibility" smil:to="visible"/></anim:par></anim:par></anim:par>\n' "$i"
    done
    printf '   </anim:seq></anim:par>\n  </draw:page>\n'
    printf ' </office:presentation></office:body>\n</office:document>\n'
  } >"$file"
}

# write_sound_fodp <file> <tone> <narration> [movie]: a 16:9 deck (28 x 15.75 cm) with sound, the media
# linked by the hrefs given. Slide 1 (2 s) plays [movie] as it starts, in the rectangle 14 cm from the
# left and 1 cm from the top, 12 x 6.75 cm; slide 2 (3 s) plays <tone> as it starts; slide 3 (1 s)
# plays <narration> as it starts, which keeps the slide on screen for as long as the narration runs.
write_sound_fodp() {
  local file=$1 i
  local hrefs=("${4:-}" "$2" "$3") times=(2 3 1) places=('svg:x="14cm" svg:y="1cm" svg:width="12cm" svg:height="6.75cm"'
    'svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="4cm"' 'svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="4cm"')
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
HEAD
    for i in 0 1 2; do
      printf '  <style:style style:name="t%d" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT%dS"/></style:style>\n' "$i" "${times[$i]}"
    done
    cat <<'MID'
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
MID
    for i in 0 1 2; do
      printf '  <draw:page draw:name="p%d" draw:style-name="t%d" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="10cm" svg:width="24cm" svg:height="3cm"><draw:text-box><text:p>Slide %d</text:p></draw:text-box></draw:frame>\n' "$((i + 1))" "$i" "$((i + 1))"
      if [ -n "${hrefs[$i]}" ]; then
        printf '   <draw:frame draw:id="m%d" %s><draw:plugin xlink:href="%s" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad" draw:mime-type="application/vnd.sun.star.media"/></draw:frame>\n' "$i" "${places[$i]}" "${hrefs[$i]}"
        printf '   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence"><anim:par smil:begin="0s"><anim:par smil:begin="0s"><anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="with-previous" presentation:preset-class="media-call" presentation:preset-id="ooo-media-start"><anim:command smil:begin="0s" anim:command="play" smil:targetElement="m%d"/></anim:par></anim:par></anim:par></anim:seq></anim:par>\n' "$i"
      fi
      printf '  </draw:page>\n'
    done
    printf ' </office:presentation></office:body>\n</office:document>\n'
  } >"$file"
}

# write_transition_sound_fodp <file> <sound>: two 16:9 slides, the first for 2 s, the second coming in with
# a 1 s fade that plays <sound> (linked by that href) and staying for 3 s.
write_transition_sound_fodp() {
  cat >"$1" <<DECK
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="t1" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT2S"/></style:style>
  <style:style style:name="t2" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="PT3S" smil:type="fade" smil:subtype="crossfade" presentation:transition-speed="fast"><presentation:sound xlink:href="$2" xlink:type="simple" xlink:show="new" xlink:actuate="onRequest"/></style:drawing-page-properties></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="p1" draw:style-name="t1" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="10cm" svg:width="24cm" svg:height="3cm"><draw:text-box><text:p>Slide 1</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="p2" draw:style-name="t2" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="10cm" svg:width="24cm" svg:height="3cm"><draw:text-box><text:p>Slide 2</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body>
</office:document>
DECK
}

# embed_media <odp>: moves the linked .wav and .mp4 files of a deck that LibreOffice wrote into the package
# itself (its Media folder), as a deck with embedded sound is stored.
embed_media() {
  local odp=$1 work file name
  work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-embed.XXXXXX")
  (cd "$work" && unzip -q "$odp") || return 1
  mkdir -p "$work/Media"
  for file in $(grep -o 'xlink:href="[^"]*\.\(wav\|mp4\)"' "$work/content.xml" | sed 's/^xlink:href="//; s/"$//' | sort -u); do
    name=$(basename "$file")
    cp "$(dirname "$odp")/${file#../}" "$work/Media/$name" || return 1  # relative to the package
    sed -i "s#xlink:href=\"$file\"#xlink:href=\"Media/$name\"#g" "$work/content.xml"
    sed -i "s#</manifest:manifest>#<manifest:file-entry manifest:full-path=\"Media/$name\" manifest:media-type=\"application/vnd.sun.star.media\"/></manifest:manifest>#" \
      "$work/META-INF/manifest.xml"
  done
  rm -f "$odp"
  (cd "$work" && zip -q -X -0 "$odp" mimetype && zip -q -X -r "$odp" . -x mimetype)
  local rc=$?
  rm -rf "$work"
  return $rc
}

# write_fonts_fodp <file>: one 16:9 slide in the fonts that decks written by PowerPoint ask for, a line
# each, from the top: Calibri, Cambria, Arial, Times New Roman, Courier New, Calibri Light, Segoe UI,
# Century Gothic, and a Japanese line (Asian font Yu Gothic) at 11.5 to 13 cm from the top; then one line each of Arabic,
# Hebrew, Devanagari and Thai.
write_fonts_fodp() {
  local file=$1 i
  local fonts=("Calibri" "Cambria" "Arial" "Times New Roman" "Courier New" "Calibri Light" "Segoe UI" "Century Gothic")
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
HEAD
    for i in "${!fonts[@]}"; do
      printf '  <style:style style:name="f%d" style:family="paragraph"><style:text-properties style:font-name="%s" fo:font-family="%s" fo:font-size="20pt"/></style:style>\n' "$i" "${fonts[$i]}" "${fonts[$i]}"
    done
    cat <<'MID'
  <style:style style:name="ja" style:family="paragraph"><style:text-properties fo:font-family="Calibri" style:font-family-asian="Yu Gothic" fo:font-size="28pt" style:font-size-asian="28pt" fo:language="ja" fo:country="JP" style:language-asian="ja" style:country-asian="JP"/></style:style>
  <style:style style:name="ctl" style:family="paragraph"><style:text-properties fo:font-family="Calibri" style:font-family-complex="Arial" fo:font-size="16pt" style:font-size-complex="16pt"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="p1" draw:master-page-name="Default">
MID
    for i in "${!fonts[@]}"; do
      printf '   <draw:frame svg:x="1cm" svg:y="%scm" svg:width="26cm" svg:height="1.3cm"><draw:text-box><text:p text:style-name="f%d">%s: The quick brown fox jumps over the lazy dog</text:p></draw:text-box></draw:frame>\n' \
        "$(awk -v i="$i" 'BEGIN { printf "%.2f", 0.5 + 1.35 * i }')" "$i" "${fonts[$i]}"
    done
    cat <<'TAIL'
   <draw:frame svg:x="1cm" svg:y="11.5cm" svg:width="26cm" svg:height="1.5cm"><draw:text-box><text:p text:style-name="ja">日本語のテキストです</text:p></draw:text-box></draw:frame>
   <draw:frame svg:x="1cm" svg:y="13.5cm" svg:width="26cm" svg:height="1.5cm"><draw:text-box><text:p text:style-name="ctl">مرحبا שלום नमस्ते สวัสดี</text:p></draw:text-box></draw:frame>
  </draw:page>
 </office:presentation></office:body>
</office:document>
TAIL
  } >"$file"
}

# write_picture_fodp <file> <photo>: one 16:9 slide with <photo> (linked by that href) in the rectangle
# 1 cm from the left and top, 16 x 12 cm, half covered by a half-transparent green rectangle (10 to 22 cm
# across, 5 to 13 cm down), and a text "Slide <slide-number field> of the deck".
write_picture_fodp() {
  cat >"$1" <<DECK
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="see-through" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#00a000" draw:opacity="50%" draw:stroke="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="p1" draw:master-page-name="Default">
   <draw:frame svg:x="1cm" svg:y="1cm" svg:width="16cm" svg:height="12cm"><draw:image xlink:href="$2" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame>
   <draw:rect draw:style-name="see-through" svg:x="10cm" svg:y="5cm" svg:width="12cm" svg:height="8cm"/>
   <draw:frame svg:x="18cm" svg:y="1cm" svg:width="9cm" svg:height="2cm"><draw:text-box><text:p>Slide <text:page-number>1</text:page-number> of the deck</text:p></draw:text-box></draw:frame>
  </draw:page>
 </office:presentation></office:body>
</office:document>
DECK
}

# write_rich_fodp <file> <slides> <label> <picture>: a 16:9 deck of the kinds of slides real decks mix,
# in turn: a title with bullets, <picture> (linked by that href; LibreOffice embeds it when it saves
# another format) with a caption, a table of 4 x 5 cells, and a bar chart of its own data. Slide N says
# "<label> slide N".
write_rich_fodp() {
  local file=$1 slides=$2 label=$3 picture=$4 i r
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout></office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
HEAD
    for ((i = 1; i <= slides; i++)); do
      printf '  <draw:page draw:name="p%d" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="2cm"><draw:text-box><text:p>%s slide %d</text:p></draw:text-box></draw:frame>\n' "$i" "$label" "$i"
      case $((i % 4)) in
        1) printf '   <draw:frame svg:x="2cm" svg:y="4cm" svg:width="24cm" svg:height="10cm"><draw:text-box><text:list><text:list-item><text:p>The first point of slide %d, long enough to wrap once at this width and size of text</text:p></text:list-item><text:list-item><text:p>A second point</text:p></text:list-item><text:list-item><text:p>A third point with a number: %d</text:p></text:list-item></text:list></draw:text-box></draw:frame>\n' "$i" $((i * 37)) ;;
        2) printf '   <draw:frame svg:x="2cm" svg:y="4cm" svg:width="14cm" svg:height="10.5cm"><draw:image xlink:href="%s" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame><draw:frame svg:x="17cm" svg:y="4cm" svg:width="9cm" svg:height="4cm"><draw:text-box><text:p>A picture and its caption</text:p></draw:text-box></draw:frame>\n' "$picture" ;;
        3)
          printf '   <draw:frame svg:x="2cm" svg:y="4cm" svg:width="24cm" svg:height="10cm"><table:table><table:table-column table:number-columns-repeated="4"/>'
          for ((r = 1; r <= 5; r++)); do
            printf '<table:table-row><table:table-cell><text:p>Row %d</text:p></table:table-cell><table:table-cell><text:p>%d</text:p></table:table-cell><table:table-cell><text:p>%d</text:p></table:table-cell><table:table-cell><text:p>%d%%</text:p></table:table-cell></table:table-row>' \
              "$r" $((r * i)) $((r * 13 + i)) $(((r * 7 + i) % 100))
          done
          printf '</table:table></draw:frame>\n' ;;
        0)
          printf '   <draw:frame svg:x="4cm" svg:y="4cm" svg:width="20cm" svg:height="11cm"><draw:object><office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2"><office:body><office:chart><chart:chart svg:width="20cm" svg:height="11cm" chart:class="chart:bar"><chart:plot-area table:cell-range-address="local-table.A1:C5" chart:data-source-has-labels="both"><chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories table:cell-range-address="local-table.A2:A5"/></chart:axis><chart:axis chart:dimension="y" chart:name="primary-y"/><chart:series chart:values-cell-range-address="local-table.B2:B5" chart:label-cell-address="local-table.B1"/><chart:series chart:values-cell-range-address="local-table.C2:C5" chart:label-cell-address="local-table.C1"/></chart:plot-area>'
          printf '<table:table table:name="local-table"><table:table-header-columns><table:table-column/></table:table-header-columns><table:table-columns><table:table-column table:number-columns-repeated="2"/></table:table-columns><table:table-header-rows><table:table-row><table:table-cell/><table:table-cell office:value-type="string"><text:p>This year</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Last year</text:p></table:table-cell></table:table-row></table:table-header-rows><table:table-rows>'
          for r in 1 2 3 4; do
            printf '<table:table-row><table:table-cell office:value-type="string"><text:p>Q%d</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p></table:table-cell></table:table-row>' \
              "$r" $((r * 10 + i)) $((r * 10 + i)) $((40 - r * 5 + i)) $((40 - r * 5 + i))
          done
          printf '</table:table-rows></table:table></chart:chart></office:chart></office:body></office:document></draw:object></draw:frame>\n' ;;
      esac
      printf '  </draw:page>\n'
    done
    printf ' </office:presentation></office:body>\n</office:document>\n'
  } >"$file"
}

# write_effects_fodp <file>: a 16:9 deck (28 x 15.75 cm) of 3 s slides on light blue, each with one
# red shape and one effect of 1 s that starts with the slide: 1 a fly-in from the bottom, 2 a motion
# path 7 cm to the right, 3 a wipe in from the left, 4 a zoom in, 5 a spin by 90 degrees (of a bar
# 8 x 2 cm), 6 a fly-out to the bottom, 7 a wipe out, 8 a zoom out, 9 a change of fill colour to
# blue (which the video does not draw). Every other shape is a 4 x 4 cm square at 12 cm from the
# left, 6 cm from the top. Slide 10 has a text box of two paragraphs, a black one shown from the start
# and a red one that flies in from the bottom.
write_effects_fodp() {
  local file=$1 i
  local show='<anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="s" smil:attributeName="visibility" smil:to="visible"/>'
  local hide='<anim:set smil:begin="0.999s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="s" smil:attributeName="visibility" smil:to="hidden"/>'
  local effects=(
    "entrance|ooo-entrance-fly-in|$show<anim:animate smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"x\" smil:values=\"x;x\" smil:keyTimes=\"0;1\"/><anim:animate smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"y\" smil:values=\"1+height/2;y\" smil:keyTimes=\"0;1\"/>"
    "motion-path|ooo-motionpath-right|<anim:animateMotion smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" svg:path=\"M 0 0 L 0.25 0\" presentation:path=\"M 0 0 L 0.25 0\"/>"
    "entrance|ooo-entrance-wipe|$show<anim:transitionFilter smil:dur=\"1s\" smil:targetElement=\"s\" smil:type=\"barWipe\" smil:subtype=\"leftToRight\"/>"
    "entrance|ooo-entrance-zoom|$show<anim:animate smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"width\" smil:values=\"0;width\" smil:keyTimes=\"0;1\"/><anim:animate smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"height\" smil:values=\"0;height\" smil:keyTimes=\"0;1\"/>"
    "emphasis|ooo-emphasis-spin|<anim:animateTransform smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:by=\"90\" svg:type=\"rotate\"/>"
    "exit|ooo-exit-fly-out|<anim:animate smil:dur=\"1s\" smil:targetElement=\"s\" smil:attributeName=\"x\" smil:values=\"x;x\" smil:keyTimes=\"0;1\"/><anim:animate smil:dur=\"1s\" smil:targetElement=\"s\" smil:attributeName=\"y\" smil:values=\"y;1+height/2\" smil:keyTimes=\"0;1\"/>$hide"
    "exit|ooo-exit-wipe|<anim:transitionFilter smil:dur=\"1s\" smil:targetElement=\"s\" smil:type=\"barWipe\" smil:subtype=\"leftToRight\" smil:mode=\"out\"/>$hide"
    "exit|ooo-exit-zoom|<anim:animate smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"width\" smil:values=\"width;0\" smil:keyTimes=\"0;1\"/><anim:animate smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"height\" smil:values=\"height;0\" smil:keyTimes=\"0;1\"/>$hide"
    "emphasis|ooo-emphasis-fill-color|<anim:animateColor smil:dur=\"1s\" smil:fill=\"hold\" smil:targetElement=\"s\" smil:attributeName=\"fill-color\" smil:to=\"#0000ff\" anim:color-interpolation=\"rgb\" anim:color-interpolation-direction=\"clockwise\"/>"
  )
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0" xmlns:xml="http://www.w3.org/XML/1998/namespace" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="slide" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#c0d0ff" draw:background-size="full" presentation:transition-type="automatic" presentation:duration="PT3S"/></style:style>
  <style:style style:name="red" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:stroke="none"/></style:style>
  <style:style style:name="black-text" style:family="paragraph"><style:text-properties fo:font-size="40pt" fo:color="#000000"/></style:style>
  <style:style style:name="red-text" style:family="paragraph"><style:text-properties fo:font-size="60pt" fo:font-weight="bold" fo:color="#ff0000"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
HEAD
    for i in "${!effects[@]}"; do
      local class=${effects[$i]%%|*} rest=${effects[$i]#*|}
      local preset=${rest%%|*} nodes=${rest#*|} id="s$((i + 1))" place='svg:x="12cm" svg:y="6cm" svg:width="4cm" svg:height="4cm"'
      [ "$class" = emphasis ] && place='svg:x="10cm" svg:y="7cm" svg:width="8cm" svg:height="2cm"'
      nodes=${nodes//targetElement=\"s\"/targetElement=\"$id\"}
      printf '  <draw:page draw:name="p%d" draw:style-name="slide" draw:master-page-name="Default"><draw:rect draw:style-name="red" draw:id="%s" xml:id="%s" %s/>\n' "$((i + 1))" "$id" "$id" "$place"
      printf '   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence"><anim:par smil:begin="0s"><anim:par smil:begin="0s"><anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="with-previous" presentation:preset-class="%s" presentation:preset-id="%s">%s</anim:par></anim:par></anim:par></anim:seq></anim:par>\n  </draw:page>\n' "$class" "$preset" "$nodes"
    done
    local fly=${effects[0]#*|}
    fly=${fly#*|}
    fly=${fly//targetElement=\"s\"/targetElement=\"q2\"}
    printf '  <draw:page draw:name="p10" draw:style-name="slide" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="8cm"><draw:text-box><text:p text:style-name="black-text">Shown from the start</text:p><text:p text:style-name="red-text" xml:id="q2">Flying in</text:p></draw:text-box></draw:frame>\n'
    printf '   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence"><anim:par smil:begin="0s"><anim:par smil:begin="0s"><anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="with-previous" presentation:preset-class="entrance" presentation:preset-id="ooo-entrance-fly-in">%s</anim:par></anim:par></anim:par></anim:seq></anim:par>\n  </draw:page>\n' "$fly"
    printf ' </office:presentation></office:body>\n</office:document>\n'
  } >"$file"
}

# write_fidelity_fodp <file>: a 16:9 deck (28 x 15.75 cm) on a dark blue ground whose every slide holds
# a moment that a video gets wrong easily; slides with a click have no time of their own (the default
# 5 s: the click at 2.5 s), the others 3 s.
#  1 a red 8 x 8 cm square at 10 cm, 4 cm shrinks to 10% in 1 s (a scale by -0.9)
#  2 two white paragraphs (40 pt) in a box at 2 cm, 2 cm; the second fades in at the click
#  3 the same box: the second paragraph shown, the first peeks in from the bottom over 2 s
#  4 a red 8 x 2 cm bar at 4 cm, 7 cm turns once round in 1 s; then a red 4 x 4 cm square at 20 cm, 6 cm
#    fades in over 1 s
#  5 a red 4 x 4 cm square at 4 cm, 6 cm moves 7 cm to the right in 1 s and stays there
#  6 comes in with a 1 s fade; a red 4 x 4 cm square at 12 cm, 6 cm wipes in at the click
#  7 a red bar 60 cm wide (more than twice the slide), 3 cm high at -40 cm, 6 cm moves 2.8 cm right in 1 s
#  8 a red 8 x 8 cm square at 10 cm, 4 cm shrinks to 10% in 1 s; at the click it fades out in 1 s
#  9 a group of two red 4 x 4 cm squares at 6 cm, 6 cm and 18 cm, 6 cm fades out at the click
# 10 a red square that a click on it would turn (a trigger, which the video leaves out)
write_fidelity_fodp() {
  local file=$1
  local fade_in='<anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="T" smil:attributeName="visibility" smil:to="visible"/><anim:transitionFilter smil:dur="1s" smil:targetElement="T" smil:type="fade" smil:subtype="crossfade"/>'
  local fade_out='<anim:transitionFilter smil:dur="1s" smil:targetElement="T" smil:type="fade" smil:subtype="crossfade" smil:mode="out"/><anim:set smil:begin="0.999s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="T" smil:attributeName="visibility" smil:to="hidden"/>'
  # effect <node-type> <class> <preset> <nodes> <target> [begin]: one effect in a group of its own
  effect() {
    local nodes=${4//targetElement=\"T\"/targetElement=\"$5\"}
    printf '<anim:par smil:begin="%s" smil:fill="hold"><anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="%s" presentation:preset-class="%s" presentation:preset-id="%s">%s</anim:par></anim:par>' \
      "${6:-0s}" "$1" "$2" "$3" "$nodes"
  }
  # sequence <click group>...: the main sequence, each argument one click group
  sequence() {
    printf '<anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">'
    local group
    for group in "$@"; do printf '<anim:par smil:begin="%s">%s</anim:par>' "$( [[ $group == *on-click* ]] && echo indefinite || echo 0s)" "$group"; done
    printf '</anim:seq></anim:par>\n'
  }
  rect() { printf '<draw:rect draw:style-name="red" draw:id="%s" xml:id="%s" svg:x="%s" svg:y="%s" svg:width="%s" svg:height="%s"/>' "$@"; }
  page() { printf '  <draw:page draw:name="p%s" draw:style-name="%s" draw:master-page-name="Default">' "$1" "$2"; }
  words() {  # <first id> <second id>
    printf '<draw:frame svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="8cm"><draw:text-box><text:p text:style-name="white" xml:id="%s">First line</text:p><text:p text:style-name="white" xml:id="%s">Second line</text:p></draw:text-box></draw:frame>' "$1" "$2"
  }
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0" xmlns:xml="http://www.w3.org/XML/1998/namespace" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="timed" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#203050" draw:background-size="full" presentation:transition-type="automatic" presentation:duration="PT3S"/></style:style>
  <style:style style:name="clicked" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#203050" draw:background-size="full"/></style:style>
  <style:style style:name="faded" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#203050" draw:background-size="full" smil:type="fade" smil:subtype="crossfade" smil:dur="1s" presentation:transition-speed="fast"/></style:style>
  <style:style style:name="red" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:stroke="none"/></style:style>
  <style:style style:name="white" style:family="paragraph"><style:text-properties fo:font-size="40pt" fo:color="#ffffff"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
HEAD
    # (by -0.9: LibreOffice writes -0.95 into a .pptx as 5000.00000000001, which it then reads as -1)
    local shrink90='<anim:animateTransform smil:dur="1s" smil:fill="hold" smil:targetElement="T" smil:by="-0.9,-0.9" svg:type="scale"/>'
    local spin='<anim:animateTransform smil:dur="1s" smil:fill="hold" smil:targetElement="T" smil:by="90" svg:type="rotate"/>'
    local peek='<anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="T" smil:attributeName="visibility" smil:to="visible"/><anim:transitionFilter smil:dur="2s" smil:targetElement="T" smil:type="slideWipe" smil:subtype="fromBottom"/>'
    local wipe='<anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="T" smil:attributeName="visibility" smil:to="visible"/><anim:transitionFilter smil:dur="1s" smil:targetElement="T" smil:type="barWipe" smil:subtype="leftToRight"/>'
    path() { printf '<anim:animateMotion smil:dur="1s" smil:fill="hold" smil:targetElement="T" svg:path="M 0 0 L %s 0"/>' "$1"; }
    page 1 timed; rect a1 a1 10cm 4cm 8cm 8cm
    sequence "$(effect with-previous emphasis ooo-emphasis-grow-and-shrink "$shrink90" a1)"; echo '  </draw:page>'
    page 2 clicked; words b1 b2
    sequence "$(effect on-click entrance ooo-entrance-fade "$fade_in" b2)"; echo '  </draw:page>'
    page 3 timed; words c1 c2
    sequence "$(effect with-previous entrance ooo-entrance-peek-in "$peek" c1)"; echo '  </draw:page>'
    page 4 timed; rect d1 d1 4cm 7cm 8cm 2cm; rect d2 d2 20cm 6cm 4cm 4cm
    sequence "$(effect with-previous emphasis ooo-emphasis-spin "${spin//by=\"90\"/by=\"360\"}" d1)$(effect after-previous entrance ooo-entrance-fade "$fade_in" d2 1s)"
    echo '  </draw:page>'
    page 5 timed; rect e1 e1 4cm 6cm 4cm 4cm
    sequence "$(effect with-previous other ooo-motionpath-right "$(path 0.25)" e1)"; echo '  </draw:page>'
    page 6 faded; rect f1 f1 12cm 6cm 4cm 4cm
    sequence "$(effect on-click entrance ooo-entrance-wipe "$wipe" f1)"; echo '  </draw:page>'
    page 7 timed; rect g1 g1 -40cm 6cm 60cm 3cm
    sequence "$(effect with-previous other ooo-motionpath-right "$(path 0.1)" g1)"; echo '  </draw:page>'
    page 8 clicked; rect h1 h1 10cm 4cm 8cm 8cm
    sequence "$(effect with-previous emphasis ooo-emphasis-grow-and-shrink "$shrink90" h1)" "$(effect on-click exit ooo-exit-fade-out "$fade_out" h1)"
    echo '  </draw:page>'
    page 9 clicked
    printf '<draw:g draw:id="i1" xml:id="i1">%s%s</draw:g>' "$(rect i2 i2 6cm 6cm 4cm 4cm)" "$(rect i3 i3 18cm 6cm 4cm 4cm)"
    sequence "$(effect on-click exit ooo-exit-fade-out "$fade_out" i1)"; echo '  </draw:page>'
    page 10 timed; rect j1 j1 12cm 6cm 4cm 4cm
    printf '<anim:par presentation:node-type="timing-root"><anim:seq smil:begin="j1.click" smil:end="j1.click" presentation:node-type="interactive-sequence">%s</anim:seq></anim:par>\n' \
      "$(effect on-click emphasis ooo-emphasis-spin "${spin//targetElement=\"T\"/targetElement=\"j1\"}" j1)"
    echo '  </draw:page>'
    printf ' </office:presentation></office:body>\n</office:document>\n'
  } >"$file"
}
