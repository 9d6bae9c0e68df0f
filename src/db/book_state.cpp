/*
 * Holds the shared current-book state, starting with no file name and the personal title.
 */
#include "db/book_state.h"

std::string CurrentBookFile;
std::string CurrentBookTitle = kPersonalTitle;

void ResetBookStateForTest() {
  CurrentBookFile.clear();
  CurrentBookTitle = kPersonalTitle;
}
