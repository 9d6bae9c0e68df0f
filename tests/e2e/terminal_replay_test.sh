#!/usr/bin/env bash
# What qvl sends for a series of screens ends in the same picture as one full redraw, colours
# and all, on terminals that differ in how they paint: 8 colours with and without
# background-colour erase, 256 colours with the palette redefined or not, direct colour. After
# each step of a browse and an edit the pane is captured, a resize makes qvl paint everything
# again, and the two captures must be the same.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
: > "$WORK/zips.db"
i=0
for last in Abbott Baker Carter Davis Evans Fisher Green Harris Irwin Jones King Lewis Miller \
  Nelson Owens Parker Quinn Smith Snow Young; do
  i=$((i + 1))
  record "$(printf %05d $i)" "$last" Al "" "" "" ""
done > "$WORK/qvl.db"

# The pane once two captures in a row agree, the clock's blinking colon left out.
picture() { screen_colours | sed -E '1s/([0-9])[ :]([0-9][0-9] [ap]m)/\1:\2/'; }
settled() {
  local a b
  a=$(picture)
  for _ in $(seq 1 40); do
    sleep 0.3
    b=$(picture)
    [ "$a" = "$b" ] && { printf '%s\n' "$a"; return; }
    a=$b
  done
  fail "the screen does not settle"
}

# The picture as sent step by step against the same screen painted whole. A minute passing
# in between is allowed for: the comparison is retried.
same_as_full_redraw() {  # step name
  local before after
  for _ in 1 2 3 4 5; do
    before=$(settled)
    tmux -L "$SOCK" resize-window -t 0 -x 81 -y 25
    sleep 0.3
    tmux -L "$SOCK" resize-window -t 0 -x 80 -y 25
    sleep 0.3
    after=$(settled)
    [ "$before" = "$after" ] && return 0
  done
  diff <(printf '%s\n' "$before" | cat -v) <(printf '%s\n' "$after" | cat -v) | head -20
  fail "$TERM_NAME, $1: the updates do not end as a full redraw"
}

BASE_SOCK=$SOCK
ran=() missing=()
for TERM_NAME in screen linux tmux-256color xterm-256color xterm-direct; do
  infocmp "$TERM_NAME" >/dev/null 2>&1 || { missing+=("$TERM_NAME"); continue; }
  ran+=("$TERM_NAME")
  # A server of its own: the last one may still be on its way out.
  SOCK="$BASE_SOCK-$TERM_NAME"
  tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "TERM=$TERM_NAME COLORTERM=truecolor \"$QVL\"; sleep 120"
  tmux -L "$SOCK" set -g escape-time 0 >/dev/null
  tmux -L "$SOCK" set -g status off >/dev/null
  wait_for "Hit the highlighted key of your choice, or Esc to quit."
  wait_gone "Welcome"
  keys e
  wait_for " Select "
  same_as_full_redraw "list"
  keys Down Down Down
  same_as_full_redraw "Down"
  keys Up End
  same_as_full_redraw "End"
  keys PPage Down
  same_as_full_redraw "PgUp"
  keys Enter
  wait_for "Record Entry/Update Screen"
  keys Tab Tab x y z Home
  same_as_full_redraw "typing"
  keys Escape
  wait_for "> CANCEL <"
  same_as_full_redraw "cancel box"
  keys Enter
  wait_for "Hit the highlighted key of your choice, or Esc to quit."
  same_as_full_redraw "main menu"
  tmux -L "$SOCK" kill-server 2>/dev/null || true
done
# A machine that knows none of them proves nothing: that is a failure, not a pass.
[ ${#ran[@]} -gt 0 ] || { echo "FAIL: no terminal type known here (missing: ${missing[*]})"; exit 1; }
echo "ran on: ${ran[*]}${missing[*]:+; not known here: ${missing[*]}}"
echo PASS
