#pragma once
// A vCard file's content lines as they lie in it: where each begins and ends, its text with its
// folds (and quoted-printable soft breaks) undone, and how deep in cards it stands, taken as
// the reader takes them. What rewrites a card keeps every line it does not change by these.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CardLine {
  size_t begin = 0, end = 0;  // in the card, line ends included
  std::string text;           // unfolded, without its line end
  int depth = 0;              // 1 for the card's own lines, more in a card nested in it
};

// Appends the content lines of card. A CR, an LF or a CR LF ends a line.
void SplitCard(std::string_view card, std::vector<CardLine>& lines);
