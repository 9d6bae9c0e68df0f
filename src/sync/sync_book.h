#pragma once
// qvl sync: one book and one vCard folder ("vdir": a .vcf file a contact, as sync engines
// keep them) kept in step both ways. Each record is paired with one card; what changed on
// one side since the last sync is carried to the other, field by field, against what both
// held then (the sync state). A card is rewritten with only the properties of the changed
// fields replaced, so nothing it holds that the book cannot is lost.
//
// The order of the writes lets a sync killed at any point be finished by the next: the cards
// first (each written beside its name and renamed), then the book in one rewrite with the
// cards it removes kept beside it for qvl undo (sync/removed_cards.h), then their removal, then
// the state. Until the state is written the next sync finds the sides agreeing where the work
// was done (an agreement is no conflict), and pairs a card and a record made by the killed run
// by their UID or their equal fields, so nothing is lost or doubled.
#include <cstdint>
#include <string>
#include <vector>

enum class ConflictRule { Leave, Book, Folder };

struct SyncRequest {
  std::string book;    // the book file
  std::string folder;  // the card folder
  bool dry_run = false;
  bool force = false;  // past the guard against wiping a side
  ConflictRule conflict = ConflictRule::Leave;
};

// Why a sync did nothing, each of which a timer may want to tell apart.
enum class SyncStop {
  None,
  Problem,      // a file problem: the folder or the state cannot be read, no number is free
  WipeGuard,    // it would delete all or most of one side
  FolderTaken,  // another book's state names the folder
};

struct SyncOutcome {
  int64_t added_to_book = 0, changed_in_book = 0, deleted_from_book = 0;
  int64_t added_to_folder = 0, changed_in_folder = 0, deleted_from_folder = 0;
  // Cards that changed while the sync ran, left as they are for the next sync to carry over.
  int64_t changed_meanwhile = 0;
  // Records left as they were whose kept card took in what the folder's card brought beyond
  // them (a new e-mail, a labelled phone): told apart, since neither side's fields changed.
  int64_t cards_kept_updated = 0;
  std::vector<std::string> conflicts;  // one line each, for stderr
  // What the sync does, one line each; where the wipe guard stops it, what it would have done.
  std::vector<std::string> planned;
  std::vector<std::string> problems;   // cards that could not be read, left alone
  SyncStop stop = SyncStop::None;
  std::string stopped;                 // why nothing was done, for stderr
};

// The card files' names end so; the work files beside them end in kCardWorkSuffix, which
// sync engines pass over.
inline constexpr const char* kCardSuffix = ".vcf";
inline constexpr const char* kCardWorkSuffix = ".qvl-new";

// Runs the sync. False when it stopped before changing anything (outcome.stopped says why).
// A failing write stops through the run-time error, leaving what the next sync finishes.
bool SyncBook(const SyncRequest& request, SyncOutcome& outcome);
