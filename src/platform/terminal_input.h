#pragma once
// The keyboard's interrupt: a reader of its own takes the terminal's bytes the moment they
// come in and notes when, whether the system waits for a key or is busy printing or searching.
// So the time between two key presses is known however late the system reads them, which is
// what tells an Esc typed ahead of a letter from the terminal's Alt with that letter.
#include <cstdint>
#include <string>
#include <vector>

// Starts reading fd. False, with errno set, when the reader cannot start.
bool StartTerminalInput(int fd);
// Stops reading; what has not been read stays with the terminal. Safe to call when stopped.
void StopTerminalInput();
// A descriptor that poll finds readable while bytes wait to be taken.
int TerminalInputReadyFd();
// Appends the bytes come in since the last call to bytes, and for each the time it came
// (CLOCK_MONOTONIC microseconds) to arrived. False once the terminal is gone and every byte
// it sent before has been taken.
bool TakeTerminalInput(std::string& bytes, std::vector<int64_t>& arrived);

// Microseconds of CLOCK_MONOTONIC, the clock of those times.
int64_t MonotonicMicros();
