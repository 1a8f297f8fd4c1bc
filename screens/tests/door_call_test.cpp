#include "screens/door_call.h"

#include <gtest/gtest.h>

#include "doorkit/testing/temp_dir.h"
#include "game/board.h"
#include "game/file_calls.h"
#include "screens/tests/screen_support.h"

namespace screens {
namespace {

using doorkit::testing::Spit;
using doorkit::testing::TempDir;

// The call's opening step over each kind of board1.dat: a good one is read, a
// missing or damaged one ends the call as a file fault, with the caller told at
// a key and the sysop told why on standard error under the program's name.
TEST(DoorCallOpening, BoardDataReadOrTheCallEndsAsAFileFault) {
  const struct {
    const char* what;
    bool present;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"good", true, game::GenerateNeighbourFile(), true},
      {"missing", false, "", false},
      {"short", true, "short", false},
      {"one entry past cell 58", true,
       std::string(game::GenerateNeighbourFile()).replace(0, 2, "\x3b\x00", 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.present) Spit(dir.path + "board1.dat", c.bytes);
    testing::ScreenDoor screen;
    screen.port->trigger = "Press any key to continue";
    screen.port->reply = " ";
    doorkit::StartedDoor started;
    started.programName = "sidedoor";
    started.config.nodeId = "1";
    DoorCall call(*screen.door, started, dir.path, nullptr, game::RealFileCalls());

    ::testing::internal::CaptureStderr();
    int code = -1;
    try {
      call.ReadBoardData();
    } catch (const doorkit::DoorExit& e) {
      code = e.code;
    }
    const std::string sysop = ::testing::internal::GetCapturedStderr();
    const std::string seen = screen.Take();
    if (c.usable) {
      EXPECT_EQ(code, -1);
      EXPECT_TRUE(call.neighbours.has_value());
      EXPECT_EQ(seen, "");
      EXPECT_EQ(sysop, "");
    } else {
      EXPECT_EQ(code, doorkit::kExitFileFault);
      EXPECT_NE(seen.find("The game's board data (board1.dat) is missing or damaged."),
                std::string::npos)
          << seen;
      EXPECT_TRUE(screen.port->input.empty()) << "the key was waited for";
      EXPECT_EQ(sysop.rfind("sidedoor: ", 0), 0u) << sysop;
    }
  }
}

}  // namespace
}  // namespace screens
