// A door directory gone wrong: the call still ends the usual way, with a word to
// the caller, the reason for the sysop and an exit code that tells the BBS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kSecond(1000);

// Every way a call ends on a fault, through the real program: the exit code the
// BBS sees, what the caller reads (file names, never the server's paths, and
// for start-up errors no console set-up on his line) and the reason on standard
// error.
TEST(FaultE2E, ExitCodesAndMessagesOfEveryFaultPath) {
  struct Case {
    const char* what;
    std::function<void(DoorDir&)> setUp;
    std::string args;  // after the program's name
    const char* keys;  // typed once the opening screen (or board1.dat's notice) shows
    int code;
    std::string caller;  // on the caller's line
    std::string sysop;   // on standard error ("" : nothing asked of it)
  } cases[] = {
      {"no configuration named", [](DoorDir&) {}, "", "", 2, "No configuration file named.",
       "No configuration file named."},
      {"configuration missing", [](DoorDir&) {}, "none.cfg", "", 2,
       "Configuration file none.cfg not found.", "not found in /"},
      {"drop file missing",
       [](DoorDir& d) { d.WriteConfig("node1.cfg", d.PathOf("node9/DOOR.SYS")); }, "node1.cfg", "",
       2, "ERROR: DOOR.SYS not found.", "/node9/DOOR.SYS"},
      {"configuration of its first line alone", [](DoorDir& d) { d.Write("node1.cfg", "1\r\n"); },
       "node1.cfg", "", 2,
       "ERROR: node1.cfg: line 2 (drop file's path, empty for local mode) is missing.",
       "/node1.cfg: line 2"},
      {"drop file of a name no BBS writes",
       [](DoorDir& d) { d.WriteConfig("node1.cfg", d.PathOf("door.txt")); }, "node1.cfg", "", 2,
       "ERROR: door.txt is not a drop-file name the door knows", "/door.txt is not"},
      {"node identifier outside the directory",
       [](DoorDir& d) { d.WriteConfig("node1.cfg", d.PathOf("door.sys"), "../x"); }, "node1.cfg",
       "", 2, "the node identifier \"../x\" in node1.cfg is not usable", "/node1.cfg"},
      {"unknown option", [](DoorDir&) {}, "--bogus node1.cfg", "", 2, "", "Usage: quintara"},
      {"damaged board1.dat", [](DoorDir& d) { d.Write("board1.dat", "short"); }, "node1.cfg", " x",
       1, "board1.dat) is missing or damaged", "board1.dat"},
      {"game file unusable", [](DoorDir& d) { ::mkdir(d.PathOf("quintara.dat").c_str(), 0755); },
       "node1.cfg", " ", 1, "Sorry, the door could not use one of its files.", "quintara.dat"},
      {"who.on a link", [](DoorDir& d) { ::symlink("/etc/passwd", d.PathOf("who.on").c_str()); },
       "node1.cfg", " ", 1, "Sorry, the door could not use one of its files.",
       "who.on is a symbolic link"},
      {"a good call for comparison", [](DoorDir&) {}, "node1.cfg", " Q    ", 0, "Your Command", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDir dir;
    if (!dir.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
    DoorSysCaller caller;
    caller.name = "ARTHUR DENT";
    dir.Write("door.sys", DoorSysText(caller));
    dir.WriteConfig("node1.cfg", dir.PathOf("door.sys"));
    c.setUp(dir);
    // Standard error to a file of its own, as a BBS logs it.
    SpawnOptions o = dir.Quintara("");
    o.program = "/bin/sh";
    o.args = {"-c", "exec ./quintara " + c.args + " 2>stderr.txt"};
    PtyProcess p(o);
    if (*c.keys != '\0') {
      EXPECT_TRUE(p.WaitForOutput("ontinue", 5 * kSecond)) << p.Output();
      for (const char* k = c.keys; *k != '\0'; ++k) {
        p.Write(std::string(1, *k));
        p.Pump(Millis(150));
      }
    }
    if (!c.caller.empty()) {
      EXPECT_TRUE(p.WaitForOutput(c.caller, 5 * kSecond)) << p.Output();
    }
    EXPECT_EQ(p.WaitExit(5 * kSecond), c.code);
    EXPECT_EQ(p.Output().find(dir.Path()), std::string::npos) << "a server path: " << p.Output();
    const std::string err = dir.Read("stderr.txt");
    if (c.sysop.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.sysop), std::string::npos) << err;
    }
    if (c.code == 2) {
      // The line was not known yet: plain text, no console set-up on it.
      EXPECT_EQ(p.Output().find("\x1b[?1049h"), std::string::npos) << p.Output();
    }
  }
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
    struct flock lk {};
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
