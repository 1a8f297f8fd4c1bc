// The test's side of a pseudo-terminal.
#include "orbinet/tests/terminal_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "doorkit/base/text_pieces.h"
#include "doorkit/base/write_all.h"
#include "doorkit/platform/console.h"

// Starts a program on a pseudo-terminal and plays the terminal for it. Bytes from the program pass
// through ReadSome, which keeps them raw in output_, answers the device attributes query and hands
// them to Feed, which turns UTF-8 into code page 437 bytes for the emulated screen. The waiting
// methods are loops around ReadSome, so output_ and the screen change only while a test waits,
// settles or types lines. TempDir supplies the throwaway directories the program runs in.
extern char** environ;

namespace orbinet_test {

namespace {

using Clock = std::chrono::steady_clock;

// Unicode back to the code page 437 byte that the console showed.
const std::map<char32_t, uint8_t>& Cp437Of() {
  static const std::map<char32_t, uint8_t> table = [] {
    std::map<char32_t, uint8_t> t;
    // Counting down lets the lowest byte win where several show the same character. The space is
    // then set by itself, so that it maps to 0x20 in any case.
    for (int b = 255; b >= 1; --b)
      t[doorkit::Cp437ToUnicode(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
    t[U' '] = ' ';
    return t;
  }();
  return table;
}

}  // namespace

Terminal::Terminal(const TerminalOptions& o) : attributes_(o.attributes) {
  std::vector<std::string> args{o.program};
  std::vector<char*> argv{args[0].data(), nullptr};
  std::vector<std::pair<std::string, std::string>> vars = o.env;
  vars.insert(vars.begin(), {{"TERM", o.term}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
  bool hasColorterm = false;
  for (const auto& [k, v] : o.env) hasColorterm = hasColorterm || k == "COLORTERM";
  // An empty value keeps the COLORTERM of the developer's own terminal from reaching the program
  // and changing its choice of colours.
  if (!hasColorterm) vars.push_back({"COLORTERM", ""});
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view key = entry.substr(0, entry.find('='));
    // Inherited variables are dropped when the test sets the same name, so the test's value is the
    // one seen.
    if (std::none_of(vars.begin(), vars.end(), [&](const auto& kv) { return kv.first == key; })) {
      envStore.emplace_back(entry);
    }
  }
  for (const auto& [k, v] : vars) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once envStore is complete, because a growing vector moves its strings
  // and would leave them dangling.
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.cols);
  ws.ws_xpixel = static_cast<unsigned short>(o.pixelWidth);
  ws.ws_ypixel = static_cast<unsigned short>(o.pixelHeight);
  const bool stdinTerminal = o.stdinTerminal;
  const std::string workDir = o.workDir;
  // The window size goes in with the fork, so the program can query it from its first instruction
  // on.
  pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // A child that cannot start reports through its exit code: 126 for the directory, 127 for the
    // program. _exit leaves out the exit handlers and buffered output copied from the test
    // process.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) _exit(126);
    if (!stdinTerminal) {
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
    }
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

Terminal::~Terminal() {
  // Once status_ is set the process has been reaped and its number may belong to another, so it
  // must not be signalled.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
  if (fd_ >= 0) ::close(fd_);
}

void Terminal::Type(std::string_view keys) { doorkit::WriteAll(fd_, keys); }

void Terminal::TypeLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    Type(line + "\r");
    Settle(Millis(40));
  }
}

// False means the program's side is closed. True covers both new bytes and a wait that ran out, so
// a caller that needs to know compares the size of output_.
bool Terminal::ReadSome(Millis wait) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buf[65536];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n <= 0) return false;  // EIO: the program's side is closed
  const size_t before = output_.size();
  output_.append(buf, static_cast<size_t>(n));
  // A terminal answers its queries at once.
  if (attributes_ && output_.find("\x1b[c", before >= 2 ? before - 2 : 0) != std::string::npos) {
    Type(*attributes_);
    attributes_.reset();
  }
  Feed(std::string_view(buf, static_cast<size_t>(n)));
  return true;
}

// Handles what is complete and keeps the rest in pendingUtf8_ for the next read, since a read may
// end inside a character or a sixel image.
void Terminal::Feed(std::string_view bytes) {
  pendingUtf8_.append(bytes);
  size_t i = 0;
  const std::string& s = pendingUtf8_;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // A device control string (a sixel image) is no text.
    if (b == 0x1b && i + 1 < s.size() && s[i + 1] == 'P') {
      const size_t end = s.find("\x1b\\", i + 2);
      if (end == std::string::npos) break;
      i = end + 2;
      continue;
    }
    // A lone escape at the end has to wait: the next byte decides whether a device control string
    // begins.
    if (b == 0x1b && i + 1 >= s.size()) break;
    if (b < 0x80) {
      screen_.FeedByte(b);
      ++i;
      continue;
    }
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (i + extra >= s.size()) break;
    // The lead byte's payload bits come first, then six from each following byte: E2 96 80 gives
    // 0x2, 0x96 and then 0x2580, the upper half block.
    char32_t cp = b & (extra == 3 ? 0x07 : extra == 2 ? 0x0F : 0x1F);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    auto it = Cp437Of().find(cp);
    screen_.FeedByte(it != Cp437Of().end() ? it->second : '?');
    i += static_cast<size_t>(extra) + 1;
  }
  pendingUtf8_.erase(0, i);
}

bool Terminal::WaitFor(std::string_view text, Millis timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // The screen is searched before anything is read, so text already showing matches at once.
    for (int r = 1; r <= 25; ++r) {
      if (screen_.RowText(r).find(text) != std::string::npos) {
        // The console paints a screen in pieces; what follows the text arrives
        // before the program falls quiet waiting for a key.
        const auto quietEnd = Clock::now() + Millis(2000);
        size_t seen = output_.size();
        do {
          seen = output_.size();
          if (!ReadSome(Millis(80))) break;
        } while (output_.size() != seen && Clock::now() < quietEnd);
        return true;
      }
    }
    if (Clock::now() >= end || !ReadSome(Millis(20))) return false;
  }
}

bool Terminal::WaitForOutput(std::string_view bytes, size_t from, Millis timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // Earlier output counts too. To wait for a repeat, pass the current size of Output() as the
    // start.
    if (output_.size() >= from && output_.find(bytes, from) != std::string::npos) return true;
    if (Clock::now() >= end || !ReadSome(Millis(20))) return false;
  }
}

void Terminal::Settle(Millis time) {
  const auto end = Clock::now() + time;
  while (Clock::now() < end && ReadSome(Millis(10))) {
  }
}

// Gives the exit code, 128 plus the signal number if a signal ended the program (137 for SIGKILL),
// or nothing on timeout. It keeps reading meanwhile, because a program blocked on a full terminal
// buffer could not exit.
std::optional<int> Terminal::WaitExit(Millis timeout) {
  const auto end = Clock::now() + timeout;
  while (!status_) {
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (Clock::now() >= end) return std::nullopt;
    // After the other side closes, ReadSome returns at once, and the pause keeps this loop from
    // spinning until the process can be reaped.
    if (!ReadSome(Millis(10))) ::usleep(5000);
  }
  // Collects output still buffered when the program ended, so that Output() and the screen include
  // its last bytes.
  while (ReadSome(Millis(0)) && fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
  }
  return status_;
}

std::string Terminal::ScreenText() const {
  std::string text;
  for (int r = 1; r <= 25; ++r) {
    text += doorkit::TrimRight(screen_.RowText(r)) + "\n";
  }
  return text;
}

TempDir::TempDir() {
  std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                     "/orbinet-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl holds the real name afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// Restores the permissions first, because a test may have made the directory read-only and its
// entries could not be removed then.
TempDir::~TempDir() {
  ::chmod(path_.c_str(), 0755);
  for (const std::string& name : Names()) ::unlink(Of(name).c_str());
  ::rmdir(path_.c_str());
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(Of(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(Of(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return ::lstat(Of(name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path_.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  // Directory order is unspecified; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string BuiltProgram() { return std::string(QUINTARA_BINARY_DIR) + "/orbinet/orbinet"; }
std::string BuiltPicture() { return std::string(QUINTARA_BINARY_DIR) + "/orbinet/orbn.gph"; }
std::string SourcePath(const std::string& relative) {
  return std::string(QUINTARA_SOURCE_DIR) + "/" + relative;
}

}  // namespace orbinet_test
