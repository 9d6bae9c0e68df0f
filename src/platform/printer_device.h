#pragma once
// The printers and the printout's file. "LPT1." and "LPT2." are reached by a route: none is
// the system's print queue (lp, the job titled, no shell between), a route starting with "|"
// a command the text is piped to, any other route a device or file path opened for writing.
// A file the user names is opened as named and never seen by a shell.
//
// A print queue reads text as UTF-8, so a queue route gets the book's code page 437 as the
// glyphs the screen shows; a device path (a printer that speaks code page 437 itself) and a
// file get the bytes as stored. A route's charset setting overrides its default.
//
// A command that refuses the job (it cannot be started, ends non-zero or by a signal, or stops
// reading) stops the program with run-time error 160, its error output as the reason. That
// output is caught, never written over the screen, and the command's normal output is dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "platform/dos_file.h"

enum class PrintCharset { Cp437, Utf8 };

// The charset a setting names ("utf-8" or "cp437", case ignored); none for anything else.
std::optional<PrintCharset> PrintCharsetNamed(const std::string& name);

struct PrintOutput {
  DosFile file;          // a device or file path
  std::string name;      // "LPT1.", "LPT2." or the file name
  std::string command;   // the piped command; empty for a device or file
  int pipe_fd = -1;      // the command's standard input
  int capture_fd = -1;   // the command's error output
  int pid = -1;
  std::string pending;   // text not yet handed to the command
  PrintCharset charset = PrintCharset::Cp437;
};

// Opens printer name ("LPT1." or "LPT2.") through its route; an empty route is the system's
// queue, whose job is called title (code page 437 text). charset overrides the route's own.
void PrinterOpen(PrintOutput& out, const std::string& name, const std::string& route,
                 const std::string& title, std::optional<PrintCharset> charset);
// Creates the file, or empties it when it exists.
void PrintFileOpen(PrintOutput& out, const std::string& file_name);
// Writes a record's stored text in charset at `at`, which has room for kGlyphBytes a byte;
// returns the end. Every control code in it is the record's, not a line end or a form feed of
// the layout, so in UTF-8 it becomes its glyph as well.
inline char* PutPrintText(char* at, const uint8_t* bytes, size_t length, PrintCharset charset) {
  if (charset == PrintCharset::Utf8) return PutGlyphsUtf8(at, bytes, length);
  std::memcpy(at, bytes, length);
  return at + length;
}
// Writes text as given: the layout's own text and what PutPrintText made.
void PrintWrite(PrintOutput& out, const std::string& text);
// Everything written reaches its destination; a piped command has ended and accepted the job.
void PrintClose(PrintOutput& out);
