#pragma once
// Replacing a file, the one way the program does it, whatever the file: a book, qvl.ini, the
// sync state, a card, an output a user names. The new file is written whole to a work file
// beside the file it replaces. The work file is made afresh: whatever entry had its name (one
// a killed run left, a link planted there) is removed first and the file created exclusively,
// never through a link and closed on exec, so nothing outside the folder is written through
// it. Complete, it takes the old file's permission bits, is flushed, renamed over the old file
// (the name never lacks a file: a crash leaves the old one or the new one) and the folder is
// flushed. A stop of the program before that removes the work file.
//
// tools/check_write_path.sh keeps every other way of making, renaming or removing a file out
// of src/, but for the uses it lists.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

// How a work file is named from the last part of the name of the file it replaces.
using WorkFileNamer = std::string (*)(const std::string& file_name);

// Opens f on the work file that will replace name. A name that is a link is followed to the
// file it leads to (a book kept among dotfiles), which is the file replaced, and the work file
// goes beside that file: the link stays a link. A link that leads nowhere stops with error 2.
// A file that carries its own work file's name has a work file one "$" longer.
void FileCreateReplacing(DosFile& f, const std::string& name, WorkFileNamer work_name,
                         uint32_t record_size);
void TextCreateReplacing(DosFile& f, const std::string& name, WorkFileNamer work_name);

// Puts f's work file, written whole and still open, in the place of the file it replaces, as
// above; FileClose does the same for such a file with the subject "the change". A target whose
// permission bits allow no writing stops it first, as FileCheckReplaceable does. When the
// rename is done but the folder's flush fails, the stop says that subject ("the record") is in
// the file but may not be safe on disk yet: the change must not be taken for one that failed
// and made again.
void FilePutInPlace(DosFile& f, const std::string& subject = "the change");

// The same, keeping the file it replaces for an undo: before the new file takes the name, the
// old one takes a second name, backup (a hard link, so no byte is copied whatever its size),
// through the work name backup + "$", so that the backup there before stays whole until the
// new one has its name; the folder is flushed before the new file is renamed in, so no crash
// leaves the new file beside a backup of anything but the file it replaced. A file not there
// yet is kept as an empty file, which reads as the missing one did. False where the folder's
// file system makes no hard links: no backup is kept, and the one there goes, so that it never
// stands for an older change.
bool FilePutInPlaceKeeping(DosFile& f, const std::string& backup, const std::string& subject);

// What stands at a backup's name: a plain file other than target (a backup to put back), or
// not. A commit cut short between the backup's renewal and the rename leaves the target as
// its own backup; a link or a folder planted there is no backup.
enum class BackupFound { Missing, NotAFile, TheTargetItself, NoTarget, There };
BackupFound FindBackup(const std::string& target, const std::string& backup);

// Puts backup in target's place and target in backup's, keeping both: in one step where the
// file system can exchange two names; elsewhere by links and renames, in an order where a
// crash leaves both as they were, both as they are to be, or target as it was with backup
// already holding it too and the file to put back under backup + "$" (spare, a work file
// name of its own, passes target to backup). The folder is flushed. Stops on a failure.
void ExchangeWithBackup(const std::string& target, const std::string& backup, const std::string& spare);
// Tests: exchanges as on a file system that cannot exchange two names in one step.
void UseExchangeByLinksForTest(bool by_links);
// Finishes an exchange a crash cut short as told above: true when there was one. A work
// file of backup left by anything else is removed.
bool FinishCutExchange(const std::string& target, const std::string& backup);

// Gives f up: a work file is closed and removed, and the file it was to replace stays as it
// was. Any other file is only closed.
void FileAbandon(DosFile& f);

// The same rules for the files whose failures are told to their caller (cards, new files,
// outputs), on descriptors:
// The work file work, made afresh and open for writing; -1 with errno when it cannot be.
int CreateWorkFile(const std::string& work);
// How a work file takes its name: over the file there, or only where the name is still free
// (a file made new, which must not replace one made meanwhile; its folder is flushed without a
// failure told, since the file is there and whole by then).
enum class Placing { Replace, NewName };
// Puts the work file, still open for writing on fd, at target as above; fd is closed. written,
// when given, is the file's status as written: the rename keeps its inode and times. False
// with errno when a step fails; placed tells whether the file has target's name by then (only
// the folder's flush failed). A failure before the rename removes the work file.
// With expected, target is replaced only while it is still that file (its inode, size and
// time), looked at just before the rename: another program's file written there meanwhile
// fails the step as Changed.
enum class PlaceStep { Mode, Flush, Status, Close, Changed, Rename, FolderOpen, FolderFlush, FolderClose };
bool PlaceWorkFile(int fd, const std::string& work, const std::string& target, Placing how,
                   PlaceStep& failed, struct stat* written = nullptr, const struct stat* expected = nullptr);
// Closes fd (when it is one) and removes the work file work.
void DropWorkFile(int fd, const std::string& work);
