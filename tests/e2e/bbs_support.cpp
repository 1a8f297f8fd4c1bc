/*
 * Builds the files a call starts from and walks a caller into his game. WriteGameFor has to run
 * before the door starts, with the name later given to ExpectCallerPlays, which chooses game 1 and
 * looks for that name and the minutes.
 */
#include "tests/e2e/bbs_support.h"

#include <gtest/gtest.h>

#include "game/game_record.h"
#include "game/testing/seated_game.h"

namespace e2e {

namespace {
constexpr Millis kWait(8000);
}  // namespace

std::string Door32Sys::Text() const {
  // A reader knows these values by their line number, so the order is fixed and an empty one still
  // takes up its line.
  const std::string lines[] = {comm,  handle,   baud,    bbs,       record, real,
                               alias, security, minutes, emulation, node};
  std::string out;
  for (const std::string& l : lines) out += l + eol;
  return out;
}

void WriteGameFor(const DoorDir& dir, const std::string& caller) {
  const game::GameRecord r = game::testing::SeatedGame(caller, "Marvin Android");
  const game::GameBytes b = game::Encode(r);
  dir.Write("quintara.dat", std::string(b.begin(), b.end()));
}

// A failed ASSERT leaves only this function; the calling test goes on.
void ExpectCallerPlays(PtyTerminal& caller, const std::string& name, int minutes) {
  ASSERT_TRUE(caller.WaitForText("Press Any Key to Continue", kWait)) << caller.ScreenText();
  caller.Write(" ");
  ASSERT_TRUE(caller.WaitForText("Your Command >", kWait)) << caller.ScreenText();
  // ANSI, not AVATAR or plain text: the menu box is bright blue on black.
  EXPECT_NE(caller.Output().find("\x1b["), std::string::npos);
  // 0x16 is the byte that starts an AVATAR command.
  EXPECT_EQ(caller.Output().find('\x16'), std::string::npos);
  EXPECT_EQ(caller.Cell(18, 9).ch, 0xC9);
  EXPECT_EQ(caller.Cell(18, 9).attr, 0x09);
  // Enter as CR LF on the way in: one Enter, not a second empty answer.
  caller.Write("T");
  ASSERT_TRUE(caller.WaitForText("Enter which game?", kWait)) << caller.ScreenText();
  caller.Write("1\r\n");
  ASSERT_TRUE(caller.WaitForText("Last Move:", kWait)) << caller.ScreenText();
  // The awaited text may arrive before the rest of the screen, so the remainder is read in first.
  caller.Pump(Millis(300));
  EXPECT_NE(caller.ScreenText().find(name), std::string::npos) << caller.ScreenText();
  const std::string left = std::to_string(minutes);
  // The blank after the number ends it: 37 minutes must read "37 ", which 370 would not match.
  EXPECT_EQ(caller.RowText(20).substr(11, left.size() + 1), left + " ") << caller.RowText(20);
}

}  // namespace e2e
