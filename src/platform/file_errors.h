#pragma once
// How the DOS file layer stops, shared by its sources inside src/platform: errno becomes the
// DOS error number the operation gives for it, and the location names the operation and the
// file, "read book.db (Input/output error)".
#include <string>

#include "platform/dos_file.h"

enum class FileOp { Open, Create, Read, Write, Flush, Close, Erase, Rename, Link, Seek, Size, Chmod };

// extra follows the name ("rename A to B"); a reason, when given, stands in for errno's text.
[[noreturn]] void FileStop(FileOp op, const std::string& name, int err,
                           const std::string& extra = "", const std::string& reason = "");
[[noreturn]] void FileStopNotOpen(const DosFile& f, FileOp op);
// Stops unless f is open for reading.
void CheckReading(const DosFile& f);
// Hands what f's buffer holds for writing to the kernel.
void FileWriteOut(DosFile& f);
