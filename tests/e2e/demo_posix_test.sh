#!/usr/bin/env bash
# The demo installs what building and running the program needs, and nothing that only the tests need:
# scripts/demo.sh and the test command's scripts/install-deps.sh on a machine where nothing is installed
# (dpkg-query, apt-get, sudo and cmake stand-ins on PATH record what would be installed; the stand-in
# cmake stops the demo before it builds, once it has started installing in the background); what its
# first configure needs is installed before it, and what the sample's video does not need after the rest.
source "$(dirname "$0")/lib.sh"

S=$E2E_SCRATCH
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$S/bin"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$S/bin/$1"; chmod +x "$S/bin/$1"; }
stub dpkg-query 'exit 1'
stub apt-get 'echo "$*" >>"$APT_LOG"'
stub sudo '[ "$1" = -v ] && exit 0; exec "$@"'
stub cmake 'exit 3'

# installed_by <log> <command...>: the packages that the command asks apt-get to install (in one call or
# more), one a line, sorted.
installed_by() {
  local log=$1; shift
  : >"$log"
  APT_LOG=$log PATH="$S/bin:$PATH" SLIDAREX_DEMO_DIR="$S/demo" "$@" >"$log.out" 2>&1
  sed -n 's/^install -y -q --no-install-recommends //p' "$log" | tr ' ' '\n' | sort -u
}

demo=$(installed_by "$S/demo.log" bash "$root/scripts/demo.sh")
expect_contains "$(cat "$S/demo.log.out")" "== building the parts that need no LibreOffice" "the demo goes on to the build"
full=$(SLIDAREX_NO_WINDOWS=1 installed_by "$S/full.log" bash "$root/scripts/install-deps.sh")
[ -n "$demo" ] || fail "the demo installs nothing on an empty machine"
expect_eq "" "$(comm -23 <(echo "$demo") <(echo "$full"))" "the demo's packages are among the test command's"
[ "$demo" != "$full" ] || fail "the demo installs everything the tests need"
for tool in cmake g++ libreoffice-impress libreoffice-dev ffmpeg ghostscript gstreamer1.0-libav; do
  grep -qx -- "$tool" <<<"$demo" || fail "the demo does not install $tool, which building or running needs"
done
# The first configure runs while the rest installs in the background: what it needs comes first.
first=$(sed -n 's/^install -y -q --no-install-recommends //p' "$S/demo.log" | head -1 | tr ' ' '\n')
for tool in cmake g++ make libexpat1-dev; do
  grep -qx -- "$tool" <<<"$first" || fail "the demo configures before $tool is installed"
done
# What the sample's video does not need (the fonts for other scripts, Ghostscript) is asked for after
# what it needs, so that the build and the conversion need not wait for it.
calls=$(sed -n 's/^install -y -q --no-install-recommends //p' "$S/demo.log")
core_call=$(grep -nw -- libreoffice-impress <<<"$calls" | head -1 | cut -d: -f1)
for tool in fonts-noto-cjk ghostscript; do
  later_call=$(grep -nw -- "$tool" <<<"$calls" | head -1 | cut -d: -f1)
  [ -n "$core_call" ] && [ -n "$later_call" ] && [ "$later_call" -gt "$core_call" ] ||
    fail "the demo does not install $tool after LibreOffice (calls ${core_call:-none} and ${later_call:-none})"
done
for tool in googletest chromium lintian strace parallel python3-uno; do
  grep -qx -- "$tool" <<<"$demo" && fail "the demo installs $tool, which only the tests need"
  grep -qx -- "$tool" <<<"$full" || fail "the test command does not install $tool"
done

finish
