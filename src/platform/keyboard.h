#pragma once
// The BIOS keyboard: key bytes, an extended key as 0 followed by its scan code.
#include <cstdint>

// True when a key byte waits; it stays waiting. Shows the screen first.
bool BiosKeyWaiting();
// Waits for a key byte and takes it. Shows the screen first.
uint8_t BiosReadKeyByte();
// Sleeps until the next clock tick or until a new key byte arrives, whichever comes first;
// keys already waiting do not end it.
void BiosIdleUntilNextTick();
// Sleeps until the n-th tick from now begins or until a new key byte arrives, as above: one
// wake-up where a tick loop would take n.
void BiosIdleForTicks(int n);

void ResetKeyboardForTest();
