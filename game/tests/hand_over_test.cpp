// The return flag file: made or added to by the computer-opponent program, taken
// by QUINTARA once.
#include "game/hand_over.h"

#include <gtest/gtest.h>

#include "doorkit/testing/temp_dir.h"

namespace game {
namespace {

using doorkit::testing::Slurp;
using doorkit::testing::Spit;

TEST(ReturnFlag, IsMadeAddedToAndTakenOnce) {
  doorkit::testing::TempDir dir;
  const std::string path = ReturnFlagPath(dir.path, "A1");
  EXPECT_EQ(path, dir.path + "a1h.flg");
  const RetryPause none = [](int) {};
  EXPECT_FALSE(TakeReturnFlag(path, none));
  WriteReturnFlag(path, none);
  EXPECT_EQ(Slurp(path), "This file is only a flag.\r\n");
  // One left behind by a run that ended between writing and starting QUINTARA,
  // its last line cut short.
  Spit(path, "This file is only");
  WriteReturnFlag(path, none);
  EXPECT_EQ(Slurp(path), "This file is only\r\nThis file is only a flag.\r\n");
  EXPECT_TRUE(TakeReturnFlag(path, none));
  EXPECT_FALSE(TakeReturnFlag(path, none));
}

}  // namespace
}  // namespace game
