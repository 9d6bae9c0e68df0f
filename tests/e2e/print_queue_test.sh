#!/usr/bin/env bash
# P and 1 print a four-record book through lp to a private print scheduler, whose queue hands
# the job to a file: the bytes that reach the queue are the printout's, in UTF-8, and the job
# is titled by the book. F writes the book's own code page 437 bytes. With the scheduler gone,
# the same print stops with the run-time error and lp's own reason.
source "$(dirname "$0")/lib.sh"
# The scheduler and lpadmin live in sbin, which an ordinary user's PATH may leave out.
export PATH="$PATH:/usr/sbin:/sbin"
need cupsd lp lpadmin

CUPS="$WORK/cups"
CUPSD_PID=""
stop_scheduler() {
  if [ -n "$CUPSD_PID" ]; then
    kill "$CUPSD_PID" 2>/dev/null || true
    wait "$CUPSD_PID" 2>/dev/null || true
    CUPSD_PID=""
  fi
}
trap 'stop_scheduler; tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

# A scheduler of our own: configuration, spool, logs and socket in the test's folder, every
# request allowed on that socket, and a queue whose device appends each job to a file.
start_scheduler() {
  mkdir -p "$CUPS"/{etc/ppd,bin/backend,bin/daemon,cache,state,spool,tmp,log,ssl}
  cat > "$CUPS/cupsd.conf" <<EOF
Listen $CUPS/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultEncryption Never
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
  cat > "$CUPS/cups-files.conf" <<EOF
ServerRoot $CUPS/etc
ServerBin $CUPS/bin
CacheDir $CUPS/cache
StateDir $CUPS/state
RequestRoot $CUPS/spool
TempDir $CUPS/tmp
AccessLog $CUPS/log/access_log
ErrorLog $CUPS/log/error_log
PageLog $CUPS/log/page_log
Printcap $CUPS/printcap
ServerKeychain $CUPS/ssl
FileDevice Yes
EOF
  cat > "$CUPS/bin/backend/qvlfile" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct qvlfile "Unknown" "Quorvel test queue"'; exit 0; }
out=${DEVICE_URI#qvlfile:}
printf '%s\n' "$3" >> "$out.titles"
if [ $# -ge 6 ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
EOF
  chmod 700 "$CUPS/bin/backend/qvlfile"
  ln -s /usr/lib/cups/daemon/cups-exec "$CUPS/bin/daemon/cups-exec"
  cupsd -f -c "$CUPS/cupsd.conf" -s "$CUPS/cups-files.conf" &
  CUPSD_PID=$!
  for _ in $(seq 1 200); do [ -S "$CUPS/cups.sock" ] && break; sleep 0.05; done
  export CUPS_SERVER="$CUPS/cups.sock"
  lpadmin -p qvltest -E -v "qvlfile:$CUPS/printed.prn" -m raw 2>/dev/null ||
    fail "lpadmin: $(cat "$CUPS/log/error_log")"
  # No default queue: lp finds this one by PRINTER, as a user's would.
  unset LPDEST
  export PRINTER=qvltest
}

# One field: the length byte, the text, zeros to the capacity. Lengths count bytes.
field() {
  local LC_ALL=C
  printf "\\$(printf '%03o' "${#2}")"
  printf '%s' "$2"
  head -c $(($1 - ${#2})) /dev/zero
}
record() {  # number, last, first, company, country
  field 5 "$1"; field 8 "01/02/93"; field 20 "$3"; field 40 "$2"; field 60 "$4"
  field 60 "1 Elm St"; field 60 ""; field 25 "Springfield"; field 2 "IL"; field 10 "62701"
  field 25 "$5"; field 25 "555-0100"; field 25 ""; field 25 ""
  field 60 "call back"; field 60 ""; field 60 ""; field 60 ""; field 10 ""; field 10 ""
}
block() {  # last, first, company, country line
  local u
  u=$(printf '%060d' 0 | tr 0 _)
  printf 'Name:     %s %s\r\nCompany:  %s\r\nAddress:  1 Elm St\r\n          Springfield, IL  62701\r\n' "$2" "$1" "$3"
  [ -n "$4" ] && printf '          %s\r\n' "$4"
  printf 'Phone #1: 555-0100\r\nPhone #2: \r\nFax:      \r\nNotes: call back\r\n'
  printf '       %s\r\n       %s\r\n       %s\r\nBirthday:     /    \r\n' "$u" "$u" "$u"
}
separator() { printf '%071d\r\n' 0 | tr 0 -; }

# The second record holds code page 437 letters and a control code of its own (14, shown ♫).
{
  record 00001 Adams Ann "Acme" USA
  record 00002 $'B\x84ker' $'Ren\x82e' $'K\x94ln \x0e' Canada
  record 00003 Clark Cy "Clark & Co" ""
  record 00004 Dunn Di "" "usa"
} > "$WORK/qvl.db"
book() {  # the second record's last name, first name and company as the output has them
  block Adams Ann "Acme" ""; separator
  block "$1" "$2" "$3" Canada; separator
  block Clark Cy "Clark & Co" ""; separator; printf '\f\r\n'
  block Dunn Di "" usa
}
book "Bäker" "Renée" "Köln ♫" > "$WORK/expected.prn"
book $'B\x84ker' $'Ren\x82e' $'K\x94ln \x0e' > "$WORK/expected-cp437.prn"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\n' > "$WORK/qvl.ini"
: > "$WORK/zips.db"
cp "$WORK/qvl.db" "$WORK/book.before"

start_scheduler
start_qvl
wait_for "Welcome"
keys P
wait_for "Print to Printer #1, #2, or to a file?"
expect_row 1 31 "Print Address Book"
expect_row 17 13 " LPT1: ▄       LPT2: ▄      File  ▄"
expect_row 18 14 "▀▀▀▀▀▀▀       ▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀"
expect_row 25 2 'Hit "1" or "2" for printer, or "F" for file.'
keys 1
wait_for "Hit the highlighted key of your choice, or Esc to quit."
expect_row 1 2 "0004 Records │"
screen_text | grep -q "request id" && fail "lp's chatter reached the screen"

# The job is done when the queue is empty, not when the file first appears.
for _ in $(seq 1 200); do [ -z "$(lpstat -o 2>/dev/null)" ] && break; sleep 0.05; done
[ -z "$(lpstat -o)" ] || fail "the job is still queued: $(lpstat -o)"
cmp "$WORK/expected.prn" "$CUPS/printed.prn" ||
  fail "printed bytes differ: $(cmp -l "$WORK/expected.prn" "$CUPS/printed.prn" | head -3)"
[ "$(cat "$CUPS/printed.prn.titles")" = "Quorvel: Personal Records" ] ||
  fail "job title: $(cat "$CUPS/printed.prn.titles")"

# F writes the book's bytes to the file named, replacing what it held; the name is no command.
printf 'old text' > "$WORK/printed; rm qvl.db"
keys p
wait_for "Print to Printer #1, #2, or to a file?"
keys F
wait_for "Filename to print to:"
expect_row 25 2 "Type a filename and hit enter."
keys "printed; rm qvl.db" Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."
cmp "$WORK/expected-cp437.prn" "$WORK/printed; rm qvl.db" || fail "the file's bytes differ"
cmp -s "$WORK/qvl.db" "$WORK/book.before" || fail "the book changed"

# No scheduler: lp refuses the job, and says why after the terminal is given back.
stop_scheduler
keys p
wait_for "Print to Printer #1, #2, or to a file?"
keys 1
wait_for "EXIT="
# The message may wrap at the pane's edge.
screen_text | head -n 3 | tr -d '\n' | grep -q "^Runtime error 160 at print LPT1. through |lp (lp: [^)]*)EXIT=160" ||
  fail "no run-time error with lp's reason"
screen_text | grep -q "^EXIT=160$" || fail "exit code not 160"
cmp -s "$WORK/qvl.db" "$WORK/book.before" || fail "the book changed"
expect_terminal_restored
echo PASS
