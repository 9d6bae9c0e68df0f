// qvl birthdays, against its baselines in the same run:
//   birthdays_bench WORK_DIR
// - the list of the next 30 days over 100,000 contacts in the three books against one
//   sequential read of the three books (target: at most 2 times that);
// - a calendar folder with nothing changed, 10,000 contacts (11,000 events) in the three
//   books, against listing the folder with the size and time of every file plus one
//   sequential read of the books, as the sync's baseline is (target: at most 1.5 times that);
//   the ratio to the listing alone is shown beside it;
// - the same folder with one date changed, against that baseline plus one durable event
//   write.
// Timings are medians of alternating runs of the operation and its baseline.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_person.h"
#include "bench_util.h"
#include "interchange/birthday_list.h"
#include "interchange/calendar_folder.h"
#include "platform/headless_presenter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderId = "0123456789abcdef";
const std::vector<DatedBook> kBooks = {{"qvl.db", false}, {"qvlbus.db", true}, {"qvlmisc.db", false}};

// Birth dates spread over the year in the book's forms; every tenth has an important date.
ContactRecord Person(int i) {
  ContactRecord r = BenchPerson(i, (i * 7919) % 1000003, 5000);
  char date[16];
  const int month = i % 12 + 1, day = i / 12 % 28 + 1;
  if (i % 3 == 0)
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", month, day, 40 + i % 60);
  else if (i % 3 == 1)
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, 1940 + i % 80);
  else
    std::snprintf(date, sizeof date, "%02d/%02d", month, day);
  SetShortText(r.BirthDate, date);
  if (i % 10 == 0) SetShortText(r.OtherDate, "06/20/2010");
  return r;
}

void MakeBooks(int contacts) {
  for (size_t b = 0; b < kBooks.size(); ++b) {
    FILE* f = std::fopen(kBooks[b].file.c_str(), "wb");
    if (!f) Die(kBooks[b].file.c_str());
    for (int i = static_cast<int>(b); i < contacts; i += static_cast<int>(kBooks.size())) {
      const ContactRecord r = Person(i);
      std::fwrite(&r, sizeof r, 1, f);
    }
    std::fclose(f);
  }
}

void ReadBooks() {
  std::vector<char> buf(kBuffer);
  for (const DatedBook& b : kBooks) {
    const int fd = ::open(b.file.c_str(), O_RDONLY);
    if (fd < 0) Die(b.file.c_str());
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
  }
}

int64_t List() {
  const BirthdayListing listing = ListBirthdays(kBooks, DayNumber(2026, 12, 20), 30, 2026);
  if (listing.count == 0) Die("no dates listed");
  return listing.count;
}

CalendarFolderOutcome Calendar() {
  std::vector<std::string> problems;
  const std::vector<CalendarEvent> events = CalendarEventsOf(kBooks, 2026, kFolderId, problems);
  CalendarFolderRequest request;
  request.folder = "cal";
  request.folder_id = kFolderId;
  request.stamp = "20261220T120000Z";
  CalendarFolderOutcome outcome;
  if (!UpdateCalendarFolder(request, events, outcome) || !outcome.problems.empty()) Die("calendar");
  return outcome;
}

void SetBirthDate(int i, const char* date) {
  ContactRecord r = Person(i);
  SetShortText(r.BirthDate, date);
  const DatedBook& book = kBooks[static_cast<size_t>(i) % kBooks.size()];
  FILE* f = std::fopen(book.file.c_str(), "r+b");
  if (!f) Die(book.file.c_str());
  std::fseek(f, static_cast<long>(i / static_cast<int>(kBooks.size())) * static_cast<long>(sizeof r), SEEK_SET);
  std::fwrite(&r, sizeof r, 1, f);
  std::fclose(f);
}

void Report(const char* what, int contacts, const std::vector<double>& ops, const std::vector<double>& bases,
            double target) {
  const double o = Median(ops), b = Median(bases);
  std::printf("%-34s %8d %10.1f %12.1f %7.2f", what, contacts, o, b, o / b);
  if (target > 0) std::printf(" %8.1f%s", target, o / b <= target ? "" : "  over");
  std::printf("\n");
}

void Run() {
  constexpr int kReps = 7;
  std::printf("%-34s %8s %10s %12s %7s %8s\n", "operation", "contacts", "op ms", "baseline ms", "ratio", "target");
  MakeBooks(100000);
  std::vector<double> ops, bases, listings;
  for (int i = 0; i < kReps; ++i) {
    bases.push_back(Ms(ReadBooks));
    ops.push_back(Ms([] { List(); }));
  }
  Report("list, next 30 days", 100000, ops, bases, 2.0);

  constexpr int kCalendarContacts = 10000;
  MakeBooks(kCalendarContacts);
  fs::remove_all("cal");
  fs::create_directories("cal");
  Calendar();
  ops.clear();
  bases.clear();
  for (int i = 0; i < kReps; ++i) {
    listings.push_back(Ms([] { ListFolderStamps("cal"); }));
    bases.push_back(Ms([] {
      ListFolderStamps("cal");
      ReadBooks();
    }));
    ops.push_back(Ms([] {
      if (Calendar().unchanged == 0) Die("the calendar changed");
    }));
  }
  Report("calendar folder, nothing changed", kCalendarContacts, ops, bases, 1.5);
  Report("  the same, to listing the folder", kCalendarContacts, ops, listings, 0);
  ops.clear();
  bases.clear();
  for (int i = 0; i < kReps; ++i) {
    bases.push_back(Ms([] {
      ListFolderStamps("cal");
      ReadBooks();
      CopyBytes("cal/quorvel-0123456789abcdef-00001-birthday.ics", "base.ics");
      FsyncPath("base.ics", O_RDONLY);
      FsyncPath(".", O_RDONLY | O_DIRECTORY);
    }));
    SetBirthDate(kCalendarContacts / 2, i % 2 == 0 ? "07/04/1976" : "07/05/1976");
    ops.push_back(Ms([] {
      if (Calendar().changed != 1) Die("not one event changed");
    }));
  }
  Report("calendar folder, one date changed", kCalendarContacts, ops, bases, 0);
}

}  // namespace

int main(int argc, char** argv) {
  return BenchMain(argc, argv, {"birthdays_bench WORK_DIR", 1, nullptr, [](const std::string&, const std::vector<std::string>&) {
                                  UseHeadlessPresenter();
                                  Run();
                                }});
}
