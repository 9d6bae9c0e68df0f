#pragma once
// What qvl sync remembers between two runs, in the book's folder beside the book (never in the
// card folder, which is uploaded): the folder it pairs the book with and, for every contact,
// its card's file and UID, its record's number, the card file as it was last seen, and the
// fields both sides held when they last agreed. A card whose file looks as it did is not read
// again: its fields are those it agreed on.
//
// The file is text: a heading, the folder, a line a pair, then the line "bases" and the agreed
// fields of each pair in the same order. A pair's line carries a hash of its fields, so a sync
// in which nothing changed reads the pairs' lines only and stops at "bases".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/contact_record.h"
#include "db/own_files.h"
#include "platform/card_folder.h"

struct SyncPair {
  std::string file;       // the card's file name in the folder
  std::string uid;        // the card's UID, as the card gives it; see PairUid
  bool uid_is_file_stem = false;  // the UID is the file's name less its extension, as is usual
  std::string record_no;  // the record's RecordNo
  CardFileStamp stamp;    // the card file at the end of the last sync
  uint64_t base_hash = 0;  // SyncedFieldsHash of the fields both sides held then
  // Those fields, as SyncedFieldsText gives them; empty until LoadSyncBases.
  std::string base;
};

// The card's UID of a pair.
std::string PairUid(const SyncPair& pair);

// The synced fields of a record as one text, as the state file holds them; two records give
// the same text exactly when their synced fields are the same.
std::string SyncedFieldsText(const ContactRecord& record);
// Sets the synced fields of record from such a text (a text the state file gave).
void SetSyncedFields(ContactRecord& record, std::string_view text);

struct SyncState {
  std::string folder;  // the card folder, as StateFolderName names it
  std::vector<SyncPair> pairs;
  std::string file;            // the state file these were read from
  bool bases_loaded = true;    // every pair's base is there
};

// The state file's name is SyncStateFileName(book), among the folder's own files; a sync reads
// SyncStateToRead(book).

// How book's state names the card folder whose path, links resolved, is folder_path: by its
// path from the book's folder when it lies inside it, so that the state holds when the whole
// folder moves, else by that absolute path.
std::string StateFolderName(const std::string& folder_path, const std::string& book);
// The path of the card folder book's state names so (StateFolderName's inverse).
std::string StateFolderPath(const std::string& named, const std::string& book);
// Whether book's state, naming its card folder so, names the folder at folder_path. An older
// state's absolute path still names the folder it names.
bool StateNamesFolder(const std::string& named, const std::string& book, const std::string& folder_path);
// The other book of the folder (qvl.ini's books) whose state names the folder at folder_path:
// a folder holds one book's cards, or two books' syncs would copy and delete each other's
// contacts. Empty when there is none.
std::string BookSyncedWithFolder(const std::string& book, const std::string& folder_path);

// Reads the state file; a missing one is an empty state. False with the line and reason when
// the file is damaged.
bool ReadSyncState(const std::string& name, SyncState& state, int64_t& line, std::string& reason);

// The card folder a state file names, as the file has it; empty when the file cannot be read
// or is no sync state of this version. Reads the file's first lines only.
std::string SyncStateFolder(const std::string& name);

// Reads the agreed fields of the pairs whose base is still empty, in the order they were read.
// False with the line and reason when that part of the file is damaged.
bool LoadSyncBases(SyncState& state, int64_t& line, std::string& reason);

// Replaces the state file name in one step, through the write path. A state.file other than
// name (the name earlier versions gave the state, which it was read from) is removed after.
void WriteSyncState(const std::string& name, const SyncState& state);
