#!/usr/bin/env bash
# A batch of heavy decks to MP4 on a machine with little memory: the run is put in a memory control
# group of its own (version 2 where the system has it, else version 1; needs root) with the limit
# given, and converts the batch with the default number of decks at once. Prints how many decks
# converted and failed, the time, how often the group's limit was hit, and the group's peak.
#   bench/memory_limited_batch_bench.sh [<build folder with slidarex>] [<limit in MB>] [<decks>]
#   (defaults: build/native, 900, 6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/native}" && pwd)
limit_mb=${2:-900}
decks=${3:-6}
source "$root/tests/e2e/office_decks.sh"
source "$root/bench/bench_lib.sh"
[ -x "$bin/slidarex" ] && [ -x "$bin/slidarex-office" ] || { echo "build slidarex and slidarex-office in $bin" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "a memory control group of its own needs root" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-memory-bench.XXXXXX")
group=
trap 'rm -rf "$work"; [ -z "$group" ] || rmdir "$group" 2>/dev/null || true' EXIT
export TMP=$work/tmp TMPDIR=$work/tmp
mkdir -p "$TMP" "$work/decks" "$work/out"

# The group: version 2 below our own, else version 1 in the memory hierarchy below our own.
own=$(sed -n 's/^0:://p' /proc/self/cgroup)
if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
  group=/sys/fs/cgroup${own%/}/slidarex-bench-$$
  mkdir "$group"
  echo $((limit_mb << 20)) >"$group/memory.max"
  limit_file=memory.max peak_file=memory.peak
  events() { grep -E '^(max|oom_kill) ' "$group/memory.events" | paste -sd' '; }
else
  own=$(sed -n 's/^[0-9]*:\([^:]*,\)\{0,1\}memory\(,[^:]*\)\{0,1\}:\(.*\)/\3/p' /proc/self/cgroup)
  group=/sys/fs/cgroup/memory${own%/}/slidarex-bench-$$
  mkdir "$group"
  echo $((limit_mb << 20)) >"$group/memory.limit_in_bytes"
  limit_file=memory.limit_in_bytes peak_file=memory.max_usage_in_bytes
  events() { echo "limit hit $(cat "$group/memory.failcnt") times, $(awk '/oom_kill /{print $2}' "$group/memory.oom_control") processes killed"; }
fi

# Heavy decks: 30 slides each, every slide with the effects deck's moving shapes and a page of text.
for ((d = 1; d <= decks; d++)); do
  write_effects_fodp "$work/one.fodp"
  python3 - "$work/one.fodp" "$work/decks/heavy$d.fodp" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
start, end = text.index("<draw:page "), text.rindex("</draw:page>") + len("</draw:page>")
pages = text[start:end]
copies = "".join(re.sub(r'draw:name="([^"]*)"', lambda m, k=k: 'draw:name="%s-%d"' % (m.group(1), k), pages) for k in range(3))
open(sys.argv[2], "w").write(text[:start] + copies + text[end:])
PY
done
echo "limit ${limit_mb} MB ($limit_file), $decks decks of $(grep -c '<draw:page ' "$work/decks/heavy1.fodp") slides, load $(cut -d' ' -f1 /proc/loadavg)"

start=$(now)
# The run and everything it starts go into the group.
bash -c 'echo $$ >"$1/cgroup.procs"; shift; exec "$@"' _ "$group" \
  "$bin/slidarex" -debug "$work/decks" "$work/out/x.mp4" >"$work/run.log" 2>&1 || true
end=$(now)
ok=$(grep -c '^\[OK\]' "$work/run.log" || true)
failed=$(grep -c '^\[Error\]\|^\[FAILED\]' "$work/run.log" || true)
printf 'converted %s of %s decks, %s failed, in %.1f s\n' "$ok" "$decks" "$failed" "$(echo "$end - $start" | bc)"
grep -m1 'job(s) at once' "$work/run.log" || true
echo "group: $(events); peak $(($(cat "$group/$peak_file" 2>/dev/null || echo 0) >> 20)) MB"
