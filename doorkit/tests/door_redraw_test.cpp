// A redraw begun at an input line's Enter: the prompt and the typing reach the
// caller as they come, what the answer leads to only as the cells it changes.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

TEST_F(DoorTest, ARedrawAtEnterHoldsWhatFollowsTheAnswerOnly) {
  Start(1);
  door.ClearScreen();
  door.PrintText("\x1b[5;1Hold line of text");
  Sent();
  world.port->Type("42\r");
  std::string answer;
  {
    Redraw redraw(door, Redraw::kAtEnter);
    door.GotoXY(3, 1);
    door.InputLine("Cell? ", answer, Colour::kBlack, Colour::kWhite, 2);
    EXPECT_EQ(Sent(), "\x1b[3;1HCell? \x1b[30m\x1b[47m  \x1b[2D42");
    // The line's end and the drawing after it: the old line is taken away.
    door.GotoXY(5, 1);
    door.SetColor(Colour::kWhite, Colour::kBlack);
    door.PrintText("new line of text");
    EXPECT_EQ(Sent(), "");
  }
  EXPECT_EQ(answer, "42");
  EXPECT_EQ(Sent(), "\x1b[5H\x1b[mnew\x1b[13C");
  EXPECT_EQ(door.Screen().RowText(5).substr(0, 16), "new line of text");
}

}  // namespace
}  // namespace doorkit::testing
