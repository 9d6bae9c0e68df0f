#!/usr/bin/env bash
# Dialing Phone 1 from the entry form through DIALCOMMAND: a fake softphone on PATH logs its
# arguments, the pick-up box waits for the key, HANGUPCOMMAND follows it, and the form comes
# back with the half-typed field as it was. No modem is set up.
source "$(dirname "$0")/lib.sh"

mkdir "$WORK/bin"
cat > "$WORK/bin/fakephone" <<EOF
#!/bin/sh
{ printf '%s' "\${0##*/}"; for a in "\$@"; do printf ' [%s]' "\$a"; done; printf ' stdin[%s]\n' "\$(cat)"; } >> "$WORK/calls.log"
EOF
chmod +x "$WORK/bin/fakephone"
export PATH="$WORK/bin:$PATH"

: > "$WORK/zips.db"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nDIALCOMMAND=fakephone dial -- %%n\r\nHANGUPCOMMAND=fakephone hangup\r\n' > "$WORK/qvl.ini"

# Waits up to 2 s for the log of calls to read exactly the text given.
expect_calls() {
  for _ in $(seq 1 40); do
    [ "$(cat "$WORK/calls.log" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "calls: $(cat "$WORK/calls.log" 2>/dev/null), expected: $1"
}

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys N
wait_for "Record Entry/Update Screen"
# Ctrl+Z to the ZIP field, Tab into the country list, Tab to type the country, Tab to Phone 1.
keys C-z Tab
wait_for "Use the ↑↓ keys to choose"
keys Tab Tab '555 0100; $(touch pwned)' Tab half
wait_for "Phone 2: half"
keys F2
wait_for "Phone number to dial:"
expect_row 1 37 "Dialing"
expect_row 9 7 '1 555 0100; $(touch pwned)'

keys Enter
wait_for "Pick up phone..."
expect_row 7 6 "           Pick up phone..."
expect_row 25 2 'Dialing: "1 555 0100; $(touch pwned)" on fakephone.'
expect_calls 'fakephone [dial] [--] [1 555 0100; $(touch pwned)] stdin[]'
keys Enter
wait_for "Record Entry/Update Screen"
expect_calls 'fakephone [dial] [--] [1 555 0100; $(touch pwned)] stdin[]
fakephone [hangup] stdin[]'
# Typing goes on where it stopped.
keys way
wait_for "Phone 2: halfway"
expect_row 9 3 'Phone 1: 555 0100; $(touch pwned)'
[ -e "$WORK/pwned" ] && fail "the number reached a shell"

# Leave the form without keeping the record, then the program.
keys Escape
wait_for "Use Tab to move from Ok to Cancel"
keys Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys Escape
wait_for "EXIT=0"
expect_terminal_restored
echo PASS
