#pragma once
// The run-time error stop: the terminal is given back, "Runtime error N at LOCATION" is
// printed and the program ends with exit code N. Nothing of the system's runs after it.
#include <string>
#include <string_view>

// DOS error numbers the file layer maps errno to.
enum DosError : int {
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotSameDevice = 17,
  kDosReadError = 100,
  kDosWriteError = 101,
  kDosFileNotAssigned = 102,
  kDosFileNotOpen = 103,
  kDosFileNotOpenForInput = 104,
  kDosFileNotOpenForOutput = 105,
  kDosWriteProtected = 150,
  kDosDriveNotReady = 152,
  kDosSeekError = 156,
  kDosDeviceWriteFault = 160,
};

[[noreturn]] void RunTimeError(int code, const std::string& location);

// Work files the stop removes, so that a change which fails leaves nothing half-written in
// the folder (a killed program may still leave one; the next change replaces it).
void RemoveOnStop(const std::string& name);
void ForgetOnStop(const std::string& name);  // renamed into place or erased
// A sentence the stop adds to its text while set (empty: none), for a step that runs after a
// change is already made and whose failure must not read as the change's.
void NoteOnStop(const std::string& note);

// A text from outside (a file name from qvl.ini, a name read from a file) made fit for a
// message on the terminal, as ls shows names: a control character (bytes below 32, 127, a C1
// control in UTF-8 or as a byte of its own) becomes "?", never sent to the terminal to act
// on. A text longer than most bytes is cut before the character that would pass it, and
// "..." stands for the rest.
std::string PrintableText(std::string_view text, size_t most = std::string_view::npos);

// For the subcommands, which follow the shell's ways: the stop prints "qvl: " before the same
// text and ends with exit code 1.
void UseCommandLineErrors();
void ResetRunTimeErrorForTest();

// The normal end and the start-up error: leaves rows 1 to the cursor's row less one on the
// normal screen and exits with code.
[[noreturn]] void ProgramEnd(int code);

// A stop before the screen was ever switched (a second copy in the folder): the text and a
// line end on stderr, then exit with code.
[[noreturn]] void StopBeforeScreen(int code, const std::string& text);
