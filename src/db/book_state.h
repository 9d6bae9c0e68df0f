#pragma once
// The three books and the current one. The books are one table: the name --book gives each,
// the setting of qvl.ini that names its file, that file in a new qvl.ini, its title on the
// screen, and whether it sorts by the business rule. Start-up, the switch between books, the
// record numbers, the own-files guard and the subcommands all read it.
//
// The current book as the shell knows it is its file name and its display title. Only
// start-up and SwitchBook change them; the record operations go by the setting currentfile
// instead.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern std::string CurrentBookFile;
extern std::string CurrentBookTitle;

inline constexpr const char* kPersonalTitle = "Quorvel";
inline constexpr const char* kBusinessTitle = " Business Records";
inline constexpr const char* kMiscTitle = "   Misc Records";

struct Book {
  const char* name;          // personal, business, misc
  const char* key;           // the setting that names its file
  const char* default_file;  // that setting in a new qvl.ini
  const char* title;         // CurrentBookTitle while it is current
  bool business_order;       // sorted by Company + Last (BusinessBookCurrent), not Last + First
};

// In the order the switch goes round them, the personal book first: every run begins in it.
inline constexpr Book kBooks[] = {
    {"personal", "qvlfile", "qvl.db", kPersonalTitle, false},
    {"business", "businessfile", "qvlbus.db", kBusinessTitle, true},
    {"misc", "miscfile", "qvlmisc.db", kMiscTitle, false},
};
inline constexpr size_t kBookCount = std::size(kBooks);
// The setting of the book in use.
inline constexpr const char* kCurrentBookKey = "currentfile";

// The book --book calls name; nullptr for none.
const Book* BookNamed(std::string_view name);

// The three books' keys, then kCurrentBookKey: the settings that name books, read in one pass.
std::span<const std::string> BookKeys();

// The file of every book the settings name (the three and the current one), each file once
// however it is named, then extra_book when it is another; without qvl.ini only extra_book.
std::vector<std::string> FolderBookFiles(const std::string& extra_book = "");

void ResetBookStateForTest();
