#!/usr/bin/env bash
# Nothing raw reaches the terminal: a book holding every byte 0-255 in every field, with
# length bytes past the fields' capacities, is listed, edited, searched and printed. The pane
# runs a terminal description whose every capability is an escape sequence (cursor motion,
# bell and character-set shifts included), so every control byte qvl sends outside a whole
# escape sequence would be a byte of the book reaching the terminal raw: none may (no lone
# ESC, BEL, BS, CR, LF, SI/SO, DEL, no C1 character in the UTF-8). The screen shows the code
# page 437 glyphs.
source "$(dirname "$0")/lib.sh"
need perl infocmp tic
: > "$WORK/zips.db"
BYTES="$WORK/.bytes"

# The book: one record to look at first (number 00900, Last the codes 1-31 and 127, then the
# upper half of the table), then 128 records in which every field runs through all 256 bytes
# and every third length byte is 255.
perl -e '
  my @caps = (5, 8, 20, 40, 60, 60, 60, 25, 2, 10, 25, 25, 25, 25, 60, 60, 60, 60, 10, 10);
  sub field { my ($cap, $len, @b) = @_; my $s = chr($len) . join("", map { chr } @b);
    return substr($s . "\0" x ($cap + 1), 0, $cap + 1); }
  binmode STDOUT;
  print field(5, 5, unpack("C*", "00900")), field(8, 8, unpack("C*", "01/02/93")),
    field(20, 1, ord "x"), field(40, 32, 1 .. 31, 127), field(60, 60, 128 .. 187),
    field(60, 60, 188 .. 247), field(60, 9, 248 .. 255, 0), field(25, 25, 128 .. 152),
    field(2, 2, 0xFE, 0xDB);
  print field($caps[$_], $caps[$_], map { ($_ * 11 + 1) % 256 } 0 .. $caps[$_] - 1) for 9 .. 19;
  for my $j (0 .. 127) {
    for my $f (0 .. 19) {
      my $len = $j % 3 == 0 ? 255 : $j % 3 == 1 ? $caps[$f] : ($j * 37 + $f) % 256;
      print field($caps[$f], $len, map { (2 * $j + $_ + 7 * $f) % 256 } 0 .. $caps[$f] - 1);
    }
  }' > "$WORK/qvl.db"
[ "$(stat -c %s "$WORK/qvl.db")" = $((129 * 670)) ] || fail "book not made"

# The pane's own terminal type with every control-byte capability made an escape sequence or
# left out.
# The probe's server has a socket of its own: it exits on its own once asked, and a session
# started on a socket whose server is still shutting down fails.
base=$(tmux -L "$SOCK-probe" -f /dev/null start-server \; show -gv default-terminal 2>/dev/null || echo screen)
mkdir "$WORK/terminfo"
infocmp -x -1 "$base" | sed -E \
  -e '1,2{/^#/d}' -e '0,/^[^#\t]/s/^[^|,]*/qvl-plain/' \
  -e 's/^\tcr=.*/\tcr=\\E[G,/' -e 's/^\tcub1=.*/\tcub1=\\E[D,/' -e 's/^\tcud1=.*/\tcud1=\\E[B,/' \
  -e 's/^\tind=.*/\tind=\\ED,/' -e '/^\t(ht|cbt|bel|acsc|enacs|smacs|rmacs|is2|rs2)=/d' \
  -e 's/\^[NOGHIJM]//g; s/\\01[67]//g; s/\\00[7]//g' > "$WORK/terminfo/src"
tic -x -o "$WORK/terminfo" "$WORK/terminfo/src" 2>/dev/null ||
  skip_missing "a tic that compiles the pane's terminal description"

# qvl starts once the pane's output is being recorded.
start_recorded "$BYTES" "TERM=qvl-plain TERMINFO=\"$WORK/terminfo\" \"$QVL\""
menu
keys x
wait_gone "Welcome"

# The list, every page of it, and a record whose number is made of those bytes.
SHOWCASE='☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂, x      : ÇüéâäàåçêëèïîìÄÅÉ ■█ │ 00900'
keys e
wait_for " Select "
wait_for "$SHOWCASE"
for _ in $(seq 1 8); do keys PgDn; done
keys End Enter
wait_for "Record Entry/Update Screen"
keys Escape
wait_for "> CANCEL <"
keys Enter
menu

# The record to look at, opened, gone through field by field and saved.
keys e
wait_for "$SHOWCASE"
keys Enter
wait_for "Record # 00900"
expect_row 3 33 "Last: ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"
expect_row 4 3 "Company: ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗"
expect_row 5 3 "Address1: ╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈"
expect_row 6 3 "Address2: °∙·√ⁿ²■  "
for _ in $(seq 1 20); do keys Tab; done
keys C-j
wait_for ">   OK   <"
keys Enter
menu
expect_row 1 2 "0129 Records"

# A search that matches, its list, one record of it.
keys s
wait_for "Name (or part of one) to match?"
keys x Enter
wait_for " Select "
keys Enter
wait_for "Record Entry/Update Screen"
keys Escape
wait_for "> CANCEL <"
keys Enter
menu

# The printout, to a file.
keys p
wait_for "Print to Printer #1, #2, or to a file?"
keys f
wait_for "Filename to print to:"
keys out.txt Enter
menu
[ -s "$WORK/out.txt" ] || fail "nothing printed"

tmux -L "$SOCK" pipe-pane -t 0
keys Escape
wait_for "EXIT=0"
[ -s "$BYTES" ] || fail "no output recorded"

# Whole escape sequences out (CSI, OSC, and ESC with its intermediates and final); what is
# left must be UTF-8 text without a control character.
perl -0777 -ne '
  s/\e\[[\x30-\x3f]*[\x20-\x2f]*[\x40-\x7e]//g;
  s/\e\][^\a\e]*(?:\a|\e\\)//g;
  s/\e[\x20-\x2f]*[\x30-\x7e]//g;
  if (/([\x00-\x1f\x7f])/) {
    printf "control byte 0x%02x raw in: %s\n", ord $1, unpack("H*", substr($_, $-[0] - 20 < 0 ? 0 : $-[0] - 20, 40));
    exit 1;
  }
  utf8::decode($_) or do { print "not UTF-8\n"; exit 1 };
  if (/([\x{80}-\x{9f}])/) { printf "C1 character U+%04X\n", ord $1; exit 1 }
' "$BYTES" || fail "raw bytes reached the terminal"
echo PASS
