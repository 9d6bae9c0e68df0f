#include "interchange/field_fitting.h"

#include "interchange/text_codec.h"

namespace {

constexpr size_t kNoteLines = 4;
constexpr size_t kNoteWidth = 60;

// Where the n-th character of UTF-8 text starts.
size_t CharacterStart(std::string_view text, size_t n) {
  size_t i = 0;
  for (; i < text.size(); ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && n-- == 0) break;
  return i;
}

struct Region {
  const char* name;  // code page 437, as it compares: lower case
  const char* code;
};

// The US states (with DC and the territories the post office codes) and the Canadian
// provinces and territories, with the French names Canadians write.
constexpr Region kRegions[] = {
    {"alabama", "AL"}, {"alaska", "AK"}, {"arizona", "AZ"}, {"arkansas", "AR"}, {"california", "CA"},
    {"colorado", "CO"}, {"connecticut", "CT"}, {"delaware", "DE"}, {"district of columbia", "DC"},
    {"florida", "FL"}, {"georgia", "GA"}, {"hawaii", "HI"}, {"idaho", "ID"}, {"illinois", "IL"},
    {"indiana", "IN"}, {"iowa", "IA"}, {"kansas", "KS"}, {"kentucky", "KY"}, {"louisiana", "LA"},
    {"maine", "ME"}, {"maryland", "MD"}, {"massachusetts", "MA"}, {"michigan", "MI"}, {"minnesota", "MN"},
    {"mississippi", "MS"}, {"missouri", "MO"}, {"montana", "MT"}, {"nebraska", "NE"}, {"nevada", "NV"},
    {"new hampshire", "NH"}, {"new jersey", "NJ"}, {"new mexico", "NM"}, {"new york", "NY"},
    {"north carolina", "NC"}, {"north dakota", "ND"}, {"ohio", "OH"}, {"oklahoma", "OK"}, {"oregon", "OR"},
    {"pennsylvania", "PA"}, {"rhode island", "RI"}, {"south carolina", "SC"}, {"south dakota", "SD"},
    {"tennessee", "TN"}, {"texas", "TX"}, {"utah", "UT"}, {"vermont", "VT"}, {"virginia", "VA"},
    {"washington", "WA"}, {"west virginia", "WV"}, {"wisconsin", "WI"}, {"wyoming", "WY"},
    {"puerto rico", "PR"}, {"guam", "GU"}, {"american samoa", "AS"}, {"virgin islands", "VI"},
    {"u.s. virgin islands", "VI"}, {"northern mariana islands", "MP"},
    {"alberta", "AB"}, {"british columbia", "BC"}, {"colombie-britannique", "BC"}, {"manitoba", "MB"},
    {"new brunswick", "NB"}, {"nouveau-brunswick", "NB"}, {"newfoundland and labrador", "NL"},
    {"newfoundland", "NL"}, {"terre-neuve-et-labrador", "NL"}, {"nova scotia", "NS"},
    {"nouvelle-\x90" "cosse", "NS"}, {"nouvelle-\x82" "cosse", "NS"}, {"ontario", "ON"},
    {"prince edward island", "PE"}, {"\x8e" "le-du-prince-\x90" "douard", "PE"}, {"quebec", "QC"},
    {"qu\x82" "bec", "QC"}, {"saskatchewan", "SK"}, {"northwest territories", "NT"},
    {"territoires du nord-ouest", "NT"}, {"nunavut", "NU"}, {"yukon", "YT"},
};

// Lower case as the table holds it: ASCII letters, and the capitals of code page 437 that
// the table's names begin with (É, Î) stand as they are there.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameRegionName(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char t = Lower(text[i]);
    if (t == '\x90' && name[i] == '\x82') t = '\x82';  // É written as é
    if (t != name[i]) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> WrapNote(const std::vector<std::string_view>& lines, size_t width) {
  std::vector<std::string> wrapped;
  for (std::string_view rest : lines) {
    // A line that fits stays as it is, blanks and all: the book's own notes come back alike.
    if (rest.size() <= width) {
      wrapped.emplace_back(rest);
      continue;
    }
    while (!rest.empty()) {
      size_t take = rest.size();
      if (take > width) {
        // The last blank within the line's width (one just after it ends the word there).
        const size_t blank = rest.substr(0, width + 1).rfind(' ');
        take = blank == std::string_view::npos || blank == 0 ? width : blank;
      }
      std::string_view piece = rest.substr(0, take);
      rest.remove_prefix(take);
      // The blanks where the line breaks go.
      if (!rest.empty())
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      wrapped.emplace_back(piece);
    }
  }
  // Empty lines at the end say nothing.
  while (!wrapped.empty() && wrapped.back().empty()) wrapped.pop_back();
  return wrapped;
}

bool NoteFitsAsItIs(const std::vector<std::string_view>& lines) {
  if (lines.size() > kNoteLines) return false;
  for (const std::string_view line : lines)
    if (line.size() > kNoteWidth) return false;
  return true;
}

std::string NoteBeyondFields(const std::vector<std::string_view>& lines, bool& hard_cut) {
  // Each line as the book has it, a code page 437 byte a character (a tab a blank).
  std::vector<std::string> book_lines(lines.size());
  std::vector<std::string_view> book_views;
  int64_t replaced = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    AppendAsCp437(book_lines[l], lines[l], Charset::Utf8, replaced);
    book_views.push_back(book_lines[l]);
  }
  hard_cut = false;
  if (NoteFitsAsItIs(book_views)) return {};
  size_t piece = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = book_lines[l];
    std::vector<std::string> pieces = WrapNote({line}, kNoteWidth);
    if (pieces.empty()) pieces.emplace_back();  // an empty line is a piece of its own
    size_t at = 0;
    for (const std::string& p : pieces) {
      at = line.find(p, at);
      if (piece++ == kNoteLines) {
        std::string rest(lines[l].substr(CharacterStart(lines[l], at)));
        for (size_t m = l + 1; m < lines.size(); ++m) {
          rest += '\n';
          rest += lines[m];
        }
        return rest;
      }
      hard_cut = p.size() == kNoteWidth && at + kNoteWidth < line.size() && line[at + kNoteWidth] != ' ';
      at += p.size();
    }
  }
  return {};
}

bool SetNoteFields(ContactRecord& record, const std::vector<std::string>& wrapped, ImportTally& tally) {
  static const ContactField* const kNoteFields[] = {ContactFieldNamed("Note1"), ContactFieldNamed("Note2"),
                                                    ContactFieldNamed("Note3"), ContactFieldNamed("Note4")};
  for (size_t i = 0; i < wrapped.size() && i < kNoteLines; ++i) SetFieldValue(record, *kNoteFields[i], wrapped[i], tally);
  if (wrapped.size() <= kNoteLines) return false;
  ++tally.cut_fields;
  tally.cut_field_contacts.Note(tally.current);
  if (tally.keep_losses) {
    std::string rest;
    for (size_t i = kNoteLines; i < wrapped.size(); ++i) rest += (rest.empty() ? "" : " ") + wrapped[i];
    tally.Lose("note cut", rest, true);
  }
  return true;
}

void SplitPersonName(std::string_view name, std::string_view& first, std::string_view& last) {
  name = Trimmed(name);
  if (const size_t comma = name.find(','); comma != std::string_view::npos) {
    last = Trimmed(name.substr(0, comma));
    first = Trimmed(name.substr(comma + 1));
    return;
  }
  const size_t space = name.rfind(' ');
  if (space == std::string_view::npos) {
    first = {};
    last = name;
    return;
  }
  first = Trimmed(name.substr(0, space));
  last = name.substr(space + 1);
}

bool IsPhoneNumberName(std::string_view name) {
  int digits = 0;
  for (const char c : name) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (std::string_view(" +-()./").find(c) == std::string_view::npos)
      return false;
  }
  return digits >= 3;
}

void SetRegion(ContactRecord& record, std::string_view region, ImportTally& tally) {
  static const ContactField& kState = *ContactFieldNamed("State");
  if (region.size() > kState.capacity) region = Trimmed(region);
  if (region.size() > kState.capacity) {
    for (const Region& r : kRegions)
      if (SameRegionName(region, r.name)) {
        SetFieldValue(record, kState, r.code, tally);
        return;
      }
    // Two letters of a name are no code (Nordrhein-Westfalen is no "No"): State is left
    // empty, and the card, where it is kept, holds the region.
    ++tally.long_regions;
    tally.long_region_contacts.Note(tally.current);
    tally.Lose("region with no two-letter code", region, true);
    region = {};
  }
  SetFieldValue(record, kState, region, tally);
}
