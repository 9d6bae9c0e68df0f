#include "db/book_change.h"

#include "db/contact_record.h"

namespace {

std::string DeletionWorkFileName(const std::string&) { return kDeletionWorkFileName; }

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
  DosFile& f = change.also.emplace_back();
  if (record_size == 0)
    TextCreateReplacing(f, name, work_name);
  else
    FileCreateReplacing(f, name, work_name, record_size);
  return f;
}

void CommitBookChange(BookChange& change, const std::string& subject) {
  for (DosFile& f : change.also) FilePutInPlace(f);
  change.also.clear();
  FilePutInPlace(change.out, subject);
}

void MakeEmptyBook(const std::string& book) {
  BookChange change;
  BeginBookChange(change, book);
  CommitBookChange(change);
}
