#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "doorkit/platform/ports.h"
#include "doorkit/platform/telnet_port.h"
#include "doorkit/platform/utf8_port.h"
#include "doorkit/testing/fakes.h"

namespace doorkit {
namespace {

// A pty pair: the slave is the door's line, the master the caller's side.
class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    ClearHangupSignalForTests();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave_, &before_);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
    ClearHangupSignalForTests();
  }
  // What the caller's side has received, waiting briefly for it.
  std::string CallerReads() {
    std::string got;
    char buf[256];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void CallerTypes(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  std::string ReadAll(Port& port) {
    std::string got;
    for (int i = 0; i < 50 && got.size() < 64; ++i) {
      pollfd p{port.WaitFd(), POLLIN, 0};
      poll(&p, 1, 10);
      while (port.DataWaiting()) got += static_cast<char>(port.Read());
    }
    return got;
  }
  void HangUpCaller() {
    close(master_);
    master_ = -1;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
};

TEST_F(PtyLine, StdioPortIsRawWhileOpenAndRestoredOnClose) {
  StdioPort port(slave_, slave_);
  ASSERT_TRUE(port.Open(2));
  termios t{};
  tcgetattr(slave_, &t);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // Bytes both ways, unchanged: no echo, CR stays CR, LF gets no CR.
  CallerTypes("ab\r\x03\xff");
  EXPECT_EQ(ReadAll(port), "ab\r\x03\xff");
  port.Send("hi\n\x1b[0m");
  EXPECT_EQ(CallerReads(), "hi\n\x1b[0m");
  EXPECT_FALSE(port.CarrierLost());
  port.SetDtr(false);  // nothing to drop
  port.SetDtr(true);
  EXPECT_FALSE(port.CarrierLost());

  port.Close();
  tcgetattr(slave_, &t);
  EXPECT_EQ(t.c_lflag, before_.c_lflag);
  EXPECT_EQ(t.c_iflag, before_.c_iflag);
  EXPECT_EQ(t.c_oflag, before_.c_oflag);
  EXPECT_FALSE(port.CarrierLost());  // a closed port has no carrier to lose
}

// Each program of a call opens the serial line once: the one started in the other's
// place takes up the descriptor it inherited, so none leaks per hand-over.
TEST_F(PtyLine, TtyPortTakesUpTheLinesInheritedDescriptor) {
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  const std::string device = ttyname(slave_);
  const auto before = openDescriptors();
  for (int program = 0; program < 3; ++program) {
    TtyPort port(device);
    ASSERT_TRUE(port.Open(2));
    EXPECT_EQ(port.WaitFd(), slave_);
    port.Send("x");
    EXPECT_EQ(CallerReads(), "x");
    port.Close();
  }
  EXPECT_EQ(openDescriptors(), before);
}

bool SameSettings(const termios& a, const termios& b, tcflag_t cflagIgnored = 0) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         (a.c_cflag & ~cflagIgnored) == (b.c_cflag & ~cflagIgnored) &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Before the other program takes the process's place, the line stays raw (a ^C
// typed meanwhile is a key, not a signal) and the settings Open found go with
// the hand-over: the next program opens it raw again, and its end of the call
// puts the caller's own settings back. When the exec fails, the call's settings
// are still there. The line stays open across both and what the caller types
// meanwhile is kept.
TEST_F(PtyLine, ReleasedForAnExecTheLineStaysRawAndHandsOverTheSettingsFoundAtOpen) {
  // The caller's own settings, unlike a fresh pty's.
  termios own = before_;
  own.c_lflag = (own.c_lflag | ICANON | ECHO) & ~static_cast<tcflag_t>(ECHOCTL);
  own.c_cc[VERASE] = 0x08;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &own), 0);
  ASSERT_EQ(tcgetattr(slave_, &own), 0);
  const std::string device = ttyname(slave_);
  testing::FakeClock clock;
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Port>()> make;
    tcflag_t cflagIgnored;  // a serial line comes back without hang-up on close
  } cases[] = {
      {"stdio", [&] { return std::make_unique<StdioPort>(slave_, slave_); }, 0},
      {"serial device", [&] { return std::make_unique<TtyPort>(device); }, HUPCL},
      {"serial descriptor", [&] { return std::make_unique<TtyPort>(slave_); }, HUPCL},
      {"UTF-8 on stdio",
       [&] {
         return std::make_unique<Utf8Port>(std::make_unique<StdioPort>(slave_, slave_), clock,
                                           false);
       },
       0},
      {"telnet on a descriptor",
       [&] { return std::make_unique<TelnetPort>(std::make_unique<FdPort>(slave_)); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &own), 0);
    std::unique_ptr<Port> port = c.make();
    ASSERT_TRUE(port->Open(2));
    termios running{}, now{};
    tcgetattr(slave_, &running);
    EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);

    port->ReleaseForExec();
    tcgetattr(slave_, &now);
    EXPECT_TRUE(SameSettings(now, running));
    EXPECT_TRUE(port->IsOpen());
    EXPECT_FALSE(port->CarrierLost());
    const std::string handed = port->TerminalForHandOver();
    const std::optional<termios> found = TermiosFromText(handed);
    ASSERT_TRUE(found);
    EXPECT_TRUE(SameSettings(*found, own, c.cflagIgnored));
    CallerTypes("k");

    port->TakeBackAfterExec();
    tcgetattr(slave_, &now);
    EXPECT_TRUE(SameSettings(now, running));
    pollfd p{port->WaitFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_EQ(port->Read(), 'k');

    // The next program, on the line still raw, with what was handed over.
    port->ReleaseForExec();
    std::unique_ptr<Port> next = c.make();
    next->AdoptHandedOverTerminal(handed);
    ASSERT_TRUE(next->Open(2));
    tcgetattr(slave_, &now);
    EXPECT_TRUE(SameSettings(now, running, c.cflagIgnored));
    next->Close();  // its end of the call: the caller's own settings again
    tcgetattr(slave_, &now);
    EXPECT_TRUE(SameSettings(now, own, c.cflagIgnored));
  }
}

TEST_F(PtyLine, HangUpIsLostCarrierAndSendsStopAtOnce) {
  StdioPort port(slave_, slave_);
  port.Open(2);
  HangUpCaller();
  pollfd p{port.WaitFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 1000), 1);  // the wait wakes on the hang-up
  EXPECT_TRUE(port.CarrierLost());
  port.Send(std::string(100000, 'x'));  // returns instead of blocking
  EXPECT_TRUE(port.CarrierLost());
}

TEST_F(PtyLine, TtyPortOpensTheNamedDeviceWithoutModemLines) {
  static std::string device;
  device = ttyname(slave_);
  auto env = [](const char* name) -> const char* {
    return std::strcmp(name, "QUINTARA_COM2") == 0 ? device.c_str() : nullptr;
  };
  std::unique_ptr<Port> port = MakePort(2, env);
  auto* tty = dynamic_cast<TtyPort*>(port.get());
  ASSERT_NE(tty, nullptr);
  ASSERT_TRUE(port->Open(2));
  EXPECT_FALSE(port->UsesStdio());
  EXPECT_FALSE(tty->HasModemLines());  // a pty has no DCD, so the hang-up decides

  termios t{};
  tcgetattr(slave_, &t);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before_));  // the line's speed is kept

  CallerTypes("Q\r");
  EXPECT_EQ(ReadAll(*port), "Q\r");
  port->Send("\x1b[2J");
  EXPECT_EQ(CallerReads(), "\x1b[2J");
  port->SetDtr(false);
  port->SetDtr(true);
  EXPECT_FALSE(port->CarrierLost());

  port->Close();
  tcgetattr(slave_, &t);
  EXPECT_EQ(t.c_lflag, before_.c_lflag);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);  // closing never hangs up the line

  ASSERT_TRUE(port->Open(2));
  HangUpCaller();
  EXPECT_TRUE(port->CarrierLost());
}

TEST(FdPort, InheritedSocketCarriesTheCallUntilThePeerCloses) {
  InstallSignalHandlers();
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  static std::string value;
  value = "fd:" + std::to_string(sv[0]);
  std::unique_ptr<Port> port = MakePort(1, [](const char* n) -> const char* {
    return std::strcmp(n, "QUINTARA_COM1") ? nullptr : value.c_str();
  });
  ASSERT_NE(dynamic_cast<FdPort*>(port.get()), nullptr);
  ASSERT_TRUE(port->Open(2));

  port->Send("hello");
  char buf[16] = {};
  ASSERT_EQ(read(sv[1], buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");

  // Keys typed just before the hang-up are still read, then the carrier is gone.
  ASSERT_EQ(write(sv[1], "k", 1), 1);
  close(sv[1]);
  EXPECT_FALSE(port->CarrierLost());
  EXPECT_TRUE(port->DataWaiting());
  EXPECT_EQ(port->Read(), 'k');
  EXPECT_TRUE(port->CarrierLost());
  port->Send(std::string(1 << 20, 'x'));  // EPIPE: no signal, no hang
  EXPECT_TRUE(port->CarrierLost());

  port->Close();
  EXPECT_NE(fcntl(sv[0], F_GETFD), -1);  // the descriptor belongs to the BBS
  close(sv[0]);
}

TEST(MakePort, ChoosesThePortTheSysopSetUp) {
  static const char* value = nullptr;
  auto env = [](const char*) -> const char* { return value; };

  value = nullptr;
  EXPECT_NE(dynamic_cast<NullPort*>(MakePort(0, env).get()), nullptr);
  EXPECT_NE(dynamic_cast<StdioPort*>(MakePort(1, env).get()), nullptr);
  value = "";
  EXPECT_NE(dynamic_cast<StdioPort*>(MakePort(3, env).get()), nullptr);
  value = "/dev/ttyS0";
  EXPECT_NE(dynamic_cast<TtyPort*>(MakePort(1, env).get()), nullptr);

  // A line that cannot be opened is a dead line: the call ends as on lost carrier.
  for (const char* bad : {"/nonexistent/ttyQ9", "ttyNoSuchDevice", "fd:x", "fd:", "fd:999"}) {
    value = bad;
    std::unique_ptr<Port> port = MakePort(1, env);
    EXPECT_FALSE(port->Open(2)) << bad;
    EXPECT_TRUE(port->CarrierLost()) << bad;
    EXPECT_EQ(port->WaitFd(), -1) << bad;
    port->Send("nothing");
    EXPECT_FALSE(port->DataWaiting());
  }
}

TEST(HangupSignal, EndsTheCallOnEveryPort) {
  InstallSignalHandlers();
  ClearHangupSignalForTests();
  NullPort local;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  FdPort line(sv[0]);
  line.Open(2);
  EXPECT_FALSE(local.CarrierLost());
  EXPECT_FALSE(line.CarrierLost());

  const int wakeFd = HangupWaitFd();
  ASSERT_GE(wakeFd, 0);
  pollfd wake{wakeFd, POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0);
  raise(SIGTERM);
  EXPECT_TRUE(HangupSignalled());
  // A wait that was already asleep in poll() wakes; later waits no longer need it.
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  EXPECT_EQ(HangupWaitFd(), -1);
  EXPECT_TRUE(local.CarrierLost());
  EXPECT_TRUE(line.CarrierLost());
  ClearHangupSignalForTests();
  raise(SIGHUP);
  EXPECT_TRUE(line.CarrierLost());
  ClearHangupSignalForTests();

  raise(SIGPIPE);  // ignored
  EXPECT_FALSE(line.CarrierLost());
  close(sv[0]);
  close(sv[1]);
}

// A caller who stops reading: Send never waits, what the line does not take is
// held, and goes once he reads again; the descriptor is left as it was found
// (blocking), for the BBS and for a program started in our place.
TEST(StalledLine, SendNeverWaitsAndDrainDeliversOnceTheCallerReads) {
  InstallSignalHandlers();
  ClearHangupSignalForTests();
  struct Case {
    const char* what;
    int kind;  // 0 pty, 1 pipe, 2 socket
  } cases[] = {{"pty", 0}, {"pipe", 1}, {"socket", 2}};
  for (const Case& c : cases) {
    int doorIn = -1, doorOut = -1, callerSide = -1, extra = -1;
    if (c.kind == 0) {
      int master, slave;
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      doorIn = doorOut = slave;
      callerSide = master;
    } else if (c.kind == 1) {
      int out[2], in[2];
      ASSERT_EQ(pipe(out), 0);
      ASSERT_EQ(pipe(in), 0);
      doorOut = out[1];
      callerSide = out[0];
      doorIn = in[0];
      extra = in[1];
    } else {
      int sv[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      doorIn = doorOut = sv[0];
      callerSide = sv[1];
    }
    StdioPort port(doorIn, doorOut);
    port.Open(0);
    const std::string screen(4 << 20, 'x');  // far more than any line holds
    port.Send(screen);                       // returns: the test would hang otherwise
    EXPECT_GT(port.Pending(), 0u) << c.what;
    EXPECT_EQ(port.DrainFd(), doorOut) << c.what;
    // A pty may still take a little while the kernel moves its bytes along, but
    // never the whole screen.
    port.Drain();
    EXPECT_GT(port.Pending(), 0u) << c.what << ": nobody reads";
    EXPECT_EQ(fcntl(doorOut, F_GETFL) & O_NONBLOCK, 0) << c.what;
    EXPECT_FALSE(port.CarrierLost()) << c.what;

    // The caller reads again: everything arrives, in order.
    size_t got = 0;
    char buf[65536];
    while (got < screen.size()) {
      port.Drain();
      pollfd p{callerSide, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = read(callerSide, buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, screen.size()) << c.what;
    EXPECT_EQ(port.Pending(), 0u) << c.what;
    EXPECT_EQ(port.DrainFd(), -1) << c.what;
    port.Close();
    for (int fd : {doorIn, doorOut, callerSide, extra}) {
      if (fd >= 0 && (fd != doorOut || doorOut != doorIn)) close(fd);
    }
  }
}

// Closing gives a stalled line a moment for its last words, never more.
TEST(StalledLine, CloseDropsWhatAStalledLineDoesNotTake) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  StdioPort port(sv[0], sv[0]);
  port.Open(0);
  port.Send(std::string(4 << 20, 'x'));
  ASSERT_GT(port.Pending(), 0u);
  port.Close();
  EXPECT_EQ(port.Pending(), 0u);
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace doorkit
