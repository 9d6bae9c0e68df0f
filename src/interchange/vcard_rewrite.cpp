#include "interchange/vcard_rewrite.h"

#include <array>
#include <vector>

#include "interchange/field_fitting.h"
#include "interchange/sync_fields.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

namespace {

// One content line of the card: where its physical lines lie, and the line unfolded.
struct CardLine {
  size_t begin = 0, end = 0;  // in the card, line ends included
  std::string text;           // unfolded, without its line end
  int depth = 0;              // 1 for the card's own lines
};

// The physical line at pos, without its line end (CR LF, LF or CR); pos moves past the end.
std::string_view PhysicalLine(std::string_view card, size_t& pos) {
  size_t stop = pos;
  while (stop < card.size() && card[stop] != '\r' && card[stop] != '\n') ++stop;
  const std::string_view line = card.substr(pos, stop - pos);
  if (stop < card.size() && card[stop] == '\r') ++stop;
  if (stop < card.size() && card[stop] == '\n') ++stop;
  pos = stop;
  return line;
}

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
    // The file's byte order mark is no part of its first line, as the reader takes it.
    const std::string_view text =
        line.begin == 0 && line.text.starts_with("\xEF\xBB\xBF") ? std::string_view(line.text).substr(3) : line.text;
    if (SameText(text, "BEGIN:VCARD")) ++depth;
    line.depth = depth;
    if (SameText(line.text, "END:VCARD")) --depth;
    lines.push_back(std::move(line));
  }
}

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
  // Each changed property is written at its own line, or, when the card lacks it, before the
  // card's end; a property left with no value goes.
  void Replace(const Target& t, std::string text);
  LineHead TargetHead(const Target& t, bool drop_all_params) const;
  void Names();
  void Address();
  void Phones();
  void Note();
  void Dates();
  void Assemble(std::string& out) const;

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
  std::vector<bool> voice_pref;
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
      Emit(text, TargetHead(org_, false), "ORG", "", Value({Utf8(SyncedValue(record_, kSyncedCompany))}));
    Replace(org_, text);
  }
  // A card named only by its number (no N, FN a number) gives that number as the first phone:
  // emptied, it goes from the name too.
  bool number_name = false;
  if (InFieldSet(changed_, kSyncedPhone1) && SyncedValue(record_, kSyncedPhone1).empty() && n_.line < 0) {
    std::vector<std::string> parts;
    OwnParts(fn_, false, parts);
    number_name = !parts.empty() && IsPhoneNumberName(parts[0]);
  }
  if (names || (InFieldSet(changed_, kSyncedCompany) && fn_.line < 0) || number_name) {
    // The formatted name as the writer forms it, from the card's own texts of the names; or
    // the company as the card says it, the whole of it, by which the reader knows a company's
    // card.
    std::string company = Utf8(SyncedValue(record_, kSyncedCompany));
    if (!InFieldSet(changed_, kSyncedCompany) && org_.line >= 0) {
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
    Emit(text, TargetHead(fn_, false), "FN", "", Value({fn}));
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
    if (!number.empty() || keep_place) {
      const char* type = k == 2 ? ";TYPE=fax" : ";TYPE=voice";
      Emit(text, TargetHead(t, false), "TEL", t.line >= 0 ? "" : type, Value({Utf8(number)}));
    }
    // A second phone where the card has no first keeps its place behind an empty one.
    if (k == 1 && voice_[0].line < 0 && !InFieldSet(changed_, kSyncedPhone1) && !number.empty()) {
      std::string first;
      Emit(first, LineHead(), "TEL", ";TYPE=voice", "");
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
           bday.is_text ? Value({Utf8(bday.value)}) : bday.value);
    }
    Replace(bday_, text);
  }
  if (InFieldSet(changed_, kSyncedOtherDate)) {
    std::string text;
    if (!SyncedValue(record_, kSyncedOtherDate).empty())
      Emit(text, TargetHead(other_, false), kOtherDateProperty, "",
           Value({Utf8(SyncedValue(record_, kSyncedOtherDate))}));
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
  Assemble(out);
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
