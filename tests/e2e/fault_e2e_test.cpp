// A door directory gone wrong under a running door: the call still ends the usual
// way, with a word to the caller, the reason for the sysop and exit code 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Another program holds the game file (the maintenance run holds it for its whole
// run): the door waits for it in the kernel, and a hang-up still ends that wait.
TEST(FaultE2E, AHangUpEndsTheWaitForAHeldGameFile) {
  DoorDir dir;
  if (!dir.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
  dir.Write("quintara.dat", std::string(264, ' '));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(dir.PathOf("quintara.dat").c_str(), O_RDWR);
    struct flock lk{};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lk) != 0) _exit(3);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  close(ready[1]);

  DoorSysCaller caller;
  caller.name = "ARTHUR DENT";
  dir.Write("door.sys", DoorSysText(caller));
  dir.WriteConfig("node1.cfg", dir.PathOf("door.sys"));
  PtyProcess p(dir.Quintara("node1.cfg"));
  ASSERT_TRUE(p.WaitForText("Press Any Key to Continue", 5 * kSecond)) << p.ScreenText();
  p.Write("x");  // the main menu's statistics wait for the held file
  p.Pump(Millis(1500));
  EXPECT_EQ(p.ScreenText().find("Your Command"), std::string::npos) << p.ScreenText();
  kill(p.Pid(), SIGHUP);
  // Ended by the hang-up, not by the file being let go (it never is).
  EXPECT_EQ(p.WaitExit(5 * kSecond), 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

}  // namespace
}  // namespace e2e
