/*
 * Runs ReadCall on real files in a temporary directory made afresh for each test, and checks
 * either the call it returns or the two error texts. A test first writes its configuration and
 * drop files, then sends a command tail through the fixture's Read, which passes that directory
 * and a substitute environment. The environment is a global map that SetUp clears and each table
 * row replaces, so no row sees the settings of the one before.
 */
#include "doorkit/dropfiles/read_call.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace doorkit {
namespace {

namespace fs = std::filesystem;

// The environment a case reads instead of the process's.
std::map<std::string, std::string> gEnvironment;
// ReadCall takes a plain function pointer, which can carry no state, hence the global map. An
// unset name gives null, as getenv does. The returned pointer is good only until gEnvironment is
// next changed.
const char* CaseGetenv(const char* name) {
  const auto it = gEnvironment.find(name);
  return it == gEnvironment.end() ? nullptr : it->second.c_str();
}

// A door directory with the node's files a case writes.
class ReadCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen letters over the X's in place, so the pattern has to be a writable
    // string that ends in them; the slash can be added only afterwards.
    std::string pattern = (fs::temp_directory_path() / "read-call-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern + "/";
    gEnvironment.clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before ReadCall opens it.
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  static std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/doorkit/tests/fixtures/" + name,
                     std::ios::binary);
    // The empty braces are the end-of-stream iterator: the whole file is taken, line ends
    // included.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteConfig(const std::string& name, const std::string& dropItem,
                   const std::string& gamesPerPerson = "40") {
    Write(name, "3\r\n" + dropItem + "\r\nx\r\nx\r\nx\r\nw.ans\r\nw.asc\r\nf.ans\r\nf.asc\r\n" +
                    gamesPerPerson + "\r\n14\r\n10\r\n");
  }
  std::variant<StartedCall, StartupError> Read(const std::string& tail) {
    // A null getenv would mean the real environment, and the results would then depend on the
    // machine.
    return ReadCall(tail, "somedoor", dir_, CaseGetenv);
  }

  std::string dir_;
};

TEST_F(ReadCallTest, ACallAsItsFilesAndOptionsSayIt) {
  WriteConfig("node3.cfg", "");
  WriteConfig("seven.cfg", "", "7");
  Write("dorinfo1.def", Fixture("dorinfo1.def"));
  WriteConfig("dorinfo.cfg", dir_ + "DORINFO1.DEF");  // the BBS wrote it lower-case
  Write("door.sys", Fixture("door20.sys"));
  // The "/7" is not part of the path: the row expects door.sys to be read as type 2 and the IRQ to
  // be 7.
  WriteConfig("doorsys.cfg", dir_ + "door.sys/7");
  // Rows name only what differs from the defaults at the end. The tag in "Unknown@ZEPH" keeps its
  // capitals because ReadCall adds it after ProperCase. The alias option changes nothing in its
  // row, since without a drop file ApplyDropFileOptions is not called.
  struct {
    const char* what;
    std::string tail;
    std::map<std::string, std::string> environment;
    int16_t dropType;
    std::string userName, location;
    int gamesPerPerson = 15;
    int16_t irq = 0;
    bool sysopShell = false;
  } cases[] = {
      {"local mode, the name's case ignored, games at most 15",
       "NODE3.CFG",
       {},
       0,
       "Unknown",
       "Nowhere"},
      {"games per person as written below 15", "seven.cfg", {}, 0, "Unknown", "Nowhere", 7},
      {"a drop file by path in any case", " " + dir_ + "dorinfo.cfg ", {}, 1, "Ford Prefect", ""},
      {"the IRQ split off", "doorsys.cfg", {}, 2, "Zaphod Beeblebrox", "Betelgeuse", 15, 7},
      {"a hub caller's name with his BBS's tag",
       "node3.cfg",
       {{"QUINTARA_LEAGUE_TAG", "ZEPH"}},
       0,
       "Unknown@ZEPH",
       "Nowhere"},
      {"options before the configuration",
       "--sysop-shell --caller-name=alias node3.cfg",
       {},
       0,
       "Unknown",
       "Nowhere",
       15,
       0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gEnvironment = c.environment;
    auto read = Read(c.tail);
    // The streamed text is evaluated only when the assertion fails, so std::get never meets the
    // wrong alternative here.
    ASSERT_TRUE(std::holds_alternative<StartedCall>(read)) << std::get<StartupError>(read).forSysop;
    const StartedCall& call = std::get<StartedCall>(read);
    EXPECT_EQ(call.config.nodeId, "3");
    EXPECT_EQ(call.config.gamesPerPerson, c.gamesPerPerson);
    EXPECT_EQ(call.caller.dropType, c.dropType);
    EXPECT_EQ(call.caller.userName, c.userName);
    EXPECT_EQ(call.caller.location, c.location);
    EXPECT_EQ(call.caller.irqOverride, c.irq);
    EXPECT_EQ(call.options.sysopShell, c.sysopShell);
  }
}

TEST_F(ReadCallTest, AControlByteInTheDropFileReachesNoScreen) {
  std::string bytes = Fixture("door20.sys");
  bytes.replace(bytes.find("zaphod"), 6, "zaphod\x1b[2J");
  // A hex escape takes in every hex digit that follows; it ends here because "g" is none.
  bytes.replace(bytes.find("Betelgeuse"), 10, "Betel\x07geuse");
  Write("door.sys", bytes);
  WriteConfig("node3.cfg", dir_ + "door.sys");
  auto read = Read("node3.cfg");
  ASSERT_TRUE(std::holds_alternative<StartedCall>(read));
  const CallerInfo& caller = std::get<StartedCall>(read).caller;
  // ProperCase runs before CleanText, so the "J" is already small when the escape byte becomes a
  // blank. The location goes through CleanText alone.
  EXPECT_EQ(caller.userName, "Zaphod [2j Beeblebrox");
  EXPECT_EQ(caller.location, "Betel geuse");
}

// Each mistake in the sysop's set-up: the caller's text names files only, the
// sysop's the paths.
TEST_F(ReadCallTest, EachMistakeIsToldToTheCallerAndTheSysop) {
  WriteConfig("missing.cfg", dir_ + "door.sys");
  WriteConfig("unknown.cfg", dir_ + "users.dat");
  // The content is a good DOOR.SYS; the name alone decides the layout, so the file is still
  // refused.
  Write("users.dat", Fixture("door20.sys"));
  WriteConfig("short.cfg", dir_ + "chain.txt");
  Write("chain.txt", "1\nalias\nname\n");
  // Node identifiers that would name files outside the directory.
  Write("up.cfg", "../x\r\n\r\n");
  Write("slash.cfg", "a/b\r\n\r\n");
  Write("dots.cfg", "..\r\n\r\n");
  Write("control.cfg", "1\x1b[2J\r\n\r\n");
  const std::string rule =
      " is not usable in a file name: printable characters only, without \"/\" or \"..\".";
  const std::string unknown =
      " is not a drop-file name the door knows (BBS type not recognized): DOOR32.SYS, "
      "DOOR.SYS, DORINFO*.DEF, INFO.BBS, CALLINFO.BBS, SFDOORS.DAT, CHAIN.TXT, PCBOARD.SYS "
      "or DOBBS.BAT.";
  // Neither the directory nor the file exists, but the name is judged before the file is looked
  // for.
  WriteConfig("gone.cfg", dir_ + "gone/users.dat");
  WriteConfig("junk.cfg", dir_ + "do\x1b[2Jor.sys");  // an unknown name is said so, file or not
  Write("one.cfg", "1\r\n");
  Write("eleven.cfg", "1\r\n\r\nx\r\nx\r\nx\r\nw.ans\r\nw.asc\r\nf.ans\r\nf.asc\r\n5\r\n14\r\n");
  Write("words.cfg",
        "1\r\n\r\nx\r\nx\r\nx\r\nw.ans\r\nw.asc\r\nf.ans\r\nf.asc\r\nfive\r\n14\r\n10\r\n");
  const std::string usage = "Usage: somedoor <configuration file name or path>";
  // The rows for the bad option and the bad environment value name node3.cfg, which this test does
  // not write: ReadCall returns before it looks for the file.
  struct {
    std::string tail;
    std::string line;   // the caller's: file names only
    std::string sysop;  // standard error's: the paths
    std::map<std::string, std::string> environment = {};
  } cases[] = {
      {"missing.cfg", "ERROR: door.sys not found.", "ERROR: " + dir_ + "door.sys not found."},
      {"unknown.cfg", "ERROR: users.dat" + unknown, "ERROR: " + dir_ + "users.dat" + unknown},
      {"gone.cfg", "ERROR: users.dat" + unknown, "ERROR: " + dir_ + "gone/users.dat" + unknown},
      {"junk.cfg", "ERROR: do [2Jor.sys" + unknown, "ERROR: " + dir_ + "do [2Jor.sys" + unknown},
      // Every line the door reads must be there, and the settings must be numbers.
      {"one.cfg", "ERROR: one.cfg: line 2 (drop file's path, empty for local mode) is missing.",
       "ERROR: " + dir_ + "one.cfg: line 2 (drop file's path, empty for local mode) is missing."},
      {"eleven.cfg",
       "ERROR: eleven.cfg: line 12 (wins that put the leader into the hall of fame) is missing.",
       "ERROR: " + dir_ +
           "eleven.cfg: line 12 (wins that put the leader into the hall of fame) is missing."},
      {"words.cfg",
       "ERROR: words.cfg: line 10 (games one caller may be in at once) holds no number.",
       "ERROR: " + dir_ +
           "words.cfg: line 10 (games one caller may be in at once) holds no number."},
      {"short.cfg",
       "ERROR: chain.txt: CHAIN.TXT ends at line 3; line 29 (end of the caller's "
       "data) is missing.",
       "ERROR: " + dir_ +
           "chain.txt: CHAIN.TXT ends at line 3; line 29 (end of the caller's "
           "data) is missing."},
      {"none.cfg", "Configuration file none.cfg not found. " + usage,
       "Configuration file none.cfg not found in " + dir_ + ". " + usage},
      {"  ", "No configuration file named. " + usage, "No configuration file named. " + usage},
      {"--bogus node3.cfg", "Unknown option --bogus. " + usage, "Unknown option --bogus. " + usage},
      {"node3.cfg",
       "QUINTARA_CALLER_NAME=nick is not real or alias. " + usage,
       "QUINTARA_CALLER_NAME=nick is not real or alias. " + usage,
       {{"QUINTARA_CALLER_NAME", "nick"}}},
      {"up.cfg", "ERROR: the node identifier \"../x\" in up.cfg" + rule,
       "ERROR: the node identifier \"../x\" in " + dir_ + "up.cfg" + rule},
      {"slash.cfg", "ERROR: the node identifier \"a/b\" in slash.cfg" + rule,
       "ERROR: the node identifier \"a/b\" in " + dir_ + "slash.cfg" + rule},
      {"dots.cfg", "ERROR: the node identifier \"..\" in dots.cfg" + rule,
       "ERROR: the node identifier \"..\" in " + dir_ + "dots.cfg" + rule},
      {"control.cfg", "ERROR: the node identifier \"1 [2J\" in control.cfg" + rule,
       "ERROR: the node identifier \"1 [2J\" in " + dir_ + "control.cfg" + rule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    gEnvironment = c.environment;
    auto read = Read(c.tail);
    ASSERT_TRUE(std::holds_alternative<StartupError>(read));
    const StartupError& error = std::get<StartupError>(read);
    EXPECT_EQ(error.forCaller, c.line);
    EXPECT_EQ(error.forSysop, c.sysop);
    // Holds whatever the expected texts above say: a path copied into a row's caller line by
    // mistake still fails here.
    EXPECT_EQ(error.forCaller.find(dir_), std::string::npos);
  }
}

}  // namespace
}  // namespace doorkit
