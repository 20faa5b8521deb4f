#!/usr/bin/env bash
# Decks from strangers stay inside. An HTTP server on a loopback port hears no request while slidarex
# converts decks that link a picture, an OLE object, a sound and a movie to it (.odp, and a .pptx whose
# picture is an external r:link), to PDF, HTML and MP4; LibreOffice's own conversion of the same
# .pptx does ask it, so the decks really point there. A movie or sound linked to a text file, a
# playlist or a concat list is skipped and none of its content reaches the video, while a real movie
# linked from another folder plays. A movie whose middle bytes are garbled is left out and the video
# is made with the deck's other sound. A deck whose macro is bound to its load events converts
# without running it (the same deck, opened in a window with macros allowed, does run it).
# The same batches hold what LibreOffice's sandbox keeps out: pictures linked to a file outside the
# folder and to one beside the deck show nothing (LibreOffice's own conversion draws them); movies
# linked to a FIFO, a CD, standard input, a camera and an image sequence hold nobody up and draw
# nothing; a link to a private deck outside the folder is skipped; names with a forged result line,
# terminal escapes or Latin-1 bytes, and a font name with a C1 control, print escaped and convert. A
# link planted at video.dll's scratch name is not written through. A fake nscd bound over /run in a
# mount namespace of the test's own hears no host name that a deck links, unless bwrap is hidden.
# Without the sandbox the FIFO, CD, standard input, camera and image sequence links are still kept
# from LibreOffice: the decks convert at once and draw nothing of them.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch media elsewhere www decks out

# A free loopback port; nothing listens on it while the decks are made.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="http://127.0.0.1:$port"

ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=2" -ac 2 "$S/media/tone.wav"
ffmpeg -v error -f lavfi -i "color=c=red:s=64x64" -frames:v 1 "$S/www/probe.png"
cp "$S/media/tone.wav" "$S/www/tone.wav"
# 1 s of blue, then 1 s of yellow, with a 880 Hz sound
ffmpeg -v error -filter_complex "color=c=0x2020ff:s=320x240:r=25:d=1[a];color=c=0xffff20:s=320x240:r=25:d=1[b];[a][b]concat=n=2:v=1[v];sine=frequency=880:duration=2[s]" \
  -map '[v]' -map '[s]' -pix_fmt yuv420p -c:v libx264 -c:a aac "$S/elsewhere/movie.mp4"
cp "$S/elsewhere/movie.mp4" "$S/www/movie.mp4"
for i in $(seq 1 40); do echo "SECRET line $i of a private file"; done >"$S/media/secret.txt"
printf '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n%s\n#EXT-X-ENDLIST\n' "$S/media/tone.wav" >"$S/media/list.m3u8"
printf "ffconcat version 1.0\nfile '%s'\n" "$S/media/tone.wav" >"$S/media/list.ffconcat"
# A 3 s movie with sound whose middle third is overwritten with noise: ffprobe still reads it.
ffmpeg -v error -f lavfi -i "testsrc=s=320x240:r=25:d=3" -f lavfi -i "sine=frequency=660:duration=3" \
  -pix_fmt yuv420p -c:v libx264 -c:a aac -shortest "$S/media/damaged.mp4"
python3 - "$S/media/damaged.mp4" <<'EOF'
import random, sys
data = bytearray(open(sys.argv[1], "rb").read())
random.seed(1)
for i in range(len(data) // 3, 2 * len(data) // 3):
    data[i] = random.randrange(256)
open(sys.argv[1], "wb").write(data)
EOF

# The network deck: slide 1 shows a linked picture and a linked OLE object; the media deck links its
# movie and sounds to the server.
cat >"$S/media/net-picture.fodp" <<DECK
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout></office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="p1" draw:master-page-name="Default">
   <draw:frame svg:x="2cm" svg:y="2cm" svg:width="8cm" svg:height="8cm"><draw:image xlink:href="$url/probe.png" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame>
   <draw:frame svg:x="12cm" svg:y="2cm" svg:width="8cm" svg:height="8cm"><draw:object xlink:href="$url/object.odg" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame>
  </draw:page>
 </office:presentation></office:body>
</office:document>
DECK
write_sound_fodp "$S/media/net-media.fodp" "$url/tone.wav" "$url/tone.wav" "$url/movie.mp4"
# Linked local files that are no media: the movie a text file, the sounds a playlist and a concat list.
write_sound_fodp "$S/media/local-files.fodp" "file://$S/media/list.m3u8" "file://$S/media/list.ffconcat" \
  "file://$S/media/secret.txt"
write_sound_fodp "$S/media/elsewhere.fodp" "" "" "file://$S/elsewhere/movie.mp4"
write_sound_fodp "$S/media/damaged.fodp" tone.wav "" damaged.mp4
soffice_convert odp "$S/decks" "$S/media/"{net-picture,net-media,local-files,elsewhere,damaged}.fodp ||
  fail "LibreOffice did not write the .odp decks"
soffice_convert pptx "$S/media" "$S/media/net-picture.fodp" || fail "LibreOffice did not write net-picture.pptx"
# LibreOffice writes the linked picture into the .pptx as an empty embedding: make it the external
# link that PowerPoint writes.
python3 - "$S/media/net-picture.pptx" "$S/decks/net-linked.pptx" "$url/probe.png" <<'EOF'
import sys, zipfile
source, target, link = sys.argv[1:]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "ppt/slides/slide1.xml":
            data = data.replace(b'<a:blip r:embed="">', b'<a:blip r:link="rIdNet">', 1)
        elif item.filename == "ppt/slides/_rels/slide1.xml.rels":
            data = data.replace(b"</Relationships>", (
                '<Relationship Id="rIdNet" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                'relationships/image" Target="%s" TargetMode="External"/></Relationships>' % link).encode())
        zout.writestr(item, data)
EOF
unzip -p "$S/decks/net-linked.pptx" ppt/slides/slide1.xml | grep -q 'r:link="rIdNet"' ||
  fail "net-linked.pptx does not link its picture"
mkdir -p "$S/stranger" "$S/local" "$S/private"
mv "$S/decks/net-"* "$S/stranger/"

# A downloaded folder that also holds: a link to a private deck outside it; decks whose names carry a
# forged result line, terminal escapes, or Latin-1 bytes that are not UTF-8; a deck whose font name
# holds a C1 control; pictures linked to a file outside the folder and to one beside the deck; movies
# linked to a FIFO, a CD, standard input, a camera and an image sequence (GStreamer's sources).
write_fodp "$S/media/plain.fodp" 1 Plain
write_fodp "$S/media/board-minutes.fodp" 1 "BOARD MINUTES"
ffmpeg -v error -f lavfi -i "color=c=red:s=64x64" -frames:v 1 "$S/private/secret.png"
mkdir -p "$S/stranger/pictures"
cp "$S/private/secret.png" "$S/stranger/pictures/beside.png"
cp "$S/private/secret.png" "$S/private/frame1.png"
write_picture_fodp "$S/media/linked-out.fodp" "file://$S/private/secret.png"
# Written in the folder itself, so that LibreOffice keeps the link relative to it.
write_picture_fodp "$S/stranger/linked-beside.fodp" "pictures/beside.png"
write_sound_fodp "$S/media/odd-media.fodp" "cdda://1" "fd://0" "file://$S/private/fifo.mp4"
write_sound_fodp "$S/media/camera.fodp" "v4l2:///dev/video0" "" "multifile://$S/private/frame%d.png"
sed 's/<office:automatic-styles>/<office:automatic-styles><style:style style:name="c1" style:family="paragraph"><style:text-properties style:font-name="Evil\xc2\x9b31m" fo:font-family="Evil\xc2\x9b31m"\/><\/style:style>/; s/<text:p>/<text:p text:style-name="c1">/' \
  "$S/media/plain.fodp" | sed 's/\\xc2\\x9b/\xc2\x9b/g' >"$S/media/font-c1.fodp"
soffice_convert odp "$S/stranger" "$S/media/"{linked-out,odd-media,camera,font-c1}.fodp "$S/stranger/linked-beside.fodp" ||
  fail "LibreOffice did not write the linked decks"
rm "$S/stranger/linked-beside.fodp"
soffice_convert odp "$S/private" "$S/media/board-minutes.fodp" || fail "LibreOffice did not write board-minutes.odp"
mkfifo "$S/private/fifo.mp4"  # only now: LibreOffice's own conversion would wait on it
soffice_convert odp "$S/media" "$S/media/plain.fodp" || fail "LibreOffice did not write plain.odp"
forged=$'x\n[OK] Create "forged.pdf" file(s) successful.\n'
escapes=$'\e]0;owned\a\e[31mred'
latin1=$'r\xe9sum\xe9'
for name in "$forged" "$escapes" "$latin1"; do cp "$S/media/plain.odp" "$S/stranger/$name.odp"; done
ln -s ../private/board-minutes.odp "$S/stranger/appendix.odp"
unzip -p "$S/stranger/linked-out.odp" content.xml | grep -q 'xlink:href="[^"]*private/secret.png"' ||
  fail "linked-out.odp does not link its picture"
unzip -p "$S/stranger/linked-beside.odp" content.xml | grep -q 'xlink:href="[^"]*pictures/beside.png"' ||
  fail "linked-beside.odp does not link its picture beside it"

# red <pdf>: how many pixels of its first page, drawn 20 dpi, are pure red (the linked pictures' colour).
red() {
  pdftoppm -r 20 -f 1 -l 1 "$1" | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
pixels = data[at + 1:]
print(sum(1 for i in range(0, len(pixels) - 2, 3) if pixels[i] > 200 and pixels[i + 1] < 60 and pixels[i + 2] < 60))'
}

timeout 900 python3 -m http.server --bind 127.0.0.1 --directory "$S/www" "$port" 2>"$S/server.log" >/dev/null &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$E2E_SCRATCH"' EXIT
for _ in $(seq 50); do grep -q "Serving" "$S/server.log" 2>/dev/null && break; python3 -c 'import time; time.sleep(0.1)'; done
: >"$S/server.log"

mkdir -p "$S/control"
soffice_convert pdf "$S/control" "$S/stranger/net-linked.pptx"
grep -q "GET /probe.png" "$S/server.log" || fail "LibreOffice's own conversion does not fetch the linked picture: the deck tests nothing"
: >"$S/server.log"

soffice_convert pdf "$S/control" "$S/stranger/"{linked-out,linked-beside}.odp
for deck in linked-out linked-beside; do
  [ "$(red "$S/control/$deck.pdf")" -gt 100 ] ||
    fail "LibreOffice's own conversion does not draw $deck.odp's linked picture: the deck tests nothing"
done

run_slidarex -debug "$S/stranger/net-*" "$S/out/x.html"
expect_eq 1 "$RC" "exit code for the network decks to .html"
for deck in net-picture.odp net-linked.pptx net-media.odp; do
  expect_file "$S/out/${deck%.*}.html"
done
expect_not_contains "$OUT" "[Error]" "the network decks to .html"
rm -f "$S/out/"*
for format in pdf mp4; do
  started=$(date +%s)
  run_slidarex -debug "$S/stranger/*" "$S/out/x.$format"
  expect_eq 1 "$RC" "exit code for the network decks to .$format"
  for deck in net-picture.odp net-linked.pptx net-media.odp linked-out.odp linked-beside.odp odd-media.odp \
    camera.odp font-c1.odp "$forged.odp" "$escapes.odp" "$latin1.odp"; do
    expect_file "$S/out/${deck%.*}.$format"
  done
  expect_not_contains "$OUT" "[Error]" "the network decks to .$format"
  # A FIFO makes nobody wait: the batch takes far less than LibreOffice's time limit of 60 s a deck.
  [ $(($(date +%s) - started)) -lt 180 ] || fail "the batch to .$format waited on something"
  expect_no_file "$S/out/appendix.$format"
  expect_contains "$OUT" "[DEBUG] \"$S/stranger/appendix.odp\" is skipped: it links to \"$S/private/board-minutes.odp\", outside the folder." \
    "the link out of the folder"
  expect_eq 0 "$(grep -c '^\[OK\] Create "forged' <<<"$OUT")" "forged result lines in the output to .$format"
  expect_contains "$OUT" '[OK] Create "'"$S"'/out/x\x0a[OK] Create "forged.pdf" file(s) successful.\x0a.'"$format"'" file(s) successful.' \
    "the forged name's own result line"
  expect_contains "$OUT" '/stranger/\x1b]0;owned\x07\x1b[31mred.odp' "the name with escapes"
  case $OUT in *$'\e'* | *$'\a'* | *$'\xc2\x9b'*) fail "control characters printed in the output to .$format" ;; esac
  if [ "$format" = pdf ]; then
    expect_contains "$OUT" 'the font "Evil\xc2\x9b31m" is not on this machine' "the font name with a C1 control"
    for deck in linked-out linked-beside camera; do
      expect_eq 0 "$(red "$S/out/$deck.pdf")" "red pixels of $deck.odp's linked picture or image sequence in its PDF"
    done
  fi
  rm -f "$S/out/"*
done
expect_eq "" "$(cat "$S/server.log")" "requests that the conversions sent to the server"

# Without the sandbox (a bwrap that cannot set one up comes first on PATH) the helper keeps GStreamer's
# sources from LibreOffice itself: LibreOffice hands a movie's link to GStreamer already while it loads
# the deck, so the copy that it loads has the FIFO, CD, standard input, camera and image sequence links
# emptied. Both decks convert at once (the FIFO would hold the load up to its time limit) and the image
# sequence is not drawn.
mkdir -p "$S/no-sandbox" "$S/gst"
printf '#!/bin/sh\nexit 1\n' >"$S/no-sandbox/bwrap"
chmod +x "$S/no-sandbox/bwrap"
cp "$S/stranger/odd-media.odp" "$S/stranger/camera.odp" "$S/gst/"
PATH="$S/no-sandbox:$PATH" SLIDAREX_OFFICE_TIME_LIMIT=20 run_slidarex -debug "$S/gst/*" "$S/out/x.pdf"
expect_eq 1 "$RC" "exit code for GStreamer's sources without the sandbox"
expect_contains "$OUT" "[DEBUG] LibreOffice runs without its sandbox: bwrap cannot set a sandbox up here" \
  "the run without the sandbox"
expect_not_contains "$OUT" "[Error]" "GStreamer's sources without the sandbox"
for line in "Slide 1: media skipped: the linked file \"$S/private/fifo.mp4\" is a FIFO, not a file." \
  'Slide 2: media skipped: "cdda://1" is not a local file.' 'Slide 3: media skipped: "fd://0" is not a local file.' \
  'Slide 1: media skipped: "multifile:///' 'Slide 2: media skipped: "v4l2:///dev/video0" is not a local file.'; do
  expect_contains "$OUT" "[DEBUG] $line" "the refused link without the sandbox"
done
expect_file "$S/out/odd-media.pdf"
expect_file "$S/out/camera.pdf"
expect_eq 0 "$(red "$S/out/camera.pdf")" "red pixels of the image sequence in camera.odp's PDF without the sandbox"
rm -f "$S/out/"*

# gray <video> <seconds>: the frame at that time shrunk to 64x36, grey levels separated by blanks.
gray() {
  ffmpeg -v error -copyts -i "$1" -vf "fps=30,select=eq(n\,$(awk -v t="$2" 'BEGIN { printf "%d", t * 30 + 0.5 }')),scale=64:36:flags=area" \
    -frames:v 1 -f rawvideo -pix_fmt gray - | od -An -v -tu1 | tr -s ' \n' ' '
}
# changed <video>: how many pixels of the movie's rectangle (columns 37 to 54, rows 4 to 15 of 64x36)
# differ by more than 40 grey levels between 0.5 s and 1.5 s.
changed() {
  awk -v a="$(gray "$1" 0.5)" -v b="$(gray "$1" 1.5)" 'BEGIN {
    n = split(a, x, " "); split(b, y, " "); c = 0
    for (i = 1; i <= n; i++) {
      col = (i - 1) % 64; row = int((i - 1) / 64); d = x[i] - y[i]; if (d < 0) d = -d
      if (col >= 37 && col <= 54 && row >= 4 && row <= 15 && d > 40) c++
    }
    print c }'
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
near() { awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { exit !(v - e <= t && e - v <= t) }'; }
# level <file> <start> <end>: the RMS level in dB of the audio between two times.
level() {
  ffmpeg -hide_banner -nostdin -copyts -i "$1" -map 0:a -af "atrim=start=$2:end=$3,astats" -f null - 2>&1 |
    awk '/RMS level dB/ { v = $NF } END { print (v == "-inf" || v == "" ? -200 : v) }'
}

# A link planted at video.dll's scratch name is never written through: video.dll runs as the first
# process of a PID namespace of the test's own, so its scratch name is known beforehand.
if unshare --pid --fork true 2>/dev/null; then
  echo precious >"$S/private/victim.txt"
  ln -s "$S/private/victim.txt" "$S/out/.planted.mp4.slidarex-part-1.mp4"
  timeout 120 unshare --pid --fork "$SLIDAREX_BIN_DIR/video.dll" -i "$S/elsewhere/movie.mp4" "$S/out/planted.mp4" \
    >"$S/video-dll.log" 2>&1 || fail "video.dll with a planted link failed: $(cat "$S/video-dll.log")"
  expect_eq precious "$(cat "$S/private/victim.txt")" "the planted link's target after video.dll"
  near "$(duration "$S/out/planted.mp4")" 2 0.15 || fail "video.dll's output beside a planted link is not the 2 s movie"
  expect_no_file "$S/out/.planted.mp4.slidarex-part-1.mp4"
  rm -f "$S/out/"*
else
  echo "skipped: a PID namespace of the test's own is not permitted here"
fi

# A host name that a deck links never reaches the machine's name service: a fake nscd, bound over
# /run/nscd/socket in a mount namespace of the test's own, logs what reaches it. Without the sandbox
# (bwrap hidden there too) the same deck does reach it, so the deck tests something.
mkdir -p "$S/beacon"
write_picture_fodp "$S/media/beacon.fodp" "http://beacon-words.example.invalid/x.png"
soffice_convert odp "$S/beacon" "$S/media/beacon.fodp" || fail "LibreOffice did not write beacon.odp"
cat >"$S/fake_nscd.py" <<'EOF'
import os, socket, sys
path, log = sys.argv[1:]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
os.chmod(path, 0o666)
server.listen(16)
while True:
    connection, _ = server.accept()
    request = connection.recv(4096)
    with open(log, "ab") as out:
        out.write(request + b"\n")
    connection.close()
EOF
# with_fake_nscd <log> <hide bwrap: 0 or 1> <command...>: the command in the namespace, its output.
with_fake_nscd() {
  timeout 300 unshare --mount -- bash -c '
    log=$1 hide=$2; shift 2
    mount -t tmpfs tmpfs /run && mkdir /run/nscd || exit 77
    if [ "$hide" = 1 ]; then mount --bind /dev/null "$(command -v bwrap)" || exit 77; fi
    python3 "$S/fake_nscd.py" /run/nscd/socket "$log" & daemon=$!
    for _ in $(seq 50); do [ -S /run/nscd/socket ] && break; sleep 0.1; done
    "$@"; code=$?
    kill $daemon
    exit $code' bash "$@" 2>&1
}
export S
: >"$S/nscd.log"
if with_fake_nscd "$S/nscd.log" 0 true >/dev/null; then
  OUT=$(with_fake_nscd "$S/nscd.log" 0 "$SLIDAREX_BIN_DIR/slidarex" -debug "$S/beacon/beacon.odp" "$S/out/beacon.pdf")
  expect_file "$S/out/beacon.pdf"
  # (The helper itself, outside the sandbox, asks for its own user's entry: no word of the deck.)
  expect_eq 0 "$(grep -a -c -e beacon -e example.invalid "$S/nscd.log")" "host names that reached the name service from the sandbox"
  : >"$S/nscd.log"
  OUT=$(with_fake_nscd "$S/nscd.log" 1 "$SLIDAREX_BIN_DIR/slidarex" -debug "$S/beacon/beacon.odp" "$S/out/beacon-open.pdf")
  expect_contains "$OUT" "[DEBUG] LibreOffice runs without its sandbox: bwrap (the package bubblewrap) is not installed" \
    "the run without bwrap"
  expect_file "$S/out/beacon-open.pdf"
  grep -a -q "beacon-words" "$S/nscd.log" ||
    fail "without the sandbox the deck's host name does not reach the fake nscd: the deck tests nothing"
  rm -f "$S/out/"*
else
  echo "skipped: a mount namespace of the test's own is not permitted here"
fi

run_slidarex -debug "$S/decks/local-files.odp" "$S/out/local-files.mp4"
expect_eq 1 "$RC" "exit code for the deck with linked files that are no media"
for file in secret.txt list.m3u8 list.ffconcat; do
  expect_contains "$OUT" "media skipped: \"$S/media/$file\" has no sound or pictures that ffmpeg can read." \
    "the linked $file is skipped"
done
expect_not_contains "$OUT" "SECRET" "the text file's content in the output"
expect_eq 0 "$(changed "$S/out/local-files.mp4")" "pixels of the movie's rectangle that change (the text file's lines)"
# 2 s + 3 s + 1 s, nothing sounding: the playlist and the concat list bring no tone.
near "$(duration "$S/out/local-files.mp4")" 6 0.15 || fail "the deck without playable media is not 6 s long"
awk -v l="$(level "$S/out/local-files.mp4" 0 6)" 'BEGIN { exit !(l < -60) }' ||
  fail "the deck with a playlist and a concat list as sounds has sound"

run_slidarex -debug "$S/decks/elsewhere.odp" "$S/out/elsewhere.mp4"
expect_eq 1 "$RC" "exit code for the deck with a movie in another folder"
expect_contains "$OUT" "[DEBUG] Slide 1: movie \"$S/elsewhere/movie.mp4\"" "the movie in another folder is found"
[ "$(changed "$S/out/elsewhere.mp4")" -gt 150 ] || fail "the movie in another folder does not play in its rectangle"

run_slidarex -debug "$S/decks/damaged.odp" "$S/out/damaged.mp4"
expect_eq 1 "$RC" "exit code for the deck with a damaged movie"
expect_contains "$OUT" "[DEBUG] Slide 1: media skipped: \"" "the damaged movie is skipped"
expect_contains "$OUT" "is damaged: ffmpeg cannot decode it to its end." "the damaged movie's reason"
# Slide 1 keeps its own 2 s (the movie would have held it for 3 s), then 3 s and 1 s.
near "$(duration "$S/out/damaged.mp4")" 6 0.15 || fail "the deck with a damaged movie is not 6 s long"
awk -v l="$(level "$S/out/damaged.mp4" 2.2 3.8)" 'BEGIN { exit !(l > -30) }' ||
  fail "slide 2's tone does not play in the video with a damaged movie"

# A deck whose Basic macro is bound to its load events writes a file when it runs.
write_fodp "$S/media/macro.fodp" 1 Macro
awk -v out="$S/macro-ran.txt" '
  /<office:automatic-styles>/ && !done {
    print " <office:scripts><office:script script:language=\"ooo:Basic\"><ooo:libraries xmlns:ooo=\"http://openoffice.org/2004/office\"><ooo:library-embedded ooo:name=\"Standard\"><ooo:module ooo:name=\"Module1\"><ooo:source-code>Sub Main"
    print "  Open \"" out "\" For Output As #1"
    print "  Print #1, \"the macro ran\""
    print "  Close #1"
    print "End Sub"
    print "</ooo:source-code></ooo:module></ooo:library-embedded></ooo:libraries></office:script></office:scripts>"
    done = 1 }
  { print }' "$S/media/macro.fodp" >"$S/media/macro-basic.fodp"
sed -i 's#<office:document #<office:document xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" #' \
  "$S/media/macro-basic.fodp"
soffice_convert odp "$S/media" "$S/media/macro-basic.fodp" || fail "LibreOffice did not write macro-basic.odp"
python3 - "$S/media/macro-basic.odp" "$S/decks/macro.odp" <<'EOF'
import sys, zipfile
source, target = sys.argv[1:]
call = 'xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" xlink:type="simple"'
events = "".join('<script:event-listener script:language="ooo:script" script:event-name="%s" %s/>' % (name, call)
                 for name in ("dom:load", "office:load-finished", "office:view-created"))
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w") as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "content.xml":
            at = data.index(b"<office:automatic-styles")
            data = data[:at] + ("<office:scripts><office:event-listeners>%s</office:event-listeners></office:scripts>" % events).encode() + data[at:]
        zout.writestr(item, data, zipfile.ZIP_STORED if item.filename == "mimetype" else zipfile.ZIP_DEFLATED)
EOF
for format in pdf mp4; do
  run_slidarex "$S/decks/macro.odp" "$S/out/macro.$format"
  expect_eq 1 "$RC" "exit code for the macro deck to .$format"
  expect_file "$S/out/macro.$format"
done
expect_no_file "$S/macro-ran.txt"
# The control: opened in a window with macros allowed, the deck runs its macro.
/usr/bin/python3 "$(dirname "$0")/open_with_macros.py" "$S/decks/macro.odp" >"$S/control.log" 2>&1 ||
  fail "the deck could not be opened with macros allowed: $(cat "$S/control.log")"
expect_file "$S/macro-ran.txt"

expect_no_leftovers "temporary files left"
finish
