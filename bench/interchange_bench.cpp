// Export, import and search of a book, each against its baseline in the same run:
//   interchange_bench WORK_DIR
// - ExportBook (vCard, CSV) of a 100,000-contact book against a sequential read of the book
//   plus one durable write of the bytes the export writes;
// - ImportContacts of those 100,000 contacts into an empty book against a sequential read of
//   the file plus one durable write of the book it makes (work file to disk, renamed, folder
//   to disk);
// - the CSV import of them into a book of 100,000 other contacts, and into the book they came
//   from (every contact already there), against a read of the file and the book plus one
//   durable write of both books' records: what a plain merge of the two would cost;
// - peak memory of export, search and import at 1,000 and 100,000 contacts, one fresh process
//   each: export and search stay flat, import holds the new records and no more;
// - the cards kept beside the records: an import of 100,000 cards as a phone writes them (each
//   holding more than its record, so each is kept), and of 100,000 rows of an Outlook CSV
//   whose every row keeps a card, against the same import keeping none, in time and in peak
//   memory, and the export of the book that keeps them at 1,000, 10,000 and 100,000 contacts
//   (alone: interchange_bench --cards-export WORK_DIR).
// Timings are medians of alternating runs of the operation and its baseline.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bench_person.h"
#include "bench_util.h"
#include "db/book_state.h"
#include "db/contact_record.h"
#include "db/own_files.h"
#include "interchange/export_book.h"
#include "interchange/import_book.h"
#include "interchange/search_book.h"
#include "platform/dos_file.h"
#include "platform/headless_presenter.h"

namespace fs = std::filesystem;

namespace {

// Names out of record order (a prime stride), from 5,000 companies.
ContactRecord Person(int i) { return BenchPerson(i, (i * 7919) % 1000003, 5000); }

void MakeBook(const char* name, int records, int first = 0) {
  FILE* f = std::fopen(name, "wb");
  if (!f) Die(name);
  for (int i = first; i < first + records; ++i) {
    const ContactRecord r = Person(i);
    std::fwrite(&r, sizeof r, 1, f);
  }
  std::fclose(f);
}

void WriteIni() {
  FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) Die("qvl.ini");
  std::fputs("QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\n", ini);
  std::fclose(ini);
}

// The least a transfer costs: every byte of from read in order, bytes bytes written to a new
// file that reaches the disk and takes its name in one step.
void ReadAndWriteDurably(std::initializer_list<const char*> from, int64_t bytes) {
  std::vector<char> buf(kBuffer, 'x');
  for (const char* file : from) {
    const int in = ::open(file, O_RDONLY);
    if (in < 0) Die(file);
    while (::read(in, buf.data(), buf.size()) > 0) {
    }
    ::close(in);
  }
  const int out = ::open("base.$$$", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) Die("base");
  for (int64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, kBuffer));
    if (::write(out, buf.data(), n) != static_cast<ssize_t>(n)) Die("base write");
    left -= static_cast<int64_t>(n);
  }
  if (::fsync(out) != 0 || ::close(out) != 0) Die("base close");
  if (::rename("base.$$$", "base.out") != 0) Die("rename");
  FsyncPath(".", O_RDONLY | O_DIRECTORY);
}

void Export(const char* book, ContactFormat format, const char* file) {
  DosFile out;
  std::string reason;
  if (!FileTryCreateOutput(out, file, reason)) Die(file);
  ExportBook(book, format, out);
  FileClose(out);
}

// A book and its cards gone, for an import into a new book.
void FreshBook(const char* book) {
  std::remove(book);
  std::remove(CardsFileName(book).c_str());
}

void Import(const char* file, ContactFormat format, const char* book, bool keep_cards = true) {
  DosFile in;
  std::string reason;
  if (!FileTryOpenInput(in, file, reason)) Die(file);
  LineInput lines = LinesOfFile(in);
  ImportSummary summary;
  ReadError error;
  ImportOptions options;
  options.keep_cards = keep_cards;
  if (!ImportContacts(lines, format, book, summary, error, options)) Die("import");
  FileTryClose(in);
}

int64_t SizeOf(const char* file) { return static_cast<int64_t>(fs::file_size(file)); }

// Contact i as a phone writes it: its fields, and two e-mail addresses, a labelled third phone,
// a web page and a nickname, which its record cannot hold.
void MakePhoneCards(const char* name, int records) {
  FILE* f = std::fopen(name, "wb");
  if (!f) Die(name);
  for (int i = 0; i < records; ++i) {
    const ContactRecord r = Person(i);
    const std::string last = ShortText(r.Last);
    std::fprintf(f,
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nN:%s;Alexandra;;;\r\nFN:Alexandra %s\r\n"
                 "NICKNAME:Alex\r\nORG:%s\r\nEMAIL;type=INTERNET;type=HOME;type=pref:alex%d@example.com\r\n"
                 "EMAIL;type=INTERNET;type=WORK:a.%s@company.example\r\nTEL;type=CELL;type=VOICE;type=pref:"
                 "(217) 555-0100\r\nTEL;type=HOME;type=VOICE:(217) 555-0199\r\nitem1.TEL:(217) 555-0142\r\n"
                 "item1.X-ABLabel:_$!<Other>!$_\r\nADR;type=HOME;type=pref:;;1234 North Springfield Avenue;"
                 "Springfield;IL;62701-1234;USA\r\nURL;type=HOME:https://alex%d.example.com/\r\n"
                 "NOTE:Met at the spring fair; prefers calls after six.\r\nBDAY:1970-04-15\r\nUID:%08x-phone\r\n"
                 "END:VCARD\r\n",
                 last.c_str(), last.c_str(), ShortText(r.Company).c_str(), i, last.c_str(), i, i);
  }
  std::fclose(f);
}

// Contact i as Outlook exports it: its fields, a home address beside the business one, three
// phones, two e-mail addresses, a web page, groups, a job title and Outlook's defaults: each row
// keeps a card.
void MakeOutlookCsv(const char* name, int records) {
  FILE* f = std::fopen(name, "wb");
  if (!f) Die(name);
  std::fputs("First Name,Last Name,Company,Job Title,Business Street,Business City,Business State,"
             "Business Postal Code,Home Street,Home City,Home State,Home Postal Code,Business Phone,Home Phone,"
             "Mobile Phone,E-mail Address,E-mail Type,E-mail 2 Address,Categories,Gender,Priority,Sensitivity,"
             "Notes,Web Page\r\n",
             f);
  for (int i = 0; i < records; ++i) {
    const ContactRecord r = Person(i);
    const std::string last = ShortText(r.Last);
    std::fprintf(f,
                 "Alexandra,%s,\"%s\",Buyer,1234 North Springfield Avenue,Springfield,IL,62701,%d Elm St,Peoria,IL,61602,"
                 "(217) 555-0100,(309) 555-0199,(217) 555-0142,alex%d@example.com,SMTP,a.%s@company.example,"
                 "Customers;Friends,Unspecified,Normal,Normal,Met at the spring fair,https://alex%d.example.com/\r\n",
                 last.c_str(), ShortText(r.Company).c_str(), i % 900 + 100, i, last.c_str(), i);
  }
  std::fclose(f);
}

// The import of a phone's cards and of an Outlook CSV keeping them beside the records, against
// the same keeping none.
// own: with qvl's own export of the 100,000 contacts too.
void CardTimings(int records, int reps, bool own) {
  MakePhoneCards("phone.vcf", records);
  // qvl's own export, whose cards hold nothing more and are looked at only, a phone's cards,
  // each of which is kept, and an Outlook CSV, each of whose rows keeps one.
  MakeOutlookCsv("outlook.csv", records);
  for (const auto& [name, file] : {std::pair{"import own, cards kept", "book.vcf"},
                                   std::pair{"import phone, kept", "phone.vcf"},
                                   std::pair{"import Outlook, kept", "outlook.csv"}}) {
    if (!own && std::string_view(file) == "book.vcf") continue;
    const ContactFormat format = FormatForFileName(file);
    std::vector<double> kept, none;
    for (int i = 0; i < reps; ++i) {
      none.push_back(Ms([&] {
        FreshBook("phones.db");
        Import(file, format, "phones.db", false);
      }));
      kept.push_back(Ms([&] {
        FreshBook("phones.db");
        Import(file, format, "phones.db", true);
      }));
    }
    const double k = Median(kept), n = Median(none);
    std::printf("%-22s %8d %10.1f %12.1f %7.2f %8.1f%s  (baseline: the import keeping none)\n", name, records, k, n,
                k / n, 1.5, k / n <= 1.5 ? "" : "  over");
  }
}

// The export of a book whose every contact keeps its card, against its baseline, at each size:
// the cards lie in import order, which is not the book's.
void CardExportTimings(int reps) {
  for (const int records : {1000, 10000, 100000}) {
    MakePhoneCards("phone.vcf", records);
    FreshBook("phones.db");
    Import("phone.vcf", ContactFormat::VCard, "phones.db", true);
    Export("phones.db", ContactFormat::VCard, "phones-out.vcf");
    const int64_t bytes = SizeOf("phones-out.vcf");
    std::vector<double> ops, bases;
    for (int i = 0; i < reps; ++i) {
      bases.push_back(Ms([&] { ReadAndWriteDurably({"phones.db"}, bytes); }));
      ops.push_back(Ms([&] { Export("phones.db", ContactFormat::VCard, "phones-out.vcf"); }));
    }
    const double o = Median(ops), b = Median(bases);
    std::printf("%-22s %8d %10.1f %12.1f %7.2f %8.1f%s\n", "export, cards kept", records, o, b, o / b, 2.0,
                o / b <= 2.0 ? "" : "  over");
  }
}

void Search(const char* book) {
  DosFile out;
  std::string reason;
  if (!FileTryCreateOutput(out, "found.txt", reason)) Die("found.txt");
  SearchBook(book, "company 42", false, out);
  FileClose(out);
}

void Timings() {
  constexpr int kRecords = 100000;
  constexpr int kReps = 7;
  MakeBook("qvl.db", kRecords);
  WriteIni();
  std::printf("%-22s %8s %10s %12s %7s %8s\n", "operation", "contacts", "op ms", "baseline ms", "ratio",
              "target");
  struct Case {
    const char* name;
    ContactFormat format;
    const char* file;
    double target = 2.0;
  };
  for (const Case& c : {Case{"export vCard", ContactFormat::VCard, "book.vcf"},
                        Case{"export CSV", ContactFormat::Csv, "book.csv"}}) {
    Export("qvl.db", c.format, c.file);
    const int64_t bytes = SizeOf(c.file);
    std::vector<double> ops, bases;
    for (int i = 0; i < kReps; ++i) {
      bases.push_back(Ms([&] { ReadAndWriteDurably({"qvl.db"}, bytes); }));
      ops.push_back(Ms([&] { Export("qvl.db", c.format, c.file); }));
    }
    const double o = Median(ops), b = Median(bases);
    std::printf("%-22s %8d %10.1f %12.1f %7.2f %8.1f%s\n", c.name, kRecords, o, b, o / b, c.target,
                o / b <= c.target ? "" : "  over");
  }
  // A card takes more parsing than a row: its target is looser.
  for (const Case& c : {Case{"import vCard", ContactFormat::VCard, "book.vcf", 3.0},
                        Case{"import CSV", ContactFormat::Csv, "book.csv", 2.0}}) {
    std::vector<double> ops, bases;
    for (int i = 0; i < kReps; ++i) {
      bases.push_back(Ms([&] { ReadAndWriteDurably({c.file}, SizeOf("qvl.db")); }));
      FreshBook("copy.db");
      ops.push_back(Ms([&] { Import(c.file, c.format, "copy.db"); }));
    }
    const double o = Median(ops), b = Median(bases);
    std::printf("%-22s %8d %10.1f %12.1f %7.2f %8.1f%s\n", c.name, kRecords, o, b, o / b, c.target,
                o / b <= c.target ? "" : "  over");
  }
  // Into a full book: the import reads it, looks for each contact among its records, and
  // merges.
  MakeBook("others.db", kRecords, kRecords);
  for (const Case& c : {Case{"import CSV, 100k others", ContactFormat::Csv, "others.db"},
                        Case{"import CSV, all there", ContactFormat::Csv, "qvl.db"}}) {
    std::vector<double> ops, bases;
    for (int i = 0; i < kReps; ++i) {
      bases.push_back(Ms([&] { ReadAndWriteDurably({"book.csv", c.file}, 2 * SizeOf("qvl.db")); }));
      FreshBook("copy.db");
      fs::copy_file(c.file, "copy.db", fs::copy_options::overwrite_existing);
      ops.push_back(Ms([&] { Import("book.csv", c.format, "copy.db"); }));
    }
    const double o = Median(ops), b = Median(bases);
    std::printf("%-22s %8d %10.1f %12.1f %7.2f %8.1f%s\n", c.name, kRecords, o, b, o / b, c.target,
                o / b <= c.target ? "" : "  over");
  }
  CardTimings(10000, kReps, false);
  CardTimings(kRecords, kReps, true);
  CardExportTimings(kReps);
}

const char* kPeakOps[] = {"(process only)", "export vCard", "search", "import vCard", "import phone, none kept",
                          "import phone, kept", "export, cards kept", "import Outlook, none", "import Outlook, kept"};

// One operation in a process of its own, so that its peak resident size is its own.
int RunForPeak(const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const std::string& name = args[0];
  const int records = std::atoi(args[1].c_str());
  UseHeadlessPresenter();
  CurrentBookTitle = kPersonalTitle;
  const std::string book = "peak" + std::to_string(records) + ".db";
  const std::string cards = "peak" + std::to_string(records) + ".vcf";
  if (name == "export vCard") Export(book.c_str(), ContactFormat::VCard, "peak-out.vcf");
  if (name == "search") Search(book.c_str());
  FreshBook("peak-copy.db");
  if (name == "import vCard") Import(cards.c_str(), ContactFormat::VCard, "peak-copy.db");
  const std::string phone = "peak-phone" + std::to_string(records) + ".vcf";
  if (name == "import phone, none kept") Import(phone.c_str(), ContactFormat::VCard, "peak-copy.db", false);
  if (name == "import phone, kept") Import(phone.c_str(), ContactFormat::VCard, "peak-copy.db", true);
  const std::string outlook = "peak-outlook" + std::to_string(records) + ".csv";
  if (name == "import Outlook, none") Import(outlook.c_str(), ContactFormat::Csv, "peak-copy.db", false);
  if (name == "import Outlook, kept") Import(outlook.c_str(), ContactFormat::Csv, "peak-copy.db", true);
  if (name == "export, cards kept") Export(("peak-phones" + std::to_string(records) + ".db").c_str(), ContactFormat::VCard,
                                           "peak-out.vcf");
  // Not among the peaks: a CSV import alone, for a profiler, of peakN.csv made beforehand.
  if (name == "import CSV") Import(("peak" + std::to_string(records) + ".csv").c_str(), ContactFormat::Csv, "peak-copy.db");
  return 0;
}

void Peaks(const std::string& self) {
  std::printf("\npeak resident size, kB (one process per operation)\n");
  std::printf("%-22s %10s %10s %10s\n", "operation", "1,000", "100,000", "growth");
  for (int records : {1000, 100000}) {
    const std::string book = "peak" + std::to_string(records) + ".db";
    const std::string cards = "peak" + std::to_string(records) + ".vcf";
    MakeBook(book.c_str(), records);
    Export(book.c_str(), ContactFormat::VCard, cards.c_str());
    const std::string phone = "peak-phone" + std::to_string(records) + ".vcf";
    MakePhoneCards(phone.c_str(), records);
    MakeOutlookCsv(("peak-outlook" + std::to_string(records) + ".csv").c_str(), records);
    const std::string phones = "peak-phones" + std::to_string(records) + ".db";
    FreshBook(phones.c_str());
    Import(phone.c_str(), ContactFormat::VCard, phones.c_str());
  }
  const long records_kb = 99000L * static_cast<long>(kContactRecordSize) / 1024;
  long none_kept = 0, outlook_none = 0;
  for (const char* op : kPeakOps) {
    const long small = PeakKb(self, {op, "1000"}), large = PeakKb(self, {op, "100000"});
    const long growth = large - small;
    const bool import = std::string(op).rfind("import", 0) == 0;
    std::printf("%-22s %10ld %10ld %10ld", op, small, large, growth);
    if (std::string(op) == "import phone, none kept") none_kept = large;
    if (std::string(op) == "import Outlook, none") outlook_none = large;
    if (std::string(op) == "export, cards kept") {
      std::printf("  (the cards' texts read ahead, up to 64 MB)\n");
      continue;
    }
    if (std::string(op) == "import phone, kept" || std::string(op) == "import Outlook, kept") {
      const long none = std::string(op) == "import phone, kept" ? none_kept : outlook_none;
      std::printf("  (against none kept: ratio %.2f, target 1.3%s)\n",
                  static_cast<double>(large) / static_cast<double>(none),
                  static_cast<double>(large) <= 1.3 * static_cast<double>(none) ? "" : ", over");
    }
    else if (import)
      std::printf("  (the 99,000 more records themselves: %ld kB, ratio %.2f)\n", records_kb,
                  static_cast<double>(growth) / static_cast<double>(records_kb));
    else
      std::printf("%s\n", growth <= 1024 ? "" : "  over 1 MB");
  }
  // The same two imports at 10,000, where the process's own memory weighs more.
  MakePhoneCards("peak-phone10000.vcf", 10000);
  const long none = PeakKb(self, {"import phone, none kept", "10000"});
  const long kept = PeakKb(self, {"import phone, kept", "10000"});
  std::printf("%-22s %10s %10ld %10s  (against none kept, %ld kB: ratio %.2f, target 1.3%s)\n", "import phone, kept",
              "10,000:", kept, "", none, static_cast<double>(kept) / static_cast<double>(none),
              static_cast<double>(kept) <= 1.3 * static_cast<double>(none) ? "" : ", over");
}

}  // namespace

int main(int argc, char** argv) {
  // "interchange_bench --cards-export WORK_DIR": that export alone, to set beside another
  // build's.
  if (argc == 3 && std::string(argv[1]) == "--cards-export")
    return BenchMain(argc - 1, argv + 1, {"interchange_bench --cards-export WORK_DIR", 1, nullptr,
                                          [](const std::string&, const std::vector<std::string>&) {
                                            UseHeadlessPresenter();
                                            CurrentBookTitle = kPersonalTitle;
                                            WriteIni();
                                            CardExportTimings(15);
                                          }});
  return BenchMain(argc, argv,
                   {"interchange_bench WORK_DIR", 1, RunForPeak,
                    [](const std::string& self, const std::vector<std::string>&) {
                      UseHeadlessPresenter();
                      CurrentBookTitle = kPersonalTitle;
                      Timings();
                      Peaks(self);
                    }});
}
