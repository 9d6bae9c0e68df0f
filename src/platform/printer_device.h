#pragma once
// The printers and the printout's file. "LPT1." and "LPT2." are reached by a route: a route
// starting with "|" is a command the text is piped to (the system's print queue is "|lp"),
// any other route a device or file path opened for writing. A file the user names is opened
// as named and never seen by a shell.
//
// A command that refuses the job (it cannot be started, ends non-zero or by a signal, or stops
// reading) stops the program with run-time error 160, its error output as the reason. That
// output is caught, never written over the screen, and the command's normal output is dropped.
#include <string>

#include "platform/dos_file.h"

struct PrintOutput {
  DosFile file;          // a device or file path
  std::string name;      // "LPT1.", "LPT2." or the file name
  std::string command;   // the piped command; empty for a device or file
  int pipe_fd = -1;      // the command's standard input
  int capture_fd = -1;   // the command's error output
  int pid = -1;
  std::string pending;   // text not yet handed to the command
};

// Opens printer name ("LPT1." or "LPT2.") through its route.
void PrinterOpen(PrintOutput& out, const std::string& name, const std::string& route);
// Creates the file, or empties it when it exists.
void PrintFileOpen(PrintOutput& out, const std::string& file_name);
void PrintWrite(PrintOutput& out, const std::string& text);
// Everything written reaches its destination; a piped command has ended and accepted the job.
void PrintClose(PrintOutput& out);
