/*
 * Dials a number by running the program a setting names, and can run a second one to hang up.
 * DialByCommand drives it: SettingWords reads a setting and has CommandWords split it with the
 * number filled in, RunSetting runs the words, and CommandFailureMessage turns the result into
 * text for the screen. The dial setting is split first with an empty number as a test, then again
 * with the number the user confirmed. The number goes out as UTF-8, and program output comes back
 * through MessageLineOf as screen bytes.
 */
#include "dial/dial_command.h"

#include <cstdint>
#include <cstring>

#include "config/ini_file.h"
#include "dial/dial_boxes.h"
#include "platform/cp437.h"
#include "screen/bars.h"
#include "screen/message_boxes.h"
#include "text/text_helpers.h"

namespace {

// A message box at column 5 ends at column 80 with lines of this many characters.
constexpr size_t kMessageLineMost = 74;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The length of the well-formed UTF-8 sequence at text[i] and its character; 0 for none.
size_t DecodeUtf8(const std::string& text, size_t i, char32_t& ch) {
  // The lead byte gives the length and the top bits, and each following byte adds six more: E2 80
  // 99 goes 0x2, 0x80, 0x2019. A byte below 0x80 gives 0 here, so the caller handles those itself.
  // ch may be changed even when 0 is returned.
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF) n = 2, ch = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, ch = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, ch = lead & 0x07;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((n == 3 && ch < 0x800) || (n == 4 && (ch < 0x10000 || ch > 0x10FFFF)) ||
      (ch >= 0xD800 && ch <= 0xDFFF))
    return 0;
  return n;
}

const char* SettingName(const char* key) {
  return std::strcmp(key, kHangUpCommandKey) == 0 ? "HANGUPCOMMAND" : "DIALCOMMAND";
}

const char* CommandName(const char* key) {
  return std::strcmp(key, kHangUpCommandKey) == 0 ? "hang-up" : "dial";
}

void ShowCommandMessage(const std::string& message) {
  ShowHelpBar("Press any key to continue.");
  MessageBox(5, 5, 0, message);
}

// The words of the setting under key for the number; false when it has none. Quotes that
// never close are shown at once, and then counted as handled.
bool SettingWords(const char* key, const std::string& number, std::vector<std::string>& words,
                  bool& unreadable) {
  // An unreadable setting returns true with words empty, so callers must test unreadable before
  // they use words[0].
  const CommandReading reading = CommandWords(IniReadString(key, kIniFileName), number, words);
  unreadable = reading != CommandReading::Read;
  if (unreadable) ShowCommandMessage(CommandUnreadableMessage(key, reading));
  return unreadable || !words.empty();
}

// Runs the words of a setting; false, the reason shown, when the command did not work.
bool RunSetting(const char* key, const std::vector<std::string>& words) {
  // An empty message is the sign of success, and a program that is still running counts as one.
  const std::string failure = CommandFailureMessage(key, words, RunCommand(words));
  if (failure.empty()) return true;
  ShowCommandMessage(failure);
  return false;
}

}  // namespace

// Splits a command at blanks outside quotes. The number is put in as finished text and not scanned
// again, so blanks or quotes in it cannot split a word: dial %n with 1 555 0100 gives two words.
// %n is replaced inside either kind of quotes too.
CommandReading CommandWords(const std::string& command, const std::string& number,
                            std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool in_word = false;
  bool number_as_program = false;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    const bool more = i + 1 < command.size();
    if (quote == 0 && Blank(c)) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    // Kept apart from word being empty, so that a pair of quotes with nothing between them still
    // makes an empty word.
    in_word = true;
    if (c == '%' && more && command[i + 1] == 'n') {
      word += number;
      // While words is empty the program's own word is still being built, so %n anywhere in it
      // counts, as in call%n. The %n itself sets this, so the test with an empty number finds it
      // too.
      number_as_program = number_as_program || words.empty();
      ++i;
    } else if (quote == 0 && (c == '\'' || c == '"')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    } else if (c == '\\' && more && quote != '\'' &&
               (quote == 0 || command[i + 1] == '"' || command[i + 1] == '\\' ||
                command[i + 1] == '%')) {
      // Outside quotes a backslash takes the next character as it is, so \%n gives a plain %n. In
      // double quotes it does so only before a quote, a backslash or a percent sign, and in single
      // quotes it is an ordinary character.
      word += command[++i];
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(word);
  const CommandReading reading = quote != 0          ? CommandReading::QuoteOpen
                                 : number_as_program ? CommandReading::NumberAsProgram
                                                     : CommandReading::Read;
  // No half-read command is left for a caller to run.
  if (reading != CommandReading::Read) words.clear();
  return reading;
}

// The dial text is in the screen's code page 437, while the program gets UTF-8: byte 0x82 becomes
// C3 A9.
std::string CommandNumberText(const std::string& dial_text) {
  std::string text;
  for (char c : dial_text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) text += c;
    else AppendUtf8(text, Cp437Glyph(byte));
  }
  return text;
}

// Gives the first line of output that is not blank, trimmed, with one screen byte for each
// character. The limit therefore counts characters, not UTF-8 bytes.
std::string MessageLineOf(const std::string& output, size_t most) {
  size_t start = 0;
  std::string line;
  while (start < output.size() && line.empty()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    line = output.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    line = first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t") + 1 - first);
  }
  std::string shown;
  size_t count = 0;
  for (size_t i = 0; i < line.size(); ++count) {
    // Reached only when a further character is waiting, so a line of exactly most characters stays
    // whole. With most at 5, abcdefg becomes ab... and keeps to the limit.
    if (count == most) {
      shown.resize(shown.size() - std::min<size_t>(3, shown.size()));
      shown += "...";
      break;
    }
    const auto byte = static_cast<uint8_t>(line[i]);
    char32_t ch = byte;
    size_t n = byte < 0x80 ? 1 : DecodeUtf8(line, i, ch);
    int screen = -1;
    if (n == 0) n = 1;  // a byte of another character set
    else if (ch == U'\u2018' || ch == U'\u2019') screen = '\'';  // the quotes messages use
    else if (ch == U'\u201C' || ch == U'\u201D') screen = '"';
    else if (ch == U'\u2013' || ch == U'\u2014') screen = '-';
    else if (ch == '\t') screen = ' ';
    else if (ch >= 32 && ch != 127 && ch != '~' && (ch < 0x80 || ch > 0x9F))
      screen = ch < 0x80 ? static_cast<int>(ch) : Cp437ByteOf(ch);
    // What has no screen byte shows as a question mark. That includes control characters and the
    // tilde, which separates lines in the message box texts built below.
    shown += screen < 0 || screen == 255 ? '?' : static_cast<char>(screen);
    i += n;
  }
  return shown;
}

std::string CommandFailureMessage(const char* key, const std::vector<std::string>& words,
                                  const CommandResult& result) {
  const std::string program = MessageLineOf(words.empty() ? "" : words[0], 40);
  const std::string what = std::string("The ") + CommandName(key) + " command ";
  const std::string check = std::string("Check ") + SettingName(key) + "= in qvl.ini.";
  std::string said = MessageLineOf(result.error_output, kMessageLineMost);
  // The error output is preferred, as the likelier place for the reason.
  if (said.empty()) said = MessageLineOf(result.output, kMessageLineMost);
  switch (result.end) {
    case CommandEnd::StillRunning:
      return "";
    case CommandEnd::NotStarted:
      return what + "could not be started:~" +
             MessageLineOf(program + ": " + std::strerror(result.code), kMessageLineMost) + "~" +
             check;
    case CommandEnd::Exited:
      // Exit status 0 is success even when the program wrote to its error output.
      if (result.code == 0) return "";
      if (said.empty()) said = program + " ended with exit status " + NumberText(result.code) + ".";
      return what + "failed:~" + said;
    case CommandEnd::Signalled:
      if (said.empty()) said = program + " was ended by signal " + NumberText(result.code) + ".";
      return what + "failed:~" + said;
  }
  return "";
}

// Any reading other than NumberAsProgram is worded as an open quote, so call this only for a
// reading that failed.
std::string CommandUnreadableMessage(const char* key, CommandReading reading) {
  return std::string("The ") + CommandName(key) + " command cannot be read:~" +
         SettingName(key) + "= in qvl.ini " +
         (reading == CommandReading::NumberAsProgram ? "must name its program before %n."
                                                     : "has a quote that is never closed.");
}

// False means only that the dial setting holds no command. A cancelled box, an unreadable setting
// and a failed program all return true, since the request has been dealt with.
bool DialByCommand(const std::string& number) {
  std::vector<std::string> words;
  bool unreadable = false;
  // The setting is looked at before the number is asked for: a broken one is told at once.
  if (!SettingWords(kDialCommandKey, "", words, unreadable)) return false;
  if (unreadable) return true;

  const std::string dial_text = AskNumberToDial(number);
  if (dial_text.empty()) return true;
  // This fresh reading puts in the edited number. Getting past it means words holds at least the
  // program, which the help bar line relies on.
  if (!SettingWords(kDialCommandKey, CommandNumberText(dial_text), words, unreadable) ||
      unreadable)
    return true;
  // Where the modem's dialer names the port, the program that dials is named.
  ShowHelpBar("Dialing: \"" + dial_text + "\" on " + MessageLineOf(words[0], 40) + ".");
  // A failed dial ends here, with neither the phone message nor the hang-up command.
  if (!RunSetting(kDialCommandKey, words)) return true;

  // The hang-up command waits until this box is closed.
  ShowPickUpPhone();
  // The setting is read when it is used, as every setting is.
  if (SettingWords(kHangUpCommandKey, CommandNumberText(dial_text), words, unreadable) &&
      !unreadable)
    RunSetting(kHangUpCommandKey, words);
  return true;
}
