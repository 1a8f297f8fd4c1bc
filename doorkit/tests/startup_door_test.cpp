/*
 * Runs StartDoor from the command tail to a ready door or a DoorExit, with a FakeWorld in place of
 * the console and port. Each start test writes a configuration file, and where needed a drop file,
 * into its own temporary directory, starts a door over them, and then compares the returned
 * StartedDoor with what the door and the world recorded. Files and typed keys must be in place
 * before the start, because StartDoor reads them during the call. A separate test checks the kit's
 * default messages and options without starting a door.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/tests/test_programs.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;
using testing::FakeWorld;
using testing::kFrontDoor;
using testing::kSideDoor;

// The texts are compared byte for byte, control characters included, because callers and sysop see
// them as they stand. The name is set before the messages are built, since the chat greeting and
// the user name are filled in from it at that moment.
TEST(KitTables, SpotChecksOfTheBytesTheKitShows) {
  CallerInfo caller = LocalModeCaller();
  caller.userName = "Ford Prefect";
  KitMessages m = DefaultKitMessages(caller);
  EXPECT_EQ(m[Msg::kChatEntered], "\f\r\n\r\nSysop Chat Mode Entered...");
  EXPECT_EQ(m[Msg::kChatEndHint], "\xfe ESC to End Chat Mode\r\n");
  EXPECT_EQ(m[Msg::kChatHello], "\r\nHello Ford Prefect, this is the Sysop.\r\n");
  EXPECT_EQ(m[Msg::kTimeExceeded],
            "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n");
  EXPECT_EQ(m[Msg::kMorePrompt], "More Y/n? ");
  EXPECT_EQ(m[Msg::kMoreErase], std::string(12, '\b'));
  EXPECT_EQ(m[Msg::kStatusText],
            " Brastow, Inc.   [F1]=Exit  [F2]=Hang Up  [F10]=Chat              (DOS)");
  EXPECT_EQ(m[Msg::kStatusText].size(), 71u);
  EXPECT_EQ(m[Msg::kShellLocal], "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door");
  EXPECT_EQ(m[Msg::kTimeWarning], "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n");
  EXPECT_EQ(m[Msg::kUserName], "Ford Prefect");
  EXPECT_EQ(m[Msg::kBaudText], "0 BAUD,N,8,1");
  EXPECT_EQ(m[Msg::kMinutesText], "20");
  EXPECT_EQ(m[Msg::kMinutesSuffix], " Min. ");

  // These are the values before any start. A start may change them: the local one below ends with
  // kNoChat 1 instead of 0 and kStatusColour 64 instead of 48.
  KitOptions o = DefaultKitOptions();
  EXPECT_EQ(o[Opt::kHangUpTicks], 55);
  EXPECT_EQ(o[Opt::kIdleSeconds], 300);
  EXPECT_EQ(o[Opt::kScreenRows], 23);
  EXPECT_EQ(o[Opt::kStatusColour], 48);
  EXPECT_EQ(o[Opt::kWarningSeconds], 120);
  EXPECT_EQ(o[Opt::kNoChat], 0);
  EXPECT_EQ(o[Opt::kSpeedColumn], 55);
  EXPECT_EQ(o[Opt::kReleaseSlices], 0);
}

// A door directory with a configuration file, and the drop files a test adds.
class StartDoorTest : public ::testing::Test {
 protected:
  // The directory is new for each test, so a drop file from one test cannot be found by another.
  // The closing slash lets file names be joined on directly.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "startup-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    dir_ = tmpl + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode matters because the line ends and control bytes in `bytes` are part of what is
  // tested.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  // A fixture that cannot be opened comes back as an empty string without a failure here; the test
  // then fails later, at the first check that needs its content.
  std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/doorkit/tests/fixtures/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteConfig(const std::string& name, const std::string& dropItem) {
    Write(name, "3\r\n" + dropItem +
                    "\r\nx\r\nx\r\nx\r\nw.ans\r\nw.asc\r\nf.ans\r\nf.asc\r\n"
                    "40\r\n14\r\n10\r\n");
  }
  // The error line start-up showed, or empty when it returned; the sysop's form
  // (what standard error gets) in `sysop`.
  std::string StartFails(const std::string& tail, const DoorProgram& program = kFrontDoor,
                         std::string* sysop = nullptr) {
    // The door lives only inside this call, but what it showed stays in `world_`, where the caller
    // can go on to check the port.
    Door door(world_.MakePlatform());
    try {
      StartDoor(door, tail, program, dir_);
    } catch (const DoorExit& e) {
      EXPECT_EQ(e.code, kExitStartupError);
      EXPECT_EQ(world_.console->paints, 0) << "no console set up for a start-up error";
      if (sysop) *sysop = world_.startupSysop;
      // The directory must not appear in the caller's line, because paths on the host are for the
      // sysop's form only.
      EXPECT_EQ(world_.startupCaller.find(dir_), std::string::npos) << world_.startupCaller;
      return world_.startupCaller;
    }
    return {};
  }

  std::string dir_;
  FakeWorld world_;
};

TEST_F(StartDoorTest, LocalModeDefaults) {
  WriteConfig("node3.cfg", "");
  Door door(world_.MakePlatform());
  StartedDoor s = StartDoor(door, "NODE3.CFG", kFrontDoor, dir_);  // case ignored
  EXPECT_EQ(s.caller.dropType, 0);
  EXPECT_EQ(s.caller.dropFilePath, "No file Name");
  EXPECT_EQ(s.config.nodeId, "3");
  EXPECT_EQ(s.config.gamesPerPerson, 15);
  // Local mode still asks for a port, number 0, but the port is never opened.
  EXPECT_EQ(world_.portNumberAsked, 0);
  EXPECT_FALSE(world_.port->open);
  EXPECT_TRUE(door.Local());
  EXPECT_EQ(door.GraphicsMode(), 1);
  // The front door starts on a cleared screen, so the town is joined to the name; both halves here
  // are the defaults used when there is no drop file.
  EXPECT_EQ(door.Message(Msg::kUserName), "Unknown of Nowhere");
  EXPECT_EQ(door.Message(Msg::kStatusText), std::string(kFrontDoor.statusText) + " (DOS)");
  EXPECT_EQ(door.Message(Msg::kMinutesText), "20");
  EXPECT_EQ(door.Option(Opt::kNoChat), 1);
  EXPECT_EQ(door.Option(Opt::kStatusColour), 64);
}

TEST_F(StartDoorTest, DorinfoCallerByPathInAnyCase) {
  Write("dorinfo1.def", Fixture("dorinfo1.def"));
  WriteConfig("node3.cfg", dir_ + "DORINFO1.DEF");  // the BBS wrote it lower-case
  Door door(world_.MakePlatform());
  // The blanks around the tail are dropped, and the full path is used as given: joined to
  // "/nowhere/" it would not be found.
  StartedDoor s = StartDoor(door, " " + dir_ + "node3.cfg ", kFrontDoor, "/nowhere/");
  EXPECT_EQ(s.caller.dropType, 1);
  // The path reported is the name found on disk, not the capitals of the configuration.
  EXPECT_EQ(s.caller.dropFilePath, dir_ + "dorinfo1.def");
  // The fixture holds the name in capitals; the start puts it into mixed case, which the reader
  // alone does not do.
  EXPECT_EQ(s.caller.userName, "Ford Prefect");
  EXPECT_EQ(world_.portNumberAsked, 2);
  EXPECT_TRUE(world_.port->open);
  EXPECT_EQ(world_.port->handshake, 2);
  EXPECT_EQ(door.Message(Msg::kUserName), "Ford Prefect of ");  // the layout has no town
  EXPECT_EQ(door.Message(Msg::kBaudText), "2400 BAUD,N,8,1");
}

TEST_F(StartDoorTest, DoorSysComZeroIsLocalAndTheIrqIsSplitOff) {
  Write("door.sys", Fixture("door20.sys"));
  // The "/7" is not part of the path. It is taken off as the IRQ before the file is looked up,
  // which is why door.sys is still found.
  WriteConfig("node3.cfg", dir_ + "door.sys/7");
  Door door(world_.MakePlatform());
  // A program that needs no ANSI refuses no one; door20.sys has no graphics.
  StartedDoor s = StartDoor(door, "node3.cfg", kSideDoor, dir_);
  EXPECT_EQ(s.caller.irqOverride, 7);
  EXPECT_EQ(s.caller.userName, "Zaphod Beeblebrox");
  EXPECT_TRUE(door.Local());
  EXPECT_EQ(door.Message(Msg::kUserName),
            "Zaphod Beeblebrox");  // only a cleared start adds the town
  EXPECT_EQ(door.Message(Msg::kStatusText), std::string(kSideDoor.statusText) + " (DOS)");
}

TEST_F(StartDoorTest, CallerWithoutAnsiIsRefusedUntilEnter) {
  std::string bytes = Fixture("door52.sys");
  // The search text is six bytes, line ends included, so only a line that is exactly GR matches.
  // If the fixture lost that line or its CR LF ends, find would return npos and replace would
  // throw.
  bytes.replace(bytes.find("\r\nGR\r\n"), 6, "\r\nNG\r\n");
  Write("DOOR.SYS", bytes);
  WriteConfig("node3.cfg", dir_ + "DOOR.SYS");
  // Typed ahead, since the refusal reads keys during the start. The "y" and "q" come first to show
  // that neither of them ends the wait; the CR does.
  world_.port->Type("yq\r");
  Door door(world_.MakePlatform());
  EXPECT_THROW(StartDoor(door, "node3.cfg", kFrontDoor, dir_), DoorExit);
  std::string out = world_.port->TakeOutput();
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;  // plain text only
  EXPECT_NE(out.find("Sorry, you need ANSI capabilities to run this door."), std::string::npos)
      << out;
  EXPECT_TRUE(world_.port->input.empty());  // every key up to the CR was read
}

// The call's errors themselves are ReadCall's (its own table): here, that the
// Door shows them to the caller and the sysop and opens nothing.
TEST_F(StartDoorTest, ErrorsEndBeforeAnyPortIsOpened) {
  WriteConfig("missing.cfg", dir_ + "door.sys");
  // The node identifier carries an escape sequence. The expected messages show a blank where the
  // ESC was, so text from the file cannot steer the terminal that displays the error.
  Write("control.cfg", "1\x1b[2J\r\n\r\n");
  const std::string rule =
      " is not usable in a file name: printable characters only, without \"/\" or \"..\".";
  struct {
    const char* tail;
    std::string line;   // the caller's: file names only
    std::string sysop;  // standard error's: the paths
  } cases[] = {
      {"missing.cfg", "ERROR: door.sys not found.", "ERROR: " + dir_ + "door.sys not found."},
      {"control.cfg", "ERROR: the node identifier \"1 [2J\" in control.cfg" + rule,
       "ERROR: the node identifier \"1 [2J\" in " + dir_ + "control.cfg" + rule},
      {"  ", "No configuration file named. Usage: frontdoor <configuration file name or path>",
       "No configuration file named. Usage: frontdoor <configuration file name or path>"},
  };
  for (const auto& k : cases) {
    // Only the world is replaced; the directory stays, so the configuration files written above
    // serve every row.
    world_ = {};
    std::string sysop;
    std::string line = StartFails(k.tail, kFrontDoor, &sysop);
    EXPECT_EQ(line, k.line) << k.tail;
    EXPECT_EQ(sysop, k.sysop) << k.tail;
    EXPECT_EQ(world_.portNumberAsked, -1) << k.tail;
  }
}

}  // namespace
}  // namespace doorkit
