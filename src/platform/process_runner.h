#pragma once
// Runs a program the user named in the settings (a softphone's dial command), given as its
// words: no shell ever sees them, so no word can become more words, a redirection or a second
// command. The program is found on PATH unless its first word holds a "/".
//
// It runs without a terminal of its own: standard input is /dev/null, standard output and
// error output are caught (never written over the screen), it is in a session of its own, and
// none of our descriptors reaches it (nor the folder lock). We wait for it at most the command
// wait (10 s); one still running then is left to run on its own and is never our zombie.
#include <string>
#include <vector>

enum class CommandEnd {
  Exited,        // code is its exit status
  Signalled,     // code is the signal that ended it
  StillRunning,  // it had not ended when the wait was over
  NotStarted,    // code is the errno of the failed start
};

struct CommandResult {
  CommandEnd end = CommandEnd::NotStarted;
  int code = 0;
  std::string output;        // the start of what it wrote to its standard output
  std::string error_output;  // and to its error output
};

// Runs words (words[0] the program) and waits for it. Shows the screen first, as every wait
// does.
CommandResult RunCommand(const std::vector<std::string>& words);

// The most a command's output can take of what we catch: the rest is refused to it.
inline constexpr size_t kCommandOutputMost = 16 * 1024;

void SetCommandWaitForTest(int milliseconds);
void ResetProcessRunnerForTest();
