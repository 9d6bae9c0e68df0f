#pragma once
// The terminal's way back when the program is stopped from outside: a terminating signal
// restores the terminal with async-signal-safe calls only, then takes its default action.
// Also the resize signal, turned into a readable descriptor for poll.
#include <string>

// Saves the terminal modes of fd as they are before full-screen mode changes them.
void SaveTerminalModes(int fd);
// The bytes that undo what full-screen mode switched on, written by the signal path. Set them
// again whenever they change.
void SetTerminalRestoreBytes(const std::string& bytes);
// Installs the handlers; returns a descriptor that becomes readable when the terminal is resized.
int InstallTerminalSignals();
// True once after each resize; empties the descriptor.
bool TakeTerminalResize();

// Keeps the terminating signals back while the normal restore runs...
void HoldTerminatingSignals();
// ...after which the handlers are removed (the terminal needs no more restoring) and held
// signals take their default action.
void ReleaseTerminalSignals();

// Writes the restore bytes and sets the saved modes back, once; safe in a signal handler.
void RestoreTerminalNow();
