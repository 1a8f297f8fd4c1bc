/*
 * Feeds drop file bytes straight to ReadDropFile and compares the CallerInfo texts or the error it
 * gives, with no door and no configuration. Text layouts come from fixture files whose line ends
 * are rewritten in memory, and the PCBOARD.SYS block is built byte by byte. Edge cases are made by
 * replacing a known piece of a good file, so those tests depend on the exact text of the fixtures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "doorkit/startup.h"

namespace doorkit {
namespace {

using namespace std::string_literals;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/doorkit/tests/fixtures/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives one known form whatever line ends the fixture was saved with, so searches such as "\n5\n"
// can rely on it.
std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// CRs are removed first, so a text that already has CR LF does not end up with CR CR LF:
// "a\r\nb\n" becomes "a\r\nb\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : WithoutCr(text)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The texts are as the reader leaves them, before a start tidies them: names keep the file's case,
// and chain.txt's minutes keep their leading blank, " 59". An empty text means that the reader
// found no value to give.
struct Expected {
  const char* fixture;
  int16_t type;
  const char* userName;
  const char* location;
  const char* baud;
  const char* port;
  const char* graphics;
  const char* minutes;
  const char* security;
};

// What each layout's fixture gives; every fixture is read as LF-only, as CR LF,
// and with the NUL padding of a fixed-size buffer written out whole.
const Expected kReaders[] = {
    {"door52.sys", 2, "ARTHUR DENT", "Cottington, UK", "38400 Baud", "1", "1", "45", "30"},
    {"door20.sys", 2, "zaphod beeblebrox", "Betelgeuse", "0 Baud", "0", "", "10", "100"},
    {"dorinfo1.def", 1, "FORD PREFECT", "", "2400 BAUD,N,8,1", "2", "1", "60", "50"},
    {"chain.txt", 6, "Slarti Bartfast", "", "14400", "2", "1", " 59", "55"},
    {"callinfo.bbs", 4, "Benjy Mouse", "", "5", "0", "", "25", ""},
    {"sfdoors.dat", 5, "Lunkwill Fook", "", "9600 Baud", "1", "1", "33", ""},
    {"info.bbs", 3, "Deep Thought", "", "1200 Baud", "3", "1", "15", "80"},
    {"dobbs.bat", 8, "Unknown", "", "2400", "2", "1", "180", "32768"},
};

TEST(ReadDropFile, EveryLayoutFromFixturesInEveryLineEnding) {
  for (const Expected& e : kReaders) {
    const std::string raw = Fixture(e.fixture);
    // All three forms must give the same fields, so neither a CR nor the 64 NULs after the last
    // line may end up in a value.
    for (const std::string& bytes :
         {WithoutCr(raw), WithCrLf(raw), WithCrLf(raw) + std::string(64, '\0')}) {
      std::string error;
      std::optional<CallerInfo> c = ReadDropFile(e.type, bytes, &error);
      ASSERT_TRUE(c) << e.fixture << ": " << error;
      EXPECT_EQ(c->userName, e.userName) << e.fixture;
      EXPECT_EQ(c->location, e.location) << e.fixture;
      EXPECT_EQ(c->baudText, e.baud) << e.fixture;
      EXPECT_EQ(c->portText, e.port) << e.fixture;
      EXPECT_EQ(c->graphicsText, e.graphics) << e.fixture;
      EXPECT_EQ(c->minutesText, e.minutes) << e.fixture;
      EXPECT_EQ(c->securityText, e.security) << e.fixture;
    }
  }
}

TEST(ReadDropFile, LastLineWithoutEndAndTrailingBlanksOrNulsInALine) {
  std::string doorSys = WithoutCr(Fixture("door20.sys"));
  doorSys.pop_back();  // line 20 without its LF
  // The s suffix makes a std::string of six characters with both NULs in it; as a plain literal
  // the text would end at the first NUL and the case would test blanks only. rfind picks the last
  // NG, the graphics answer on the final line.
  doorSys.replace(doorSys.rfind("NG"), 2, "GR  \0\0"s);
  std::optional<CallerInfo> c = ReadDropFile(2, doorSys, nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->graphicsText, "1");
}

TEST(ReadDropFile, LocalFlagsAndSpeedCodes) {
  // INFO.BBS line 5 TRUE: local, whatever line 3 says.
  std::string info = Fixture("info.bbs");
  info.replace(info.find("FALSE"), 5, "TRUE");
  EXPECT_EQ(ReadDropFile(3, info, nullptr)->portText, "0");
  // CALLINFO.BBS: REMOTE takes line 29's last character; codes 1-4 name speeds.
  std::string call = WithoutCr(Fixture("callinfo.bbs"));
  call.replace(call.find("LOCAL"), 5, "REMOTE");
  struct {
    const char* code;
    const char* baud;
  } speeds[] = {{"1", "300 Baud"},  {"2", "1200 Baud"}, {"3", "9600 Baud"},
                {"4", "2400 Baud"}, {"0", "0"},         {"38400", "38400"}};
  for (const auto& s : speeds) {
    std::string bytes = call;
    // The search includes both LFs so that only a line holding just "5" matches, and + 1 steps
    // over the first LF. Codes outside 1 to 4 are passed on as they are, so "38400" stays "38400".
    bytes.replace(bytes.find("\n5\n") + 1, 1, s.code);
    std::optional<CallerInfo> c = ReadDropFile(4, bytes, nullptr);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->portText, "3");
    EXPECT_EQ(c->baudText, s.baud) << s.code;
  }
}

// Offsets count from 0. The name fills 25 bytes from 84 to 108, right before the minutes at 109
// and 110, low byte first: 300 is 0x012c, stored as 0x2c and then 0x01. Every replacement has the
// length of what it replaces, or all later fields would shift.
std::string PcboardBlock(uint16_t minutes) {
  std::string b(128, ' ');
  b.replace(0, 2, "-1");
  b[11] = 'Y';
  b.replace(18, 5, "9600 ");
  b.replace(84, 25, "HOTBLACK DESIATO         ");
  b[109] = static_cast<char>(minutes & 0xff);
  b[110] = static_cast<char>(minutes >> 8);
  b[125] = '1';
  return b;
}

TEST(ReadDropFile, PcboardSysBlock) {
  std::optional<CallerInfo> c = ReadDropFile(7, PcboardBlock(300), nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->minutesText, "300");
  EXPECT_EQ(c->userName, "HOTBLACK DESIATO");
  EXPECT_EQ(c->baudText, "9600");
  EXPECT_EQ(c->graphicsText, "1");
  EXPECT_EQ(c->portText, "1");
  // A NUL-padded name and a minutes word above 255 (byte order).
  std::string b = PcboardBlock(0x0102);
  // 22 NULs bring "MAX" up to the full 25 bytes. The minutes word 0x0102 reads as 258; with the
  // bytes swapped it would be 513.
  b.replace(84, 25, std::string("MAX") + std::string(22, '\0'));
  b[11] = 'N';
  // 127 bytes is the shortest block the reader accepts; the 126-byte one in the next test is
  // refused.
  c = ReadDropFile(7, b.substr(0, 127), nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->minutesText, "258");
  EXPECT_EQ(c->userName, "MAX");
  EXPECT_EQ(c->graphicsText, "");
}

TEST(ReadDropFile, ShortFilesNameWhatIsMissing) {
  // Each line is three bytes, so substr(0, 33) below leaves exactly eleven whole lines.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "x\r\n";
  struct {
    int16_t type;
    std::string bytes;
    const char* error;
  } cases[] = {
      {2, twelve, "DOOR.SYS ends at line 12; line 20 (graphics) is missing"},
      {2, "", "DOOR.SYS is empty; line 20 (graphics) is missing"},
      {1, twelve.substr(0, 33), "DORINFO*.DEF ends at line 11; line 12 (minutes left) is missing"},
      {4, twelve, "CALLINFO.BBS ends at line 12; line 29 (port) is missing"},
      {8, std::string(40, '\0'), "DOBBS.BAT is empty; line 1 (speed and port) is missing"},
      {7, PcboardBlock(1).substr(0, 126),
       "PCBOARD.SYS is 126 bytes long; byte 127 (port) of its 127-byte block is missing"},
  };
  for (const auto& k : cases) {
    std::string error;
    EXPECT_FALSE(ReadDropFile(k.type, k.bytes, &error));
    EXPECT_EQ(error, k.error);
  }
}

}  // namespace
}  // namespace doorkit
