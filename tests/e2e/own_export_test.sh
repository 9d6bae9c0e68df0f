#!/usr/bin/env bash
# The book's own export, vCard and CSV, imported into a fresh folder gives the same book byte
# for byte, whatever form its dates were typed in; its phones go with the kind their book
# gives them, and a sync that wrote them sees no change in them afterwards.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
cd "$WORK"
cp "$SRC/data/zips.db" zips.db

# Each text goes in the birth date and the other date of a record of its own: the forms the
# book reads as dates, blanks around them, and texts that are almost dates or none at all.
dates=("03/04/61" "03/04/1961" "03/04" "02/29/00" "12/31/99" "1961-03-04" "19610304" "--03-04"
       "--0304" " 03/04/61" "03/04/61  " " 03/04" "spring" "13/04/61" "02/29/61" "02/30" "3/4/61"
       "03/04/61x" "03-04-1961" "19611304" "--13-01" "a;b,c\\")
{
  for i in "${!dates[@]}"; do
    n=$(printf %02d $((i + 1)))
    record "000$n" "Date$n" "Ann" "" "" "" "" "${dates[$i]}" "${dates[$i]}"
  done
} > qvl.db

# A record with phones: number last first company phone1 phone2 fax.
phone_record() {
  field 5 "$1"; field 8 "01/02/93"; field 20 "$3"; field 40 "$2"; field 60 "$4"
  field 60 ""; field 60 ""; field 25 ""; field 2 ""; field 10 ""; field 25 ""
  field 25 "$5"; field 25 "$6"; field 25 "$7"
  field 60 ""; field 60 ""; field 60 ""; field 60 ""; field 10 ""; field 10 ""
}
# The same names and companies in every book sort alike by either rule.
for book in business misc; do
  n=$([ $book = business ] && echo 1 || echo 2)
  {
    phone_record "00${n}01" "Lee" "Ann" "Acme" "555-0101" "555-0102" "555-0103"
    phone_record "00${n}02" "Moss" "Al" "Beta" "" "555-0202" ""
  } > "$book.db"
done
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=business.db\r\nMISCFILE=misc.db\r\n' > qvl.ini

# Each record's two dates, "[birth][other]", to show what came back otherwise.
dates_of() {
  local i at length
  for ((i = 0; i < $(stat -c %s "$1") / 670; i++)); do
    for at in 648 659; do
      length=$(($(od -An -tu1 -j $((i * 670 + at)) -N 1 "$1")))
      printf '[%s]' "$(dd if="$1" bs=1 skip=$((i * 670 + at + 1)) count=$length status=none)"
    done
    echo
  done
}

for book in personal business misc; do
  file=$([ $book = personal ] && echo qvl.db || echo $book.db)
  for format in vcard csv; do
    rm -rf fresh && mkdir fresh && cp zips.db qvl.ini fresh/
    "$QVL" export --book $book --format $format book.out 2> err || { echo "FAIL: $book $format export"; cat err; exit 1; }
    "$QVL" -C fresh import --book $book --format $format ../book.out 2> err ||
      { echo "FAIL: $book $format import"; cat err; exit 1; }
    if ! cmp -s "$file" "fresh/$file"; then
      echo "FAIL: the $book book's $format export read back into a fresh folder is another book:"
      cmp "$file" "fresh/$file" || true
      diff <(dates_of "$file") <(dates_of "fresh/$file") || true
      exit 1
    fi
    # The cards say nothing the records do not: none is kept, and the fresh folder's export is
    # the same but for the folder's own id in the UIDs.
    [ -z "$(find fresh -name '*.crd' -size +0)" ] || { echo "FAIL: the $book $format import kept cards"; exit 1; }
    "$QVL" -C fresh export --book $book --format $format again.out 2> err ||
      { echo "FAIL: second $book $format export"; cat err; exit 1; }
    cmp -s <(grep -av '^UID' book.out) <(grep -av '^UID' fresh/again.out) ||
      { echo "FAIL: the fresh folder's $book $format export differs"; diff book.out fresh/again.out; exit 1; }
  done
  # A sync writes the cards as export does; the next finds nothing changed on either side.
  mkdir "cards-$book"
  for want in "added to cards-$book, 0 conflicts" "nothing to change, 0 conflicts"; do
    "$QVL" sync --book $book "cards-$book" 2> err || { echo "FAIL: $book sync"; cat err; exit 1; }
    tail -n 1 err | grep -q "$want$" || { echo "FAIL: the $book sync did not say $want:"; cat err; exit 1; }
  done
done

# The phones' kinds as their books give them: home, work, or voice alone in the misc book.
tels() { "$QVL" export --book "$1" 2> /dev/null | tr -d '\r' | grep '^TEL' | tr '\n' ' '; }
[ "$(tels business)" = "TEL;VALUE=text;TYPE=work,voice;PREF=1:555-0101 TEL;VALUE=text;TYPE=work,voice:555-0102 \
TEL;VALUE=text;TYPE=work,fax:555-0103 TEL;VALUE=text;TYPE=work,voice;PREF=1: TEL;VALUE=text;TYPE=work,voice:555-0202 " ] ||
  { echo "FAIL: the business book's phones: $(tels business)"; exit 1; }
[ "$(tels misc | cut -d ' ' -f 1-3)" = "TEL;VALUE=text;TYPE=voice;PREF=1:555-0101 TEL;VALUE=text;TYPE=voice:555-0102 \
TEL;VALUE=text;TYPE=fax:555-0103" ] || { echo "FAIL: the misc book's phones: $(tels misc)"; exit 1; }
grep -q "^TEL;VALUE=text;TYPE=work,voice;PREF=1:555-0101"$'\r'"$" cards-business/*.vcf ||
  { echo "FAIL: the sync's cards:"; cat cards-business/*.vcf; exit 1; }
echo PASS
