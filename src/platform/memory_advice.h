#pragma once
// Hints to the kernel about memory the program is about to fill.
#include <cstddef>

// Asks for the whole 2 MB pages inside [data, data + bytes) to be backed by huge pages when
// they are first touched, where the kernel offers them: filling tens of megabytes then takes
// a few dozen page faults instead of thousands. A hint only; nothing happens when it is
// refused, and the memory's contents are never changed.
void AdviseHugePages(const void* data, size_t bytes);
