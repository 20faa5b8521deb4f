#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from this build tree, read back with dpkg-deb,
# checked by lintian, unpacked into a scratch root and run through its /usr/bin link from another
# folder (the program must find its helper and video.dll beside the real file). Then the plain
# `cmake --install` into another prefix, run through its link as well.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

require_office_helper

S=$E2E_SCRATCH
export TMP="$S/tmp"
mkdir -p "$TMP" "$S/elsewhere"

# --- the package and what it says of itself ---------------------------------------------------------
make_package DEB
deb="$S/package/slidarex_${VERSION}_$(dpkg --print-architecture).deb"
expect_file "$deb"

info=$(dpkg-deb -I "$deb")
expect_contains "$info" "Package: slidarex" "package name"
expect_contains "$info" "Version: $VERSION" "version from the project"
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for needed in libreoffice-impress ffmpeg ghostscript bubblewrap fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 \
  libc6 libstdc++6 libuno-cppu3 libfontconfig1 libexpat1; do
  case ", $depends," in *", $needed"[\ ,]*) ;; *) fail "Depends lacks $needed: $depends" ;; esac
done
expect_contains "$info" "Recommends: gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, fonts-noto-cjk, fonts-lohit-deva, fonts-tlwg-garuda-ttf" \
  "the GStreamer plugins that spare LibreOffice its waits on decks with media, and the fonts of scripts that would vanish"

listing=$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
for entry in ./usr/lib/slidarex/slidarex ./usr/lib/slidarex/slidarex-office ./usr/lib/slidarex/video.dll \
  "./usr/bin/slidarex -> ../lib/slidarex/slidarex" ./usr/share/man/man1/slidarex.1.gz \
  ./usr/share/doc/slidarex/copyright ./usr/share/doc/slidarex/changelog.gz ./usr/share/doc/slidarex/README.md; do
  printf '%s\n' "$listing" | grep -qxF -- "$entry" || fail "the package lacks $entry"
done
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
expect_eq "root/root" "$owners" "every file belongs to root"

# --- lintian: no error and no warning (its notes at info level are not checked); the one tag that
# the package overrides, with its reason in packaging/lintian-overrides, is the helper's search path
# for LibreOffice's libraries, and nothing else is overridden.
lintian --tag-display-limit 0 --show-overrides "$deb" >"$S/lintian.log" 2>&1
expect_eq "" "$(grep -E '^(E|W): ' "$S/lintian.log")" "lintian errors and warnings"
expect_eq "O: slidarex: custom-library-search-path RUNPATH /usr/lib/libreoffice/program [usr/lib/slidarex/slidarex-office]" \
  "$(grep '^O: ' "$S/lintian.log")" "lintian: the one tag overridden"

# --- unpacked into a scratch root, run through the link from another folder -------------------------
dpkg -x "$deb" "$S/root"
expect_eq "../lib/slidarex/slidarex" "$(readlink "$S/root/usr/bin/slidarex")" "the link in /usr/bin"
write_fodp "$S/elsewhere/talk.fodp" 2 Packaged
cd "$S/elsewhere" || exit 1
OUT=$("$S/root/usr/bin/slidarex" talk.fodp talk.pdf 2>&1)
RC=$?
expect_eq 1 "$RC" "PDF through the link: exit code"
expect_contains "$OUT" "[OK] Create \"$S/elsewhere/talk.pdf\" file(s) successful." "PDF through the link"
expect_eq 2 "$(pdf_pages "$S/elsewhere/talk.pdf")" "PDF through the link: pages"
# Started through PATH by its bare name, as a user types it; the video needs video.dll and ffmpeg.
OUT=$(PATH="$S/root/usr/bin:$PATH" slidarex talk.fodp talk.mp4 2>&1)
RC=$?
expect_eq 1 "$RC" "MP4 through PATH: exit code"
expect_contains "$OUT" "[OK] Create \"$S/elsewhere/talk.mp4\" file(s) successful." "MP4 through PATH"
expect_eq "h264 aac" "$(stream_codecs "$S/elsewhere/talk.mp4")" "MP4 through PATH: video.dll's H.264 and AAC"
warnings=$(MANWIDTH=80 man --warnings -l "$S/root/usr/share/man/man1/slidarex.1.gz" 2>&1 >/dev/null)
expect_eq "" "$warnings" "the packaged manual page renders without warnings"

# --- cmake --install into another prefix: the same layout, and it runs through its link ------------
cmake --install "$SLIDAREX_BUILD_DIR" --prefix "$S/prefix" >"$S/install.log" 2>&1 || fail "cmake --install"
expect_file "$S/prefix/share/man/man1/slidarex.1"
expect_eq "../lib/slidarex/slidarex" "$(readlink "$S/prefix/bin/slidarex")" "the link in bin"
OUT=$("$S/prefix/bin/slidarex" talk.fodp prefix.pdf 2>&1)
expect_contains "$OUT" "[OK] Create \"$S/elsewhere/prefix.pdf\" file(s) successful." "PDF through the prefix's link"
expect_eq "" "$(find "$TMP" -mindepth 1)" "nothing left in the temporary folder"

finish
