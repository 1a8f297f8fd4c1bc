/*
 * Runs programs on pseudo-terminals for the end-to-end tests and builds the directory, drop files
 * and clock settings those programs run with. DoorDir lays out the files and hands back
 * SpawnOptions; PtyProcess forks the program from them and passes the pty's master side to
 * PtyTerminal. Bytes from the program come in through ReadOnce alone, which appends them to
 * output_ and feeds them to screen_; there is no reader thread, so the screen moves on only while
 * a test pumps or waits. The waiting calls loop over ReadOnce against a deadline of their own. The
 * fake clocks work through environment variables, so they must be in SpawnOptions::env before the
 * program starts.
 */
#include "tests/e2e/pty_support.h"

#include "doorkit/base/text_pieces.h"
#include "doorkit/platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// ORs the flag into those already set, so other descriptor flags survive.
void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The text comes from errno, so call this straight after the failed system call, before anything
// else can change it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Reads to the end of the stream rather than by file size, which suits /proc files too. A file
// that cannot be opened gives an empty string, so a caller that must tell missing from empty
// checks first.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr char kFakeTimeLib[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

}  // namespace

// --- PtyTerminal ----------------------------------------------------------------

PtyTerminal::PtyTerminal(int masterFd) : fd_(masterFd), screen_(25) {
  screen_.Reset(25);
  // Another copy of the master in an exec'd program would keep the line up after Hangup() closes
  // this one.
  SetCloseOnExec(fd_);
}

// Runs after the derived destructor, so a PtyProcess has already killed and reaped its program
// when the master closes.
PtyTerminal::~PtyTerminal() { Hangup(); }

void PtyTerminal::Write(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the program is gone; what it did not read is lost, as on a line
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// True means that the line is still up, not that bytes came: a timeout and an interrupted poll
// return true as well. Callers therefore keep their own deadline and look at the screen or output_
// after each call.
bool PtyTerminal::ReadOnce(Millis wait) {
  // eof_ is never cleared, so once the other side has gone each later call returns at once without
  // waiting.
  if (fd_ < 0 || eof_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(wait.count()));
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  char buf[4096];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    std::string_view bytes(buf, static_cast<size_t>(n));
    output_.append(bytes);
    FeedScreen(bytes);
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  eof_ = true;  // EIO: every slave descriptor is closed
  return false;
}

void PtyTerminal::FeedScreen(std::string_view bytes) {
  if (!utf8_) {
    screen_.Feed(bytes);
    return;
  }
  // Built on the first call that needs it and shared by all terminals.
  static const auto kToCp437 = [] {
    std::map<char32_t, uint8_t> m;
    // Counts down so that the lowest byte wins where several bytes stand for the same character.
    for (int b = 255; b >= 0; --b) m[doorkit::Cp437ToUnicode(static_cast<uint8_t>(b))] = b;
    // Code points below 128 must map to themselves, whatever the table gave: ESC, CR and LF have
    // to reach the screen's interpreter as control codes.
    for (int b = 0; b < 128; ++b) m[static_cast<char32_t>(b)] = static_cast<uint8_t>(b);
    return m;
  }();
  // A read can end in the middle of a character, so bytes left over from the last call are put in
  // front of the new ones.
  pendingUtf8_.append(bytes);
  std::string out;
  size_t i = 0;
  while (i < pendingUtf8_.size()) {
    auto lead = static_cast<uint8_t>(pendingUtf8_[i]);
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x80 matches no pattern and is taken alone, so the loop still
    // moves on.
    size_t len = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 1;
    if (i + len > pendingUtf8_.size()) break;  // the rest comes with the next read
    // The mask drops the length bits and each further byte adds six bits. For E2 95 90: 0xE2 &
    // 0x0F is 2, then 0x95, then 0x2550, the double horizontal line, which is byte 0xCD in code
    // page 437.
    char32_t cp = len == 1 ? lead : lead & (0x7f >> len);
    for (size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<uint8_t>(pendingUtf8_[i + k]) & 0x3f);
    auto it = kToCp437.find(cp);
    // A character outside code page 437 still takes one cell, so the columns after it stay in
    // place.
    out += it == kToCp437.end() ? '?' : static_cast<char>(it->second);
    i += len;
  }
  pendingUtf8_.erase(0, i);
  screen_.Feed(out);
}

void PtyTerminal::Pump(Millis time) {
  const auto end = Clock::now() + time;
  while (true) {
    auto left = std::chrono::duration_cast<Millis>(end - Clock::now());
    if (left.count() <= 0 || !ReadOnce(left)) return;
  }
}

// Looks at the screen before reading, so text left from an earlier step matches at once; use
// WaitForOutput with an offset to wait for a new answer. Rows are joined by newlines, so a text
// that wraps onto the next row is not found.
bool PtyTerminal::WaitForText(std::string_view text, Millis timeout) {
  const auto end = Clock::now() + timeout;
  while (true) {
    if (ScreenText().find(text) != std::string::npos) return true;
    auto left = std::chrono::duration_cast<Millis>(end - Clock::now());
    if (left.count() <= 0) return false;
    if (!ReadOnce(std::min(left, Millis(50)))) {
      return ScreenText().find(text) != std::string::npos;
    }
  }
}

// Take Output().size() before typing and pass it as `from`, so that only the reply can match. The
// bytes are raw: a text with cursor or colour sequences inside it does not match here, though it
// may read as one on the screen.
bool PtyTerminal::WaitForOutput(std::string_view bytes, Millis timeout, size_t from) {
  const auto end = Clock::now() + timeout;
  while (true) {
    if (from <= output_.size() && output_.find(bytes, from) != std::string::npos) return true;
    auto left = std::chrono::duration_cast<Millis>(end - Clock::now());
    if (left.count() <= 0) return false;
    if (!ReadOnce(std::min(left, Millis(50)))) {
      return from <= output_.size() && output_.find(bytes, from) != std::string::npos;
    }
  }
}

// After Hangup() there is no line to ask and the result is all zeros.
termios PtyTerminal::LineSettings() const {
  termios t{};
  // A pty's master reads and sets the settings of its slave.
  if (fd_ >= 0) ::tcgetattr(fd_, &t);
  return t;
}

std::string PtyTerminal::RowText(int row) const { return screen_.RowText(row); }

// Blank rows stay as empty lines, so screen row n is line n of the text.
std::string PtyTerminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= doorkit::kScreenRowsMax; ++row) {
    const std::string line = doorkit::TrimRight(screen_.RowText(row));
    if (row > 1) text += '\n';
    text += line;
  }
  return text;
}

// May be called repeatedly. With fd_ at -1, Write and ReadOnce do nothing, while the screen and
// the output received so far can still be read.
void PtyTerminal::Hangup() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// --- PtyProcess -----------------------------------------------------------------

namespace {

std::pair<int, pid_t> SpawnOnPty(const SpawnOptions& o) {
  // Everything the child needs is built before fork: only async-signal-safe
  // calls happen between fork and exec.
  std::vector<std::string> argStore{o.program};
  // argv holds pointers into argStore, so argStore must be complete before they are taken and must
  // not change afterwards. The same holds for envStore and envp below.
  argStore.insert(argStore.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::pair<std::string, std::string>> vars = o.env;
  vars.insert(vars.begin(), {"TERM", o.term});
  // A test's terminal answers no charset question: the door is told code page 437
  // unless the test asks otherwise, so it does not wait for an answer.
  bool charset = false;
  for (const auto& [k, v] : o.env) charset = charset || k == "QUINTARA_CHARSET";
  if (!charset) vars.push_back({"QUINTARA_CHARSET", "cp437"});
  bool preload = false;
  for (const auto& [k, v] : o.env) preload = preload || k == "LD_PRELOAD";
  // A sanitizer runtime must come first among libraries; a preloaded clock is
  // harmless to it.
  if (preload) vars.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"});
  std::vector<std::string> envStore;
  // Entries of the test's own environment are dropped when vars sets the same name; otherwise the
  // program would find two values for it.
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    std::string_view key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : vars) replaced = replaced || key == k;
    if (!replaced) envStore.emplace_back(entry);
  }
  for (const auto& [k, v] : vars) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<int> pass = o.passFds;
  // The child closes the gaps between these descriptors from low to high, which works only in
  // ascending order.
  std::sort(pass.begin(), pass.end());

  // The same 80 x 25 as the screen that interprets the output.
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  termios settings = o.lineSettings.value_or(termios{});
  // The child gets a new session with the slave as its controlling terminal and as descriptors 0
  // to 2. Null settings leave the kernel's defaults.
  pid_t pid = ::forkpty(&master, nullptr, o.lineSettings ? &settings : nullptr, &ws);
  if (pid < 0) Fail("forkpty");
  if (pid == 0) {
    // _exit skips the exit handlers and stream buffers copied from the test process. Status 126
    // means the directory could not be entered, 127 below that exec failed.
    if (!o.workDir.empty() && ::chdir(o.workDir.c_str()) != 0) _exit(126);
    // The program gets the line and what the test passes on, nothing else of the
    // test's (or of whatever started the test).
    unsigned from = 3;
    // With 5 and 7 to keep, this closes 3-4, then 6, and the call after the loop closes 8 and up.
    // A duplicate or a number below 3 is under `from` and changes nothing.
    for (int fd : pass) {
      const auto keep = static_cast<unsigned>(fd);
      if (keep > from) ::close_range(from, keep - 1, 0);
      if (keep >= from) from = keep + 1;
    }
    ::close_range(from, ~0U, 0);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return {master, pid};
}

}  // namespace

// The base class needs the master descriptor at construction, so the program is started first,
// while the arguments of the private constructor are worked out.
PtyProcess::PtyProcess(const SpawnOptions& options)
    : PtyProcess(
          [&] {
            auto [fd, pid] = SpawnOnPty(options);
            return Spawned{fd, pid};
          }(),
          options.sysopConsole) {}

PtyProcess::PtyProcess(Spawned spawned, bool sysopConsole)
    : PtyTerminal(spawned.fd), pid_(spawned.pid) {
  // Set before the first read, so the program's first bytes are already decoded the right way.
  SetUtf8Console(sysopConsole);
}

PtyProcess::~PtyProcess() {
  // Once WaitExit has collected the status the kernel may give the number to another process, so
  // only an uncollected program is killed. The waitpid after it leaves no zombie.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
}

std::vector<std::string> PtyProcess::Descriptors() const {
  std::vector<std::string> found;
  const std::string dir = "/proc/" + std::to_string(pid_);
  std::error_code ec;
  // With the error code, a process that is gone gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir + "/fd", ec)) {
    const std::string fd = e.path().filename().string();
    const std::string info = ReadWhole(dir + "/fdinfo/" + fd);
    const size_t at = info.find("flags:");
    // The kernel prints the flags in octal, hence base 8; 6 is the length of "flags:". A value of
    // 02000002 includes O_CLOEXEC, so descriptor 5 is listed as "5+ " and its target.
    const unsigned long flags =
        at == std::string::npos ? 0 : std::strtoul(info.c_str() + at + 6, nullptr, 8);
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(e.path(), linkError).string();
    found.push_back(fd + ((flags & O_CLOEXEC) != 0 ? "+ " : " ") + target);
  }
  return found;
}

// The status is kept, so a second call returns it without waiting for a process already reaped.
// While the program runs, each round reads the pty for up to 20 ms; when the line is gone ReadOnce
// returns at once, and the short sleep keeps the loop from spinning.
std::optional<int> PtyProcess::WaitExit(Millis timeout) {
  const auto end = Clock::now() + timeout;
  while (!status_) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // A program ended by SIGKILL (9) gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    auto left = std::chrono::duration_cast<Millis>(end - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Drain the pty so a program writing its last screen never blocks.
    if (!ReadOnce(std::min(left, Millis(20)))) std::this_thread::sleep_for(Millis(5));
  }
  Pump(Millis(0));
  return status_;
}

// --- PtyLine ----------------------------------------------------------------------

int PtyLine::OpenMaster() {
  // O_NOCTTY keeps the line from becoming the test's own controlling terminal.
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) Fail("posix_openpt");
  // The slave cannot be opened until it has been granted and unlocked.
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) Fail("grantpt");
  return fd;
}

PtyLine::PtyLine() : PtyTerminal(OpenMaster()) {
  // ptsname returns a buffer that a later call overwrites, so the path is copied.
  slavePath_ = ::ptsname(fd_);
  // Held open here too, so that the line stays up between the program's opens;
  // the program's own close never hangs it up, only Hangup() does.
  slaveFd_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveFd_ < 0) Fail("open " + slavePath_);
  // Raw mode turns off echo, line editing and CR/LF translation, so bytes pass unchanged as on a
  // serial line. The program may still apply settings of its own when it opens the line.
  termios t{};
  if (::tcgetattr(slaveFd_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slaveFd_, TCSANOW, &t);
  }
}

PtyLine::~PtyLine() {
  if (slaveFd_ >= 0) ::close(slaveFd_);
}

// --- environment and files ------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> FakeTimeEnv(const std::string& start, int speed) {
  // With an empty result the program would run on the real clock, so a test that depends on the
  // time has to check for it.
  if (::access(kFakeTimeLib, R_OK) != 0) return {};
  return {{"LD_PRELOAD", kFakeTimeLib},
          {"FAKETIME", "@" + start + " x" + std::to_string(speed)},
          {"FAKETIME_NO_CACHE", "1"}};
}

// "+0" is real time; the file is there before a program started with Env() looks for it.
FakeClockFile::FakeClockFile(std::string path) : path_(std::move(path)) { Write("+0"); }

std::vector<std::pair<std::string, std::string>> FakeClockFile::Env() const {
  if (::access(kFakeTimeLib, R_OK) != 0) return {};
  return {
      {"LD_PRELOAD", kFakeTimeLib}, {"FAKETIME_TIMESTAMP_FILE", path_}, {"FAKETIME_NO_CACHE", "1"}};
}

namespace {

double RealNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The sign is written for positive values too, as libfaketime reads a signed number as an offset
// from real time: 3600 gives "+3600.000". The value is rounded to milliseconds.
std::string OffsetSpec(double offset) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.3f", offset);
  return buf;
}

}  // namespace

void FakeClockFile::Set(double epochSeconds) {
  // Kept as a distance from real time: at real time 1000, setting 4600 stores 3600, and Now() ten
  // seconds later gives 4610.
  offset_ = epochSeconds - RealNow();
  Write(OffsetSpec(offset_));
}

double FakeClockFile::Now() const { return RealNow() + offset_; }

// offset_ stays as it was, so Now() does not follow the faster clock; it holds again after the
// next Set().
void FakeClockFile::SpeedUp(int speed) {
  Write(OffsetSpec(offset_) + " x" + std::to_string(speed));
}

double FakeClockFile::LocalEpoch(const std::string& localTime) {
  tm t{};
  if (std::sscanf(localTime.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    throw std::invalid_argument("not YYYY-MM-DD hh:mm:ss: " + localTime);
  }
  // tm counts years from 1900 and months from 0: 2026-12-31 becomes 126, 11 and 31. With tm_isdst
  // at -1, mktime works out daylight saving from the test's own time zone.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  return static_cast<double>(::mktime(&t));
}

// Replaced whole, so that a program never reads half a setting.
void FakeClockFile::Write(const std::string& setting) const {
  // Beside the real file, so the rename stays within one file system and replaces it in a single
  // step.
  const std::string temporary = path_ + ".new";
  {
    // The inner block closes the stream, and so flushes it, before the rename puts the file in
    // place.
    std::ofstream out(temporary, std::ios::trunc);
    out << setting << "\n";
    if (!out) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) Fail("rename " + temporary);
}

std::string DoorSysText(const DoorSysCaller& c) {
  const std::vector<std::string> lines = {c.port,
                                          c.baud,
                                          "8",
                                          "1",
                                          c.baud,
                                          "Y",
                                          "Y",
                                          "Y",
                                          "Y",
                                          c.name,
                                          c.location,
                                          "555-555-0100",
                                          "555-555-0199",
                                          "PASSWORD",
                                          "30",
                                          "12",
                                          "12-30-2026",
                                          std::to_string(c.minutes * 60),
                                          std::to_string(c.minutes),
                                          c.graphics,
                                          "23",
                                          "Y",
                                          "1,2,3",
                                          "7",
                                          "12-31-2026",
                                          "17",
                                          "Y",
                                          "0",
                                          "0",
                                          "0",
                                          "8",
                                          " ",
                                          "/bbs/doors/",
                                          "/bbs/",
                                          "Sysop",
                                          c.name,
                                          "00:05",
                                          "Y",
                                          "Y",
                                          "Y",
                                          "14",
                                          "100",
                                          "12-30-2026",
                                          "00:05",
                                          "00:05",
                                          "32768",
                                          "0",
                                          "0",
                                          "0",
                                          "",
                                          "0",
                                          "0"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

DoorDir::DoorDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quintara-e2e-XXXXXX").string();
  // mkdtemp creates the directory and writes the chosen name over the X's, so path_ is taken only
  // afterwards.
  if (!::mkdtemp(tmpl.data())) Fail("mkdtemp");
  path_ = tmpl;
}

DoorDir::~DoorDir() {
  // A destructor must not throw, so a failed removal is ignored.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string DoorDir::Built(const std::string& relative) {
  std::string path = std::string(QUINTARA_BINARY_DIR) + "/" + relative;
  return ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}

// The mode of the source is not carried over, so programs need `executable` to be started. A
// missing source would give an empty file; the callers in InstallPrograms check that it is
// readable first.
void DoorDir::CopyIn(const std::string& from, const std::string& name, bool executable) {
  Write(name, ReadWhole(from));
  if (executable) ::chmod(PathOf(name).c_str(), 0755);
}

bool DoorDir::InstallPrograms() {
  std::string quintara = Built("lobby/quintara");
  if (quintara.empty()) return false;
  CopyIn(quintara, "quintara", true);
  // Only quintara decides the result; the other files are left out quietly when absent. A test
  // with its own board1.dat writes it after this call, as DoorDirSetup in the other order would be
  // overwritten by the copy.
  if (std::string pcquin = Built("opponent/pcquin"); !pcquin.empty()) {
    CopyIn(pcquin, "pcquin", true);
  }
  if (std::string board = Built("board1.dat"); !board.empty()) CopyIn(board, "board1.dat");
  std::string ins = std::string(QUINTARA_SOURCE_DIR) + "/screens/quintara.ins";
  if (::access(ins.c_str(), R_OK) == 0) CopyIn(ins, "quintara.ins");
  return true;
}

// Replaces the whole content and creates no directories, which is why AddCaller makes the node's
// directory first.
void DoorDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

// A file that is not there reads as empty; Exists() tells the two apart.
std::string DoorDir::Read(const std::string& name) const { return ReadWhole(PathOf(name)); }

bool DoorDir::Exists(const std::string& name) const {
  return ::access(PathOf(name).c_str(), F_OK) == 0;
}

// Node 2 gets node2/DOOR.SYS, and node2.cfg beside the programs with "2" as its first line.
// Calling it again for the same node replaces both files.
void DoorDir::AddCaller(int node, const DoorSysCaller& caller) const {
  const std::string sub = "node" + std::to_string(node);
  std::filesystem::create_directories(PathOf(sub));
  Write(sub + "/DOOR.SYS", DoorSysText(caller));
  WriteConfig(sub + ".cfg", PathOf(sub + "/DOOR.SYS"), std::to_string(node));
}

void DoorDir::AddCaller(int node, const std::string& name) const {
  DoorSysCaller caller;
  caller.name = name;
  AddCaller(node, caller);
}

void DoorDir::WriteConfig(const std::string& name, const std::string& dropFile,
                          const std::string& nodeId) const {
  // Items are known by position, so the empty strings must stay to keep the later ones on their
  // lines.
  const std::string lines[] = {nodeId,
                               dropFile,
                               "",
                               "",
                               "",
                               PathOf("wins.ans"),
                               PathOf("wins.asc"),
                               PathOf("fame.ans"),
                               PathOf("fame.asc"),
                               "5",
                               "14",
                               "10"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  Write(name, text);
}

// The child enters workDir before exec, so a bare name such as "node1.cfg" is enough.
SpawnOptions DoorDir::Quintara(const std::string& configName) const {
  SpawnOptions o;
  o.program = PathOf("quintara");
  o.args = {configName};
  o.workDir = path_;
  return o;
}

}  // namespace e2e
