#pragma once
// The cards qvl sync removes from its card folder, kept beside the book (RemovedCardsFileName) with
// the change of the book they go with, so that qvl undo puts them back: a contact deleted from
// the book, whose card a sync then removed, is not lost by undoing that sync. A sync that
// changes the book keeps them as part of that change, put in place with it and before any card
// goes. One that changes no record keeps them with the book's last change (after the cards
// earlier syncs removed since it), whose undo then puts them back too. The undo of any other
// change leaves them alone; a second undo, which redoes their change, takes out again those
// still as the first one put them back.
//
// The file: a heading, the change (its two books' sizes and fingerprints), the folder as the sync
// state names it, then a line a card with the lengths of its file name and its text, followed
// by the name and the text as they are.
#include <string>
#include <vector>

#include "db/book_change.h"
#include "platform/card_folder.h"

struct RemovedCard {
  std::string file;  // its name in the folder
  std::string text;  // the card file's bytes
};

struct RemovedCards {
  BookChangeMark change;
  std::string folder;  // as the sync state names it
  std::vector<RemovedCard> cards;
};

// The sync's side: the cards it removes from folder (as its state names it), kept with the
// book change it is about to commit...
void KeepCardsWithChange(BookChange& change, const std::string& folder, std::vector<RemovedCard> cards);
// ...or, where it changes no record, with the book's last change. A book without a backup has
// no change to undo, and keeps nothing.
void KeepCardsWithLastChange(const std::string& book, const std::string& folder, std::vector<RemovedCard> cards);

// Reads the file; a missing one keeps no cards. False with reason when it is damaged.
bool ReadRemovedCards(const std::string& name, RemovedCards& kept, std::string& reason);

// The undo's side: the cards kept beside b's book, and how the book stands to their change. A
// damaged file stops through the run-time error.
ChangeStanding FindRemovedCards(const BookBackup& b, RemovedCards& kept);

// What an undo does with them: puts back those whose names are free in the folder (another
// card at the name is the folder's own by now), or takes out those still byte for byte as it
// put them back. A card still there as it was kept (a sync cut short before it removed it) is
// one the undo puts back too, with nothing to write.
struct RemovedCardMove {
  RemovedCard card;
  CardFileStamp stamp;  // of a card to take out, as it was read
  bool there = false;   // put back already
};
struct RemovedCardsMove {
  bool back = true;    // put back, else taken out
  std::string folder;  // its path
  std::string named;   // the folder as the sync state names it, for a message
  std::vector<RemovedCardMove> cards;
};
RemovedCardsMove PlanRemovedCardsMove(const std::string& book, RemovedCards kept, bool back);
// Each card through the write path, a new one only at a free name and one taken out only while
// it is still the file read; a failure stops through the run-time error.
void MoveRemovedCards(const RemovedCardsMove& move);
