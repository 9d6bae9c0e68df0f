#!/usr/bin/env bash
# The subcommands from the shell: export, import and search, their exit codes, messages and files.
source "$(dirname "$0")/lib.sh"
cd "$WORK"

# run CODE ARGS...: runs qvl, keeps stdout and stderr in out/err and checks the exit code.
run() {
  local want=$1 code=0
  shift
  "$QVL" "$@" >out 2>err || code=$?
  [ "$code" = "$want" ] || { echo "FAIL: qvl $*: exit $code, not $want"; cat err; exit 1; }
}
expect_err() { [ "$(cat err)" = "$1" ] || { echo "FAIL: stderr was:"; cat err; echo "--- not:"; echo "$1"; exit 1; }; }

# Usage and help.
run 0 --help
grep -q "^usage: qvl \[-C FOLDER\]$" out && grep -q "qvl \[-C FOLDER\] import \[--book B\]" out || { echo "FAIL: help"; exit 1; }
# Every command's own usage, on stdout.
for command in export import search init; do
  run 0 "$command" --help
  head -n 1 out | grep -q "^usage: qvl \[-C FOLDER\] $command" || { echo "FAIL: $command --help"; cat out; exit 1; }
done
run 0 --version
grep -q "^qvl (Quorvel) 1.0$" out || { echo "FAIL: version"; exit 1; }
for args in "frobnicate" "import" "export a b" "search" "export --book work" "import --format" "search --colour x"; do
  # shellcheck disable=SC2086
  run 2 $args
  [ "$(wc -l < err)" = 2 ] && [ "$(tail -n 1 err)" = "Try 'qvl --help'." ] || { echo "FAIL: usage error for: $args"; cat err; exit 1; }
done
[ ! -e qvl.ini ] || { echo "FAIL: a usage error wrote qvl.ini"; exit 1; }

# The files the program needs, as for the screen: a folder without zips.db is told so, and
# nothing is written in it.
for args in "export" "search x" "import -"; do
  # shellcheck disable=SC2086
  run 1 $args </dev/null
  expect_err "qvl: Cannot find Zip Code database: ZIPS.DB
qvl: this is no qvl folder: run 'qvl init' to make it one, or give -C FOLDER"
done
[ "$(ls | tr "\n" " ")" = "err out " ] || { echo "FAIL: files written beside no zips.db:"; ls; exit 1; }
cp "$SRC/data/zips.db" zips.db
# A search makes the missing qvl.ini with its defaults, and reads the personal book.
run 1 search x
expect_err "0 contacts found in qvl.db"
grep -q "^BUSINESSFILE=qvlbus.db" qvl.ini || { echo "FAIL: qvl.ini not created"; exit 1; }
rm qvl.ini

# Import a phone's cards: a summary line and nothing else.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John;;;\r\nFN:John Smith\r\nORG:Blacksmith\\, Inc.\r\n'\
'TEL;TYPE=CELL:555-0101\r\nTEL;TYPE=WORK,FAX:555-0102\r\nEMAIL:js@example.com\r\n'\
'ADR:;;1 Main St;Springfield;Illinois;62701;USA\r\nEND:VCARD\r\n'\
'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zo\xc3\xab \xe6\x9d\x8e\r\nEND:VCARD\r\n' > phone.vcf
run 0 import phone.vcf
[ ! -s out ] || { echo "FAIL: import wrote to stdout"; exit 1; }
expect_err 'imported 2 contacts into qvl.db, 1 contact keeps letters outside code page 437, 1 contact keeps an e-mail address on the card only'
[ "$(stat -c %s qvl.db)" = 1340 ] || { echo "FAIL: qvl.db is not two records"; exit 1; }
grep -q "^NEXTNUMBER=3" qvl.ini || { echo "FAIL: counter not advanced"; exit 1; }

# Search with the screen's rule; one tab-separated line per contact.
run 0 search SMI
[ "$(cat out)" = "$(printf 'John Smith\tBlacksmith, Inc.\t555-0101\t\tSpringfield')" ] || { echo "FAIL: search gave:"; cat out; exit 1; }
expect_err "1 contact found in qvl.db"
run 0 search "zoë"
[ "$(cut -f1 out)" = "Zoë ?" ] || { echo "FAIL: search of zoë gave:"; cat out; exit 1; }

# -C and QVL_FOLDER run a command in another folder; -C alone would start the screen there.
mkdir elsewhere
(cd elsewhere && run 0 -C .. search SMI && run 0 -C.. search smi && QVL_FOLDER=.. run 0 search SMI)
grep -q "^John Smith" elsewhere/out || { echo "FAIL: -C"; exit 1; }
run 1 -C nowhere search x
expect_err "qvl: nowhere: No such file or directory"
# --all looks beyond the four fields.
run 1 search Springfield
run 0 search --all springfield
[ "$(wc -l < out)" = 1 ] || { echo "FAIL: search --all"; cat out; exit 1; }

# Export, import into the empty misc book of another folder, export that: the same cards,
# byte for byte. Into this folder's misc book the contacts come with numbers of their own,
# since the personal book holds theirs.
run 0 export personal.vcf
expect_err "exported 2 contacts from qvl.db"
head -c 25 personal.vcf | od -c | grep -q '\\r  \\n' || { echo "FAIL: no CR LF"; exit 1; }
mkdir other && cp zips.db other/
(cd other && run 0 import --book misc ../personal.vcf && run 0 export --book=misc)
# The other folder's UIDs carry its own id; every other byte is the same.
cmp -s <(grep -av '^UID' other/out) <(grep -av '^UID' personal.vcf) ||
  { echo "FAIL: the misc book's export differs"; diff other/out personal.vcf; exit 1; }
[ "$(grep -a '^UID' other/out | head -n 1)" != "$(grep -a '^UID' personal.vcf | head -n 1)" ] ||
  { echo "FAIL: two folders gave the same UID"; exit 1; }
run 0 import --book misc personal.vcf
run 0 export --book=misc
[ "$(grep -a '^X-QUORVEL-RECORDNO' out | tr -d '\r' | tr '\n' ' ')" = "X-QUORVEL-RECORDNO:00003 X-QUORVEL-RECORDNO:00004 " ] ||
  { echo "FAIL: the misc book took the personal book's numbers:"; grep -a RECORDNO out; exit 1; }
# The UIDs carry the folder's id; the same file again replaces nothing and adds nothing.
grep -q "^UID;VALUE=text:quorvel-[0-9a-f]\{16\}-00001"$'\r'"$" personal.vcf || { echo "FAIL: UID"; grep UID personal.vcf; exit 1; }
run 0 import personal.vcf
expect_err "imported 2 contacts into qvl.db (0 added, 0 replaced, 2 unchanged), 1 contact keeps letters outside code page 437, 1 contact keeps an e-mail address on the card only"
[ "$(stat -c %s qvl.db)" = 1340 ] || { echo "FAIL: the second import added records"; exit 1; }
run 0 export --format csv -- -
head -n 1 out | grep -q "^RecordNo,First,Last,Company,Address1" || { echo "FAIL: csv header"; exit 1; }
cp out all.csv
printf 'Last,First\r\nDoe,Jane\r\n' | "$QVL" import --book business --format csv - 2>err || { echo "FAIL: stdin import"; exit 1; }
expect_err "imported 1 contact into qvlbus.db"
# Without --format, standard input's first line tells CSV from vCard; vcf is vcard.
printf 'Last,First,City\r\nPiped,Al,Peoria\r\n' | "$QVL" import --book business - 2>err ||
  { echo "FAIL: CSV on standard input"; cat err; exit 1; }
expect_err "imported 1 contact into qvlbus.db"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Carded;Bo\r\nEND:VCARD\r\n' | "$QVL" import --book business --format vcf - 2>err ||
  { echo "FAIL: --format vcf"; cat err; exit 1; }
expect_err "imported 1 contact into qvlbus.db"
run 0 search --book business --all peoria
[ "$(cut -f1,5 out)" = "Al Piped	Peoria" ] || { echo "FAIL: the piped CSV gave:"; cat out; exit 1; }
# The same contacts again are in the book already; --add adds them anyway.
printf 'Last,First,City\r\nPiped,Al,Peoria\r\nDoe,Jane,\r\n' > twice.csv
run 0 import --book business twice.csv
expect_err "imported 0 contacts into qvlbus.db, 2 already in the book"
run 0 import --book business --add twice.csv
expect_err "imported 2 contacts into qvlbus.db"
run 0 search --book business --all peoria
[ "$(wc -l < out)" = 2 ] || { echo "FAIL: --add did not add the contact again"; cat out; exit 1; }

# Other programs' CSV: their headers, their character set, a file without a header.
data="$SRC/tests/interchange/data"
run 0 import --book misc "$data/google.csv"
grep -q "^imported 2 contacts into qvlmisc.db" err || { echo "FAIL: google.csv"; cat err; exit 1; }
run 0 import --book misc --charset cp1252 "$data/outlook-cp1252.csv"
run 0 search --book misc --all montr
[ "$(cut -f1 out)" = "Renée Dubois" ] || { echo "FAIL: outlook cp1252"; cat out; exit 1; }
run 0 import --book misc --columns "name,email,home phone,work phone,mobile phone" "$data/headless.csv"
run 0 search --book misc Kim
[ "$(wc -l < out)" = 2 ] || { echo "FAIL: --columns"; cat out; exit 1; }
# The report: a line for each value of each contact that its record does not show, which its
# card keeps.
run 0 import --book misc --report lost.txt "$data/thunderbird.csv"
grep -q "^Cy Ortiz	Primary Email (on the card only)	cy@example.com$" lost.txt &&
  grep -q "^Cy Ortiz	phone (on the card only)	555-0402$" lost.txt || { echo "FAIL: report"; cat lost.txt; exit 1; }
# Its e-mail addresses, on the cards, answer a mail client's query.
run 0 search --book misc --mutt Ortiz
[ "$(sed -n 2p out)" = "cy@example.com	Cy Ortiz	Ortiz Labs" ] || { echo "FAIL: the CSV's address for mutt"; cat out; exit 1; }
# An Outlook row's second address is on its card, and the report and summary say so; the same
# file again adds nothing, and its report is empty.
printf 'First Name,Last Name,Home Phone,Work Address,Work City,Home Address,Home City\r\nAnn,Two,555-1,1 Work St,Worktown,2 Home Rd,Hometown\r\n' > t.csv
run 0 import --book misc --report r.txt t.csv
expect_err "imported 1 contact into qvlmisc.db, 1 contact keeps a second address on the card only"
[ "$(cat r.txt)" = "Ann Two	address (on the card only)	2 Home Rd, Hometown" ] || { echo "FAIL: t.csv report"; cat r.txt; exit 1; }
run 0 show --book misc Two
grep -q "^Address (home): 2 Home Rd$" out && grep -q "^ *Hometown$" out && grep -q "^Address (work): 1 Work St$" out ||
  { echo "FAIL: the second address is not on the card"; cat out; exit 1; }
run 0 import --book misc --report r.txt t.csv
[ ! -s r.txt ] || { echo "FAIL: a contact already in the book was reported"; cat r.txt; exit 1; }
printf 'City,Zip\r\nSpringfield,62701\r\n' > nameless.csv
run 1 import --report lost2.txt nameless.csv
[ ! -e lost2.txt ] || { echo "FAIL: a failed import left its report"; exit 1; }
# A failed import leaves a file already at the report's name as it was, and no work file.
cp lost.txt lost.before
run 1 import --report lost.txt nameless.csv
cmp -s lost.txt lost.before || { echo "FAIL: a failed import changed or removed lost.txt"; exit 1; }
! ls -A | grep -q '\.part$' || { echo "FAIL: work file left: $(ls -A)"; exit 1; }
# An output that is an input by another name (a link, a hard link, standard input) is refused,
# the input left as it was.
printf 'Last\r\nSame\r\n' > same.csv
cp same.csv same.before
ln -s same.csv same-link.csv
ln same.csv same-hard.csv
for args in "--report same-link.csv same.csv" "--report same-hard.csv same-link.csv" "--report same.csv -"; do
  # shellcheck disable=SC2086
  run 1 import $args < same.csv
  expect_err "qvl: $(cut -d' ' -f2 <<< "$args"): is the file being imported, which the report would overwrite"
  cmp -s same.csv same.before || { echo "FAIL: the input changed: $args"; exit 1; }
done
cp qvl.db book.before
code=0; "$QVL" export --format csv - >> qvl.db 2>err || code=$?
[ $code = 1 ] && expect_err "qvl: (standard output): is qvl.db, which export would overwrite" ||
  { echo "FAIL: export appended to its book: exit $code"; cat err; exit 1; }
cmp -s qvl.db book.before || { echo "FAIL: the book changed"; exit 1; }

# A faulty file: where it is wrong, exit 1, and not one byte written.
cp qvl.db book.before; cp qvl.ini ini.before
printf 'BEGIN:VCARD\r\nN:Good;One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nbroken line\r\nEND:VCARD\r\n' > bad.vcf
run 1 import bad.vcf
expect_err 'qvl: bad.vcf:5: no ":" after the property name'
printf 'Last,First\r\n"Open,quote\r\n' > bad.csv
run 1 import bad.csv
expect_err "qvl: bad.csv:2: the quoted value begun on this line is not closed"
printf 'City,Zip\r\nSpringfield,62701\r\n' > nameless.csv
run 1 import nameless.csv
grep -q "^qvl: nameless.csv:1: no contact of the file gets a name, a company or a phone" err || { echo "FAIL: nameless"; cat err; exit 1; }
run 1 import nope.vcf
expect_err "qvl: nope.vcf: No such file or directory"
run 1 export qvl.db
cmp -s qvl.db book.before && cmp -s qvl.ini ini.before || { echo "FAIL: a failed command changed the files"; exit 1; }
ls | grep -q '\$\$\$' && { echo "FAIL: a work file was left"; exit 1; }

# Export never writes over a file of the folder's, by any of its names.
cp qvlbus.db bus.before
for target in qvlbus.db ./qvlbus.db zips.db; do
  run 1 export "$target"
  expect_err "qvl: $target: is ${target#./}, which export would overwrite"
done
cmp -s qvlbus.db bus.before && cmp -s zips.db "$SRC/data/zips.db" || { echo "FAIL: export overwrote a file"; exit 1; }

# Names read from a file reach the terminal without their control characters.
printf 'BEGIN:VCARD\r\nN:Esc;Al\r\nX-\033[31m:1\r\nEND:VCARD\r\n' > esc.vcf
run 0 import --book misc esc.vcf
expect_err 'imported 1 contact into qvlmisc.db, 1 contact keeps X-?[31M on the card only'
printf 'Last,\033]0;x\007\r\nEsc,1\r\n' > esc.csv
run 0 import --book misc esc.csv
expect_err 'imported 1 contact into qvlmisc.db, 1 contact keeps ?]0;x? on the card only'
printf 'BEGIN:VCARD\r\nN;CHARSET=\033[2J:\377\r\nEND:VCARD\r\n' > charset.vcf
run 1 import charset.vcf
expect_err 'qvl: charset.vcf:2: text is not UTF-8, and CHARSET ?[2J is not one known here'

# A long import when stderr is no terminal: no progress line, just the summary.
{ echo "Last,First,City"; for i in $(seq 1 3000); do echo "Name$i,Al,Springfield"; done; } > many.csv
run 0 import many.csv
[ "$(wc -l < err)" = 1 ] && ! grep -q $'\r' err || { echo "FAIL: progress on a pipe"; cat -A err | head; exit 1; }

# An output named by a descriptor of qvl's (/dev/stdout, /proc/self/fd/1) goes where the shell
# sent it: after the lines of a >> log, which stays the same file, or into a pipe. "-" is
# standard output itself, never a file of that name.
echo "earlier line" > log
inode=$(stat -c %i log)
{ "$QVL" export --format csv /dev/stdout && "$QVL" import --book business --add --report /proc/self/fd/1 "$data/thunderbird.csv"; } >> log 2>err ||
  { echo "FAIL: export and import into >> log"; cat err; exit 1; }
[ "$(head -n 1 log)" = "earlier line" ] && sed -n 2p log | grep -q "^RecordNo,First,Last," &&
  grep -q "^Cy Ortiz	phone (on the card only)	555-0402$" log && [ "$(stat -c %i log)" = "$inode" ] ||
  { echo "FAIL: >> log lost its lines or its inode:"; cat log; exit 1; }
run 0 export whole.vcf
"$QVL" export /dev/stdout 2>/dev/null | cmp -s - whole.vcf || { echo "FAIL: export /dev/stdout into a pipe"; exit 1; }
run 0 import --book business --add --report - "$data/thunderbird.csv"
grep -q "^Cy Ortiz	phone (on the card only)	555-0402$" out && [ ! -e ./- ] || { echo "FAIL: --report -"; cat out; ls; exit 1; }
run 0 export /dev/null
[ -c /dev/null ] || { echo "FAIL: export replaced /dev/null"; exit 1; }

# A file failure while the book is written: the shell's form of the run-time error. The
# folder and a copy of qvl belong to the ordinary user who runs it.
user_folder mine
cp "$QVL" qvl.ini all.csv zips.db mine/
sed -i 's/^MISCFILE=.*/MISCFILE=locked\/misc.db/' mine/qvl.ini
[ "$(id -u)" != 0 ] || chown -R 65534:65534 mine
mkdir mine/locked && chmod 555 mine/locked
code=0
(cd mine && as_user ./qvl import --book misc all.csv > ../out 2> ../err) || code=$?
[ "$code" = 1 ] || { echo "FAIL: import into a read-only folder: exit $code, not 1"; cat err; exit 1; }
# The file's contacts keep cards, whose work file comes first.
grep -q '^qvl: Runtime error 5 at create locked/misc\.\(\$\$\$\|crd\$\)' err || { echo "FAIL: run-time error was:"; cat err; exit 1; }
[ -z "$(ls -A mine/locked)" ] || { echo "FAIL: import left files in the read-only folder"; exit 1; }
echo PASS
