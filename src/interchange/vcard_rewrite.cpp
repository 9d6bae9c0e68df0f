#include "interchange/vcard_rewrite.h"

#include <utility>
#include <vector>

#include "interchange/text_codec.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_rewriter.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

// Whether the reader takes a value from p: one part of it holds text (of a name, the last
// or a given name).
bool CardRewriter::GivesText(const Property& p, bool structured, bool name) {
  std::string decoded;
  std::string_view raw = p.value;
  if (p.QuotedPrintable()) {
    DecodeQuotedPrintable(raw, decoded);
    raw = decoded;
  }
  ValueParts split;
  SplitValue(raw, structured, old_escapes_, split);
  if (name) return !split.Part(0).empty() || !split.Part(1).empty() || !split.Part(2).empty();
  for (const std::string_view part : split.parts)
    if (!part.empty()) return true;
  return false;
}

// Each field's line is the one the reader takes its value from; the others of the same
// property are noted, as the reader would turn to them once that line went.
void CardRewriter::Find() {
  Property p;
  // The voice numbers in card order, and whether each is the preferred one: the reader puts
  // the first preferred in Phone1 and the first other in Phone2, so their lines are those.
  std::vector<std::pair<Target, bool>> voices;
  data_of_.assign(lines_.size(), -1);
  int base64 = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const CardLine& line = lines_[i];
    if (line.depth != 1) continue;
    if (SameText(line.text, "END:VCARD")) {
      if (end_line_ < 0) end_line_ = static_cast<int>(i);
      base64 = -1;
      continue;
    }
    if (!ParseProperty(line.text, p)) {
      data_of_[i] = base64;
      continue;
    }
    const int at = static_cast<int>(i);
    base64 = old_escapes_ && p.Base64() ? at : -1;
    auto take = [&](Target& t, bool gives_text) {
      if (t.line < 0 && gives_text) {
        t.line = at;
        t.p = p;
      } else {
        t.others.push_back(at);
      }
    };
    if (p.name == "VERSION") {
      old_escapes_ = p.value == "2.1";
      uri_phones_ = p.value == "4.0";
      if (version_line_ < 0) version_line_ = at;
    } else if (p.name == "UID") uids_.push_back(at);
    else if (p.name == kRecordNoProperty || p.name == kContactDateProperty) book_lines_.push_back(at);
    if (p.name == "N") take(n_, GivesText(p, true, true));
    else if (p.name == "FN") take(fn_, GivesText(p, false, false));
    else if (p.name == "ORG") take(org_, GivesText(p, true, false));
    else if (p.name == "ADR") take(adr_, GivesText(p, true, false));
    else if (p.name == "BDAY") take(bday_, GivesText(p, false, false));
    else if (p.name == kOtherDateProperty) take(other_, GivesText(p, false, false));
    else if (p.name == "ANNIVERSARY" || p.name == "X-ANNIVERSARY") anniversaries_.push_back(at);
    else if (p.name == "KIND" || p.name == "X-ABSHOWAS")
      organisation_card_ = organisation_card_ || SameText(p.value, p.name == "KIND" ? "org" : "COMPANY");
    else if (p.name == "NOTE") notes_.push_back(at);
    else if (p.name == "TEL") {
      // The first fax is the fax, an empty one too; the later ones are no field's.
      if (p.HasType("FAX")) {
        if (faxes_.empty()) fax_ = Target{at, p, {}};
        faxes_.push_back(at);
      } else if (!p.HasType("PAGER") && !p.HasType("MODEM") && !p.HasType("BBS")) {
        voices.push_back({Target{at, p, {}}, p.HasType("PREF") || p.Param("PREF") == "1"});
        voices_.push_back(at);
      }
    }
  }
  if (voices.empty()) return;
  size_t first = 0;
  while (first < voices.size() && !voices[first].second) ++first;
  if (first == voices.size()) first = 0;
  voice_[0] = voices[first].first;
  for (size_t i = 0; i < voices.size(); ++i)
    if (i != first) {
      voice_[1] = voices[i].first;
      break;
    }
}

void CardRewriter::OwnParts(const Target& t, bool structured, std::vector<std::string>& parts) {
  parts.clear();
  if (t.line < 0) return;
  // A character set not known here is read as UTF-8, as the reader reads it.
  Charset charset = Charset::Utf8;
  CharsetNamed(t.p.Param("CHARSET"), charset);
  std::string decoded;
  std::string_view raw = t.p.value;
  if (t.p.QuotedPrintable()) {
    DecodeQuotedPrintable(raw, decoded);
    raw = decoded;
  }
  ValueParts split;
  SplitValue(raw, structured, old_escapes_, split);
  // A part the reader took is valid in its character set; one it did not take goes as it came.
  for (const std::string_view part : split.parts)
    if (!AppendAsUtf8(parts.emplace_back(), part, charset)) parts.back().assign(part);
}

void CardRewriter::Replace(const Target& t, std::string text) {
  changes_.push_back({t.line, std::move(text)});
  if (t.line >= 0) replaced_[t.line] = true;
  // The other lines of its property go with it, or the reader would take its value from one.
  for (const int other : t.others) replaced_[other] = true;
}

LineHead CardRewriter::TargetHead(const Target& t, bool drop_all_params) const {
  return t.line >= 0 ? HeadOf(lines_[t.line], drop_all_params) : LineHead();
}

// The card's lines as they were but those replaced, each replaced by its new lines, and the
// properties the card lacked before its end.
void CardRewriter::Assemble(std::string& out) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const int at = static_cast<int>(i);
    if (at == end_line_)
      for (const NewLines& c : changes_)
        if (c.line < 0) out += c.text;
    // A property's base64 data goes with it.
    if (data_of_[i] >= 0 && replaced_[data_of_[i]]) continue;
    if (!replaced_[i]) {
      out.append(card_.substr(lines_[i].begin, lines_[i].end - lines_[i].begin));
      // A card whose last line has no line end gets one before anything follows it.
      if (i + 1 < lines_.size() && (out.empty() || (out.back() != '\n' && out.back() != '\r'))) out += eol_;
      continue;
    }
    for (const NewLines& c : changes_)
      if (c.line == at) out += c.text;
  }
}

void CardRewriter::Run(std::string& out) {
  SplitCard(card_, lines_);
  if (card_.find("\r\n") == std::string_view::npos && card_.find('\n') != std::string_view::npos) eol_.assign(1, '\n');
  Find();
  replaced_.assign(lines_.size(), false);
  Names();
  Address();
  Phones();
  Note();
  Dates();
  if (book_fields_) BookFields();
  Assemble(out);
}

void RewriteVCard(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                  std::string& out) {
  CardRewriter(card, record, changed, this_year).Run(out);
}

void RewriteVCardOfBook(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                        std::string_view folder_id, std::string& out, const BookFieldsPlan& plan) {
  // Most cards an export writes are in step with their records: those are not taken apart, and
  // those with a plan not even looked at.
  const size_t start = out.size();
  if (changed == 0 && CardLineWriter(card, record, folder_id).RunPlan(plan, out)) return;
  if (changed == 0 && CardLineWriter(card, record, folder_id).RunBookFieldsOnly(out)) return;
  out.resize(start);
  CardRewriter(card, record, changed, this_year, true, folder_id).Run(out);
}
