// Each set-up guide of docs/ followed as a sysop would: the drop file the package
// writes, the door started with the guide's command line and settings, and what
// the caller then sees (his name, his minutes, ANSI, his keys reaching the door).
// The Synchronet guide's test is the telnet client's in bbs_e2e_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/bbs_support.h"
#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kSecond(1000);

class Guide : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
  }
  // The door as the guide's command line starts it: `args` then the node's file.
  SpawnOptions Door(std::vector<std::string> args, const std::string& dropFile) {
    dir_.WriteConfig("node1.cfg", dropFile);
    SpawnOptions o = dir_.Quintara("node1.cfg");
    args.push_back("node1.cfg");
    o.args = args;
    return o;
  }
  static std::string LfOnly(std::string text) {
    std::erase(text, '\r');
    return text;
  }
  DoorDir dir_;
};

// docs/enigma.md: abracadabra, dropFileType DOOR, io stdio, encoding cp437,
// args ["--charset=cp437", "node{node}.cfg"].
TEST_F(Guide, EnigmaDoorSysOnStandardInputOutput) {
  DoorSysCaller c;  // ENiGMA's DOOR.SYS: COM1:, the DTE rate, GR, CR LF
  c.port = "COM1:";
  c.baud = "38400";
  c.name = "Marvin Android";
  c.location = "Heart of Gold";
  c.minutes = 51;
  c.graphics = "GR";
  dir_.Write("DOOR.SYS", DoorSysText(c));
  WriteGameFor(dir_, "Marvin Android");
  SpawnOptions o = Door({"--charset=cp437"}, dir_.PathOf("DOOR.SYS"));
  o.env.push_back({"QUINTARA_CHARSET", ""});  // only the guide's own settings
  PtyProcess caller(o);
  ExpectCallerPlays(caller, "Marvin Android", 51);
  // ENiGMA decodes the door's output as cp437: no UTF-8 question reaches it.
  EXPECT_EQ(caller.Output().find("\x1b[6n"), std::string::npos);
  caller.Hangup();
  EXPECT_EQ(caller.WaitExit(2 * kSecond), 0);
}

// docs/wwiv.md: the chain's Filename in STDIO exec mode, over each file WWIV
// writes into the node's temp directory (lower case, LF-only on Linux): DOOR.SYS
// with the real name and minutes, and DOOR32.SYS with a local comm type and the
// time in seconds, which the guide's options turn into the real caller and his
// 253 minutes. The options hold for Zeldrik too: P restarts the start-up from the
// same command line.
TEST_F(Guide, WwivChainInStdioMode) {
  std::filesystem::create_directories(dir_.PathOf("e/1/temp"));
  {
    SCOPED_TRACE("DOOR.SYS");
    DoorSysCaller c;
    c.port = "COM1:";
    c.baud = "38400";
    c.name = "TRICIA MCMILLAN";
    c.location = "Islington";
    c.minutes = 58;
    dir_.Write("e/1/temp/door.sys", LfOnly(DoorSysText(c)));
    WriteGameFor(dir_, "Tricia Mcmillan");
    PtyProcess caller(Door({"--caller=stdio"}, dir_.PathOf("e/1/temp/DOOR.SYS")));
    ExpectCallerPlays(caller, "Tricia Mcmillan", 58);
    caller.Hangup();
    EXPECT_EQ(caller.WaitExit(2 * kSecond), 0);
  }
  {
    SCOPED_TRACE("DOOR32.SYS");
    Door32Sys d;
    d.comm = "0";
    d.handle = "0";
    d.baud = "38400";
    d.bbs = "WWIV";
    d.real = "Tricia McMillan";
    d.alias = "Trillian";
    d.minutes = "15180";
    d.eol = "\n";
    dir_.Write("e/1/temp/door32.sys", d.Text());
    std::filesystem::remove(dir_.PathOf("quintara.dat"));
    WriteGameFor(dir_, "Trillian");
    PtyProcess caller(
        Door({"--caller=stdio", "--time-left=seconds"}, dir_.PathOf("e/1/temp/DOOR32.SYS")));
    ExpectCallerPlays(caller, "Trillian", 253);
    // Not local mode on the caller's line: the sysop's status line never reaches him.
    EXPECT_EQ(caller.Output().find("[F1]=Exit"), std::string::npos);
    caller.Hangup();
    EXPECT_EQ(caller.WaitExit(2 * kSecond), 0);

    // Through P to Zeldrik, with the guide's --caller-name=real for a sysop who
    // moved from DOOR.SYS: PCQUIN, started in QUINTARA's place with the same
    // command line, reads the drop file by the same options (else it would show
    // the alias, in local mode with its status line).
    PtyProcess zeldrik(Door({"--caller=stdio", "--time-left=seconds", "--caller-name=real"},
                            dir_.PathOf("e/1/temp/DOOR32.SYS")));
    ASSERT_TRUE(zeldrik.WaitForText("Press Any Key to Continue", 5 * kSecond));
    zeldrik.Write(" ");
    ASSERT_TRUE(zeldrik.WaitForText("Your Command >", 5 * kSecond)) << zeldrik.ScreenText();
    zeldrik.Write("p");
    ASSERT_TRUE(zeldrik.WaitForText("So, shall we play?", 5 * kSecond)) << zeldrik.ScreenText();
    zeldrik.Pump(Millis(500));  // the question flushes keys typed ahead of it
    zeldrik.Write("y");
    ASSERT_TRUE(zeldrik.WaitForText("Last Move:", 5 * kSecond)) << zeldrik.ScreenText();
    zeldrik.Pump(Millis(300));
    EXPECT_NE(zeldrik.ScreenText().find("Tricia Mcmillan"), std::string::npos)
        << zeldrik.ScreenText();
    EXPECT_EQ(zeldrik.ScreenText().find("Trillian"), std::string::npos);
    EXPECT_EQ(zeldrik.Output().find("Zeldrik Module"), std::string::npos);
    zeldrik.Hangup();
    EXPECT_EQ(zeldrik.WaitExit(2 * kSecond), 0);
  }
}

// docs/enigma.md, DOOR32: ENiGMA writes door32.sys in lower case, with the alias
// on line 7 and its fixed 546 minutes on line 9.
TEST_F(Guide, EnigmaDoor32OnStandardInputOutput) {
  Door32Sys d;
  d.comm = "2";
  d.handle = "9";
  d.baud = "38400";
  d.bbs = "ENiGMA 1/2 BBS";
  d.real = "Marvin Android";
  d.alias = "Paranoid";
  d.minutes = "546";
  dir_.Write("door32.sys", d.Text());
  WriteGameFor(dir_, "Paranoid");
  SpawnOptions o = Door({"--charset=cp437"}, dir_.PathOf("door32.sys"));
  o.env.push_back({"QUINTARA_CHARSET", ""});
  PtyProcess caller(o);
  ExpectCallerPlays(caller, "Paranoid", 546);
  EXPECT_EQ(caller.Output().find("\x1b[6n"), std::string::npos);
  caller.Hangup();
  EXPECT_EQ(caller.WaitExit(2 * kSecond), 0);
}

// docs/mystic.md: menu command D3 (DOOR32.SYS), `quintara node%N.cfg`; Mystic
// runs the door on standard I/O and its DOOR32.SYS names a socket of its own that
// the door does not hold. A local comm type for a remote caller is the guide's
// --caller=stdio case.
TEST_F(Guide, MysticDoor32OnStandardInputOutput) {
  struct {
    const char* what;
    const char* comm;
    const char* handle;
    std::vector<std::string> args;
  } cases[] = {
      {"Mystic's socket number, not the door's", "2", "9", {}},
      {"a local comm type for a remote caller", "0", "0", {"--caller=stdio"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Door32Sys d;
    d.comm = k.comm;
    d.handle = k.handle;
    d.baud = "38400";
    d.bbs = "Mystic BBS v1.12 A48";
    d.record = "12";
    d.real = "Random Dent";
    d.alias = "Random";
    d.security = "20";
    d.minutes = "64";
    d.emulation = "1";
    d.node = "1";
    dir_.Write("door32.sys", d.Text());
    WriteGameFor(dir_, "Random");
    PtyProcess caller(Door(k.args, dir_.PathOf("DOOR32.SYS")));
    ExpectCallerPlays(caller, "Random", 64);
    caller.Hangup();
    EXPECT_EQ(caller.WaitExit(2 * kSecond), 0);
  }
}

// docs/serial-modem.md: DOOR.SYS with COM1:, QUINTARA_COM1=/dev/ttyS0 (here a pty
// standing in for the modem), the sysop's console on the terminal.
TEST_F(Guide, SerialModemLineWithTheSysopsConsole) {
  PtyLine line;
  DoorSysCaller c;
  c.port = "COM1:";
  c.baud = "2400";
  c.name = "EDDIE COMPUTER";
  c.location = "Magrathea";
  c.minutes = 33;
  dir_.Write("DOOR.SYS", DoorSysText(c));
  WriteGameFor(dir_, "Eddie Computer");
  SpawnOptions o = Door({}, dir_.PathOf("DOOR.SYS"));
  o.env.push_back({"QUINTARA_COM1", line.SlavePath()});
  o.env.push_back({"QUINTARA_CHARSET", ""});  // a serial line needs none
  o.sysopConsole = true;
  PtyProcess sysop(o);
  ExpectCallerPlays(line, "Eddie Computer", 33);
  EXPECT_EQ(line.Output().find("\x1b[6n"), std::string::npos);
  EXPECT_TRUE(sysop.WaitForText("2400 Baud", 2 * kSecond)) << sysop.ScreenText();
  EXPECT_TRUE(sysop.WaitForText(" 33 Min.", kSecond)) << sysop.ScreenText();
  line.Hangup();
  EXPECT_EQ(sysop.WaitExit(3 * kSecond), 0);
}

}  // namespace
}  // namespace e2e
