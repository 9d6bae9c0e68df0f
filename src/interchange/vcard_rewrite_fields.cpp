// The rewrite's passes of the record's fields: each writes its property anew where the field
// changed, from the record's text and the card's own of the parts the record does not hold.
#include "interchange/vcard_rewriter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "interchange/field_fitting.h"
#include "interchange/sync_fields.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_writer.h"

// The card's note from where the reader stops taking it (NoteBeyondFields): the lines of
// each NOTE with text, one NOTE after another, as the reader takes them.
std::string CardRewriter::NoteBeyondTheBook(bool& hard_cut) {
  std::vector<std::string> texts;
  std::vector<std::string> parts;
  for (const int line : notes_) {
    Target t;
    t.line = line;
    ParseProperty(lines_[line].text, t.p);
    OwnParts(t, false, parts);
    if (!parts.empty() && !parts[0].empty()) texts.push_back(std::move(parts[0]));
  }
  std::vector<std::string_view> note_lines, lines;
  for (const std::string& text : texts) {
    SplitLines(text, lines);
    note_lines.insert(note_lines.end(), lines.begin(), lines.end());
  }
  return NoteBeyondFields(note_lines, hard_cut);
}

// N, ORG and FN: the formatted name follows the names, or the company where there is no FN.
void CardRewriter::Names() {
  const bool names = InFieldSet(changed_, kSyncedFirst) || InFieldSet(changed_, kSyncedLast);
  std::vector<std::string> name_parts;
  OwnParts(n_, true, name_parts);
  name_parts.resize(std::max<size_t>(name_parts.size(), 5));
  if (names) {
    if (InFieldSet(changed_, kSyncedLast) || n_.line < 0) name_parts[0] = Utf8Text(SyncedValue(record_, kSyncedLast));
    if (InFieldSet(changed_, kSyncedFirst) || n_.line < 0) {
      name_parts[1] = Utf8Text(SyncedValue(record_, kSyncedFirst));
      name_parts[2].clear();
    }
    std::string text;
    Emit(text, TargetHead(n_, false), "N", "", Value(name_parts));
    Replace(n_, text);
  }
  if (InFieldSet(changed_, kSyncedCompany)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedCompany).empty())
      Emit(text, TargetHead(org_, false), "ORG", "", OneValue(Utf8Text(SyncedValue(record_, kSyncedCompany))));
    Replace(org_, text);
  }
  // The card's own formatted name and company, as the reader joins the company's parts.
  std::vector<std::string> parts;
  OwnParts(fn_, false, parts);
  const std::string own_fn = parts.empty() ? std::string() : parts[0];
  OwnParts(org_, true, parts);
  std::string own_company;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!own_company.empty()) own_company += ", ";
    own_company += part;
  }
  // Without N the formatted name stands in: the company's on a company's card, the first
  // phone where it is a number. Either changed, the name changes with it.
  const bool company = InFieldSet(changed_, kSyncedCompany);
  const bool phone1_emptied = InFieldSet(changed_, kSyncedPhone1) && SyncedValue(record_, kSyncedPhone1).empty();
  const bool fn_stands_in = n_.line < 0 && ((company && (organisation_card_ || own_fn == own_company)) ||
                                            (phone1_emptied && IsPhoneNumberName(own_fn)));
  if (names || (company && fn_.line < 0) || fn_stands_in) {
    // The formatted name as the writer forms it, from the card's own texts of the names; or
    // the company as the card says it, the whole of it, by which the reader knows a company's
    // card.
    const std::string company_text =
        company || org_.line < 0 ? Utf8Text(SyncedValue(record_, kSyncedCompany)) : own_company;
    std::string first = name_parts[1];
    if (!name_parts[2].empty()) first += (first.empty() ? "" : " ") + name_parts[2];
    const std::string& last = name_parts[0];
    std::string fn = !first.empty() && !last.empty() ? first + " " + last
                     : !first.empty()                 ? first
                     : !last.empty()                  ? last
                                                      : company_text;
    std::string text;
    Emit(text, TargetHead(fn_, false), "FN", "", OneValue(fn));
    Replace(fn_, text);
  }
}

void CardRewriter::Address() {
  bool address = false;
  for (size_t at = kSyncedAddress1; at <= kSyncedCountry; ++at) address = address || InFieldSet(changed_, at);
  if (!address) return;
  std::vector<std::string> parts;
  OwnParts(adr_, true, parts);
  parts.resize(std::max<size_t>(parts.size(), 7));
  if (InFieldSet(changed_, kSyncedAddress1) || InFieldSet(changed_, kSyncedAddress2) || adr_.line < 0) {
    parts[0].clear();
    parts[1] = Utf8Text(SyncedValue(record_, kSyncedAddress2));
    parts[2] = Utf8Text(SyncedValue(record_, kSyncedAddress1));
  }
  bool any = false;
  for (size_t at = kSyncedAddress1; at <= kSyncedCountry; ++at) {
    any = any || !SyncedValue(record_, at).empty();
    if (at >= kSyncedCity && (InFieldSet(changed_, at) || adr_.line < 0))
      parts[at - kSyncedCity + 3] = Utf8Text(SyncedValue(record_, at));
  }
  std::string text;
  if (any) Emit(text, TargetHead(adr_, false), "ADR", "", Value(parts));
  Replace(adr_, text);
}

// The phones: two voice numbers and the first fax, as they are read. A number emptied keeps
// its line while another of its kind would move into its place.
void CardRewriter::Phones() {
  const bool more_voices = voices_.size() > 2;
  const bool phone2_stays = more_voices || !SyncedValue(record_, kSyncedPhone2).empty() ||
                            (voice_[1].line >= 0 && !InFieldSet(changed_, kSyncedPhone2));
  for (size_t k = 0; k < 3; ++k) {
    const size_t at = kSyncedPhone1 + k;
    if (!InFieldSet(changed_, at)) continue;
    Target& t = k < 2 ? voice_[k] : fax_;
    const std::string_view number = SyncedValue(record_, at);
    std::string text;
    const bool keep_place = k == 0 ? phone2_stays : k == 1 ? more_voices : faxes_.size() > 1;
    // A 4.0 card's phone is a URI unless it says it is text, as the book's number is.
    const std::string value_text = uri_phones_ ? ";VALUE=text" : "";
    // A phone the card lacked has no kind but the book's.
    const PhoneTypes types = PhoneTypesOfCurrentBook();
    if (!number.empty() || keep_place) {
      const std::string type = value_text + ";TYPE=" + (k == 2 ? types.fax : types.voice);
      Emit(text, TargetHead(t, false), "TEL", t.line >= 0 ? value_text : type, OneValue(Utf8Text(number)));
    }
    // A second phone where the card has no first keeps its place behind an empty one.
    if (k == 1 && voice_[0].line < 0 && !InFieldSet(changed_, kSyncedPhone1) && !number.empty()) {
      std::string first;
      Emit(first, LineHead(), "TEL", value_text + ";TYPE=" + types.voice, "");
      text = first + text;
    }
    Replace(t, text);
  }
}

// The four note fields in the card's first NOTE; its other NOTE lines go.
void CardRewriter::Note() {
  bool note = false;
  for (size_t at = kSyncedNote1; at <= kSyncedNote4; ++at) note = note || InFieldSet(changed_, at);
  if (!note) return;
  Target first;
  if (!notes_.empty()) {
    first.line = notes_[0];
    ParseProperty(lines_[notes_[0]].text, first.p);
  }
  // What of the card's note the four note lines could not hold follows them as it was.
  bool hard_cut = false;
  const std::string rest = NoteBeyondTheBook(hard_cut);
  size_t last = kSyncedNote4 + 1;
  while (rest.empty() && last > kSyncedNote1 && SyncedValue(record_, last - 1).empty()) --last;
  std::string value;
  for (size_t at = kSyncedNote1; at < last; ++at) {
    if (at > kSyncedNote1) value += '\n';
    value += Utf8Text(SyncedValue(record_, at));
  }
  // The rest of a line cut where it had no blank goes on in that line while the fourth field
  // is as the card had it, so that it reads back the same; any other rest starts a line of
  // its own.
  if (!rest.empty()) {
    if (!hard_cut || InFieldSet(changed_, kSyncedNote4)) value += '\n';
    value += rest;
  }
  std::string text;
  if (last > kSyncedNote1) {
    std::string escaped;
    AppendValueEscaped(escaped, value, old_escapes_);
    Emit(text, TargetHead(first, false), "NOTE", "", escaped);
  }
  Replace(first, text);
  for (size_t i = 1; i < notes_.size(); ++i) replaced_[notes_[i]] = true;
}

void CardRewriter::Dates() {
  if (InFieldSet(changed_, kSyncedBirthDate)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedBirthDate).empty()) {
      const VCardBirthDay bday = BirthDateToVCard(SyncedValue(record_, kSyncedBirthDate), this_year_);
      std::string params;
      AppendBirthDayParameters(params, bday);
      Emit(text, TargetHead(bday_, true), "BDAY", params,
           bday.is_text ? OneValue(Utf8Text(bday.value)) : bday.value);
    }
    Replace(bday_, text);
  }
  if (InFieldSet(changed_, kSyncedOtherDate)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedOtherDate).empty())
      Emit(text, TargetHead(other_, false), kOtherDateProperty, "",
           OneValue(Utf8Text(SyncedValue(record_, kSyncedOtherDate))));
    // An anniversary is the other date where the card has no date of ours.
    else
      for (const int line : anniversaries_) replaced_[line] = true;
    Replace(other_, text);
  }
}
