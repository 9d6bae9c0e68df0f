// Any card the sync can read, brought up to date with any record, reads back as that record
// in the fields that changed and as before in all others, still one card with its UID. Any
// card at all is given out by the book the same by its plan as by its lines. The
// input is the card, then after a NUL byte a card whose fields the record takes, as a first
// sync brings them into the book (none: every field emptied).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "interchange/sync_fields.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

namespace {

constexpr int kThisYear = 2026;
std::string problem;  // why the last card read was not one contact

// The one contact a card file holds, as the sync reads it; false where it would leave the
// file alone.
bool ReadCard(std::string_view text, ContactRecord& record) {
  std::vector<ContactRecord> read;
  ImportTally tally;
  ReadError error;
  LineInput in = LinesOfText(text);
  if (!ReadVCards(in, read, tally, error)) {
    problem = std::to_string(error.line) + ": " + error.reason;
    return false;
  }
  if (read.size() != 1 || tally.skipped_empty > 0) {
    problem = std::to_string(read.size() + tally.skipped_empty) + " contacts";
    return false;
  }
  record = read[0];
  return true;
}

// A card says its version first, once. One that says it later or again, which no program
// writes, is read in one version up to that line and in the other after it: what a rewrite of
// it reads as is not promised.
bool VersionFirst(std::string_view card) {
  std::vector<CardLine> lines;
  SplitCard(card, lines);
  Property p;
  int versions = 0;
  bool first = false;  // the line is the first of its card
  for (const CardLine& line : lines) {
    if (line.depth != 1) continue;
    const bool property = ParseProperty(line.text, p) && !SameText(line.text, "END:VCARD");
    if (property && p.name == "VERSION" && (!first || ++versions > 1)) return false;
    first = SameText(line.text.starts_with("\xEF\xBB\xBF") ? line.text.substr(3) : line.text, "BEGIN:VCARD");
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view card = input.substr(0, nul);
  ContactRecord numbered{};
  SetShortText(numbered.RecordNo, "0;0,1");
  SetShortText(numbered.ContactDate, "01/02/03");
  std::string by_lines, by_plan;
  RewriteVCardOfBook(card, numbered, 0, kThisYear, "0123456789abcdef", by_lines);
  RewriteVCardOfBook(card, numbered, 0, kThisYear, "0123456789abcdef", by_plan, PlanOfBookFields(card));
  Check(by_plan == by_lines);
  ContactRecord before{};
  if (!VersionFirst(card) || !ReadCard(card, before)) return 0;
  ContactRecord source{};
  if (nul != std::string_view::npos) {
    std::vector<ContactRecord> read;
    ImportTally tally;
    ReadError error;
    LineInput in = LinesOfText(input.substr(nul + 1));
    if (ReadVCards(in, read, tally, error) && !read.empty()) source = read[0];
  }
  // The source as the book holds it after a first sync: what the book's own card of it reads
  // back as.
  std::string once;
  AppendVCard(source, kThisYear, "0123456789abcdef", once);
  if (!ReadCard(once, source)) source = ContactRecord{};

  // The record the sync would write: the source's value where it differs from the card's.
  ContactRecord record = before;
  SyncedFieldSet changed = 0;
  for (size_t i = 0; i < kSyncedFieldCount; ++i) {
    const ContactField& field = *kSyncedFields[i];
    if (FieldValue(before, field) == FieldValue(source, field)) continue;
    changed |= SyncedFieldSet{1} << i;
    SetRecordField(record, field, FieldValue(source, field));
  }
  bool has_text = false, backslash_at_end = false;
  for (const ContactField* field : kSyncedFields) {
    const std::string_view value = FieldValue(record, *field);
    has_text = has_text || !value.empty();
    backslash_at_end = backslash_at_end || (!value.empty() && value.back() == '\\');
  }
  // A record of no field at all reads as no contact. 2.1 cannot say a backslash before the
  // ";" after a part: it escapes the ";".
  if (!has_text || (backslash_at_end && card.find("VERSION:2.1") != std::string_view::npos)) return 0;

  std::string out;
  RewriteVCard(card, record, changed, kThisYear, out);
  ContactRecord after{};
  bool same = ReadCard(out, after);
  if (!same) std::fprintf(stderr, "the card written reads as %s\n", problem.c_str());
  for (const ContactField* field : kSyncedFields) {
    if (!same || FieldValue(after, *field) == FieldValue(record, *field)) continue;
    std::fprintf(stderr, "%s: \"%s\" read back, \"%s\" written\n", field->name,
                 std::string(FieldValue(after, *field)).c_str(),
                 std::string(FieldValue(record, *field)).c_str());
    same = false;
  }
  if (!same) std::fprintf(stderr, "--- the card:\n%.*s--- rewritten:\n%s---\n",
                          static_cast<int>(card.size()), card.data(), out.c_str());
  Check(same);
  Check(CardUid(out) == CardUid(card));
  return 0;
}
