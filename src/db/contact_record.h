#pragma once
// The contact record, the record books that hold it, record numbers, book order, list lines
// and the names of the work files written beside a book.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A text of fixed capacity N: a length byte, then N character bytes. Only the first `length`
// characters are the value; the bytes after them keep whatever they held.
template <size_t N>
struct ShortString {
  std::array<uint8_t, N + 1> bytes;
};

// The length of a field's value. A length byte above the capacity (a damaged file) reads as
// the full capacity, so nothing past the field is ever read.
template <size_t N>
size_t ShortLength(const ShortString<N>& s) {
  return s.bytes[0] < N ? s.bytes[0] : N;
}

template <size_t N>
std::string ShortText(const ShortString<N>& s) {
  return std::string(reinterpret_cast<const char*>(s.bytes.data() + 1), ShortLength(s));
}

// Writes the length and the new characters, cut to the capacity; the bytes after them stay.
template <size_t N>
void SetShortText(ShortString<N>& s, const std::string& text) {
  const size_t length = text.size() < N ? text.size() : N;
  s.bytes[0] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) s.bytes[i + 1] = static_cast<uint8_t>(text[i]);
}

struct ContactRecord {
  ShortString<5> RecordNo;
  ShortString<8> ContactDate;
  ShortString<20> First;
  ShortString<40> Last;
  ShortString<60> Company;
  ShortString<60> Address1;
  ShortString<60> Address2;
  ShortString<25> City;
  ShortString<2> State;
  ShortString<10> Zip;
  ShortString<25> Country;
  ShortString<25> Phone1;
  ShortString<25> Phone2;
  ShortString<25> Fax;
  ShortString<60> Note1;
  ShortString<60> Note2;
  ShortString<60> Note3;
  ShortString<60> Note4;
  ShortString<10> BirthDate;
  ShortString<10> OtherDate;
};

inline constexpr uint32_t kContactRecordSize = 670;

// The book file is the raw bytes of these records: any padding would change the format.
static_assert(sizeof(ContactRecord) == kContactRecordSize);
static_assert(alignof(ContactRecord) == 1);
static_assert(offsetof(ContactRecord, RecordNo) == 0);
static_assert(offsetof(ContactRecord, ContactDate) == 6);
static_assert(offsetof(ContactRecord, First) == 15);
static_assert(offsetof(ContactRecord, Last) == 36);
static_assert(offsetof(ContactRecord, Company) == 77);
static_assert(offsetof(ContactRecord, Address1) == 138);
static_assert(offsetof(ContactRecord, Address2) == 199);
static_assert(offsetof(ContactRecord, City) == 260);
static_assert(offsetof(ContactRecord, State) == 286);
static_assert(offsetof(ContactRecord, Zip) == 289);
static_assert(offsetof(ContactRecord, Country) == 300);
static_assert(offsetof(ContactRecord, Phone1) == 326);
static_assert(offsetof(ContactRecord, Phone2) == 352);
static_assert(offsetof(ContactRecord, Fax) == 378);
static_assert(offsetof(ContactRecord, Note1) == 404);
static_assert(offsetof(ContactRecord, Note2) == 465);
static_assert(offsetof(ContactRecord, Note3) == 526);
static_assert(offsetof(ContactRecord, Note4) == 587);
static_assert(offsetof(ContactRecord, BirthDate) == 648);
static_assert(offsetof(ContactRecord, OtherDate) == 659);

// A new record: 670 zero bytes.
inline ContactRecord ClearedRecord() { return ContactRecord{}; }

// The file name of the current book, the setting currentfile, read afresh.
std::string CurrentBookName();

// The number of whole records in the current book; 0 when there is no such file.
int32_t RecordCount();

// The text a counter value is handed out as (see NextRecordNumber).
std::string RecordNumberText(int32_t number);
// The counter value a text stands for, the reverse of RecordNumberText; -1 for a text the
// counter never gives.
int32_t RecordNumberValue(std::string_view text);

// The business book is current: the second character of its title is "B".
bool BusinessBookCurrent();

// The key a record sorts by in the current book: Company + Last in the business book,
// Last + First elsewhere. Keys compare byte by byte as unsigned codes.
std::string OrderKey(const ContactRecord& record);

// The same key held in place, for the passes that compare the keys of many records: it
// takes no memory of its own.
struct OrderKeyText {
  std::array<char, 100> bytes;  // room for Company + Last, the longer pair
  size_t length = 0;
  std::string_view View() const { return std::string_view(bytes.data(), length); }
};
// Sets key to the record's order key; business says which book's rule (BusinessBookCurrent()).
void SetOrderKey(const ContactRecord& record, bool business, OrderKeyText& key);

// The line a record shows in the list: at most 80 characters, 71 for a five-character number.
std::string FormatListLine(const ContactRecord& record);
// The same line as the list file holds it: length, then 80 characters, blanks after the line.
using ListRecord = std::array<uint8_t, 81>;
void FormatListRecord(const ContactRecord& record, ListRecord& out);
// The same into the 81 bytes at out (a list file's buffer).
void FormatListRecord(const ContactRecord& record, uint8_t* out);
// The line a list record holds; a damaged length byte gives all 80 characters, no more.
std::string ListRecordText(const ListRecord& line);
// The heading over list lines.
std::string ListColumnHeader();

// The record number in a list line: the text from two characters after the first 179 to the
// line's end, without trailing blanks.
std::string ListLineRecordNumber(const std::string& line);

inline constexpr uint32_t kListRecordSize = sizeof(ListRecord);
inline constexpr const char* kListFileName = "~CTRTMP.$$$";
inline constexpr const char* kDeletionWorkFileName = "~CTRCUS.$T$";
inline constexpr const char* kFallbackBookName = "qvl.db";

// The book's name up to and including its first ".", then "$$$"; "$$$" without a ".".
std::string InsertionWorkFileName(const std::string& book);
