#include "interchange/card_lines.h"

#include "interchange/vcard_property.h"
#include "screen/video.h"

void SplitCard(std::string_view card, std::vector<CardLine>& lines) {
  size_t pos = 0;
  int depth = 0;
  while (pos < card.size()) {
    CardLine line;
    line.begin = pos;
    bool qp = false;
    bool first = true;
    while (pos < card.size()) {
      size_t stop = pos;
      while (stop < card.size() && card[stop] != '\r' && card[stop] != '\n') ++stop;
      std::string_view physical = card.substr(pos, stop - pos);
      if (!first) physical.remove_prefix(qp ? 0 : 1);
      if (first) {
        const size_t colon = physical.find(':');
        qp = colon != std::string_view::npos && HoldsWord(physical.substr(0, colon), "QUOTED-PRINTABLE");
      }
      if (qp && !line.text.empty() && line.text.back() == '=') line.text.pop_back();
      line.text += physical;
      if (stop < card.size() && card[stop] == '\r') ++stop;
      if (stop < card.size() && card[stop] == '\n') ++stop;
      pos = stop;
      first = false;
      const bool soft = qp && !line.text.empty() && line.text.back() == '=';
      if (pos >= card.size() || (!soft && card[pos] != ' ' && card[pos] != '\t')) break;
    }
    line.end = pos;
    // The file's byte order mark is no part of its first line, as the reader takes it.
    const std::string_view text =
        line.begin == 0 && line.text.starts_with("\xEF\xBB\xBF") ? std::string_view(line.text).substr(3) : line.text;
    if (SameText(text, "BEGIN:VCARD")) ++depth;
    line.depth = depth;
    if (SameText(line.text, "END:VCARD")) --depth;
    lines.push_back(std::move(line));
  }
}
