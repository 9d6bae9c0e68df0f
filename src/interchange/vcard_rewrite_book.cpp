// The rewrite's pass of the book's own fields (number, contact date, UID), and the export's
// pass for a card in step with its record, which takes none of its lines apart: as steps, or
// by the plan of them a card kept beside its record carries.
#include "interchange/vcard_rewriter.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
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

namespace {

// SameText where most texts differ from want (an upper-case name) in length or first letter,
// told without a call, and most of the rest are written in capitals as want is.
inline bool IsText(std::string_view text, std::string_view want) {
  return text.size() == want.size() && !text.empty() && (text[0] & ~0x20) == want[0] &&
         (text == want || SameText(text, want));
}

// The plan of steps that take that form, read from them.
BookFieldsPlan PlanOfSteps(const std::vector<BookFieldsStep>& steps, size_t card_size, bool lf_lines) {
  size_t i = 0;
  const auto copy = [&](size_t& begin, size_t& end) {
    if (i < steps.size() && steps[i].kind == BookFieldsStep::kCopy) {
      begin = steps[i].begin;
      end = steps[i++].end;
    }
  };
  const auto step = [&](BookFieldsStep::Kind kind, bool& old_escapes) {
    if (i >= steps.size() || steps[i].kind != kind) return false;
    old_escapes = steps[i++].old_escapes;
    return true;
  };
  constexpr size_t kNone = std::string::npos;
  size_t head_begin = 0, head_end = 0, middle_begin = kNone, middle_end = kNone, tail_begin = kNone, tail_end = 0;
  bool uid_escapes = false, end_escapes = false;
  copy(head_begin, head_end);
  if (head_begin != 0 || !step(BookFieldsStep::kUid, uid_escapes)) return {};
  copy(middle_begin, middle_end);
  if (!step(BookFieldsStep::kBookFields, end_escapes)) return {};
  copy(tail_begin, tail_end);
  if (i != steps.size() || tail_begin == kNone || tail_end != card_size || card_size > UINT32_MAX) return {};
  if (middle_begin == kNone) middle_begin = middle_end = tail_begin;
  if (middle_begin < head_end || middle_end > tail_begin) return {};
  return {static_cast<uint32_t>(head_end), static_cast<uint32_t>(middle_begin), static_cast<uint32_t>(middle_end),
          static_cast<uint32_t>(tail_begin),
          kPlanVersion | (lf_lines ? kPlanLfLines : 0) | (uid_escapes ? kPlanOldEscapesAtUid : 0) |
              (end_escapes ? kPlanOldEscapesAtEnd : 0)};
}

}  // namespace

bool CardLineWriter::BookFieldsSteps(bool with_uid, std::vector<BookFieldsStep>& steps,
                                     const std::vector<PhysicalLineAt>* lines) {
  if (card_.find("\r\n") == std::string_view::npos && card_.find('\n') != std::string_view::npos) eol_.assign(1, '\n');
  constexpr std::string_view kRecordNo = kRecordNoProperty, kContactDate = kContactDateProperty;
  // Where the record's UID goes if the card has none: after VERSION, else after BEGIN.
  size_t uid_at = std::string::npos;
  bool has_uid = false, has_version = false;
  int depth = 0;
  // The lines kept as they are go out as one run of the card's bytes, from kept on.
  size_t kept = 0;
  const auto keep_to = [&](size_t to) {
    if (to > kept) steps.push_back({BookFieldsStep::kCopy, false, kept, to});
    kept = to;
  };
  size_t line = 0;  // of lines, the next to look at
  for (size_t pos = 0, next = 0; pos < card_.size(); pos = next) {
    // The lines its reader found to be none of those looked at here change nothing of the steps.
    if (lines != nullptr && pos > 0 && (pos = PastPlainLines(card_, pos, *lines, line)) == card_.size()) break;
    next = pos;
    const std::string_view first =
        lines != nullptr ? PhysicalLine(card_, next, *lines, line) : PhysicalLine(card_, next);
    const size_t end = ContentLineEndSoon(card_, first, next);
    const bool begin = IsText(pos == 0 ? WithoutByteOrderMark(first) : first, "BEGIN:VCARD"),
               end_line = IsText(first, "END:VCARD");
    if (begin) ++depth;
    const bool own = depth == 1;
    if (end_line) --depth;
    size_t name_end = 0;
    std::string_view name = own && !begin && !end_line ? NameOnLine(first, name_end) : std::string_view();
    const bool uid_name = IsText(name, "UID"), version = IsText(name, "VERSION"),
               book_field = IsText(name, kRecordNo) || IsText(name, kContactDate);
    // A line of the card's own folded before its ":" is left to the whole rewrite.
    if (own && !begin && !end_line && end > next && (name.empty() || !HasColon(first, name_end))) return false;
    // Only a folded line or a name of two letters can matter to it: no call for the others.
    if (finding_name_ && (end > next || name.size() == 2)) NoteFormattedName(pos, end, next, first, name, name_end);
    next = end;
    // A name with no ":" on its line names no property.
    if ((uid_name || version || book_field) && !HasColon(first, name_end)) continue;
    if (book_field) {
      keep_to(pos);
      kept = end;
      continue;
    }
    if (uid_name && with_uid) {
      keep_to(pos);
      kept = end;
      if (!has_uid) steps.push_back({BookFieldsStep::kUid, old_escapes_});
      has_uid = true;
      continue;
    }
    has_uid = has_uid || uid_name;
    if (own && end_line) {
      keep_to(pos);
      steps.push_back({BookFieldsStep::kBookFields, old_escapes_});
    }
    if (version) old_escapes_ = first.substr(first.find(':') + 1) == "2.1";
    if ((version && !has_version) || (own && begin && depth == 1 && uid_at == std::string::npos)) {
      keep_to(end);
      if (card_[end - 1] != '\n') steps.push_back({BookFieldsStep::kLineEnd});
      uid_at = steps.size();
    }
    has_version = has_version || version;
  }
  keep_to(card_.size());
  if (!has_uid && with_uid && uid_at != std::string::npos)
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(uid_at), {BookFieldsStep::kUid, old_escapes_});
  // Runs that meet are one.
  size_t last = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    BookFieldsStep& to = steps[last];
    if (to.kind == BookFieldsStep::kCopy && steps[i].kind == BookFieldsStep::kCopy && to.end == steps[i].begin)
      to.end = steps[i].end;
    else
      steps[++last] = steps[i];
  }
  if (!steps.empty()) steps.resize(last + 1);
  return true;
}

void CardLineWriter::NoteFormattedName(size_t pos, size_t end, size_t next, std::string_view first,
                                       std::string_view name, size_t name_end) {
  // A card's begin or end folded on is one the reader may nest otherwise than these steps do.
  if (end > next && (SameText(first.substr(0, 5), "BEGIN") || SameText(first.substr(0, 3), "END"))) names_sure_ = false;
  if (!IsText(name, "FN") || !HasColon(first, name_end)) return;
  // The line as the reader takes it apart, unfolded.
  std::vector<CardLine> lines;
  if (end > next) SplitCard(card_.substr(pos, end - pos), lines);
  Property p;
  if (ParseProperty(end > next ? std::string_view(lines[0].text) : first, p) && p.name == "FN") names_contact_ = true;
}

void CardLineWriter::GiveOut(const BookFieldsStep* steps, size_t count, std::string& out) {
  // Room kept from one card to the next.
  static thread_local std::string uid, utf8, value;
  uid.clear();
  if (!folder_id_.empty()) AppendRecordUid(uid, record_, folder_id_);
  const auto emit = [&](std::string_view name, std::string_view params, std::string_view text) {
    value.clear();
    AppendValueEscaped(value, text, old_escapes_);
    Emit(out, LineHead(), name, params, value);
  };
  for (const BookFieldsStep* step = steps; step != steps + count; ++step) {
    old_escapes_ = step->old_escapes;
    switch (step->kind) {
      case BookFieldsStep::kCopy:
        out.append(card_.data() + step->begin, step->end - step->begin);
        break;
      case BookFieldsStep::kUid:
        emit("UID", ";VALUE=text", uid);
        break;
      case BookFieldsStep::kBookFields:
        for (const auto& [property, field, length] :
             {std::tuple{kRecordNoProperty, record_.RecordNo.bytes.data(), ShortLength(record_.RecordNo)},
              std::tuple{kContactDateProperty, record_.ContactDate.bytes.data(), ShortLength(record_.ContactDate)}}) {
          if (length == 0) continue;
          utf8.clear();
          AppendCp437AsUtf8(utf8, field + 1, length);
          emit(property, "", utf8);
        }
        break;
      case BookFieldsStep::kLineEnd:
        out += eol_;
        break;
    }
  }
}

bool CardLineWriter::RunBookFieldsOnly(std::string& out) {
  std::vector<BookFieldsStep> steps;
  steps.reserve(8);
  const bool with_uid = !folder_id_.empty() && ShortLength(record_.RecordNo) > 0;
  if (!BookFieldsSteps(with_uid, steps)) return false;
  GiveOut(steps.data(), steps.size(), out);
  return true;
}

// The steps of a card most cards take: its bytes up to its UID line (or where the UID goes),
// the record's UID, its bytes on to its own number and date if it has them, the record's
// number and contact date, its end.
constexpr size_t kPlannedSteps = 5;

bool CardLineWriter::RunPlan(const BookFieldsPlan& plan, std::string& out) {
  if (plan.flags == 0 || (plan.flags & kPlanVersionMask) != kPlanVersion || folder_id_.empty() ||
      ShortLength(record_.RecordNo) == 0 || plan.uid_begin > plan.uid_end || plan.uid_end > plan.book_at ||
      plan.book_at > plan.tail_at || plan.tail_at > card_.size())
    return false;
  eol_.assign((plan.flags & kPlanLfLines) != 0 ? "\n" : "\r\n");
  const BookFieldsStep steps[kPlannedSteps] = {
      {BookFieldsStep::kCopy, false, 0, plan.uid_begin},
      {BookFieldsStep::kUid, (plan.flags & kPlanOldEscapesAtUid) != 0},
      {BookFieldsStep::kCopy, false, plan.uid_end, plan.book_at},
      {BookFieldsStep::kBookFields, (plan.flags & kPlanOldEscapesAtEnd) != 0},
      {BookFieldsStep::kCopy, false, plan.tail_at, card_.size()}};
  GiveOut(steps, kPlannedSteps, out);
  return true;
}

BookFieldsPlan PlanOfBookFields(std::string_view card, const std::vector<PhysicalLineAt>* lines) {
  static const ContactRecord no_record = ClearedRecord();
  CardLineWriter writer(card, no_record, {});
  writer.FindFormattedName();
  // Room kept from one card to the next: an import plans every card it keeps.
  static thread_local std::vector<BookFieldsStep> steps;
  steps.clear();
  if (lines != nullptr && !LinesOfCard(card, *lines)) lines = nullptr;
  if (!writer.BookFieldsSteps(true, steps, lines)) return {};
  BookFieldsPlan plan = PlanOfSteps(steps, card.size(), writer.LfLines());
  if (plan.flags != 0 && writer.NamesContact()) plan.flags |= kPlanNamesContact;
  return plan;
}

bool PlanNamesContact(const BookFieldsPlan& plan) {
  return (plan.flags & kPlanVersionMask) == kPlanVersion && (plan.flags & kPlanNamesContact) != 0;
}
