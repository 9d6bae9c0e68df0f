/*
 * Runs the sync command as a timer would and checks that each outcome has its own exit code and
 * message. Each case starts from three contacts in step, disturbs one side or the state file, then
 * calls RunCommandLine in a child, whose exit code and output are compared.
 */
#include "app/sync_command.h"

#include "app/command_line.h"

#include "sync/sync_fixture.h"

namespace {

// What a timer sees: each outcome its own exit code, the reason on stderr.
TEST_F(SyncTest, ExitCodesTellTheOutcomesApart) {
  struct Case {
    const char* what;
    std::function<void()> set_up;  // after three contacts in step
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // a line stderr holds
    std::string out = "";
  };
  // Empties the folder of its cards, which to a sync looks like three contacts deleted.
  auto remove_cards = [] {
    for (const std::string& f : CardFiles()) std::filesystem::remove("dir/" + f);
  };
  const Case cases[] = {
      {"in step", [] {}, {"dir"}, 0, "sync qvl.db <-> dir: nothing to change, 0 conflicts"},
      {"a conflict, the rest synced",
       [] {
         // The two phone edits clash and make the one conflict; the new city for Moss still
         // reaches the folder as the one change.
         ActOnBook(Act::Phone);
         ActOnFolder(Act::OtherPhone);
         EditRecord("Moss", [](ContactRecord& r) { SetShortText(r.City, "Capital City"); });
       },
       {"dir"}, 10, "sync qvl.db <-> dir: 1 changed in dir, 1 conflict"},
      {"a card that cannot be read, the rest synced",
       [] {
         // The card has no END line. It is not counted as a conflict, yet the exit code is 10 as
         // well.
         WriteFile("dir/bad.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\n");
         ActOnBook(Act::City);
       },
       {"dir"}, 10, "sync qvl.db <-> dir: 1 changed in dir, 0 conflicts"},
      {"the wipe guard", remove_cards, {"dir"}, 11,
       "qvl: the sync would delete 3 of the book's 3 contacts; nothing done (--force deletes them)"},
      {"the wipe guard in a dry run", remove_cards, {"--dry-run", "dir"}, 11,
       "qvl: the sync would delete 3 of the book's 3 contacts; nothing done (--force deletes them)",
       "deleted from the book: Cy Nye"},
      {"another book's folder",
       [] {
         // A state file of the business book that names dir is enough to claim the folder.
         IniWriteString("businessfile", "qvlbus.db", kIniFileName);
         WriteFile("qvlbus.syn", "qvl sync state 1\nfolder\tdir\nbases\n");
       },
       {"dir"}, 12, "qvl: dir: is the card folder of qvlbus.db (qvlbus.syn names it); a folder holds the cards of one book"},
      {"a damaged state", [] { WriteFile("qvl.syn", "qvl sync state 0\n"); }, {"dir"}, 1,
       "qvl: qvl.syn:1: not a sync state of this version"},
  };
  WriteFile("zips.db", std::string(18, '\0'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSyncSides();
    ThreeInStep();
    c.set_up();
    std::vector<std::string> words = {"qvl", "sync"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // The pointers lead into words, so that list must be complete before they are taken.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const ChildResult r = RunInChild([&] { std::exit(RunCommandLine(static_cast<int>(argv.size()), argv.data())); });
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Line ends around both texts make this a match of a whole line, the first one included.
    EXPECT_NE(("\n" + r.err).find("\n" + c.err + "\n"), std::string::npos) << r.err;
    // An empty out is found in any text, so only the dry run is held to its output.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

}  // namespace
