#pragma once
// Files for the shell subcommands (qvl init), which report a failure to their caller instead
// of stopping the program: the caller prints "qvl: FILE: reason" and picks its exit code.
// reason is the system's text for the failure ("Permission denied"). Every call counts for
// InjectFileFault like the calls of the DOS file layer.
#include <cstdint>
#include <string>
#include <vector>

enum class PathKind { Missing, File, Folder, Other };

// What path names, symbolic links followed; a link that leads nowhere is Other. size is the
// file's size in bytes (0 for the others). False with reason when it cannot be told (a part
// of the path is a file, no permission to look).
bool KindOfPath(const std::string& path, PathKind& kind, int64_t& size, std::string& reason);

// The whole file, which must be a regular file of at most max_bytes.
bool ReadWholeFile(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes,
                   std::string& reason);
bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string& bytes, std::string& reason);

// Writes a file that must not exist yet, so that path holds either nothing or all of bytes:
// they go to a work file beside it, which is flushed and then given the name only if the name
// is still free. The folder is flushed after. On failure nothing new is left behind.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes,
                  std::string& reason);

bool MakeFolder(const std::string& path, std::string& reason);
// Clean-up after a failure: no report, since the first failure is the one to tell.
void RemoveFileQuietly(const std::string& path);
void RemoveFolderQuietly(const std::string& path);

// Makes path the folder every later file name is taken in (qvl -C FOLDER).
bool EnterFolder(const std::string& path, std::string& reason);

// The running program's own file, links resolved; empty when the system does not say.
std::string ProgramFilePath();
