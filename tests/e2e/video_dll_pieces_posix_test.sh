#!/usr/bin/env bash
# video.dll on a video with a long still stretch, as the Linux export writes it (a picture only where
# the picture changes): the still is encoded once as a 10 s piece and repeated, and the MP4 is the one
# a single run makes: every frame at a steady 30 a second, the same count, each picture at its time,
# the audio, chapters and title of the input; nothing left in the folder of temporary files; progress
# reports that only go forward.
source "$(dirname "$0")/lib.sh"

S=$E2E_SCRATCH
export TMPDIR=$S/tmp TMP=$S/tmp
mkdir -p "$TMPDIR"

# 2 s moving, one picture held for 3 minutes (a WMV frame at 2 s and the next at 182 s), 2 s moving,
# a tone throughout, a chapter per part.
cat >"$S/chapters.txt" <<'EOF'
;FFMETADATA1
title=Pieces
[CHAPTER]
TIMEBASE=1/1000
START=0
END=2000
title=Before
[CHAPTER]
TIMEBASE=1/1000
START=2000
END=182000
title=Still
[CHAPTER]
TIMEBASE=1/1000
START=182000
END=184000
title=After
EOF
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc=size=320x240:rate=30:duration=2" \
  -f lavfi -i "color=red:size=320x240:rate=30:duration=180" -f lavfi -i "testsrc2=size=320x240:rate=30:duration=2" \
  -f lavfi -i "sine=f=440:sample_rate=44100:duration=184" -f ffmetadata -i "$S/chapters.txt" \
  -filter_complex "[0:v][1:v][2:v]concat=n=3:v=1:a=0,select='not(between(n,61,5459))'[v]" -map "[v]" -map 3:a \
  -map_metadata 4 -map_chapters 4 -fps_mode passthrough -enc_time_base 1/60 -avoid_negative_ts disabled \
  -c:v wmv2 -q:v 3 -g 30 -c:a wmav2 -b:a 64k -f asf "$S/still.wmv" || fail "making still.wmv"
expect_eq "0.000000 2.000000 182.000000" \
  "$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$S/still.wmv" | sed -n '1p;61,62p' | tr '\n' ' ' | sed 's/ $//')" \
  "the input's pictures: one at 2 s, the next at 182 s"

# A dead run's piece folder (its lock free), which the run sweeps away.
mkdir -p "$TMPDIR/slidarex-pieces-999999-AbCdEf" && touch "$TMPDIR/slidarex-pieces-999999-AbCdEf/.run-lock"
SLIDAREX_PROGRESS=1 run_program video.dll -i "$S/still.wmv" "$S/still.mp4"
expect_eq 0 "$RC" "exit code: $OUT"
# Its progress (asked for as the converter asks) goes forward only, over both runs, to the end.
expect_eq "forward to the end of 184050 ms" \
  "$(awk '$1 == "video.dll" && $2 == "progress" { if ($3 < done) back++; done = $3; total = $4; n++ }
          END { if (n < 2 || back || done < 0.95 * total) print n " reports, " back + 0 " back, the last " done " of " total
                else print "forward to the end of " total " ms" }' <<<"$OUT")" "progress reports"
expect_eq "" "$(ls -A "$TMPDIR")" "left in the folder of temporary files"
expect_eq "still.mp4 still.wmv" "$(ls -A "$S" | grep still | tr '\n' ' ' | sed 's/ $//')" "files beside the output"

# H.264 and AAC (and the chapters' text track), 184 s at 30 frames a second: 5520 frames, each 1/30 s
# and right after the one before.
expect_eq "aac bin_data h264,30/1,30/1,5520" \
  "$(ffprobe -v error -count_packets -show_entries stream=codec_name,r_frame_rate,avg_frame_rate,nb_read_packets \
      -of csv=p=0 "$S/still.mp4" | sed 's/,0\/0,0\/0,.*$//' | sort -u | tr '\n' ' ' | sed 's/ $//')" \
  "codecs, frame rates and frame count"
expect_eq "5520 frames from 0, each 512 ticks of 1/15360 s" \
  "$(ffprobe -v error -select_streams v:0 -show_entries packet=pts,duration -of csv=p=0 "$S/still.mp4" | sort -n |
      awk -F, '$1 != (NR - 1) * 512 || $2 != 512 { bad++ } END { printf "%d frames from 0, %s\n", NR, bad ? bad " out of step" : "each 512 ticks of 1/15360 s" }')" \
  "frame times"
# The still is one piece played 17 times: a key frame where each starts (frame 63, 363, ...), and the
# same packets in each.
expect_eq "17 pieces alike" \
  "$(ffprobe -v error -select_streams v:0 -show_entries packet=pts,flags,size -of csv=p=0 "$S/still.mp4" | sort -n |
      awk -F, 'NR > 63 && NR <= 63 + 17 * 300 { i = (NR - 64) % 300; p = int((NR - 64) / 300)
                 if (i == 0 && $3 !~ /K/) bad++; if (p == 0) size[i] = $2; else if (size[i] != $2) bad++ }
               END { print bad ? bad " differences" : "17 pieces alike" }')" \
  "the still's pieces"

# Each frame shows the input's picture of its time: against the input laid out at 30 frames a second,
# no frame is far off (a frame early or late is: the moving parts differ from frame to frame).
ffmpeg -hide_banner -loglevel error -nostdin -i "$S/still.mp4" -seek_timestamp 1 -ss 0 -i "$S/still.wmv" \
  -lavfi "[1:v]fps=30[laid];[0:v][laid]psnr=stats_file=$S/psnr.log" -f null - || fail "comparing pictures"
expect_eq "5520 frames, none below 30 dB" \
  "$(awk '{ split($6, v, ":"); if (v[2] != "inf" && v[2] + 0 < 30) { low++; at = at " " $1 } }
          END { printf "%d frames, %s\n", NR, low ? low " below 30 dB:" at : "none below 30 dB" }' "$S/psnr.log")" \
  "pictures against the input's"

# The tone lasts as long as the input's, and the chapters and title are the input's.
expect_eq "184.0" "$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$S/still.mp4" |
  awk '{ printf "%.1f", $1 }')" "the audio's length"
mean_volume() { ffmpeg -hide_banner -nostdin -i "$1" -vn -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: \(.*\) dB/\1/p'; }
made=$(mean_volume "$S/still.mp4") given=$(mean_volume "$S/still.wmv")
[ -n "$made" ] && [ -n "$given" ] && awk -v a="$made" -v b="$given" 'BEGIN { exit !(a - b < 1 && b - a < 1) }' ||
  fail "the tone's level: '$made' dB, the input's '$given' dB"
expect_eq "0.000000 Before 2.000000 Still 182.000000 After Pieces" \
  "$(ffprobe -v error -show_entries chapter=start_time:chapter_tags=title:format_tags=title -of default=nw=1:nk=1 \
      "$S/still.mp4" | tr '\n' ' ' | sed 's/ $//')" "chapters and title"

finish
