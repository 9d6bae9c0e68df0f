#pragma once
// The rewriter behind RewriteVCard and RewriteVCardOfBook, shared by the files of its parts:
// finding the card's lines and putting it together again (vcard_rewrite.cpp), the passes of
// the record's fields (vcard_rewrite_fields.cpp), the book's own fields
// (vcard_rewrite_book.cpp) and the lines written anew (card_line_writing.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/contact_record.h"
#include "interchange/card_lines.h"
#include "interchange/sync_fields.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_rewrite.h"

// A code page 437 text as UTF-8.
std::string Utf8Text(std::string_view cp437);

// A text escaped for a value: the backslash, ";" and "," (one part of a structured value or
// a whole text), line breaks as \n: a CR LF of the card's own text as two, since the reader
// makes each a blank where a field holds one line. 2.1 escapes ";" alone, and its line breaks
// go quoted-printable.
void AppendValueEscaped(std::string& out, std::string_view utf8, bool old_escapes);

// Quoted-printable, for a 2.1 value with a line break.
void AppendQuotedPrintable(std::string& out, std::string_view utf8);

// The card's line being written anew: its group and parameters kept but those that said how
// the old value was written.
struct LineHead {
  std::string group;
  std::string params;  // each with its ";" before it
};
LineHead HeadOf(const CardLine& line, bool drop_all_params);

// One step of giving out a card in step with its record: a run of the card's bytes, the
// record's UID, its number and contact date, or a line end where the card's line had none;
// the UID and the book's fields written as the card writes values there (2.1's escapes).
struct BookFieldsStep {
  enum Kind : uint8_t { kCopy, kUid, kBookFields, kLineEnd } kind;
  bool old_escapes = false;
  size_t begin = 0, end = 0;  // of a run
};

// A plan's flags: the rules it was made by (a plan made by others is not followed), and how
// the card writes its lines.
inline constexpr uint32_t kPlanVersion = 1;
inline constexpr uint32_t kPlanVersionMask = 0xFF;
inline constexpr uint32_t kPlanLfLines = 1u << 8, kPlanOldEscapesAtUid = 1u << 9, kPlanOldEscapesAtEnd = 1u << 10;
// The card has a formatted name (FN) of its own, which a card given out in step keeps.
inline constexpr uint32_t kPlanNamesContact = 1u << 11;

// The card and how it writes its lines, which is all a card in step with its record needs
// to be given out with the book's own properties (vcard_rewrite_book.cpp): made for every
// card an export writes, so it holds nothing that a whole rewrite alone uses.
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
  // false where it would. lines: where the card's physical lines lie, where that is known.
  bool BookFieldsSteps(bool with_uid, std::vector<BookFieldsStep>& steps,
                       const std::vector<PhysicalLineAt>* lines = nullptr);
  bool LfLines() const { return eol_.size() == 1; }
  // BookFieldsSteps also looks for a formatted name of the card's own, as GiveFormattedName's
  // reading of the card would find it: NamesContact, where it is sure of it.
  void FindFormattedName() { finding_name_ = true; }
  bool NamesContact() const { return names_contact_ && names_sure_; }

 protected:
  void Emit(std::string& out, const LineHead& head, std::string_view name, std::string_view params,
            std::string_view value_utf8_escaped);
  std::string OneValue(std::string_view one);  // an unstructured value
  void GiveOut(const BookFieldsStep* steps, size_t count, std::string& out);
  void NoteFormattedName(size_t pos, size_t end, size_t next, std::string_view first, std::string_view name,
                         size_t name_end);

  std::string_view card_;
  const ContactRecord& record_;
  std::string_view folder_id_;
  bool old_escapes_ = false;
  std::string eol_ = "\r\n";
  bool finding_name_ = false, names_contact_ = false, names_sure_ = true;
};

class CardRewriter : public CardLineWriter {
 public:
  // With book_fields, the record's number, contact date and UID of folder_id go on the card too.
  CardRewriter(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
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
