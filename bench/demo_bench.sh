#!/usr/bin/env bash
# The newcomer's first five minutes, as near a fresh Debian 12 machine as one machine gets: a fresh
# Debian 12 system made by debootstrap (minbase, with the bookworm, bookworm-updates and security
# suites that a new machine has) in a scratch folder, the committed tree copied in, and scripts/demo.sh
# run inside it as root. Prints when each step of the demo began and the whole demo's time (and, when the
# demo left the packages that the sample's video does not need installing, when they were in), then how
# long the test command's own packages take to install on top (what the demo leaves out). Needs root,
# debootstrap and the network; the chroot gets /proc and the host's /dev, and goes at the end. An older
# commit's demo can be timed the same way, for a comparison.
#   bench/demo_bench.sh [<commit>] [<mirror>]     (default: HEAD, http://deb.debian.org/debian)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
mirror=${2:-http://deb.debian.org/debian}
source "$root/bench/bench_lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "demo_bench.sh makes a chroot: run it as root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "demo_bench.sh needs debootstrap" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-demo-bench.XXXXXX")
system=$work/system
cleanup() {
  umount "$system/proc" "$system/dev" 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "== a fresh Debian 12 in $system"
debootstrap --variant=minbase bookworm "$system" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log" >&2; exit 1; }
printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s-security bookworm-security main\n' \
  "$mirror" "$mirror" "$mirror" >"$system/etc/apt/sources.list"
cp /etc/resolv.conf "$system/etc/resolv.conf"
mount -t proc proc "$system/proc"
mount --bind /dev "$system/dev"
mkdir -p "$system/src/slidarex"
git -C "$root" archive "$commit" | tar -x -C "$system/src/slidarex"

# in_system <command>: runs the command in the fresh system as a new user's root shell would.
in_system() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    chroot "$system" /bin/bash -c "cd /src/slidarex && $1"
}

echo "== scripts/demo.sh of $(git -C "$root" log -1 --format='%h %cs' "$commit") (load $(cut -d' ' -f1-3 /proc/loadavg))"
start=$(now)
while IFS= read -r line; do
  case $line in
    "== "* | "Installing: "*) printf '%7.1f s  %s\n' "$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')" "${line:0:100}" ;;
  esac
  echo "$line" >>"$work/demo.log"
done < <(in_system scripts/demo.sh 2>&1)
demo=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
grep -q '^== done' "$work/demo.log" || { echo "the demo failed:" >&2; tail -20 "$work/demo.log" >&2; exit 1; }
sed -n '/^== done/,$p' "$work/demo.log"
echo "demo: $demo s (load $(cut -d' ' -f1-3 /proc/loadavg))"
# What the demo left installing in the background (the fonts for other scripts, Ghostscript): when it ended.
installer=$(sed -n 's/^== still installing in the background (process \([0-9]*\),.*/\1/p' "$work/demo.log")
if [ -n "$installer" ]; then
  while [ -e "/proc/$installer" ]; do sleep 0.5; done
  printf 'the rest of the program'"'"'s packages, installed in the background, were in after %.1f s\n' \
    "$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')"
fi

start=$(now)
in_system "SLIDAREX_NO_WINDOWS=1 scripts/install-deps.sh" >"$work/tests.log" 2>&1 ||
  { tail -20 "$work/tests.log" >&2; exit 1; }
echo "the test command's own packages (without the Windows build): $(awk -v a="$start" -v b="$(now)" \
  'BEGIN { printf "%.1f", b - a }') s more"
