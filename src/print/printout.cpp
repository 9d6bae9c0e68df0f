#include "print/printout.h"

#include <cstring>
#include <string_view>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/own_files.h"
#include "db/record_store.h"
#include "forms/prompts.h"
#include "platform/printer_device.h"
#include "platform/run_time_error.h"
#include "screen/bars.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kBlocksPerPage = 3;
constexpr std::string_view kNoteBlank =
    "____________________________________________________________";
static_assert(kNoteBlank.size() == 60);
// More than the labels, line ends and blanks of a block take.
constexpr size_t kLayoutRoom = 512;

// The printout reads the book and the settings while it writes; a destination that is one of
// them would be emptied before a line of it was read, and one of the folder's other files
// would be lost.
void RefuseFileInUse(const std::string& destination) {
  const OwnFileMatch own = OwnFileAt(destination, CurrentBookName());
  const char* what = "";
  switch (own.kind) {
    case OwnFile::None: return;
    case OwnFile::BookRead: what = "the book being printed"; break;
    case OwnFile::OtherBook: what = "another book"; break;
    case OwnFile::Settings: what = "the settings file"; break;
    case OwnFile::ZipDatabase: what = "the ZIP code database"; break;
    case OwnFile::FolderLock: what = "the lock file"; break;
    case OwnFile::WorkFile: what = "a work file"; break;
    case OwnFile::SyncState: what = "a sync state"; break;
    case OwnFile::Cards: what = "a book's cards"; break;
    case OwnFile::Backup: what = "a book's backup"; break;
    case OwnFile::RemovedCards: what = "the cards a sync removed"; break;
  }
  RunTimeError(kDosAccessDenied, "create " + destination + " (" + what + ")");
}

// The job's name in the queue, so that a user can tell the three books' printouts apart.
std::string JobTitle() {
  if (CurrentBookTitle == kPersonalTitle) return "Quorvel: Personal Records";
  const size_t start = CurrentBookTitle.find_first_not_of(' ');
  return "Quorvel: " + (start == std::string::npos ? "" : CurrentBookTitle.substr(start));
}

void OpenPrinter(PrintOutput& out, int printer) {
  const std::string name = printer == 1 ? "LPT1." : "LPT2.";
  const std::string route = PrinterRoute(printer);
  if (!route.empty() && route[0] != '|') RefuseFileInUse(route);
  // An unknown charset leaves the route's own: the text still prints, at worst misspelt.
  const std::string charset =
      IniReadString(printer == 1 ? "LPT1CHARSET" : "LPT2CHARSET", kIniFileName);
  PrinterOpen(out, name, route, JobTitle(), PrintCharsetNamed(charset));
}

// Writes every record of the book, a rule between two blocks and a new page after every third.
void WriteBook(PrintOutput& out) {
  std::string text;  // one block at a time, in the same storage
  ScanBook(CurrentBookName(), [&](const ContactRecord& record, int64_t index, int64_t total) {
    const int64_t i = index + 1;
    text.clear();
    AppendPrintBlock(text, record, out.charset);
    if (i < total) {
      text.append(71, '-');
      text += kLineEnd;
      if (i % kBlocksPerPage == 0) text += "\f\r\n";
    }
    PrintWrite(out, text);
  });
  PrintClose(out);
}

}  // namespace

std::string PrinterRoute(int printer) {
  return IniReadString(printer == 1 ? "LPT1" : "LPT2", kIniFileName);
}

void AppendPrintBlock(std::string& out, const ContactRecord& r, PrintCharset charset) {
  // A block is written through a cursor into room made for it at once, as every record of a
  // book passes here: the layout's text, and each field byte as up to kGlyphBytes.
  auto lengths = [](const auto&... field) { return (ShortLength(field) + ...); };
  const size_t start = out.size();
  out.resize(start + kLayoutRoom +
             kGlyphBytes * lengths(r.First, r.Last, r.Company, r.Address1, r.Address2, r.City,
                                   r.State, r.Zip, r.Country, r.Phone1, r.Phone2, r.Fax, r.Note1,
                                   r.Note2, r.Note3, r.Note4, r.BirthDate, r.OtherDate));
  char* at = out.data() + start;
  auto put = [&at](std::string_view layout) {
    std::memcpy(at, layout.data(), layout.size());
    at += layout.size();
  };
  auto text = [&at, charset](const auto& field) {
    at = PutPrintText(at, field.bytes.data() + 1, ShortLength(field), charset);
  };
  auto line = [&put, &text](std::string_view label, const auto& field) {
    put(label);
    text(field);
    put(kLineEnd);
  };
  constexpr std::string_view kIndent = "          ";
  put("Name:     ");
  text(r.First);
  line(" ", r.Last);
  line("Company:  ", r.Company);
  line("Address:  ", r.Address1);
  if (ShortLength(r.Address2) > 0) line(kIndent, r.Address2);
  put(kIndent);
  text(r.City);
  put(", ");
  text(r.State);
  line("  ", r.Zip);
  const size_t country = ShortLength(r.Country);
  if (country > 0 && !(country == 3 && std::memcmp(r.Country.bytes.data() + 1, "USA", 3) == 0))
    line(kIndent, r.Country);
  line("Phone #1: ", r.Phone1);
  line("Phone #2: ", r.Phone2);
  line("Fax:      ", r.Fax);
  // An empty note is a line to write on by hand, an empty birthday a date to fill in.
  constexpr std::string_view labels[] = {"Notes: ", "       ", "       ", "       "};
  const ShortString<60>* notes[] = {&r.Note1, &r.Note2, &r.Note3, &r.Note4};
  for (int i = 0; i < 4; ++i) {
    if (ShortLength(*notes[i]) > 0) {
      line(labels[i], *notes[i]);
    } else {
      put(labels[i]);
      put(kNoteBlank);
      put(kLineEnd);
    }
  }
  if (ShortLength(r.BirthDate) > 0) line("Birthday: ", r.BirthDate);
  else put("Birthday:     /    \r\n");
  if (ShortLength(r.OtherDate) > 0) line("Important Date: ", r.OtherDate);
  out.resize(static_cast<size_t>(at - out.data()));
}

void PrintAddressBook() {
  const int32_t n = RecordCount();
  if (n == 0) return;
  ShowTitleBar("Print Address Book");
  ShowHelpBar("");
  const char choice = PrinterChoiceBox(3, 13, "Print to Printer #1, #2, or to a file?",
                                       "Hit \"1\" or \"2\" for printer, or \"F\" for file.",
                                       "LPT1:", "LPT2:", "File");
  PrintOutput out;
  if (choice == '1' || choice == '2') {
    OpenPrinter(out, choice - '0');
  } else if (choice == 'F') {
    ShowHelpBar("Type a filename and hit enter.");
    const std::string file_name = InputBox(3, 13, "Filename to print to:");
    if (file_name.empty()) return;
    RefuseFileInUse(file_name);
    PrintFileOpen(out, file_name);
  } else {
    return;
  }
  WriteBook(out);
}
