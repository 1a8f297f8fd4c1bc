// A door directory gone wrong under a running door: the call still ends the usual
// way, with a word to the caller, the reason for the sysop and exit code 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kSecond(1000);

TEST(FaultE2E, AGameFileTheDoorCannotOpenEndsTheCallCleanly) {
  DoorDir dir;
  if (!dir.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
  // A directory where the game file should be: every open of it fails for real.
  ASSERT_EQ(::mkdir(dir.PathOf("quintara.dat").c_str(), 0755), 0);
  DoorSysCaller caller;
  caller.name = "ARTHUR DENT";
  dir.Write("door.sys", DoorSysText(caller));
  dir.WriteConfig("node1.cfg", dir.PathOf("door.sys"));
  PtyProcess p(dir.Quintara("node1.cfg"));
  ASSERT_TRUE(p.WaitForText("Press Any Key to Continue", 5 * kSecond)) << p.ScreenText();
  p.Write("x");  // on to the main menu, whose statistics read the game file
  EXPECT_TRUE(p.WaitForOutput("Sorry, the door could not use one of its files.", 5 * kSecond))
      << p.Output();
  EXPECT_EQ(p.WaitExit(5 * kSecond), 0);
}

}  // namespace
}  // namespace e2e
