#include "platform/terminal_type.h"

bool TakesKeyReportingSwitches(std::string_view term) {
  // The families that take both switches, or ignore the one they lack; a family's variants
  // follow its name after a dash (xterm-256color, tmux-direct).
  constexpr std::string_view kFamilies[] = {"xterm", "tmux",    "screen", "kitty",
                                            "foot",  "alacritty", "wezterm", "contour"};
  for (std::string_view family : kFamilies) {
    if (term.substr(0, family.size()) != family) continue;
    if (term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '+')
      return true;
  }
  return false;
}
