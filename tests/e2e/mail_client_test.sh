#!/usr/bin/env bash
# A mail program asks qvl for addresses: qvl search --mutt answers its query (a first line,
# then address<TAB>name<TAB>company for each address found, exit 1 for none), and Debian's
# neomutt, its query_command set to it, takes the address chosen from its address prompt's
# query into the To field. qvl show prints one contact whole, or its card.
source "$(dirname "$0")/lib.sh"
need neomutt
cp "$SRC/data/zips.db" "$WORK/zips.db"
cd "$WORK"

cat > in.vcf <<'EOF'
BEGIN:VCARD
VERSION:3.0
N:Wiśniewska;Małgorzata;;;
FN:Małgorzata Wiśniewska
NICKNAME:Gosia
EMAIL;TYPE=home:gosia@example.pl
EMAIL;TYPE=work:m.wisniewska@przyklad.example.com
TEL;TYPE=cell:+48 600 100 200
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:Brown;Bo;;;
FN:Bo Brown
ORG:Acme Hardware
EMAIL:bo@acme.example
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:Clark;Cy;;;
FN:Cy Clark
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:李;小龍;;;
FN:李小龍
EMAIL:li@example.cn
END:VCARD
EOF
"$QVL" import in.vcf 2> /dev/null || fail "import"

# query | exit | the answer (tabs as \t)
while IFS='|' read -r query code answer; do
  got=0
  "$QVL" search --mutt "$query" > out 2> err || got=$?
  [ "$got" = "$code" ] || fail "search --mutt $query: exit $got: $(cat err)"
  [ "$(cat out)" = "$(printf "$answer")" ] || fail "search --mutt $query answered: $(cat out)"
  [ ! -s err ] || fail "search --mutt $query said on stderr: $(cat err)"
done <<'EOF'
gosia|0|2 e-mail addresses found in qvl.db\ngosia@example.pl\tMałgorzata Wiśniewska\t\nm.wisniewska@przyklad.example.com\tMałgorzata Wiśniewska\t
łgorz|0|2 e-mail addresses found in qvl.db\ngosia@example.pl\tMałgorzata Wiśniewska\t\nm.wisniewska@przyklad.example.com\tMałgorzata Wiśniewska\t
przyklad|0|1 e-mail address found in qvl.db\nm.wisniewska@przyklad.example.com\tMałgorzata Wiśniewska\t
acme hard|0|1 e-mail address found in qvl.db\nbo@acme.example\tBo Brown\tAcme Hardware
clark|1|0 e-mail addresses found in qvl.db
EOF
code=0
"$QVL" search --mutt --all x > /dev/null 2>&1 || code=$?
[ "$code" = 2 ] || fail "--mutt with --all: exit $code"

# Letters the book cannot hold (it has "?" for them) are found on the card kept beside it.
"$QVL" search 小龍 > out 2> err || fail "search 小龍: $(cat err)"
[ "$(cat out)" = "$(printf '?? ?\t\t\t\t')" ] || fail "search 小龍 printed: $(cat out)"
"$QVL" search 小虎 > out 2> err && fail "search 小虎 found: $(cat out)"
"$QVL" search --mutt 小龍 > out || fail "search --mutt 小龍"
[ "$(tail -n 1 out)" = "$(printf 'li@example.cn\t李小龍\t')" ] || fail "search --mutt 小龍: $(cat out)"

# show: by number and by text, whole or as the card; none found is exit 1.
"$QVL" show 2 > out || fail "show 2"
grep -q "^Company: *Acme Hardware$" out && grep -q "^E-mail: *bo@acme.example$" out || fail "show 2: $(cat out)"
"$QVL" show gosia > out 2> err && fail "show gosia found a nickname the search does not look in"
"$QVL" show wisniewska > out || fail "show wisniewska: $(cat err)"
grep -q "^Nickname: *Gosia$" out && grep -q "^E-mail (work): *m.wisniewska@przyklad.example.com$" out ||
  fail "show wisniewska: $(cat out)"
"$QVL" show --vcard 00001 > out || fail "show --vcard"
grep -q "^EMAIL;TYPE=home:gosia@example.pl" out && grep -q "^X-QUORVEL-RECORDNO:00001" out || fail "show --vcard: $(cat out)"
code=0
"$QVL" show nobody > out 2> err || code=$?
[ "$code" = 1 ] && [ "$(cat err)" = "qvl: no contact nobody in qvl.db" ] && [ ! -s out ] || fail "show nobody: $code $(cat err)"

# neomutt: m for a new mail, the query from the To prompt, the second address chosen.
: > mbox
cat > muttrc <<EOF
set folder = "$WORK"
set spool_file = "$WORK/mbox"
set record = ""
set postponed = "$WORK/postponed"
set header_cache = ""
set sendmail = "/bin/true"
set editor = "/bin/true"
set abort_unmodified = no
set query_command = "$QVL -C $WORK search --mutt %s"
EOF
tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
  "HOME='$WORK' neomutt -n -F '$WORK/muttrc' -f '$WORK/mbox'; echo EXIT=\$?; sleep 120"
wait_for "m:Mail"
keys m
wait_for "To:"
keys g o s i a C-t
wait_for "<m.wisniewska@przyklad.ex"
wait_for "<gosia@example.pl>"
keys j Enter
wait_for "To: Małgorzata Wiśniewska <m.wisniewska@przyklad.example.com>"
keys Enter
wait_for "Subject:"
keys h i Enter
# The compose screen: the address chosen is the mail's To.
wait_for "y:Send"
[ "$(screen_text | grep -c '^ *To: Małgorzata Wiśniewska <m.wisniewska@przyklad.example.com>$')" = 1 ] ||
  fail "the To field of the mail"
echo PASS
