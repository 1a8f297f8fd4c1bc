// The moments around the exec between QUINTARA and PCQUIN, end to end: one
// character-set question a call, hang-ups and the interrupt keys at every moment
// of either hand-over, and hang-ups at random moments of a whole visit to
// Zeldrik, on a pty and on a BBS's socket. Whatever happens, the node is free in
// who.on once the call is over, and the program ends by its own exit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/board.h"
#include "game/node_presence.h"
#include "game/who.h"
#include "tests/e2e/bbs_support.h"
#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr Millis kWait{10000};

// The deadline of one wait for the door.
Clock::time_point Soon() { return Clock::now() + kWait; }

// The caller's line as the script below drives it: a pty, or a socket.
class Line {
 public:
  virtual ~Line() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Reads until the bytes from `from` on, or the caller's screen, hold `text`
  // (a redraw sends only the cells that change: the screen tells), or `until`;
  // false then.
  virtual bool WaitFor(std::string_view text, Clock::time_point until, size_t from) = 0;
  virtual const std::string& Output() const = 0;
  virtual void Hangup() = 0;
  // SIGKILL to the door, as the OOM killer or a dying BBS would.
  virtual void Kill() = 0;
  virtual std::string Screen() const = 0;
  // The door's exit code (128 + signal), once it ended.
  virtual std::optional<int> WaitExit(Millis timeout) = 0;
};

class PtyCaller final : public Line {
 public:
  explicit PtyCaller(const SpawnOptions& o) : p_(o) {}
  void Write(std::string_view bytes) override { p_.Write(bytes); }
  bool WaitFor(std::string_view text, Clock::time_point until, size_t from) override {
    for (;;) {
      if (p_.Output().find(text, from) != std::string::npos ||
          p_.ScreenText().find(text) != std::string::npos) {
        return true;
      }
      const auto left = std::chrono::duration_cast<Millis>(until - Clock::now());
      if (left.count() <= 0 || p_.HungUp()) return false;
      p_.Pump(std::min(left, Millis(20)));
    }
  }
  const std::string& Output() const override { return p_.Output(); }
  void Hangup() override { p_.Hangup(); }
  void Kill() override { ::kill(p_.Pid(), SIGKILL); }
  std::string Screen() const override { return p_.ScreenText(); }
  std::optional<int> WaitExit(Millis timeout) override { return p_.WaitExit(timeout); }

 private:
  PtyProcess p_;
};

// The caller on a socket the door gets from DOOR32.SYS, as a BBS's telnet
// server hands it over; the door's own terminal shows the sysop's console.
class SocketCaller final : public Line {
 public:
  SocketCaller(SpawnOptions o, int doorEnd, int callerEnd) : caller_(callerEnd), screen_(25) {
    screen_.Reset(25);
    o.passFds = {doorEnd};
    o.sysopConsole = true;
    console_ = std::make_unique<PtyProcess>(o);
    ::close(doorEnd);
  }
  ~SocketCaller() override {
    if (caller_ >= 0) ::close(caller_);
  }
  void Write(std::string_view bytes) override {
    if (caller_ >= 0) (void)!::write(caller_, bytes.data(), bytes.size());
  }
  bool WaitFor(std::string_view text, Clock::time_point until, size_t from) override {
    for (;;) {
      if (out_.find(text, from) != std::string::npos || ScreenHolds(text)) return true;
      const auto left = std::chrono::duration_cast<Millis>(until - Clock::now());
      if (left.count() <= 0 || caller_ < 0) return false;
      pollfd p{caller_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 20))) > 0) {
        char buf[4096];
        const ssize_t n = ::read(caller_, buf, sizeof buf);
        if (n <= 0) return false;
        out_.append(buf, static_cast<size_t>(n));
        screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      }
      console_->Pump(Millis(0));  // the console never blocks the door
    }
  }
  const std::string& Output() const override { return out_; }
  std::string Screen() const override {
    std::string text;
    for (int row = 1; row <= doorkit::kScreenRowsMax; ++row) text += screen_.RowText(row) + "\n";
    return text;
  }
  void Hangup() override {
    ::close(caller_);
    caller_ = -1;
  }
  void Kill() override { ::kill(console_->Pid(), SIGKILL); }
  std::optional<int> WaitExit(Millis timeout) override { return console_->WaitExit(timeout); }

 private:
  bool ScreenHolds(std::string_view text) const {
    for (int row = 1; row <= doorkit::kScreenRowsMax; ++row) {
      if (screen_.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  int caller_;
  std::string out_;
  doorkit::LocalScreen screen_;
  std::unique_ptr<PtyProcess> console_;
};

class HandOverE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built";
    if (!dir_.Exists("pcquin")) GTEST_SKIP() << "pcquin is not built";
    if (!dir_.Exists("board1.dat")) dir_.Write("board1.dat", game::GenerateNeighbourFile());
    dir_.AddCaller(1, "ANN SMITH");
  }

  std::unique_ptr<Line> OnPty(std::vector<std::string> args = {"node1.cfg"}) {
    SpawnOptions o = dir_.Quintara("node1.cfg");
    o.args = std::move(args);
    return std::make_unique<PtyCaller>(o);
  }
  std::unique_ptr<Line> OnSocket() {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::fcntl(pair[1], F_SETFD, FD_CLOEXEC);
    Door32Sys drop;
    drop.comm = "2";
    drop.handle = std::to_string(pair[0]);
    drop.real = drop.alias = "Ann Smith";
    dir_.Write("door32.sys", drop.Text());
    dir_.WriteConfig("sock.cfg", dir_.PathOf("door32.sys"));
    return std::make_unique<SocketCaller>(dir_.Quintara("sock.cfg"), pair[0], pair[1]);
  }

  // The keys of a visit to Zeldrik, each sent once the screen asks for it; false
  // as soon as `until` passes (or an answer does not come).
  bool Visit(Line& line, Clock::time_point until, bool play) {
    struct Step {
      const char* waitFor;
      const char* keys;
    };
    std::vector<Step> steps = {{"Press Any Key to Continue", " "},
                               {"Your Command >", "p"},
                               {"So, shall we play?  Y/n", play ? "y" : "n"}};
    if (play) {
      steps.push_back({"Your Command >", "t"});
      steps.push_back({" MOVE WHICH PIECE ?", "16\r"});
      steps.push_back({" MOVE PIECE 16 TO:", "0\r"});
      steps.push_back({"Your Command >", "q"});
    }
    steps.push_back({"Reloading Quintara", ""});
    steps.push_back({"Your Command >", "q"});
    size_t mark = 0;
    for (const Step& s : steps) {
      const auto stepUntil = std::min(until, Clock::now() + kWait);
      if (!line.WaitFor(s.waitFor, stepUntil, mark)) return false;
      // Zeldrik's greeting throws away keys typed ahead of its question.
      if (std::string_view(s.waitFor).starts_with("So, shall")) {
        line.WaitFor("\x01never", std::min(until, Clock::now() + Millis(400)), mark);
        if (Clock::now() >= until) return false;
      }
      mark = line.Output().size();
      line.Write(s.keys);
    }
    return true;
  }

  // Node 1's who.on entry: the caller's name, or "Waiting".
  std::string WhoName() {
    const std::string who = dir_.Read("who.on");
    if (who.size() < 24) return "";
    return game::Trimmed(who.substr(4, 20));
  }

  // A hang-up `after` the given moment of the visit: the door ends by its own
  // exit, and the node is free.
  void ExpectHangUpEndsCleanly(Line& line, const std::string& where) {
    SCOPED_TRACE(where);
    line.Hangup();
    const std::optional<int> code = line.WaitExit(kWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << line.Output().substr(
        line.Output().size() > 300 ? line.Output().size() - 300 : 0);
    EXPECT_NE(WhoName(), "Ann Smith");
  }

  DoorDir dir_;
};

// The character set QUINTARA learned from the caller's terminal is PCQUIN's
// too: it never asks again, and its greeting comes in that set.
TEST_F(HandOverE2e, PcquinNeverAsksTheTerminalAgain) {
  struct Case {
    const char* what;
    const char* answer;
    std::string_view block;  // the greeting's full block as sent
  } cases[] = {{"UTF-8 terminal", "\x1b[1;2R", "\xe2\x96\x88"},
               {"code page 437", "\x1b[1;3R", "\xdb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto line = OnPty({"--charset=auto", "node1.cfg"});
    ASSERT_TRUE(line->WaitFor("\x1b[6n", Soon(), 0));
    line->Write(c.answer);
    ASSERT_TRUE(line->WaitFor("Press Any Key to Continue", Soon(), 0));
    line->Write(" ");
    ASSERT_TRUE(line->WaitFor("Your Command >", Soon(), 0)) << line->Screen();
    const size_t p = line->Output().size();
    line->Write("p");
    ASSERT_TRUE(line->WaitFor("So, shall we play?  Y/n", Soon(), p));
    line->WaitFor("\x01never", Clock::now() + Millis(400), p);
    line->Write("n");
    ASSERT_TRUE(line->WaitFor("Reloading Quintara", Soon(), p));
    ASSERT_TRUE(line->WaitFor("Your Command >", Soon(), line->Output().find("Reloading", p)));
    const std::string after = line->Output().substr(p);
    EXPECT_EQ(after.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(after.find(c.block), std::string::npos);
    line->Write("q");
    EXPECT_EQ(line->WaitExit(kWait), 0);
  }
}

// Hang-ups, ^C and ^\ at each moment around both execs: after P while QUINTARA
// gives way to PCQUIN, and after N while PCQUIN gives way to QUINTARA. A hang-up
// ends the call by the program's own exit with the node free; an interrupt key
// is a key like any other: neither program is killed, and the call goes on; a
// door killed outright leaves its node free to everyone's W at once, and the
// node's next call starts and ends as any other.
class HandOverMoments : public HandOverE2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(HandOverMoments, EachEndsTheCallOrGoesOnCleanly) {
  struct Event {
    const char* what;
    const char* keys;  // null: the caller hangs up, or the door is killed
    bool kill;
  } events[] = {{"hang-up", nullptr, false},
                {"SIGKILL", nullptr, true},
                {"^C", "\x03", false},
                {"^\\", "\x1c", false}};
  const char* exec = GetParam();
  for (int delay : {0, 25, 120}) {
    for (const Event& e : events) {
      const std::string where =
          std::string(e.what) + " " + std::to_string(delay) + " ms after " + exec;
      SCOPED_TRACE(where);
      auto line = OnPty();
      ASSERT_TRUE(line->WaitFor("Press Any Key to Continue", Soon(), 0));
      line->Write(" ");
      ASSERT_TRUE(line->WaitFor("Your Command >", Soon(), 0)) << line->Screen();
      if (*exec == 'n') {
        line->Write("p");
        ASSERT_TRUE(line->WaitFor("So, shall we play?  Y/n", Soon(), 0));
        line->WaitFor("\x01never", Clock::now() + Millis(400), 0);
      }
      ASSERT_EQ(WhoName(), "Ann Smith");
      size_t mark = line->Output().size();
      line->Write(exec);
      line->WaitFor("\x01never", Clock::now() + Millis(delay), mark);
      if (e.kill) {
        line->Kill();
        EXPECT_EQ(line->WaitExit(kWait), 128 + SIGKILL);
        EXPECT_EQ(game::NodePresenceOf(dir_.PathOf(""), "1", game::RealFileCalls()),
                  game::Presence::kGone);
        auto next = OnPty();
        ASSERT_TRUE(next->WaitFor("Press Any Key to Continue", Soon(), 0)) << next->Screen();
        next->Write(" ");
        ASSERT_TRUE(next->WaitFor("Your Command >", Soon(), 0)) << next->Screen();
        next->Write("q");
        EXPECT_EQ(next->WaitExit(kWait), 0);
        EXPECT_EQ(WhoName(), "Waiting");
        continue;
      }
      if (e.keys == nullptr) {
        ExpectHangUpEndsCleanly(*line, where);
        continue;
      }
      line->Write(e.keys);
      if (*exec == 'p') {
        ASSERT_TRUE(line->WaitFor("So, shall we play?  Y/n", Soon(), mark));
        line->WaitFor("\x01never", Clock::now() + Millis(400), mark);
        // A key that came after the question's flush is its answer and starts
        // the game, where N is no command: Q there leaves it the same way.
        line->Write("n");
        bool declined = false, playing = false;
        for (const auto until = Soon(); !declined && !playing && Clock::now() < until;) {
          declined = line->WaitFor("Reloading Quintara", Clock::now() + Millis(20), mark);
          playing = !declined && line->WaitFor("Last Move", Clock::now(), mark);
        }
        ASSERT_TRUE(declined || playing) << line->Screen();
        if (playing) {
          // Keys typed while Zeldrik moves first are thrown away: Q once he asks.
          ASSERT_TRUE(line->WaitFor("Your Command >", Soon(), mark));
          line->WaitFor("\x01never", Clock::now() + Millis(300), mark);
          line->Write("q");
        }
      }
      ASSERT_TRUE(line->WaitFor("Reloading Quintara", Soon(), mark)) << line->Screen();
      ASSERT_TRUE(line->WaitFor("Your Command >", Soon(), line->Output().find("Reloading", mark)));
      line->Write("q");
      EXPECT_EQ(line->WaitExit(kWait), 0);
      EXPECT_EQ(WhoName(), "Waiting");
    }
  }
}

// P at QUINTARA's menu execs PCQUIN; N to Zeldrik's question execs QUINTARA.
INSTANTIATE_TEST_SUITE_P(EitherExec, HandOverMoments, ::testing::Values("p", "n"),
                         [](const auto& info) {
                           return std::string(*info.param == 'p' ? "ToPcquin" : "ToQuintara");
                         });

// Hang-ups at random moments of a whole visit to Zeldrik (the hand-over there,
// a few moves, the way back), on a pty and on a socket. The count is small for
// every build; QUINTARA_RANDOM_HANGUPS=N,M runs N on the pty and M on the socket
// by hand, and
// QUINTARA_RANDOM_SEED repeats a run.
TEST_F(HandOverE2e, HangUpsAtRandomMomentsLeaveTheNodeFree) {
  // "N" or "N,M": N points on the pty, M (else N) on the socket.
  int counts[2] = {2, 2};
  if (const char* n = std::getenv("QUINTARA_RANDOM_HANGUPS")) {
    counts[0] = std::max(1, std::atoi(n));
    const char* comma = std::strchr(n, ',');
    counts[1] = comma ? std::max(1, std::atoi(comma + 1)) : counts[0];
  }
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("QUINTARA_RANDOM_SEED"))
    seed = static_cast<unsigned>(std::atol(s));
  std::mt19937 random(seed);
  std::bernoulli_distribution play(0.7);
  for (bool socket : {false, true}) {
    int ranThrough = 0;
    // The moments fall inside a visit: a visit that ran through before its
    // moment tells how long one takes on this machine, declining or playing.
    int64_t longest[2] = {3500, 3500};
    for (int i = 0; i < counts[socket ? 1 : 0]; ++i) {
      const bool plays = play(random);
      const int64_t ms = std::uniform_int_distribution<int64_t>(200, longest[plays])(random);
      const std::string where = std::string(socket ? "socket" : "pty") + ", seed " +
                                std::to_string(seed) + ", run " + std::to_string(i) + ", " +
                                (plays ? "playing" : "declining") + ", after " +
                                std::to_string(ms) + " ms";
      auto line = socket ? OnSocket() : OnPty();
      const auto start = Clock::now();
      if (Visit(*line, start + Millis(ms), plays)) {
        // The visit ran through before the moment: it ends at the menu's Q.
        const int64_t took = std::chrono::duration_cast<Millis>(Clock::now() - start).count();
        longest[plays] = std::max<int64_t>(201, std::min(longest[plays], took));
        EXPECT_EQ(line->WaitExit(kWait), 0) << where;
        EXPECT_EQ(WhoName(), "Waiting") << where;
        ++ranThrough;
        continue;
      }
      ExpectHangUpEndsCleanly(*line, where);
    }
    std::printf("%s: %d hang-ups, %d visits done before their moment (seed %u)\n",
                socket ? "socket" : "pty", counts[socket ? 1 : 0] - ranThrough, ranThrough, seed);
  }
}

}  // namespace
}  // namespace e2e
