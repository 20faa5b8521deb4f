#!/usr/bin/env bash
# Video benchmark: a 20-slide 16:9 deck (.pptx, every slide at the default 5 seconds) to MP4.
#   slidarex deck.pptx deck.mp4
# against the floor that a careful person would script by hand with the same tools and the same
# result (1280x720, the same durations, H.264/AAC with the transcoder's own settings, the same silent
# stereo 44.1 kHz AAC track at 128 kb/s):
#   soffice --convert-to pdf, pdftoppm to 1280x720 PNGs, one ffmpeg encode from a concat list.
# Then the moving deck (a 1 s fade into every slide, three build steps a slide: the title flies in,
# the two paragraphs of a text box come in one by one; on every fifth slide a fourth step moves the
# picture along a path) against the same floor with the fades: one ffmpeg encode of the PNGs through a
# chain of xfade filters (the floor draws no builds).
# slidarex and the floors alternate, several runs each; the script prints every time, the medians and
# their ratios, and then checks the look: a frame of the MP4 against LibreOffice's own picture of the
# slide (SSIM), a constant 30 fps in the MP4, and the WMV that slidarex writes on the way (WMV2 and
# WMA2 in ASF, its length, its first frame at 0, a new picture at each slide's time).
# Last, the cost of a larger picture: both decks through slidarex alone at 720 and at 1080 lines
# (SLIDAREX_VIDEO_HEIGHT), alternating, the medians of their times and the MP4s' sizes.
#   bench/video_bench.sh [<build folder with slidarex>] [<runs>] [heights|ratios]   (default: build/native, 5)
# With "heights" it runs only that last part; with "ratios" everything but that part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_lib.sh"
source "$root/tests/e2e/office_decks.sh"
bin=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-5}
part=${3:-all}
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
# title and the two lines (paragraphs of one text box) one per click (three build steps a slide).
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=480x270" -frames:v 1 "$work/picture.png"
picture=$(base64 -w 0 "$work/picture.png")
write_deck() {  # <file> <moving: 0 or 1>
  local moving=$2 i p
  {
    fodp_document_head
    cat <<'EOF'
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
      # The title is a shape of its own; the two points are the paragraphs of one text box.
      echo "<draw:frame draw:id=\"t$i\" xml:id=\"t$i\" svg:x=\"2cm\" svg:y=\"1cm\" svg:width=\"24cm\" svg:height=\"2.5cm\">"
      echo "<draw:text-box><text:p text:style-name=\"big\">Slide $i of $slides</text:p></draw:text-box></draw:frame>"
      echo "<draw:frame svg:x=\"2cm\" svg:y=\"5cm\" svg:width=\"11cm\" svg:height=\"4.5cm\"><draw:text-box>"
      echo "<text:p xml:id=\"a$i\">Point one of slide $i.</text:p>"
      echo "<text:p xml:id=\"b$i\">Point two, a little longer than the first.</text:p></draw:text-box></draw:frame>"
      if [ $((i % 5)) -eq 0 ]; then
        echo "<draw:frame draw:id=\"p$i\" xml:id=\"p$i\" svg:x=\"14cm\" svg:y=\"5cm\" svg:width=\"12cm\" svg:height=\"6.75cm\"><draw:image>"
        echo "<office:binary-data>$picture</office:binary-data></draw:image></draw:frame>"
      fi
      if [ "$moving" = 1 ]; then
        echo '<anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">'
        for p in t a b; do
          echo "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\""
          echo " smil:fill=\"hold\" presentation:node-type=\"on-click\" presentation:preset-class=\"entrance\""
          if [ $p = t ]; then  # the title flies in from the bottom
            echo " presentation:preset-id=\"ooo-entrance-fly-in\"><anim:set smil:begin=\"0s\" smil:dur=\"0.001s\""
            echo " smil:fill=\"hold\" smil:targetElement=\"$p$i\" smil:attributeName=\"visibility\" smil:to=\"visible\"/>"
            echo "<anim:animate smil:dur=\"0.5s\" smil:fill=\"hold\" smil:targetElement=\"$p$i\" smil:attributeName=\"y\""
            echo " smil:values=\"1+height/2;y\" smil:keyTimes=\"0;1\"/></anim:par></anim:par></anim:par>"
            continue
          fi
          echo " presentation:preset-id=\"ooo-entrance-appear\"><anim:set smil:begin=\"0s\" smil:dur=\"0.001s\""
          echo " smil:fill=\"hold\" smil:targetElement=\"$p$i\" smil:attributeName=\"visibility\""
          echo " smil:to=\"visible\"/></anim:par></anim:par></anim:par>"
        done
        if [ $((i % 5)) -eq 0 ]; then  # the picture moves along a path, on a click of its own
          echo "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\""
          echo " smil:fill=\"hold\" presentation:node-type=\"on-click\" presentation:preset-class=\"motion-path\""
          echo " presentation:preset-id=\"ooo-motionpath-left\"><anim:animateMotion smil:dur=\"1s\" smil:fill=\"hold\""
          echo " smil:targetElement=\"p$i\" svg:path=\"M 0 0 L -0.05 0.1\"/></anim:par></anim:par></anim:par>"
        fi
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
# VIDEO_BENCH_DECKS=<folder>: only write the decks there (the likeness benchmark plays the moving one)
[ -z "${VIDEO_BENCH_DECKS:-}" ] || { cp "$deck" "$work/moving.pptx" "$VIDEO_BENCH_DECKS/"; exit 0; }


run_slidarex() {  # [deck] [output]
  local in=${1:-$deck} out=${2:-$work/slidarex.mp4}
  rm -f "$out"
  "$bin/slidarex" "$in" "$out" >"$work/slidarex.log" 2>&1 || true
  [ -s "$out" ] || { cat "$work/slidarex.log" >&2; exit 1; }
}

# By hand, the pictures: one LibreOffice start (a fresh profile, as for a fresh user) writes the PDF,
# rasterised at the video's size into <folder>/png/slide-NN.png.
slide_pngs() {  # <deck> <folder>
  local f=$2 name
  name=$(basename "${1%.*}")
  rm -rf "$f" && mkdir -p "$f/png"
  soffice -env:UserInstallation="file://$f/profile" --headless --norestore --convert-to pdf \
    --outdir "$f" "$1" >/dev/null 2>&1
  pdftoppm -png -scale-to-x 1280 -scale-to-y 720 "$f/$name.pdf" "$f/png/slide"
}

# The floor, by hand: the pictures, one encode with every slide at its time.
run_floor() {
  local f=$work/floor
  slide_pngs "$deck" "$f"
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

# The moving floor: the same PNGs, each slide 5 s after a 1 s fade from the one before (none before the
# first), one encode. Each picture is decoded once and repeated by the loop filter (looping the input
# instead decodes the PNG again for every frame and takes a quarter longer).
run_moving_floor() {
  local f=$work/moving-floor graph= last=0 i offset length
  local inputs=()
  slide_pngs "$work/moving.pptx" "$f"
  local pngs=("$f"/png/slide-*.png)
  for ((i = 0; i < slides; i++)); do
    # On screen: its fade in (1 s, not for the first), its 5 s, its fade out (1 s, not for the last).
    length=$((seconds + (i > 0) + (i < slides - 1)))
    inputs+=(-i "${pngs[i]}")
    graph+="[$i]format=yuv420p,loop=loop=$((length * 30 - 1)):size=1,settb=1/30,setpts=N[p$i];"
  done
  for ((i = 1; i < slides; i++)); do
    offset=$((seconds + (i - 1) * (seconds + 1)))
    graph+="[$( ((i == 1)) && echo p0 || echo "x$last")][p$i]xfade=transition=fade:duration=1:offset=$offset[x$i];"
    last=$i
  done
  graph+="[x$last]format=yuv420p[v]"
  ffmpeg -nostdin -loglevel error -y "${inputs[@]}" -f lavfi -i anullsrc=channel_layout=stereo:sample_rate=44100 \
    -filter_complex "$graph" -map "[v]" -map "$slides:a" -t $((slides * seconds + slides - 1)) \
    -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 128k -movflags +faststart "$work/moving-floor.mp4"
  [ -s "$work/moving-floor.mp4" ] || { echo "the moving floor made no video" >&2; exit 1; }
}


seconds_between() { awk -v x="$1" -v y="$2" 'BEGIN { print y - x }'; }
timed() {  # <times file> <command...>
  local t0 t1
  t0=$(now); "${@:2}"; t1=$(now)
  seconds_between "$t0" "$t1" >>"$work/$1.times"
}
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }
length_of() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

# 720 against 1080 lines: the same decks, slidarex alone, alternating; each run's time and the MP4's size.
compare_heights() {
  local run lines kind
  echo "720 against 1080 lines: both decks, $runs runs each, alternating; load $(cut -d' ' -f1 /proc/loadavg) at the start"
  for run in $(seq "$runs"); do
    for lines in 720 1080; do
      for kind in still moving; do
        [ -e "$work/$kind-$lines.times" ] || : >"$work/$kind-$lines.times"
        SLIDAREX_VIDEO_HEIGHT=$lines timed "$kind-$lines" run_slidarex \
          "$([ $kind = still ] && echo "$deck" || echo "$work/moving.pptx")" "$work/$kind-$lines.mp4"
      done
    done
    printf 'run %d: still %.2f s at 720, %.2f s at 1080; moving %.2f s at 720, %.2f s at 1080 (load %s)\n' "$run" \
      "$(tail -1 "$work/still-720.times")" "$(tail -1 "$work/still-1080.times")" \
      "$(tail -1 "$work/moving-720.times")" "$(tail -1 "$work/moving-1080.times")" "$(cut -d' ' -f1 /proc/loadavg)"
  done
  for kind in still moving; do
    printf 'median, %s deck: %.2f s at 720 lines (%s, %d kB), %.2f s at 1080 lines (%s, %d kB), time x%s, size x%s\n' \
      "$kind" "$(median <"$work/$kind-720.times")" \
      "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/$kind-720.mp4")" \
      $(($(stat -c %s "$work/$kind-720.mp4") / 1024)) "$(median <"$work/$kind-1080.times")" \
      "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/$kind-1080.mp4")" \
      $(($(stat -c %s "$work/$kind-1080.mp4") / 1024)) \
      "$(ratio "$(median <"$work/$kind-1080.times")" "$(median <"$work/$kind-720.times")")" \
      "$(ratio "$(stat -c %s "$work/$kind-1080.mp4")" "$(stat -c %s "$work/$kind-720.mp4")")"
  done
}
if [ "$part" = heights ]; then
  compare_heights
  exit 0
fi

echo "still deck: $slides slides, 16:9, $seconds s each ($((slides * seconds)) s of video)"
echo "moving deck: the same slides, a 1 s fade into each and three build steps a slide ($((slides * seconds + slides - 1)) s)"
echo "$runs runs each, alternating; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg) at the start"
for name in slidarex floor moving moving-floor; do : >"$work/$name.times"; done
for run in $(seq "$runs"); do
  timed slidarex run_slidarex
  timed floor run_floor
  timed moving run_slidarex "$work/moving.pptx" "$work/moving.mp4"
  timed moving-floor run_moving_floor
  printf 'run %d: still: slidarex %.2f s, by hand %.2f s; moving: slidarex %.2f s, by hand %.2f s\n' "$run" \
    "$(tail -1 "$work/slidarex.times")" "$(tail -1 "$work/floor.times")" \
    "$(tail -1 "$work/moving.times")" "$(tail -1 "$work/moving-floor.times")"
done
ms=$(median <"$work/slidarex.times"); mf=$(median <"$work/floor.times")
mm=$(median <"$work/moving.times"); mmf=$(median <"$work/moving-floor.times")
printf 'median, still deck:  slidarex %.2f s, by hand %.2f s, ratio %s (target: at most 0.9)\n' "$ms" "$mf" "$(ratio "$ms" "$mf")"
printf 'median, moving deck: slidarex %.2f s, by hand %.2f s, ratio %s (target: at most 1.2)\n' "$mm" "$mmf" "$(ratio "$mm" "$mmf")"
printf 'lengths: still %.2f s (by hand %.2f s), moving %.2f s (by hand %.2f s); sizes: still %d kB (by hand %d kB)\n' \
  "$(length_of "$work/slidarex.mp4")" "$(length_of "$work/floor.mp4")" "$(length_of "$work/moving.mp4")" \
  "$(length_of "$work/moving-floor.mp4")" $(($(stat -c %s "$work/slidarex.mp4") / 1024)) $(($(stat -c %s "$work/floor.mp4") / 1024))

# The look. LibreOffice's own picture of slide 1, at the video's size, against the MP4 in the middle of
# slide 1; and the one of the floor, for comparison.
soffice -env:UserInstallation="file://$work/make-profile" --headless --norestore --convert-to png \
  --outdir "$work/look" "$deck" >/dev/null 2>&1
ssim_against_slide() {  # <video> <time>
  ffmpeg -nostdin -v info -ss "$2" -i "$1" -i "$work/look/deck.png" -frames:v 1 -lavfi \
    "[1:v]scale=1280:720:flags=bicubic,format=yuv420p[s];[0:v]format=yuv420p[f];[f][s]ssim" -f null - 2>&1 |
    sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p'
}
printf 'SSIM of slide 1 against its picture: slidarex %s, by hand %s (target: at least 0.98)\n' \
  "$(ssim_against_slide "$work/slidarex.mp4" 2.5)" "$(ssim_against_slide "$work/floor.mp4" 2.5)"
rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate,avg_frame_rate -of csv=p=0 "$work/slidarex.mp4")
printf 'MP4 frame rate (nominal,average): %s (target: 30/1,30/1)\n' "$rate"
"$bin/slidarex" "$deck" "$work/slidarex.wmv" >/dev/null 2>&1 || true
printf 'WMV: %s, length %.2f s, frames at %s\n' \
  "$(ffprobe -v error -show_entries format=format_name:stream=codec_name -of csv=p=0 "$work/slidarex.wmv" | tr '\n' ' ')" \
  "$(length_of "$work/slidarex.wmv")" \
  "$(ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 "$work/slidarex.wmv" | head -6 | tr '\n' ' ')..."
[ "$part" = ratios ] || compare_heights
