#pragma once
// The one way a book is written. A complete new copy goes to a work file beside the book and
// takes the book's place in one step, as platform/file_replacement.h tells: the work file made
// afresh, never through a link, flushed, renamed over the book, the folder flushed. A book that
// is a link is replaced where the link leads, by a work file beside that file, and stays a
// link. Insertion, deletion, replacement, import, the sync and the making of a missing book all
// write through it.
//
// A change is begun, its writer puts every record of the new book into out, and the commit puts
// it in place. A file that must change with the book (a record's card) joins the change through
// BookChangeAlso: each is written whole beside its own name and put in place, one after another
// and each made durable, before the book is. Then the book as it was takes its backup's name
// (BookBackupName of the book's file, beside it: a hard link, no copy), made durable before the
// new book takes the book's name, so that in every crash state a new book has the book it
// replaced as its backup; qvl undo puts the backup back (UndoBookChange).
#include <cstdint>
#include <deque>
#include <string>

#include "platform/dos_file.h"
#include "platform/file_replacement.h"

// The book's two work files: an insertion's (qvl.$$$ for qvl.db) and a deletion's.
enum class BookWorkFile { Insertion, Deletion };

struct BookChange {
  std::string book;          // as the settings name it
  DosFile out;               // the new book, which the writer fills with its records
  std::deque<DosFile> also;  // the further files of the change, in the order they go in place
};

// Begins replacing book. A book the user has made read-only stops here, before any work file,
// as does a link that leads nowhere. A book that is not there yet is made by the commit.
void BeginBookChange(BookChange& change, const std::string& book,
                     BookWorkFile work = BookWorkFile::Insertion);

// A further file of the change: the file to write it to, open on the work file (named by
// work_name) that replaces name, links followed as for the book. Records of record_size, or
// text when record_size is 0.
DosFile& BookChangeAlso(BookChange& change, const std::string& name, WorkFileNamer work_name,
                        uint32_t record_size);
// The same for a work file opened (FileCreateReplacing or TextCreateReplacing) and written
// before the change began, as the cards an import writes while it reads: work joins the
// change, written whole, and goes in place at its commit.
void BookChangeAlso(BookChange& change, DosFile&& work);

// Puts the further files and then the book in place. subject is what a stop after the book's
// rename says is in the book ("the record"), when only the folder's flush failed.
void CommitBookChange(BookChange& change, const std::string& subject = "the change");

// Makes an empty book named book, through the same work file and rename.
void MakeEmptyBook(const std::string& book);

// Whether a commit of this run kept no backup, the folder's file system making no hard links:
// said once by the command that made the change.
bool BookBackupRefused();
void ResetBookChangeForTest();

// A book's backup, as undo finds it (see FindBackup).
struct BookBackup {
  std::string target;  // the book's file, a link followed
  std::string backup;  // its backup beside it
  BackupFound found = BackupFound::Missing;
};
BookBackup FindBookBackup(const std::string& book);

// Takes back the last change of the book: the book and its backup change places (in one step
// where the file system can; platform/file_replacement.h tells the other way), so that a second
// undo redoes it. A book the user has made read-only stops it, as a change does. When an undo
// cut short by a crash is found, it is finished instead, and that is the undo; true then.
bool FinishCutUndo(const BookBackup& b);
void UndoBookChange(const BookBackup& b);

// What tells one book file from another: its size and fingerprint (db/book_fingerprint.h). A
// copy of a book (the folder restored, or carried to another disk) is the same book to it.
struct BookMark {
  int64_t size = 0;
  uint64_t fingerprint = 0;
  bool operator==(const BookMark&) const = default;
};
// A missing file marks as an empty one, as it reads.
BookMark MarkOfBook(const std::string& file);

// What tells one change of a book from every other: the book it made and the book it replaced.
// A file kept with a change (the cards a sync removed) carries it, so that an undo knows
// whether the file goes with the change it takes back.
struct BookChangeMark {
  BookMark made, replaced;
};
// The change begun in change, its writer done with out (whose bytes go to the disk now).
BookChangeMark MarkOfBookChange(BookChange& change);
// The book's last change, as b finds it: the book and its backup.
BookChangeMark MarkOfLastChange(const BookBackup& b);
// How the book stands to the change of mark: that change in place (an undo takes it back),
// that change taken back (an undo redoes it), or another change.
enum class ChangeStanding { Other, InPlace, TakenBack };
ChangeStanding StandingOf(const BookBackup& b, const BookChangeMark& mark);
