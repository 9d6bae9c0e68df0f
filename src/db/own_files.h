#pragma once
// The files the program keeps in its folder, which no output it writes may land on and no
// setting may turn into a book or a device: the three books qvl.ini names, the book a command
// reads, qvl.ini itself, zips.db, the lock file and the work files. Writing over one of them
// would destroy it, or what is being read from it. The files are one table in own_files.cpp;
// a file the program comes to keep is one more row there.
#include <string>

enum class OwnFile { None, BookRead, OtherBook, Settings, ZipDatabase, FolderLock, WorkFile, SyncState, Cards };

struct OwnFileMatch {
  OwnFile kind = OwnFile::None;
  std::string name;  // the own file's name as the program knows it
  std::string what;  // what it is, for a message: "the ZIP code database"
};

// Which own file the output file would be: the same file by any name (a link, "./qvl.db"),
// or one not yet made under its own name. book_read is the book the command reads from.
OwnFileMatch OwnFileAt(const std::string& file, const std::string& book_read);

// The file in which qvl sync keeps what it knows of a book's pairing with a card folder: the
// book's name with the extension ".syn" (qvl.db: qvl.syn). Its work file adds "$".
std::string SyncStateFileName(const std::string& book);

// The file that keeps the cards beside a book's records: the sync state's name with ".crd" for
// ".syn" (qvl.db: qvl.crd), so that the two follow one rule. Its work file adds "$".
std::string CardsFileName(const std::string& book);

// The first setting of qvlfile, businessfile, miscfile and currentfile that names one of the
// folder's files other than a book, or (for the three books) another key's book: a message
// naming the key and the file, "qvl.ini: qvlfile names zips.db, the ZIP code database". Empty
// when the settings are sound. Start-up and every subcommand stop on it before they write.
std::string BadBookSetting();
