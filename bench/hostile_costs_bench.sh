#!/usr/bin/env bash
# What decks that claim much cost: the time to plan one shape grown over a 30-minute slide and a 10 s
# slide that moves a shape along a motion path of 380 KB (the "[DEBUG] The video is planned in" line
# of -debug), each deck's whole run to WMV, and a one-hour still slide to MP4: the export's WMV, then
# video.dll's MP4 (the still as a repeated piece) against the single run that encodes every frame, and
# against the H.264 settings used before (x264's veryfast preset as it is).
#   [HOUR=0] [SETTINGS=0] bench/hostile_costs_bench.sh [<build folder with slidarex>]  (default: build/native)
# HOUR=0 measures the planning only; SETTINGS=0 leaves out the run with the H.264 settings before.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/native}" && pwd)
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] || { echo "build slidarex and slidarex-office in $bin" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-costs-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp
mkdir -p "$TMP"

# one_shape <file> <page duration> <effect nodes>: one slide, one red rectangle "s1", the effect.
one_shape() {
  cat >"$1" <<DECK
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0" xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="t1" style:family="drawing-page"><style:drawing-page-properties presentation:transition-type="automatic" presentation:duration="$2"/></style:style>
  <style:style style:name="red" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:stroke="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="p1" draw:style-name="t1" draw:master-page-name="Default"><draw:rect draw:id="s1" draw:style-name="red" svg:x="10cm" svg:y="6cm" svg:width="4cm" svg:height="3cm"/>
   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence"><anim:par smil:begin="0s"><anim:par smil:begin="0s"><anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="with-previous" presentation:preset-class="$3" presentation:preset-id="bench">$4</anim:par></anim:par></anim:par></anim:seq></anim:par>
  </draw:page>
 </office:presentation></office:body>
</office:document>
DECK
}

# plan_deck <deck> <output>: the seconds that planning the deck's video took; the run is stopped
# once it is planned (the encode of a 30-minute slide is not what is measured here).
plan_deck() {
  local line plan=
  coproc RUN { exec "$bin/slidarex" -debug "$1" "$2" 2>&1; }
  while IFS= read -r line <&"${RUN[0]}"; do
    if [[ $line == *"The video is planned in "* ]]; then
      plan=$(sed 's/.*The video is planned in \([0-9.]*\) s.*/\1/' <<<"$line")
      break
    fi
  done
  kill -TERM "$RUN_PID" 2>/dev/null || true
  wait "$RUN_PID" 2>/dev/null || true
  echo "${plan:-?}"
}

# run_deck <deck> <output>: the whole run's seconds.
run_deck() {
  local start end
  start=$(now)
  "$bin/slidarex" "$1" "$2" >/dev/null 2>&1 || true
  end=$(now)
  [ -s "$2" ] || { echo "no $2" >&2; exit 1; }
  echo "$end - $start" | bc
}

one_shape "$work/grown.fodp" PT1800S emphasis \
  '<anim:animateTransform smil:dur="1800s" smil:fill="hold" smil:targetElement="s1" svg:type="scale" smil:from="1,1" smil:to="3,3"/>'
path="M 0 0"
path+=$(python3 -c 'import sys; sys.stdout.write("".join(" L %.5f %.5f" % (i * 0.00004, (i % 7) * 0.00003) for i in range(1, 21150)))')
one_shape "$work/path.fodp" PT10S emphasis \
  "<anim:animateMotion smil:dur=\"10s\" smil:fill=\"hold\" smil:targetElement=\"s1\" svg:path=\"$path\"/>"
echo "motion path: $(printf '%s' "$path" | wc -c) bytes"
printf 'one shape grown over a 30-minute slide: planned in %s s\n' "$(plan_deck "$work/grown.fodp" "$work/grown.wmv")"
printf 'a 10 s slide, a 380 KB motion path: planned in %s s\n' "$(plan_deck "$work/path.fodp" "$work/path.wmv")"
[ "${HOUR:-1}" = 1 ] || exit 0  # HOUR=0: planning only

write_timed_fodp "$work/hour.fodp" 28cm 15.75cm "One hour on one slide:PT3600S"
printf 'a one-hour still slide: the WMV in %.1f s\n' "$(run_deck "$work/hour.fodp" "$work/hour.wmv")"
# frames <mp4>: the video's frame count and its rates (nominal and average).
frames() {
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets,r_frame_rate,avg_frame_rate \
    -of csv=p=0 "$1" | awk -F, '{ printf "%s frames, %s and %s a second", $3, $1, $2 }'
}
# timed <label> <mp4> <command...>: the command's seconds, the file's size and frames.
timed() {
  local label=$1 file=$2 start end
  shift 2
  start=$(now)
  "$@" >/dev/null 2>&1 || echo "$label failed" >&2
  end=$(now)
  printf '%s: %.1f s (%s bytes, %s)\n' "$label" "$(echo "$end - $start" | bc)" "$(stat -c %s "$file")" "$(frames "$file")"
}
timed "the hour to MP4 by video.dll (the still encoded as a 10 s piece, repeated)" "$work/hour.mp4" \
  "$bin/video.dll" -i "$work/hour.wmv" "$work/hour.mp4"
# video.dll's single run before the pieces: the same settings, every frame encoded.
timed "the hour to MP4 in one run, every frame encoded (video.dll before the pieces)" "$work/one-run.mp4" \
  ffmpeg -hide_banner -loglevel error -nostdin -y -seek_timestamp 1 -ss 0 -i "file:$work/hour.wmv" -map_chapters 0 \
  -f mp4 -vf "fps=30,scale=trunc(iw/2)*2:trunc(ih/2)*2" -c:v libx264 -preset veryfast \
  -x264-params rc-lookahead=0:scenecut=0:keyint=300:me=dia:subme=0:ref=1 -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k \
  -movflags +faststart -t "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/hour.wmv")" \
  "file:$work/one-run.mp4"
[ "${SETTINGS:-1}" = 1 ] || { echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"; exit 0; }  # SETTINGS=0: not the next
timed "the hour to MP4 with the H.264 settings before (x264's veryfast preset as it is)" "$work/before.mp4" \
  ffmpeg -v error -y -i "$work/hour.wmv" -vf "fps=30,scale=trunc(iw/2)*2:trunc(ih/2)*2" -c:v libx264 -preset veryfast \
  -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k -t 3600 -f mp4 "$work/before.mp4"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
