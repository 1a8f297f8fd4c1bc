// A UTF-8 caller's line: the question at the start of a call (late and hostile
// answers) and the pictures of the low code page 437 bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "doorkit/platform/utf8_port.h"
#include "doorkit/testing/fakes.h"

namespace doorkit {
namespace {

using testing::FakeClock;
using testing::FakePort;

std::string ReadAll(Port& port) {
  std::string got;
  while (port.DataWaiting()) got += static_cast<char>(port.Read());
  return got;
}

// One byte of the terminal's answer, reaching the door `atMillis` after the question.
struct Arrival {
  int64_t atMillis;
  std::string bytes;
};

struct Probed {
  bool utf8;
  std::string typed;
  int64_t waited;
};

Probed Probe(const std::vector<Arrival>& arrivals) {
  FakeClock clock;
  auto fake = std::make_unique<FakePort>();
  FakePort* line = fake.get();
  for (const Arrival& a : arrivals) {
    if (a.atMillis == 0) {
      line->Type(a.bytes);
    } else {
      clock.After(a.atMillis, [line, bytes = a.bytes] { line->Type(bytes); });
    }
  }
  Utf8Port port(std::move(fake), clock, true);
  port.Open(2);
  return {port.Utf8(), ReadAll(port), clock.waitedMillis};
}

// A byte-at-a-time pump: each byte of `bytes` `stepMillis` after the one before.
std::vector<Arrival> Pumped(const std::string& bytes, int64_t firstMillis, int64_t stepMillis) {
  std::vector<Arrival> out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back({firstMillis + static_cast<int64_t>(i) * stepMillis, bytes.substr(i, 1)});
  }
  return out;
}

TEST(CharsetProbe, ALateAnswerDecidesAndNeverReachesTheKeys) {
  struct {
    const char* what;
    std::vector<Arrival> arrivals;
    bool utf8;
    std::string typed;
  } cases[] = {
      {"UTF-8 answer after 1.5 s", {{1500, "\x1b[1;2R"}}, true, ""},
      {"code page 437 answer after 1.9 s", {{1900, "\x1b[24;3R"}}, false, ""},
      {"a byte every 250 ms from 400 ms", Pumped("\x1b[12;2R", 400, 250), true, ""},
      {"keys before a late answer", {{0, "y"}, {1200, "\x1b[1;2R"}, {1300, "\r"}}, true, "y"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Probed got = Probe(k.arrivals);
    EXPECT_EQ(got.utf8, k.utf8);
    EXPECT_EQ(got.typed, k.typed);
    EXPECT_LT(got.waited, kCharsetProbeMillis);  // the answer ends the wait
  }
  // Past the wait the door goes on in code page 437, and what comes then is keys.
  const Probed late = Probe({{kCharsetProbeMillis + 100, "x"}});
  EXPECT_FALSE(late.utf8);
  EXPECT_EQ(late.waited, kCharsetProbeMillis);
}

TEST(CharsetProbe, NumbersOutOfAnyScreensRangeNeverMeanColumnTwo) {
  struct {
    const char* answer;
    bool utf8;
  } cases[] = {
      {"\x1b[1;4294967298R", false},  // 2 above 2^32
      {"\x1b[1;99999999999R", false},
      {"\x1b[1;2147483649R", false},
      {"\x1b[99999999999;2R", false},
      {"\x1b[4294967297;2R", false},
      {"\x1b[1;10002R", false},
      {"\x1b[9999;2R", true},  // the largest number a screen may have
      {"\x1b[1;0002R", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.answer);
    const Probed got = Probe({{0, k.answer}});
    EXPECT_EQ(got.utf8, k.utf8);
    EXPECT_EQ(got.typed, "");  // still the terminal's answer, not keys
  }
}

TEST(CharsetProbe, HostileAnswersNeitherCrashNorSwitchToUtf8) {
  std::mt19937 random(20261231);
  auto digits = [&](int least, int most) {
    std::string s(std::uniform_int_distribution<int>(least, most)(random), '0');
    for (char& c : s) c = static_cast<char>('0' + random() % 10);
    s[0] = static_cast<char>('1' + random() % 9);  // no leading zero: a long number
    return s;
  };
  const std::string noise = "\x1b[;R0123456789\x80\xff";
  for (int i = 0; i < 200; ++i) {
    // A report whose column has five or more digits, in bytes of a report's kinds.
    std::string answer;
    for (int n = random() % 6; n > 0; --n) answer += noise[random() % noise.size()];
    answer += "\x1b[" + digits(1, 20) + ";" + digits(5, 20) + "R";
    SCOPED_TRACE(::testing::PrintToString(answer));
    const Probed got = Probe(Pumped(answer, 0, random() % 2 ? 0 : 7));
    EXPECT_FALSE(got.utf8);
    EXPECT_LE(got.waited, kCharsetProbeMillis);
  }
}

TEST(Utf8Line, LowBytesThatAreNoLineControlGoOutAsTheirPictures) {
  // Every byte the door acts on the terminal with passes unchanged.
  const std::string controls = std::string(1, '\0') + "\x07\x08\x09\x0a\x0c\x0d\x16\x19\x1b\x7f";
  EXPECT_EQ(Cp437ToUtf8Line(controls), controls);
  struct {
    uint8_t byte;
    const char* utf8;
  } glyphs[] = {
      {0x01, "\u263a"}, {0x04, "\u2666"}, {0x0b, "\u2642"}, {0x0e, "\u266b"},
      {0x0f, "\u263c"}, {0x10, "\u25ba"}, {0x1a, "\u2192"}, {0x1f, "\u25bc"},
  };
  for (const auto& g : glyphs) {
    SCOPED_TRACE(static_cast<int>(g.byte));
    EXPECT_EQ(Cp437ToUtf8Line(std::string(1, static_cast<char>(g.byte))), g.utf8);
  }
  // Zeldrik's mouth: three diamonds between cursor moves, and the face's colours.
  EXPECT_EQ(Cp437ToUtf8Line("\x1b[1;30m \x1b[D\x04  \x1b[D\x04\xfa"),
            "\x1b[1;30m \x1b[D\u2666  \x1b[D\u2666\u00b7");
}

}  // namespace
}  // namespace doorkit
