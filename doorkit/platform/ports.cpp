// The caller's line on Linux: standard input/output, an inherited descriptor, or a
// serial device; plus the hang-up signals that every port reports as lost carrier.
#include "doorkit/platform/ports.h"
#include "doorkit/platform/telnet_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace doorkit {

namespace {

volatile sig_atomic_t gHangup = 0;
// The self-pipe: the handler writes one byte, so a wait in poll() that began just
// before the signal still wakes (the flag alone would be seen only at its end).
int gHangupPipe[2] = {-1, -1};

void OnHangupSignal(int) {
  const int saved = errno;
  gHangup = 1;
  if (gHangupPipe[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = write(gHangupPipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void DrainHangupPipe() {
  if (gHangupPipe[0] < 0) return;
  char buf[64];
  while (read(gHangupPipe[0], buf, sizeof buf) > 0) {
  }
}

// Terminal settings to put back when the program ends without closing its port
// (a DoorExit never caught, an exit() from deep inside). Kept apart from the port
// objects because an atexit hook can reach nothing else.
struct SavedTerminal {
  int fd = -1;
  termios settings{};
};
SavedTerminal gSavedTerminals[4];

void RestoreSavedTerminals() {
  for (SavedTerminal& s : gSavedTerminals) {
    if (s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.settings);
  }
}

void RememberTerminal(int fd, const termios& settings) {
  static bool hooked = false;
  if (!hooked) {
    std::atexit(RestoreSavedTerminals);
    hooked = true;
  }
  for (SavedTerminal& s : gSavedTerminals) {
    if (s.fd == fd || s.fd < 0) {
      s.fd = fd;
      s.settings = settings;
      return;
    }
  }
}

void ForgetTerminal(int fd) {
  for (SavedTerminal& s : gSavedTerminals) {
    if (s.fd == fd) s.fd = -1;
  }
}

void RawInputOutput(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Reads happen only after poll() said so; none of them may wait.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// The last words of a call (the time limit's notice, the colour reset) get this
// long to reach a caller who still reads.
constexpr int kFinalDrainMillis = 2000;

// A descriptor this process already holds, open for reading and writing, on the
// character device `device` names; -1 when there is none.
int InheritedDescriptorOf(const std::string& device) {
  struct stat want {};
  if (::stat(device.c_str(), &want) != 0 || !S_ISCHR(want.st_mode)) return -1;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* e = ::readdir(dir)) {
    int fd = -1;
    const std::string_view name(e->d_name);
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if (ec != std::errc() || end != name.data() + name.size() || fd == ::dirfd(dir)) continue;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == want.st_rdev && flags >= 0 &&
        (flags & O_ACCMODE) == O_RDWR) {
      found = fd;
      break;
    }
  }
  ::closedir(dir);
  if (found >= 0) ::fcntl(found, F_SETFL, ::fcntl(found, F_GETFL) | O_NONBLOCK);
  return found;
}

}  // namespace

// --- signals -----------------------------------------------------------------

void InstallSignalHandlers() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // The caller's keyboard ends nothing: the line is raw while the program runs,
  // and these hold from its first instruction and, ignored, across an exec too.
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGQUIT, &ignore, nullptr);

  // Close-on-exec: the program started in this one's place makes its own.
  if (gHangupPipe[0] < 0 && pipe2(gHangupPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gHangupPipe[0] = gHangupPipe[1] = -1;
  }

  // Handled, never blocked, and without SA_RESTART: a wait in poll() or for a
  // file's lock (fcntl F_OFD_SETLKW) ends at once with EINTR.
  struct sigaction hangup {};
  hangup.sa_handler = OnHangupSignal;
  sigemptyset(&hangup.sa_mask);
  hangup.sa_flags = 0;
  sigaction(SIGHUP, &hangup, nullptr);
  sigaction(SIGTERM, &hangup, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGHUP);
  sigaddset(&unblock, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void HoldHangupSignals(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool HangupSignalled() { return gHangup != 0; }

// Once the signal came the pipe stays readable; a wait then has nothing more to
// learn from it (the flag says it all), so it is no longer waited on.
int HangupWaitFd() { return gHangup != 0 ? -1 : gHangupPipe[0]; }

void ClearHangupSignalForTests() {
  gHangup = 0;
  DrainHangupPipe();
}

// --- terminal settings as text ------------------------------------------------

std::string TermiosText(const termios& t) {
  char buf[32];
  std::string out;
  auto field = [&](unsigned long v) {
    std::snprintf(buf, sizeof buf, "%lx.", v);
    out += buf;
  };
  field(t.c_iflag);
  field(t.c_oflag);
  field(t.c_cflag);
  field(t.c_lflag);
  field(t.c_line);
  for (cc_t c : t.c_cc) field(c);
  field(cfgetispeed(&t));
  field(cfgetospeed(&t));
  out.pop_back();
  return out;
}

std::optional<termios> TermiosFromText(std::string_view text) {
  std::vector<unsigned long> v;
  while (!text.empty()) {
    const size_t dot = text.find('.');
    const std::string_view item = text.substr(0, dot);
    unsigned long n = 0;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), n, 16);
    if (ec != std::errc() || end != item.data() + item.size() || item.empty()) {
      return std::nullopt;
    }
    v.push_back(n);
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  termios t{};
  if (v.size() != 5 + std::size(t.c_cc) + 2) return std::nullopt;
  size_t i = 0;
  t.c_iflag = static_cast<tcflag_t>(v[i++]);
  t.c_oflag = static_cast<tcflag_t>(v[i++]);
  t.c_cflag = static_cast<tcflag_t>(v[i++]);
  t.c_lflag = static_cast<tcflag_t>(v[i++]);
  t.c_line = static_cast<cc_t>(v[i++]);
  for (cc_t& c : t.c_cc) c = static_cast<cc_t>(v[i++]);
  cfsetispeed(&t, static_cast<speed_t>(v[i++]));
  cfsetospeed(&t, static_cast<speed_t>(v[i++]));
  return t;
}

// --- DescriptorPort ------------------------------------------------------------

DescriptorPort::~DescriptorPort() { RestoreTerminal(); }

bool DescriptorPort::Open(int) {
  head_ = tail_ = 0;
  out_.clear();
  outHead_ = 0;
  outKind_ = -1;
  lost_ = false;
  failed_ = false;
  open_ = true;
  if (inFd_ < 0 || fcntl(inFd_, F_GETFD) == -1 || fcntl(outFd_, F_GETFD) == -1) {
    MarkFailed();
    return false;
  }
  MakeRaw();
  return true;
}

void DescriptorPort::Close() {
  FinalDrain(kFinalDrainMillis);
  // The descriptors belong to the BBS (or to the program started after this one):
  // they stay open, and only the terminal settings go back.
  RestoreTerminal();
  open_ = false;
}

void DescriptorPort::MarkFailed() {
  open_ = true;
  failed_ = true;
  lost_ = true;
}

void DescriptorPort::MakeRaw() {
  termios t{};
  if (saved_ || !isatty(inFd_) || tcgetattr(inFd_, &t) != 0) return;
  if (handedOver_) t = *handedOver_;
  saved_ = t;
  RememberTerminal(inFd_, t);
  RawInputOutput(t);
  running_ = t;
  // TCSANOW: keys the caller typed ahead are kept.
  tcsetattr(inFd_, TCSANOW, &t);
}

void DescriptorPort::KeepSettings(const termios& restore, const termios& running) {
  saved_ = restore;
  running_ = running;
  RememberTerminal(inFd_, restore);
}

void DescriptorPort::RestoreTerminal() {
  if (!saved_) return;
  tcsetattr(inFd_, TCSANOW, &*saved_);
  ForgetTerminal(inFd_);
  saved_.reset();
  running_.reset();
}

void DescriptorPort::ReleaseForExec() {
  // The line stays raw: restored now, a ^C typed before the next program makes
  // it raw again would be a signal. The settings go with the hand-over.
}

std::string DescriptorPort::TerminalForHandOver() const {
  return saved_ ? TermiosText(*saved_) : std::string();
}

void DescriptorPort::AdoptHandedOverTerminal(std::string_view text) {
  handedOver_ = TermiosFromText(text);
}

void DescriptorPort::TakeBackAfterExec() {
  if (open_ && !failed_ && running_) tcsetattr(inFd_, TCSANOW, &*running_);
}

void DescriptorPort::Fill() {
  if (!open_ || failed_ || lost_) return;
  if (head_ == tail_) head_ = tail_ = 0;
  if (tail_ == buf_.size() && head_ > 0) {
    std::memmove(buf_.data(), buf_.data() + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
  }
  if (tail_ == buf_.size()) return;
  pollfd p{inFd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (p.revents & POLLIN) {
    ssize_t n = read(inFd_, buf_.data() + tail_, buf_.size() - tail_);
    if (n > 0) {
      tail_ += static_cast<size_t>(n);
    } else if (n == 0 || (errno != EINTR && !WouldBlock(errno))) {
      lost_ = true;  // end of file, EIO after a hang-up, a reset socket
    }
    return;
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) lost_ = true;
}

bool DescriptorPort::DataWaiting() {
  if (!open_) return false;
  Fill();
  return head_ < tail_;
}

int DescriptorPort::Read() {
  if (!open_) return 0;
  if (head_ == tail_) Fill();
  if (head_ == tail_) return 0;
  return buf_[head_++];
}

void DescriptorPort::Flush() {
  head_ = tail_ = 0;
  if (!open_ || failed_) return;
  if (isatty(inFd_)) tcflush(inFd_, TCIFLUSH);
  // Bytes already in a socket or pipe go too; bounded, as the caller may still be
  // typing.
  for (int i = 0; i < 64 && !lost_; ++i) {
    Fill();
    if (head_ == tail_) break;
    head_ = tail_ = 0;
  }
}

bool DescriptorPort::CarrierLost() {
  if (!open_) return false;
  if (failed_ || HangupSignalled()) return true;
  Fill();
  // What the caller typed before hanging up is still delivered first.
  return lost_ && head_ == tail_;
}

namespace {

// How a write to the caller's descriptor is kept from waiting.
enum OutKind { kSocket = 0, kNonBlocking = 1, kToggled = 2 };

int OutKindOf(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0) return kSocket;
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) ? kNonBlocking : kToggled;
}

}  // namespace

ssize_t DescriptorPort::WriteNow(const char* bytes, size_t count) {
  if (outKind_ < 0) outKind_ = OutKindOf(outFd_);
  if (outKind_ == kSocket) return send(outFd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (outKind_ == kNonBlocking) return write(outFd_, bytes, count);
  // A terminal or pipe the BBS shares with us: its description is made
  // non-blocking only for this one write, so that neither the BBS nor a program
  // started in our place ever finds it so.
  const int flags = fcntl(outFd_, F_GETFL);
  if (flags < 0) return write(outFd_, bytes, count);
  fcntl(outFd_, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = write(outFd_, bytes, count);
  const int err = errno;
  fcntl(outFd_, F_SETFL, flags);
  errno = err;
  return n;
}

void DescriptorPort::Send(std::string_view bytes) {
  if (!Writable() || HangupSignalled() || bytes.empty()) return;
  if (outHead_ > 0 && outHead_ * 2 >= out_.size()) {
    out_.erase(0, outHead_);
    outHead_ = 0;
  }
  out_.append(bytes);
  Drain();
}

bool DescriptorPort::Drain() {
  bool took = false;
  while (Pending() > 0) {
    if (!Writable() || HangupSignalled()) break;
    const ssize_t n = WriteNow(out_.data() + outHead_, Pending());
    if (n > 0) {
      outHead_ += static_cast<size_t>(n);
      took = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) return took;  // flow control, a full socket
    lost_ = true;                                 // EPIPE, EIO, a closed socket: the caller is gone
  }
  // Gone, or all written: nothing stays for a line that will not take it.
  out_.clear();
  outHead_ = 0;
  return took;
}

void DescriptorPort::FinalDrain(int millis) {
  for (int waited = 0; Pending() > 0 && waited < millis; waited += 50) {
    if (Drain() || Pending() == 0) continue;
    if (!Writable() || HangupSignalled()) break;
    pollfd pfd{outFd_, POLLOUT, 0};
    if (poll(&pfd, 1, 50) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
  }
  out_.clear();
  outHead_ = 0;
}

// --- FdPort --------------------------------------------------------------------

bool FdPort::Open(int handshake) {
  if (DescriptorPort::Open(handshake)) return true;
  if (inFd_ >= 0)
    std::fprintf(stderr, "%s: descriptor %d for the caller is not open; no caller on line\n",
                 program_invocation_short_name, inFd_);
  return false;
}

// --- TtyPort -------------------------------------------------------------------

bool TtyPort::Open(int handshake) {
  if (open_ && !failed_) return true;
  if (inFd_ < 0) {
    // No O_CLOEXEC: the program started in this one's place keeps the line open,
    // and takes up the descriptor it inherited instead of opening another.
    int fd = InheritedDescriptorOf(device_);
    if (fd < 0) fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      std::fprintf(stderr, "%s: cannot open %s: %s; no caller on line\n",
                   program_invocation_short_name, device_.c_str(), std::strerror(errno));
      MarkFailed();
      return false;
    }
    inFd_ = outFd_ = fd;
  }
  termios t{};
  const bool terminal = tcgetattr(inFd_, &t) == 0;
  if (terminal && handedOver_) t = *handedOver_;
  DescriptorPort::Open(handshake);
  if (terminal) {
    // Closing must not hang up the line: the BBS's settings come back without
    // HUPCL.
    termios back = t;
    back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);

    RawInputOutput(t);
    // 8N1 at the line's present speed.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS);
    t.c_cflag |= CS8 | CREAD;
    if (handshake == 2 || handshake == 3) t.c_cflag |= CRTSCTS;
    if (handshake == 1 || handshake == 3) t.c_iflag |= IXON | IXOFF;
    KeepSettings(back, t);
    tcsetattr(inFd_, TCSANOW, &t);
  }

  int bits = 0;
  modemLines_ = ioctl(inFd_, TIOCMGET, &bits) == 0 || (errno != ENOTTY && errno != EINVAL);
  return true;
}

bool TtyPort::CarrierLost() {
  if (!open_) return false;
  if (failed_ || HangupSignalled()) return true;
  if (modemLines_) {
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) == 0) {
      if (!(bits & TIOCM_CD)) return true;
    } else if (errno == EIO) {
      MarkLost();
      return true;
    }
  }
  return DescriptorPort::CarrierLost();
}

void TtyPort::SetDtr(bool on) {
  if (!open_ || failed_ || !modemLines_) return;
  int bits = TIOCM_DTR;
  ioctl(inFd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

// --- MakePort ------------------------------------------------------------------

namespace {

const char* RealGetenv(const char* name) { return std::getenv(name); }

}  // namespace

std::unique_ptr<Port> MakePort(int portNumber, const char* (*getenv)(const char*)) {
  if (portNumber == 0) return std::make_unique<NullPort>();
  if (getenv == nullptr) getenv = RealGetenv;
  const std::string name = "QUINTARA_COM" + std::to_string(portNumber);
  const char* value = getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::make_unique<StdioPort>();

  std::string_view v(value);
  // fd:N is a raw byte stream; telnet:N is a caller's own telnet connection.
  const bool telnet = v.starts_with("telnet:");
  if (v.starts_with("fd:") || telnet) {
    int fd = -1;
    std::string_view digits = v.substr(v.find(':') + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec != std::errc() || end != digits.data() + digits.size() || fd < 0) {
      std::fprintf(stderr, "%s: %s=%s is not %s:<number>; no caller on line\n",
                   program_invocation_short_name, name.c_str(), value, telnet ? "telnet" : "fd");
      fd = -1;
    }
    if (telnet) return std::make_unique<TelnetPort>(std::make_unique<FdPort>(fd));
    return std::make_unique<FdPort>(fd);
  }
  // A bare device name ("ttyS0") means the one in /dev.
  std::string device(v);
  if (device.find('/') == std::string::npos) device = "/dev/" + device;
  return std::make_unique<TtyPort>(device);
}

}  // namespace doorkit
