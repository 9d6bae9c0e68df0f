#pragma once
// The frame of every full screen: title bar on row 1, help bar on row 25, the patterned
// background between. Each leaves CurrentAttribute as it found it.
#include <string>

void FillBackground();
void ShowTitleBar(const std::string& title);
void ShowHelpBar(const std::string& text);
// The help bar's text for work that waits for no key (a list being built, a search): sent to
// the terminal at once, not at the next key wait, so a slow disk shows it while it works.
void ShowProgressBar(const std::string& text);
