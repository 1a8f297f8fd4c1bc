// The sysop's say over who a caller is and how long he has: the drop file's real
// name or alias, and a time left written in seconds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/caller_options.h"
#include "doorkit/dropfiles/door32.h"
#include "doorkit/startup.h"

namespace doorkit {
namespace {

// Binary mode keeps the fixture's line ends as they are; a file that cannot be opened gives an
// empty string.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/doorkit/tests/fixtures/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// WWIV's DOOR32.SYS: a local comm type and 253 minutes written as seconds.
constexpr char kWwivDoor32[] =
    "0\r\n0\r\n38400\r\nWWIV\r\n1\r\nTricia McMillan\r\nTrillian\r\n50\r\n15180\r\n1\r\n1\r\n";

// WWIV's PCBOARD.SYS: 15180 seconds in the minutes field at offset 109.
std::string WwivPcboard() {
  std::string block(127, ' ');
  // The replacement is as long as what it replaces, so the offsets after it stay put. The name's
  // padding must be gone when it is read: the cases below expect "TRILLIAN" without the space.
  block.replace(84, 9, "TRILLIAN ");
  // Low byte first: 15180 is 0x3B4C, so 0x4C goes to offset 109 and 0x3B to 110.
  block[109] = static_cast<char>(15180 & 0xFF);
  block[110] = static_cast<char>(15180 >> 8);
  block[125] = '1';
  return block;
}

// Each case takes the steps in order: read the drop file, split the options off the command tail,
// then apply them to what was read. The time is compared as text, so the leading space in " 59"
// counts.
TEST(DropFileOptions, NameAndTimeLeftAsTheSysopChose) {
  struct Case {
    const char* file;
    int16_t type;
    const char* options;
    // Null where the name must stay as the drop file gave it.
    const char* name;
    const char* minutes;
  };
  // With --time-left=seconds, 15180 becomes 15180 / 60 = 253. Of two options that disagree the
  // later one counts, so seconds followed by minutes leaves 15180 as it stands.
  const Case cases[] = {
      // Each layout's own name without an option.
      {"door52.sys", 2, "", "ARTHUR DENT", "45"},
      {"door52.sys", 2, "--caller-name=alias", "Art", "45"},
      {"door52.sys", 2, "--caller-name=real", "ARTHUR DENT", "45"},
      // The 20-line DOOR.SYS has no alias: the caller keeps his name.
      {"door20.sys", 2, "--caller-name=alias", "zaphod beeblebrox", "10"},
      {"chain.txt", 6, "", "Slarti Bartfast", " 59"},
      {"chain.txt", 6, "--caller-name=alias", "Slartibartfast", " 59"},
      // CHAIN.TXT counts seconds already; seconds are not divided twice.
      {"chain.txt", 6, "--time-left=seconds", "Slarti Bartfast", " 59"},
      {"wwiv", kDoor32Type, "", "Trillian", "15180"},
      {"wwiv", kDoor32Type, "--caller-name=real --time-left=seconds", "Tricia McMillan", "253"},
      {"wwiv", kDoor32Type, "--time-left=seconds --time-left=minutes", "Trillian", "15180"},
      {"pcboard", 7, "", "TRILLIAN", "15180"},
      {"pcboard", 7, "--time-left=seconds --caller-name=real", "TRILLIAN", "253"},
      // Layouts with one name only keep it.
      {"dorinfo1.def", 1, "--caller-name=alias --time-left=seconds", nullptr, "1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + " " + k.options);
    const std::string file = k.file;
    // Two of the names stand for contents built above; the others are fixture files.
    const std::string bytes = file == "wwiv"      ? kWwivDoor32
                              : file == "pcboard" ? WwivPcboard()
                                                  : Fixture(file);
    std::string error;
    std::optional<CallerInfo> read = ReadDropFile(k.type, bytes, &error);
    ASSERT_TRUE(read) << error;
    read->dropType = k.type;
    // Copied before the options are applied, since they may replace the name.
    const std::string before = read->userName;
    DoorOptions options;
    std::string rest;
    // The word after the options must come back alone in the rest, without the space before it,
    // also when there are no options at all.
    ASSERT_TRUE(SplitDoorCommandTail(std::string(k.options) + " node1.cfg", options, rest, error))
        << error;
    EXPECT_EQ(rest, "node1.cfg");
    ApplyDropFileOptions(*read, options);
    EXPECT_EQ(read->userName, k.name ? k.name : before);
    EXPECT_EQ(read->minutesText, k.minutes);
  }
}

TEST(DropFileOptions, EnvironmentWhereTheCommandLineChoseNothing) {
  struct Env {
    const char* name;
    const char* value;
  };
  // Static storage lets the lambda read the table without a capture, and the rows can be refilled
  // later while the same lambda serves.
  static Env env[2];
  auto getenv = [](const char* name) -> const char* {
    for (const Env& e : env) {
      // An emptied row has a null name, which must not reach the comparison.
      if (e.name && std::string_view(name) == e.name) return e.value;
    }
    return nullptr;
  };
  env[0] = {"QUINTARA_CALLER_NAME", "real"};
  env[1] = {"QUINTARA_TIME_LEFT", "seconds"};
  DoorOptions options;
  std::string error;
  ASSERT_TRUE(AddEnvironmentOptions(options, getenv, error)) << error;
  EXPECT_EQ(options.callerName, CallerName::kReal);
  EXPECT_TRUE(options.timeLeftInSeconds);

  // The environment still says real and seconds here, yet the command line's alias and minutes
  // must hold. Choosing minutes outright therefore has to differ from choosing nothing, though
  // both leave the time undivided.
  DoorOptions chosen;
  std::string rest;
  ASSERT_TRUE(
      SplitDoorCommandTail("--caller-name=alias --time-left=minutes x.cfg", chosen, rest, error));
  ASSERT_TRUE(AddEnvironmentOptions(chosen, getenv, error)) << error;
  EXPECT_EQ(chosen.callerName, CallerName::kAlias);
  EXPECT_FALSE(chosen.timeLeftInSeconds);

  const Env bad[] = {{"QUINTARA_CALLER_NAME", "handle"}, {"QUINTARA_TIME_LEFT", "hours"}};
  const char* messages[] = {"QUINTARA_CALLER_NAME=handle is not real or alias.",
                            "QUINTARA_TIME_LEFT=hours is not seconds or minutes."};
  for (int i = 0; i < 2; ++i) {
    env[0] = bad[i];
    // With the second row emptied, only the bad value under test is seen, and the error can come
    // from no other variable.
    env[1] = {};
    // Fresh options each time, so that no earlier choice keeps the environment's value from being
    // looked at.
    DoorOptions o;
    EXPECT_FALSE(AddEnvironmentOptions(o, getenv, error));
    EXPECT_EQ(error, messages[i]);
  }
  // An empty value is refused just as an unknown word is, even with a good file name after it.
  for (const char* word : {"--caller-name=handle", "--caller-name=", "--time-left=hours"}) {
    DoorOptions o;
    EXPECT_FALSE(SplitDoorCommandTail(std::string(word) + " x.cfg", o, rest, error)) << word;
  }
}

}  // namespace
}  // namespace doorkit
