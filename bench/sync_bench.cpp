// qvl sync of a 10,000-contact book with a folder of 10,000 cards, against its baseline in
// the same run:
//   sync_bench WORK_DIR
// - a sync with nothing changed against listing the folder with the size and time of every
//   file plus one sequential read of the book (target: at most 1.5 times that);
// - a sync with one contact changed in the book against that baseline plus one durable
//   rewrite of the book and one durable card write;
// - peak memory of a first sync (every card read) and of a no-change sync, at 1,000 and
//   10,000 contacts and at 10,000 contacts whose cards carry a photo: it grows with the number
//   of contacts, not with the cards' sizes.
// Timings are medians of alternating runs of the operation and its baseline.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_person.h"
#include "bench_util.h"
#include "db/book_state.h"
#include "db/contact_record.h"
#include "sync/sync_book.h"
#include "interchange/vcard_writer.h"
#include "platform/headless_presenter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kContacts = 10000;

// Names in record order, from 500 companies.
ContactRecord Person(int i, const char* phone = "(217) 555-0100") {
  return BenchPerson(i, i, 500, phone);
}

void MakeBook(const std::string& name, int records) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) Die(name.c_str());
  for (int i = 0; i < records; ++i) {
    const ContactRecord r = Person(i);
    std::fwrite(&r, sizeof r, 1, f);
  }
  std::fclose(f);
}

// A folder of cards as a phone's server hands them out, each with a photo of photo_bytes.
void MakeCards(const std::string& folder, int count, size_t photo_bytes) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string photo;
  if (photo_bytes > 0) {
    photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
    for (size_t i = 0; i < photo_bytes; ++i) {
      photo += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 7 % 64];
      if (i % 74 == 73) photo += "\r\n ";
    }
    photo += "\r\n";
  }
  for (int i = 0; i < count; ++i) {
    std::string card;
    AppendVCard(Person(i), 2025, "", card);  // cards from elsewhere: no UID of this folder
    card.insert(card.size() - std::string("END:VCARD\r\n").size(), photo);
    const std::string name = folder + "/card" + std::to_string(i) + ".vcf";
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) Die(name.c_str());
    std::fwrite(card.data(), 1, card.size(), f);
    std::fclose(f);
  }
}

void WriteIni(const std::string& book) {
  FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) Die("qvl.ini");
  std::fprintf(ini, "QVLFILE=%s\r\nCURRENTFILE=%s\r\nNEXTNUMBER=%d\r\n", book.c_str(), book.c_str(), kContacts + 1);
  std::fclose(ini);
}

void Sync(const std::string& book, const std::string& folder) {
  SyncRequest request;
  request.book = book;
  request.folder = folder;
  SyncOutcome outcome;
  if (!SyncBook(request, outcome) || !outcome.conflicts.empty() || !outcome.problems.empty()) {
    std::fprintf(stderr, "sync: %s\n", outcome.stopped.c_str());
    std::exit(1);
  }
}

// The least a no-change sync can do: every file of the folder listed with its size and time,
// and the book read once.
void ListAndRead(const std::string& folder, const std::string& book) {
  ListFolderStamps(folder.c_str());
  const int fd = ::open(book.c_str(), O_RDONLY);
  std::vector<char> buf(kBuffer);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
}

// The card the first sync wrote for record 00001: its name carries the folder's id.
std::string CardOfFirstRecord(const std::string& folder) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("quorvel-") && name.ends_with("-00001.vcf")) return e.path().string();
  }
  Die("the card of record 00001");
}

// A durable rewrite: the book copied to a work file, flushed, renamed, the folder flushed;
// and one card written and flushed the same way.
void RewriteBookAndCard(const std::string& book, const std::string& folder) {
  CopyBytes(book.c_str(), "base.$$$");
  FsyncPath("base.$$$", O_RDONLY);
  if (::rename("base.$$$", "base.db") != 0) Die("rename");
  FsyncPath(".", O_RDONLY | O_DIRECTORY);
  const std::string card = CardOfFirstRecord(folder), work = "base-card.vcf";
  CopyBytes(card.c_str(), work.c_str());
  FsyncPath(work.c_str(), O_RDONLY);
  FsyncPath(".", O_RDONLY | O_DIRECTORY);
}

void SetPhone(const std::string& book, int index, const char* phone) {
  const ContactRecord r = Person(index, phone);
  FILE* f = std::fopen(book.c_str(), "r+b");
  if (!f) Die(book.c_str());
  std::fseek(f, static_cast<long>(index) * static_cast<long>(sizeof r), SEEK_SET);
  std::fwrite(&r, sizeof r, 1, f);
  std::fclose(f);
}

void Timings() {
  constexpr int kReps = 7;
  WriteIni("qvl.db");
  MakeBook("qvl.db", kContacts);
  fs::remove_all("cards");
  fs::create_directories("cards");
  Sync("qvl.db", "cards");  // the first sync writes the cards and the state
  std::printf("%-26s %8s %10s %12s %7s %8s\n", "operation", "contacts", "op ms", "baseline ms", "ratio", "target");
  std::vector<double> ops, bases;
  for (int i = 0; i < kReps; ++i) {
    bases.push_back(Ms([] { ListAndRead("cards", "qvl.db"); }));
    ops.push_back(Ms([] { Sync("qvl.db", "cards"); }));
  }
  double o = Median(ops), b = Median(bases);
  std::printf("%-26s %8d %10.1f %12.1f %7.2f %8.1f%s\n", "sync, nothing changed", kContacts, o, b, o / b, 1.5,
              o / b <= 1.5 ? "" : "  over");
  ops.clear();
  bases.clear();
  for (int i = 0; i < kReps; ++i) {
    bases.push_back(Ms([] {
      ListAndRead("cards", "qvl.db");
      RewriteBookAndCard("qvl.db", "cards");
    }));
    SetPhone("qvl.db", kContacts / 2, i % 2 == 0 ? "(217) 555-0111" : "(217) 555-0100");
    ops.push_back(Ms([] { Sync("qvl.db", "cards"); }));
  }
  o = Median(ops);
  b = Median(bases);
  std::printf("%-26s %8d %10.1f %12.1f %7.2f\n", "sync, one contact changed", kContacts, o, b, o / b);
}

struct PeakCase {
  const char* name;
  int contacts;
  size_t photo_bytes;
};
constexpr PeakCase kPeakCases[] = {
    {"1,000 cards", 1000, 0}, {"10,000 cards", 10000, 0}, {"10,000 cards, 16 kB photos", 10000, 16384}};

std::string FolderOf(const PeakCase& c) { return "peak-" + std::to_string(c.contacts) + "-" + std::to_string(c.photo_bytes); }

// One sync in a process of its own: "first" into an empty book, "again" with nothing changed.
int RunForPeak(const std::vector<std::string>& args) {
  if (args.size() != 3) return 2;
  UseHeadlessPresenter();
  CurrentBookTitle = kPersonalTitle;
  const std::string book = args[1] + ".db";
  WriteIni(book);
  CurrentBookFile = book;
  if (args[0] == "first") {
    fs::remove(book);
    fs::remove(args[1] + ".syn");
  }
  Sync(book, args[1]);
  return 0;
}

void Peaks(const std::string& self) {
  std::printf("\npeak resident size, kB (one process per sync)\n");
  std::printf("%-28s %12s %12s\n", "folder", "first sync", "no change");
  long plain_first = 0, plain_again = 0;
  for (const PeakCase& c : kPeakCases) {
    const std::string folder = FolderOf(c);
    MakeCards(folder, c.contacts, c.photo_bytes);
    const long first = PeakKb(self, {"first", folder, "x"});
    const long again = PeakKb(self, {"again", folder, "x"});
    std::printf("%-28s %12ld %12ld", c.name, first, again);
    if (c.photo_bytes == 0 && c.contacts == kContacts) {
      plain_first = first;
      plain_again = again;
    }
    if (c.photo_bytes > 0)
      std::printf("  (photos add %ld and %ld kB; the folder holds %ld kB more)", first - plain_first,
                  again - plain_again, static_cast<long>(c.photo_bytes) * c.contacts / 1024);
    std::printf("\n");
    fs::remove_all(folder);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return BenchMain(argc, argv,
                   {"sync_bench WORK_DIR", 1, RunForPeak,
                    [](const std::string& self, const std::vector<std::string>&) {
                      UseHeadlessPresenter();
                      CurrentBookTitle = kPersonalTitle;
                      CurrentBookFile = "qvl.db";
                      // The peak runs first: a child's peak counts what it shares of this
                      // process before it starts anew.
                      Peaks(self);
                      Timings();
                    }});
}
