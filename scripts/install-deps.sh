#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and running Slidarex and, unless told
# otherwise, for testing it.
#   scripts/install-deps.sh                everything: the program's packages and the tests' (scripts/test.sh)
#   scripts/install-deps.sh --program      only what building and running the program needs (scripts/demo.sh)
#   scripts/install-deps.sh --program-core only what building the program and making a video need: not the
#                                          fonts for CJK, Devanagari and Thai text, nor Ghostscript (XPS)
#   scripts/install-deps.sh --build-tools  only the compiler, CMake and expat's headers
#   scripts/install-deps.sh --bench        the program's packages and what the benchmarks need besides
# With --missing as well it installs nothing and prints the packages of that choice that are missing, on
# one line. SLIDAREX_NO_WINDOWS=1 leaves out the Windows build and Wine. Packages already present are
# left alone, so a second run costs a second. Two runs at once (the demo's own installer still at work
# in the background) take turns.
set -euo pipefail

build=(cmake g++ make                             # the build
  libexpat1-dev zlib1g-dev)                       # the helper reads decks' XML with expat, their parts with zlib: needed from
                                                  # the first configure on (scripts/demo.sh configures
                                                  # while LibreOffice still installs)
program=(
  libreoffice-impress libreoffice-dev libreoffice-dev-common  # the presentation application on Linux
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav  # LibreOffice reads decks' sounds and
                                                  # movies (without them, 10 s or more for each one)
  ffmpeg                                          # the video encoder and the transcoder's engine
  bubblewrap                                      # LibreOffice and what the helper starts run in a sandbox
  libfontconfig-dev                               # the helper asks fontconfig what fonts there are
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2  # text set as in PowerPoint: the
                                                  # metric-compatible families of its commonest fonts
)
program_later=(                                   # the program's too, but no video of the sample needs them
  ghostscript                                     # XPS on Linux (from LibreOffice's PDF)
  fonts-noto-cjk fonts-lohit-deva fonts-tlwg-garuda-ttf  # CJK, Devanagari, Thai: else such text vanishes
)
tests=(
  googletest                                      # the unit tests
  poppler-utils                                   # PDF checks
  chromium libgxps-utils libxml2-utils            # tests look at web pages, XPS and XML as a user would
  zip unzip                                       # tests edit parts of the decks they make
  python3-uno                                     # a test opens a deck with macros allowed, as its control
  strace                                          # tests watch the files the program writes
  dpkg-dev lintian man-db                         # the Debian package, its checker, the manual page
  parallel rsync openssh-server openssh-client    # the README's recipes for several hosts, which a test
                                                  # runs through an sshd of its own on the loopback address
)
bench=(xvfb xdotool libreoffice-gtk3               # LibreOffice's own slide show, played and recorded
  python3-numpy)                                  # under Xvfb for the likeness benchmark
windows=(wine wine64 g++-mingw-w64-x86-64 mingw-w64-tools)  # Windows build, its tests under Wine

choice=all list=
for option in "$@"; do
  case $option in
    --program | --program-core | --build-tools | --bench) choice=$option ;;
    --missing) list=1 ;;
    *) echo "usage: install-deps.sh [--program | --program-core | --build-tools | --bench] [--missing]" >&2; exit 2 ;;
  esac
done
packages=("${build[@]}")
[ "$choice" = --build-tools ] || packages+=("${program[@]}")
[ "$choice" = --build-tools ] || [ "$choice" = --program-core ] || packages+=("${program_later[@]}")
[ "$choice" = --bench ] && packages+=("${bench[@]}")
if [ "$choice" = all ]; then
  packages+=("${tests[@]}")
  [ "${SLIDAREX_NO_WINDOWS:-}" = 1 ] || packages+=("${windows[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ -n "$list" ]; then
  echo "${missing[*]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

# One installer at a time: a second one waits here for the first to end (flock, from util-linux).
if command -v flock >/dev/null && [ -z "${SLIDAREX_DEPS_LOCKED:-}" ]; then
  export SLIDAREX_DEPS_LOCKED=1
  exec flock /tmp/slidarex-install-deps.lock bash "$0" "$@"
fi

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
