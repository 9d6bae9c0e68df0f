#!/usr/bin/env bash
# Installed like a user installs it: cmake --install into a prefix, exactly the listed files,
# a manual page without warnings, then the installed qvl init and qvl from an empty folder
# to the main menu; init again keeps the files; folders init cannot use.
source "$(dirname "$0")/lib.sh"
PREFIX=$(mktemp -d /tmp/qvl-prefix.XXXXXX)
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK" "$PREFIX"' EXIT

cmake --install "$(dirname "$QVL")" --prefix "$PREFIX" > /dev/null
diff <(cd "$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | sort) \
     "$SRC/tests/e2e/installed_files.txt" || fail "installed files differ from the list"

warnings=$(groff -man -ww -z <(gzip -dc "$PREFIX/share/man/man1/qvl.1.gz") 2>&1)
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
if command -v man > /dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/qvl.1.gz" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
fi

QVL="$PREFIX/bin/qvl"
said=$(cd "$WORK" && "$QVL" init 2>&1) || fail "qvl init failed: $said"
[ "$said" = "made zips.db and qvl.ini here; start with: qvl" ] || fail "init said: $said"
cmp -s "$WORK/zips.db" "$SRC/data/zips.db" || fail "zips.db is not the installed one"

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
expect_row 1 2 "0000 Records │"
expect_row 9 53 "Quorvel"
keys Escape
wait_for "EXIT=0"
expect_terminal_restored

cp "$WORK/qvl.ini" "$WORK/.ini-before"
said=$(cd "$WORK" && "$QVL" init 2>&1) || fail "second init failed: $said"
[ "$said" = "kept zips.db and qvl.ini here; start with: qvl" ] || fail "second init said: $said"
cmp -s "$WORK/qvl.ini" "$WORK/.ini-before" || fail "second init changed qvl.ini"

# A file is no folder; a missing parent is not made; the files stay as they were.
set +e
said=$("$QVL" init "$WORK/qvl.ini" 2>&1); code=$?
set -e
[ $code -eq 1 ] && [ "$said" = "qvl: $WORK/qvl.ini: not a folder" ] || fail "file as folder: $code $said"
set +e
said=$("$QVL" init "$WORK/no/such" 2>&1); code=$?
set -e
[ $code -eq 1 ] && [ "$said" = "qvl: $WORK/no/such: No such file or directory" ] ||
  fail "missing parent: $code $said"
[ ! -e "$WORK/no" ] || fail "init made a parent folder"
# A folder the user may not write, with a copy of the installed files that user can run.
user_folder "$WORK/user"
cp -r "$PREFIX" "$WORK/user/prefix" && chmod -R a+rX "$WORK/user/prefix"
mkdir "$WORK/user/locked" && chmod 555 "$WORK/user/locked"
set +e
said=$(as_user "$WORK/user/prefix/bin/qvl" init "$WORK/user/locked" 2>&1); code=$?
set -e
[ $code -eq 1 ] && [ "$said" = "qvl: $WORK/user/locked: Permission denied" ] ||
  fail "read-only folder: $code $said"
[ -z "$(ls -A "$WORK/user/locked")" ] || fail "init left files in a read-only folder"

# The installed database broken: reported, never copied.
head -c 100 "$SRC/data/zips.db" > "$PREFIX/share/qvl/zips.db"
set +e
said=$("$QVL" init "$WORK/fresh" 2>&1); code=$?
set -e
[ $code -eq 1 ] && [[ "$said" == "qvl: $PREFIX/share/qvl/zips.db: the installed ZIP code database is damaged"* ]] ||
  fail "damaged database: $code $said"
[ ! -e "$WORK/fresh" ] || fail "init made a folder from a damaged database"
echo PASS
