#!/usr/bin/env bash
# The screen reaches the card kept beside the record: an Edit there rewrites the card's lines
# of the field it changed and leaves every other line of it as it was; a Delete takes the card
# with the record, and the undo brings both back.
source "$(dirname "$0")/lib.sh"
cp "$SRC/data/zips.db" "$WORK/zips.db"
cd "$WORK"

printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Ann;;;\r\nFN:Ann Adams\r\nNICKNAME:Annie\r\nEMAIL;TYPE=work:ann@adams.example\r\nTEL;TYPE=cell:555-0100\r\nitem1.TEL:555-0142\r\nitem1.X-ABLabel:boat\r\nX-CUSTOM;P=1:kept\r\nEND:VCARD\r\n' > in.vcf
"$QVL" import in.vcf 2> /dev/null || fail "import"
"$QVL" show --vcard 1 > before.vcf || fail "show before"

# The Last name gains a Z: N and FN follow it, nothing else of the card changes.
screen_run e " Select " Enter "Record Entry/Update Screen" "Tab End Z" "Last: AdamsZ" C-j ">   OK   <" Enter "Esc to quit."
"$QVL" show --vcard 1 > after.vcf || fail "show after"
diff before.vcf after.vcf > changes || true
[ "$(grep -c '^[<>]' changes)" = 4 ] && grep -qx '< N:Adams;Ann;;;.' changes && grep -qx '> N:AdamsZ;Ann;;;.' changes &&
  grep -qx '< FN:Ann Adams.' changes && grep -qx '> FN:Ann AdamsZ.' changes || fail "the Edit changed the card so: $(cat changes)"
# The card kept is the one rewritten, not only the one given out.
grep -qa 'N:AdamsZ;Ann' qvl.crd || fail "the kept card was not rewritten"

# Delete takes the card with the record; undo brings both back.
screen_run l " Select " Enter "Are You Sure?" y "Esc to quit."
[ -z "$("$QVL" export 2> /dev/null)" ] || fail "the record is still there"
"$QVL" undo 2> /dev/null || fail "undo"
"$QVL" show --vcard 1 > back.vcf || fail "show after the undo"
# The export before gave the folder its id, so the card now has a UID.
[ "$(grep -v '^UID' back.vcf)" = "$(cat after.vcf)" ] || fail "the undo of the Delete gave the card: $(cat back.vcf)"
echo PASS
