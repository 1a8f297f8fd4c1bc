#include "doorkit/watch_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "doorkit/base/text_pieces.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/watch_socket.h"
#include "doorkit/platform/watch_wire.h"
#include "doorkit/terminal/local_screen.h"

namespace doorkit {

namespace {

using watch::FrameType;
using SteadyClock = std::chrono::steady_clock;

constexpr int kWelcomeMillis = 3000;
// After the door program replaced itself (the caller went to Zeldrik or came
// back) its successor makes the socket again; this long is waited for it.
constexpr int kReconnectMillis = 15000;
constexpr int kReconnectStepMillis = 100;
// Without that word from the door (a watcher that was behind may have missed it)
// a socket that keeps refusing is a door killed outright.
constexpr int kUnannouncedMillis = 2000;
constexpr uint8_t kEscKey = 27;
constexpr uint8_t kCtrlC = 3;

// Esc, Q or ^C: the sysop stops watching.
bool LeaveKey(const LocalKey& key) {
  return !key.alt && (key.ch == kEscKey || key.ch == 'q' || key.ch == 'Q' || key.ch == kCtrlC);
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// One connection to a node's door, past the hello.
struct Connection {
  int fd = -1;
  watch::FrameReader in;
  watch::Welcome welcome;
  ~Connection() {
    if (fd >= 0) close(fd);
  }
};

// Connects and greets; the door's welcome is in `c.welcome`, or `error` says why not.
std::unique_ptr<Connection> Greet(const watch::SocketPlace& place, std::string& error) {
  auto c = std::make_unique<Connection>();
  c->fd = place.Connect();
  if (c->fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ECONNREFUSED) {
      error = "nobody is on that node";
    } else if (e == EACCES || e == EPERM) {
      error = "permission denied: watch as the door's user or root";
    } else {
      error = std::strerror(e);
    }
    return nullptr;
  }
  // A door that refuses may close before the hello arrives: its refusal still
  // waits to be read, so a failed send only means reading on.
  SendAll(c->fd, watch::EncodeFrame(FrameType::kHello, watch::EncodeHello()));
  const auto end = SteadyClock::now() + std::chrono::milliseconds(kWelcomeMillis);
  for (;;) {
    if (std::optional<watch::Frame> f = c->in.Next()) {
      if (f->type == FrameType::kRefuse) {
        error = f->payload;
        return nullptr;
      }
      if (f->type != FrameType::kWelcome) continue;
      std::optional<watch::Welcome> w = watch::DecodeWelcome(f->payload);
      if (!w) {
        error = "the door's answer cannot be read";
        return nullptr;
      }
      if (w->version != watch::kWireVersion) {
        error = "the door speaks watch version " + std::to_string(w->version) + ", this watcher " +
                std::to_string(watch::kWireVersion);
        return nullptr;
      }
      c->welcome = *w;
      return c;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
    pollfd p{c->fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      error = "the door does not answer";
      return nullptr;
    }
    char buf[4096];
    const ssize_t n = recv(c->fd, buf, sizeof buf, 0);
    if (n <= 0) {
      error = n == 0 || errno == ECONNRESET ? "the door closed the connection"
                                            : std::strerror(errno);
      return nullptr;
    }
    c->in.Feed(std::string_view(buf, static_cast<size_t>(n)));
    if (c->in.Broken()) {
      error = "the door's answer cannot be read";
      return nullptr;
    }
  }
}

std::string ClockText(int64_t since) {
  const time_t t = static_cast<time_t>(since);
  tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void Say(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

enum class WatchEnd { kLeft, kCallEnded, kLost };

// Draws one node's screen on the sysop's terminal until the sysop leaves or the
// call ends.
WatchEnd Watch(const watch::SocketPlace& place, std::unique_ptr<Connection> c,
               LocalConsole& console) {
  LocalScreen screen(kScreenRowsMax);
  bool chat = false;
  bool handOver = false;  // the door said the other program takes the node over
  for (;;) {
    // What came in is drawn before the next wait.
    bool changed = false;
    while (std::optional<watch::Frame> f = c->in.Next()) {
      switch (f->type) {
        case FrameType::kScreen:
          screen.Feed(f->payload);
          changed = true;
          break;
        case FrameType::kCells:
          if (std::optional<CellBuffer> cells = watch::DecodeCells(f->payload)) {
            screen.Reset(kScreenRowsMax);
            for (int row = 1; row <= kScreenRowsMax; ++row) {
              for (int col = 1; col <= kScreenCols; ++col) {
                const Cell cell = cells->At(row, col);
                screen.WriteAt(row, col, std::string(1, static_cast<char>(cell.ch)), cell.attr);
              }
            }
            screen.SetCursor(cells->cursorRow, cells->cursorCol);
            changed = true;
          }
          break;
        case FrameType::kHandOver:
          handOver = true;
          break;
        case FrameType::kChat:
          chat = !f->payload.empty() && f->payload[0] != 0;
          break;
        default:
          break;
      }
    }
    if (changed) console.Paint(screen.Cells());
    if (c->in.Broken()) return WatchEnd::kLost;

    while (std::optional<LocalKey> key = console.PollKey()) {
      const bool plain = !key->alt && key->ch != 0;
      if (!chat && LeaveKey(*key)) return WatchEnd::kLeft;
      // Outside a chat only the sysop keys go to the call.
      if (!chat && plain) continue;
      SendAll(c->fd, watch::EncodeFrame(FrameType::kKey, watch::EncodeKey(*key)));
    }

    pollfd fds[2] = {{c->fd, POLLIN, 0}, {console.WaitFd(), POLLIN, 0}};
    const nfds_t n = console.WaitFd() >= 0 ? 2 : 1;
    const int held = console.HeldKeyMillis();
    if (poll(fds, n, held >= 0 ? held : -1) < 0 && errno != EINTR) return WatchEnd::kLost;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buf[16384];
    const ssize_t got = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (got > 0) {
      c->in.Feed(std::string_view(buf, static_cast<size_t>(got)));
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The door closed: the other door program taking the node over, whose
    // socket is waited for, or the end of the call (a door killed outright
    // leaves its socket, which then refuses).
    c.reset();
    const auto end = SteadyClock::now() +
                     std::chrono::milliseconds(handOver ? kReconnectMillis : kUnannouncedMillis);
    while (!c) {
      if (!place.Present() || SteadyClock::now() >= end) return WatchEnd::kCallEnded;
      std::string error;
      c = Greet(place, error);
      if (c) break;
      pollfd key{console.WaitFd(), POLLIN, 0};
      poll(&key, console.WaitFd() >= 0 ? 1 : 0, kReconnectStepMillis);
      while (std::optional<LocalKey> k = console.PollKey()) {
        if (LeaveKey(*k)) return WatchEnd::kLeft;
      }
    }
    // The new door sends its whole screen, drawn from blank.
    screen = LocalScreen(kScreenRowsMax);
    chat = false;
    handOver = false;
  }
}

}  // namespace

std::vector<LiveNode> LiveNodes(const std::string& dir) {
  std::vector<LiveNode> nodes;
  for (const std::string& node : watch::SocketNodes(dir)) {
    watch::SocketPlace place(dir, watch::SocketName(node));
    std::string error;
    std::unique_ptr<Connection> c = Greet(place, error);
    if (!c) continue;
    nodes.push_back({c->welcome.node, c->welcome.caller, c->welcome.program, c->welcome.since});
  }
  return nodes;
}

int RunWatch(const std::string& dir, std::string_view option, const WhereOf& whereOf) {
  std::string node;
  if (const size_t eq = option.find('='); eq != std::string_view::npos) {
    node = std::string(option.substr(eq + 1));
  }
  if (node.empty()) {
    const std::vector<LiveNode> nodes = LiveNodes(dir);
    if (nodes.empty()) {
      Say("No node has a caller in the door now.\n");
      return 0;
    }
    Say("Node  Caller                Where                 Since\n");
    for (const LiveNode& n : nodes) {
      std::string where = whereOf ? whereOf(n.node) : std::string();
      if (where.empty()) where = n.program;
      Say(Padded(n.node, 6) + Padded(Cp437ToUtf8(n.caller), 22) + Padded(Cp437ToUtf8(where), 22) +
          ClockText(n.since) + "\n");
    }
    Say("Watch which node (Enter to leave)? ");
    if (!std::getline(std::cin, node)) return 0;
    node = TrimRight(node, " \r");
    if (node.empty()) return 0;
  }
  watch::SocketPlace place(dir, watch::SocketName(node));
  std::string error;
  std::unique_ptr<Connection> c = Greet(place, error);
  if (!c) {
    Say("Node " + node + " cannot be watched: " + error + ".\n");
    return 1;
  }
  std::unique_ptr<LocalConsole> console = MakeConsole(false);
  if (console->Headless()) {
    Say("Watching a node needs a terminal.\n");
    return 2;
  }
  const WatchEnd end = Watch(place, std::move(c), *console);
  console->Suspend();
  console.reset();
  switch (end) {
    case WatchEnd::kLeft:
      Say("Stopped watching node " + node + ".\n");
      break;
    case WatchEnd::kCallEnded:
      Say("The call on node " + node + " has ended.\n");
      break;
    case WatchEnd::kLost:
      Say("Node " + node + ": the door's connection broke off.\n");
      break;
  }
  return 0;
}

}  // namespace doorkit
