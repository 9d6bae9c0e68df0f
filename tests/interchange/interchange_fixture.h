#pragma once
// Reading contacts from text in the tests, and records described as field=value lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interchange/contact_fields.h"
#include "interchange/export_book.h"
#include "interchange/line_input.h"
#include "platform/dos_file.h"
#include "support/qvl_test.h"

// The fields of a record that are not empty, as "Name=value" (code page 437 bytes).
inline std::map<std::string, std::string> FilledFields(const ContactRecord& r) {
  std::map<std::string, std::string> filled;
  for (const ContactField& f : kContactFields)
    if (!FieldValue(r, f).empty()) filled[f.name] = std::string(FieldValue(r, f));
  return filled;
}

using Fields = std::map<std::string, std::string>;

// What a reader made of a text.
struct ReadResult {
  bool ok = false;
  std::vector<ContactRecord> records;
  ImportTally tally;
  ReadError error;
};

template <typename ReadFn>
ReadResult ReadText(ReadFn read, const std::string& text) {
  ReadResult result;
  LineInput in = LinesOfText(text);
  result.ok = read(in, result.records, result.tally, result.error);
  return result;
}

// The ignored properties as "NAME count" joined by blanks.
inline std::string IgnoredText(const ImportTally& tally) {
  std::string text;
  for (const auto& [name, count] : tally.ignored)
    text += (text.empty() ? "" : " ") + name + " " + std::to_string(count);
  return text;
}

// What an export of book writes, through out.txt.
inline std::string Exported(const std::string& book = "qvl.db", ContactFormat format = ContactFormat::VCard) {
  DosFile out;
  std::string reason;
  EXPECT_TRUE(FileTryCreateOutput(out, "out.txt", reason)) << reason;
  ExportBook(book, format, out);
  FileClose(out);
  return ReadFile("out.txt");
}
