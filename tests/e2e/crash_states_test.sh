#!/usr/bin/env bash
# Power cuts at every point of New, View/Edit and Delete (of a contact whose card is kept too),
# the settings write, import, the sync (one that changes the book, one that changes cards only),
# the printout to a file, the birthdays' calendar file and folder, the undo (the names exchanged
# in one step, and by links) and its redo: every state the disk may hold is old-or-new for the
# books, their backups and qvl.ini (the sync's state, cards and the cards it keeps for undo, the
# calendar's file, events and state too), a new book always beside the book before it as its
# backup (and a new book or a removed card beside the removed cards kept for undo), and the next
# start runs the command;
# after the sync's, a second sync plans nothing, no field is lost and the cards kept beside the
# records hold the e-mail the phone added (the model is told in
# crash_states.py). Then the same explorer on a program whose flushes do nothing must find lost
# files and a new book without its backup, or it proves nothing.
source "$(dirname "$0")/lib.sh"
need_strace
need python3
explorer="$SRC/tests/e2e/crash_states.py"

python3 "$explorer" "$QVL" || { echo "FAIL: a crash state lost data"; exit 1; }

shim="$(dirname "$QVL")/qvl_no_flush_shim.so"
[ -f "$shim" ] || { echo "FAIL: no $shim"; exit 1; }
if CRASH_PRELOAD="$shim" python3 "$explorer" "$QVL" settings import > "$WORK/no-flush" 2>&1; then
  cat "$WORK/no-flush"; echo "FAIL: flushes that do nothing went unseen"; exit 1
fi
grep -q "^FAIL: settings: .*qvl.ini is neither old nor new" "$WORK/no-flush" &&
  grep -q "^FAIL: import: .*qvl.db is neither old nor new" "$WORK/no-flush" &&
  grep -q "^FAIL: import: .*qvl.db is new beside a qvl.db~ that is not the book before it" "$WORK/no-flush" ||
  { cat "$WORK/no-flush"; echo "FAIL: the no-flush run failed for another reason"; exit 1; }
echo PASS
