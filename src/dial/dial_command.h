#pragma once
// Dialing through a program instead of the modem: the settings DIALCOMMAND (a softphone, a
// phone paired with the desktop, a tel: handler) and HANGUPCOMMAND. Each is a command line
// in which %n stands for the number. The program splits it into words itself and runs it
// without a shell, so the number, whatever the record holds, is always one word of its own.
#include <string>
#include <vector>

#include "platform/process_runner.h"

inline constexpr const char* kDialCommandKey = "dialcommand";
inline constexpr const char* kHangUpCommandKey = "hangupcommand";

// Splits command into words the way a shell would, without being one: blanks (spaces and
// tabs) part words; '...' keeps what it holds as it is; "..." too, but for \", \\ and \%;
// outside quotes a backslash keeps the next character as it is. Every %n, in quotes or not,
// becomes number inside the word it stands in, but \%n (outside '...'), which stays "%n".
// The program, the first word, is the setting's own: a number in it would let a record choose
// what runs. Words are given only when the command reads well.
enum class CommandReading { Read, QuoteOpen, NumberAsProgram };
CommandReading CommandWords(const std::string& command, const std::string& number,
                            std::vector<std::string>& words);

// The dial text as a program takes it: the screen's characters in UTF-8.
std::string CommandNumberText(const std::string& dial_text);

// One line of a program's output fit for a message box: the first line that is not blank,
// UTF-8 shown in the screen's characters where it has them (typographic quotes and dashes
// as their plain forms) and "?" elsewhere, control characters and "~" (which starts a box
// line) shown as "?", cut to most characters.
std::string MessageLineOf(const std::string& output, size_t most);

// Why a run of the command under setting key (kDialCommandKey or kHangUpCommandKey) did not
// do its job, as a message for the message box; empty when it did. A program still running
// after the wait is taken to be doing it (a handler that stays to carry the call).
std::string CommandFailureMessage(const char* key, const std::vector<std::string>& words,
                                  const CommandResult& result);
// The message for a setting that does not read well.
std::string CommandUnreadableMessage(const char* key, CommandReading reading);

// Dials number through DIALCOMMAND when it is set, on the dialer's screen: the number box,
// the command, "Pick up phone...", then HANGUPCOMMAND if set. False, having done nothing,
// when DIALCOMMAND holds no word: the modem dials.
bool DialByCommand(const std::string& number);
