// The sysop's chat with the caller, opened from a watcher's F10.
#include <gtest/gtest.h>

#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

class DoorChatTest : public DoorTest {};
class DoorChatCodes : public DoorTest, public ::testing::WithParamInterface<int> {};

// The caller reads the chat as a local sysop's, both sides' typing is echoed on
// his screen and the sysop's, and ESC gives him back his screen as it was (a
// plain-text caller's is the program's to draw again).
TEST_P(DoorChatCodes, BothSidesTypeAndTheScreenComesBackAfterEsc) {
  const int graphics = GetParam();
  {
    options[Opt::kAvatarLocal] = 1;
    Start(graphics);
    door.SetColor(Colour::kYellow, Colour::kBlue);
    door.GotoXY(5, 10);
    door.PrintText("The game board");
    door.GotoXY(23, 1);
    door.PrintText("Your Command > ");
    const std::string before = door.Screen().Dump();
    const int row = door.Screen().Row(), col = door.Screen().Col();
    Sent();

    int waits = 0;
    clock.onWait = [&] {
      ++waits;
      if (waits == 1) world.port->Type("hello sysop\r");
      if (waits == 2) {
        for (char c : std::string("Hi Jx\b\bJohn\r")) world.console->PressChar(c);
      }
      if (waits == 3) world.console->PressChar(27);
    };
    world.console->PressAlt(kScanSysopChat);
    EXPECT_FALSE(door.KeyWaiting());
    clock.onWait = nullptr;

    const std::string sent = Sent();
    EXPECT_NE(sent.find("Sysop Chat Mode Entered..."), std::string::npos);
    EXPECT_NE(sent.find("Hello John Smith, this is the Sysop."), std::string::npos);
    EXPECT_NE(sent.find("hello sysop"), std::string::npos);
    EXPECT_NE(sent.find("Hi Jx\b \b\b \bJohn"), std::string::npos);
    EXPECT_NE(sent.find("John"), std::string::npos);
    EXPECT_NE(sent.find("Sysop Chat Mode Ended."), std::string::npos);
    // The ESC is the sysop's, never typed to the program.
    EXPECT_EQ(door.GetKey(), "");
    if (graphics == 0) {
      EXPECT_TRUE(door.TakeShellReturn());
      return;
    }
    EXPECT_FALSE(door.TakeShellReturn());
    EXPECT_EQ(door.Screen().Dump(), before);
    EXPECT_EQ(door.Screen().Row(), row);
    EXPECT_EQ(door.Screen().Col(), col);
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAnsiAvatar, DoorChatCodes, ::testing::Values(0, 1, 2));

// A chat in the middle of a line the caller types: afterwards his prompt and what
// he typed are back, and the line goes on.
TEST_F(DoorChatTest, AChatDuringALineLeavesTheLineAsItWas) {
  Start();
  int waits = 0;
  std::string atChat;
  clock.onWait = [&] {
    switch (++waits) {
      case 1:
        world.port->Type("ab");
        break;
      case 2:
        atChat = door.Screen().Dump(1, 2);
        world.console->PressAlt(kScanSysopChat);
        break;
      case 3:
        world.console->PressChar('H');
        break;
      case 4:
        world.console->PressChar(27);
        break;
      case 5:
        world.port->Type("c\r");
        break;
      default:
        break;
    }
  };
  std::string result;
  door.InputLine("Name: ", result, Colour::kYellow, Colour::kBlue, 10);
  clock.onWait = nullptr;
  EXPECT_EQ(result, "abc");
  EXPECT_GE(waits, 5);
  EXPECT_NE(Sent().find("Sysop Chat Mode Ended."), std::string::npos);
  EXPECT_NE(door.Screen().RowText(1).find("Name: abc"), std::string::npos)
      << door.Screen().Dump(1, 3) << "\nat the chat:\n"
      << atChat;
}

// F10 at the local keyboard stays the program's key, as it always was.
TEST_F(DoorChatTest, TheLocalF10IsNoChat) {
  Start();
  world.console->PressExtended(kScanF10);
  EXPECT_EQ(door.GetKey(), std::string("\0D", 2));
  EXPECT_EQ(Sent().find("Sysop Chat"), std::string::npos);
}

}  // namespace
}  // namespace doorkit::testing
