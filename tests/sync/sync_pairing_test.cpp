#include <unistd.h>

#include "sync/sync_fixture.h"

namespace {

constexpr const char* kIni = "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=5\r\nFOLDERID=0123456789abcdef\r\n";

std::string Card(const std::string& uid, const std::string& n, const std::string& tel, const std::string& more = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + (uid.empty() ? "" : "UID:" + uid + "\r\n") + "N:" + n + ";;;\r\nTEL:" +
         tel + "\r\n" + more + "END:VCARD\r\n";
}

// Each side's contacts as "First Last Phone1 City", sorted.
std::vector<std::string> Listed(const std::vector<ContactRecord>& records) {
  std::vector<std::string> lines;
  for (const ContactRecord& r : records)
    lines.push_back(ShortText(r.First) + " " + ShortText(r.Last) + " " + ShortText(r.Phone1) + " " + ShortText(r.City));
  std::sort(lines.begin(), lines.end());
  return lines;
}
std::vector<std::string> FolderListed() {
  std::vector<ContactRecord> records;
  for (const std::string& name : CardFiles()) {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status("dir/" + name))) continue;
    const ReadResult read = ReadText(ReadVCards, ReadFile("dir/" + name));
    records.insert(records.end(), read.records.begin(), read.records.end());
  }
  return Listed(records);
}

void Reset() {
  ClearSyncSides();
  WriteFile("qvl.ini", kIni);
}

// A first sync, with no agreement to go by: a field one side lacks is taken from the other,
// contacts pair by UID, else by name and phone 1, and a UID two cards hold pairs neither.
TEST_F(SyncTest, FirstPairing) {
  auto with_city = [](ContactRecord r, const char* city) {
    SetShortText(r.City, city);
    return r;
  };
  const ContactRecord ann = with_city(Person("00001", "Lee", "Ann", "111"), "");
  const std::string ann_uid = "quorvel-0123456789abcdef-00001";
  struct Case {
    const char* what;
    std::vector<ContactRecord> book;
    std::vector<std::pair<std::string, std::string>> cards;  // file, text
    std::vector<std::string> both;                        // what each side holds after
  };
  const Case cases[] = {
      {"the book's empty City", {ann}, {{"a.vcf", Card("a", "Lee;Ann", "111", "ADR:;;;Springfield;;;\r\n")}},
       {"Ann Lee 111 Springfield"}},
      {"the card's empty City", {with_city(ann, "Springfield")}, {{"a.vcf", Card("a", "Lee;Ann", "111")}},
       {"Ann Lee 111 Springfield"}},
      {"two John Smiths with different phones",
       {with_city(Person("00001", "Smith", "John", "111"), "")},
       {{"a.vcf", Card("a", "Smith;John", "222")}},
       {"John Smith 111 ", "John Smith 222 "}},
      {"a UID two cards hold: a copy made into another contact, listed first",
       {ann},
       {{"a.vcf", Card(ann_uid, "Zulu;Zed", "999")}, {"b.vcf", Card(ann_uid, "Lee;Ann", "111")}},
       {"Ann Lee 111 ", "Zed Zulu 999 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    WriteBook(c.book);
    for (const auto& [file, text] : c.cards) WriteFile("dir/" + file, text);
    const SyncOutcome o = Synced();
    EXPECT_TRUE(o.conflicts.empty()) << o.conflicts[0];
    EXPECT_EQ(Listed(BookRecords()), c.both);
    EXPECT_EQ(FolderListed(), c.both);
    EXPECT_TRUE(Synced().planned.empty());
  }
}

// Contacts new from the folder are numbered as New numbers them: the counter at the last
// number gives it, then the lowest free one.
TEST_F(SyncTest, NewContactsFromTheFolderTakeTheCountersNumbers) {
  Reset();
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=359999\r\n");
  WriteBook({Person("00001", "Lee", "Ann", "111")});
  WriteFile("dir/a.vcf", Card("a", "Young;Yo", "1"));
  WriteFile("dir/b.vcf", Card("b", "Zorn;Zed", "2"));
  EXPECT_EQ(Synced().added_to_book, 2);
  std::vector<std::string> numbers;
  for (const ContactRecord& r : BookRecords()) numbers.push_back(ShortText(r.Last) + " " + ShortText(r.RecordNo));
  EXPECT_EQ(numbers, (std::vector<std::string>{"Lee 00001", "Young Z9999", "Zorn 00002"}));
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 360000);
}

// A new card takes a name that no entry of the folder holds, whatever its kind; the entry
// there is left as it is, and later syncs go on.
TEST_F(SyncTest, NewCardTakesANameNoEntryHolds) {
  const std::string taken = "dir/quorvel-0123456789abcdef-00001.vcf";
  const std::pair<const char*, std::function<void()>> kinds[] = {
      {"a folder", [&] { ::mkdir(taken.c_str(), 0777); }},
      {"a FIFO", [&] { ::mkfifo(taken.c_str(), 0666); }},
      {"a link to nothing", [&] { ::symlink("nowhere", taken.c_str()); }},
  };
  for (const auto& [kind, plant] : kinds) {
    SCOPED_TRACE(kind);
    Reset();
    WriteBook({Person("00001", "Lee", "Ann", "111")});
    EditRecord("Lee", [](ContactRecord& r) { SetShortText(r.City, ""); });
    plant();
    const auto type = std::filesystem::symlink_status(taken).type();
    const ChildResult first = RunInChild([] {
      SyncOutcome o;
      std::exit(RunSync(o) && o.added_to_folder == 1 ? 0 : 1);
    });
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(std::filesystem::symlink_status(taken).type(), type);
    EXPECT_EQ(FolderListed(), std::vector<std::string>{"Ann Lee 111 "});
    EXPECT_TRUE(FileThere("dir/quorvel-0123456789abcdef-00001-2.vcf"));
    EXPECT_TRUE(Synced().planned.empty());
  }
}

// A folder at a new card's work file name cannot be removed; the card is written all the same.
TEST_F(SyncTest, NewCardWrittenPastAFolderAtItsWorkFileName) {
  Reset();
  WriteBook({Person("00001", "Lee", "Ann", "111")});
  EditRecord("Lee", [](ContactRecord& r) { SetShortText(r.City, ""); });
  ::mkdir("dir/quorvel-0123456789abcdef-00001.vcf.qvl-new", 0777);
  const ChildResult first = RunInChild([] {
    SyncOutcome o;
    std::exit(RunSync(o) && o.added_to_folder == 1 ? 0 : 1);
  });
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(FileThere("dir/quorvel-0123456789abcdef-00001.vcf"));
  EXPECT_EQ(FolderListed(), std::vector<std::string>{"Ann Lee 111 "});
  EXPECT_TRUE(Synced().planned.empty());
}

}  // namespace
