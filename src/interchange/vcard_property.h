#pragma once
// A vCard content line taken apart: its name, parameters and value, the value's parts with
// their escapes undone. The texts are kept from one line to the next, so that reading a big
// file reuses their memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Whether text holds upper_word, letters of any case.
bool HoldsWord(std::string_view text, std::string_view upper_word);
// Whether a content line's text before its colon names quoted-printable in its parameters, as
// the reader takes it: the line's value then runs on past a line ending in "=".
bool NamesQuotedPrintable(std::string_view before_colon);

// How a content line goes on over the physical lines that follow its first: a
// quoted-printable value after a line ending in "=" (the "=" dropped, the next line taken
// whole), any line after a line break followed by a blank or tab (the blank dropped). Whether
// the value is quoted-printable is asked of the first physical line, and only of a line that
// ends in "=". The reader of a file and the card rewrite both unfold by it, so that they see
// the same values.
enum class UnfoldStep { End, SoftBreak, Fold };
class ContentLineUnfolding {
 public:
  // first_line_size: the length of the first physical line, which stays at the start of the
  // line as it is put together.
  explicit ContentLineUnfolding(size_t first_line_size) : first_size_(first_line_size) {}
  // How so_far goes on when next_byte begins the next physical line (-1: there is none).
  UnfoldStep Next(std::string_view so_far, int next_byte) {
    if (next_byte < 0) return UnfoldStep::End;
    if (!so_far.empty() && so_far.back() == '=' && QuotedPrintable(so_far)) return UnfoldStep::SoftBreak;
    return next_byte == ' ' || next_byte == '\t' ? UnfoldStep::Fold : UnfoldStep::End;
  }
  // Appends the next physical line to joined as step (not End) says.
  static void Join(std::string& joined, std::string_view next_line, UnfoldStep step) {
    if (step == UnfoldStep::SoftBreak) {
      joined.pop_back();
      joined += next_line;
    } else {
      joined.append(next_line.substr(1));
    }
  }

 private:
  bool QuotedPrintable(std::string_view so_far);
  size_t first_size_;
  int qp_ = -1;  // not yet known
};

struct Property {
  // A parameter as the line gives it: its name in any case, "" for 2.1's bare type; its value
  // a piece of the line, or, where quotes stood inside it, put together in owned (read through
  // Value(): a view of owned would not survive the parameters' vector growing).
  struct Parameter {
    std::string_view key;
    std::string_view value;
    std::string owned;
    bool put_together = false;
    std::string_view Value() const { return put_together ? std::string_view(owned) : value; }
  };
  // Upper case, without its group: a piece of the line where it is written in capitals, as
  // mostly, or else of upper_name.
  std::string_view name;
  std::string upper_name;
  std::vector<Parameter> params;
  size_t param_count = 0;  // the first param_count of params are this line's
  std::string_view value;  // in the line, which outlives the property's use
  int64_t line = 0;

  std::span<const Parameter> Params() const { return {params.data(), param_count}; }
  // A parameter's value, key in capitals; empty when there is none. Asked of every value set,
  // and most lines have no parameters.
  std::string_view Param(std::string_view key) const;
  // Whether a type is given, as TYPE=a,b, TYPE="a,b", repeated TYPE= or 2.1's bare ;A;B.
  bool HasType(std::string_view type) const;
  // HasType of each of types at once, bit i for types[i]: a phone asks five of them.
  unsigned TypesGiven(std::span<const std::string_view> types) const;
  bool QuotedPrintable() const;
  bool Base64() const;
};

// Splits a content line into its name, parameters and value; false when it has no ":".
bool ParseProperty(std::string_view line, Property& p);
// The parameter at line[i], after its ";"; i ends on the ";" or ":" after it, or at the
// line's end. A quoted run of the value may hold ";" and ":", and its quotes are dropped.
// False for a quote that is not closed.
bool ParseParameter(std::string_view line, size_t& i, Property::Parameter& param);

void DecodeQuotedPrintable(std::string_view text, std::string& out);

// A value taken apart: its parts, escapes undone where there were any.
struct ValueParts {
  std::string text;          // the parts with their escapes undone, one after another
  std::vector<size_t> ends;  // where each part ends in text
  std::vector<std::string_view> parts;  // in text, or in the value itself when it had no escape
  std::string_view Part(size_t i) const { return i < parts.size() ? parts[i] : std::string_view(); }
};

// The parts of a structured value, split at every ";" that no backslash escapes, and each
// part's escapes undone; an unstructured value is one part. 2.1 escapes only ";"; a
// backslash before anything else is itself. The parts are valid while value and out are.
void SplitValue(std::string_view value, bool structured, bool old_escapes, ValueParts& out);

// Appends a TEXT value (vCard's and iCalendar's alike) with the escapes SplitValue undoes:
// backslash, semicolon and comma escaped, a line break as \n, a CR dropped, another control
// character but the tab "?", as the record would hold it.
void AppendEscapedText(std::string& out, std::string_view utf8);

// The lines of a text (CR LF, LF or CR between them), into lines.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines);
