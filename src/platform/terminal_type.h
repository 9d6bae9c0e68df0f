#pragma once
// What a terminal type tells before anything is sent to it.
#include <string_view>

// Whether terminals of this type (the value of TERM) take the key-reporting switches, xterm's
// modifyOtherKeys and the kitty keyboard protocol, that tell Ctrl+Enter from Enter. Others
// (vt100, linux, and whatever is not known to) may show them as text or act on them.
bool TakesKeyReportingSwitches(std::string_view term);
