// DOOR32.SYS as the Linux BBS packages write it, and the caller's line it leads to.
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/caller_options.h"
#include "doorkit/dropfiles/door32.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/tests/test_programs.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;
using testing::FakeWorld;
using testing::kFrontDoor;
using testing::kSideDoor;
using Kind = CallerLine::Kind;

// Each field is one line of the file, and the defaults together make a complete file for a telnet
// caller on descriptor 5. A test changes only the field it is about, so any difference in the
// result comes from that field.
struct Door32 {
  std::string comm = "2", handle = "5", baud = "115200", bbs = "Synchronet BBS 3.20", record = "7",
              real = "Arthur Dent", alias = "Zaphod", security = "50", minutes = "42",
              emulation = "1", node = "3";
  std::string eol = "\r\n";
  // The array order is the file layout, so a field moved here changes which line the reader takes
  // it from. A smaller `lines` cuts the file short after that many whole lines: Text(10) ends
  // after the emulation line and leaves out the node. The array holds eleven entries, so `lines`
  // must not go beyond that.
  std::string Text(int lines = kDoor32Lines) const {
    const std::string all[] = {comm,  handle,   baud,    bbs,       record, real,
                               alias, security, minutes, emulation, node};
    std::string out;
    for (int i = 0; i < lines; ++i) out += all[i] + eol;
    return out;
  }
};

TEST(ReadDoor32Sys, NameGraphicsMinutesAndPortInEveryLineEnding) {
  struct Case {
    const char* what;
    Door32 file;
    const char* user;
    const char* graphics;
    const char* port;
  };
  // Takes the default file, applies one change to it and returns the copy, so that a table row
  // shows just what sets it apart.
  auto with = [](auto change) {
    Door32 d;
    change(d);
    return d;
  };
  const Case cases[] = {
      {"alias wins", {}, "Zaphod", "1", "1"},
      {"no alias: real name", with([](Door32& d) { d.alias = ""; }), "Arthur Dent", "1", "1"},
      {"LF only", with([](Door32& d) { d.eol = "\n"; }), "Zaphod", "1", "1"},
      {"ASCII", with([](Door32& d) { d.emulation = "0"; }), "Zaphod", "0", "1"},
      {"AVATAR", with([](Door32& d) { d.emulation = "2"; }), "Zaphod", "2", "1"},
      {"RIP as ANSI", with([](Door32& d) { d.emulation = "3"; }), "Zaphod", "1", "1"},
      {"4 as ANSI", with([](Door32& d) { d.emulation = "4"; }), "Zaphod", "1", "1"},
      {"local", with([](Door32& d) { d.comm = "0"; }), "Zaphod", "1", "0"},
      {"serial", with([](Door32& d) { d.comm = "1"; }), "Zaphod", "1", "1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string error;
    std::optional<CallerInfo> c = ReadDropFile(kDoor32Type, k.file.Text(), &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->userName, k.user);
    EXPECT_EQ(c->graphicsText, k.graphics);
    EXPECT_EQ(c->portText, k.port);
    // From here on the values are the same for every row. The reader adds " Baud" to the bare
    // number, leaves the location empty because none of the eleven lines carries a town, and turns
    // the handle text "5" into a number.
    EXPECT_EQ(c->minutesText, "42");
    EXPECT_EQ(c->baudText, "115200 Baud");
    EXPECT_EQ(c->securityText, "50");
    EXPECT_EQ(c->location, "");
    EXPECT_EQ(c->commHandle, 5);
  }
}

TEST(ReadDoor32Sys, ChosenByNameAndAShortFileNamesItsMissingLine) {
  EXPECT_EQ(DecideDropType("/SBBS/NODE1/DOOR32.SYS"), kDoor32Type);
  EXPECT_EQ(DecideDropType("/SBBS/NODE1/DOOR.SYS"), 2);
  std::string error;
  // Ten lines stop just before the node number, so this also proves that the last line is required
  // although no caller text comes from it.
  EXPECT_FALSE(ReadDropFile(kDoor32Type, Door32{}.Text(10), &error));
  EXPECT_EQ(error, "DOOR32.SYS ends at line 10; line 11 (node number) is missing");
}

class Door32StartTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer. The slash is
  // added once here because the tests build paths by plain joining. The variables are cleared
  // first, since a value set in the shell that runs the tests would change which line is chosen.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "door32-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    dir_ = tmpl + "/";
    unsetenv("QUINTARA_COM1");
    unsetenv("QUINTARA_CALLER");
    unsetenv("QUINTARA_CHARSET");
  }
  // The environment belongs to the whole process, so a variable left set would reach the next
  // test. Descriptors are closed here rather than in the tests, which keeps them open even when an
  // ASSERT returns early.
  void TearDown() override {
    fs::remove_all(dir_);
    for (int fd : fds_) close(fd);
    unsetenv("QUINTARA_COM1");
    unsetenv("QUINTARA_CALLER");
    unsetenv("QUINTARA_CHARSET");
  }
  int Keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  // Starts a program that refuses no one over `file` with `tail`.
  StartedDoor Start(const Door32& file, FakeWorld& world, Door& door,
                    const std::string& options = "") {
    // The drop file is written in lower case while the configuration names it in capitals, so
    // every start here also depends on the name being found in any case. Binary mode keeps the
    // line ends exactly as `eol` gives them.
    std::ofstream(dir_ + "door32.sys", std::ios::binary) << file.Text();
    std::ofstream(dir_ + "node1.cfg", std::ios::binary)
        << "1\r\n" + dir_ + "DOOR32.SYS\r\n\r\n\r\n\r\nw\r\nw\r\nf\r\nf\r\n5\r\n14\r\n10\r\n";
    (void)world;
    // The options are put straight before the file name, so a non-empty `options` must end with a
    // blank: "--caller=stdio " gives "--caller=stdio node1.cfg".
    return StartDoor(door, options + "node1.cfg", kSideDoor, dir_);
  }
  std::string dir_;
  std::vector<int> fds_;
};

// The table of DOOR32.SYS files real packages write, as the kit opens the line.
TEST_F(Door32StartTest, EachPackagesDoor32GivesTheRightLine) {
  // Real descriptors are needed because the same comm type gives different lines depending on what
  // the handle refers to. One socket end serves both as a good telnet handle and as a serial
  // handle that is no terminal.
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  Keep(sockets[0]);
  Keep(sockets[1]);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Keep(master);
  Keep(slave);

  struct Case {
    const char* what;
    std::string comm, handle, options;
    Kind kind;
    // -1 means that the row does not check the descriptor, as with standard input/output or a line
    // opened by port number.
    int fd;
    int port;
  };
  const Case cases[] = {
      {"telnet socket handle", "2", std::to_string(sockets[1]), "", Kind::kTelnetSocket, sockets[1],
       1},
      {"telnet, handle -1: standard input/output", "2", "-1", "", Kind::kStdio, -1, 1},
      {"telnet, handle 0: the pty on standard input", "2", "0", "", Kind::kStdio, -1, 1},
      {"telnet, handle of a closed descriptor", "2", "987", "", Kind::kStdio, -1, 1},
      {"local comm type for a remote caller", "0", "0", "--caller=stdio ", Kind::kStdio, -1, 1},
      {"local comm type", "0", "0", "", Kind::kByPortNumber, -1, 0},
      {"serial line passed open", "1", std::to_string(slave), "", Kind::kSerialDescriptor, slave,
       1},
      {"serial handle that is no terminal", "1", std::to_string(sockets[1]), "",
       Kind::kByPortNumber, -1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Door32 file;
    file.comm = k.comm;
    file.handle = k.handle;
    // The world records what was asked of it, so each row gets a new one and cannot pass on the
    // record of the row before.
    FakeWorld world;
    Door door(world.MakePlatform());
    StartedDoor s = Start(file, world, door, k.options);
    EXPECT_EQ(s.caller.dropType, kDoor32Type);
    EXPECT_EQ(world.lineAsked.kind, k.kind);
    if (k.fd >= 0) {
      EXPECT_EQ(world.lineAsked.fd, k.fd);
    }
    EXPECT_EQ(world.portNumberAsked, k.port);
    // Port number 0 is what makes a call local. With --caller=stdio the same comm type 0 asks for
    // port 1, and the door is then not local.
    EXPECT_EQ(door.Local(), k.port == 0);
    EXPECT_EQ(door.Message(Msg::kUserName), "Zaphod");
    EXPECT_EQ(door.Message(Msg::kMinutesText), "42");
    EXPECT_EQ(door.GraphicsMode(), 1);
  }
}

TEST_F(Door32StartTest, EnvironmentChoosesWhereTheCommandLineCannot) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Keep(master);
  Keep(slave);
  Door32 file;
  file.comm = "1";
  file.handle = std::to_string(slave);
  // QUINTARA_COM1 still names the serial device.
  setenv("QUINTARA_COM1", "/dev/ttyS0", 1);
  {
    // In the table above an open terminal with comm type 1 gives kSerialDescriptor. With
    // QUINTARA_COM1 set, the same file goes by port number instead, and no character set is
    // chosen.
    FakeWorld world;
    Door door(world.MakePlatform());
    Start(file, world, door);
    EXPECT_EQ(world.lineAsked.kind, Kind::kByPortNumber);
    EXPECT_FALSE(world.lineAsked.charset);
  }
  unsetenv("QUINTARA_COM1");
  file.comm = "0";
  setenv("QUINTARA_CALLER", "stdio", 1);
  setenv("QUINTARA_CHARSET", "UTF8", 1);
  {
    // Comm type 0 alone would be a local call; QUINTARA_CALLER=stdio turns it into a remote one on
    // standard input/output.
    FakeWorld world;
    Door door(world.MakePlatform());
    Start(file, world, door);
    EXPECT_EQ(world.lineAsked.kind, Kind::kStdio);
    EXPECT_EQ(world.lineAsked.charset, Charset::kUtf8);
    EXPECT_FALSE(door.Local());
  }
  // The command line wins over the environment.
  {
    FakeWorld world;
    Door door(world.MakePlatform());
    Start(file, world, door, "--charset=cp437 ");
    EXPECT_EQ(world.lineAsked.charset, Charset::kCp437);
  }
  // AVATAR terminals are code page 437 terminals.
  file.emulation = "2";
  {
    // QUINTARA_CHARSET still says UTF8 here and no option is given, so the file's emulation 2
    // outweighs the environment.
    FakeWorld world;
    Door door(world.MakePlatform());
    Start(file, world, door);
    EXPECT_EQ(world.lineAsked.charset, Charset::kCp437);
    EXPECT_EQ(door.GraphicsMode(), 2);
  }
}

TEST_F(Door32StartTest, BadOptionsAndSettingsStopBeforeAnyLineIsOpened) {
  struct {
    const char* options;
    const char* env;
    const char* line;
  } cases[] = {
      {"--caller=socket ", nullptr,
       "Unknown option --caller=socket. Usage: sidedoor <configuration file name or path>"},
      {"--charset=latin1 ", nullptr,
       "Unknown option --charset=latin1. Usage: sidedoor <configuration file name or path>"},
      {"", "QUINTARA_CHARSET=koi8",
       "QUINTARA_CHARSET=koi8 is not utf8, cp437 or auto. Usage: sidedoor <configuration file "
       "name or path>"},
      {"", "QUINTARA_SYSOP_SHELL=yes",
       "QUINTARA_SYSOP_SHELL=yes is not 1 or 0. Usage: sidedoor <configuration file name or "
       "path>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.options);
    // putenv keeps the pointer it is given instead of copying the text. A string literal lives as
    // long as the program, so the entry stays valid; a local buffer would not.
    if (k.env) putenv(const_cast<char*>(k.env));
    FakeWorld world;
    Door door(world.MakePlatform());
    try {
      Start(Door32{}, world, door, k.options);
      // Reached only when the start returns normally, which would otherwise let a row pass without
      // the exit code being checked.
      ADD_FAILURE() << "started";
    } catch (const DoorExit& e) {
      EXPECT_EQ(e.code, kExitStartupError);
    }
    EXPECT_EQ(world.startupCaller, k.line);
    // A new world holds -1 until a port is asked for, so this shows that the start stopped before
    // that step.
    EXPECT_EQ(world.portNumberAsked, -1);
    // Cleared in each round so that one row's setting does not reach the next. TearDown does not
    // clear QUINTARA_SYSOP_SHELL, so it has to happen here.
    unsetenv("QUINTARA_CHARSET");
    unsetenv("QUINTARA_SYSOP_SHELL");
  }
}

// The same key press is made in every row, and only the setting decides whether it runs the shell.
// Without a setting the answer is no, and "0" means the same as not set.
TEST_F(Door32StartTest, TheShellIsTheSysopsChoiceOnly) {
  struct {
    const char* options;
    const char* env;
    int runs;
  } cases[] = {{"", nullptr, 0},
               {"--sysop-shell ", nullptr, 1},
               {"", "QUINTARA_SYSOP_SHELL=1", 1},
               {"", "QUINTARA_SYSOP_SHELL=0", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.options) + (k.env ? k.env : ""));
    if (k.env) putenv(const_cast<char*>(k.env));
    FakeWorld world;
    Door door(world.MakePlatform());
    Start(Door32{}, world, door, k.options);
    // The key is only queued here; the door acts on it when KeyWaiting looks at the console, so
    // the count must be read after that call.
    world.console->PressAlt(kScanAltJ);
    door.KeyWaiting();
    EXPECT_EQ(world.shellRuns, k.runs);
    unsetenv("QUINTARA_SYSOP_SHELL");
  }
}

}  // namespace
}  // namespace doorkit
