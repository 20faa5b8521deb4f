#!/usr/bin/env bash
# Video benchmark: a 20-slide 16:9 deck (.pptx, every slide at the default 5 seconds) to MP4.
#   slidarex deck.pptx deck.mp4
# against the floor that a careful person would script by hand with the same tools and the same
# result (1280x720, the same durations, H.264/AAC with the transcoder's own settings):
#   soffice --convert-to pdf, pdftoppm to 1280x720 PNGs, one ffmpeg encode from a concat list.
# The two alternate, several runs each; the script prints every time, the medians and their ratio.
#   bench/video_bench.sh [<build folder with slidarex>] [<runs>]     (default: build/native, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-5}
slides=20
seconds=5
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] && [ -x "$bin/video.dll" ] ||
  { echo "build slidarex, slidarex-office and video.dll in $bin first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-video-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp
mkdir -p "$TMP"

# The decks: a title and two lines of text on each slide, and the sample's picture on every fifth.
# The still deck has nothing else; the moving deck fades into every slide over 1 s and brings in the
# title and the two lines one per click (three build steps a slide).
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=480x270" -frames:v 1 "$work/picture.png"
picture=$(base64 -w 0 "$work/picture.png")
write_deck() {  # <file> <moving: 0 or 1>
  local moving=$2 i p
  {
    cat <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"
 xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm"
   fo:page-height="15.75cm"/></style:page-layout>
  <style:style style:name="big" style:family="paragraph"><style:text-properties fo:font-size="36pt"/></style:style>
  <style:style style:name="fade" style:family="drawing-page"><style:drawing-page-properties smil:type="fade"
   smil:subtype="crossfade" presentation:transition-speed="fast"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
EOF
    for i in $(seq "$slides"); do
      if [ "$moving" = 1 ]; then
        echo "<draw:page draw:name=\"s$i\" draw:style-name=\"fade\" draw:master-page-name=\"Default\">"
      else
        echo "<draw:page draw:name=\"s$i\" draw:master-page-name=\"Default\">"
      fi
      echo "<draw:frame svg:x=\"2cm\" svg:y=\"1cm\" svg:width=\"24cm\" svg:height=\"2.5cm\"><draw:text-box>"
      echo "<text:p text:style-name=\"big\" xml:id=\"t$i\">Slide $i of $slides</text:p></draw:text-box></draw:frame>"
      echo "<draw:frame svg:x=\"2cm\" svg:y=\"5cm\" svg:width=\"11cm\" svg:height=\"6cm\"><draw:text-box>"
      echo "<text:p xml:id=\"a$i\">Point one of slide $i.</text:p>"
      echo "<text:p xml:id=\"b$i\">Point two, a little longer than the first.</text:p>"
      echo "</draw:text-box></draw:frame>"
      if [ $((i % 5)) -eq 0 ]; then
        echo "<draw:frame svg:x=\"14cm\" svg:y=\"5cm\" svg:width=\"12cm\" svg:height=\"6.75cm\"><draw:image>"
        echo "<office:binary-data>$picture</office:binary-data></draw:image></draw:frame>"
      fi
      if [ "$moving" = 1 ]; then
        echo '<anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">'
        for p in t a b; do
          echo "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\""
          echo " smil:fill=\"hold\" presentation:node-type=\"on-click\" presentation:preset-class=\"entrance\""
          echo " presentation:preset-id=\"ooo-entrance-appear\"><anim:set smil:begin=\"0s\" smil:dur=\"0.001s\""
          echo " smil:fill=\"hold\" smil:targetElement=\"$p$i\" smil:attributeName=\"visibility\""
          echo " smil:to=\"visible\"/></anim:par></anim:par></anim:par>"
        done
        echo '</anim:seq></anim:par>'
      fi
      echo "</draw:page>"
    done
    echo ' </office:presentation></office:body></office:document>'
  } >"$1"
}
write_deck "$work/deck.fodp" 0
write_deck "$work/moving.fodp" 1
soffice -env:UserInstallation="file://$work/make-profile" --headless --norestore --convert-to pptx \
  --outdir "$work" "$work/deck.fodp" "$work/moving.fodp" >/dev/null 2>&1
deck=$work/deck.pptx
[ -s "$deck" ] && [ -s "$work/moving.pptx" ] || { echo "LibreOffice did not make the decks" >&2; exit 1; }

now() { date +%s.%N; }

run_slidarex() {  # [deck] [output]
  local in=${1:-$deck} out=${2:-$work/slidarex.mp4}
  rm -f "$out"
  "$bin/slidarex" "$in" "$out" >"$work/slidarex.log" 2>&1 || true
  [ -s "$out" ] || { cat "$work/slidarex.log" >&2; exit 1; }
}

# The floor, by hand: one LibreOffice start (a fresh profile, as for a fresh user), the PDF rasterised
# at the video's size, one encode with every slide at its time.
run_floor() {
  local f=$work/floor
  rm -rf "$f" && mkdir -p "$f/png"
  soffice -env:UserInstallation="file://$f/profile" --headless --norestore --convert-to pdf \
    --outdir "$f" "$deck" >/dev/null 2>&1
  pdftoppm -png -scale-to-x 1280 -scale-to-y 720 "$f/deck.pdf" "$f/png/slide"
  {
    echo "ffconcat version 1.0"
    for png in "$f"/png/slide-*.png; do printf "file '%s'\nduration %s\n" "$png" "$seconds"; done
    printf "file '%s'\n" "$png"
  } >"$f/list.txt"
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$f/list.txt" \
    -f lavfi -i anullsrc=channel_layout=stereo:sample_rate=44100 -map 0:v -map 1:a \
    -vf "scale=1280:720,format=yuv420p,fps=30" -t $((slides * seconds)) \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 128k -movflags +faststart "$work/floor.mp4"
  [ -s "$work/floor.mp4" ] || { echo "the floor made no video" >&2; exit 1; }
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "deck: $slides slides, 16:9, $seconds s each ($((slides * seconds)) s of video); $runs runs each, alternating"
: >"$work/slidarex.times"
: >"$work/floor.times"
for run in $(seq "$runs"); do
  t0=$(now); run_slidarex; t1=$(now); run_floor; t2=$(now)
  a=$(awk -v x="$t0" -v y="$t1" 'BEGIN { print y - x }'); b=$(awk -v x="$t1" -v y="$t2" 'BEGIN { print y - x }')
  echo "$a" >>"$work/slidarex.times"
  echo "$b" >>"$work/floor.times"
  printf 'run %d: slidarex %.2f s, by hand %.2f s\n' "$run" "$a" "$b"
done
ms=$(median <"$work/slidarex.times")
mf=$(median <"$work/floor.times")
printf 'median: slidarex %.2f s, by hand %.2f s, ratio %.2f (target: under 1.5)\n' "$ms" "$mf" \
  "$(awk -v x="$ms" -v y="$mf" 'BEGIN { print x / y }')"
ffprobe -v error -show_entries format=duration:stream=codec_name,width,height -of csv=p=0 "$work/slidarex.mp4" |
  tr '\n' ' ' | sed 's/^/slidarex output: /'
echo

# The moving deck, on its own: 20 fades of 1 s and 60 build steps, 5 s a slide after its fade.
echo "moving deck: the same slides, a 1 s fade into each and three build steps a slide; $runs runs"
: >"$work/moving.times"
for run in $(seq "$runs"); do
  t0=$(now); run_slidarex "$work/moving.pptx" "$work/moving.mp4"; t1=$(now)
  awk -v x="$t0" -v y="$t1" 'BEGIN { print y - x }' >>"$work/moving.times"
  printf 'run %d: slidarex %.2f s\n' "$run" "$(tail -1 "$work/moving.times")"
done
mm=$(median <"$work/moving.times")
printf 'median: slidarex %.2f s for the moving deck, %.2f times the still deck by hand\n' "$mm" \
  "$(awk -v x="$mm" -v y="$mf" 'BEGIN { print x / y }')"
ffprobe -v error -show_entries format=duration:stream=codec_name,width,height -of csv=p=0 "$work/moving.mp4" |
  tr '\n' ' ' | sed 's/^/slidarex output: /'
echo
