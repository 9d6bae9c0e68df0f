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

// Where a physical line of a card lies: its first byte, and where its text ends (at its line
// end), as the reader that took the card's text in found it.
struct PhysicalLineAt {
  size_t begin = 0, end = 0;
  // It is the whole of a content line that is not BEGIN or END and names none of the
  // properties the book gives anew or a card's plan looks for (UID, VERSION, FN, the record's
  // number and contact date): a plan passes over it.
  bool plain = false;
};
// The same, where the line at pos is among lines (in the card's order, from the i'th on: i
// moves on), not looked for again.
inline std::string_view PhysicalLine(std::string_view card, size_t& pos, const std::vector<PhysicalLineAt>& lines,
                                     size_t& i) {
  while (i < lines.size() && lines[i].begin < pos) ++i;
  if (i == lines.size() || lines[i].begin != pos) return PhysicalLine(card, pos);
  const PhysicalLineAt& at = lines[i++];
  pos = i < lines.size() ? lines[i].begin : card.size();
  return card.substr(at.begin, at.end - at.begin);
}
// Where the run of plain lines (see PhysicalLineAt) at pos ends, the same way on among lines.
inline size_t PastPlainLines(std::string_view card, size_t pos, const std::vector<PhysicalLineAt>& lines, size_t& i) {
  while (i < lines.size() && lines[i].begin < pos) ++i;
  for (; i < lines.size() && lines[i].begin == pos && lines[i].plain; ++i)
    pos = i + 1 < lines.size() ? lines[i + 1].begin : card.size();
  return pos;
}
// Whether lines are the card's physical lines, each at the end of the one before, as the
// overload above takes them.
bool LinesOfCard(std::string_view card, const std::vector<PhysicalLineAt>& lines);

// The file's byte order mark is no part of its first line, as the reader takes it.
std::string_view WithoutByteOrderMark(std::string_view first_line);

// Where the content line whose first physical line is first, the next beginning at next, ends,
// its line end included, as ContentLineUnfolding goes on, without putting the line together.
size_t ContentLineEnd(std::string_view card, std::string_view first, size_t next);
// The same where most lines go on nowhere, asked of every line of every card kept.
inline size_t ContentLineEndSoon(std::string_view card, std::string_view first, size_t next) {
  const bool goes_on =
      (!first.empty() && first.back() == '=') || (next < card.size() && (card[next] == ' ' || card[next] == '\t'));
  return goes_on ? ContentLineEnd(card, first, next) : next;
}

// The name of the property a content line's first physical line gives, without its group,
// and where it ends (at the ";" or ":" after it); empty where the line has neither. Whether
// the line holds a ":" at all is HasColon's to tell, asked only of the few names that matter.
std::string_view NameOnLine(std::string_view first, size_t& name_end);
bool HasColon(std::string_view first, size_t name_end);
