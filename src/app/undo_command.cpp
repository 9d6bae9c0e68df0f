/*
 * Carries out the undo command: UndoBook does the work, and its outcome is told as planned lines
 * on standard output and one summary line on standard error.
 */
#include "app/undo_command.h"

#include <cstdio>

#include "app/undo_book.h"
#include "platform/run_time_error.h"

namespace {

// 1204 as "1,204", as a person reads a count.
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left: for 1204 that is at i = 1,
    // before "204".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace

int RunUndoCommand(const CommandRequest& request) {
  UndoOutcome outcome;
  if (!UndoBook({request.book, request.dry_run}, outcome)) return FileProblem("nothing to undo: " + outcome.nothing);
  for (const std::string& line : outcome.planned) std::printf("%s\n", line.c_str());
  std::fprintf(stderr, "%s %s: back to %s %s (was %s)\n", request.dry_run ? "dry run: undo" : "undo",
               PrintableText(request.book).c_str(), Grouped(outcome.contacts_now).c_str(),
               outcome.contacts_now == 1 ? "contact" : "contacts", Grouped(outcome.contacts_were).c_str());
  return 0;
}
