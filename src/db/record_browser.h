#pragma once
// The record list browser: the lines of a list file in a framed window of 15 rows, picked with
// the cursor and page keys or by typing the first letters. The list file is read line by line
// as lines are drawn, and held open only while they are read, so any length of list browses.
#include <cstdint>
#include <string>

// Shows the list file's lines with the window's left column x, the rule under the column
// header on row y, and width w. result: the picked line's number (Enter), 0 (Esc, line
// empty), -1 (F1, or no lines at all: line unchanged), -2 (F2); line: the list line picked or
// highlighted, as stored.
void BrowseList(uint8_t x, uint8_t y, uint8_t w, const std::string& list_file,
                const std::string& help_text, const std::string& header,
                const std::string& bottom_text, std::string& line, int32_t& result);

// The browser as the record commands and the search show it: the list file ~CTRTMP.$$$ at
// (3, 5), 74 wide, with the column header and the usual help and bottom texts.
void BrowseRecordList(std::string& line, int32_t& result);
std::string RecordListHelpText();
std::string RecordListBottomText();

// Lines read from list files since the last reset (for the tests and the benchmark).
int64_t ListLinesRead();
void ResetRecordBrowserForTest();
