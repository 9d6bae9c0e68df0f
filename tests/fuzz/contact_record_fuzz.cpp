// Any book file, however damaged (length bytes past capacity, any byte in any field, a torn
// last record), is counted, listed, read, searched and changed without a crash, and every
// reader agrees with the bytes: the list file holds the list line of each whole record, the
// number read back from a list line is the record's own, and a change keeps every record.
// The first input byte picks the book (bit 0: the business book); the rest is the book file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "db/contact_record.h"
#include "db/record_store.h"
#include "db/record_entry.h"
#include "platform/headless_presenter.h"

namespace {

std::string RecordBytes(const ContactRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

ContactRecord FromBytes(const std::string& book, size_t i) {
  ContactRecord r;
  std::memcpy(&r, book.data() + i * kContactRecordSize, kContactRecordSize);
  return r;
}

std::string TrimmedNumber(const ContactRecord& r) {
  std::string n = ShortText(r.RecordNo);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  if (size == 0) return 0;
  static HeadlessPresenter& screen = UseHeadlessPresenter();
  CurrentBookTitle = (data[0] & 1) ? kBusinessTitle : kPersonalTitle;
  const std::string book(reinterpret_cast<const char*>(data + 1), size - 1);
  Spit("qvl.ini", "CURRENTFILE=qvl.db\r\nNEXTNUMBER=7\r\n");
  Spit("qvl.db", book);

  const size_t n = book.size() / kContactRecordSize;
  Check(RecordCount() == static_cast<int32_t>(n));

  BuildRecordList(kListFileName);
  const std::string list = Slurp(kListFileName);
  Check(list.size() == n * kListRecordSize);
  for (size_t i = 0; i < n; ++i) {
    ContactRecord r;
    ReadRecordAt(static_cast<int32_t>(i + 1), r);
    Check(RecordBytes(r) == book.substr(i * kContactRecordSize, kContactRecordSize));

    const std::string line = FormatListLine(r);
    Check(line.size() <= 80);
    const std::string stored = list.substr(i * kListRecordSize, kListRecordSize);
    Check(static_cast<uint8_t>(stored[0]) == line.size());
    Check(stored.compare(1, line.size(), line) == 0);
    Check(stored.find_first_not_of(' ', 1 + line.size()) == std::string::npos);
    // The browser finds the record again by the number in its line, whatever the name holds.
    Check(ListLineRecordNumber(line) == TrimmedNumber(r));

    ContactRecord found = ClearedRecord();
    FindRecord(ShortText(r.RecordNo), found);
    Check(ShortText(found.RecordNo) == ShortText(r.RecordNo));
    (void)OrderKey(r);
  }

  // A change copies every whole record and drops a torn tail.
  ContactRecord added = n > 0 ? FromBytes(book, 0) : ClearedRecord();
  SetShortText(added.RecordNo, "\x01\x02\x03\x04\x05");
  InsertRecord(added);
  const std::string after_insert = Slurp("qvl.db");
  Check(after_insert.size() == (n + 1) * kContactRecordSize);
  size_t at = 0;
  while (at < n && !(OrderKey(FromBytes(book, at)) > OrderKey(added))) ++at;
  Check(after_insert == book.substr(0, at * kContactRecordSize) + RecordBytes(added) +
                            book.substr(at * kContactRecordSize, (n - at) * kContactRecordSize));
  bool number_taken = false;
  for (size_t i = 0; i < n; ++i)
    number_taken |= ShortText(FromBytes(book, i).RecordNo) == ShortText(added.RecordNo);
  DeleteRecord(added);
  if (!number_taken) Check(Slurp("qvl.db") == book.substr(0, n * kContactRecordSize));

  // The entry form shows any record, and Esc, then Enter on Cancel, leaves it unchanged.
  if (n > 0) {
    ContactRecord shown = FromBytes(book, n - 1);
    screen.QueueKeys("\x1b\r");
    Check(!EditContactRecord(shown));
    Check(!screen.KeysPending());
  }
  return 0;
}
