# Shared by the end-to-end tests: the real qvl in an 80x25 tmux pane of a private server.
set -euo pipefail
# Columns are counted in characters, and the pane speaks UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
QVL=$(readlink -f "$1")
SRC=$(readlink -f "$2")
WORK=$(mktemp -d /tmp/qvl-e2e.XXXXXX)
SOCK="qvl-e2e-$$"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*"; echo "--- screen:"; screen_text; exit 1; }

# A test that cannot run here says why in one line and exits 77, which ctest counts as skipped.
# .ci/run reads that line: a tool missing is an install step CI lacks and fails the run, while
# what the machine itself forbids ("this machine: ...") is only reported, loudly.
skip_missing() { echo "SKIP: needs $*"; exit 77; }
skip_machine() { echo "SKIP: this machine: $*"; exit 77; }
need() {  # tool...
  local tool
  for tool; do command -v "$tool" > /dev/null || skip_missing "$tool"; done
}
need_python_module() {  # module, its Debian package: in the system's python3
  /usr/bin/python3 -c "import $1" 2> /dev/null || skip_missing "$2"
}
# strace that traces the program, taking the options given (an inject= the test relies on).
# Where the kernel refuses to let a process be traced, no install helps.
need_strace() {  # [strace option...]
  need strace
  local refused
  refused=$(strace -o /dev/null true 2>&1) ||
    skip_machine "the kernel refuses ptrace, strace cannot trace (${refused%%$'\n'*})"
  [ $# -eq 0 ] || strace -qq -o /dev/null "$@" true 2> /dev/null ||
    skip_missing "a strace that takes $*"
}
need tmux

# Starts qvl in the folder; the shell then reports its exit code and the terminal's modes
# before and after, and waits.
start_qvl() {
  tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "stty -g > \"$WORK/.stty-before\"; \"$QVL\"; echo \"EXIT=\$?\"; stty -g > \"$WORK/.stty-after\"; sleep 120"
  tmux -L "$SOCK" set -g escape-time 0 >/dev/null
  tmux -L "$SOCK" set -g status off >/dev/null
}

# Stops the pane's server for a new one. A server just told to stop may still be shutting
# down: the new one gets a socket of its own.
new_server() {
  tmux -L "$SOCK" kill-server 2>/dev/null || true
  STARTS=$((${STARTS:-0} + 1))
  SOCK="qvl-e2e-$$-$STARTS"
}

# Starts a pane whose output is recorded in the file $1 from its first byte: the pane runs the
# shell text $2 once the recording has begun, then reports its exit code and waits.
start_recorded() {
  rm -f "$WORK/.piping"
  new_server
  tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "while [ ! -e .piping ]; do sleep 0.02; done; $2; echo \"EXIT=\$?\"; sleep 120"
  tmux -L "$SOCK" set -g escape-time 0 >/dev/null
  tmux -L "$SOCK" set -g status off >/dev/null
  tmux -L "$SOCK" pipe-pane -O -t 0 "cat > '$1'"
  touch "$WORK/.piping"
}

screen_text() { tmux -L "$SOCK" capture-pane -p -t 0 2>/dev/null || true; }
screen_colours() { tmux -L "$SOCK" capture-pane -p -e -t 0; }
row() { screen_text | sed -n "$1p"; }
keys() { tmux -L "$SOCK" send-keys -t 0 "$@"; }

# Waits up to 10 s for a pattern on the screen.
wait_for() {
  for _ in $(seq 1 200); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}
wait_gone() {
  for _ in $(seq 1 200); do
    screen_text | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "still on screen: $1"
}

# The main menu is up and waiting for its key.
menu() { wait_for "Hit the highlighted key of your choice, or Esc to quit."; }

# The screen program started afresh (a server of its own), run through keys past the welcome,
# then ended with Esc.
screen_run() {  # keys and texts to wait for, in turns: "keys..." "text" ...
  new_server
  start_qvl
  menu
  keys x
  wait_gone "Welcome"
  while [ $# -gt 0 ]; do
    # shellcheck disable=SC2086
    keys $1
    wait_for "$2"
    shift 2
  done
  keys Escape
  wait_for "EXIT=0"
}

expect_row() {  # row, column, text
  local line
  line=$(row "$1")
  [ "${line:$(($2 - 1)):${#3}}" = "$3" ] || fail "row $1 column $2: expected '$3', got '${line:$(($2 - 1)):${#3}}'"
}

# The terminal's modes after qvl are those it found.
expect_terminal_restored() {
  for _ in $(seq 1 100); do [ -s "$WORK/.stty-after" ] && break; sleep 0.05; done
  cmp -s "$WORK/.stty-before" "$WORK/.stty-after" || fail "terminal modes not restored"
}

qvl_pid() { pgrep -P "$(tmux -L "$SOCK" display -p -t 0 '#{pane_pid}')" -f "$QVL" | head -n 1; }

# Permission bits do not stop root: a check of them runs as an ordinary user (nobody) when the
# tests run as root, as CI does. as_user CMD... runs CMD as that user; user_folder DIR makes a
# folder in $WORK that the user owns and can reach.
as_user() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; else "$@"; fi
}
user_folder() {
  mkdir -p "$1"
  if [ "$(id -u)" -eq 0 ]; then chmod 711 "$WORK"; chown 65534:65534 "$1"; fi
}
