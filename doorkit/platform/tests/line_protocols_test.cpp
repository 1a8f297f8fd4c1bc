// The caller's line as telnet and as UTF-8, over a scripted line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "doorkit/platform/caller_line.h"
#include "doorkit/base/command_line.h"
#include "doorkit/platform/ports.h"
#include "doorkit/platform/telnet_port.h"
#include "doorkit/platform/utf8_port.h"
#include "doorkit/testing/fakes.h"

namespace doorkit {
namespace {

using testing::FakeClock;
using testing::FakePort;
using namespace std::string_literals;

// On a telnet port DataWaiting also pulls and answers the client's commands, so calling this
// drives the negotiation even when it returns an empty string.
std::string ReadAll(Port& port) {
  std::string got;
  while (port.DataWaiting()) got += static_cast<char>(port.Read());
  return got;
}

std::string Iac(uint8_t verb, uint8_t code) {
  return {'\xff', static_cast<char>(verb), static_cast<char>(code)};
}

// A telnet port opened on a scripted line.
struct TelnetLine {
  // The port owns the fake line; the raw pointer is taken before the move and is good only as long
  // as the port lives. Open has already sent its five requests when a test starts, so tests that
  // compare later output take those away first.
  TelnetLine() {
    auto fake = std::make_unique<FakePort>();
    line = fake.get();
    port = std::make_unique<TelnetPort>(std::move(fake));
    port->Open(2);
  }
  FakePort* line;
  std::unique_ptr<TelnetPort> port;
};

class TelnetTest : public ::testing::Test, protected TelnetLine {};

TEST_F(TelnetTest, AsksForBinaryNoLocalEchoAndNoGoAheadAtOpen) {
  using namespace telnet;
  // The order is that of Open's two loops: the three WILL offers first, then the two DO requests.
  EXPECT_EQ(line->TakeOutput(), Iac(kWill, kBinary) + Iac(kWill, kEcho) +
                                    Iac(kWill, kSuppressGoAhead) + Iac(kDo, kBinary) +
                                    Iac(kDo, kSuppressGoAhead));
  // The client's agreement is taken without a word back.
  line->Type(Iac(kDo, kBinary) + Iac(kDo, kEcho) + Iac(kDo, kSuppressGoAhead) +
             Iac(kWill, kBinary) + Iac(kWill, kSuppressGoAhead));
  // Every option named here stands at kAsked after Open, so Answer moves it to kOn and sends
  // nothing. An answer here would be a reply to a reply, the start of a loop.
  EXPECT_EQ(ReadAll(*port), "");
  EXPECT_EQ(line->TakeOutput(), "");
  EXPECT_TRUE(port->ServerDoes(kEcho));
  EXPECT_TRUE(port->ClientDoes(kBinary));
}

TEST_F(TelnetTest, AnswersTheClientsOwnRequestsOnceAndNeverLoops) {
  using namespace telnet;
  line->TakeOutput();
  constexpr uint8_t kTerminalType = 24, kWindowSize = 31, kLinemode = 34, kStatus = 5;
  // The cases share one port and build on each other, so their order matters. Binary on the
  // client's side goes from kAsked to kOff on WONT without an answer, then WILL finds kOff, sends
  // DO and sets kOn, and the repeated WILL returns at once. Echo runs the same way on our side,
  // and its last DONT finds kOn and is confirmed with WONT.
  struct {
    const char* what;
    std::string request, answer;
  } cases[] = {
      {"client offers window size", Iac(kWill, kWindowSize), Iac(kDont, kWindowSize)},
      {"...and takes it back", Iac(kWont, kWindowSize), ""},
      {"client offers linemode", Iac(kWill, kLinemode), Iac(kDont, kLinemode)},
      {"client asks for status", Iac(kDo, kStatus), Iac(kWont, kStatus)},
      {"client refuses binary", Iac(kWont, kBinary), ""},
      {"client offers binary again", Iac(kWill, kBinary), Iac(kDo, kBinary)},
      {"the same again changes nothing", Iac(kWill, kBinary), ""},
      {"client asks us to stop echoing", Iac(kDont, kEcho), ""},
      {"...and to echo again", Iac(kDo, kEcho), Iac(kWill, kEcho)},
      {"client asks us to stop echoing for good", Iac(kDont, kEcho), Iac(kWont, kEcho)},
      {"terminal type offered", Iac(kWill, kTerminalType), Iac(kDont, kTerminalType)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    line->Type(k.request);
    EXPECT_EQ(ReadAll(*port), "");
    EXPECT_EQ(line->TakeOutput(), k.answer);
  }
}

TEST_F(TelnetTest, InputLosesCommandsAndSubnegotiationsAndEnterIsOneCr) {
  using namespace telnet;
  // Split anywhere: the filter keeps its state between reads.
  const std::string stream =
      "a\xff\xff"
      "b"s +
      Iac(kWill, 31) + "\xff\xfa\x1f\x00\x50\xff\xff\x00\x19\xff\xf0"s + "c\r\0d\r\ne\xff\xf1"s +
      "\xff\xf9" + "f\r";
  // Each cut gets a fresh port, and cuts at 0 and at the full size leave one part empty. With cut
  // 2 the first part ends after a single IAC: the port stays in kIac, and the next 0xFF completes
  // the pair into one data byte. The doubled 0xFF inside the subnegotiation must not end it; only
  // IAC SE does. The final CR is delivered without waiting for the byte after it.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    TelnetLine fresh;
    fresh.line->Type(stream.substr(0, cut));
    std::string got = ReadAll(*fresh.port);
    fresh.line->Type(stream.substr(cut));
    got += ReadAll(*fresh.port);
    EXPECT_EQ(got,
              "a\xff"
              "bc\rd\re"
              "f\r");
  }
}

TEST_F(TelnetTest, EveryFfSentIsDoubledAndCarrierWaitsForTypedKeys) {
  line->TakeOutput();
  // Six bytes with three 0xFF among them leave as nine; 0xDB and the rest pass unchanged.
  port->Send("\xdb\xff\xff x\xff");
  EXPECT_EQ(line->TakeOutput(), "\xdb\xff\xff\xff\xff x\xff\xff");
  line->Type("q");
  line->carrierLost = true;
  // This call moves the key into the port's own queue. While the queue holds anything CarrierLost
  // says false, so a key typed before the hang-up is still read; once it is empty the line's own
  // state shows through.
  EXPECT_TRUE(port->DataWaiting());
  EXPECT_FALSE(port->CarrierLost());
  EXPECT_EQ(port->Read(), 'q');
  EXPECT_TRUE(port->CarrierLost());
}

// --- UTF-8 ---------------------------------------------------------------------

class Utf8Test : public ::testing::Test {
 protected:
  // A line whose terminal has already typed `answer` when asked.
  std::unique_ptr<Utf8Port> Open(const std::string& answer, bool detect = true) {
    auto fake = std::make_unique<FakePort>();
    line = fake.get();
    // The answer is typed before Open so that it is already waiting when the port asks. With
    // detect false the port takes UTF-8 as given and asks nothing.
    line->Type(answer);
    auto port = std::make_unique<Utf8Port>(std::move(fake), clock, detect);
    port->Open(2);
    return port;
  }
  FakeClock clock;
  FakePort* line = nullptr;
};

TEST_F(Utf8Test, TheTerminalsAnswerDecidesAndTypeAheadIsKept) {
  // The question prints the two bytes of a UTF-8 é from column 1 and asks for the cursor position.
  // A report of column 2 means they were drawn as one character, column 3 as two; the row, here 1,
  // 24 or 5, plays no part.
  struct {
    const char* what;
    std::string answer;
    bool utf8;
    std::string typed;
    int64_t waited;
  } cases[] = {
      {"UTF-8 terminal: one column", "\x1b[1;2R", true, "", 0},
      {"code page 437 terminal: two columns", "\x1b[24;3R", false, "", 0},
      {"keys typed around the answer", "y\x1b[5;2R\r", true, "y\r", 0},
      {"no answer", "", false, "", kCharsetProbeMillis},
      {"no answer but keys", "\x1b[A", false, "\x1b[A", kCharsetProbeMillis},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The clock is shared by all the cases, so the time waited in the one before must not count.
    clock.waitedMillis = 0;
    auto port = Open(k.answer);
    EXPECT_EQ(port->Utf8(), k.utf8);
    // After the question, CR, two spaces and CR blank both columns the probe may have filled and
    // put the cursor back at the left edge.
    EXPECT_EQ(line->TakeOutput(), "\r\xc3\xa9\x1b[6n\r  \r");
    // An arrow key starts with the same ESC [ as a cursor report, so it has to come back whole
    // when it turns out not to be one.
    EXPECT_EQ(ReadAll(*port), k.typed);
    EXPECT_GE(clock.waitedMillis, k.waited);
    // Bounded from above as well: a terminal that answers must not cost the caller the full probe
    // time.
    EXPECT_LE(clock.waitedMillis, k.waited + 10);
  }
}

TEST_F(Utf8Test, ScreensLeaveAsUtf8AndTypedCharactersComeBackAsCodePage437) {
  auto port = Open("", false);
  EXPECT_TRUE(port->Utf8());
  EXPECT_EQ(line->TakeOutput(), "");  // chosen: no question asked
  port->Send("\x1b[1;31m\xc9\xcd\xbb\r\n\xb0\xdb\xff\x07");
  // Control bytes and escape sequences pass as they are; only the graphic characters are
  // translated, such as 0xC9 to U+2554. 0xFF becomes a no-break space.
  EXPECT_EQ(line->TakeOutput(), "\x1b[1;31m\u2554\u2550\u2557\r\n\u2591\u2588\u00a0\x07");
  // é is 0x82; the euro sign has no byte; a smiley must not become ^A; a broken
  // sequence is dropped without taking the next key with it.
  line->Type(
      "\xc3\xa9"
      "\xe2\x82\xac"
      "\xe2\x98\xba"
      "\xe2\x94"
      "q"
      "\xe2\x95\x90"
      "\x80"
      "!");
  // Of eight inputs four survive: é as 0x82, the q after the broken sequence, the double line as
  // 0xCD, and the exclamation mark. The lone 0x80 continues nothing and is dropped.
  EXPECT_EQ(ReadAll(*port), "\x82q\xcd!");
}

TEST(MakeCallerPort, EachLineGetsItsPortAndItsCharset) {
  FakeClock clock;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  auto noEnv = [](const char*) -> const char* { return nullptr; };
  auto serialEnv = [](const char* name) -> const char* {
    return std::string_view(name) == "QUINTARA_COM1" ? "/dev/ttyS0" : nullptr;
  };
  auto telnetEnv = [](const char* name) -> const char* {
    return std::string_view(name) == "QUINTARA_COM2" ? "telnet:9" : nullptr;
  };
  CallerLine stdio{CallerLine::Kind::kStdio, -1, Charset::kCp437};
  CallerLine telnet{CallerLine::Kind::kTelnetSocket, sockets[0], Charset::kCp437};
  CallerLine byNumber;
  CallerLine utf8;
  utf8.charset = Charset::kUtf8;

  // Port number 0 gives the null port even though the line says standard I/O. The casts see just
  // the outermost port, so a Utf8Port wrapped around another shows as Utf8Port. Each temporary
  // port lives to the end of its statement, long enough for the cast.
  EXPECT_TRUE(dynamic_cast<NullPort*>(MakeCallerPort(0, stdio, clock, noEnv).get()));
  EXPECT_TRUE(dynamic_cast<StdioPort*>(MakeCallerPort(1, stdio, clock, noEnv).get()));
  EXPECT_TRUE(dynamic_cast<TelnetPort*>(MakeCallerPort(1, telnet, clock, noEnv).get()));
  // Not chosen: asked on standard I/O and sockets, code page 437 on a serial line.
  EXPECT_TRUE(dynamic_cast<Utf8Port*>(MakeCallerPort(1, byNumber, clock, noEnv).get()));
  EXPECT_TRUE(dynamic_cast<TtyPort*>(MakeCallerPort(1, byNumber, clock, serialEnv).get()));
  // A charset chosen as UTF-8 wraps the serial line too, which the line above leaves bare.
  EXPECT_TRUE(dynamic_cast<Utf8Port*>(MakeCallerPort(1, utf8, clock, serialEnv).get()));
  // Set only now, because the checks above need the charset not chosen. With code page 437 nothing
  // is wrapped around the telnet port, so the cast can find it.
  byNumber.charset = Charset::kCp437;
  EXPECT_TRUE(dynamic_cast<TelnetPort*>(MakeCallerPort(2, byNumber, clock, telnetEnv).get()));
  close(sockets[0]);
  close(sockets[1]);
}

// --- the programs' options ------------------------------------------------------------

TEST(AnswerStandardOptions, HelpVersionAndUnknownOptions) {
  // The predicate names the program's own options: --dry is let through, while an option it does
  // not know ends in the error text.
  const ProgramInfo info{"qntmaint", "DAYS FORFEITS", "Forfeits overdue turns.\n",
                         [](std::string_view w) { return w == "--dry"; }};
  struct {
    std::vector<const char*> args;
    // A code means the program is to exit with it, 0 after help or version and 2 after an unknown
    // option; nullopt means it goes on with its work.
    std::optional<int> code;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Usage: qntmaint DAYS FORFEITS\nForfeits overdue turns.\n", ""},
      {{"--version", "7"}, 0, "qntmaint (Quintara) 1.0\n", ""},
      {{"--dry", "--help"}, 0, "Usage: qntmaint DAYS FORFEITS\nForfeits overdue turns.\n", ""},
      {{"--frobnicate", "7"},
       2,
       "",
       "qntmaint: unknown option --frobnicate. Usage: qntmaint DAYS FORFEITS\n"},
      {{"-x"}, 2, "", "qntmaint: unknown option -x. Usage: qntmaint DAYS FORFEITS\n"},
      {{"7", "--help"}, std::nullopt, "", ""},  // options come first
      {{"-3", "2"}, std::nullopt, "", ""},      // a number, not an option
      {{"--dry", "7", "3"}, std::nullopt, "", ""},
      {{}, std::nullopt, "", ""},
  };
  for (const auto& k : cases) {
    std::vector<const char*> argv{"qntmaint"};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    // Like main's, the array ends in a null pointer that the count leaves out: --version 7 makes
    // four entries and a count of 3.
    argv.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(AnswerStandardOptions(static_cast<int>(argv.size() - 1), argv.data(), info, out, err),
              k.code);
    auto text = [](std::FILE* f) {
      std::string s(4096, '\0');
      // A stream just written to must be repositioned before it is read. The lambda also closes
      // the file, so it can be called once for each.
      std::rewind(f);
      s.resize(std::fread(s.data(), 1, s.size(), f));
      std::fclose(f);
      return s;
    };
    EXPECT_EQ(text(out), k.out);
    EXPECT_EQ(text(err), k.err);
  }
}

}  // namespace
}  // namespace doorkit
