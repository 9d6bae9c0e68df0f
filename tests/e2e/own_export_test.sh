#!/usr/bin/env bash
# The book's own export, vCard and CSV, imported into a fresh folder gives the same book byte
# for byte, whatever form its dates were typed in.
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

for format in vcard csv; do
  rm -rf fresh && mkdir fresh && cp zips.db fresh/
  "$QVL" export --format "$format" book.out 2> err || { echo "FAIL: $format export"; cat err; exit 1; }
  "$QVL" -C fresh import --format "$format" ../book.out 2> err || { echo "FAIL: $format import"; cat err; exit 1; }
  if ! cmp -s qvl.db fresh/qvl.db; then
    echo "FAIL: the $format export read back into a fresh folder is another book:"
    cmp qvl.db fresh/qvl.db || true
    diff <(dates_of qvl.db) <(dates_of fresh/qvl.db) || true
    exit 1
  fi
  # The cards say nothing the records do not: none is kept, and the fresh folder's export is
  # the same but for the folder's own id in the UIDs.
  [ ! -s fresh/qvl.crd ] || { echo "FAIL: the $format import kept cards"; exit 1; }
  "$QVL" -C fresh export --format "$format" again.out 2> err || { echo "FAIL: second $format export"; cat err; exit 1; }
  cmp -s <(grep -av '^UID' book.out) <(grep -av '^UID' fresh/again.out) ||
    { echo "FAIL: the fresh folder's $format export differs"; diff book.out fresh/again.out; exit 1; }
done
echo PASS
