#!/usr/bin/env bash
# The Linux video carries the deck's sound and movies: a deck (see write_sound_fodp) with a silent
# 2 s movie on slide 1, a 2 s 440 Hz tone that slide 2 plays as it starts and a 3 s 880 Hz narration on
# slide 3, whose own time is 1 s, all embedded in the deck (.odp, and .pptx written from it). In the
# WMV, the MP4 and the MP3 the tone sounds from slide 2's start for 2 s and nowhere else, and slide 3
# lasts as long as its narration; in the videos the movie moves inside its rectangle and nowhere else.
# A deck whose sounds are a missing linked file and a web address converts, silent, saying why. A
# transition sound plays with its transition, from an .odp and from a .pptx.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch media decks out

ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=2" -ac 2 "$S/media/tone.wav"
ffmpeg -v error -f lavfi -i "sine=frequency=880:duration=3" -ac 2 "$S/media/narration.wav"
# 1 s of blue, then 1 s of yellow, 4:3
ffmpeg -v error -filter_complex "color=c=0x2020ff:s=320x240:r=25:d=1[a];color=c=0xffff20:s=320x240:r=25:d=1[b];[a][b]concat=n=2:v=1" \
  -pix_fmt yuv420p "$S/media/movie.mp4"
write_sound_fodp "$S/media/sound.fodp" tone.wav narration.wav movie.mp4
write_sound_fodp "$S/media/missing.fodp" gone.wav "http://127.0.0.1:9/narration.wav"
soffice_convert odp "$S/decks" "$S/media/sound.fodp" || fail "LibreOffice did not write sound.odp"
embed_media "$S/decks/sound.odp" || fail "cannot embed the media in sound.odp"
soffice_convert pptx "$S/decks" "$S/decks/sound.odp" "$S/media/missing.fodp" || fail "LibreOffice did not write the .pptx decks"
write_transition_sound_fodp "$S/media/transition.fodp" tone.wav
soffice_convert odp "$S/decks" "$S/media/transition.fodp" || fail "LibreOffice did not write transition.odp"
embed_media "$S/decks/transition.odp" || fail "cannot embed the sound in transition.odp"
soffice_convert pptx "$S/decks" "$S/decks/transition.odp" || fail "LibreOffice did not write transition.pptx"
# The decks hold their own copies: nothing beside them to fall back on.
rm "$S/media/tone.wav" "$S/media/narration.wav" "$S/media/movie.mp4"

# silences <file>: where the audio falls silent and sounds again, as "start-end" pairs in seconds
# (two decimals, times as they stand in the file); a silence that lasts to the end ends there or has
# no end.
silences() {
  ffmpeg -hide_banner -nostdin -copyts -i "$1" -map 0:a -af silencedetect=noise=-50dB:d=0.05 -f null - 2>&1 |
    grep -o 'silence_\(start\|end\): -\?[0-9.]*' |
    awk '/start/ { if (s != "") printf "%s- ", s; s = sprintf("%.2f", $2) }
         /end/ { printf "%s-%.2f ", s, $2; s = "" } END { if (s != "") printf "%s-", s }'
}

# level <file> <start> <end> <hz>: the RMS level in dB of the audio between two times, through a narrow
# band around <hz>.
level() {
  ffmpeg -hide_banner -nostdin -copyts -i "$1" -map 0:a \
    -af "atrim=start=$2:end=$3,bandpass=f=$4:width_type=q:w=8,bandpass=f=$4:width_type=q:w=8,astats" -f null - 2>&1 |
    awk '/RMS level dB/ { v = $NF } END { print (v == "-inf" || v == "" ? -200 : v) }'
}

# near <value> <expected> <tolerance>
near() { awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(v - e <= t && e - v <= t) }'; }

check_sound() {  # file, label
  local file=$1 label=$2 duration pairs s1 e1 s2 e2 rest
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  # 2 s + 3 s + the narration's 3 s, within a frame a slide and the audio encoder's lead-in
  near "${duration:-0}" 8 0.15 || fail "$label: $duration s long, slide 3 should last as long as its narration (8 s)"
  pairs=$(silences "$file")
  read -r s1 e1 s2 e2 rest <<<"$(tr -- '- ' '  ' <<<"$pairs")"
  { near "${e1:-99}" 2 0.1 && near "${s2:-99}" 4 0.1 && near "${e2:-99}" 5 0.1 &&
    { [ -z "$rest" ] || near "${rest%% *}" 8 0.1; }; } ||
    fail "$label: silent stretches $pairs, expected 0-2.00 (slide 1), 4.00-5.00 (after the tone) and none before 8"
  # The tone is the 440 Hz sound, the narration the 880 Hz one.
  local tone narration tone_late
  tone=$(level "$file" 2.2 3.8 440); tone_late=$(level "$file" 5.2 7.8 440); narration=$(level "$file" 5.2 7.8 880)
  awk -v a="$tone" -v b="$tone_late" -v c="$narration" 'BEGIN { exit !(a > -30 && c > -30 && b < a - 20) }' ||
    fail "$label: 440 Hz on slide 2 at $tone dB, on slide 3 at $tone_late dB; 880 Hz on slide 3 at $narration dB"
}

# gray <video> <seconds>: the frame at that time shrunk to 64x36, grey levels separated by blanks.
gray() {
  ffmpeg -v error -copyts -i "$1" -vf "fps=30,select=eq(n\,$(awk -v t="$2" 'BEGIN { printf "%d", t * 30 + 0.5 }')),scale=64:36:flags=area" \
    -frames:v 1 -f rawvideo -pix_fmt gray - | od -An -v -tu1 | tr -s ' \n' ' '
}

# The movie's rectangle is columns 32 to 59, rows 2 to 17 of 64x36; the 4:3 movie fitted into it is
# columns 35 to 56. Between 0.5 s and 1.5 s the movie's middle changes and nothing outside the movie.
check_movie() {  # video, label
  local counts inside outside
  counts=$(awk -v a="$(gray "$1" 0.5)" -v b="$(gray "$1" 1.5)" 'BEGIN {
    n = split(a, x, " "); split(b, y, " "); inside = 0; outside = 0
    for (i = 1; i <= n; i++) {
      col = (i - 1) % 64; row = int((i - 1) / 64); d = x[i] - y[i]; if (d < 0) d = -d
      if (col >= 37 && col <= 54 && row >= 4 && row <= 15) { if (d > 40) inside++ }
      else if ((col <= 34 || col >= 57 || row <= 1 || row >= 18) && d > 8) outside++
    }
    print inside, outside }')
  read -r inside outside <<<"$counts"
  { [ "${inside:-0}" -eq 216 ] && [ "${outside:-1}" -eq 0 ]; } ||
    fail "$2: pixels that change between 0.5 s and 1.5 s: $inside of 216 inside the movie, $outside outside it (want none)"
}

run_slidarex -debug "$S/decks/sound.odp" "$S/out/sound-odp.wmv"
expect_eq 1 "$RC" "exit code for the .odp deck"
expect_contains "$OUT" '[DEBUG] Slide 2: sound "' "the tone is found in the .odp"
expect_contains "$OUT" '[DEBUG] Slide 1: movie "' "the movie is found in the .odp"
expect_file "$S/out/sound-odp.wmv"
check_sound "$S/out/sound-odp.wmv" ".odp to WMV"
check_movie "$S/out/sound-odp.wmv" ".odp to WMV"

for format in wmv mp4 mp3; do
  run_slidarex "$S/decks/sound.pptx" "$S/out/sound.$format"
  expect_eq 1 "$RC" "exit code for the .pptx deck to .$format"
  expect_file "$S/out/sound.$format"
  check_sound "$S/out/sound.$format" ".pptx to ${format^^}"
  [ $format = mp3 ] || check_movie "$S/out/sound.$format" ".pptx to ${format^^}"
done
expect_eq "wmav2 aac mp3" "$(for f in wmv mp4 mp3; do ffprobe -v error -select_streams a -show_entries stream=codec_name \
  -of csv=p=0 "$S/out/sound.$f"; done | tr '\n' ' ' | sed 's/ $//')" "the audio codecs of WMV, MP4 and MP3"

# Sounds that cannot be played are left out with a reason; the video is then silent and 6 s long.
run_slidarex -debug "$S/decks/missing.pptx" "$S/out/missing.wmv"
expect_eq 1 "$RC" "exit code for the deck with a missing sound"
expect_contains "$OUT" "[DEBUG] Slide 2: media skipped: the linked file \"$S/media/gone.wav\" is missing." \
  "the missing file is reported"
expect_contains "$OUT" '[DEBUG] Slide 3: media skipped: "http://127.0.0.1:9/narration.wav" is not a local file.' \
  "the web address is refused"
pairs=$(silences "$S/out/missing.wmv")
[[ $pairs =~ ^0\.0[0-9]-(6\.[0-9]*)?\ ?$ ]] || fail "the deck without playable sound has sound: silent stretches $pairs"
near "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$S/out/missing.wmv")" 6 0.15 ||
  fail "the deck without playable sound is not 6 s long"

# A transition sound starts with its transition: slide 1 for 2 s, then the 1 s fade, with the 2 s tone
# from its start. A .pptx keeps it where LibreOffice's import put it, in the loaded deck's own storage.
for deck in transition.odp transition.pptx; do
  run_slidarex -debug "$S/decks/$deck" "$S/out/$deck.wmv"
  expect_eq 1 "$RC" "exit code for $deck"
  expect_contains "$OUT" '[DEBUG] Slide 2: sound "' "the transition sound of $deck is found"
  expect_contains "$OUT" "with the transition." "the sound of $deck plays with the transition"
  pairs=$(silences "$S/out/$deck.wmv")
  read -r s1 e1 s2 e2 rest <<<"$(tr -- '- ' '  ' <<<"$pairs")"
  { near "${e1:-99}" 2 0.1 && near "${s2:-99}" 4 0.1 && [ -z "$rest" ]; } ||
    fail "$deck: silent stretches $pairs, expected 0-2.00 (slide 1) and 4.00 to the end (after the tone)"
done

expect_no_leftovers "temporary files left"
finish
