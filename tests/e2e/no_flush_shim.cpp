// Flushes that report success and do nothing: a disk that loses what it was told to keep.
// Preloaded by the crash-state test to show that the explorer sees such a program.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
