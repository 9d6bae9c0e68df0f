#pragma once
// Small books for the record tests: records built from a few fields, written as raw bytes.
#include <cstring>
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "support/qvl_test.h"

// A record whose bytes after each field's text are '~', as a record edited over time holds,
// so that a copy that went through the fields instead of the bytes shows.
inline ContactRecord Contact(const std::string& number, const std::string& last,
                             const std::string& first, const std::string& company = "") {
  ContactRecord r;
  std::memset(&r, '~', sizeof r);
  SetShortText(r.RecordNo, number);
  SetShortText(r.Last, last);
  SetShortText(r.First, first);
  SetShortText(r.Company, company);
  for (auto* f : {&r.Address1, &r.Address2, &r.Note1, &r.Note2, &r.Note3, &r.Note4})
    SetShortText(*f, "");
  SetShortText(r.ContactDate, "01/02/93");
  SetShortText(r.City, "Springfield");
  SetShortText(r.State, "IL");
  SetShortText(r.Zip, "");
  SetShortText(r.Country, "");
  for (auto* f : {&r.Phone1, &r.Phone2, &r.Fax}) SetShortText(*f, "");
  SetShortText(r.BirthDate, "");
  SetShortText(r.OtherDate, "");
  return r;
}

inline std::string RecordBytes(const ContactRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

inline std::string BookBytes(const std::vector<ContactRecord>& records) {
  std::string bytes;
  for (const ContactRecord& r : records) bytes += RecordBytes(r);
  return bytes;
}

inline std::vector<ContactRecord> ReadBook(const std::string& name) {
  const std::string bytes = ReadFile(name);
  std::vector<ContactRecord> records(bytes.size() / sizeof(ContactRecord));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(ContactRecord));
  return records;
}

// "Last,First#No" of every record, in file order.
inline std::vector<std::string> BookNames(const std::string& name) {
  std::vector<std::string> names;
  for (const ContactRecord& r : ReadBook(name))
    names.push_back(ShortText(r.Last) + "," + ShortText(r.First) + "#" + ShortText(r.RecordNo));
  return names;
}

// The settings file naming the current book.
inline void UseBook(const std::string& book) { WriteFile("qvl.ini", "CURRENTFILE=" + book + "\r\n"); }
