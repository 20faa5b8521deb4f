#!/usr/bin/env bash
# A lecture-shaped deck to MP4: 28 slides, each with a title and five bullets of one text box that come
# in one per click, and on 12 of them a picture that then moves along a path (152 effects). Two ways of
# drawing the build states, alternating, several runs each:
#   shared:   the default: a slide's states are drawn from one copy of the deck, hiding more each time;
#   per-copy: SLIDAREX_OFFICE_COPY_PER_PICTURE=1, every state from a copy of the deck of its own (the way
#             before states shared copies).
# For each run: the whole time, the peak resident memory of its LibreOffice (sampled every 0.2 s), and
# the helper's own account of the rendering (copies loaded, the time they took). The medians follow.
#   bench/lecture_bench.sh [build folder] [runs]      (default: build/native, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_lib.sh"
source "$root/tests/e2e/office_decks.sh"
bin=$(cd "${1:-$root/build/native}" && pwd)
runs=${2:-3}
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] || { echo "build slidarex first in $bin" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-lecture-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp
mkdir -p "$TMP" "$work/out"

ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=480x270" -frames:v 1 "$work/picture.png"
picture=$(base64 -w 0 "$work/picture.png")
on_click() {  # <preset class> <preset id> <inner nodes>
  echo "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\" smil:fill=\"hold\""
  echo " presentation:node-type=\"on-click\" presentation:preset-class=\"$1\" presentation:preset-id=\"$2\">$3"
  echo "</anim:par></anim:par></anim:par>"
}
{
  fodp_document_head
  cat <<'EOF'
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm"
   fo:page-height="15.75cm"/></style:page-layout>
  <style:style style:name="big" style:family="paragraph"><style:text-properties fo:font-size="32pt"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
EOF
  for i in $(seq 28); do
    echo "<draw:page draw:name=\"s$i\" draw:master-page-name=\"Default\">"
    echo "<draw:frame svg:x=\"1.5cm\" svg:y=\"0.8cm\" svg:width=\"25cm\" svg:height=\"2.2cm\">"
    echo "<draw:text-box><text:p text:style-name=\"big\">Lecture part $i</text:p></draw:text-box></draw:frame>"
    echo "<draw:frame svg:x=\"1.5cm\" svg:y=\"3.5cm\" svg:width=\"13cm\" svg:height=\"11cm\"><draw:text-box>"
    for p in 1 2 3 4 5; do echo "<text:p xml:id=\"b$i-$p\">Point $p of part $i, said in a few more words.</text:p>"; done
    echo "</draw:text-box></draw:frame>"
    moves=$((i % 7 < 3))
    if [ $moves = 1 ]; then
      echo "<draw:frame draw:id=\"p$i\" xml:id=\"p$i\" svg:x=\"15.5cm\" svg:y=\"4cm\" svg:width=\"11cm\" svg:height=\"6.2cm\">"
      echo "<draw:image><office:binary-data>$picture</office:binary-data></draw:image></draw:frame>"
    fi
    echo '<anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">'
    for p in 1 2 3 4 5; do
      on_click entrance ooo-entrance-appear "<anim:set smil:begin=\"0s\" smil:dur=\"0.001s\" smil:fill=\"hold\"
 smil:targetElement=\"b$i-$p\" smil:attributeName=\"visibility\" smil:to=\"visible\"/>"
    done
    if [ $moves = 1 ]; then
      on_click motion-path ooo-motionpath-left "<anim:animateMotion smil:dur=\"1s\" smil:fill=\"hold\"
 smil:targetElement=\"p$i\" svg:path=\"M 0 0 L -0.04 0.12\"/>"
    fi
    echo '</anim:seq></anim:par></draw:page>'
  done
  echo ' </office:presentation></office:body></office:document>'
} >"$work/lecture.fodp"
soffice -env:UserInstallation="file://$work/make-profile" --headless --norestore --convert-to pptx \
  --outdir "$work" "$work/lecture.fodp" >/dev/null 2>&1
[ -s "$work/lecture.pptx" ] || { echo "LibreOffice did not make the deck" >&2; exit 1; }

# The largest resident memory of the run's LibreOffice (soffice.bin below $TMP), in MB, until $1 ends.
peak_office_mb() {
  local pid=$1 peak=0 kb
  while kill -0 "$pid" 2>/dev/null; do
    kb=$(for p in $(pgrep -f "soffice\\.bin.*$TMP"); do awk '/^VmRSS/ { print $2 }' "/proc/$p/status" 2>/dev/null; done |
      awk '{ s += $1 } END { print s + 0 }')
    [ "$kb" -gt "$peak" ] && peak=$kb
    sleep 0.2
  done
  echo $((peak / 1024))
}

one_run() {  # <way>
  local way=$1 start end log peak
  log=$work/$way.log
  rm -f "$work/out"/*
  start=$(now)
  if [ "$way" = per-copy ]; then
    SLIDAREX_OFFICE_COPY_PER_PICTURE=1 "$bin/slidarex" -debug "$work/lecture.pptx" "$work/out/lecture.mp4" >"$log" 2>&1 &
  else
    "$bin/slidarex" -debug "$work/lecture.pptx" "$work/out/lecture.mp4" >"$log" 2>&1 &
  fi
  local run=$!
  peak=$(peak_office_mb "$run")
  wait "$run" || true
  end=$(now)
  [ -s "$work/out/lecture.mp4" ] || { echo "no video ($way):" >&2; tail -5 "$log" >&2; }
  echo "$(awk -v a="$end" -v b="$start" 'BEGIN { print a - b }') $peak" >>"$work/$way.times"
  printf '  %-9s %7.1f s, LibreOffice at most %5d MB; %s\n' "$way" "$(tail -1 "$work/$way.times" | cut -d' ' -f1)" \
    "$peak" "$(grep -o '[0-9]* copies of the deck loaded in .*' "$log" | head -1)"
}

echo "28 slides, 152 effects (140 bullets one by one, 12 pictures on paths); $runs alternating runs of each way:"
for ((run = 1; run <= runs; run++)); do
  if ((run % 2)); then order=(shared per-copy); else order=(per-copy shared); fi
  for way in "${order[@]}"; do one_run "$way"; done
done
printf '\n%-10s %10s %14s\n' "median" "seconds" "LibreOffice MB"
for way in shared per-copy; do
  printf '%-10s %10.1f %14d\n' "$way" "$(cut -d' ' -f1 <"$work/$way.times" | median)" \
    "$(cut -d' ' -f2 <"$work/$way.times" | median | cut -d. -f1)"
done
printf 'load now %s\n' "$(cut -d' ' -f1 /proc/loadavg)"
