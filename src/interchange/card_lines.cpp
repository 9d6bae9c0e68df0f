/*
 * Finds the content lines of a card by their place in its text. PhysicalLine steps over one line
 * and its end; SplitCard joins such lines as ContentLineUnfolding directs and counts nesting,
 * while ContentLineEnd follows continuations only to learn where they stop. CardUid builds on
 * SplitCard. Offsets count from the start of the card and include line ends, so each content line
 * begins where the one before it ended.
 */
#include "interchange/card_lines.h"

#include <array>
#include <cstdint>
#include <utility>

#include "interchange/line_input.h"
#include "interchange/vcard_property.h"
#include "text/text_helpers.h"

std::string_view PhysicalLine(std::string_view card, size_t& pos) {
  const size_t stop = FindLineEnd(card.data(), pos, card.size());
  const std::string_view line = card.substr(pos, stop - pos);
  pos = stop;
  // In this order CR LF is taken as one line end, while LF CR leaves an empty line after the LF.
  if (pos < card.size() && card[pos] == '\r') ++pos;
  if (pos < card.size() && card[pos] == '\n') ++pos;
  return line;
}

bool LinesOfCard(std::string_view card, const std::vector<PhysicalLineAt>& lines) {
  size_t next = 0;
  for (const PhysicalLineAt& at : lines) {
    // Its line end: CR LF, LF, CR, or none for the last.
    if (at.begin != next || at.end < at.begin || at.end > card.size()) return false;
    next = at.end;
    if (next < card.size() && card[next] == '\r') ++next;
    if (next < card.size() && card[next] == '\n') ++next;
  }
  // Text left after the last line fails too, so an empty list fits only an empty card.
  return next == card.size();
}

std::string_view WithoutByteOrderMark(std::string_view first_line) {
  return first_line.starts_with("\xEF\xBB\xBF") ? first_line.substr(3) : first_line;
}

namespace {

bool QuotedPrintableLine(std::string_view first_physical_line) {
  const size_t colon = first_physical_line.find(':');
  return colon != std::string_view::npos && NamesQuotedPrintable(first_physical_line.substr(0, colon));
}

}  // namespace

size_t ContentLineEnd(std::string_view card, std::string_view first, size_t next) {
  int qp = -1;  // whether the line is quoted-printable, asked only of a line ending in "="
  std::string_view physical = first;
  while (true) {
    bool soft = !physical.empty() && physical.back() == '=';
    if (soft && qp < 0) qp = QuotedPrintableLine(first);
    soft = soft && qp == 1;
    // A soft "=" at the very end of the card continues nothing. Otherwise the last physical line
    // taken decides, so "a=" followed by "b" ends after "b" unless a blank or tab comes next.
    if (next >= card.size() || (!soft && card[next] != ' ' && card[next] != '\t')) return next;
    physical = PhysicalLine(card, next);
  }
}

// The card's content lines, unfolded as the reader unfolds them.
void SplitCard(std::string_view card, std::vector<CardLine>& lines) {
  size_t pos = 0;
  int depth = 0;
  while (pos < card.size()) {
    CardLine line;
    line.begin = pos;
    line.text = PhysicalLine(card, pos);
    ContentLineUnfolding unfolding(line.text.size());
    const auto next_byte = [&] { return pos < card.size() ? static_cast<uint8_t>(card[pos]) : -1; };
    for (UnfoldStep step; (step = unfolding.Next(line.text, next_byte())) != UnfoldStep::End;)
      ContentLineUnfolding::Join(line.text, PhysicalLine(card, pos), step);
    line.end = pos;
    // Depth rises before it is stored and falls after, so BEGIN and END carry their own card's
    // depth: with one nested card the four lines read 1, 2, 2, 1.
    if (SameText(line.begin == 0 ? WithoutByteOrderMark(line.text) : line.text, "BEGIN:VCARD")) ++depth;
    line.depth = depth;
    if (SameText(line.text, "END:VCARD")) --depth;
    lines.push_back(std::move(line));
  }
}

std::string_view NameOnLine(std::string_view first, size_t& name_end) {
  // 1: a byte that ends the name (";", ":"), 2: one that ends its group (".").
  static constexpr std::array<uint8_t, 256> kStops = [] {
    std::array<uint8_t, 256> stops{};
    stops[';'] = stops[':'] = 1;
    stops['.'] = 2;
    return stops;
  }();
  size_t start = 0, i = 0;
  // Each dot moves the start on: "item1.TEL:5" gives start 6 and name end 9, hence "TEL".
  for (uint8_t stop; i < first.size() && (stop = kStops[static_cast<uint8_t>(first[i])]) != 1; ++i)
    if (stop == 2) start = i + 1;
  name_end = i;
  return i < first.size() ? first.substr(start, i - start) : std::string_view();
}

bool HasColon(std::string_view first, size_t name_end) {
  // name_end must lie inside first, which holds once NameOnLine has stopped at a ";" or ":".
  return first[name_end] == ':' || first.find(':', name_end) != std::string_view::npos;
}

std::string CardUid(std::string_view card) {
  std::vector<CardLine> lines;
  SplitCard(card, lines);
  Property p;
  for (const CardLine& line : lines) {
    // The first UID line of the card itself decides, even when its value is empty.
    if (line.depth != 1 || !ParseProperty(line.text, p) || p.name != "UID") continue;
    ValueParts parts;
    SplitValue(p.value, false, false, parts);
    return std::string(parts.Part(0));
  }
  return {};
}
