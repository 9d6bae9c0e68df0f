#include "print/printout.h"

#include <cstring>

#include "config/ini_file.h"
#include "db/own_files.h"
#include "db/record_store.h"
#include "forms/prompts.h"
#include "platform/printer_device.h"
#include "platform/run_time_error.h"
#include "screen/bars.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kBlocksPerPage = 3;
constexpr const char* kSystemQueue = "|lp";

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
  }
  RunTimeError(kDosAccessDenied, "create " + destination + " (" + what + ")");
}

void OpenPrinter(PrintOutput& out, int printer) {
  const std::string name = printer == 1 ? "LPT1." : "LPT2.";
  const std::string route = PrinterRoute(printer);
  if (route[0] != '|') RefuseFileInUse(route);
  PrinterOpen(out, name, route);
}

// Writes every record of the book, a rule between two blocks and a new page after every third.
void WriteBook(PrintOutput& out) {
  std::string text;  // one block at a time, in the same storage
  ScanBook(CurrentBookName(), [&](const ContactRecord& record, int64_t index, int64_t total) {
    const int64_t i = index + 1;
    text.clear();
    AppendPrintBlock(text, record);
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
  const std::string route = IniReadString(printer == 1 ? "LPT1" : "LPT2", kIniFileName);
  return route.empty() ? kSystemQueue : route;
}

void AppendPrintBlock(std::string& out, const ContactRecord& r) {
  auto line = [&out](const char* label, const auto& field) {
    out += label;
    out.append(reinterpret_cast<const char*>(field.bytes.data() + 1), ShortLength(field));
    out += kLineEnd;
  };
  constexpr const char* kIndent = "          ";
  out += "Name:     ";
  out.append(reinterpret_cast<const char*>(r.First.bytes.data() + 1), ShortLength(r.First));
  line(" ", r.Last);
  line("Company:  ", r.Company);
  line("Address:  ", r.Address1);
  if (ShortLength(r.Address2) > 0) line(kIndent, r.Address2);
  out += kIndent;
  out.append(reinterpret_cast<const char*>(r.City.bytes.data() + 1), ShortLength(r.City));
  out += ", ";
  out.append(reinterpret_cast<const char*>(r.State.bytes.data() + 1), ShortLength(r.State));
  line("  ", r.Zip);
  const size_t country = ShortLength(r.Country);
  if (country > 0 && !(country == 3 && std::memcmp(r.Country.bytes.data() + 1, "USA", 3) == 0))
    line(kIndent, r.Country);
  line("Phone #1: ", r.Phone1);
  line("Phone #2: ", r.Phone2);
  line("Fax:      ", r.Fax);
  // An empty note is a line to write on by hand, an empty birthday a date to fill in.
  const char* labels[] = {"Notes: ", "       ", "       ", "       "};
  const ShortString<60>* notes[] = {&r.Note1, &r.Note2, &r.Note3, &r.Note4};
  for (int i = 0; i < 4; ++i) {
    if (ShortLength(*notes[i]) > 0) {
      line(labels[i], *notes[i]);
    } else {
      out += labels[i];
      out.append(60, '_');
      out += kLineEnd;
    }
  }
  if (ShortLength(r.BirthDate) > 0) line("Birthday: ", r.BirthDate);
  else out += "Birthday:     /    \r\n";
  if (ShortLength(r.OtherDate) > 0) line("Important Date: ", r.OtherDate);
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
