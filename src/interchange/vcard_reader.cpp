#include "interchange/vcard_reader.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "interchange/card_properties.h"
#include "interchange/field_fitting.h"
#include "interchange/record_uid.h"
#include "interchange/vcard_dates.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "platform/run_time_error.h"
#include "text/text_helpers.h"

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

// One card as it is read, its record built in place at the end of the records and dropped
// at the card's end when it holds no text. Its texts keep their memory from one card to the
// next.
struct Card {
  int64_t begin_line = 0;
  bool old_escapes = false;  // a 2.1 card
  bool names_given = false;
  std::string fn, organisation;
  std::string email;  // the first e-mail address, code page 437: the name of a card with no other
  bool has_adr = false, has_bday = false;
  bool organisation_card = false;  // KIND:org, X-ABShowAs:COMPANY
  // The card's numbers in file order, code page 437; placed at the card's end, when the
  // preferred one is known.
  struct Phone {
    std::string number;
    bool pref;
  };
  std::vector<Phone> phones;
  size_t phone_count = 0;  // of phones, the ones of this card
  bool fax = false;
  bool own_uid = false;  // the card's UID is this folder's and gave the record number
  std::string notes;                  // the note's lines, code page 437, one after another
  std::vector<size_t> note_line_ends;  // where each ends in notes
  ContactRecord* record = nullptr;     // the last of the records while the card is open

  void Begin(int64_t line, ContactRecord& into) {
    begin_line = line;
    old_escapes = names_given = has_adr = has_bday = fax = own_uid = organisation_card = false;
    fn.clear();
    organisation.clear();
    email.clear();
    phone_count = 0;
    notes.clear();
    note_line_ends.clear();
    record = &into;
  }
};

class Reader {
 public:
  Reader(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally, ReadError& error)
      : in_(in), records_(records), tally_(tally), error_(error) {}
  bool Run();
  // A card left open by a fault takes its record back out of the records.
  void DropOpenCard() {
    if (card_.record != nullptr) records_.pop_back();
    card_.record = nullptr;
  }

 private:
  // The next content line, its folds undone, valid until the next call; number is the line
  // it begins on.
  bool NextLogicalLine(std::string_view& line, int64_t& number);
  bool Fail(int64_t line, std::string reason) {
    error_.line = line;
    error_.reason = std::move(reason);
    return false;
  }
  // A text value as code page 437; false (and the error set) when it is not valid text.
  bool Convert(const Property& p, std::string_view raw, std::string& out);
  // The same into cp437_, for the value that goes straight into a field.
  bool SetConverted(const Property& p, const ContactField& field, std::string_view raw) {
    // Printable ASCII in a card of no named character set is its own code page 437, as most
    // values are: it goes into the field as it stands.
    if (PlainAscii(raw) && p.Param("CHARSET").empty()) {
      Set(field, raw);
      return true;
    }
    if (!Convert(p, raw, cp437_)) return false;
    Set(field, cp437_);
    return true;
  }
  bool Take(const Property& p);
  bool TakeName(const Property& p);
  bool TakeAddress(const Property& p);
  bool TakeNote(const Property& p, std::string_view text);
  bool TakeUid(const Property& p, std::string_view text);
  bool TakePhone(const Property& p, std::string_view text, bool empty);
  void PlacePhones();
  void Set(const ContactField& field, std::string_view cp437) {
    SetFieldValue(*card_.record, field, cp437, tally_);
  }
  void Finish();
  // Adds a line as the input had it to the text of the card being read, noting where it lies:
  // the card's plan need not look for its lines again.
  void Capture(std::string_view physical_line) {
    card_lines_.push_back({card_text_.size(), card_text_.size() + physical_line.size()});
    card_text_.append(physical_line);
    card_text_.append(in_.line_end);
  }

  LineInput& in_;
  std::vector<ContactRecord>& records_;
  ImportTally& tally_;
  ReadError& error_;
  std::string joined_line_;  // a content line folded over several lines, put together
  Card card_;
  // Working texts, kept so that their memory is reused from one property to the next.
  std::string decoded_;  // a quoted-printable value decoded
  ValueParts parts_;
  std::string joined_;   // parts put together for one field
  std::string cp437_;
  std::vector<std::string_view> lines_;
  int depth_ = 0;  // 1 inside a card, more inside a card nested in it (2.1's AGENT)
  bool capture_ = tally_.on_card != nullptr;
  std::string card_text_;  // the card being read, as the input has it, when it is wanted
  std::vector<PhysicalLineAt> card_lines_;  // where its lines lie
  bool folded_ = false;  // the last content line went on over more than one line
  // The last content line, one line long, is none the card's plan looks at: the plan passes
  // over it.
  void NotePlain() {
    if (capture_ && !folded_) card_lines_.back().plain = true;
  }
};

// The fields by name, found once.
const ContactField& FieldOf(const char* name) { return *ContactFieldNamed(name); }
const ContactField& kLastField = FieldOf("Last");
const ContactField& kFirstField = FieldOf("First");
const ContactField& kCompanyField = FieldOf("Company");
const ContactField& kBirthDateField = FieldOf("BirthDate");
const ContactField& kRecordNoField = FieldOf("RecordNo");
const ContactField* const kAddressFields[] = {&FieldOf("Address1"), &FieldOf("Address2"), &FieldOf("City"),
                                              &FieldOf("State"),    &FieldOf("Zip"),      &FieldOf("Country")};
const ContactField* const kPhoneFields[] = {&FieldOf("Phone1"), &FieldOf("Phone2"), &FieldOf("Fax")};
const ContactField* const kNoteFields[] = {&FieldOf("Note1"), &FieldOf("Note2"), &FieldOf("Note3"),
                                           &FieldOf("Note4")};
const ContactField& kContactDateField = FieldOf("ContactDate");
const ContactField& kOtherDateField = FieldOf("OtherDate");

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

bool Reader::Convert(const Property& p, std::string_view raw, std::string& out) {
  out.clear();
  Charset charset = Charset::Utf8;
  const std::string_view named = p.Param("CHARSET");
  const bool known = named.empty() || CharsetNamed(named, charset);
  const int64_t replaced = tally_.replaced, near_letters = tally_.near_letters;
  if (AppendAsCp437(out, raw, charset, tally_.replaced, &tally_.near_letters)) {
    if (tally_.replaced != replaced) tally_.Lose("characters without a code page 437 byte", raw, false);
    if (tally_.near_letters != near_letters) tally_.Lose(kNearLettersLoss, raw, false);
    if (tally_.replaced + tally_.near_letters != replaced + near_letters) tally_.letter_contacts.Note(tally_.current);
    return true;
  }
  return Fail(p.line, known ? "text is not UTF-8 (a CHARSET parameter may say what it is)"
                            : "text is not UTF-8, and CHARSET " + PrintableText(named, kShownNameMost) + " is not one known here");
}

bool Reader::TakeName(const Property& p) {
  const ValueParts& parts = parts_;
  std::string& given = joined_;
  given.assign(parts.Part(1));
  if (!parts.Part(2).empty()) {
    if (!given.empty()) given += ' ';
    given += parts.Part(2);
  }
  if (!parts.Part(3).empty() || !parts.Part(4).empty()) tally_.Ignore("N prefix or suffix");
  if (parts.Part(0).empty() && given.empty()) return true;
  card_.names_given = true;
  return SetConverted(p, kLastField, parts.Part(0)) && SetConverted(p, kFirstField, given);
}

bool Reader::TakeAddress(const Property& p) {
  const ValueParts& parts = parts_;
  // A street of several lines gives its first to Address1 and the rest to Address2, with the
  // extended address and the post office box.
  std::vector<std::string_view>& street = lines_;
  SplitLines(parts.Part(2), street);
  std::string& second = joined_;
  second.clear();
  for (size_t i = 1; i < street.size(); ++i) {
    if (street[i].empty()) continue;
    if (!second.empty()) second += ", ";
    second += street[i];
  }
  for (std::string_view extra : {parts.Part(1), parts.Part(0)}) {
    if (extra.empty()) continue;
    if (!second.empty()) second += ", ";
    second += extra;
  }
  const std::string_view texts[] = {street.empty() ? std::string_view() : street[0], second, parts.Part(3),
                                    parts.Part(4), parts.Part(5), parts.Part(6)};
  for (size_t i = 0; i < 6; ++i) {
    if (i == 3) continue;
    if (!SetConverted(p, *kAddressFields[i], texts[i])) return false;
  }
  if (!Convert(p, texts[3], cp437_)) return false;
  SetRegion(*card_.record, cp437_, tally_);
  return true;
}

bool Reader::TakeNote(const Property& p, std::string_view text) {
  SplitLines(text, lines_);
  for (std::string_view line : lines_) {
    if (!Convert(p, line, cp437_)) return false;
    card_.notes += cp437_;
    card_.note_line_ends.push_back(card_.notes.size());
  }
  return true;
}

// The properties read here. A card has a dozen lines or so, and each is sorted by its name
// once, by its length and then its text.
enum class Kind {
  Other, Version, ProdId, Rev, N, Fn, Org, Adr, Tel, Note, BDay, RecordNo, ContactDate, OtherDate, Uid,
  Anniversary, CardKind, ShowAs
};

Kind KindOf(std::string_view name) {
  switch (name.size()) {
    case 1:
      return name == "N" ? Kind::N : Kind::Other;
    case 2:
      return name == "FN" ? Kind::Fn : Kind::Other;
    case 3:
      if (name == "TEL") return Kind::Tel;
      if (name == "ADR") return Kind::Adr;
      if (name == "ORG") return Kind::Org;
      if (name == "UID") return Kind::Uid;
      return name == "REV" ? Kind::Rev : Kind::Other;
    case 4:
      if (name == "NOTE") return Kind::Note;
      if (name == "KIND") return Kind::CardKind;
      return name == "BDAY" ? Kind::BDay : Kind::Other;
    case 6:
      return name == "PRODID" ? Kind::ProdId : Kind::Other;
    case 7:
      return name == "VERSION" ? Kind::Version : Kind::Other;
    case 11:
      return name == "ANNIVERSARY" ? Kind::Anniversary : Kind::Other;
    case 13:
      return name == "X-ANNIVERSARY" ? Kind::Anniversary : Kind::Other;
    case 10:
      return name == "X-ABSHOWAS" ? Kind::ShowAs : Kind::Other;
    default:
      if (name == kRecordNoProperty) return Kind::RecordNo;
      if (name == kContactDateProperty) return Kind::ContactDate;
      return name == kOtherDateProperty ? Kind::OtherDate : Kind::Other;
  }
}

// A value as a report shows it: data by its size ("(4,128 bytes)"), not its base64, and a
// quoted-printable value decoded.
std::string ReportedValue(const Property& p, std::string_view decoded) {
  const int64_t data = InlineDataBytes(p);
  return data >= 0 ? DataSizeText(data) : std::string(p.QuotedPrintable() ? decoded : p.value);
}

bool Reader::Take(const Property& p) {
  const std::string_view name = p.name;
  const Kind kind = KindOf(name);
  if (kind == Kind::Version) {
    card_.old_escapes = p.value == "2.1";
    return true;
  }
  if (kind == Kind::ProdId || kind == Kind::Rev) return true;
  std::string_view raw = p.value;
  if (p.QuotedPrintable()) {
    DecodeQuotedPrintable(p.value, decoded_);
    raw = decoded_;
  }
  const bool structured = kind == Kind::N || kind == Kind::Adr || kind == Kind::Org;
  SplitValue(raw, structured, card_.old_escapes, parts_);
  const std::string_view text = parts_.parts[0];
  bool empty = true;
  for (std::string_view part : parts_.parts) empty = empty && part.empty();
  // An empty phone keeps its place: a second phone may follow it.
  if (empty && kind != Kind::Tel) return true;

  if (kind == Kind::N && !card_.names_given) return TakeName(p);
  if (kind == Kind::Fn && card_.fn.empty()) return Convert(p, text, card_.fn);
  if (kind == Kind::Org && card_.organisation.empty()) {
    std::string& joined = joined_;
    joined.clear();
    for (std::string_view part : parts_.parts) {
      if (part.empty()) continue;
      if (!joined.empty()) joined += ", ";
      joined += part;
    }
    if (!Convert(p, joined, card_.organisation)) return false;
    Set(kCompanyField, card_.organisation);
    return true;
  }
  if (kind == Kind::Adr && !card_.has_adr) {
    card_.has_adr = true;
    return TakeAddress(p);
  }
  if (kind == Kind::Tel) return TakePhone(p, text, empty);
  if (kind == Kind::Note) return TakeNote(p, text);
  if (kind == Kind::BDay && !card_.has_bday) {
    card_.has_bday = true;
    const std::string_view omit = p.Param("X-APPLE-OMIT-YEAR");
    int omit_year = omit.size() == 4 ? 0 : -1;
    for (char c : omit)
      if (omit_year >= 0) omit_year = c >= '0' && c <= '9' ? omit_year * 10 + (c - '0') : -1;
    if (omit_year < 0) omit_year = 0;
    if (SameText(p.Param("VALUE"), "text")) return SetConverted(p, kBirthDateField, text);
    return SetConverted(p, kBirthDateField, BirthDateFromVCard(text, omit_year, p.Param(kTypedDateParameter)));
  }
  if (kind == Kind::Anniversary) {
    if (ShortLength(card_.record->OtherDate) > 0) return true;
    if (SameText(p.Param("VALUE"), "text")) return SetConverted(p, kOtherDateField, text);
    return SetConverted(p, kOtherDateField, BirthDateFromVCard(text, 0));
  }
  if (kind == Kind::CardKind || kind == Kind::ShowAs) {
    card_.organisation_card = card_.organisation_card || SameText(text, kind == Kind::CardKind ? "org" : "COMPANY");
    return true;
  }
  if (kind == Kind::RecordNo) return card_.own_uid || SetConverted(p, kRecordNoField, text);
  if (kind == Kind::ContactDate) return SetConverted(p, kContactDateField, text);
  if (kind == Kind::OtherDate) return SetConverted(p, kOtherDateField, text);
  if (kind == Kind::Uid) return TakeUid(p, text);
  if (card_.email.empty() && SameText(name, "EMAIL") && !Convert(p, text, card_.email)) return false;
  tally_.Ignore(name);
  if (tally_.keep_losses) tally_.Lose(name, ReportedValue(p, raw), false);
  return true;
}

// This folder's UID names the record the card came from, and the import replaces that record
// with it. The UID of earlier exports carries a number that may belong to any folder: it is
// only a number to keep when it is free, as X-QUORVEL-RECORDNO is.
// A fax goes to Fax, the first one only; a voice number (cell, work, home and the like) is
// kept for the card's end, which puts the preferred one first. An empty one keeps its place.
bool Reader::TakePhone(const Property& p, std::string_view text, bool empty) {
  std::string_view number = text;
  if (SameText(number.substr(0, 4), "tel:")) number.remove_prefix(4);
  static constexpr std::string_view kTypes[] = {"FAX", "PAGER", "MODEM", "BBS", "PREF"};
  const unsigned types = p.TypesGiven(kTypes);
  const bool fax = (types & 1) != 0;
  const bool voice = !fax && (types & (2 | 4 | 8)) == 0;
  if (fax && !card_.fax) {
    card_.fax = true;
    return SetConverted(p, *kPhoneFields[2], number);
  }
  if (!voice) {
    if (!empty) {
      tally_.Ignore("TEL");
      tally_.Lose("TEL", number, false);
    }
    return true;
  }
  if (card_.phone_count == card_.phones.size()) card_.phones.emplace_back();
  Card::Phone& phone = card_.phones[card_.phone_count++];
  phone.pref = (types & 16) != 0 || p.Param("PREF") == "1";
  if (PlainAscii(number) && p.Param("CHARSET").empty()) {
    phone.number.assign(number);
    return true;
  }
  return Convert(p, number, phone.number);
}

void Reader::PlacePhones() {
  size_t first = 0;
  for (size_t i = 0; i < card_.phone_count; ++i)
    if (card_.phones[i].pref) {
      first = i;
      break;
    }
  size_t placed = 0;
  if (card_.phone_count > 0) {
    Set(*kPhoneFields[0], card_.phones[first].number);
    ++placed;
  }
  for (size_t i = 0; i < card_.phone_count; ++i) {
    if (i == first) continue;
    if (placed < 2)
      Set(*kPhoneFields[placed++], card_.phones[i].number);
    else if (!card_.phones[i].number.empty()) {
      tally_.Ignore("TEL");
      tally_.Lose("TEL", card_.phones[i].number, true);
    }
  }
}

bool Reader::TakeUid(const Property& p, std::string_view text) {
  if (const std::string number = RecordNumberOfUid(text, tally_.folder_id); !number.empty()) {
    Set(kRecordNoField, number);
    card_.own_uid = true;
    return true;
  }
  const std::string_view old_prefix = kOldUidPrefix;
  if (text.substr(0, old_prefix.size()) == old_prefix && ShortLength(card_.record->RecordNo) == 0) {
    if (!Convert(p, text.substr(old_prefix.size()), cp437_)) return false;
    if (cp437_.size() <= 5) Set(kRecordNoField, cp437_);
    return true;
  }
  // Another folder's or program's UID pairs the card with nothing here.
  tally_.Ignore("UID");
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

}  // namespace

bool ReadVCards(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
                ReadError& error) {
  Reader reader(in, records, tally, error);
  if (reader.Run()) return true;
  reader.DropOpenCard();
  return false;
}
