#pragma once
// A card's content lines where they lie in its text: each found and unfolded as the reader
// unfolds it, so that a line can be kept byte for byte or replaced whole.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One content line of a card: where its physical lines lie, and the line unfolded (folds and
// quoted-printable soft breaks undone).
struct CardLine {
  size_t begin = 0, end = 0;  // in the card, line ends included
  std::string text;           // unfolded, without its line end
  int depth = 0;              // 1 for the card's own lines, more for a card nested in it
};
// Appends the content lines of card to lines.
void SplitCard(std::string_view card, std::vector<CardLine>& lines);

// The UID the card gives, its escapes undone; empty when it has none.
std::string CardUid(std::string_view card);

// The physical line at pos, without its line end (CR LF, LF or CR); pos moves past the end.
std::string_view PhysicalLine(std::string_view card, size_t& pos);

// The file's byte order mark is no part of its first line, as the reader takes it.
std::string_view WithoutByteOrderMark(std::string_view first_line);

// Where the content line whose first physical line is first, the next beginning at next, ends,
// its line end included, as ContentLineUnfolding goes on, without putting the line together.
size_t ContentLineEnd(std::string_view card, std::string_view first, size_t next);

// The name of the property a content line's first physical line gives, without its group,
// and where it ends (at the ";" or ":" after it); empty where the line has neither. Whether
// the line holds a ":" at all is HasColon's to tell, asked only of the few names that matter.
std::string_view NameOnLine(std::string_view first, size_t& name_end);
bool HasColon(std::string_view first, size_t name_end);
