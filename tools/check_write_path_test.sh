#!/usr/bin/env bash
# check_write_path.sh catches what it is there for: a rename in the sync, a book created by the
# file layer in a new file, and a listed use that is gone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$copy/src"
echo '  ::rename("qvl.$$$", "qvl.db");' >> "$copy/src/sync/sync_book.cpp"
printf 'void Make() {\n  FileCreate(f, book, kContactRecordSize);\n}\n' > "$copy/src/db/new_writer.cpp"
sed -i 's/FileErase(kListFileName);//' "$copy/src/db/record_commands.cpp"
if bash "$root/tools/check_write_path.sh" "$copy" > "$copy/out"; then
  echo "FAIL: the check passed"; exit 1
fi
for want in "src/sync/sync_book.cpp:[0-9]*: makes, renames or removes a file outside the write path: ::rename" \
            "src/db/new_writer.cpp:2: .* FileCreate(f, book" "src/db/record_commands.cpp no longer holds"; do
  grep -q -- "$want" "$copy/out" || { cat "$copy/out"; echo "FAIL: not reported: $want"; exit 1; }
done
[ "$(wc -l < "$copy/out")" = 3 ] || { cat "$copy/out"; echo "FAIL: more than the three"; exit 1; }
echo PASS
