#include "interchange/vcard_rewrite.h"

#include <array>
#include <vector>

#include "interchange/card_lines.h"
#include "interchange/field_fitting.h"
#include "interchange/sync_fields.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "screen/video.h"

namespace {

// Where each synced field stands in kSyncedFields.
enum FieldAt : size_t {
  kFirst, kLast, kCompany, kAddress1, kAddress2, kCity, kState, kZip, kCountry,
  kPhone1, kPhone2, kFax, kNote1, kNote2, kNote3, kNote4, kBirthDate, kOtherDate
};

bool Has(SyncedFieldSet set, size_t at) { return (set >> at & 1) != 0; }

std::string Utf8(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

std::string_view Field(const ContactRecord& r, size_t at) { return FieldValue(r, *kSyncedFields[at]); }

// A text escaped for a value: the backslash, ";" and "," (one part of a structured value or
// a whole text), line breaks as \n: a CR LF of the card's own text as two, since the reader
// makes each a blank where a field holds one line. 2.1 escapes ";" alone, and its line breaks
// go quoted-printable.
void AppendEscaped(std::string& out, std::string_view utf8, bool old_escapes) {
  for (const char c : utf8) {
    if (c == ';' || (!old_escapes && (c == '\\' || c == ','))) {
      out += '\\';
      out += c;
    } else if ((c == '\n' || c == '\r') && !old_escapes) {
      out += "\\n";
    } else {
      out += c;
    }
  }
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
  head.group = std::string(text.substr(0, start));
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

class Rewriter {
 public:
  Rewriter(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year)
      : card_(card), record_(record), changed_(changed), this_year_(this_year) {}
  void Run(std::string& out);

 private:
  struct Target {
    int line = -1;  // the card line that holds the property, or -1
    Property p;
    std::vector<int> others;  // the other lines of its property: the reader's choice if it went
  };
  // The card's own parts of a value, as UTF-8; none when the card lacks the property.
  void OwnParts(const Target& t, bool structured, std::vector<std::string>& parts);
  void Emit(std::string& out, const LineHead& head, std::string_view name, std::string_view params,
            std::string_view value_utf8_escaped);
  std::string Value(const std::vector<std::string>& parts);
  void Find();
  bool GivesText(const Property& p, bool structured, bool name);
  std::string NoteBeyondTheBook(bool& hard_cut);
  LineHead HeadFor(const Target& t, bool drop_all_params) const {
    return t.line >= 0 ? HeadOf(lines_[t.line], drop_all_params) : LineHead();
  }
  // Writes t's property anew as text, or drops it where text is empty.
  void Change(const Target& t, std::string text);
  void RewriteNames();
  void RewriteAddress();
  void RewritePhones();
  void RewriteNote();
  void RewriteDates();
  void PutCard(std::string& out) const;

  std::string_view card_;
  const ContactRecord& record_;
  SyncedFieldSet changed_;
  int this_year_;
  std::vector<CardLine> lines_;
  bool old_escapes_ = false;
  std::string eol_ = "\r\n";
  Target n_, fn_, org_, adr_, voice_[2], fax_, bday_, other_;
  std::vector<int> notes_;
  std::vector<int> voices_, faxes_;  // every voice number's line and every fax's, in order
  std::vector<int> anniversaries_;
  int end_line_ = -1;
  std::vector<bool> replaced_;  // lines written anew or dropped
  // Each changed property is written at its own line, or, when the card lacks it (line -1),
  // before the card's end.
  struct Written {
    int line;
    std::string text;  // the complete new line(s), or empty to drop the line
  };
  std::vector<Written> written_;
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
  std::vector<bool> voice_pref;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const CardLine& line = lines_[i];
    if (line.depth != 1) continue;
    if (SameText(line.text, "END:VCARD")) {
      if (end_line_ < 0) end_line_ = static_cast<int>(i);
      continue;
    }
    if (!ParseProperty(line.text, p)) continue;
    const int at = static_cast<int>(i);
    auto take = [&](Target& t, bool gives_text) {
      if (t.line < 0 && gives_text) {
        t.line = at;
        t.p = p;
      } else {
        t.others.push_back(at);
      }
    };
    if (p.name == "VERSION") old_escapes_ = p.value == "2.1";
    else if (p.name == "N") take(n_, GivesText(p, true, true));
    else if (p.name == "FN") take(fn_, GivesText(p, false, false));
    else if (p.name == "ORG") take(org_, GivesText(p, true, false));
    else if (p.name == "ADR") take(adr_, GivesText(p, true, false));
    else if (p.name == "BDAY") take(bday_, GivesText(p, false, false));
    else if (p.name == kOtherDateProperty) take(other_, GivesText(p, false, false));
    else if (p.name == "ANNIVERSARY" || p.name == "X-ANNIVERSARY") anniversaries_.push_back(at);
    else if (p.name == "NOTE") notes_.push_back(at);
    else if (p.name == "TEL") {
      // As the reader places them: the first fax; the preferred voice number first, then the
      // first other one. An empty one keeps its place.
      if (p.HasType("FAX")) {
        if (faxes_.empty()) {
          fax_.line = at;
          fax_.p = p;
        }
        faxes_.push_back(at);
      } else if (!p.HasType("PAGER") && !p.HasType("MODEM") && !p.HasType("BBS")) {
        voices_.push_back(at);
        voice_pref.push_back(p.HasType("PREF") || p.Param("PREF") == "1");
      }
    }
  }
  size_t first = 0;
  while (first < voices_.size() && !voice_pref[first]) ++first;
  if (first == voices_.size()) first = 0;
  auto place = [&](Target& t, size_t v) {
    t.line = voices_[v];
    ParseProperty(lines_[voices_[v]].text, t.p);
  };
  if (!voices_.empty()) place(voice_[0], first);
  for (size_t v = 0; v < voices_.size(); ++v)
    if (v != first) {
      place(voice_[1], v);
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
  for (const std::string_view part : split.parts) AppendAsUtf8(parts.emplace_back(), part, charset);
}

std::string Rewriter::Value(const std::vector<std::string>& parts) {
  std::string value;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) value += ';';
    AppendEscaped(value, parts[i], old_escapes_);
  }
  return value;
}

void Rewriter::Emit(std::string& out, const LineHead& head, std::string_view name, std::string_view params,
                    std::string_view value) {
  std::string line = head.group;
  line += name;
  line += head.params;
  // A 2.1 value with a line break or a character past ASCII goes quoted-printable, unfolded.
  const bool qp = old_escapes_ && (value.find('\n') != std::string_view::npos || !PlainAscii(value));
  if (qp) {
    line += params;
    line += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    AppendQuotedPrintable(line, value);
    out += line + eol_;
    return;
  }
  line += params;
  line += ':';
  line += value;
  AppendFoldedLine(out, line, eol_);
}

// The card's note from where the reader stops taking it (NoteBeyondFields).
std::string Rewriter::NoteBeyondTheBook(bool& hard_cut) {
  std::string note;
  std::vector<std::string> parts;
  for (size_t i = 0; i < notes_.size(); ++i) {
    Target t;
    t.line = notes_[i];
    ParseProperty(lines_[notes_[i]].text, t.p);
    OwnParts(t, false, parts);
    if (!note.empty() && !parts.empty()) note += '\n';
    if (!parts.empty()) note += parts[0];
  }
  std::vector<std::string_view> note_lines;
  SplitLines(note, note_lines);
  return NoteBeyondFields(note_lines, hard_cut);
}

void Rewriter::Change(const Target& t, std::string text) {
  written_.push_back({t.line, std::move(text)});
  if (t.line >= 0) replaced_[t.line] = true;
  // The other lines of its property go with it, or the reader would take its value from one.
  for (const int other : t.others) replaced_[other] = true;
}

void Rewriter::RewriteNames() {
  const bool names = Has(changed_, kFirst) || Has(changed_, kLast);
  std::vector<std::string> name_parts;
  OwnParts(n_, true, name_parts);
  name_parts.resize(std::max<size_t>(name_parts.size(), 5));
  if (names) {
    if (Has(changed_, kLast) || n_.line < 0) name_parts[0] = Utf8(Field(record_, kLast));
    if (Has(changed_, kFirst) || n_.line < 0) {
      name_parts[1] = Utf8(Field(record_, kFirst));
      name_parts[2].clear();
    }
    std::string text;
    Emit(text, HeadFor(n_, false), "N", "", Value(name_parts));
    Change(n_, text);
  }
  if (Has(changed_, kCompany)) {
    std::string text;
    if (!Field(record_, kCompany).empty())
      Emit(text, HeadFor(org_, false), "ORG", "", Value({Utf8(Field(record_, kCompany))}));
    Change(org_, text);
  }
  if (!names && !(Has(changed_, kCompany) && fn_.line < 0)) return;
  // The formatted name as the writer forms it, from the card's own texts of the names; or the
  // company as the card says it, the whole of it, by which the reader knows a company's card.
  std::string company = Utf8(Field(record_, kCompany));
  if (!Has(changed_, kCompany) && org_.line >= 0) {
    std::vector<std::string> parts;
    OwnParts(org_, true, parts);
    company.clear();
    for (const std::string& part : parts) {
      if (part.empty()) continue;
      if (!company.empty()) company += ", ";
      company += part;
    }
  }
  std::string first = name_parts[1];
  if (!name_parts[2].empty()) first += (first.empty() ? "" : " ") + name_parts[2];
  const std::string& last = name_parts[0];
  std::string fn = !first.empty() && !last.empty() ? first + " " + last
                   : !first.empty()                 ? first
                   : !last.empty()                  ? last
                                                    : company;
  std::string text;
  Emit(text, HeadFor(fn_, false), "FN", "", Value({fn}));
  Change(fn_, text);
}

void Rewriter::RewriteAddress() {
  bool address = false;
  for (size_t at = kAddress1; at <= kCountry; ++at) address = address || Has(changed_, at);
  if (!address) return;
  std::vector<std::string> parts;
  OwnParts(adr_, true, parts);
  parts.resize(std::max<size_t>(parts.size(), 7));
  if (Has(changed_, kAddress1) || Has(changed_, kAddress2) || adr_.line < 0) {
    parts[0].clear();
    parts[1] = Utf8(Field(record_, kAddress2));
    parts[2] = Utf8(Field(record_, kAddress1));
  }
  bool any = false;
  for (size_t at = kAddress1; at <= kCountry; ++at) {
    any = any || !Field(record_, at).empty();
    if (at >= kCity && (Has(changed_, at) || adr_.line < 0)) parts[at - kCity + 3] = Utf8(Field(record_, at));
  }
  std::string text;
  if (any) Emit(text, HeadFor(adr_, false), "ADR", "", Value(parts));
  Change(adr_, text);
}

// The phones: two voice numbers and the first fax, as they are read. A number emptied keeps
// its line while another of its kind would move into its place.
void Rewriter::RewritePhones() {
  const bool more_voices = voices_.size() > 2;
  const bool phone2_stays =
      more_voices || !Field(record_, kPhone2).empty() || (voice_[1].line >= 0 && !Has(changed_, kPhone2));
  for (size_t k = 0; k < 3; ++k) {
    const size_t at = kPhone1 + k;
    if (!Has(changed_, at)) continue;
    Target& t = k < 2 ? voice_[k] : fax_;
    const std::string_view number = Field(record_, at);
    std::string text;
    const bool keep_place = k == 0 ? phone2_stays : k == 1 ? more_voices : faxes_.size() > 1;
    if (!number.empty() || keep_place) {
      const char* type = k == 2 ? ";TYPE=fax" : ";TYPE=voice";
      Emit(text, HeadFor(t, false), "TEL", t.line >= 0 ? "" : type, Value({Utf8(number)}));
    }
    // A second phone where the card has no first keeps its place behind an empty one.
    if (k == 1 && voice_[0].line < 0 && !Has(changed_, kPhone1) && !number.empty()) {
      std::string first;
      Emit(first, LineHead(), "TEL", ";TYPE=voice", "");
      text = first + text;
    }
    Change(t, text);
  }
}

void Rewriter::RewriteNote() {
  bool note = false;
  for (size_t at = kNote1; at <= kNote4; ++at) note = note || Has(changed_, at);
  if (!note) return;
  Target first;
  if (!notes_.empty()) {
    first.line = notes_[0];
    ParseProperty(lines_[notes_[0]].text, first.p);
  }
  // What of the card's note the four note lines could not hold follows them as it was.
  bool hard_cut = false;
  const std::string rest = NoteBeyondTheBook(hard_cut);
  size_t last = kNote4 + 1;
  while (rest.empty() && last > kNote1 && Field(record_, last - 1).empty()) --last;
  std::string value;
  for (size_t at = kNote1; at < last; ++at) {
    if (at > kNote1) value += '\n';
    value += Utf8(Field(record_, at));
  }
  // The rest of a line cut where it had no blank goes on in that line while the fourth field
  // is as the card had it, so that it reads back the same; any other rest starts a line of
  // its own.
  if (!rest.empty()) {
    if (!hard_cut || Has(changed_, kNote4)) value += '\n';
    value += rest;
  }
  std::string text;
  if (last > kNote1) {
    std::string escaped;
    AppendEscaped(escaped, value, old_escapes_);
    Emit(text, HeadFor(first, false), "NOTE", "", escaped);
  }
  Change(first, text);
  for (size_t i = 1; i < notes_.size(); ++i) replaced_[notes_[i]] = true;
}

void Rewriter::RewriteDates() {
  if (Has(changed_, kBirthDate)) {
    std::string text;
    if (!Field(record_, kBirthDate).empty()) {
      const VCardBirthDay bday = BirthDateToVCard(Field(record_, kBirthDate), this_year_);
      Emit(text, HeadFor(bday_, true), "BDAY", bday.is_text ? ";VALUE=text" : "",
           bday.is_text ? Value({Utf8(bday.value)}) : bday.value);
    }
    Change(bday_, text);
  }
  if (Has(changed_, kOtherDate)) {
    std::string text;
    if (!Field(record_, kOtherDate).empty())
      Emit(text, HeadFor(other_, false), kOtherDateProperty, "", Value({Utf8(Field(record_, kOtherDate))}));
    // An anniversary is the other date where the card has no date of ours.
    else
      for (const int line : anniversaries_) replaced_[line] = true;
    Change(other_, text);
  }
}

void Rewriter::PutCard(std::string& out) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const int at = static_cast<int>(i);
    if (at == end_line_)
      for (const Written& w : written_)
        if (w.line < 0) out += w.text;
    if (!replaced_[i]) {
      out.append(card_.substr(lines_[i].begin, lines_[i].end - lines_[i].begin));
      // A card whose last line has no line end gets one before anything follows it.
      if (i + 1 < lines_.size() && (out.empty() || (out.back() != '\n' && out.back() != '\r'))) out += eol_;
      continue;
    }
    for (const Written& w : written_)
      if (w.line == at) out += w.text;
  }
}

void Rewriter::Run(std::string& out) {
  SplitCard(card_, lines_);
  if (card_.find("\r\n") == std::string_view::npos && card_.find('\n') != std::string_view::npos) eol_.assign(1, '\n');
  Find();
  replaced_.assign(lines_.size(), false);
  RewriteNames();
  RewriteAddress();
  RewritePhones();
  RewriteNote();
  RewriteDates();
  PutCard(out);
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
