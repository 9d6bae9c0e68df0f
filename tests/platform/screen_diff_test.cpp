#include "platform/screen_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/text_screen.h"

namespace {
using Buffer = std::vector<uint8_t>;

// What a terminal holds after it was sent the runs of now.
void Replay(Buffer& terminal, const Buffer& now, const std::vector<CellRun>& runs) {
  for (const CellRun& r : runs)
    for (int i = 0; i < r.length; ++i) {
      const int at = (r.row * kScreenColumns + r.column + i) * 2;
      terminal[at] = now[at];
      terminal[at + 1] = now[at + 1];
    }
}
}  // namespace

// A series of screens sent as their changes ends as one full redraw of the last, and no
// unchanged cell is sent.
TEST(ScreenDiff, ReplayedChangesEndAsTheLastScreen) {
  std::mt19937 random(7);
  Buffer shown(kScreenBytes, 0), now(kScreenBytes), terminal(kScreenBytes, 0);
  for (int i = 0; i < kScreenBytes; i += 2) now[i] = ' ', now[i + 1] = 0x07;
  for (int step = 0; step < 200; ++step) {
    // Some steps change a few cells, some a box or a row, some everything, some nothing.
    const int kind = step % 4;
    const int count = kind == 0 ? 3 : kind == 1 ? 200 : kind == 2 ? 2000 : 0;
    for (int n = 0; n < count; ++n) {
      const size_t at = random() % kScreenBytes;
      now[at] = static_cast<uint8_t>(random() % 3 == 0 ? now[at] ^ 1 : random());
    }
    const std::vector<CellRun> runs = ChangedCells(shown.data(), now.data());
    for (const CellRun& r : runs) {
      ASSERT_GE(r.length, 1);
      ASSERT_LE(r.column + r.length, kScreenColumns);
      for (int i = 0; i < r.length; ++i) {
        const int at = (r.row * kScreenColumns + r.column + i) * 2;
        ASSERT_TRUE(shown[at] != now[at] || shown[at + 1] != now[at + 1]) << "unchanged cell sent";
      }
    }
    Replay(terminal, now, runs);
    ASSERT_EQ(terminal, now) << "step " << step;
    shown = now;
  }
}

TEST(ScreenDiff, RunsCoverNeighbouringChangesOnce) {
  Buffer before(kScreenBytes, 0), after(kScreenBytes, 0);
  for (int c : {3, 4, 5, 9}) after[(2 * kScreenColumns + c) * 2 + 1] = 0x1F;
  after[(24 * kScreenColumns + 79) * 2] = 'Z';  // the bottom right cell
  const std::vector<CellRun> runs = ChangedCells(before.data(), after.data());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].row, 2);
  EXPECT_EQ(runs[0].column, 3);
  EXPECT_EQ(runs[0].length, 3);
  EXPECT_EQ(runs[1].column, 9);
  EXPECT_EQ(runs[1].length, 1);
  EXPECT_EQ(runs[2].row, 24);
  EXPECT_EQ(runs[2].column, 79);
  EXPECT_EQ(runs[2].length, 1);
}
