#include "doorkit/watch_console.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "doorkit/platform/watch_socket.h"
#include "doorkit/platform/watch_wire.h"
#include "doorkit/terminal/local_screen.h"
#include "doorkit/terminal/screen_diff.h"

namespace doorkit {

namespace {

using watch::FrameType;

constexpr uint8_t kEscKey = 27;
constexpr size_t kMostKeysWaiting = 256;

// A whole sysop view as the watcher's interpreter would hold it.
LocalScreen ScreenOf(const CellBuffer& view) {
  LocalScreen screen(kScreenRowsMax);
  for (int row = 1; row <= kScreenRowsMax; ++row) {
    int col = 1;
    while (col <= kScreenCols) {
      const uint8_t attr = view.At(row, col).attr;
      std::string run;
      int end = col;
      while (end <= kScreenCols && view.At(row, end).attr == attr) {
        run += static_cast<char>(view.At(row, end).ch);
        ++end;
      }
      screen.WriteAt(row, col, run, attr);
      col = end;
    }
  }
  screen.SetCursor(view.cursorRow, view.cursorCol);
  return screen;
}

class WatchedConsole final : public LocalConsole {
 public:
  WatchedConsole(std::unique_ptr<LocalConsole> inner, std::unique_ptr<watch::SocketPlace> place,
                 int listenFd, int epollFd, const WatchOffer& offer)
      : inner_(std::move(inner)),
        place_(std::move(place)),
        listenFd_(listenFd),
        epollFd_(epollFd),
        offer_(offer) {
    Watch(listenFd_, EPOLLIN);
    WatchInner();
  }

  ~WatchedConsole() override {
    // The socket goes first, so that a watcher who sees the connection close
    // knows the call is over (after an exec it is still there: the successor
    // takes it over).
    place_->RemoveOwn();
    for (Watcher& w : watchers_) {
      Flush(w);
      close(w.fd);
    }
    close(listenFd_);
    close(epollFd_);
  }

  void Paint(const CellBuffer& screen) override {
    inner_->Paint(screen);
    const bool same = haveView_ && view_.cells == screen.cells &&
                      view_.cursorRow == screen.cursorRow && view_.cursorCol == screen.cursorCol;
    view_ = screen;
    haveView_ = true;
    if (watchers_.empty() || same) return;
    target_ = ScreenOf(view_);
    targetValid_ = true;
    for (Watcher& w : watchers_) {
      if (w.welcomed) Update(w);
    }
    Reap();
  }

  std::optional<LocalKey> PollKey() override {
    if (std::optional<LocalKey> key = inner_->PollKey()) return key;
    Serve();
    if (keys_.empty()) return std::nullopt;
    LocalKey key = keys_.front();
    keys_.pop_front();
    return key;
  }

  int WaitFd() const override { return epollFd_; }
  int HeldKeyMillis() const override { return inner_->HeldKeyMillis(); }
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }
  bool Headless() const override { return inner_->Headless(); }

  void HandingOver() override {
    inner_->HandingOver();
    for (Watcher& w : watchers_) {
      if (!w.welcomed) continue;
      Queue(w, FrameType::kHandOver, "");
      Flush(w);
    }
    Reap();
  }

  void ChatModeChanged(bool on) override {
    inner_->ChatModeChanged(on);
    chat_ = on;
    for (Watcher& w : watchers_) {
      if (!w.welcomed) continue;
      Queue(w, FrameType::kChat, std::string(1, on ? '\1' : '\0'));
      Flush(w);
    }
    Reap();
  }

 private:
  struct Watcher {
    int fd = -1;
    watch::FrameReader in;
    std::string out;
    size_t outStart = 0;
    LocalScreen has{kScreenRowsMax};  // what the watcher's screen holds once `out` is read
    bool welcomed = false;
    bool behind = false;  // screens were left out while its output was full
    bool writeWatched = false;
    bool closing = false;  // refused: goes once what is queued is written
    bool gone = false;
    size_t Pending() const { return out.size() - outStart; }
  };

  void Watch(int fd, uint32_t events) {
    epoll_event e{};
    e.events = events;
    e.data.fd = fd;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
  }

  // The real console's descriptor is waited on through ours; a terminal that hung
  // up stops offering one, and is then no longer waited on.
  void WatchInner() {
    const int fd = inner_->WaitFd();
    if (fd == innerFd_) return;
    if (innerFd_ >= 0) epoll_ctl(epollFd_, EPOLL_CTL_DEL, innerFd_, nullptr);
    innerFd_ = fd;
    if (innerFd_ >= 0) Watch(innerFd_, EPOLLIN);
  }

  void Serve() {
    WatchInner();
    epoll_event events[kMostWatchers + 2];
    // Only asks what is ready; every descriptor is non-blocking besides.
    const int n = epoll_wait(epollFd_, events, kMostWatchers + 2, 0);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listenFd_) {
        Accept();
        continue;
      }
      for (Watcher& w : watchers_) {
        if (w.fd != fd || w.gone) continue;
        if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) Read(w);
        Flush(w);
        // Taking output again after screens were left out: the screen of the moment.
        if (w.behind && w.Pending() <= kWatcherBufferBytes / 2 && haveView_) Update(w);
      }
    }
    if (n > 0) Reap();
  }

  void Accept() {
    for (;;) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;
      }
      Watcher w;
      w.fd = fd;
      const std::optional<uid_t> peer = watch::PeerUid(fd);
      if (!peer || !watch::PeerAllowed(*peer, geteuid())) {
        Refuse(w, "Only the door's own user or root may watch this node.");
      } else if (static_cast<int>(watchers_.size()) >= kMostWatchers) {
        Refuse(w, "This node has as many watchers as it takes.");
      }
      Watch(fd, EPOLLIN);
      watchers_.push_back(std::move(w));
      // Its hello is most often there already.
      Read(watchers_.back());
      Flush(watchers_.back());
    }
  }

  void Refuse(Watcher& w, std::string_view reason) {
    Queue(w, FrameType::kRefuse, reason);
    w.closing = true;
  }

  void Read(Watcher& w) {
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(w.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        if (!w.closing) w.in.Feed(std::string_view(buf, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      w.gone = true;  // the watcher left
      return;
    }
    while (!w.closing) {
      std::optional<watch::Frame> f = w.in.Next();
      if (!f) break;
      Take(w, *f);
    }
    if (w.in.Broken()) w.gone = true;
  }

  void Take(Watcher& w, const watch::Frame& f) {
    if (!w.welcomed) {
      const std::optional<uint16_t> version =
          f.type == FrameType::kHello ? watch::DecodeHello(f.payload) : std::nullopt;
      if (!version) {
        w.gone = true;
        return;
      }
      if (*version != watch::kWireVersion) {
        Refuse(w, "This door speaks watch version " + std::to_string(watch::kWireVersion) +
                      ", the watcher " + std::to_string(*version) + ".");
        return;
      }
      watch::Welcome welcome;
      welcome.node = offer_.nodeId;
      welcome.caller = offer_.caller;
      welcome.program = offer_.program;
      welcome.since = offer_.since;
      Queue(w, FrameType::kWelcome, watch::EncodeWelcome(welcome));
      w.welcomed = true;
      if (chat_) Queue(w, FrameType::kChat, std::string(1, '\1'));
      // A watcher joining mid-call gets the whole screen, drawn from blank.
      if (haveView_) Update(w);
      return;
    }
    if (f.type != FrameType::kKey) return;  // a later watcher's news: not for us
    std::optional<LocalKey> key = watch::DecodeKey(f.payload);
    if (key) TakeKey(*key);
  }

  // Outside a chat only the sysop keys act; in one every key is the sysop's text.
  // The shell key never comes from a watcher: the shell would run on the line.
  void TakeKey(LocalKey key) {
    // Keys beyond what a sysop types between two turns of the door are a runaway
    // watcher's, and dropped.
    if (keys_.size() >= kMostKeysWaiting) return;
    if (key.alt) {
      if (key.scan != kScanAltJ && key.scan != kScanSysopChat) keys_.push_back(key);
      return;
    }
    if (key.ch == 0 && key.scan == kScanF10) {
      if (!chat_) keys_.push_back(LocalKey{0, kScanSysopChat, true});
      return;
    }
    if (key.ch == 0 && (key.scan == kScanF1 || key.scan == kScanF2)) {
      keys_.push_back(key);
      return;
    }
    if (chat_ && key.ch != 0) keys_.push_back(key);
  }

  void Update(Watcher& w) {
    if (w.Pending() > kWatcherBufferBytes) {
      w.behind = true;
      return;
    }
    if (!targetValid_) {
      target_ = ScreenOf(view_);
      targetValid_ = true;
    }
    w.behind = false;
    std::optional<std::string> codes = EncodeChanges(w.has, target_, ScreenCodes::kAnsi);
    if (codes) {
      if (!codes->empty()) Queue(w, FrameType::kScreen, *codes);
    } else {
      // Cells the codes cannot write (control characters, the last cell): the
      // whole view as it is.
      Queue(w, FrameType::kCells, watch::EncodeCells(view_));
    }
    w.has = target_;
    Flush(w);
  }

  void Queue(Watcher& w, FrameType type, std::string_view payload) {
    w.out += watch::EncodeFrame(type, payload);
  }

  void Flush(Watcher& w) {
    while (!w.gone && w.Pending() > 0) {
      const ssize_t n =
          send(w.fd, w.out.data() + w.outStart, w.Pending(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        w.outStart += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      w.gone = true;
    }
    if (w.Pending() == 0) {
      w.out.clear();
      w.outStart = 0;
      if (w.closing) w.gone = true;
    } else if (w.outStart > kWatcherBufferBytes) {
      w.out.erase(0, w.outStart);
      w.outStart = 0;
    }
    const bool wantWrite = !w.gone && w.Pending() > 0;
    if (wantWrite != w.writeWatched) {
      epoll_event e{};
      e.events = EPOLLIN | (wantWrite ? EPOLLOUT : 0u);
      e.data.fd = w.fd;
      epoll_ctl(epollFd_, EPOLL_CTL_MOD, w.fd, &e);
      w.writeWatched = wantWrite;
    }
  }

  void Reap() {
    bool watched = false;  // by a welcomed watcher, before the gone ones go
    for (const Watcher& w : watchers_) watched = watched || w.welcomed;
    for (auto it = watchers_.begin(); it != watchers_.end();) {
      if (it->gone) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->fd, nullptr);
        close(it->fd);
        it = watchers_.erase(it);
      } else {
        ++it;
      }
    }
    targetValid_ = targetValid_ && !watchers_.empty();
    // A chat whose sysop is no longer there would hold the caller for ever: it
    // ends as if he had pressed ESC.
    if (chat_ && watched && WelcomedWatchers() == 0) keys_.push_back(LocalKey{kEscKey, 0, false});
  }

  int WelcomedWatchers() const {
    int n = 0;
    for (const Watcher& w : watchers_) n += w.welcomed ? 1 : 0;
    return n;
  }

  std::unique_ptr<LocalConsole> inner_;
  std::unique_ptr<watch::SocketPlace> place_;
  int listenFd_;
  int epollFd_;
  int innerFd_ = -1;
  WatchOffer offer_;
  std::vector<Watcher> watchers_;
  std::deque<LocalKey> keys_;
  CellBuffer view_;
  bool haveView_ = false;
  LocalScreen target_{kScreenRowsMax};
  bool targetValid_ = false;
  bool chat_ = false;
};

}  // namespace

std::unique_ptr<LocalConsole> MakeWatchedConsole(std::unique_ptr<LocalConsole> inner,
                                                 const WatchOffer& offer, std::string* error) {
  auto place = std::make_unique<watch::SocketPlace>(offer.dir, watch::SocketName(offer.nodeId));
  const int listenFd = place->Listen(error);
  if (listenFd < 0) return inner;
  const int epollFd = epoll_create1(EPOLL_CLOEXEC);
  if (epollFd < 0) {
    if (error) *error = "epoll: " + std::string(std::strerror(errno));
    place->RemoveOwn();
    close(listenFd);
    return inner;
  }
  return std::make_unique<WatchedConsole>(std::move(inner), std::move(place), listenFd, epollFd,
                                          offer);
}

int64_t ProcessStartEpoch() {
  // Field 22 of /proc/self/stat: clock ticks after boot; /proc/stat's btime: the boot.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(')');
  std::ifstream system("/proc/stat");
  std::string line;
  int64_t boot = -1;
  while (std::getline(system, line)) {
    if (line.rfind("btime ", 0) == 0) boot = std::stoll(line.substr(6));
  }
  if (paren == std::string::npos || boot < 0) return static_cast<int64_t>(std::time(nullptr));
  std::istringstream fields(text.substr(paren + 2));
  std::string field;
  // After the name: state is field 3, start time field 22.
  for (int i = 3; i < 22 && fields >> field;) ++i;
  long long ticks = 0;
  if (!(fields >> ticks)) return static_cast<int64_t>(std::time(nullptr));
  return boot + ticks / sysconf(_SC_CLK_TCK);
}

}  // namespace doorkit
