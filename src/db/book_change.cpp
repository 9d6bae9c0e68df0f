/*
 * Replaces a book by a newly written copy and can later exchange it with its backup. A BookChange
 * goes from BeginBookChange through the caller's writing of out to CommitBookChange; further files
 * join in between, and MarkOfBookChange has to run before the commit, while the work file still
 * has its own name. An undo starts from what FindBookBackup returns and tries FinishCutUndo before
 * UndoBookChange.
 */
#include "db/book_change.h"

#include <utility>

#include "db/book_fingerprint.h"
#include "db/contact_record.h"
#include "db/own_files.h"

namespace {

std::string DeletionWorkFileName(const std::string&) { return kDeletionWorkFileName; }

// Stays set once any commit has kept no backup; a later commit that keeps one does not clear it.
bool backup_refused = false;

}  // namespace

void BeginBookChange(BookChange& change, const std::string& book, BookWorkFile work) {
  FileCheckReplaceable(book);  // before the work file, which the stop would have to remove
  change.book = book;
  change.also.clear();
  FileCreateReplacing(change.out, book,
                      work == BookWorkFile::Deletion ? DeletionWorkFileName : InsertionWorkFileName,
                      kContactRecordSize);
  FileWriteBehind(change.out);  // the commit flushes it
}

DosFile& BookChangeAlso(BookChange& change, const std::string& name, WorkFileNamer work_name,
                        uint32_t record_size) {
  // A deque keeps references to its elements valid as more are added at the end, so a caller can
  // go on writing one file after asking for the next.
  DosFile& f = change.also.emplace_back();
  if (record_size == 0)
    TextCreateReplacing(f, name, work_name);
  else
    FileCreateReplacing(f, name, work_name, record_size);
  return f;
}

void BookChangeAlso(BookChange& change, DosFile&& work) { change.also.push_back(std::exchange(work, DosFile())); }

void CommitBookChange(BookChange& change, const std::string& subject) {
  for (DosFile& f : change.also) FilePutInPlace(f);
  change.also.clear();
  const std::string backup = BookBackupName(change.out.replaces);
  if (!FilePutInPlaceKeeping(change.out, backup, subject)) backup_refused = true;
}

bool BookBackupRefused() { return backup_refused; }
void ResetBookChangeForTest() { backup_refused = false; }

BookBackup FindBookBackup(const std::string& book) {
  BookBackup b;
  b.target = FileLinkTarget(book);
  b.backup = BookBackupName(b.target);
  b.found = FindBackup(b.target, b.backup);
  return b;
}

bool FinishCutUndo(const BookBackup& b) {
  FileCheckReplaceable(b.target);
  return FinishCutExchange(b.target, b.backup);
}

void UndoBookChange(const BookBackup& b) {
  FileCheckReplaceable(b.target);
  // The folder is cut off first because InsertionWorkFileName stops at the first dot, which may be
  // in the path. A book itself called qvl.$$$ would get its own name, so its spare is qvl.$$$$.
  const std::string base = b.target.substr(b.target.rfind('/') + 1);
  std::string spare = InsertionWorkFileName(base);
  if (spare == base) spare += "$";
  ExchangeWithBackup(b.target, b.backup, FileBeside(b.target, spare));
}

namespace {

int64_t BookSize(const std::string& file) {
  if (!FileNameTaken(file)) return 0;
  DosFile f;
  FileOpenRead(f, file, kContactRecordSize);
  const int64_t size = f.size_bytes;
  FileClose(f);
  return size;
}

}  // namespace

BookMark MarkOfBook(const std::string& file) {
  BookMark mark;
  mark.fingerprint = FingerprintOfBook(file, &mark.size);
  return mark;
}

BookChangeMark MarkOfBookChange(BookChange& change) {
  // The mark is read back through the file's name, so bytes still waiting in the buffer would be
  // missing from it.
  FileFlush(change.out);
  return {MarkOfBook(change.out.name), MarkOfBook(change.out.replaces)};
}

BookChangeMark MarkOfLastChange(const BookBackup& b) { return {MarkOfBook(b.target), MarkOfBook(b.backup)}; }

ChangeStanding StandingOf(const BookBackup& b, const BookChangeMark& mark) {
  // Sizes first: most books of another change tell so without being read.
  const int64_t book = BookSize(b.target), backup = BookSize(b.backup);
  // Deleting one of ten records makes 6030 bytes out of 6700: book 6030 with backup 6700 is in
  // place, the reverse taken back. Equal sizes pass both tests, and the fingerprints decide.
  const bool in_place = book == mark.made.size && backup == mark.replaced.size;
  const bool taken_back = book == mark.replaced.size && backup == mark.made.size;
  if (!in_place && !taken_back) return ChangeStanding::Other;
  const BookChangeMark now = MarkOfLastChange(b);
  if (now.made == mark.made && now.replaced == mark.replaced) return ChangeStanding::InPlace;
  if (now.made == mark.replaced && now.replaced == mark.made) return ChangeStanding::TakenBack;
  return ChangeStanding::Other;
}

void MakeEmptyBook(const std::string& book) {
  BookChange change;
  BeginBookChange(change, book);
  CommitBookChange(change);
}
