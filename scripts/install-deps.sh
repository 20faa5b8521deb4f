#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, testing and running Slidarex.
# Packages already present are left alone, so a second run costs a second.
set -euo pipefail

packages=(
  cmake g++ make googletest                       # native build and tests
  wine wine64 g++-mingw-w64-x86-64 mingw-w64-tools # Windows build, its tests under Wine
  libreoffice-impress libreoffice-dev libreoffice-dev-common  # the presentation application on Linux
  ffmpeg poppler-utils                            # the transcoder's engine; PDF checks in tests
  ghostscript                                     # XPS on Linux (from LibreOffice's PDF)
  chromium libgxps-utils libxml2-utils            # tests look at web pages, XPS and XML as a user would
  zip unzip                                       # tests edit parts of the decks they make
  strace                                          # tests watch the files the program writes
  dpkg-dev lintian man-db                         # the Debian package, its checker, the manual page
  parallel                                        # runs side by side (README recipe, bench/)
)
if [ "${SLIDAREX_NO_WINDOWS:-}" = 1 ]; then
  packages=(cmake g++ make googletest libreoffice-impress libreoffice-dev libreoffice-dev-common ffmpeg poppler-utils
            ghostscript chromium libgxps-utils libxml2-utils zip unzip strace dpkg-dev lintian man-db parallel)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
