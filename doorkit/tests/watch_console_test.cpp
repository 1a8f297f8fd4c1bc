// The door's side of watching: a console around the fake one that serves the
// node's socket to watchers played by the test over real Unix sockets.
#include "doorkit/watch_console.h"

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "doorkit/platform/watch_socket.h"
#include "doorkit/platform/watch_wire.h"
#include "doorkit/terminal/local_screen.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/testing/temp_dir.h"

namespace doorkit {
namespace {

using watch::FrameType;

// A watcher as the test plays it: what it reads is drawn by the interpreter.
struct TestWatcher {
  int fd = -1;
  watch::FrameReader in;
  LocalScreen screen{kScreenRowsMax};
  std::vector<watch::Frame> others;  // frames that are not screens
  size_t bytesRead = 0;

  ~TestWatcher() {
    if (fd >= 0) close(fd);
  }
  void Send(FrameType type, std::string_view payload) {
    const std::string f = watch::EncodeFrame(type, payload);
    ASSERT_EQ(send(fd, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
  }
  // Reads what is there; false once the door closed the connection.
  bool ReadNow() {
    char buf[65536];
    bool open = true;
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) open = false;
      if (n <= 0) break;
      bytesRead += static_cast<size_t>(n);
      in.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    while (std::optional<watch::Frame> f = in.Next()) {
      if (f->type == FrameType::kScreen) {
        screen.Feed(f->payload);
      } else if (f->type == FrameType::kCells) {
        const std::optional<CellBuffer> cells = watch::DecodeCells(f->payload);
        EXPECT_TRUE(cells);
        if (!cells) continue;
        for (int r = 1; r <= kScreenRowsMax; ++r) {
          for (int c = 1; c <= kScreenCols; ++c) {
            screen.WriteAt(r, c, std::string(1, static_cast<char>(cells->At(r, c).ch)),
                           cells->At(r, c).attr);
          }
        }
        screen.SetCursor(cells->cursorRow, cells->cursorCol);
      } else {
        others.push_back(*f);
      }
    }
    return open;
  }
  bool Got(FrameType type) const {
    for (const auto& f : others) {
      if (f.type == type) return true;
    }
    return false;
  }
};

class WatchConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<testing::FakeConsole>();
    fake_ = fake.get();
    std::string error;
    console_ =
        MakeWatchedConsole(std::move(fake), {dir_.path, "1", "Ann Smith", "quintara", 42}, &error);
    ASSERT_TRUE(error.empty()) << error;
  }

  std::unique_ptr<TestWatcher> Connect(uint16_t version = watch::kWireVersion) {
    auto w = std::make_unique<TestWatcher>();
    watch::SocketPlace place(dir_.path, watch::SocketName("1"));
    w->fd = place.Connect();
    EXPECT_GE(w->fd, 0);
    w->Send(FrameType::kHello, watch::EncodeHello(version));
    return w;
  }

  // The door's turn: its waits ask the console for keys.
  std::optional<LocalKey> Serve() { return console_->PollKey(); }

  static CellBuffer Screen(char fill, uint8_t attr, int row) {
    LocalScreen s(23);
    s.ClearAll();
    for (int r = 1; r <= 23; ++r) s.WriteAt(r, 1, std::string(60, fill), attr);
    s.WriteAt(row, 5, "moved", 0x1e);
    s.WriteAt(25, 2, "Ann Smith of Springfield", 0x4f);
    CellBuffer view = s.Cells();
    view.cursorRow = row;
    view.cursorCol = 11;
    return view;
  }

  static std::string Differs(const TestWatcher& w, const CellBuffer& view) {
    for (int r = 1; r <= kScreenRowsMax; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        if (!(w.screen.At(r, c) == view.At(r, c))) {
          return "row " + std::to_string(r) + " col " + std::to_string(c);
        }
      }
    }
    if (w.screen.Row() != view.cursorRow || w.screen.Col() != view.cursorCol) return "cursor";
    return {};
  }

  testing::TempDir dir_;
  testing::FakeConsole* fake_ = nullptr;
  std::unique_ptr<LocalConsole> console_;
};

TEST_F(WatchConsoleTest, AWatcherJoiningMidCallGetsTheWholeScreenThenEveryChange) {
  console_->Paint(Screen('a', 0x07, 3));
  EXPECT_EQ(fake_->paints, 1);  // the real console is painted as before
  auto w = Connect();
  Serve();
  ASSERT_TRUE(w->ReadNow());
  ASSERT_TRUE(w->Got(FrameType::kWelcome));
  const std::optional<watch::Welcome> welcome = watch::DecodeWelcome(w->others[0].payload);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->node, "1");
  EXPECT_EQ(welcome->caller, "Ann Smith");
  EXPECT_EQ(welcome->since, 42);
  EXPECT_EQ(Differs(*w, Screen('a', 0x07, 3)), "");

  for (int step = 0; step < 5; ++step) {
    const CellBuffer next = Screen(static_cast<char>('b' + step), 0x1f, 4 + step);
    console_->Paint(next);
    ASSERT_TRUE(w->ReadNow());
    EXPECT_EQ(Differs(*w, next), "") << step;
  }
  // A cell the codes cannot write (the last one, which scrolls a terminal) comes
  // as cells.
  CellBuffer last = Screen('z', 0x07, 2);
  last.At(25, 80) = {0x10, 0x4f};
  console_->Paint(last);
  ASSERT_TRUE(w->ReadNow());
  EXPECT_EQ(Differs(*w, last), "");
}

// A watcher that reads nothing never holds the door: its screens are left out
// while its output is full, a watcher that reads keeps up, and once the stalled
// one reads again it is brought to the screen of the moment.
TEST_F(WatchConsoleTest, AStalledWatcherNeitherStallsTheDoorNorLagsBehindForGood) {
  auto stalled = Connect();
  auto reading = Connect();
  Serve();
  constexpr int kScreens = 1000;
  CellBuffer view;
  size_t offered = 0;
  for (int i = 0; i < kScreens; ++i) {
    view = Screen(static_cast<char>('a' + i % 26), static_cast<uint8_t>(1 + i % 15), 1 + i % 23);
    console_->Paint(view);
    offered += 23 * 60;
    Serve();
    ASSERT_TRUE(reading->ReadNow());
  }
  EXPECT_EQ(Differs(*reading, view), "");
  // What waited for the stalled watcher is its buffer and the sockets', not every
  // screen since it stopped.
  int socketBuffer = 0;
  socklen_t length = sizeof socketBuffer;
  ASSERT_EQ(getsockopt(stalled->fd, SOL_SOCKET, SO_SNDBUF, &socketBuffer, &length), 0);
  ASSERT_TRUE(stalled->ReadNow());
  const size_t bound = kWatcherBufferBytes + 2 * static_cast<size_t>(socketBuffer) + 8192;
  EXPECT_LT(stalled->bytesRead, bound);
  EXPECT_GT(offered, 2 * bound);
  for (int turn = 0; turn < 50 && !Differs(*stalled, view).empty(); ++turn) {
    Serve();
    ASSERT_TRUE(stalled->ReadNow());
  }
  EXPECT_EQ(Differs(*stalled, view), "");
}

TEST_F(WatchConsoleTest, OnlySysopKeysActOutsideAChatAndEveryKeyInOne) {
  console_->Paint(Screen('a', 7, 1));
  auto w = Connect();
  Serve();
  const LocalKey sent[] = {{'x', 0, false},          {0, kScanF2, false},  {0, kScanAltJ, true},
                           {0, kScanAltMinus, true}, {0, kScanF10, false}, {0, 71, false},
                           {0, kScanSysopChat, true}};
  for (const LocalKey& k : sent) w->Send(FrameType::kKey, watch::EncodeKey(k));
  std::vector<LocalKey> got;
  for (int i = 0; i < 20; ++i) {
    if (std::optional<LocalKey> k = Serve()) got.push_back(*k);
  }
  // A typed letter, the shell, a cursor key and a forged chat key are dropped;
  // F10 becomes the chat key.
  const std::vector<LocalKey> expected = {
      {0, kScanF2, false}, {0, kScanAltMinus, true}, {0, kScanSysopChat, true}};
  EXPECT_EQ(got, expected);

  console_->ChatModeChanged(true);
  ASSERT_TRUE(w->ReadNow());
  EXPECT_TRUE(w->Got(FrameType::kChat));
  w->Send(FrameType::kKey, watch::EncodeKey({'x', 0, false}));
  w->Send(FrameType::kKey, watch::EncodeKey({27, 0, false}));
  got.clear();
  for (int i = 0; i < 20; ++i) {
    if (std::optional<LocalKey> k = Serve()) got.push_back(*k);
  }
  EXPECT_EQ(got, (std::vector<LocalKey>{{'x', 0, false}, {27, 0, false}}));

  // The chatting sysop's watcher goes away: the chat ends as on his ESC, or the
  // caller would be held in it.
  w.reset();
  got.clear();
  for (int i = 0; i < 20; ++i) {
    if (std::optional<LocalKey> k = Serve()) got.push_back(*k);
  }
  EXPECT_EQ(got, (std::vector<LocalKey>{{27, 0, false}}));
}

TEST_F(WatchConsoleTest, AWatcherOfAnotherVersionIsRefusedByName) {
  auto w = Connect(watch::kWireVersion + 1);
  Serve();
  w->ReadNow();
  ASSERT_EQ(w->others.size(), 1u);
  EXPECT_EQ(w->others[0].type, FrameType::kRefuse);
  EXPECT_NE(w->others[0].payload.find("version"), std::string::npos);
  for (int i = 0; i < 5; ++i) Serve();
  EXPECT_FALSE(w->ReadNow());  // and the door closed the connection
}

// A process of another user is refused by its credentials, even where the
// socket's mode would let it connect.
TEST_F(WatchConsoleTest, AProcessOfAnotherUserIsRefused) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and a user nobody";
  ASSERT_EQ(chmod(dir_.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir_.path + "1watch.sock").c_str(), 0666), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    watch::SocketPlace place(dir_.path, watch::SocketName("1"));
    const int fd = place.Connect();
    if (fd < 0) _exit(4);
    const std::string hello = watch::EncodeFrame(FrameType::kHello, watch::EncodeHello());
    if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) _exit(5);
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
      if (write(report[1], buf, static_cast<size_t>(n)) != n) _exit(6);
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 5000 && ended == 0; ++i) {
    Serve();
    usleep(1000);
    ended = waitpid(child, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_EQ(ended, child) << "the refused watcher was never let go";
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  watch::FrameReader in;
  char buf[4096];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) in.Feed(std::string_view(buf, n));
  close(report[0]);
  const std::optional<watch::Frame> f = in.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, FrameType::kRefuse);
  EXPECT_EQ(in.Next(), std::nullopt);  // no welcome, no screen
}

TEST_F(WatchConsoleTest, TheSocketGoesWithTheCall) {
  EXPECT_TRUE(watch::SocketPlace(dir_.path, watch::SocketName("1")).Present());
  console_.reset();
  EXPECT_FALSE(watch::SocketPlace(dir_.path, watch::SocketName("1")).Present());
}

}  // namespace
}  // namespace doorkit
