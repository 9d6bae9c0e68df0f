#!/usr/bin/env bash
# Two copies in one folder: the second stops on the normal screen with exit code 255 and
# leaves every file as it was; once the first has ended, or been killed, a copy starts again.
source "$(dirname "$0")/lib.sh"
SECOND="$SOCK-second"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; tmux -L "$SECOND" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
: > "$WORK/zips.db"

SECONDS_STARTED=0
second_copy() {
  rm -f "$WORK/.second-before" "$WORK/.second-after"
  # A server of its own each time: a new one on the name of one just killed can race its exit.
  tmux -L "$SECOND" kill-server 2>/dev/null || true
  SECONDS_STARTED=$((SECONDS_STARTED + 1))
  SECOND="$SOCK-second-$SECONDS_STARTED"
  tmux -L "$SECOND" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "stty -g > .second-before; \"$QVL\"; echo \"EXIT=\$?\"; stty -g > .second-after; sleep 120"
}
second_screen() { tmux -L "$SECOND" capture-pane -p -t 0 2>/dev/null || true; }
folder_state() { (cd "$WORK" && find . -maxdepth 1 -type f ! -name '.*' -printf '%f %s %T@ %C@\n' | sort; md5sum qvl.ini); }

start_qvl
wait_for "Esc to quit."
keys D
wait_for " Business Records"
before=$(folder_state)

second_copy
for _ in $(seq 1 200); do second_screen | grep -q "^EXIT=" && break; sleep 0.05; done
second_screen | sed -n 1p | grep -qxF "Error! Quorvel is already running in this folder." \
  || { second_screen; fail "second copy did not stop with the error"; }
second_screen | grep -qx "EXIT=255" || fail "second copy's exit code not 255"
for _ in $(seq 1 100); do [ -s "$WORK/.second-after" ] && break; sleep 0.05; done
cmp -s "$WORK/.second-before" "$WORK/.second-after" || fail "second copy changed the terminal's modes"
[ "$(folder_state)" = "$before" ] || fail "second copy touched the folder"
tmux -L "$SECOND" kill-server

# An import from the shell keeps out too; export reads a book replaced whole, so it may run.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nEND:VCARD\r\n' > "$WORK/.card.vcf"
code=0
(cd "$WORK" && "$QVL" import .card.vcf > .import-out 2> .import-err) || code=$?
[ "$code" = 1 ] || fail "import beside the copy: exit $code, not 1"
[ "$(cat "$WORK/.import-err")" = "qvl: Quorvel is already running in this folder." ] ||
  fail "import's message: $(cat "$WORK/.import-err")"
[ "$(folder_state)" = "$before" ] || fail "the refused import touched the folder"
(cd "$WORK" && "$QVL" export > /dev/null 2>&1) || fail "export refused beside the copy"

# The first copy is still at work and its change stands.
keys D
wait_for "   Misc Records"
grep -q $'^CURRENTFILE=qvlmisc.db\r$' "$WORK/qvl.ini" || fail "first copy's book switch lost"

# A killed copy leaves no stale lock behind.
kill -KILL "$(qvl_pid)"
wait_for "EXIT="
second_copy
for _ in $(seq 1 200); do second_screen | grep -qF "Esc to quit." && break; sleep 0.05; done
second_screen | grep -qF "Esc to quit." || { second_screen; fail "no start after the first copy was killed"; }
tmux -L "$SECOND" send-keys -t 0 Escape
for _ in $(seq 1 200); do second_screen | grep -q "^EXIT=" && break; sleep 0.05; done
second_screen | grep -qx "EXIT=0" || fail "copy after the killed one did not end normally"
tmux -L "$SECOND" kill-server

# A printout whose command leaves a child running: the child has no hold on the lock, so once
# qvl has ended the next copy starts.
tmux -L "$SOCK" kill-server 2> /dev/null || true
SOCK="$SOCK-print"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; tmux -L "$SECOND" kill-server 2>/dev/null || true
      [ ! -s "$WORK/.sleeper" ] || kill "$(cat "$WORK/.sleeper")" 2>/dev/null || true; rm -rf "$WORK"' EXIT
(cd "$WORK" && "$QVL" import .card.vcf 2> /dev/null) || fail "import of one card failed"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nLPT1=|cat > printed.txt; sleep 30 & echo $! > .sleeper\r\n' > "$WORK/qvl.ini"
start_qvl
wait_for "Esc to quit."
keys P
wait_for "Print to Printer #1, #2, or to a file?"
keys 1
for _ in $(seq 1 200); do [ -s "$WORK/.sleeper" ] && break; sleep 0.05; done
[ -s "$WORK/.sleeper" ] && kill -0 "$(cat "$WORK/.sleeper")" || fail "the printout's child is not running"
wait_for "Esc to quit."
grep -q Doe "$WORK/printed.txt" || fail "the printout did not reach the command"
keys Escape
wait_for "EXIT=0"
second_copy
for _ in $(seq 1 200); do second_screen | grep -qF -e "Esc to quit." -e "EXIT=" && break; sleep 0.05; done
second_screen | grep -qF "Esc to quit." || { second_screen; fail "no start while the printout's child runs"; }
tmux -L "$SECOND" send-keys -t 0 Escape
for _ in $(seq 1 200); do second_screen | grep -q "^EXIT=" && break; sleep 0.05; done
second_screen | grep -qx "EXIT=0" || fail "the copy beside the printout's child did not end normally"
echo PASS
