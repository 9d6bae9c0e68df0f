#include "db/contact_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "platform/dos_file.h"
#include "text/text_helpers.h"

namespace {

constexpr char kBar = static_cast<char>(179);
constexpr size_t kNumberBarColumn = 65;
constexpr int32_t kLastDecimalNumber = 99999;
constexpr int32_t kLastLetterNumber = kLastDecimalNumber + 26 * 10000;

std::string Digits(int32_t number, size_t width) {
  if (number < 0) {
    const std::string digits = std::to_string(number);
    std::string s(width > digits.size() ? width - digits.size() : 0, '0');
    return s += digits;
  }
  // Written from the right into a text of the width: an import numbers every record.
  char reversed[10];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  std::string s(std::max(width, count), '0');
  for (size_t i = 0; i < count; ++i) s[s.size() - 1 - i] = reversed[i];
  return s;
}

}  // namespace

std::string CurrentBookName() { return IniReadString(kCurrentBookKey, kIniFileName); }

int32_t RecordCount() {
  const std::string book = CurrentBookName();
  // A read-only book still counts its records; only changing it is refused.
  DosFile f;
  if (!FileOpenReadable(f, book, kContactRecordSize)) return 0;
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

int32_t RecordNumberValue(std::string_view text) {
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

// The title tells the business book, as it always has; the table of the books says the same.
static_assert([] {
  for (const Book& book : kBooks)
    if ((book.title[1] == 'B') != book.business_order) return false;
  return true;
}());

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

// One column of a list line, written straight from the record's fields into the line and cut
// at the column's room. The line is made for every record of a book: nothing is gathered
// elsewhere first and read back, which costs more than the copies themselves.
struct ListColumn {
  uint8_t* text;
  size_t room;
  size_t length = 0;  // may pass room; what passes it is not written

  void Put(const uint8_t* part, size_t n) {
    const size_t take = std::min(n, room - std::min(room, length));
    std::memcpy(text + length, part, take);
    length += take;
  }
  template <size_t N>
  void Put(const ShortString<N>& field) {
    Put(field.bytes.data() + 1, ShortLength(field));
  }
  void Put(char c) {
    if (length < room) text[length] = static_cast<uint8_t>(c);
    ++length;
  }
};

}  // namespace

void FormatListRecord(const ContactRecord& record, uint8_t* out) {
  uint8_t* const text = out + 1;
  std::memset(text, ' ', 80);  // every column's fill, and the blanks after the line
  ListColumn name{text, 40};
  if (BusinessBookCurrent()) {
    name.Put('[');
    name.Put(record.Company);
    name.Put(']');
    name.Put(' ');
    name.Put(record.First);
    name.Put(' ');
    name.Put(record.Last);
  } else if (ShortLength(record.First) == 0 && ShortLength(record.Last) == 0) {
    name.Put('[');  // the company and its bracket then take the other 39 columns
    name.Put(record.Company);
    name.Put(']');
  } else {
    name.Put(record.Last);
    name.Put(',');
    name.Put(' ');
    name.Put(record.First);
  }
  text[41] = ':';  // " : " between the name and the city
  ListColumn city{text + 43, 17};
  city.Put(record.City);
  ListColumn state{text + 61, 2};
  state.Put(record.State);
  text[64] = 0xB3;  // the bar before the number, a blank either side
  const size_t number = ShortLength(record.RecordNo);
  std::memcpy(text + 66, record.RecordNo.bytes.data() + 1, number);
  out[0] = static_cast<uint8_t>(66 + number);
}

void FormatListRecord(const ContactRecord& record, ListRecord& out) {
  FormatListRecord(record, out.data());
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
