// Callers as today's Linux BBS packages hand them over: DOOR32.SYS, a raw telnet
// socket with a real telnet client on it, UTF-8 terminals; and the programs'
// standard options.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/bbs_support.h"
#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kSecond(1000);
constexpr char kTelnet[] = "/usr/bin/telnet";

// Whether `bytes` is well-formed UTF-8.
bool ValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    const size_t len = b < 0x80                ? 1
                       : b >= 0xC2 && b < 0xE0 ? 2
                       : b >= 0xE0 && b < 0xF0 ? 3
                       : b >= 0xF0 && b < 0xF5 ? 4
                                               : 0;
    if (len == 0 || i + len > bytes.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

class BbsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
  }
  DoorDir dir_;
};

TEST_F(BbsE2e, HelpVersionAndUnknownOptionsOfEveryProgram) {
  if (DoorDir::Built("maint/qntmaint").empty()) GTEST_SKIP() << "qntmaint is not built";
  dir_.CopyIn(DoorDir::Built("maint/qntmaint"), "qntmaint", true);
  if (DoorDir::Built("orbinet/orbinet").empty()) GTEST_SKIP() << "orbinet is not built";
  dir_.CopyIn(DoorDir::Built("orbinet/orbinet"), "orbinet", true);
  struct {
    std::string program, args;
    int code;
    std::string shows;  // on standard output, or standard error for exit code 2
  } cases[] = {
      {"quintara", "--help", 0, "Usage: quintara [--caller=stdio]"},
      {"quintara", "--version", 0, "quintara (Quintara) 1.0"},
      {"quintara", "--bogus node1.cfg", 2, "quintara: unknown option --bogus. Usage: quintara"},
      // The help of the door's own options follows the kit's.
      {"quintara", "--help", 0,
       "QUINTARA_SYSOP_SHELL=1\r\n  --watch[=NODE]     watch a node's caller"},
      {"pcquin", "--help", 0, "QUINTARA_SYSOP_SHELL=1\r\n  --help             this text"},
      {"qntmaint", "--help", 0, "Usage: qntmaint DAYS FORFEITS"},
      {"qntmaint", "--version", 0, "qntmaint (Quintara) 1.0"},
      {"qntmaint", "-x 7 3", 2, "qntmaint: unknown option -x. Usage: qntmaint DAYS FORFEITS"},
      {"qntmaint", "-1 3", 2, "usage: qntmaint DAYS FORFEITS"},
      {"qntmaint", "7 3 5", 2, "usage: qntmaint DAYS FORFEITS"},
      // ORBINET answers without a terminal, and refuses before it takes one.
      {"orbinet", "--help </dev/null", 0, "Usage: orbinet\r\nThe sysop's own program"},
      {"orbinet", "--version </dev/null", 0, "orbinet (Quintara) 1.0"},
      {"orbinet", "--bogus", 2, "orbinet: unknown option --bogus. Usage: orbinet\r\n"},
      {"orbinet", "now", 2, "orbinet: takes no arguments. Usage: orbinet\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.program + " " + k.args);
    SpawnOptions o;
    o.program = "/bin/sh";
    // Only the stream the answer belongs on reaches the terminal.
    const std::string keep = k.code == 0 ? "2>/dev/null" : "2>&1 >/dev/null";
    o.args = {"-c", dir_.PathOf(k.program) + " " + k.args + " " + keep};
    o.workDir = dir_.Path();
    PtyProcess p(o);
    EXPECT_EQ(p.WaitExit(5 * kSecond), k.code);
    EXPECT_NE(p.Output().find(k.shows), std::string::npos) << p.Output();
    EXPECT_FALSE(dir_.Exists("quintara.lst"));  // no call was started
  }
}

// A listening socket on loopback: the BBS's telnet server.
class TelnetServer {
 public:
  TelnetServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~TelnetServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  // The caller's connection, inheritable by the door as a BBS leaves it; -1 when
  // nobody called within `wait`.
  int Accept(Millis wait) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return -1;
    return ::accept(fd_, nullptr, nullptr);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The Synchronet set-up of docs/synchronet.md: a native socket door with DOOR32.SYS,
// the caller's telnet connection as its handle, `quintara node%#.cfg`.
TEST_F(BbsE2e, TelnetClientOnTheDoor32SocketPlaysAndClosingEndsTheDoor) {
  if (::access(kTelnet, X_OK) != 0) GTEST_SKIP() << "inetutils-telnet is not installed";
  TelnetServer server;
  ASSERT_GT(server.Port(), 0);
  SpawnOptions client;
  client.program = kTelnet;
  client.args = {"-8", "127.0.0.1", std::to_string(server.Port())};
  client.term = "ansi";
  PtyProcess caller(client);
  const int socket = server.Accept(5 * kSecond);
  ASSERT_GE(socket, 0) << caller.Output();

  Door32Sys drop;
  drop.comm = "2";
  drop.handle = std::to_string(socket);
  drop.baud = "57600";
  drop.bbs = "Synchronet BBS 3.20";
  drop.real = "Ford Prefect";
  drop.alias =
      "Ford\xff"
      "Prefect";  // a 0xFF glyph the client must see as one
  drop.minutes = "37";
  drop.eol = "\r\n";
  dir_.Write("door32.sys", drop.Text());
  dir_.WriteConfig("node1.cfg", dir_.PathOf("DOOR32.SYS"));
  WriteGameFor(dir_,
               "Ford\xff"
               "prefect");
  SpawnOptions o = dir_.Quintara("node1.cfg");
  o.sysopConsole = true;
  o.passFds = {socket};
  PtyProcess sysop(o);
  ::close(socket);  // the door holds the connection now, as under the BBS

  ASSERT_TRUE(caller.WaitForText("Press Any Key to Continue", 8 * kSecond)) << caller.Output();
  // The banner's glyphs arrive as they were sent.
  EXPECT_EQ(caller.Cell(5, 6).ch, 0xDF);
  EXPECT_EQ(caller.Cell(3, 1).ch, 0xC4);
  // The client's negotiation is never taken for the key the screen waits for.
  caller.Pump(Millis(500));
  EXPECT_EQ(caller.ScreenText().find("Your Command"), std::string::npos);
  ExpectCallerPlays(caller,
                    "Ford\xff"
                    "prefect",
                    37);
  EXPECT_NE(caller.Output().find("Ford\xff"
                                 "prefect"),
            std::string::npos);
  // The sysop's console shows the caller with his minutes.
  EXPECT_TRUE(sysop.WaitForText(" 37 Min.", 2 * kSecond)) << sysop.ScreenText();

  caller.Write("\x1d");  // the client's escape character, then its quit command
  ASSERT_TRUE(caller.WaitForOutput("telnet>", 2 * kSecond)) << caller.Output();
  caller.Write("quit\r");
  EXPECT_EQ(sysop.WaitExit(2 * kSecond), 0);
}

// What a caller's terminal answers to the door's charset question, and the bytes
// he then gets.
TEST_F(BbsE2e, AutoCharsetSendsUtf8OnlyToATerminalThatAnswersAsUtf8) {
  struct {
    const char* what;
    const char* answer;  // nullptr: the terminal does not answer
    bool utf8;
  } cases[] = {
      {"UTF-8 terminal", "\x1b[1;2R", true},
      {"code page 437 terminal", "\x1b[1;3R", false},
      {"terminal that does not answer", nullptr, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DoorSysCaller c;
    c.name = "TRILLIAN ASTRA";
    c.minutes = 44;
    dir_.Write("door.sys", DoorSysText(c));
    dir_.WriteConfig("node1.cfg", dir_.PathOf("door.sys"));
    WriteGameFor(dir_, "Trillian Astra");
    SpawnOptions o = dir_.Quintara("--charset=auto node1.cfg");
    o.args = {"--charset=auto", "node1.cfg"};
    o.env.push_back({"QUINTARA_CHARSET", "cp437"});  // the command line wins
    PtyProcess caller(o);
    caller.SetUtf8Console(k.utf8);
    ASSERT_TRUE(caller.WaitForOutput("\x1b[6n", 5 * kSecond)) << caller.Output();
    const size_t asked = caller.Output().find("\x1b[6n") + 4;
    if (k.answer) caller.Write(k.answer);
    ASSERT_TRUE(caller.WaitForText("Press Any Key to Continue", 5 * kSecond)) << caller.Output();
    EXPECT_EQ(caller.Cell(5, 6).ch, 0xDF);  // the banner, decoded where it was UTF-8
    EXPECT_EQ(caller.Cell(3, 1).ch, 0xC4);
    ExpectCallerPlays(caller, "Trillian Astra", 44);
    const std::string after = caller.Output().substr(asked);
    EXPECT_EQ(ValidUtf8(after), k.utf8);
    // The game screen's frame: the double line as U+2550, or as the byte 0xCD.
    EXPECT_EQ(after.find("\xe2\x95\x90") != std::string::npos, k.utf8);
    EXPECT_EQ(after.find('\xcd') != std::string::npos, !k.utf8);
  }
}

}  // namespace
}  // namespace e2e
