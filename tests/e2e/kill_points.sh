# Kill at every write point: sourced by the kill tests after lib.sh. A test defines
#   prepare          makes the folder as it stands before the command (stale work files too)
#   command_keys     types the command in the running copy; returns 1 as soon as the copy
#                    is gone (use wait_or_gone), 0 once the command is done and shown
#   check_recovered  the folder after a kill and one whole run of the command on top of it
#                    ($KILLED_RECORDS: the first book's records as the kill left them)
#   BOOKS            the record books the command may change (use_numbered_book sets it),
#                    WORK_FILES the work files it writes, FROM_START=1 to kill in the
#                    start-up's own writes as well
# then calls run_kill_points NAME. The copy runs under strace, which kills it (SIGKILL) on
# entering its Nth write, fsync, rename or close of the folder's files, for every N up to the
# command's end. After each kill: every book is the old one or the new one byte for byte,
# qvl.ini is whole (old or new), nextnumber is above every record number stored, and the next
# start runs the command to its end, leaving no work file of its kind behind.

need_strace

KILL_SYSCALLS=(write fsync rename close)
SNAP="$WORK/.snap"
mkdir -p "$SNAP/old" "$SNAP/new"
FROM_START=${FROM_START:-0}

# A book of count records in name order: numbers 00001 up, last names Name0001 up, every
# other byte 0. Three commands a record, so hundreds are made in a moment.
numbered_book() {  # count
  local i last
  for ((i = 1; i <= $1; i++)); do
    last=$(printf Name%04d "$i")
    printf "\\005%05d" "$i"
    head -c 30 /dev/zero
    printf "\\010%s" "$last"
    head -c $((40 - 8 + 593)) /dev/zero
  done
}
# The settings of a folder whose counter follows the book's last number.
write_settings() {  # next number
  printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nNEXTNUMBER=%d\r\n' "$1" > "$WORK/qvl.ini"
}
# A command on a personal book of count numbered records, the one book it may change: the
# book is made once; prepare_numbered_book lays out the folder with it and the counter after
# its last number, and the test's prepare adds its stale work files after that.
use_numbered_book() {  # count
  BOOKS=(qvl.db)
  NUMBERED_RECORDS=$1
  numbered_book "$1" > "$WORK/.book"
}
prepare_numbered_book() {
  find "$WORK" -maxdepth 1 -type f ! -name '.*' -delete
  : > "$WORK/zips.db"
  write_settings $((NUMBERED_RECORDS + 1))
  cp "$WORK/.book" "$WORK/qvl.db"
}
# Last names of a book's records in order, sorted as the book must keep them.
names_in_order() {  # book
  local names
  names=$(record_field "$1" 36)
  [ "$names" = "$(LC_ALL=C sort <<< "$names")" ]
}

# The files whose system calls count: the settings, the books and every work file, by the
# names the program uses and by the paths strace sees behind descriptors; the folder itself
# for its flush.
traced_paths() {
  local f
  for f in qvl.ini qvl.tmp "${BOOKS[@]}" "${WORK_FILES[@]}" '~CTRCUS.$T$' '~CTRTMP.$$$'; do
    printf -- '-P %q -P %q ' "$f" "$WORK/$f"
  done
  printf -- '-P %q' "$WORK"
}

# Each run gets a tmux server of its own: a new one on the name of one just killed can race
# the old one's exit.
BASE_SOCK=$SOCK
RUNS=0
new_server() {
  tmux -L "$SOCK" kill-server 2> /dev/null || true
  RUNS=$((RUNS + 1))
  SOCK="$BASE_SOCK-$RUNS"
}

# Starts the copy, under strace with the given options when there are any.
start_copy() {
  new_server
  local run="\"$QVL\""
  [ $# -eq 0 ] || run="strace -o /dev/null $(traced_paths) $* \"$QVL\""
  tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "$run; echo \"EXIT=\$?\"; sleep 120"
  tmux -L "$SOCK" set -g escape-time 0 > /dev/null
}

# A killed copy leaves the terminal raw, so the shell's lines after it wrap anywhere: the
# screen with wrapped lines joined again.
joined_screen() { tmux -L "$SOCK" capture-pane -p -J -t 0 2> /dev/null || true; }

# Waits for text on the screen: 0 when it shows, 1 when the copy has ended first.
wait_or_gone() {
  local screen
  for _ in $(seq 1 400); do
    screen=$(joined_screen)
    grep -qF -- "$1" <<< "$screen" && return 0
    grep -q "EXIT=" <<< "$screen" && return 1
    sleep 0.025
  done
  fail "timed out waiting for: $1"
}
exit_code() {
  wait_or_gone "EXIT=" || true
  joined_screen | grep -o "EXIT=[0-9]*" | head -n 1 | cut -d= -f2
}

# A whole run: the menu, the command, Esc. Ends when the copy is gone.
drive() {
  wait_or_gone "Esc to quit." || return 0
  command_keys || return 0
  keys Escape
}

snapshot() {  # into $SNAP/$1: qvl.ini and the books as they stand ("-" for a missing one)
  local f
  for f in qvl.ini "${BOOKS[@]}"; do
    if [ -e "$WORK/$f" ]; then cp "$WORK/$f" "$SNAP/$1/$f"; else echo - > "$SNAP/$1/$f.missing"; fi
  done
}
same_as() {  # file, snapshot
  if [ -e "$SNAP/$2/$1.missing" ]; then [ ! -e "$WORK/$1" ]; else cmp -s "$WORK/$1" "$SNAP/$2/$1"; fi
}

# A field of every record of a book, one a line: offset of its length byte in the record.
# Characters outside letters and digits come out as "?".
record_field() {  # book, offset
  [ -f "$WORK/$1" ] || return 0
  od -An -v -tu1 -w670 "$WORK/$1" | awk -v at="$2" 'NF == 670 {
    s = ""; for (i = 1; i <= $(at + 1); i++) { c = $(at + 1 + i)
      s = s ((c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) ? sprintf("%c", c) : "?") }
    print s }'
}
# The record numbers stored in the books, one a line.
record_numbers() {
  local book
  for book in "${BOOKS[@]}"; do record_field "$book" 0; done
}
records_in() {  # book: its whole records
  [ -f "$WORK/$1" ] && echo $(($(stat -c %s "$WORK/$1") / 670)) || echo 0
}
# Every number is given once, and the counter stands above all of them.
check_numbering() {  # where
  local next largest numbers twice
  numbers=$(record_numbers | grep -E '^[0-9]+$' || true)
  twice=$(sort <<< "$numbers" | uniq -d | head -n 1)
  [ -z "$twice" ] || fail "$1: record number $twice stored twice"
  largest=$(sort -n <<< "$numbers" | tail -n 1)
  [ -n "$largest" ] || return 0
  next=$(tr -d '\r' < "$WORK/qvl.ini" | sed -n 's/^NEXTNUMBER=//Ip' | head -n 1)
  [ -n "$next" ] && [ "$next" -gt "$((10#$largest))" ] ||
    fail "$1: nextnumber '${next}' not above the stored record number $largest"
}

# The calls of each kind a whole run makes, up to the end of the command or of the start.
count_calls() {  # with_command (0/1), output array name
  local log="$WORK/.strace-count" s
  new_server
  tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "strace -o \"$log\" $(traced_paths) -e trace=$(IFS=,; echo "${KILL_SYSCALLS[*]}") \"$QVL\"; echo \"EXIT=\$?\"; sleep 120"
  tmux -L "$SOCK" set -g escape-time 0 > /dev/null
  wait_or_gone "Esc to quit." || fail "counting run ended early"
  if [ "$1" = 1 ]; then command_keys || fail "counting run ended in the command"; fi
  keys Escape
  [ "$(exit_code)" = 0 ] || fail "counting run did not end normally"
  local -n counts=$2
  counts=()
  for s in "${KILL_SYSCALLS[@]}"; do counts+=("$(grep -c "^$s(" "$log" || true)"); done
}

run_kill_points() {
  local name=$1 started=$SECONDS points=0 i s n first
  prepare
  local before=() after=()
  count_calls 0 before
  prepare
  count_calls 1 after
  snapshot new
  # Every command here writes, flushes, renames and closes: none of a kind means the trace
  # filter has stopped matching, and the test would pass on no kill point at all.
  for i in "${!KILL_SYSCALLS[@]}"; do
    first=$((before[i] + 1))
    [ "$FROM_START" = 1 ] && first=1
    [ "${after[i]}" -ge "$first" ] || fail "$name: no ${KILL_SYSCALLS[$i]} to kill in (the trace saw none)"
  done
  for i in "${!KILL_SYSCALLS[@]}"; do
    s=${KILL_SYSCALLS[$i]}
    first=$((before[i] + 1))
    [ "$FROM_START" = 1 ] && first=1
    for ((n = first; n <= after[i]; n++)); do
      prepare
      snapshot old
      start_copy -e trace="$s" -e inject="$s":signal=SIGKILL:when="$n"
      drive
      [ "$(exit_code)" = 137 ] || fail "$name: $s #$n: the copy was not killed there"
      local f
      for f in "${BOOKS[@]}"; do
        same_as "$f" old || same_as "$f" new || fail "$name: $s #$n: $f is neither old nor new"
      done
      same_as qvl.ini old || same_as qvl.ini new || fail "$name: $s #$n: qvl.ini is neither old nor new"
      check_numbering "$name: $s #$n"
      KILLED_RECORDS=$(records_in "${BOOKS[0]}")

      start_copy
      drive
      [ "$(exit_code)" = 0 ] || fail "$name: $s #$n: the next run did not end normally"
      check_recovered || fail "$name: $s #$n: the command's change after the kill is wrong"
      check_numbering "$name: $s #$n, next run"
      for f in "${WORK_FILES[@]}"; do
        [ ! -e "$WORK/$f" ] || fail "$name: $s #$n: work file $f left after the next run"
      done
      points=$((points + 1))
    done
  done
  echo "$name: $points kill points ($(for i in "${!KILL_SYSCALLS[@]}"; do
    first=$((before[i] + 1)); [ "$FROM_START" = 1 ] && first=1
    printf '%s %d ' "${KILL_SYSCALLS[$i]}" $((after[i] - first + 1)); done)), $((SECONDS - started)) s"
}
