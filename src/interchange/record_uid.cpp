#include "interchange/record_uid.h"

#include "interchange/vcard_writer.h"

std::string RecordUid(const ContactRecord& record) {
  if (ShortLength(record.RecordNo) == 0) return {};
  return std::string(kUidPrefix) + ShortText(record.RecordNo);
}
