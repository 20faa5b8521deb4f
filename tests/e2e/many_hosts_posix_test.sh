#!/usr/bin/env bash
# The README's recipes for several hosts, run as written: GNU parallel over ssh to "host1" and "host2",
# here both this machine through an sshd that the test starts on the loopback address (a free port,
# keys made here, a home and a temporary folder of its own for each session), stopped at the end.
#   - a shared folder: one run per deck, on each host and here;
#   - no shared folder: each deck copied over and its video back, with a job log that resumes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/office_decks.sh"

office_scratch ssh remote-home remote-tmp local-home shared/decks shared/out copied/decks fodp
root=$(cd "$(dirname "$0")/../.." && pwd)
for program in /usr/sbin/sshd ssh ssh-keygen parallel rsync; do
  command -v "$program" >/dev/null || { fail "$program is missing (scripts/install-deps.sh installs it)"; finish; }
done

# The recipes as the README shows them, taken from it: the test runs what a reader copies.
recipe() {  # the line of the README's "Many decks at once" block that holds $1, with its continuation
  awk -v key="$1" '/^## Many decks at once/ { inside = 1 } /^## Exit codes/ { inside = 0 }
    inside && index($0, key) && !/^#/ { line = $0; while (line ~ /\\$/) { getline next_line; sub(/\\$/, "", line); line = line next_line } print line; exit }' \
    "$root/README.md"
}
shared_recipe=$(recipe "--sshlogin host1,host2,:")
copied_recipe=$(recipe "--trc")
[ -n "$shared_recipe" ] || fail "no shared-folder recipe in the README"
[ -n "$copied_recipe" ] || fail "no copying recipe in the README"

# --- an sshd of our own on 127.0.0.1 ----------------------------------------------------------------
K=$S/ssh
ssh-keygen -q -t ed25519 -N '' -f "$K/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$K/user_key"
cp "$K/user_key.pub" "$K/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=$(id -un)
# Each session: its own home and temporary folder, and slidarex on PATH as on a host where it is installed.
cat >"$K/session.sh" <<EOF
#!/bin/sh
export HOME='$S/remote-home' TMP='$S/remote-tmp' PATH='$SLIDAREX_BIN_DIR':"\$PATH"
echo session >>'$K/sessions.log'
cd "\$HOME" || exit 1
exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
EOF
chmod +x "$K/session.sh"
cat >"$K/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $K/host_key
PidFile $K/sshd.pid
AuthorizedKeysFile $K/authorized_keys
AllowUsers $user
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
ForceCommand $K/session.sh
LogLevel ERROR
EOF
cat >"$K/config" <<EOF
Host host1 host2
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $K/user_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking yes
  UserKnownHostsFile $K/known_hosts
EOF
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$K/host_key.pub")" >"$K/known_hosts"

# sshd run by root needs its privilege separation folder, which the system's service makes at boot.
made_run_dir=
if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then mkdir -p /run/sshd && made_run_dir=1; fi
/usr/sbin/sshd -D -e -f "$K/sshd_config" 2>"$K/sshd.log" &
sshd=$!
stop_sshd() {
  kill "$sshd" 2>/dev/null
  wait "$sshd" 2>/dev/null
  [ -n "$made_run_dir" ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$E2E_SCRATCH"
}
trap stop_sshd EXIT
export PARALLEL_SSH="ssh -F $K/config"
for ((i = 0; i < 100; i++)); do
  $PARALLEL_SSH host1 true 2>/dev/null && break
  sleep 0.1
done
$PARALLEL_SSH host2 true 2>"$K/first.log" || { fail "no ssh session to the test's sshd: $(cat "$K/first.log" "$K/sshd.log")"; finish; }

# --- the decks: made here, as .pptx by slidarex itself ------------------------------------------------
for d in alpha beta gamma delta; do write_fodp "$S/fodp/$d.fodp" 1 "Deck $d"; done
SLIDAREX_JOBS=2 "$SLIDAREX_BIN_DIR/slidarex" "$S/fodp" "$S/shared/decks/x.pptx" >"$S/make.log" 2>&1
expect_eq 4 "$(ls "$S/shared/decks" | grep -c '\.pptx$')" "four decks made"
cp "$S/shared/decks"/*.pptx "$S/copied/decks/"
printf 'PK\003\004 not a deck\n' >"$S/copied/decks/broken.pptx"

# Parallel's own files go to a home of the test's; "slidarex" is the build's; the job logs that the
# recipes do not ask for come through parallel's PARALLEL setting, beside the recipe's own options.
export HOME=$S/local-home PATH=$SLIDAREX_BIN_DIR:$PATH

# --- a shared folder -------------------------------------------------------------------------------
cd "$S/shared" || exit 1
PARALLEL="--joblog $S/shared.log" bash -c "$shared_recipe" >"$S/shared-run.log" 2>&1
expect_eq 0 "$?" "shared folder: parallel's exit status (every run succeeded)"
for d in alpha beta gamma delta; do
  expect_eq "h264 aac" "$(stream_codecs "$S/shared/out/$d.mp4")" "shared folder: out/$d.mp4 is an H.264/AAC video"
done
hosts=$(awk -F'\t' 'NR > 1 { print $2 }' "$S/shared.log" | sort -u | paste -sd' ')
expect_contains " $hosts " " host" "shared folder: runs went over ssh (hosts used: $hosts)"
expect_eq 4 "$(awk -F'\t' 'NR > 1 && $7 == 0' "$S/shared.log" | wc -l)" "shared folder: four runs, each a success"

# --- no shared folder: decks over, videos back, a job log that resumes -----------------------------
cd "$S/copied" || exit 1
bash -c "$copied_recipe" >"$S/copied-run.log" 2>&1
expect_eq 1 "$?" "copied: parallel's exit status is the number of failed runs (the damaged deck)"
for d in alpha beta gamma delta; do
  expect_eq "h264 aac" "$(stream_codecs "$S/copied/decks/$d.mp4")" "copied: decks/$d.mp4 came back"
done
expect_no_file "$S/copied/decks/broken.mp4"
expect_eq "" "$(find "$S/remote-home" -name '*.pptx' -o -name '*.mp4')" "copied: nothing left on the hosts"
expect_eq "$(ls "$S/copied/decks" | sort | paste -sd' ')" "alpha.mp4 alpha.pptx beta.mp4 beta.pptx broken.pptx delta.mp4 delta.pptx gamma.mp4 gamma.pptx" \
  "copied: only the decks and their videos here"
log_lines() { awk 'NR > 1' "$S/copied/batch.log" | wc -l; }
expect_eq 5 "$(log_lines)" "copied: five jobs in the log"
sessions=$(wc -l <"$K/sessions.log")
# Again: only the failed job runs again; repaired, it succeeds, and then nothing is left to do.
bash -c "$copied_recipe" >>"$S/copied-run.log" 2>&1
expect_eq 6 "$(log_lines)" "copied, resumed: only the failed job ran again"
cp "$S/copied/decks/alpha.pptx" "$S/copied/decks/broken.pptx"
bash -c "$copied_recipe" >>"$S/copied-run.log" 2>&1
expect_eq 0 "$?" "copied, repaired: parallel's exit status"
expect_eq "h264 aac" "$(stream_codecs "$S/copied/decks/broken.mp4")" "copied, repaired: its video came back"
bash -c "$copied_recipe" >>"$S/copied-run.log" 2>&1
expect_eq 7 "$(log_lines)" "copied: nothing left to do runs nothing"
[ "$(wc -l <"$K/sessions.log")" -gt "$sessions" ] || fail "copied: the resumed runs went over ssh"
expect_eq "" "$(find "$S/remote-tmp" -mindepth 1)" "nothing of slidarex left in the hosts' temporary folder"

cd "$S" || exit 1
finish
