// The rewrite's pass of the book's own fields (number, contact date, UID), and the export's
// pass for a card in step with its record, which takes none of its lines apart.
#include "interchange/vcard_rewriter.h"

#include <string>
#include <utility>

#include "interchange/record_uid.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

// The record's number and contact date before the card's end, as the writer puts them, in
// place of the card's own; the record's UID in place of the card's, or after VERSION.
void CardRewriter::BookFields() {
  for (const int line : book_lines_) {
    changes_.push_back({line, ""});
    replaced_[line] = true;
  }
  for (const auto& [name, value] : {std::pair{kRecordNoProperty, ShortText(record_.RecordNo)},
                                    std::pair{kContactDateProperty, ShortText(record_.ContactDate)}}) {
    if (value.empty()) continue;
    std::string text;
    Emit(text, LineHead(), name, "", OneValue(Utf8Text(value)));
    changes_.push_back({-1, text});
  }
  const std::string uid = folder_id_.empty() ? std::string() : RecordUid(record_, folder_id_);
  if (uid.empty()) return;
  std::string text;
  Emit(text, LineHead(), "UID", ";VALUE=text", OneValue(uid));
  for (size_t i = 0; i < uids_.size(); ++i) {
    changes_.push_back({uids_[i], i == 0 ? text : ""});
    replaced_[uids_[i]] = true;
  }
  if (!uids_.empty()) return;
  const int after = version_line_ >= 0 ? version_line_ : 0;
  const CardLine& line = lines_[static_cast<size_t>(after)];
  std::string kept(card_.substr(line.begin, line.end - line.begin));
  if (kept.empty() || kept.back() != '\n') kept += eol_;
  changes_.push_back({after, kept + text});
  replaced_[after] = true;
}

bool CardRewriter::RunBookFieldsOnly(std::string& out) {
  if (card_.find("\r\n") == std::string_view::npos && card_.find('\n') != std::string_view::npos) eol_.assign(1, '\n');
  const size_t start = out.size();
  const std::string uid = folder_id_.empty() ? std::string() : RecordUid(record_, folder_id_);
  // Where the record's UID goes if the card has none: after VERSION, else after BEGIN.
  size_t uid_at = std::string::npos;
  bool has_uid = false, has_version = false;
  std::string uid_line;
  int depth = 0;
  for (size_t pos = 0, next = 0; pos < card_.size(); pos = next) {
    next = pos;
    const std::string_view first = PhysicalLine(card_, next);
    const size_t end = ContentLineEnd(card_, first, next);
    const bool begin = SameText(pos == 0 ? WithoutByteOrderMark(first) : first, "BEGIN:VCARD"),
               end_line = SameText(first, "END:VCARD");
    if (begin) ++depth;
    const bool own = depth == 1;
    if (end_line) --depth;
    const std::string_view name = own && !begin && !end_line ? NameOnLine(first) : std::string_view();
    // A line of the card's own folded before its ":" is left to the whole rewrite.
    if (own && !begin && !end_line && name.empty() && end > next) {
      out.resize(start);
      return false;
    }
    next = end;
    if (SameText(name, kRecordNoProperty) || SameText(name, kContactDateProperty)) continue;
    if (SameText(name, "UID") && !uid.empty()) {
      if (!has_uid) {
        Emit(uid_line, LineHead(), "UID", ";VALUE=text", OneValue(uid));
        out += uid_line;
      }
      has_uid = true;
      continue;
    }
    has_uid = has_uid || SameText(name, "UID");
    if (own && end_line)
      for (const auto& [property, value] : {std::pair{kRecordNoProperty, ShortText(record_.RecordNo)},
                                            std::pair{kContactDateProperty, ShortText(record_.ContactDate)}})
        if (!value.empty()) Emit(out, LineHead(), property, "", OneValue(Utf8Text(value)));
    out.append(card_.substr(pos, end - pos));
    const bool version = SameText(name, "VERSION");
    if (version) old_escapes_ = first.substr(first.find(':') + 1) == "2.1";
    if ((version && !has_version) || (own && begin && depth == 1 && uid_at == std::string::npos)) {
      if (out.back() != '\n') out += eol_;
      uid_at = out.size();
    }
    has_version = has_version || version;
  }
  if (!has_uid && !uid.empty() && uid_at != std::string::npos) {
    Emit(uid_line, LineHead(), "UID", ";VALUE=text", OneValue(uid));
    out.insert(uid_at, uid_line);
  }
  return true;
}
