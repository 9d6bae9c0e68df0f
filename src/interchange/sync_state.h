#pragma once
// What qvl sync remembers between two runs, in the book's folder beside the book (never in the
// card folder, which is uploaded): the folder it pairs the book with and, for every contact,
// its card's file and UID, its record's number, the card file as it was last seen, and the
// fields both sides held when they last agreed. A card whose file looks as it did is not read
// again: its fields are those it agreed on.
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "db/own_files.h"
#include "platform/card_folder.h"

struct SyncPair {
  std::string file;       // the card's file name in the folder
  std::string uid;        // the card's UID, as the card gives it
  std::string record_no;  // the record's RecordNo
  CardFileStamp stamp;    // the card file at the end of the last sync
  ContactRecord base;     // the synced fields as both sides held them then
};

struct SyncState {
  std::string folder;  // the card folder's path, links resolved
  std::vector<SyncPair> pairs;
};

// The state file's name is SyncStateFileName(book), among the folder's own files.

// Reads the state file; a missing one is an empty state. False with the line and reason when
// the file is damaged.
bool ReadSyncState(const std::string& name, SyncState& state, int64_t& line, std::string& reason);

// Replaces the state file in one step: a work file written whole, flushed and renamed.
void WriteSyncState(const std::string& name, const SyncState& state);
