#pragma once
// The UID a record's card carries: what pairs a record with its card in other address books
// and in a vCard folder. A UID is "quorvel-", the folder's id, "-" and the record number. The
// folder id is sixteen random hexadecimal digits made once, the first time a folder's UIDs are
// asked for, and kept in qvl.ini ("folderid"), so the cards of two folders never share a UID
// and one folder's exports always give a record the same one.
#include <string>
#include <string_view>

#include "db/contact_record.h"

// This folder's id, made and written to qvl.ini when it has none yet (the caller holds the
// folder's lock then). A folderid setting that is not sixteen hexadecimal digits is replaced.
std::string FolderId();
// The folder id qvl.ini holds, empty when it holds none: a folder without one has never
// exported a UID. Writes nothing.
std::string StoredFolderId();
// Whether qvl.ini holds a usable folder id: when not, FolderId() will write one.
bool HasFolderId();

// The UID of the record's card; empty for a record without a number.
std::string RecordUid(const ContactRecord& record);
// The same for a folder id already at hand, as a long export has it: no settings read.
std::string RecordUid(const ContactRecord& record, std::string_view folder_id);
// The same appended to out, with room made for more bytes after it.
void AppendRecordUid(std::string& out, const ContactRecord& record, std::string_view folder_id, size_t more = 0);

// The record number a UID of this folder names; empty for any other UID (another folder's,
// another program's, or one without a record number of one to five characters).
std::string RecordNumberOfUid(std::string_view uid);
std::string RecordNumberOfUid(std::string_view uid, std::string_view folder_id);

inline constexpr const char* kFolderIdKey = "folderid";
