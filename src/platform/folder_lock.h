#pragma once
// One copy of the program per folder. Two copies on one folder would each rewrite the books
// and qvl.ini from their own view, and the later rewrite would drop the other's change, so a
// copy holds an exclusive lock on a file of its own for the whole run. The lock file is never
// renamed or replaced (the atomic rewrites of the other files cannot take the lock with them),
// and the lock goes with the process: a killed copy leaves nothing stale behind.
#include <string>

inline constexpr const char* kFolderLockName = "qvl.lck";

// Takes the lock on the lock file in the current directory for the rest of the run, creating
// the file when it is missing. False when another process holds it; nothing is written then.
// A lock file that cannot be created or opened stops with the run-time error of the open.
// Taking it again while held gives true.
bool TakeFolderLock();

// Lets the lock go, for tests that play two copies in one process.
void ResetFolderLockForTest();
