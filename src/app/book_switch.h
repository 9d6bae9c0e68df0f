#pragma once
// Moves the current book one step around personal -> business -> misc -> personal.
void SwitchBook();
