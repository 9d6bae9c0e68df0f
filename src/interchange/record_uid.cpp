/*
 * Makes UIDs out of record numbers and takes the numbers back out of them, both around one folder
 * id kept in the settings. The forms called without a folder id go through FolderId, which writes
 * a new id when the stored one is not usable; the forms given an id neither read nor write
 * settings.
 */
#include "interchange/record_uid.h"

#include <random>

#include "config/ini_file.h"

namespace {

constexpr std::string_view kUidStart = "quorvel-";
constexpr size_t kFolderIdLength = 16;
constexpr size_t kRecordNoMost = 5;

// Capital A to F do not count, so a stored id written with them is taken as no id and FolderId
// replaces it.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsFolderId(std::string_view id) {
  if (id.size() != kFolderIdLength) return false;
  for (char c : id)
    if (!IsHexDigit(c)) return false;
  return true;
}

std::string NewFolderId() {
  // The kernel's random source: two folders made in the same second must not pair up.
  std::random_device source;
  std::string id;
  while (id.size() < kFolderIdLength) {
    const unsigned value = source();
    // Digits are taken from the top four bits of the 32 downwards, eight to a draw, so two draws
    // fill the sixteen.
    for (int shift = 28; shift >= 0 && id.size() < kFolderIdLength; shift -= 4)
      id += "0123456789abcdef"[(value >> shift) & 0xF];
  }
  return id;
}

}  // namespace

std::string StoredFolderId() {
  std::string id = IniReadString(kFolderIdKey, kIniFileName);
  return IsFolderId(id) ? id : std::string();
}

bool HasFolderId() { return !StoredFolderId().empty(); }

std::string FolderId() {
  std::string id = StoredFolderId();
  if (!id.empty()) return id;
  id = NewFolderId();
  IniWriteString(kFolderIdKey, id, kIniFileName);
  return id;
}

std::string RecordUid(const ContactRecord& record) {
  // Returning here, before FolderId, keeps a record without a number from causing an id to be
  // written.
  if (ShortLength(record.RecordNo) == 0) return {};
  return RecordUid(record, FolderId());
}

std::string RecordUid(const ContactRecord& record, std::string_view folder_id) {
  std::string uid;
  AppendRecordUid(uid, record, folder_id);
  return uid;
}

void AppendRecordUid(std::string& out, const ContactRecord& record, std::string_view folder_id, size_t more) {
  const size_t length = ShortLength(record.RecordNo);
  if (length == 0) return;
  out.reserve(out.size() + kUidStart.size() + folder_id.size() + 1 + length + more);
  out += kUidStart;
  out += folder_id;
  out += '-';
  // The text of the number starts after the first byte of the field.
  out.append(reinterpret_cast<const char*>(record.RecordNo.bytes.data() + 1), length);
}

std::string RecordNumberOfUid(std::string_view uid) {
  if (uid.substr(0, kUidStart.size()) != kUidStart) return {};  // no settings read for others
  return RecordNumberOfUid(uid, FolderId());
}

std::string RecordNumberOfUid(std::string_view uid, std::string_view folder_id) {
  if (folder_id.empty() || uid.substr(0, kUidStart.size()) != kUidStart) return {};
  uid.remove_prefix(kUidStart.size());
  if (uid.substr(0, folder_id.size()) != folder_id) return {};
  uid.remove_prefix(folder_id.size());
  // With the folder's id removed, "-42" must be left to give "42"; a longer id that merely begins
  // alike stops at this dash.
  if (uid.empty() || uid[0] != '-') return {};
  uid.remove_prefix(1);
  if (uid.empty() || uid.size() > kRecordNoMost) return {};
  // A number is digits as the counter gives them, or what an imported file gave it.
  for (char c : uid)
    if (c <= ' ' || c > '~') return {};
  return std::string(uid);
}
