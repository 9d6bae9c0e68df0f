// The properties of a card taken into its record's fields: names, the address, phones, dates,
// the note and the UID.
#include <string_view>
#include <utility>

#include "interchange/card_properties.h"
#include "interchange/field_fitting.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_reader_run.h"
#include "interchange/vcard_writer.h"
#include "platform/run_time_error.h"
#include "text/text_helpers.h"

namespace vcard_reading {

namespace {

// Turns parsed properties, one at a time, into field text of the card's record. Take undoes the
// encoding, splits the value into parts_ and hands it on by kind; the text goes through Convert to
// code page 437 and then into a field or, for the time being, into card_. Phones, the formatted
// name, the note and an e-mail address wait there until Finish, which calls PlacePhones first. The
// buffers decoded_, parts_, joined_, lines_ and cp437_ are reused, so a view into one lasts only
// until it is next filled. A false result ends the whole read.
const ContactField& FieldOf(const char* name) { return *ContactFieldNamed(name); }

}  // namespace

// The fields by name, found once.
const ContactField& kLastField = FieldOf("Last");
const ContactField& kFirstField = FieldOf("First");
const ContactField& kCompanyField = FieldOf("Company");
const ContactField& kBirthDateField = FieldOf("BirthDate");
const ContactField& kRecordNoField = FieldOf("RecordNo");
// In the order of the texts array in TakeAddress, which is matched by index; State at 3 is the one
// its loop passes over.
const ContactField* const kAddressFields[] = {&FieldOf("Address1"), &FieldOf("Address2"), &FieldOf("City"),
                                              &FieldOf("State"),    &FieldOf("Zip"),      &FieldOf("Country")};
// PlacePhones fills 0 and 1 with voice numbers, TakePhone fills 2 with the fax; a change of order
// here must be made in both.
const ContactField* const kPhoneFields[] = {&FieldOf("Phone1"), &FieldOf("Phone2"), &FieldOf("Fax")};
const ContactField* const kNoteFields[] = {&FieldOf("Note1"), &FieldOf("Note2"), &FieldOf("Note3"),
                                           &FieldOf("Note4")};
const ContactField& kContactDateField = FieldOf("ContactDate");
const ContactField& kOtherDateField = FieldOf("OtherDate");

// Clears out first, so raw must not be a view of it. A CHARSET that is not known does not fail by
// itself: the conversion is still tried, and the name matters only to the message when that fails.
bool Reader::Convert(const Property& p, std::string_view raw, std::string& out) {
  out.clear();
  Charset charset = Charset::Utf8;
  const std::string_view named = p.Param("CHARSET");
  const bool known = named.empty() || CharsetNamed(named, charset);
  // These counts run on over the whole import; only their growth across this call tells what this
  // value lost.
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

// "Doe;Ann;Marie;Dr." gives Last "Doe" and First "Ann Marie", and the "Dr." is only tallied as
// ignored.
bool Reader::TakeName(const Property& p) {
  const ValueParts& parts = parts_;
  std::string& given = joined_;
  given.assign(parts.Part(1));
  if (!parts.Part(2).empty()) {
    if (!given.empty()) given += ' ';
    given += parts.Part(2);
  }
  if (!parts.Part(3).empty() || !parts.Part(4).empty()) tally_.Ignore("N prefix or suffix");
  // With a prefix or suffix alone names_given stays false, so a later N can still be taken, or
  // Finish falls back on the formatted name.
  if (parts.Part(0).empty() && given.empty()) return true;
  card_.names_given = true;
  return SetConverted(p, kLastField, parts.Part(0)) && SetConverted(p, kFirstField, given);
}

// For the box "PO Box 5", extended address "Suite 2" and street lines "12 Elm St" and "Rear",
// Address1 gets "12 Elm St" and Address2 "Rear, Suite 2, PO Box 5".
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
    // The region is converted after the loop, because it enters the record through SetRegion and
    // not as plain field text.
    if (i == 3) continue;
    if (!SetConverted(p, *kAddressFields[i], texts[i])) return false;
  }
  if (!Convert(p, texts[3], cp437_)) return false;
  SetRegion(*card_.record, cp437_, tally_);
  return true;
}

// Several NOTE properties add up in one text without separators; the ends alone keep the lines
// apart. "Call" and "Ann" are stored as "CallAnn" with ends 4 and 7, and an empty line repeats the
// end before it. Ends are taken after conversion, which can shorten a line, since Finish cuts the
// converted text by them.
bool Reader::TakeNote(const Property& p, std::string_view text) {
  SplitLines(text, lines_);
  for (std::string_view line : lines_) {
    if (!Convert(p, line, cp437_)) return false;
    card_.notes += cp437_;
    card_.note_line_ends.push_back(card_.notes.size());
  }
  return true;
}

namespace {

// A value as a report shows it: data by its size ("(4,128 bytes)"), not its base64, and a
// quoted-printable value decoded.
std::string ReportedValue(const Property& p, std::string_view decoded) {
  const int64_t data = InlineDataBytes(p);
  return data >= 0 ? DataSizeText(data) : std::string(p.QuotedPrintable() ? decoded : p.value);
}

}  // namespace

bool Reader::Take(const Property& p) {
  const std::string_view name = p.name;
  const Kind kind = KindOf(name);
  // Handled before any splitting, since the version decides how backslashes are read; it affects
  // only the properties that follow it.
  if (kind == Kind::Version) {
    card_.old_escapes = p.value == "2.1";
    return true;
  }
  if (kind == Kind::ProdId || kind == Kind::Rev) return true;
  std::string_view raw = p.value;
  // Decoded before the split, so a line break written as =0D=0A is a real one by the time
  // SplitLines sees the text.
  if (p.QuotedPrintable()) {
    DecodeQuotedPrintable(p.value, decoded_);
    raw = decoded_;
  }
  const bool structured = kind == Kind::N || kind == Kind::Adr || kind == Kind::Org;
  SplitValue(raw, structured, card_.old_escapes, parts_);
  // SplitValue gives at least one part, even for an empty value, so index 0 exists.
  const std::string_view text = parts_.parts[0];
  bool empty = true;
  for (std::string_view part : parts_.parts) empty = empty && part.empty();
  // An empty phone keeps its place: a second phone may follow it.
  if (empty && kind != Kind::Tel) return true;

  // N, FN, ORG, ADR and BDAY are each taken once; a further one with text fails its test here and
  // falls through to the tally at the end.
  if (kind == Kind::N && !card_.names_given) return TakeName(p);
  if (kind == Kind::Fn && card_.fn.empty()) return Convert(p, text, card_.fn);
  if (kind == Kind::Org && card_.organisation.empty()) {
    // "Acme;;Sales" becomes "Acme, Sales". The converted text is also kept in card_, where Finish
    // compares it with the formatted name.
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
    // Only four digits make a year: "1604" builds up as 1, 16, 160, 1604. Another length or a
    // non-digit gives -1, which the loop leaves alone and which then becomes 0, no such year.
    int omit_year = omit.size() == 4 ? 0 : -1;
    for (char c : omit)
      if (omit_year >= 0) omit_year = c >= '0' && c <= '9' ? omit_year * 10 + (c - '0') : -1;
    if (omit_year < 0) omit_year = 0;
    if (SameText(p.Param("VALUE"), "text")) return SetConverted(p, kBirthDateField, text);
    return SetConverted(p, kBirthDateField, BirthDateFromVCard(text, omit_year, p.Param(kTypedDateParameter)));
  }
  if (kind == Kind::Anniversary) {
    // An anniversary only fills an empty OtherDate, while the OtherDate kind below writes without
    // asking, so that one wins whichever comes first.
    if (ShortLength(card_.record->OtherDate) > 0) return true;
    if (SameText(p.Param("VALUE"), "text")) return SetConverted(p, kOtherDateField, text);
    return SetConverted(p, kOtherDateField, BirthDateFromVCard(text, 0));
  }
  if (kind == Kind::CardKind || kind == Kind::ShowAs) {
    card_.organisation_card = card_.organisation_card || SameText(text, kind == Kind::CardKind ? "org" : "COMPANY");
    return true;
  }
  // Once this folder's UID has given the number, this one is passed over; if the UID comes later,
  // TakeUid overwrites it. The UID wins in either order.
  if (kind == Kind::RecordNo) return card_.own_uid || SetConverted(p, kRecordNoField, text);
  if (kind == Kind::ContactDate) return SetConverted(p, kContactDateField, text);
  if (kind == Kind::OtherDate) return SetConverted(p, kOtherDateField, text);
  if (kind == Kind::Uid) return TakeUid(p, text);
  // The first address is kept for Finish, which may name the card by it, yet it is still tallied
  // as ignored because no field takes it here.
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
  // The order fixes the bits tested below: FAX 1, PAGER 2, MODEM 4, BBS 8, PREF 16.
  static constexpr std::string_view kTypes[] = {"FAX", "PAGER", "MODEM", "BBS", "PREF"};
  const unsigned types = p.TypesGiven(kTypes);
  const bool fax = (types & 1) != 0;
  const bool voice = !fax && (types & (2 | 4 | 8)) == 0;
  // The first fax uses up the place even when its number is empty; later ones go to the branch
  // below and are reported if they have text.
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
  // Entries are reused, and those past phone_count may hold old numbers, so both pref and number
  // are written anew.
  if (card_.phone_count == card_.phones.size()) card_.phones.emplace_back();
  Card::Phone& phone = card_.phones[card_.phone_count++];
  phone.pref = (types & 16) != 0 || p.Param("PREF") == "1";
  // Plain ASCII has the same bytes in code page 437, so conversion is skipped; with a CHARSET the
  // bytes may mean something else.
  if (PlainAscii(number) && p.Param("CHARSET").empty()) {
    phone.number.assign(number);
    return true;
  }
  return Convert(p, number, phone.number);
}

// With A, B and C in file order and B preferred, Phone1 gets B, Phone2 gets A, and C is reported
// as lost. Finish needs this done before it looks whether Phone1 is free for a number given as the
// name.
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
    // The limit of 2 keeps voice numbers out of index 2, the fax. An empty number counts as placed
    // too.
    if (placed < 2)
      Set(*kPhoneFields[placed++], card_.phones[i].number);
    else if (!card_.phones[i].number.empty()) {
      tally_.Ignore("TEL");
      // This number was already converted when it was stored, unlike the raw texts passed with
      // false elsewhere.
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
  // Taken only while RecordNo is empty, so a number already read stays; otherwise the UID is
  // tallied as ignored below.
  if (text.substr(0, old_prefix.size()) == old_prefix && ShortLength(card_.record->RecordNo) == 0) {
    if (!Convert(p, text.substr(old_prefix.size()), cp437_)) return false;
    // A number of more than five bytes is dropped without a tally and RecordNo stays empty.
    if (cp437_.size() <= 5) Set(kRecordNoField, cp437_);
    return true;
  }
  // Another folder's or program's UID pairs the card with nothing here.
  tally_.Ignore("UID");
  return true;
}

}  // namespace vcard_reading
