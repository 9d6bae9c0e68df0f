#include "interchange/vcard_rewrite.h"

#include <array>
#include <tuple>
#include <vector>

#include "interchange/field_fitting.h"
#include "interchange/line_input.h"
#include "interchange/record_uid.h"
#include "interchange/sync_fields.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

namespace {

// The physical line at pos, without its line end (CR LF, LF or CR); pos moves past the end.
inline std::string_view PhysicalLine(std::string_view card, size_t& pos) {
  const size_t stop = FindLineEnd(card.data(), pos, card.size());
  const std::string_view line = card.substr(pos, stop - pos);
  pos = stop;
  if (pos < card.size() && card[pos] == '\r') ++pos;
  if (pos < card.size() && card[pos] == '\n') ++pos;
  return line;
}

// The file's byte order mark is no part of its first line, as the reader takes it.
std::string_view WithoutByteOrderMark(std::string_view first_line) {
  return first_line.starts_with("\xEF\xBB\xBF") ? first_line.substr(3) : first_line;
}

bool QuotedPrintableLine(std::string_view first_physical_line) {
  const size_t colon = first_physical_line.find(':');
  return colon != std::string_view::npos && HoldsWord(first_physical_line.substr(0, colon), "QUOTED-PRINTABLE");
}

// Where the content line whose first physical line is first, the next beginning at next, ends,
// its line end included, as ContentLineUnfolding goes on, without putting the line together.
size_t ContentLineEnd(std::string_view card, std::string_view first, size_t next) {
  int qp = -1;  // whether the line is quoted-printable, asked only of a line ending in "="
  std::string_view physical = first;
  while (true) {
    bool soft = !physical.empty() && physical.back() == '=';
    if (soft && qp < 0) qp = QuotedPrintableLine(first);
    soft = soft && qp == 1;
    if (next >= card.size() || (!soft && card[next] != ' ' && card[next] != '\t')) return next;
    physical = PhysicalLine(card, next);
  }
}

}  // namespace

// The card's content lines, unfolded as the reader unfolds them.
void SplitCard(std::string_view card, std::vector<CardLine>& lines) {
  size_t pos = 0;
  int depth = 0;
  while (pos < card.size()) {
    CardLine line;
    line.begin = pos;
    line.text = PhysicalLine(card, pos);
    ContentLineUnfolding unfolding(line.text.size());
    const auto next_byte = [&] { return pos < card.size() ? static_cast<uint8_t>(card[pos]) : -1; };
    for (UnfoldStep step; (step = unfolding.Next(line.text, next_byte())) != UnfoldStep::End;)
      ContentLineUnfolding::Join(line.text, PhysicalLine(card, pos), step);
    line.end = pos;
    if (SameText(line.begin == 0 ? WithoutByteOrderMark(line.text) : line.text, "BEGIN:VCARD")) ++depth;
    line.depth = depth;
    if (SameText(line.text, "END:VCARD")) --depth;
    lines.push_back(std::move(line));
  }
}

namespace {

std::string Utf8(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

// A text escaped for a value: the backslash, ";" and "," (one part of a structured value or
// a whole text), line breaks as \n: a CR LF of the card's own text as two, since the reader
// makes each a blank where a field holds one line. 2.1 escapes ";" alone, and its line breaks
// go quoted-printable.
void AppendEscaped(std::string& out, std::string_view utf8, bool old_escapes) {
  size_t from = 0;  // the bytes from here on go out as they are, up to the next to escape
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c != ';' && (old_escapes || (c != '\\' && c != ',' && c != '\n' && c != '\r'))) continue;
    out.append(utf8, from, i - from);
    from = i + 1;
    if (c == '\n' || c == '\r') {
      out += "\\n";
    } else {
      out += '\\';
      out += c;
    }
  }
  out.append(utf8, from);
}

// Quoted-printable, for a 2.1 value with a line break.
void AppendQuotedPrintable(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '\n') {
      out += "=0D=0A";
    } else if (b == '=' || b < 32 || b > 126) {
      out += '=';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

// The card's line being written anew: its group and parameters kept but those that said how
// the old value was written.
struct LineHead {
  std::string group;
  std::string params;  // each with its ";" before it
};

LineHead HeadOf(const CardLine& line, bool drop_all_params) {
  LineHead head;
  const std::string_view text = line.text;
  size_t name_end = 0, start = 0;
  for (; name_end < text.size() && text[name_end] != ';' && text[name_end] != ':'; ++name_end)
    if (text[name_end] == '.') start = name_end + 1;
  // A line written anew cannot start with a blank or tab, which would make it the line
  // before's: a group unfolded from such a start loses them.
  const size_t group = std::min(text.find_first_not_of(" \t"), start);
  head.group = std::string(text.substr(group, start - group));
  if (drop_all_params) return head;
  // The parameters as the reader takes them apart.
  Property::Parameter param;
  size_t i = name_end;
  while (i < text.size() && text[i] == ';') {
    const size_t param_start = i++;
    if (!ParseParameter(text, i, param)) break;
    const std::string_view key = param.key.empty() ? param.Value() : param.key;  // 2.1's bare type
    // Whatever names quoted-printable goes too: the reader would run the line on after an "=".
    const std::string_view whole = text.substr(param_start, i - param_start);
    const bool drop = SameText(key, "CHARSET") || SameText(key, "ENCODING") || SameText(key, "VALUE") ||
                      SameText(key, "BASE64") || SameText(key, "8BIT") || HoldsWord(whole, "QUOTED-PRINTABLE");
    if (!drop) head.params += whole;
  }
  return head;
}

// One step of giving out a card in step with its record: a run of the card's bytes, the
// record's UID, its number and contact date, or a line end where the card's line had none;
// the UID and the book's fields written as the card writes values there (2.1's escapes).
struct BookFieldsStep {
  enum Kind : uint8_t { kCopy, kUid, kBookFields, kLineEnd } kind;
  bool old_escapes = false;
  size_t begin = 0, end = 0;  // of a run
};

constexpr uint32_t kPlanVersion = 1;  // a plan made by other rules than these is not followed
constexpr uint32_t kPlanVersionMask = 0xFF;
constexpr uint32_t kPlanLfLines = 1u << 8, kPlanOldEscapesAtUid = 1u << 9, kPlanOldEscapesAtEnd = 1u << 10;

// The card and how it writes its lines, which is all a card in step with its record needs
// to be given out with the book's own properties: made for every card an export writes, so
// it holds nothing that a whole rewrite alone uses.
class CardLineWriter {
 public:
  CardLineWriter(std::string_view card, const ContactRecord& record, std::string_view folder_id)
      : card_(card), record_(record), folder_id_(folder_id) {}
  // Run for a card whose fields are all in step, where only the book's own go on: one pass
  // over the card's lines, none of them taken apart. False, nothing written, for a card whose
  // lines it cannot tell apart so (a name folded before its ":"), which Run then does.
  bool RunBookFieldsOnly(std::string& out);
  // The same by the card's plan, its lines not looked at; false, nothing written, where the
  // plan cannot serve (none, or the record has no UID to give).
  bool RunPlan(const BookFieldsPlan& plan, std::string& out);
  // The steps RunBookFieldsOnly takes, for a record with a UID to give (with_uid) or without;
  // false where it would.
  bool BookFieldsSteps(bool with_uid, std::vector<BookFieldsStep>& steps);
  bool LfLines() const { return eol_.size() == 1; }

 protected:
  void Emit(std::string& out, const LineHead& head, std::string_view name, std::string_view params,
            std::string_view value_utf8_escaped);
  std::string OneValue(std::string_view one);  // an unstructured value
  void GiveOut(const BookFieldsStep* steps, size_t count, std::string& out);

  std::string_view card_;
  const ContactRecord& record_;
  std::string_view folder_id_;
  bool old_escapes_ = false;
  std::string eol_ = "\r\n";
};

class Rewriter : public CardLineWriter {
 public:
  // With book_fields, the record's number, contact date and UID of folder_id go on the card too.
  Rewriter(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
           bool book_fields = false, std::string_view folder_id = {})
      : CardLineWriter(card, record, folder_id), changed_(changed), this_year_(this_year),
        book_fields_(book_fields) {}
  void Run(std::string& out);

 private:
  struct Target {
    int line = -1;  // the card line that holds the property, or -1
    Property p;
    std::vector<int> others;  // the other lines of its property: the reader's choice if it went
  };
  // The card's own parts of a value, as UTF-8; none when the card lacks the property.
  void OwnParts(const Target& t, bool structured, std::vector<std::string>& parts);
  std::string Value(const std::vector<std::string>& parts);
  void Find();
  bool GivesText(const Property& p, bool structured, bool name);
  std::string NoteBeyondTheBook(bool& hard_cut);
  // Each changed property is written at its own line, or, when the card lacks it, before the
  // card's end; a property left with no value goes.
  void Replace(const Target& t, std::string text);
  LineHead TargetHead(const Target& t, bool drop_all_params) const;
  void Names();
  void Address();
  void Phones();
  void Note();
  void Dates();
  void BookFields();
  void Assemble(std::string& out) const;

  SyncedFieldSet changed_;
  int this_year_;
  bool book_fields_;
  std::vector<CardLine> lines_;
  bool uri_phones_ = false;  // a 4.0 card, whose TEL values are URIs unless VALUE=text
  bool organisation_card_ = false;  // KIND:org, X-ABShowAs:COMPANY
  Target n_, fn_, org_, adr_, voice_[2], fax_, bday_, other_;
  std::vector<int> notes_;
  std::vector<int> voices_, faxes_;  // every voice number's line and every fax's, in order
  std::vector<int> anniversaries_;
  std::vector<int> uids_, book_lines_;  // UID lines; the lines of the record's number and date
  int version_line_ = -1;
  int end_line_ = -1;
  std::vector<bool> replaced_;  // lines written anew or dropped
  // 2.1's base64 data on lines of its own: the line of the property they belong to, or -1.
  std::vector<int> data_of_;
  struct NewLines {
    int line;          // the card line they replace, or -1 for none
    std::string text;  // the complete new line(s), or empty to drop the line
  };
  std::vector<NewLines> changes_;
};

// Whether the reader takes a value from p: one part of it holds text (of a name, the last
// or a given name).
bool Rewriter::GivesText(const Property& p, bool structured, bool name) {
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
void Rewriter::Find() {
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

void Rewriter::OwnParts(const Target& t, bool structured, std::vector<std::string>& parts) {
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

std::string CardLineWriter::OneValue(std::string_view one) {
  std::string value;
  AppendEscaped(value, one, old_escapes_);
  return value;
}

std::string Rewriter::Value(const std::vector<std::string>& parts) {
  std::string value;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) value += ';';
    AppendEscaped(value, parts[i], old_escapes_);
  }
  return value;
}

void CardLineWriter::Emit(std::string& out, const LineHead& head, std::string_view name, std::string_view params,
                    std::string_view value) {
  // Made in room kept from one line to the next: an export writes three for every card.
  static thread_local std::string line;
  line.assign(head.group);
  line += name;
  line += head.params;
  // A 2.1 value with a line break or a character past ASCII goes quoted-printable, unfolded.
  const bool qp = old_escapes_ && (value.find('\n') != std::string_view::npos || !PlainAscii(value));
  if (qp) {
    line += params;
    line += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    AppendQuotedPrintable(line, value);
    out += line;
    out += eol_;
    return;
  }
  line += params;
  line += ':';
  line += value;
  AppendFoldedLine(out, line, eol_);
}

// The card's note from where the reader stops taking it (NoteBeyondFields): the lines of
// each NOTE with text, one NOTE after another, as the reader takes them.
std::string Rewriter::NoteBeyondTheBook(bool& hard_cut) {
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

void Rewriter::Replace(const Target& t, std::string text) {
  changes_.push_back({t.line, std::move(text)});
  if (t.line >= 0) replaced_[t.line] = true;
  // The other lines of its property go with it, or the reader would take its value from one.
  for (const int other : t.others) replaced_[other] = true;
}

LineHead Rewriter::TargetHead(const Target& t, bool drop_all_params) const {
  return t.line >= 0 ? HeadOf(lines_[t.line], drop_all_params) : LineHead();
}

// N, ORG and FN: the formatted name follows the names, or the company where there is no FN.
void Rewriter::Names() {
  const bool names = InFieldSet(changed_, kSyncedFirst) || InFieldSet(changed_, kSyncedLast);
  std::vector<std::string> name_parts;
  OwnParts(n_, true, name_parts);
  name_parts.resize(std::max<size_t>(name_parts.size(), 5));
  if (names) {
    if (InFieldSet(changed_, kSyncedLast) || n_.line < 0) name_parts[0] = Utf8(SyncedValue(record_, kSyncedLast));
    if (InFieldSet(changed_, kSyncedFirst) || n_.line < 0) {
      name_parts[1] = Utf8(SyncedValue(record_, kSyncedFirst));
      name_parts[2].clear();
    }
    std::string text;
    Emit(text, TargetHead(n_, false), "N", "", Value(name_parts));
    Replace(n_, text);
  }
  if (InFieldSet(changed_, kSyncedCompany)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedCompany).empty())
      Emit(text, TargetHead(org_, false), "ORG", "", OneValue(Utf8(SyncedValue(record_, kSyncedCompany))));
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
        company || org_.line < 0 ? Utf8(SyncedValue(record_, kSyncedCompany)) : own_company;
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

void Rewriter::Address() {
  bool address = false;
  for (size_t at = kSyncedAddress1; at <= kSyncedCountry; ++at) address = address || InFieldSet(changed_, at);
  if (!address) return;
  std::vector<std::string> parts;
  OwnParts(adr_, true, parts);
  parts.resize(std::max<size_t>(parts.size(), 7));
  if (InFieldSet(changed_, kSyncedAddress1) || InFieldSet(changed_, kSyncedAddress2) || adr_.line < 0) {
    parts[0].clear();
    parts[1] = Utf8(SyncedValue(record_, kSyncedAddress2));
    parts[2] = Utf8(SyncedValue(record_, kSyncedAddress1));
  }
  bool any = false;
  for (size_t at = kSyncedAddress1; at <= kSyncedCountry; ++at) {
    any = any || !SyncedValue(record_, at).empty();
    if (at >= kSyncedCity && (InFieldSet(changed_, at) || adr_.line < 0))
      parts[at - kSyncedCity + 3] = Utf8(SyncedValue(record_, at));
  }
  std::string text;
  if (any) Emit(text, TargetHead(adr_, false), "ADR", "", Value(parts));
  Replace(adr_, text);
}

// The phones: two voice numbers and the first fax, as they are read. A number emptied keeps
// its line while another of its kind would move into its place.
void Rewriter::Phones() {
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
    if (!number.empty() || keep_place) {
      const std::string type = value_text + (k == 2 ? ";TYPE=fax" : ";TYPE=voice");
      Emit(text, TargetHead(t, false), "TEL", t.line >= 0 ? value_text : type, OneValue(Utf8(number)));
    }
    // A second phone where the card has no first keeps its place behind an empty one.
    if (k == 1 && voice_[0].line < 0 && !InFieldSet(changed_, kSyncedPhone1) && !number.empty()) {
      std::string first;
      Emit(first, LineHead(), "TEL", value_text + ";TYPE=voice", "");
      text = first + text;
    }
    Replace(t, text);
  }
}

// The four note fields in the card's first NOTE; its other NOTE lines go.
void Rewriter::Note() {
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
    value += Utf8(SyncedValue(record_, at));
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
    AppendEscaped(escaped, value, old_escapes_);
    Emit(text, TargetHead(first, false), "NOTE", "", escaped);
  }
  Replace(first, text);
  for (size_t i = 1; i < notes_.size(); ++i) replaced_[notes_[i]] = true;
}

void Rewriter::Dates() {
  if (InFieldSet(changed_, kSyncedBirthDate)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedBirthDate).empty()) {
      const VCardBirthDay bday = BirthDateToVCard(SyncedValue(record_, kSyncedBirthDate), this_year_);
      Emit(text, TargetHead(bday_, true), "BDAY", bday.is_text ? ";VALUE=text" : "",
           bday.is_text ? OneValue(Utf8(bday.value)) : bday.value);
    }
    Replace(bday_, text);
  }
  if (InFieldSet(changed_, kSyncedOtherDate)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedOtherDate).empty())
      Emit(text, TargetHead(other_, false), kOtherDateProperty, "",
           OneValue(Utf8(SyncedValue(record_, kSyncedOtherDate))));
    // An anniversary is the other date where the card has no date of ours.
    else
      for (const int line : anniversaries_) replaced_[line] = true;
    Replace(other_, text);
  }
}

// The card's lines as they were but those replaced, each replaced by its new lines, and the
// properties the card lacked before its end.
void Rewriter::Assemble(std::string& out) const {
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

void Rewriter::Run(std::string& out) {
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

// The record's number and contact date before the card's end, as the writer puts them, in
// place of the card's own; the record's UID in place of the card's, or after VERSION.
void Rewriter::BookFields() {
  for (const int line : book_lines_) {
    changes_.push_back({line, ""});
    replaced_[line] = true;
  }
  for (const auto& [name, value] : {std::pair{kRecordNoProperty, ShortText(record_.RecordNo)},
                                    std::pair{kContactDateProperty, ShortText(record_.ContactDate)}}) {
    if (value.empty()) continue;
    std::string text;
    Emit(text, LineHead(), name, "", OneValue(Utf8(value)));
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

// The name of the property a content line's first physical line gives, without its group,
// and where it ends (at the ";" or ":" after it); empty where the line has neither. Whether
// the line holds a ":" at all is HasColon's to tell, asked only of the few names that matter.
// 1: a byte that ends a line's name (";", ":"), 2: one that ends its group (".").
constexpr std::array<uint8_t, 256> kNameStops = [] {
  std::array<uint8_t, 256> stops{};
  stops[';'] = stops[':'] = 1;
  stops['.'] = 2;
  return stops;
}();

std::string_view NameOnLine(std::string_view first, size_t& name_end) {
  const auto& kStops = kNameStops;
  size_t start = 0, i = 0;
  for (uint8_t stop; i < first.size() && (stop = kStops[static_cast<uint8_t>(first[i])]) != 1; ++i)
    if (stop == 2) start = i + 1;
  name_end = i;
  return i < first.size() ? first.substr(start, i - start) : std::string_view();
}
bool HasColon(std::string_view first, size_t name_end) {
  return first[name_end] == ':' || first.find(':', name_end) != std::string_view::npos;
}

// SameText where most texts differ from want (an upper-case name) in length or first letter,
// told without a call.
inline bool IsText(std::string_view text, std::string_view want) {
  return text.size() == want.size() && !text.empty() && (text[0] & ~0x20) == want[0] && SameText(text, want);
}

bool CardLineWriter::BookFieldsSteps(bool with_uid, std::vector<BookFieldsStep>& steps) {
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
  for (size_t pos = 0, next = 0; pos < card_.size(); pos = next) {
    next = pos;
    const std::string_view first = PhysicalLine(card_, next);
    const size_t end = ContentLineEnd(card_, first, next);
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

void CardLineWriter::GiveOut(const BookFieldsStep* steps, size_t count, std::string& out) {
  // Room kept from one card to the next.
  static thread_local std::string uid, utf8, value;
  uid.clear();
  if (!folder_id_.empty()) AppendRecordUid(uid, record_, folder_id_);
  const auto emit = [&](std::string_view name, std::string_view params, std::string_view text) {
    value.clear();
    AppendEscaped(value, text, old_escapes_);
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

std::string CardUid(std::string_view card) {
  std::vector<CardLine> lines;
  SplitCard(card, lines);
  Property p;
  for (const CardLine& line : lines) {
    if (line.depth != 1 || !ParseProperty(line.text, p) || p.name != "UID") continue;
    ValueParts parts;
    SplitValue(p.value, false, false, parts);
    return std::string(parts.Part(0));
  }
  return {};
}

void RewriteVCard(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                  std::string& out) {
  Rewriter(card, record, changed, this_year).Run(out);
}

BookFieldsPlan PlanOfBookFields(std::string_view card) {
  static const ContactRecord no_record = ClearedRecord();
  CardLineWriter writer(card, no_record, {});
  // Room kept from one card to the next: an import plans every card it keeps.
  static thread_local std::vector<BookFieldsStep> steps;
  steps.clear();
  if (!writer.BookFieldsSteps(true, steps)) return {};
  return PlanOfSteps(steps, card.size(), writer.LfLines());
}

void RewriteVCardOfBook(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                        std::string_view folder_id, std::string& out, const BookFieldsPlan& plan) {
  // Most cards an export writes are in step with their records: those are not taken apart, and
  // those with a plan not even looked at.
  const size_t start = out.size();
  if (changed == 0 && CardLineWriter(card, record, folder_id).RunPlan(plan, out)) return;
  if (changed == 0 && CardLineWriter(card, record, folder_id).RunBookFieldsOnly(out)) return;
  out.resize(start);
  Rewriter(card, record, changed, this_year, true, folder_id).Run(out);
}
