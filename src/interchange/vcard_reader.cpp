// The card's lines read, their folds undone, and each card finished into its record at its end.
#include "interchange/vcard_reader.h"

#include <string_view>

#include "interchange/field_fitting.h"
#include "interchange/vcard_reader_run.h"
#include "text/text_helpers.h"

namespace vcard_reading {

namespace {

constexpr size_t kNoteWidth = 60;

// Asked of every line, whose first byte mostly answers it: no search of a set of bytes.
bool Blank(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Whether line is that text, case ignored: asked of every line, which its length mostly answers.
bool IsLine(std::string_view line, std::string_view text) {
  // Most files write these lines in capitals, which a plain compare answers.
  return line.size() == text.size() && (line == text || SameText(line, text));
}

}  // namespace

bool Reader::NextLogicalLine(std::string_view& line, int64_t& number) {
  if (!ReadInputLine(in_, line)) return false;
  number = in_.line_number;
  if (capture_) {
    if (depth_ == 0) {  // a card's text starts at its BEGIN
      card_text_.clear();
      card_lines_.clear();
    }
    Capture(line);
  }
  // The first byte of the next line says whether this one goes on, so a line that goes on
  // nowhere is used where it lies.
  ContentLineUnfolding unfolding(line.size());
  bool& joined = folded_;  // line is in joined_line_
  joined = false;
  for (UnfoldStep step; (step = unfolding.Next(line, PeekInputByte(in_))) != UnfoldStep::End;) {
    if (!joined) {
      joined_line_.assign(line);  // before the next line is read, which ends line's life
      joined = true;
    }
    std::string_view more;
    ReadInputLine(in_, more);
    if (capture_) Capture(more);
    ContentLineUnfolding::Join(joined_line_, more, step);
    if (joined_line_.size() > kMaxInputLine) {
      joined_line_.resize(kMaxInputLine);
      NoteOverlongLine(in_);
    }
    line = joined_line_;
  }
  return true;
}

void Reader::Finish() {
  ContactRecord& r = *card_.record;
  PlacePhones();
  // Without N the formatted name stands in: as the company on an organisation's card (or one
  // whose name only repeats its company), else split as people write names. A number is no
  // name: it is the phone of a card that has none.
  if (!card_.names_given && !card_.fn.empty()) {
    if (IsPhoneNumberName(card_.fn)) {
      if (FieldValue(r, *kPhoneFields[0]).empty()) Set(*kPhoneFields[0], card_.fn);
    } else if (card_.organisation_card || card_.fn == card_.organisation) {
      if (card_.organisation.empty()) SetFieldValue(r, kCompanyField, card_.fn, tally_);
    } else {
      std::string_view first, last;
      SplitPersonName(card_.fn, first, last);
      SetFieldValue(r, kLastField, last, tally_);
      SetFieldValue(r, kFirstField, first, tally_);
    }
  }
  // The note's lines, wrapped at words, fill the four note fields.
  if (!card_.note_line_ends.empty()) {
    lines_.clear();
    size_t line_start = 0;
    for (const size_t line_end : card_.note_line_ends) {
      lines_.push_back(std::string_view(card_.notes).substr(line_start, line_end - line_start));
      line_start = line_end;
    }
    // Most notes are a few short lines, which go in as they are.
    if (NoteFitsAsItIs(lines_)) {
      for (size_t i = 0; i < lines_.size(); ++i) Set(*kNoteFields[i], lines_[i]);
    } else {
      SetNoteFields(r, WrapNote(lines_, kNoteWidth), tally_);
    }
  }
  // A card of an e-mail address alone (a mail program's collected address) is named by it,
  // not left out as empty: the address is all there is to find the contact by.
  if (!RecordHasText(r) && !card_.email.empty()) Set(kLastField, card_.email);
  card_.record = nullptr;
  if (!RecordHasText(r)) {
    tally_.DropLosses(records_.size() - 1);
    records_.pop_back();
    ++tally_.skipped_empty;
  } else {
    if (card_.own_uid) tally_.own_uid_records.push_back(records_.size() - 1);
    // The card sees the record as it was read, before on_record dates it.
    if (capture_) {
      tally_.card_lines = &card_lines_;
      tally_.on_card(card_text_, r, records_.size() - 1);
      tally_.card_lines = nullptr;
    }
    if (tally_.on_record) tally_.on_record(r, records_.size() - 1);
  }
}

bool Reader::Run() {
  std::string_view line;
  int64_t number = 0;
  int& depth = depth_;
  bool base64_data = false;
  Property p;
  while (NextLogicalLine(line, number)) {
    if (number == 1 && StartsAsUtf16(line)) return Fail(1, "text is UTF-16; save the file as UTF-8");
    if (Blank(line)) {
      NotePlain();
      continue;
    }
    const bool is_begin = IsLine(line, "BEGIN:VCARD");
    const bool is_end = IsLine(line, "END:VCARD");
    if (depth == 0) {
      if (!is_begin) return Fail(number, "BEGIN:VCARD expected");
      depth = 1;
      card_.Begin(number, records_.emplace_back());
      tally_.current = records_.size() - 1;
      continue;
    }
    if (is_begin) {
      if (depth++ == 1) tally_.Ignore("AGENT");
      continue;
    }
    if (is_end) {
      if (--depth == 0) Finish();
      base64_data = false;
      continue;
    }
    if (depth > 1) {
      NotePlain();
      continue;
    }
    if (!ParseProperty(line, p)) {
      // 2.1 lets base64 data run on over lines of its own.
      if (base64_data) continue;
      return Fail(number, "no \":\" after the property name");
    }
    if (p.name.empty()) return Fail(number, "a property without a name");
    if (const Kind kind = KindOf(p.name); kind != Kind::Uid && kind != Kind::Version && kind != Kind::Fn &&
                                          kind != Kind::RecordNo && kind != Kind::ContactDate)
      NotePlain();
    p.line = number;
    base64_data = card_.old_escapes && p.Base64();
    if (!Take(p)) return false;
  }
  if (depth > 0) return Fail(card_.begin_line, "the card that begins here has no END:VCARD");
  return true;
}

}  // namespace vcard_reading

bool ReadVCards(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
                ReadError& error) {
  vcard_reading::Reader reader(in, records, tally, error);
  if (reader.Run()) return true;
  reader.DropOpenCard();
  return false;
}
