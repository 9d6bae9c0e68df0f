#!/usr/bin/env python3
"""Writes src/interchange/nearest_letters.inc: for each character outside code page 437 that has a
near one inside it, that character. A letter with marks becomes the letter of code page 437
that keeps the most of them (Vietnamese "ế" keeps its circumflex: "ê"), else its bare letter
("Ł" "L", "ą" "a"); the Hungarian double acute becomes the diaeresis ("ő" "ö"), as Hungarians
write it without their own letters. Letters drawn with a stroke and the typographic quotes
and dashes are listed by hand; full-width forms become their ASCII.

    tools/nearest_letters.py > src/interchange/nearest_letters.inc
"""
import unicodedata

CP437 = {bytes([b]).decode("cp437") for b in range(1, 256)}

# Letters with no decomposition, and punctuation that names and addresses use.
BY_HAND = {
    "Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ð": "D", "ð": "d", "Ħ": "H", "ħ": "h", "ı": "i",
    "Ŀ": "L", "ŀ": "l", "Ŧ": "T", "ŧ": "t", "Ø": "O", "ø": "o", "Ŋ": "N", "ŋ": "n", "ſ": "s",
    "Ƀ": "B", "ƀ": "b", "Ɨ": "I", "ɨ": "i", "Ƶ": "Z", "ƶ": "z", "Ǥ": "G", "ǥ": "g",
    "\u2018": "'", "\u2019": "'", "\u201A": "'", "\u201B": "'", "\u2032": "'", "\u02BC": "'",
    "\u201C": '"', "\u201D": '"', "\u201E": '"', "\u201F": '"', "\u2033": '"',
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2015": "-",
    "\u2212": "-",
}
DOUBLE_ACUTE, DIAERESIS = "\u030B", "\u0308"


def nearest(ch):
    if ch in BY_HAND:
        return BY_HAND[ch]
    if 0xFF01 <= ord(ch) <= 0xFF5E:
        return chr(ord(ch) - 0xFEE0)
    if not ch.isalpha():
        return None
    parts = unicodedata.normalize("NFD", ch)
    base, marks = parts[0], parts[1:]
    if not marks or not base.isascii():
        return None
    for keep in range(len(marks) - 1, 0, -1):
        composed = unicodedata.normalize("NFC", base + marks[:keep])
        if len(composed) == 1 and composed in CP437:
            return composed
    if DOUBLE_ACUTE in marks:
        composed = unicodedata.normalize("NFC", base + DIAERESIS)
        if composed in CP437:
            return composed
    return base


def main():
    pairs = []
    for code in list(range(0xA0, 0x250)) + list(range(0x1E00, 0x1F00)) + list(range(0x2000, 0x2220)) + \
            list(range(0xFF01, 0xFF5F)) + [0x02BC]:
        ch = chr(code)
        if ch in CP437:
            continue
        near = nearest(ch)
        if near is not None and near in CP437:
            pairs.append((code, near))
    pairs.sort()
    print("// Written by tools/nearest_letters.py: each character, then the nearest of code page 437.")
    for i in range(0, len(pairs), 6):
        row = pairs[i:i + 6]
        cells = " ".join("{0x%04X, 0x%04X}," % (c, ord(n)) for c, n in row)
        shown = " ".join("%s%s" % (chr(c), n) for c, n in row)
        print("%s  // %s" % (cells, shown))


main()
