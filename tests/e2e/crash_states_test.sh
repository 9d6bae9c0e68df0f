#!/usr/bin/env bash
# Power cuts at every point of New, View/Edit, Delete, the settings write, import, the sync and the
# printout to a file: every state the disk may hold is old-or-new for the books and qvl.ini,
# the cards beside a book new wherever the book is, and the next start runs the command (the model is told in crash_states.py). Then the same
# explorer on a program whose flushes do nothing must find lost files, or it proves nothing.
source "$(dirname "$0")/lib.sh"
command -v strace > /dev/null || { echo "SKIP: no strace"; exit 77; }
strace -o /dev/null true 2> /dev/null || { echo "SKIP: strace cannot trace here"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }
explorer="$SRC/tests/e2e/crash_states.py"

python3 "$explorer" "$QVL" || { echo "FAIL: a crash state lost data"; exit 1; }

shim="$(dirname "$QVL")/qvl_no_flush_shim.so"
[ -f "$shim" ] || { echo "FAIL: no $shim"; exit 1; }
if CRASH_PRELOAD="$shim" python3 "$explorer" "$QVL" settings import > "$WORK/no-flush" 2>&1; then
  cat "$WORK/no-flush"; echo "FAIL: flushes that do nothing went unseen"; exit 1
fi
grep -q "^FAIL: settings: .*qvl.ini is neither old nor new" "$WORK/no-flush" &&
  grep -q "^FAIL: import: .*qvl.db is neither old nor new" "$WORK/no-flush" ||
  { cat "$WORK/no-flush"; echo "FAIL: the no-flush run failed for another reason"; exit 1; }
echo PASS
