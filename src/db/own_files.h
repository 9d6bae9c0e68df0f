#pragma once
// The files the program keeps in its folder, which no output it writes may land on: the
// three books qvl.ini names, the book a command reads, qvl.ini itself, zips.db and the lock
// file. Writing over one of them would destroy it, or what is being read from it.
#include <string>

enum class OwnFile { None, BookRead, OtherBook, Settings, ZipDatabase, FolderLock, SyncState };

struct OwnFileMatch {
  OwnFile kind = OwnFile::None;
  std::string name;  // the own file's name as the program knows it
};

// Which own file the output file would be: the same file by any name (a link, "./qvl.db"),
// or one not yet made under its own name. book_read is the book the command reads from.
OwnFileMatch OwnFileAt(const std::string& file, const std::string& book_read);

// The file in which qvl sync keeps what it knows of a book's pairing with a card folder: the
// book's name with the extension ".syn" (qvl.db: qvl.syn). Its work file adds "$".
std::string SyncStateFileName(const std::string& book);
