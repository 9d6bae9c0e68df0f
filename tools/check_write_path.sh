#!/usr/bin/env bash
# One write path: only src/platform/file_replacement.cpp (every file replaced through a guarded
# work file) and src/db/book_change.cpp (a book's use of it) make, rename or remove files on
# their own, so no book and no work file is touched another way. Every other such call in src/,
# the system's or the file layer's, is one of the uses listed below, each with the reason it
# is safe. Fails naming each file and line that does so otherwise, and each listed use that is
# no longer there.
set -euo pipefail
src="${1:-$(dirname "$0")/..}/src"
own=" platform/file_replacement.cpp db/book_change.cpp "

# The system's calls that make, rename, link, truncate or remove a file by name (looked for in
# headers too), and the file layer's, looked for where they are called: a declaration or a
# definition starts its line, a call never does.
system_calls='(^|[^A-Za-z0-9_:])(::)?(rename|renameat2?|unlink|unlinkat|link|linkat|symlink|symlinkat|creat|truncate|ftruncate|fopen|freopen|tmpfile|mkstemp|mkostemp|remove)[[:space:]]*\(|O_CREAT|O_TRUNC|O_TMPFILE|fstream|std::filesystem::(remove|rename|copy|create)'
layer_calls='\b(FileErase|FileCreate|TextCreate|FileCreateWork|TextCreateWork|FileCreateReplacing|TextCreateReplacing|BookChangeAlso|CreateWorkFile|PlaceWorkFile|DropWorkFile|RemoveFileQuietly|WriteNewFile|WriteCardFile|RemoveCardFile|DropCardWorkFiles|FileTryCreateOutput)[[:space:]]*\('

# file | what its line holds (a fixed text) | why it may
allowed='
platform/dos_file.cpp | CreateWorkFile(name) | FileCreateWork and TextCreateWork open the write path'"'"'s work files (the record list, a replacement)
platform/dos_file.cpp | O_WRONLY | O_CREAT | O_TRUNC) | FileCreate and TextCreate, the truncating create of a printer'"'"'s device or a printout'"'"'s file; their callers are listed here
platform/dos_file.cpp | ::unlink(name.c_str()) | FileErase, whose callers are listed here
platform/dos_file_streams.cpp | CreateWorkFile(work) | an output a user names (export, --report) is written beside it and put in place by FileClose
platform/card_folder.cpp | CreateWorkFile(work) | a card is written through a work file of the write path...
platform/card_folder.cpp | DropWorkFile(fd, work) | ...given up when its write fails...
platform/card_folder.cpp | PlaceWorkFile(fd, work, path, is_new ? Placing::NewName : Placing::Replace | ...and put in place as every file is (a new card only at a free name)
platform/card_folder.cpp | DropWorkFile(-1, folder | the card work files a killed sync left; never a card or a book
platform/card_folder.cpp | ::unlink(path.c_str()) | RemoveCardFile: a card the sync deletes, which is no book
platform/plain_files.cpp | CreateWorkFile(work) | qvl init makes zips.db and qvl.ini through a work file...
platform/plain_files.cpp | DropWorkFile(fd, work) | ...given up when its write fails...
platform/plain_files.cpp | PlaceWorkFile(fd, work, path, Placing::NewName | ...and given a name that is free, never put over a file
platform/plain_files.cpp | ::unlink(path.c_str()) | RemoveFileQuietly: qvl init takes back the zips.db it made when qvl.ini cannot be made
platform/folder_lock.cpp | O_CREAT | O_NOFOLLOW | the lock file, opened to be locked and never written
platform/folder_lock.cpp | ::unlink(kFolderLockName) | anything but a plain file at the lock'"'"'s name (a planted link) goes before the lock file is made
platform/run_time_error.cpp | ::unlink(name.c_str()) | the stop removes the work files the write path gave it, and only those
platform/process_runner.cpp | ftruncate(fd | the memory file a command'"'"'s output is gathered in, which has no name
platform/printer_device.cpp | TextCreate(out.file, route) | LPT1 or LPT2 set to a device or file; the printout refuses the folder'"'"'s own files first
platform/printer_device.cpp | TextCreate(out.file, file_name) | Print to a file, refused for the folder'"'"'s own files the same way
db/record_store.cpp | FileCreateWork(list, list_file | the record list (~CTRTMP.$$$), the scratch file of list lines the browser reads; no book, never put in one'"'"'s place
db/search.cpp | FileErase(kListFileName) | the record list, erased once a search has been browsed
db/record_commands.cpp | FileErase(kListFileName) | the record list, erased once a record has been picked
config/ini_file.cpp | TextCreateReplacing(temp, file_name | qvl.ini, replaced through the write path
interchange/cards_file.cpp | TextCreateReplacing(change.out, name | a book'"'"'s cards: their work file, opened before the book'"'"'s change begins (an import writes the cards as it reads)...
interchange/cards_file.cpp | BookChangeAlso(*book_change | ...joins that change, put in place just before the book
interchange/calendar_write.cpp | FileTryCreateOutput(f, name | the birthdays'"'"' .ics file, refused by its command when it is one of the folder'"'"'s own files
interchange/calendar_write.cpp | WriteCardFile(path | an event or the state of a calendar folder, through the write path as a card is
interchange/calendar_write.cpp | RemoveCardFile(path | an event of a calendar folder that is gone, only ever one the folder'"'"'s own check found
sync/sync_state.cpp | TextCreateReplacing(f, name | the sync state, replaced through the write path
sync/sync_state.cpp | RemoveFileQuietly(state.file) | the state under the name earlier versions gave it, once it is in place under its own
sync/sync_apply.cpp | DropCardWorkFiles(rq_.folder | the card work files a killed sync left
sync/sync_apply.cpp | WriteCardFile(path | a card the sync writes, through the write path
sync/sync_apply.cpp | RemoveCardFile(path, reason | a card the sync deletes
sync/removed_cards.cpp | BookChangeAlso(change, RemovedCardsFileName | the cards a sync removes, kept as a part of its book'"'"'s change
sync/removed_cards.cpp | TextCreateReplacing(f, name, RemovedCardsWorkFileName | the cards a sync that changes no record removes, kept through the write path
sync/removed_cards.cpp | WriteCardFile(path, kCardWorkSuffix | a removed card that undo puts back, through the write path and at a free name only
sync/removed_cards.cpp | RemoveCardFile(path, reason, &m.stamp | a card undo put back, taken out by its redo while it is still that file
app/contact_commands.cpp | FileTryCreateOutput(out, file | export'"'"'s file and import'"'"'s report, refused when it is one of the folder'"'"'s own files or the input
app/init_command.cpp | WriteNewFile(zips_path | qvl init'"'"'s zips.db, made new
app/init_command.cpp | WriteNewFile(ini_path | qvl init'"'"'s qvl.ini, made new
app/init_command.cpp | RemoveFileQuietly(zips_path) | qvl init takes back the zips.db it made
'

files=() texts=() used=()
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  files+=("${entry%% | *}")
  rest="${entry#* | }"
  texts+=("${rest% | *}")
  used+=(0)
done <<< "$allowed"

bad=0
while IFS= read -r hit; do
  path="${hit%%:*}"
  rest="${hit#*:}"
  line="${rest%%:*}"
  text="${rest#*:}"
  file="${path#"$src"/}"
  case "$own" in *" $file "*) continue ;; esac
  code="${text%%//*}"  # comments name calls freely
  shown="${code#"${code%%[![:space:]]*}"}"
  found=0
  if grep -qE -- "$system_calls" <<< "$code" ||
     { [[ "$file" == *.cpp ]] && [[ "$code" == [[:space:]]* ]] && grep -qE -- "$layer_calls" <<< "$code"; }; then
    for i in "${!files[@]}"; do
      if [ "${files[$i]}" = "$file" ] && [[ "$code" == *"${texts[$i]}"* ]]; then
        found=1
        used[$i]=1
      fi
    done
    if [ $found = 0 ]; then
      echo "src/$file:$line: makes, renames or removes a file outside the write path: $shown"
      bad=1
    fi
  fi
done < <(grep -rnE --include="*.cpp" --include="*.h" -e "$system_calls|$layer_calls" "$src" || true)

for i in "${!files[@]}"; do
  if [ "${used[$i]}" = 0 ]; then
    echo "tools/check_write_path.sh: src/${files[$i]} no longer holds '${texts[$i]}': take it off the list"
    bad=1
  fi
done
exit $bad
