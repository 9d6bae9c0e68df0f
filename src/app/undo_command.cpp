#include "app/undo_command.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"
#include "db/book_change.h"
#include "interchange/undo_book.h"
#include "lookup/zip_database.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/run_time_error.h"

namespace {

// As qvl sync has it: the folder busy is a reason to try later, not a fault.
constexpr int kTemporaryFailure = 75;
constexpr const char* kBusyMessage = "Quorvel is running in this folder; try again later";

// 1204 as "1,204", as a person reads a count.
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace

int RunUndoCommand(const std::vector<std::string>& words) {
  UndoRequest request;
  std::string book_name = "personal";
  for (size_t i = 0; i < words.size(); ++i) {
    std::string name, value;
    bool has_value = false;
    SplitOptionWord(words[i], name, value, has_value);
    if (name == "--dry-run" && !has_value) {
      request.dry_run = true;
    } else if (name == "--book") {
      if (!has_value && i + 1 == words.size()) return UsageError("--book needs a value");
      if (!has_value) value = words[++i];
      if (value != "personal" && value != "business" && value != "misc")
        return UsageError("--book is personal, business or misc, not " + value);
      book_name = value;
    } else {
      return UsageError(name == "--dry-run" ? "--dry-run takes no value"
                        : !name.empty() && name[0] == '-' ? "unknown option " + name
                                                          : "undo takes no operand");
    }
  }
  if (!FileReadable(kZipDatabaseName)) return FileProblem(kNoZipDatabaseMessage);
  // The undo writes the book, so it holds the folder's lock, as the sync does.
  if (!TakeFolderLock()) {
    std::fprintf(stderr, "qvl: %s\n", kBusyMessage);
    return kTemporaryFailure;
  }
  if (const int code = SettleNamedBook(book_name, request.book)) return code;

  UndoOutcome outcome;
  if (!UndoBook(request, outcome)) return FileProblem("nothing to undo: " + outcome.nothing);
  for (const std::string& line : outcome.planned) std::printf("%s\n", line.c_str());
  std::fprintf(stderr, "%s %s: back to %s %s (was %s)\n", request.dry_run ? "dry run: undo" : "undo",
               PrintableText(request.book).c_str(), Grouped(outcome.contacts_now).c_str(),
               outcome.contacts_now == 1 ? "contact" : "contacts", Grouped(outcome.contacts_were).c_str());
  return 0;
}
