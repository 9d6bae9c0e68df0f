#!/usr/bin/env bash
# Dialing Phone 1 from the entry form through a pseudo-terminal standing in for the modem on
# COM2: the number box, Esc sending nothing, the exact modem lines around the pick-up box.
source "$(dirname "$0")/lib.sh"
MODEM_PID=""
trap '[ -n "$MODEM_PID" ] && kill "$MODEM_PID" 2>/dev/null; tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
"$(dirname "$QVL")/qvl_pty_modem" "$WORK/.modem-path" "$WORK/.modem-log" &
MODEM_PID=$!
for _ in $(seq 1 100); do [ -s "$WORK/.modem-path" ] && break; sleep 0.05; done
PTY=$(cat "$WORK/.modem-path")
[ -e "$PTY" ] || fail "no pseudo-terminal"

: > "$WORK/zips.db"
# COM1 has a device, so the configured COM2 is the port dialed.
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nCOMPORT=2\r\nBASEADDRESS=$02F8\r\nCOM1=/dev/null\r\nCOM2=%s\r\n' "$PTY" > "$WORK/qvl.ini"

# Waits up to 2 s for the modem log to hold exactly the bytes given (printf format).
expect_modem() {
  local want
  want=$(printf "$1" | od -An -c)
  for _ in $(seq 1 40); do
    [ "$(od -An -c < "$WORK/.modem-log")" = "$want" ] && return 0
    sleep 0.05
  done
  fail "modem got: $(od -An -c < "$WORK/.modem-log"), expected: $want"
}

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys N
wait_for "Record Entry/Update Screen"
# Ctrl+Z to the ZIP field, Tab into the country list, Tab to type the country, Tab to Phone 1.
keys C-z
sleep 0.2
keys Tab
wait_for "Use the ↑↓ keys to choose"
keys Tab
sleep 0.2
keys Tab
sleep 0.2
keys "555-0100" Tab
sleep 0.2
keys F2
wait_for "Phone number to dial:"
expect_row 1 37 "Dialing"
expect_row 9 7 "1 555-0100"
expect_row 25 2 "Edit the number (if necessary) and hit enter.  Hit Esc to cancel."

keys Escape
wait_for "Record Entry/Update Screen"
expect_row 9 3 "Phone 1: 555-0100"
sleep 0.3
[ -s "$WORK/.modem-log" ] && fail "Esc in the number box sent something"

keys F2
wait_for "Phone number to dial:"
keys Enter
wait_for "Pick up phone..."
expect_row 25 2 'Dialing: "1 555-0100" on COM2, Base Address: $02F8 (760).'
expect_row 7 6 "           Pick up phone..."
expect_row 8 6 "Hit Enter when dialing is finished."
expect_modem 'ATDT1 555-0100\r\n'
keys Enter
wait_for "Record Entry/Update Screen"
expect_modem 'ATDT1 555-0100\r\nATH0\r\n'
expect_row 9 3 "Phone 1: 555-0100"

# Leave the form without keeping the record, then the program.
keys Escape
wait_for "Use Tab to move from Ok to Cancel"
keys Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."
[ -e "$WORK/qvl.db" ] && fail "a cancelled record was stored"
keys Escape
wait_for "EXIT=0"
expect_terminal_restored
echo PASS
