#include "db/contact_record.h"

#include <limits>

#include "app/book_state.h"
#include "config/ini_file.h"
#include "platform/dos_file.h"

namespace {

constexpr char kBar = static_cast<char>(179);
constexpr int32_t kLastDecimalNumber = 99999;
constexpr int32_t kLastLetterNumber = kLastDecimalNumber + 26 * 10000;

// Cut to width, or filled with blanks to it.
std::string Fit(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

std::string Digits(int32_t number, size_t width) {
  std::string s = std::to_string(number);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

}  // namespace

std::string CurrentBookName() { return IniReadString("currentfile", kIniFileName); }

int32_t RecordCount() {
  const std::string book = CurrentBookName();
  if (!FileExists(book)) return 0;
  DosFile f;
  FileOpenRead(f, book, kContactRecordSize);
  const int64_t records = FileSizeRecords(f);
  FileClose(f);
  return records > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(records);
}

std::string RecordNumberText(int32_t number) {
  if (number <= kLastDecimalNumber) return Digits(number, 5);
  // Past the five digits the field has no room for a sixth; a leading letter keeps the text
  // five characters long and unlike every number given before.
  if (number <= kLastLetterNumber) {
    const int32_t above = number - kLastDecimalNumber - 1;
    return static_cast<char>('A' + above / 10000) + Digits(above % 10000, 4);
  }
  return "";
}

std::string NextRecordNumber() {
  int32_t number = IniReadInteger("nextnumber", kIniFileName);
  if (number == -1) number = 1;
  if (number < std::numeric_limits<int32_t>::max())
    IniWriteInteger("nextnumber", number + 1, kIniFileName);
  return RecordNumberText(number);
}

void ReturnRecordNumber() {
  const int32_t next = IniReadInteger("nextnumber", kIniFileName);
  // Without a counter, or at its start, nothing was taken that could be given back.
  if (next > 1) IniWriteInteger("nextnumber", next - 1, kIniFileName);
}

bool BusinessBookCurrent() { return CurrentBookTitle.size() >= 2 && CurrentBookTitle[1] == 'B'; }

std::string OrderKey(const ContactRecord& record) {
  if (BusinessBookCurrent()) return ShortText(record.Company) + ShortText(record.Last);
  return ShortText(record.Last) + ShortText(record.First);
}

std::string FormatListLine(const ContactRecord& record) {
  const std::string first = ShortText(record.First);
  const std::string last = ShortText(record.Last);
  const std::string company = ShortText(record.Company);
  std::string name;
  if (BusinessBookCurrent())
    name = Fit("[" + company + "] " + first + " " + last, 40);
  else if (first.empty() && last.empty())
    name = "[" + Fit(company + "]", 39);
  else
    name = Fit(last + ", " + first, 40);
  const std::string place = Fit(Fit(ShortText(record.City), 17) + " " + ShortText(record.State), 20);
  std::string line = name + " : " + place + " " + kBar + " " + ShortText(record.RecordNo);
  return line.substr(0, 80);
}

std::string ListColumnHeader() { return Fit("Name", 40) + Fit("   City", 21) + "St"; }

std::string ListLineRecordNumber(const std::string& line) {
  const size_t bar = line.find(kBar);
  if (bar == std::string::npos || bar + 2 > line.size()) return "";
  std::string number = line.substr(bar + 2);
  while (!number.empty() && number.back() == ' ') number.pop_back();
  return number;
}

std::string InsertionWorkFileName(const std::string& book) {
  const size_t dot = book.find('.');
  return (dot == std::string::npos ? std::string() : book.substr(0, dot + 1)) + "$$$";
}
