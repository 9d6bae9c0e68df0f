/*
 * Steps the current book to the next of the three files named in the settings, storing the choice
 * under currentfile before the book globals change; a current file that matches none of the three
 * leaves book and settings alone.
 */
#include "app/book_switch.h"

#include "db/book_state.h"
#include "config/ini_file.h"
#include "screen/video.h"

void SwitchBook() {
  CursorOff();
  const std::string personal = IniReadString("qvlfile", kIniFileName);
  const std::string business = IniReadString("businessfile", kIniFileName);
  const std::string misc = IniReadString("miscfile", kIniFileName);
  std::string file, title;
  if (CurrentBookFile == business) {
    file = misc;
    title = kMiscTitle;
  } else if (CurrentBookFile == misc) {
    file = personal;
    title = kPersonalTitle;
  } else if (CurrentBookFile == personal) {
    file = business;
    title = kBusinessTitle;
  } else {
    CursorOn();
    return;
  }
  IniWriteString("currentfile", file, kIniFileName);
  CurrentBookFile = file;
  CurrentBookTitle = title;
}
