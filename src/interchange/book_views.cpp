/*
 * Answers two questions about a book by running through all its records, each paired with its kept
 * card. ScanWithCards opens the cards, refreshes the current record's card and hands both to a
 * callback, which picks out mail addresses or writes the contact. The cards stay open until the
 * scan ends, because a callback may still need them to make a card.
 */
#include "interchange/book_views.h"

#include <vector>

#include "db/record_numbers.h"
#include "db/record_store.h"
#include "db/search_rule.h"
#include "interchange/cards_file.h"
#include "interchange/contact_text.h"
#include "interchange/mail_query.h"
#include "interchange/record_card.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "platform/clock.h"
#include "platform/run_time_error.h"

namespace {

// Calls visit for each record of book with the card kept beside it, brought up to date with
// the record (empty where none is kept).
template <class Visit>
void ScanWithCards(const std::string& book, std::string_view folder_id, Visit visit) {
  BookCards cards;
  std::string reason;
  if (!OpenBookCards(book, cards, reason)) RunTimeError(kDosReadError, "read " + reason);
  const int this_year = DosGetDate().year;
  // One buffer serves all records, so visit must copy what it wants to keep: the next record
  // clears it.
  std::string card;
  ScanBook(book, [&](const ContactRecord& record, int64_t, int64_t) {
    card.clear();
    // A record without a number, or with no kept card, leaves card empty; none is made for it
    // here.
    if (ShortLength(record.RecordNo) > 0 && FindCardEntry(cards, PackedRecordNumber(record.RecordNo)) != nullptr)
      AppendCardOfRecord(cards, record, this_year, folder_id, card);
    visit(record, card, cards, this_year);
  });
  CloseBookCards(cards);
}

// Empty text is not a number, so it goes to the search instead.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A number without its leading zeros: "00042" and "42" name one record.
std::string_view Unpadded(std::string_view number) {
  // All zeros become empty, so "0" and "000" still match each other.
  const size_t first = number.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : number.substr(first);
}

}  // namespace

std::string MailQueryOfBook(const std::string& book, std::string_view shown_book, std::string_view query,
                            int64_t& found) {
  std::vector<MailAddress> addresses;
  ScanWithCards(book, "", [&](const ContactRecord& record, const std::string& card, BookCards&, int) {
    FindMailAddresses(record, card, query, addresses);
  });
  // Counts addresses, not contacts.
  found = static_cast<int64_t>(addresses.size());
  return MailQueryAnswer(addresses, shown_book);
}

int64_t ShowContacts(const std::string& book, std::string_view text, bool vcard, std::string& out) {
  // A number names its record; the book's numbers are its counter's, zero-padded.
  const bool number = AllDigits(text);
  std::string cp437;
  int64_t replaced = 0;
  AppendAsCp437(cp437, text, Charset::Utf8, replaced);
  const std::string upper = UpperSearchText(cp437);
  // Only card output needs the folder id, so plain text does without fetching it.
  const std::string folder_id = vcard ? StoredFolderId() : std::string();
  int64_t shown = 0;
  ScanWithCards(book, folder_id, [&](const ContactRecord& record, const std::string& card, BookCards& cards,
                                     int this_year) {
    const std::string own = ShortText(record.RecordNo);
    // Numbers are compared as text, so their length cannot overflow anything. Text of digits alone
    // is never searched for in names or companies. Other text finds nothing if a character had to
    // be replaced on the way to CP437, since the altered text could match the wrong contacts.
    const bool named = number ? AllDigits(own) && Unpadded(own) == Unpadded(text)
                              : replaced == 0 && MatchesSearchText(record, upper);
    if (!named) return;
    // The separator goes before each contact but the first, so none trails the last.
    if (shown++ > 0) out += '\n';
    if (!vcard) {
      out += ContactText(record, card);
    } else if (!card.empty()) {
      out += card;
    } else {
      // No card is kept for this record, so one is made now, straight into out.
      AppendCardOfRecord(cards, record, this_year, folder_id, out);
    }
  });
  return shown;
}
