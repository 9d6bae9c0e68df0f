// The one reader of every subcommand's options, driven by the command's row. Not getopt_long:
// it takes the next word as a value even when that word is another option, accepts any
// unambiguous abbreviation ("--form" for "--format"), keeps its place in globals and reorders
// argv, none of which a command line of qvl should do.
#include <algorithm>

#include "app/command_line.h"

namespace {

// A word that is an option, not a value or an operand ("-" is the standard input or output).
bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// "a|b|c" as the message tells it: "a, b or c".
std::string ChoicesText(std::string_view choices) {
  std::string text;
  for (size_t at = 0;;) {
    const size_t bar = choices.find('|', at);
    const std::string_view choice = choices.substr(at, bar - at);
    if (bar == std::string_view::npos) return text.empty() ? std::string(choice) : text.append(" or ").append(choice);
    if (!text.empty()) text += ", ";
    text += choice;
    at = bar + 1;
  }
}

bool IsChoice(std::string_view choices, std::string_view value) {
  for (size_t at = 0;;) {
    const size_t bar = choices.find('|', at);
    if (choices.substr(at, bar - at) == value) return true;
    if (bar == std::string_view::npos) return false;
    at = bar + 1;
  }
}

bool TakeValue(const CommandOption& option, const std::string& value, CommandRequest& request,
               std::string& problem) {
  const std::string_view shown = option.value;
  const bool choices = shown.find('|') != std::string_view::npos;
  if (option.accepts != nullptr ? !option.accepts(value) : choices && !IsChoice(shown, value)) {
    problem = std::string(option.name) + " is " + ChoicesText(shown) + ", not " + value;
    return false;
  }
  if (value.empty() && option.accepts == nullptr && !choices) {
    problem = std::string(option.name) + " needs " + option.needs;
    return false;
  }
  request.*option.text = value;
  return true;
}

// The option of word at words[i] taken into request, its value from the next word when the
// word holds none (i then moves on to it).
bool TakeOption(const Subcommand& command, const std::vector<std::string>& words, size_t& i,
                CommandRequest& request, std::string& problem) {
  const std::string& word = words[i];
  const size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  const auto found = std::find_if(command.options.begin(), command.options.end(),
                                  [&](const CommandOption* o) { return name == o->name; });
  if (found == command.options.end()) {
    problem = "unknown option " + name;
    return false;
  }
  const CommandOption& option = **found;
  if (option.value == nullptr) {
    if (eq != std::string::npos) {
      problem = name + " takes no value";
      return false;
    }
    request.*option.flag = true;
    return true;
  }
  if (eq != std::string::npos) return TakeValue(option, word.substr(eq + 1), request, problem);
  if (i + 1 == words.size() || IsOptionWord(words[i + 1])) {
    problem = name + " needs a value";
    return false;
  }
  return TakeValue(option, words[++i], request, problem);
}

}  // namespace

bool ParseCommandWords(const Subcommand& command, const std::vector<std::string>& words,
                       CommandRequest& request, std::string& problem) {
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_end || !IsOptionWord(word)) {
      request.operands.push_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (!TakeOption(command, words, i, request, problem)) {
      return false;
    }
  }
  const size_t count = request.operands.size();
  if (count < command.least_operands || count > command.most_operands) {
    problem = command.operand_problem;
    return false;
  }
  return true;
}
