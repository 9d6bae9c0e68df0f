#!/usr/bin/env bash
# README's sync recipe, run as written against a private CardDAV server: its vdirsyncer
# configuration (the server's address put in), `qvl init`, the folder and `vdirsyncer
# discover` with no one to answer a question, then the command line, the crontab line and the
# systemd unit's commands. A conflict left alone must not keep the book's other changes from
# the server; the guard's stop must stop the upload.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dav.sh"
need_dav_tools
RADICALE_PID=""
trap '[ -z "$RADICALE_PID" ] || kill "$RADICALE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
start_radicale

# An installed qvl (init finds zips.db beside it) and the password command the configuration
# names, on PATH; the recipe's ~ is $HOME.
mkdir -p "$WORK/prefix/bin" "$WORK/prefix/share/qvl" "$WORK/home"
cp "$QVL" "$WORK/prefix/bin/qvl"
cp "$SRC/data/zips.db" "$WORK/prefix/share/qvl/"
printf '#!/bin/sh\necho secret\n' > "$WORK/prefix/bin/pass"
chmod +x "$WORK/prefix/bin/pass"
export PATH="$WORK/prefix/bin:$PATH" HOME="$WORK/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME
BOOK="$HOME/contacts/qvl.db"

README="$SRC/README.md"
# The indented block after the line that begins with $1, unindented.
block_after() { awk -v start="$1" 'index($0, start) == 1 { on = 1; next } on && /^    / { print substr($0, 5); got = 1; next } on && got && !/^$/ { exit }' "$README"; }
# The first indented line of the README that begins with $1, unindented.
recipe_line() { grep -m 1 "^    $1" "$README" | cut -c 5-; }

mkdir -p "$HOME/.config/vdirsyncer"
block_after "A vdirsyncer configuration" | sed "s|https://dav.example.org/user/contacts/|$BASE/user/contacts/|" \
  > "$HOME/.config/vdirsyncer/config"
grep -q "^url = \"$BASE/" "$HOME/.config/vdirsyncer/config" || fail "no configuration in README"
dav MKCOL /user/
dav MKCOL /user/contacts/ addressbook

INIT=$(recipe_line "qvl init ~/contacts" | sed 's/ *#.*//')
[ "$INIT" = "qvl init ~/contacts" ] || fail "README's init: $INIT"
sh -c "$INIT" > /dev/null 2>&1 || fail "$INIT"
# Nothing may stop to ask: there is no one to answer.
while read -r line; do
  sh -c "$line" < /dev/null > "$WORK/out" 2>&1 || fail "$line: $(cat "$WORK/out")"
done < <(block_after "Make the card folder")
[ -d "$HOME/contacts/cards" ] || fail "no card folder made"

CHAIN=$(recipe_line "vdirsyncer sync && ")
CRON=$(recipe_line "\*/15 " | cut -d' ' -f6-)
[ -n "$CHAIN" ] && [ -n "$CRON" ] || fail "README's command lines are missing"
# The unit's commands as systemd runs them: in turn, without a shell, in its working folder,
# each ending in 0 or a code of SuccessExitStatus, else the unit fails there.
run_unit() {
  local unit dir ok args code
  unit=$(block_after "or a systemd user timer" | sed -n '/^\[Service\]/,/^\[/p' | sed "s|%h|$HOME|g")
  dir=$(sed -n 's/^WorkingDirectory=//p' <<< "$unit")
  ok=" 0 $(sed -n 's/^SuccessExitStatus=//p' <<< "$unit") "
  while read -r -a args; do
    code=0
    (cd "$dir" && "${args[@]}") > "$WORK/unit.out" 2>&1 || code=$?
    [[ "$ok" == *" $code "* ]] || return 1
  done < <(sed -n 's/^ExecStart=//p' <<< "$unit")
}
on_server() { grep -rlq "N:$1;" "$WORK/store"; }
add_to_book() {  # last first phone
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:%s;%s;;;\r\nTEL:%s\r\nEND:VCARD\r\n' "$@" > "$WORK/in.vcf"
  (cd "$HOME/contacts" && qvl import "$WORK/in.vcf" 2> /dev/null) || fail "import $1"
}

# The phone's address book reaches the book.
put_card /user/contacts/ able-1 Ada Able 111
put_card /user/contacts/ tee-1 Tia Tee 333
sh -c "$CHAIN" > "$WORK/out" 2>&1 || fail "$CHAIN: $(cat "$WORK/out")"
[ "$(cd "$HOME/contacts" && qvl search --all 333 2> /dev/null | cut -f1)" = "Tia Tee" ] || fail "Tia did not reach the book"

# Tia's phone changed on both sides: a conflict, left alone at every run; the book's new
# contacts still reach the server by each way of running the recipe.
put_card /user/contacts/ tee-1 Tia Tee 555
set_phone "$BOOK" Tee 666
add_to_book Bell Bo 201
sh -c "$CHAIN" > "$WORK/out" 2>&1 || fail "the command line stopped at a conflict: $(cat "$WORK/out")"
grep -q 'conflict: Tia Tee' "$WORK/out" || fail "no conflict listed: $(cat "$WORK/out")"
on_server Bell || fail "the command line did not upload past the conflict"
add_to_book Cole Cy 202
sh -c "$CRON" > "$WORK/out" 2>&1 || fail "the crontab line stopped at a conflict: $(cat "$WORK/out")"
on_server Cole || fail "the crontab line did not upload past the conflict"
add_to_book Dunn Di 203
run_unit || fail "the unit failed at a conflict: $(cat "$WORK/unit.out")"
on_server Dunn || fail "the unit did not upload past the conflict"

# Most of the book deleted by mistake: the guard stops the sync (11) and the upload with it.
python3 - "$BOOK" << 'PY'
import sys
book = open(sys.argv[1], "rb").read()
open(sys.argv[1], "wb").write(book[:670])
PY
(cd "$HOME/contacts" && qvl sync cards 2> /dev/null) && fail "the guard did not stop the sync" || code=$?
[ "$code" = 11 ] || fail "the guard's stop exits $code"
sh -c "$CHAIN" > "$WORK/out" 2>&1 && fail "the command line went on past the guard"
run_unit && fail "the unit went on past the guard"
on_server Dunn || fail "a deletion reached the server"
echo "PASS"
