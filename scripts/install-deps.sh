#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and running Slidarex and, unless told
# otherwise, for testing it.
#   scripts/install-deps.sh                everything: the program's packages and the tests' (scripts/test.sh)
#   scripts/install-deps.sh --program      only what building and running the program needs (scripts/demo.sh)
#   scripts/install-deps.sh --program-core only what building the program and making a video need: not the
#                                          fonts for CJK, Devanagari and Thai text, nor Ghostscript (XPS)
#   scripts/install-deps.sh --program-build only what building the whole program needs: the build tools,
#                                          LibreOffice's SDK (and LibreOffice with it), fontconfig's headers
#   scripts/install-deps.sh --build-tools  only the compiler, CMake and expat's headers
#   scripts/install-deps.sh --bench        the program's packages and what the benchmarks need besides
#   scripts/install-deps.sh --update       only apt's package lists (the calls after it that set
#                                          SLIDAREX_APT_UPDATED=1 do not read them again)
# With --missing as well it installs nothing and prints the packages of that choice that are missing, on
# one line. With --prefetch it installs nothing and downloads the files of the missing packages and of what
# they need into apt's cache, beside another install (it takes no lock), so that their install only
# unpacks. SLIDAREX_NO_WINDOWS=1 leaves out the Windows build and Wine. Packages already present are
# left alone, so a second run costs a second. Two runs at once (the demo's own installer still at work
# in the background) take turns.
set -euo pipefail

build=(cmake g++ make                             # the build
  libexpat1-dev)                                  # the helper reads decks' XML with expat: needed from
                                                  # the first configure on (scripts/demo.sh configures
                                                  # while LibreOffice still installs)
program_build=(                                   # building the helper, besides the build tools:
  libreoffice-dev libreoffice-dev-common          # LibreOffice's SDK (it brings LibreOffice's core)
  libfontconfig-dev                               # the helper asks fontconfig what fonts there are
)
program=(
  libreoffice-impress                             # the presentation application on Linux
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav  # LibreOffice reads decks' sounds and
                                                  # movies (without them, 10 s or more for each one)
  ffmpeg                                          # the video encoder and the transcoder's engine
  bubblewrap                                      # LibreOffice and what the helper starts run in a sandbox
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

choice=all list= prefetch=
for option in "$@"; do
  case $option in
    --program | --program-core | --program-build | --build-tools | --bench | --update) choice=$option ;;
    --missing) list=1 ;;
    --prefetch) prefetch=1 ;;
    *) echo "usage: install-deps.sh [--program | --program-core | --program-build | --build-tools | --bench | --update] [--missing | --prefetch]" >&2
      exit 2 ;;
  esac
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ "$choice" = --update ]; then
  $sudo apt-get update -q
  exit 0
fi
packages=("${build[@]}")
[ "$choice" = --build-tools ] || packages+=("${program_build[@]}")
case $choice in --build-tools | --program-build) ;; *) packages+=("${program[@]}") ;; esac
case $choice in --build-tools | --program-build | --program-core) ;; *) packages+=("${program_later[@]}") ;; esac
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

if [ -n "$prefetch" ]; then
  # apt names each file it would fetch (with the version it would install); `apt-get download` fetches
  # them without a lock into a folder of the cache's file system, and only whole files move into the
  # cache, where the install finds them.
  # The build tools are left to their own install, which may run beside this (unless they are the choice).
  wanted=()
  for p in "${missing[@]}"; do
    [ "$choice" != --build-tools ] && [[ " ${build[*]} " == *" $p "* ]] || wanted+=("$p")
  done
  [ ${#wanted[@]} -gt 0 ] || exit 0
  files=$(apt-get install --print-uris -qq --no-install-recommends "${wanted[@]}" 2>/dev/null |
    awk '{ print $2 }' | grep '\.deb$' || true)
  [ -n "$files" ] || exit 0
  staging=$($sudo mktemp -d /var/cache/apt/slidarex-prefetch.XXXXXX)
  trap '$sudo rm -rf "$staging"' EXIT
  wanted=$(sed -e 's/%3a/:/g' -e 's/^\([^_]*\)_\([^_]*\)_.*/\1=\2/' <<<"$files")
  # shellcheck disable=SC2086
  (cd "$staging" && $sudo apt-get download -q $wanted >/dev/null 2>&1) || true
  $sudo find "$staging" -maxdepth 1 -name '*.deb' -exec mv -n -t /var/cache/apt/archives/ {} +
  exit 0
fi

# One installer at a time: a second one waits here for the first to end (flock, from util-linux).
if command -v flock >/dev/null && [ -z "${SLIDAREX_DEPS_LOCKED:-}" ]; then
  export SLIDAREX_DEPS_LOCKED=1
  exec flock /tmp/slidarex-install-deps.lock bash "$0" "$@"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
[ "${SLIDAREX_APT_UPDATED:-}" = 1 ] || $sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
