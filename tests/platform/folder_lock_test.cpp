#include "platform/folder_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/startup.h"
#include "support/qvl_test.h"

namespace fs = std::filesystem;

namespace {

class FolderLockTest : public QvlTest {
 protected:
  // A second copy of the program: a child with none of our descriptors' locks of its own.
  static ChildResult SecondCopy(const std::function<void()>& fn) {
    return RunInChild([&] {
      ResetFolderLockForTest();
      fn();
    });
  }
  // Everything about the folder a second copy could disturb: names, sizes, times.
  static std::string FolderState() {
    std::string state;
    for (const auto& e : fs::directory_iterator(".")) {
      struct stat st {};
      lstat(e.path().c_str(), &st);
      state += e.path().filename().string() + " " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mtim.tv_sec) +
               " " + std::to_string(st.st_ctim.tv_nsec) + "\n";
    }
    return state;
  }
};

TEST_F(FolderLockTest, FirstCopyCreatesAnEmptyLockFileAndKeepsIt) {
  EXPECT_TRUE(TakeFolderLock());
  EXPECT_TRUE(FileThere("qvl.lck"));
  EXPECT_EQ(ReadFile("qvl.lck"), "");
  EXPECT_TRUE(TakeFolderLock());  // held already: still ours
  EXPECT_EQ(SecondCopy([] { _exit(TakeFolderLock() ? 1 : 0); }).exit_code, 0);
}

TEST_F(FolderLockTest, SecondCopyStopsWithTheErrorAndTouchesNothing) {
  WriteFile("zips.db", "");
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvlbus.db\r\n");
  ASSERT_TRUE(TakeFolderLock());
  const std::string before = FolderState();
  ChildResult r = SecondCopy([] {
    TakeFolderLockOrStop();
    RunQuorvel();
  });
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Error! Quorvel is already running in this folder.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FolderState(), before);
  // Nothing of the screen was switched or shown.
  EXPECT_EQ(screen->shows, 0);
  EXPECT_FALSE(screen->left);
}

TEST_F(FolderLockTest, LockGoesWithTheProcessThatHeldIt) {
  // One copy ends normally, another is killed while it holds the lock.
  EXPECT_EQ(SecondCopy([] { _exit(TakeFolderLock() ? 0 : 1); }).exit_code, 0);
  EXPECT_TRUE(TakeFolderLock());
  ResetFolderLockForTest();

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    ResetFolderLockForTest();
    char c = TakeFolderLock() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(SecondCopy([] { _exit(TakeFolderLock() ? 1 : 0); }).exit_code, 0);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(TakeFolderLock());
}

TEST_F(FolderLockTest, ReadOnlyLockFileStillLocks) {
  WriteFile("qvl.lck", "");
  chmod("qvl.lck", 0444);
  EXPECT_TRUE(TakeFolderLock());
  EXPECT_EQ(SecondCopy([] { _exit(TakeFolderLock() ? 1 : 0); }).exit_code, 0);
}

TEST_F(FolderLockTest, FolderWhereTheLockCannotBeCreatedStopsWithTheCreateError) {
  chmod(".", 0555);
  ChildResult r = SecondCopy([] {
    // Root writes anywhere; as anybody else the folder's bits decide.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(77);
    TakeFolderLock();
    _exit(0);
  });
  chmod(".", 0755);
  if (r.exit_code == 77) GTEST_SKIP() << "SKIP: this machine: root cannot become an ordinary user";
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err, "Runtime error 5 at create qvl.lck (Permission denied)\n");
  EXPECT_FALSE(FileThere("qvl.lck"));
}

}  // namespace
