/*
 * Runs real commands through RunCommand and checks how each ended, what was caught of its two
 * output streams, and what the child process inherited. Most scripts go through /bin/sh by way of
 * Sh, while the word-passing test starts its program directly. The last test takes the folder lock
 * first, then looks in /proc at the processes left running.
 */
#include "platform/process_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "platform/folder_lock.h"
#include "support/qvl_test.h"

namespace {

using ProcessRunnerTest = QvlTest;

std::vector<std::string> Sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST_F(ProcessRunnerTest, HowACommandEndsAndWhatItSaid) {
  struct Case {
    std::vector<std::string> words;
    CommandEnd end;
    // Holds the exit status, the signal number or the errno value, depending on end.
    int code;
    std::string output, error_output;
  } cases[] = {
      {Sh("echo out; echo err >&2"), CommandEnd::Exited, 0, "out\n", "err\n"},
      {Sh("echo 'no phone' >&2; exit 3"), CommandEnd::Exited, 3, "", "no phone\n"},
      // Standard input is empty, never the terminal's.
      {Sh("cat; echo \"[$(cat)]\""), CommandEnd::Exited, 0, "[]\n", ""},
      {Sh("kill -TERM $$"), CommandEnd::Signalled, SIGTERM, "", ""},
      {{"qvl-no-such-program"}, CommandEnd::NotStarted, ENOENT, "", ""},
      {{"./not-a-program"}, CommandEnd::NotStarted, EACCES, "", ""},
      {{}, CommandEnd::NotStarted, ENOENT, "", ""},
  };
  WriteFile("not-a-program", "#!/bin/sh\n");
  for (const Case& c : cases) {
    const CommandResult r = RunCommand(c.words);
    // Calling back() on an empty vector is undefined, so the case without words gets its own name.
    const std::string name = c.words.empty() ? "(none)" : c.words.back();
    EXPECT_EQ(r.end, c.end) << name;
    EXPECT_EQ(r.code, c.code) << name;
    EXPECT_EQ(r.output, c.output) << name;
    EXPECT_EQ(r.error_output, c.error_output) << name;
  }
}

TEST_F(ProcessRunnerTest, WordsReachTheProgramAsTheyAre) {
  // No shell between: each word is one argument, whatever it holds.
  const CommandResult r = RunCommand(
      {"printf", "[%s]", "a b", "$(touch pwned)", "; rm x", "-n", "'\"", ""});
  EXPECT_EQ(r.end, CommandEnd::Exited);
  // printf repeats its format for each argument, so the brackets show where one word ends; the
  // last, empty word gives [].
  EXPECT_EQ(r.output, "[a b][$(touch pwned)][; rm x][-n]['\"][]");
  EXPECT_FALSE(FileThere("pwned"));
}

TEST_F(ProcessRunnerTest, ChatterBeyondWhatWeCatchIsRefusedNotKept) {
  const CommandResult r = RunCommand(Sh("head -c 100000 /dev/zero | tr '\\0' x; echo done >&2"));
  EXPECT_EQ(r.end, CommandEnd::Exited);
  EXPECT_EQ(r.output, std::string(kCommandOutputMost, 'x'));
  // The writes past it failed, and said so where we could hear it.
  EXPECT_NE(r.error_output.find("write error"), std::string::npos);
  // The shell went on to its next command after the refused writes.
  EXPECT_TRUE(r.error_output.ends_with("done\n"));
}

// The pids in a file the command wrote, once it is there.
std::vector<int> PidsIn(const std::string& name) {
  std::vector<int> pids;
  // Polls up to 500 times, 10 ms apart, so about five seconds of sleep at most before giving up
  // with an empty list.
  for (int i = 0; i < 500 && pids.empty(); ++i) {
    std::istringstream in(ReadFile(name));
    for (int pid; in >> pid;) pids.push_back(pid);
    // Fewer than two pids means the line is not complete yet, so the next round reads the file
    // afresh.
    if (pids.size() < 2) pids.clear(), usleep(10'000);
  }
  return pids;
}

TEST_F(ProcessRunnerTest, AHandlerThatStaysIsLeftRunningWithoutOurLockOrAZombie) {
  ASSERT_TRUE(TakeFolderLock());
  SetCommandWaitForTest(200);
  // exec keeps the shell's pid, so the first number written is that of the sleep itself and the
  // second that of its parent.
  const CommandResult r = RunCommand(Sh("echo $$ $PPID > pids; echo started >&2; exec sleep 30"));
  EXPECT_EQ(r.end, CommandEnd::StillRunning);
  EXPECT_EQ(r.error_output, "started\n");
  // Neither the handler nor the process waiting for it is a child of ours.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::vector<int> pids = PidsIn("pids");
  ASSERT_EQ(pids.size(), 2u);
  const std::string lock = std::filesystem::canonical(kFolderLockName).string();
  for (int pid : pids) {
    EXPECT_NE(getsid(pid), getsid(0)) << "a session of its own";
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      // With an error code, a descriptor that closes during the walk gives an empty path instead
      // of an exception.
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      EXPECT_NE(target, lock) << pid << " holds the folder lock as " << fd.path();
      EXPECT_EQ(target.find("/dev/pts"), std::string::npos) << pid << " holds a terminal";
    }
  }
  // Otherwise the sleep would outlive the test by up to 30 seconds.
  kill(pids[0], SIGKILL);
}

}  // namespace
