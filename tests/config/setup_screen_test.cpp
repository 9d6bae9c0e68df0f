#include "config/setup_screen.h"

#include "support/qvl_test.h"

namespace {

class SetupScreenTest : public QvlTest {};

TEST_F(SetupScreenTest, PortTextsShownAndStored) {
  EXPECT_EQ(ComPortText(-1), "None");
  EXPECT_EQ(ComPortText(2), "COM2");
  EXPECT_EQ(ComPortText(0), "COM0");
  EXPECT_EQ(ComPortText(257), "COM257");
  const std::pair<const char*, int32_t> stored[] = {
      {"none", 0}, {"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}, {"com2", -1},
      {"None", -1}, {"", -1},   {"COM5", -1}, {"COM0", -1}, {"COM2 ", -1},
  };
  for (auto [text, setting] : stored) EXPECT_EQ(ComPortSetting(text), setting) << text;
}

}  // namespace
