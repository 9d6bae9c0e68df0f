#pragma once
// qvl undo: the last change of a book taken back. The backup every change keeps (the book as
// it was, db/book_change.h) and the book change places, so a second undo redoes the change.
// The record counter is left as it is: a number once given is never given again.
//
// What the sync knows of the book is fitted first, so that the next sync loses no contact,
// whichever of the two books is in place: a pair whose record the book put back lacks and whose
// card came from elsewhere (a contact the undone sync brought in from the folder) is left out
// of the state, and that sync adds the card to the book again instead of deleting it from the
// folder. The pairs kept are of records both books hold, or of cards this folder made from
// their record (a contact the undone change added, which goes from the folder with it). A
// contact the undone sync deleted from the book (its card was gone) has no pair in the state
// any more: the next sync gives it a card again. A field the undone sync changed in the book
// goes back in the folder too. The cards a sync removed with the undone change (its own, or one
// that changed no record after it) go back in the folder before the books change places, their
// pairs left out of the state, so that the next sync takes each for a card new to the book;
// a redo takes them out again after the books change back (sync/removed_cards.h).
#include <cstdint>
#include <string>
#include <vector>

struct UndoRequest {
  std::string book;
  bool dry_run = false;
};

struct UndoOutcome {
  std::string nothing;       // why there is nothing to undo; empty when there was something
  int64_t contacts_now = 0;  // in the book that is put back
  int64_t contacts_were = 0;  // in the book that becomes the backup
  // A dry run: the contacts that would come back, go or change, a line each.
  std::vector<std::string> planned;
};

// Takes back the last change of the book (lists what it would do, for a dry run). False, with
// outcome.nothing saying why, when there is nothing to undo.
bool UndoBook(const UndoRequest& request, UndoOutcome& outcome);
