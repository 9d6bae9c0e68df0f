/*
 * Runs a text search over the current book in one scan and opens the chosen record. SearchRecords
 * hands BuildRecordList a filter and a progress callback, and the matching lines land in the list
 * file. SearchCommand then takes a lone match straight from that file or lets the user browse
 * several, erases the file and passes the line on for editing.
 */
#include "db/search.h"

#include "db/contact_record.h"
#include "db/record_browser.h"
#include "db/record_commands.h"
#include "db/record_store.h"
#include "db/search_rule.h"
#include "forms/prompts.h"
#include "platform/dos_file.h"
#include "screen/bars.h"
#include "text/text_helpers.h"

// count must be above zero. With 1000 records and shown at 0, record 95 gives (19000 + 1000) /
// 2000 = 10, the first percentage reported.
int SearchProgress(int64_t i, int64_t count, uint8_t& shown) {
  const int percent = static_cast<int>((i * 200 + count) / (count * 2));
  if (percent < shown + 10) return -1;
  shown = static_cast<uint8_t>(percent);
  return percent;
}

int64_t SearchProgressDue(int64_t count, uint8_t shown) {
  // round(100 i / count) >= next  <=>  200 i >= count (2 next - 1)
  const int64_t next = shown + 10;
  if (next > 100) return count + 1;
  // Adding 199 rounds the division up: 1000 records with shown at 0 give (19000 + 199) / 200 = 95,
  // where SearchProgress first answers.
  return (count * (2 * next - 1) + 199) / 200;
}

int32_t SearchRecords(const std::string& list_file, const std::string& search_text) {
  const std::string upper_text = UpperSearchText(search_text);
  uint8_t shown = 0;
  return BuildRecordList(
      list_file,
      [&](const ContactRecord& record) { return MatchesSearchText(record, upper_text); },
      [&](int64_t i, int64_t count) {
        if (i == 0) {
          ShowProgressBar("Searching...");
        } else {
          // Ten messages at most, however long the book.
          const int percent = SearchProgress(i, count, shown);
          if (percent >= 0)
            ShowProgressBar("Searching... (" + NumberText(percent) + "% complete)");
        }
        return SearchProgressDue(count, shown);
      });
}

void SearchCommand() {
  FillBackground();
  ShowTitleBar("Search for Records");
  ShowHelpBar("Partial name to match in first, last, company or country.  Case insensitive.");
  const std::string text = InputBox(5, 5, "Name (or part of one) to match?");
  if (text.empty()) return;
  const int32_t matches = SearchRecords(kListFileName, text);
  // A search without matches leaves its empty list until the next list or search.
  if (matches == 0) return;

  std::string line;
  int32_t result = 0;
  if (matches == 1) {
    DosFile list;
    FileOpenRead(list, kListFileName, kListRecordSize);
    ListRecord stored;
    FileReadRecord(list, stored.data());
    FileClose(list);
    line = ListRecordText(stored);
    // Lets the lone match pass the test for a choice below.
    result = 1;
  } else {
    BrowseRecordList(line, result);
  }
  FileErase(kListFileName);
  if (result <= 0) return;
  ShowProgressBar("Retrieving...");
  EditListedRecord(line);
}
