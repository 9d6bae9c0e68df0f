#include "app/book_switch.h"

#include "config/ini_file.h"
#include "db/book_state.h"
#include "screen/video.h"

void SwitchBook() {
  CursorOff();
  const std::vector<std::string> files = IniReadStrings(BookKeys().first(kBookCount), kIniFileName);
  // Looked for from the business book on, as the switch always has: that decides where a
  // file two settings name (qvl.ini edited while the program runs) moves on from.
  for (size_t step = 1; step <= kBookCount; ++step) {
    const size_t at = step % kBookCount;
    if (CurrentBookFile != files[at]) continue;
    const Book& next = kBooks[(at + 1) % kBookCount];
    const std::string& file = files[(at + 1) % kBookCount];
    IniWriteString(kCurrentBookKey, file, kIniFileName);
    CurrentBookFile = file;
    CurrentBookTitle = next.title;
    return;
  }
  CursorOn();
}
