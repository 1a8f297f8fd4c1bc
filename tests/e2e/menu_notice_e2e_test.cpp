// What a caller notices at the main menu: V before any win, the instructions'
// last line.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kWait(8000);

class MenuNotice : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp at once, so nothing below it is written, and gtest then leaves
  // out the test body.
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
    dir_.Write("door.sys", DoorSysText({}));
    dir_.WriteConfig("node1.cfg", dir_.PathOf("door.sys"));
  }
  // A failed ASSERT here returns only from this helper; the calling test still runs on.
  void ToMenu(PtyProcess& p) {
    ASSERT_TRUE(p.WaitForText("Press Any Key to Continue", kWait)) << p.ScreenText();
    p.Write(" ");
    ASSERT_TRUE(p.WaitForText("Your Command >", kWait)) << p.ScreenText();
  }
  DoorDir dir_;
};

TEST_F(MenuNotice, ViewScoresBeforeAnyWinSaysSoAndWaitsForAKey) {
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  p.Write("V");
  ASSERT_TRUE(p.WaitForText("No game has been won yet.", kWait)) << p.ScreenText();
  // The menu's prompt must be gone and stay gone: the pause gives one drawn too early time to
  // arrive before the check.
  p.Pump(Millis(300));
  EXPECT_EQ(p.ScreenText().find("Your Command"), std::string::npos) << p.ScreenText();
  p.Write("\r");
  EXPECT_TRUE(p.WaitForText("Your Command >", kWait)) << p.ScreenText();
}

TEST_F(MenuNotice, TheInstructionsLastLineStaysAboveThePrompt) {
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  p.Write("I");
  // Enter at every page's question, until the prompt after the file.
  size_t from = p.Output().size();
  for (int page = 0; page < 10; ++page) {
    // Up to 80 pumps of 100 ms, about 8 s a page.
    for (int i = 0; i < 80; ++i) {
      if (p.Output().find("More Y/n? ", from) != std::string::npos ||
          p.Output().find("Press Any Key", from) != std::string::npos) {
        break;
      }
      p.Pump(Millis(100));
    }
    // Without a More question `from` stays put, so the wait after the loop can still find a "Press
    // Any Key" that has already arrived.
    if (p.Output().find("More Y/n? ", from) == std::string::npos) break;
    // Moved before the Enter goes out, so the question just answered can't match again and none of
    // the reply is passed over.
    from = p.Output().size();
    p.Write("\r");
  }
  ASSERT_TRUE(p.WaitForOutput("Press Any Key to Continue", kWait, from)) << p.ScreenText();
  p.Pump(Millis(200));
  int prompt = 0;
  for (int row = 1; row <= 25; ++row) {
    if (p.RowText(row).find("Press Any Key") != std::string::npos) prompt = row;
  }
  // The prompt stands alone on row 22 of the last page, below the file's last line.
  EXPECT_EQ(prompt, 22) << p.ScreenText();
  // 27 + 25 + 28 fills all 80 columns, so any leftover text on the row fails.
  EXPECT_EQ(p.RowText(prompt),
            std::string(27, ' ') + "Press Any Key to Continue" + std::string(28, ' '));
  int lastLine = 0;
  for (int row = 1; row <= 25; ++row) {
    if (p.RowText(row).find("Good luck!") != std::string::npos) lastLine = row;
  }
  // 0 means the line was not found, which would otherwise pass the comparison below.
  EXPECT_GT(lastLine, 0) << p.ScreenText();
  EXPECT_LT(lastLine, prompt);
}

}  // namespace
}  // namespace e2e
