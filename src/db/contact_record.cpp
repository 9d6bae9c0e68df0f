#include "db/contact_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "platform/dos_file.h"
#include "screen/video.h"

namespace {

constexpr char kBar = static_cast<char>(179);
constexpr size_t kNumberBarColumn = 65;
constexpr int32_t kLastDecimalNumber = 99999;
constexpr int32_t kLastLetterNumber = kLastDecimalNumber + 26 * 10000;

std::string Digits(int32_t number, size_t width) {
  const std::string digits = std::to_string(number);
  std::string s(width > digits.size() ? width - digits.size() : 0, '0');
  return s += digits;
}

}  // namespace

std::string CurrentBookName() { return IniReadString("currentfile", kIniFileName); }

int32_t RecordCount() {
  const std::string book = CurrentBookName();
  // A read-only book still counts its records; only changing it is refused.
  if (!FileReadable(book)) return 0;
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
    std::string text(1, static_cast<char>('A' + above / 10000));
    return text += Digits(above % 10000, 4);
  }
  return "";
}

int32_t RecordNumberValue(const std::string& text) {
  if (text.size() != 5) return -1;
  int32_t digits = 0;
  for (size_t i = 1; i < 5; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    digits = digits * 10 + (text[i] - '0');
  }
  if (text[0] >= '0' && text[0] <= '9') return (text[0] - '0') * 10000 + digits;
  if (text[0] >= 'A' && text[0] <= 'Z') return kLastDecimalNumber + 1 + (text[0] - 'A') * 10000 + digits;
  return -1;
}

bool BusinessBookCurrent() { return CurrentBookTitle.size() >= 2 && CurrentBookTitle[1] == 'B'; }

std::string OrderKey(const ContactRecord& record) {
  OrderKeyText key;
  SetOrderKey(record, BusinessBookCurrent(), key);
  return std::string(key.View());
}

void SetOrderKey(const ContactRecord& record, bool business, OrderKeyText& key) {
  auto put = [&key](const auto& field) {
    std::memcpy(key.bytes.data() + key.length, field.bytes.data() + 1, ShortLength(field));
    key.length += ShortLength(field);
  };
  static_assert(sizeof(OrderKeyText::bytes) + 2 >= sizeof(ContactRecord::Company) + sizeof(ContactRecord::Last));
  static_assert(sizeof(OrderKeyText::bytes) + 2 >= sizeof(ContactRecord::Last) + sizeof(ContactRecord::First));
  key.length = 0;
  if (business) {
    put(record.Company);
    put(record.Last);
  } else {
    put(record.Last);
    put(record.First);
  }
}

namespace {

// Builds a list line in place: the list is formatted for every record of a book, so it goes
// without a text allocation per part.
struct LineWriter {
  ListRecord& out;
  size_t length = 0;
  size_t limit = 80;  // the column the current part is cut at

  void Put(const uint8_t* text, size_t n) {
    const size_t take = std::min(n, limit > length ? limit - length : 0);
    std::memcpy(out.data() + 1 + length, text, take);
    length += take;
  }
  void Put(const char* text) { Put(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }
  template <size_t N>
  void Put(const ShortString<N>& field) {
    Put(field.bytes.data() + 1, ShortLength(field));
  }
  // Ends a part at column end: cut there, or filled with blanks to it.
  void EndAt(size_t end) {
    if (length < end) std::memset(out.data() + 1 + length, ' ', end - length);
    length = end;
    limit = 80;
  }
};

}  // namespace

void FormatListRecord(const ContactRecord& record, ListRecord& out) {
  LineWriter w{out};
  w.limit = 40;
  if (BusinessBookCurrent()) {
    w.Put("[");
    w.Put(record.Company);
    w.Put("] ");
    w.Put(record.First);
    w.Put(" ");
    w.Put(record.Last);
  } else if (ShortLength(record.First) == 0 && ShortLength(record.Last) == 0) {
    w.Put("[");  // the company and its bracket then take the other 39 columns
    w.Put(record.Company);
    w.Put("]");
  } else {
    w.Put(record.Last);
    w.Put(", ");
    w.Put(record.First);
  }
  w.EndAt(40);
  w.Put(" : ");
  w.limit = 60;
  w.Put(record.City);
  w.EndAt(60);
  w.Put(" ");
  w.limit = 63;
  w.Put(record.State);
  w.EndAt(63);
  w.Put(" \xB3 ");
  w.Put(record.RecordNo);
  out[0] = static_cast<uint8_t>(w.length);
  std::memset(out.data() + 1 + w.length, ' ', 80 - w.length);
}

std::string FormatListLine(const ContactRecord& record) {
  ListRecord line;
  FormatListRecord(record, line);
  return ListRecordText(line);
}

std::string ListRecordText(const ListRecord& line) {
  const size_t length = line[0] < 80 ? line[0] : 80;
  return std::string(reinterpret_cast<const char*>(line.data() + 1), length);
}

std::string ListColumnHeader() { return PadRight("Name", 40) + PadRight("   City", 21) + "St"; }

std::string ListLineRecordNumber(const std::string& line) {
  // Our own lines put the bar before the number at column 65 whatever the name, city and
  // state hold; a name with a bar of its own must not be taken for the number's.
  size_t bar = kNumberBarColumn - 1;
  if (line.size() < kNumberBarColumn || line[bar] != kBar) bar = line.find(kBar);
  if (bar == std::string::npos || bar + 2 > line.size()) return "";
  std::string number = line.substr(bar + 2);
  while (!number.empty() && number.back() == ' ') number.pop_back();
  return number;
}

std::string InsertionWorkFileName(const std::string& book) {
  const size_t dot = book.find('.');
  return (dot == std::string::npos ? std::string() : book.substr(0, dot + 1)) + "$$$";
}
