/*
 * Lists the dates that fall in a span of days, or writes every date as calendar events.
 * CheckBirthdaysOptions runs before the folder is prepared, and RunBirthdaysCommand relies on it:
 * the number of days parses, and at most one of --ics and --calendar is set. The run settles which
 * books to read and then either prints a listing or gets the folder's id, builds the events from
 * it and hands them to the writer of one file or of a folder. Listings, plans and a calendar for
 * "-" go to standard output, while summaries and problems go to stderr.
 */
#include "app/birthdays_command.h"

#include <cstdio>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/own_files.h"
#include "interchange/birthday_list.h"
#include "interchange/calendar_folder.h"
#include "interchange/calendar_write.h"
#include "interchange/ical_writer.h"
#include "interchange/record_uid.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/run_time_error.h"
#include "text/book_dates.h"
#include "text/text_helpers.h"

namespace {

constexpr const char* kStandardOutput = "(standard output)";
// Six digits long, which is why CheckBirthdaysOptions lets --days have up to six characters.
constexpr int64_t kMostDays = 100000;

// Takes a day number, so a caller can reckon in whole days and leave month and year ends to
// DateOfDayNumber.
std::string DateText(int64_t day) {
  const BookDate d = DateOfDayNumber(day);
  return TwoDigits(d.month) + "/" + TwoDigits(d.day) + "/" + std::to_string(d.year);
}

// std::stoll throws on text that is no number, so this may run only after CheckBirthdaysOptions
// has passed the request. The 30 is the default that the help of --days tells.
int64_t Days(const CommandRequest& request) { return request.days.empty() ? 30 : std::stoll(request.days); }

// The books the dates are read from: the one --book names, made ready by the command line,
// or all three.
std::vector<DatedBook> DatedBooks(const CommandRequest& request) {
  // BookNamed's result is used without a test: --book takes only names BookNamed knows, and none
  // given means "personal". PrepareFolder has put the file in request.book.
  if (!request.all_books) return {{request.book, BookNamed(BookNameOf(request))->business_order}};
  std::vector<DatedBook> books;
  // request.book holds one file only, so the three names come from the settings. Each book takes
  // its own order rule along, since the current book's rule would not fit all of them.
  for (const Book& b : kBooks) books.push_back({IniReadString(b.key, kIniFileName), b.business_order});
  return books;
}

std::string BookNames(const std::vector<DatedBook>& books) {
  std::string names;
  for (const DatedBook& b : books) names += (names.empty() ? "" : ", ") + PrintableText(b.file);
  return names;
}

// The events' UIDs carry the folder's id. A folder without one yet makes it, which writes
// qvl.ini under the lock; beside a running copy, which holds the lock, that waits.
int EventFolderId(bool dry_run, std::string& id) {
  id = StoredFolderId();
  if (!id.empty()) return 0;
  // This comes before the lock, so a dry run makes no id and also works beside a running copy.
  if (dry_run) {
    id = std::string(16, '0');  // the names a dry run shows carry no id yet
    return 0;
  }
  // The command's row asks for no lock, so it is taken here, just for the run that has to make the
  // id.
  if (!TakeFolderLock())
    return FileProblem("Quorvel runs in this folder, which has no id for the events' UIDs yet; try again once it ends");
  id = FolderId();
  return 0;
}

// The whole calendar is put together in memory before the destination is looked at, so a refused
// destination has had nothing written to it.
int WriteIcs(const CommandRequest& request, const std::vector<DatedBook>& books,
             const std::vector<CalendarEvent>& events, const std::string& stamp) {
  std::string text;
  AppendCalendarStart(text);
  for (const CalendarEvent& e : events) AppendCalendarEvent(e, stamp, text);
  AppendCalendarEnd(text);
  std::string problem;
  if (request.ics == "-") {
    DosFile out;
    FileAttachStandardOutput(out, kStandardOutput);
    // Standard output sent to a book (>> qvl.db) would write into what is read.
    for (const DatedBook& b : books)
      if (FileIsOpenAs(out, b.file))
        return FileProblem(std::string(kStandardOutput) + ": is " + b.file + ", which the calendar would overwrite");
    // Reached only once the loop has compared the output with every book read; writing earlier
    // could change a book before the refusal.
    TextWrite(out, text);
    FileClose(out);
  } else if (const OwnFileMatch own = OwnFileAt(request.ics, books[0].file); own.kind != OwnFile::None) {
    return FileProblem(request.ics + ": is " + own.name + ", which the calendar would overwrite");
  } else if (!ReplaceCalendarFile(request.ics, text, problem)) {
    return FileProblem(request.ics + ": " + problem);
  }
  // Said on stderr because standard output may be carrying the calendar itself.
  std::fprintf(stderr, "wrote %s to %s from %s\n", Counted(static_cast<int64_t>(events.size()), "event", "events").c_str(),
               request.ics == "-" ? kStandardOutput : PrintableText(request.ics).c_str(), BookNames(books).c_str());
  return 0;
}

int WriteCalendarFolder(const CommandRequest& command, const std::vector<CalendarEvent>& events,
                        const std::string& folder_id, const std::string& stamp) {
  CalendarFolderRequest request;
  request.folder = command.calendar;
  request.dry_run = command.dry_run;
  request.stamp = stamp;
  request.folder_id = folder_id;
  CalendarFolderOutcome outcome;
  // False means the update stopped as a whole, and outcome.stopped says why. Problems that did not
  // stop it are in outcome.problems, told below after the plan.
  if (!UpdateCalendarFolder(request, events, outcome)) return FileProblem(outcome.stopped);
  if (request.dry_run)
    for (const std::string& line : outcome.planned) std::printf("%s\n", line.c_str());
  for (const std::string& line : outcome.problems) std::fprintf(stderr, "qvl: %s\n", line.c_str());
  std::fprintf(stderr, "%scalendar %s: %lld added, %lld changed, %lld removed, %lld unchanged\n",
               request.dry_run ? "dry run: " : "", PrintableText(request.folder).c_str(),
               static_cast<long long>(outcome.added), static_cast<long long>(outcome.changed),
               static_cast<long long>(outcome.removed), static_cast<long long>(outcome.unchanged));
  // A problem makes the exit code 1 even though the counts above may show that other events were
  // dealt with.
  return outcome.problems.empty() ? 0 : 1;
}

}  // namespace

int CheckBirthdaysOptions(CommandRequest& request) {
  const bool listing = request.ics.empty() && request.calendar.empty();
  if (request.all_books && !request.book_name.empty()) return UsageError("--book or --all-books, not both");
  if (!request.ics.empty() && !request.calendar.empty()) return UsageError("--ics or --calendar, not both");
  if (!listing && (!request.days.empty() || !request.from.empty()))
    return UsageError("--days and --from choose the days listed; a calendar holds every date");
  if (request.dry_run && request.calendar.empty()) return UsageError("--dry-run goes with --calendar");
  const std::string& days = request.days;
  // The order matters: length and digits are tested first, so std::stoll sees one to six digits
  // and cannot throw. "000030" passes as 30, "0" and "100001" fail the range, and "-5" fails on
  // its sign.
  if (!days.empty() && (days.size() > 6 || days.find_first_not_of("0123456789") != std::string::npos ||
                        std::stoll(days) < 1 || std::stoll(days) > kMostDays))
    return UsageError("--days is a number of days from 1 to " + std::to_string(kMostDays) + ", not " + days);
  // Read only to test it; the request keeps the text, and the run reads it again.
  BookDate from;
  if (!request.from.empty() && !ReadBookDate(request.from, DosGetDate().year, from))
    return UsageError("--from is a date (MM/DD/YYYY, YYYY-MM-DD, MM/DD), not " + request.from);
  // Cuts slashes off the end of the name in the request itself, so "cal/" reaches the run as
  // "cal". A relative name counts from the qvl folder, which has been entered by then.
  return request.calendar.empty() ? 0 : CheckFolderNamed(request.calendar);
}

int RunBirthdaysCommand(const CommandRequest& request) {
  const DosDate today = DosGetDate();
  const std::vector<DatedBook> books = DatedBooks(request);
  if (request.ics.empty() && request.calendar.empty()) {
    int64_t first_day = DayNumber(today.year, today.month, today.day);
    BookDate from;
    // A date without a year falls in the current one: with --from 03/05 in 2025 the list starts on
    // 03/05/2025.
    if (ReadBookDate(request.from, today.year, from))
      first_day = DayNumber(from.year == kNoYear ? today.year : from.year, from.month, from.day);
    const int64_t days = Days(request);
    const BirthdayListing list = ListBirthdays(books, first_day, days, today.year);
    for (const std::string& line : list.unreadable) std::fprintf(stderr, "qvl: %s\n", line.c_str());
    std::fputs(list.lines.c_str(), stdout);
    // The first day counts as one of the days, hence the - 1: 30 days from 03/01 end on 03/30.
    std::fprintf(stderr, "%s from %s to %s in %s\n", Counted(list.count, "date", "dates").c_str(),
                 DateText(first_day).c_str(), DateText(first_day + days - 1).c_str(), BookNames(books).c_str());
    // None is exit 1, as search has it.
    return list.count > 0 ? 0 : 1;
  }
  std::string folder_id;
  // The id has to be known before the events are built, as their UIDs carry it. A nonzero code has
  // already been reported.
  if (const int code = EventFolderId(request.dry_run, folder_id)) return code;
  std::vector<std::string> problems;
  const std::vector<CalendarEvent> events = CalendarEventsOf(books, today.year, folder_id, problems);
  // These are told but leave the exit code alone; the writer below decides it.
  for (const std::string& line : problems) std::fprintf(stderr, "qvl: %s\n", line.c_str());
  // Taken once, so all events of a run bear the same stamp.
  const std::string stamp = CalendarStamp(UnixSecondsNow());
  return request.ics.empty() ? WriteCalendarFolder(request, events, folder_id, stamp)
                             : WriteIcs(request, books, events, stamp);
}
