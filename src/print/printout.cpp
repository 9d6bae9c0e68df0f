#include "print/printout.h"

#include "config/ini_file.h"
#include "db/record_store.h"
#include "entry/prompts.h"
#include "platform/printer_device.h"
#include "platform/run_time_error.h"
#include "screen/bars.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kBlocksPerPage = 3;
constexpr const char* kSystemQueue = "|lp";

std::string Line(const std::string& text) { return text + kLineEnd; }

template <size_t N>
std::string NoteOrBlank(const ShortString<N>& note) {
  // An empty note is a line to write on by hand.
  return ShortLength(note) == 0 ? std::string(60, '_') : ShortText(note);
}

// The printout reads the book and the settings while it writes; a destination that is one of
// them would be emptied before a line of it was read.
void RefuseFileInUse(const std::string& destination) {
  if (SameFile(destination, CurrentBookName()))
    RunTimeError(kDosAccessDenied, "create " + destination + " (the book being printed)");
  if (SameFile(destination, kIniFileName))
    RunTimeError(kDosAccessDenied, "create " + destination + " (the settings file)");
}

void OpenPrinter(PrintOutput& out, int printer) {
  const std::string name = printer == 1 ? "LPT1." : "LPT2.";
  const std::string route = PrinterRoute(printer);
  if (route[0] != '|') RefuseFileInUse(route);
  PrinterOpen(out, name, route);
}

void WriteBook(PrintOutput& out) {
  const int32_t n = RecordCount();
  int32_t i = 0;
  ReadRecordsInOrder(n, [&](const ContactRecord& record) {
    ++i;
    std::string text = PrintBlock(record);
    if (i < n) {
      text += Line(std::string(71, '-'));
      if (i % kBlocksPerPage == 0) text += Line("\f");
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

std::string PrintBlock(const ContactRecord& r) {
  const std::string indent(10, ' ');
  std::string block;
  block += Line("Name:     " + ShortText(r.First) + " " + ShortText(r.Last));
  block += Line("Company:  " + ShortText(r.Company));
  block += Line("Address:  " + ShortText(r.Address1));
  if (ShortLength(r.Address2) > 0) block += Line(indent + ShortText(r.Address2));
  block += Line(indent + ShortText(r.City) + ", " + ShortText(r.State) + "  " + ShortText(r.Zip));
  const std::string country = ShortText(r.Country);
  if (!country.empty() && country != "USA") block += Line(indent + country);
  block += Line("Phone #1: " + ShortText(r.Phone1));
  block += Line("Phone #2: " + ShortText(r.Phone2));
  block += Line("Fax:      " + ShortText(r.Fax));
  block += Line("Notes: " + NoteOrBlank(r.Note1));
  block += Line("       " + NoteOrBlank(r.Note2));
  block += Line("       " + NoteOrBlank(r.Note3));
  block += Line("       " + NoteOrBlank(r.Note4));
  block += Line("Birthday: " + (ShortLength(r.BirthDate) == 0 ? "    /    " : ShortText(r.BirthDate)));
  if (ShortLength(r.OtherDate) > 0) block += Line("Important Date: " + ShortText(r.OtherDate));
  return block;
}

void PrintAddressBook() {
  if (RecordCount() == 0) return;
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
