#pragma once
// The frame of every full screen: title bar on row 1, help bar on row 25, the patterned
// background between. Each leaves CurrentAttribute as it found it.
#include <string>

void FillBackground();
void ShowTitleBar(const std::string& title);
void ShowHelpBar(const std::string& text);
