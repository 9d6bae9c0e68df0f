#!/usr/bin/env bash
# A disk that fills up, on a small tmpfs of its own where the test may mount one (root), else
# with ENOSPC injected by strace at the same writes. Filled while the menu waits, taking the
# record number stops with Runtime error 101 at qvl.ini's work file; with room for the settings but
# not for the book's copy, the insertion stops with 101 at the copy. Either way the book and
# qvl.ini are as they were before the failing write. With space freed the same insertion
# succeeds, and no work file is left.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
PAGE=$(getconf PAGESIZE)
DISK="$WORK/disk"
mkdir "$DISK"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; umount -l "$DISK" 2>/dev/null || true; rm -rf "$WORK"' EXIT
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=$((32 * PAGE)) qvl-disk-full "$DISK" 2>/dev/null; then
  MODE=tmpfs
else
  need_strace
  MODE=strace
fi
BOOK="$DISK/qvl.db"

: > "$DISK/zips.db"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nNEXTNUMBER=11\r\n' > "$DISK/qvl.ini"
# Ten records: the book's copy takes two pages of the disk, the settings one.
for i in $(seq 1 10); do record "$(printf %05d "$i")" "$(printf Name%02d "$i")" Al; done > "$BOOK"
cp "$BOOK" "$WORK/before.db"

RUN=0
start_in_disk() {  # [strace options]
  tmux -L "$SOCK" kill-server 2>/dev/null || true
  RUN=$((RUN + 1))
  SOCK="qvl-e2e-$$-$RUN"
  local run="\"$QVL\""
  [ $# -eq 0 ] || run="strace -o /dev/null $* \"$QVL\""
  tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$DISK" "$run; echo \"EXIT=\$?\"; sleep 120"
  tmux -L "$SOCK" set -g escape-time 0 >/dev/null
  wait_for "Hit the highlighted key of your choice, or Esc to quit."
  keys x
  wait_gone "Welcome"
}
new_record() {
  keys N
  wait_for "Record Entry/Update Screen"
  cp "$DISK/qvl.ini" "$WORK/form.ini"
  keys Cy Tab Nash C-j
  wait_for ">   OK   <"
  keys Enter
}
expect_stop() {  # file the failed write went to
  wait_for "EXIT="
  screen_text | grep -qF "Runtime error 101 at write $1" || fail "no Runtime error 101 at write $1"
  screen_text | grep -q "^EXIT=101$" || fail "exit code not 101"
  cmp -s "$BOOK" "$WORK/before.db" || fail "the book changed"
}
# ENOSPC for the nth write to one file, as a full disk gives it.
inject_at() { printf -- '-P %q -P %q -e inject=write:error=ENOSPC:when=%d' "$1" "$DISK/$1" "$2"; }

# The disk fills while the menu waits: the form cannot even take its record number. (Every
# start rewrites qvl.ini, the first write to qvl.tmp.)
if [ $MODE = tmpfs ]; then
  start_in_disk
  dd if=/dev/zero of="$DISK/filler" bs="$PAGE" status=none 2>/dev/null || true
else
  start_in_disk "$(inject_at qvl.tmp 2)"
fi
cp "$DISK/qvl.ini" "$WORK/before.ini"
keys N
expect_stop qvl.tmp
cmp -s "$DISK/qvl.ini" "$WORK/before.ini" || fail "qvl.ini changed on a full disk"

# Room for the settings, none for the book's copy.
if [ $MODE = tmpfs ]; then
  truncate -s -"$PAGE" "$DISK/filler"
  start_in_disk
else
  start_in_disk "$(inject_at 'qvl.$$$' 1)"
fi
new_record
expect_stop 'qvl.$$$'
cmp -s "$DISK/qvl.ini" "$WORK/form.ini" || fail "qvl.ini changed by the failed insertion"

# Space freed: the same insertion goes through.
rm -f "$DISK/filler"
start_in_disk
new_record
wait_for "Hit the highlighted key of your choice, or Esc to quit."
expect_row 1 2 "0011 Records"
[ "$(stat -c %s "$BOOK")" = $((11 * 670)) ] || fail "the book does not hold 11 records"
cmp -s <(head -c $((10 * 670)) "$BOOK") "$WORK/before.db" || fail "the old records changed"
[ "$(dd if="$BOOK" bs=1 skip=$((10 * 670 + 36)) count=5 status=none)" = $'\x04Nash' ] || fail "the new record is not last"
for f in qvl.tmp 'qvl.$$$'; do [ ! -e "$DISK/$f" ] || fail "work file $f left behind"; done
keys Escape
wait_for "EXIT=0"
echo "PASS ($MODE)"
