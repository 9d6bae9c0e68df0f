#pragma once
// The files the program keeps in its folder, which no output it writes may land on and no
// setting may turn into a book or a device: the three books qvl.ini names, the book a command
// reads, qvl.ini itself, zips.db, the lock file and the work files. Writing over one of them
// would destroy it, or what is being read from it. The files are one table in own_files.cpp;
// a file the program comes to keep is one more row there.
#include <string>

enum class OwnFile { None, BookRead, OtherBook, Settings, ZipDatabase, FolderLock, WorkFile, SyncState, Backup, Cards,
                     RemovedCards };

struct OwnFileMatch {
  OwnFile kind = OwnFile::None;
  std::string name;  // the own file's name as the program knows it
  std::string what;  // what it is, for a message: "the ZIP code database"
};

// Which own file the output file would be: the same file by any name (a link, "./qvl.db"),
// or one not yet made under its own name. book_read is the book the command reads from.
OwnFileMatch OwnFileAt(const std::string& file, const std::string& book_read);

// The file in which qvl sync keeps what it knows of a book's pairing with a card folder:
// for a book named NAME.db, NAME.syn (qvl.db: qvl.syn); for any other, the book's whole name
// with ".syn" added (qvl.dat: qvl.dat.syn), so no two books whose names share a stem share a
// state. Its work file adds "$". No book's name may end in ".syn" (BadBookSetting).
std::string SyncStateFileName(const std::string& book);
// The state file a sync of book reads: its own, or while there is none, the one earlier
// versions kept under the stem's name (qvl.syn for qvl.dat), unless that is another book's
// own by now. The sync writes its own name and removes the earlier one.
std::string SyncStateToRead(const std::string& book);
// Another of the three books whose state has book's state's name (the books qvl and qvl.db
// both have qvl.syn), which the sync refuses; empty when there is none.
std::string BookSharingSyncState(const std::string& book);

// The book as it was before its last change, which qvl undo puts back: the book's file name
// with "~" added (qvl.db: qvl.db~), beside the file itself where the book is a link. Its work
// file adds "$".
std::string BookBackupName(const std::string& book);
// The cards qvl sync removed from the card folder with the book's last change, which qvl undo
// puts back: the backup's name with "cards" added (qvl.db: qvl.db~cards), beside it. Its work
// file adds "$".
std::string RemovedCardsFileName(const std::string& book);

// The file that keeps the cards beside a book's records: the sync state's name with ".crd" for
// ".syn" (qvl.db: qvl.crd), so that the two follow one rule. Its work file adds "$".
std::string CardsFileName(const std::string& book);

// The first setting of qvlfile, businessfile, miscfile and currentfile that names one of the
// folder's files other than a book (any name ending in ".syn" among them), or (for the three
// books) another key's book: a message naming the key and the file, "qvl.ini: qvlfile names
// zips.db, the ZIP code database". Empty when the settings are sound. Start-up and every
// subcommand stop on it before they write.
std::string BadBookSetting();
