#pragma once
// The reader behind ReadVCards, shared by the files of its parts: the card's lines read and
// the card finished into its record (vcard_reader.cpp), and the properties taken into the
// record's fields (vcard_reader_fields.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/contact_record.h"
#include "interchange/card_lines.h"
#include "interchange/contact_fields.h"
#include "interchange/line_input.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"

namespace vcard_reading {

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

// The fields by name, found once (vcard_reader_fields.cpp).
extern const ContactField& kLastField;
extern const ContactField& kFirstField;
extern const ContactField& kCompanyField;
extern const ContactField& kBirthDateField;
extern const ContactField& kRecordNoField;
extern const ContactField* const kAddressFields[6];
extern const ContactField* const kPhoneFields[3];
extern const ContactField* const kNoteFields[4];
extern const ContactField& kContactDateField;
extern const ContactField& kOtherDateField;

// The properties read here. A card has a dozen lines or so, and each is sorted by its name
// once, by its length and then its text.
enum class Kind {
  Other, Version, ProdId, Rev, N, Fn, Org, Adr, Tel, Note, BDay, RecordNo, ContactDate, OtherDate, Uid,
  Anniversary, CardKind, ShowAs
};

// Here, to be inlined: it is asked of every property line, by both files of the reader.
inline Kind KindOf(std::string_view name) {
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

}  // namespace vcard_reading
