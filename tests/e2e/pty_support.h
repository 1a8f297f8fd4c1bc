// End-to-end harness: runs a real program on a pseudo-terminal, types as the
// caller or the sysop, and reads what arrives through the kit's own interpreter
// into an 80 x 25 screen, the way the caller's terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/terminal/local_screen.h"

namespace e2e {

using Millis = std::chrono::milliseconds;

// The test's end of a pty: bytes written here reach the program; bytes the
// program writes are fed to `Screen()` (all 25 rows one window) and kept raw.
class PtyTerminal {
 public:
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  virtual ~PtyTerminal();

  void Write(std::string_view bytes);
  // Reads whatever arrives for `time`, then returns.
  void Pump(Millis time);
  // One read of what arrives within `wait`; false once the other side is gone.
  bool ReadSome(Millis wait) { return ReadOnce(wait); }
  // Reads until the screen shows `text` (true) or `timeout` passes or the other
  // side is gone (false).
  bool WaitForText(std::string_view text, Millis timeout);
  // The same over the raw bytes received from offset `from` on (see Output()).
  bool WaitForOutput(std::string_view bytes, Millis timeout, size_t from = 0);

  // The terminal settings of the program's end of the line (they outlast the
  // program: the settings it left behind).
  termios LineSettings() const;

  // The 25 rows, trailing blanks cut, joined by "\n".
  std::string ScreenText() const;
  std::string RowText(int row) const;  // 80 characters
  doorkit::Cell Cell(int row, int col) const { return screen_.At(row, col); }
  const doorkit::LocalScreen& Screen() const { return screen_; }
  const std::string& Output() const { return output_; }

  // The program paints the sysop's console (UTF-8 for code page 437): decode it
  // back so that the screen holds the code page 437 cells the sysop sees.
  void SetUtf8Console(bool on) { utf8_ = on; }

  // Closes the master side: the program's end of the line hangs up.
  void Hangup();
  bool HungUp() const { return fd_ < 0; }

 protected:
  explicit PtyTerminal(int masterFd);
  // One poll of at most `wait`; false once the other side is closed.
  bool ReadOnce(Millis wait);
  void FeedScreen(std::string_view bytes);

  int fd_ = -1;
  bool utf8_ = false;
  std::string pendingUtf8_;
  bool eof_ = false;
  doorkit::LocalScreen screen_;
  std::string output_;
};

struct SpawnOptions {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // after argv[0]
  std::string workDir;            // empty: the test's own
  // Added to (or replacing in) the test's environment, e.g. {"QUINTARA_COM1",
  // "/dev/pts/7"}, {"FAKETIME", "@2026-12-31 12:00:00 x100"}, {"LD_PRELOAD", ...}.
  std::vector<std::pair<std::string, std::string>> env;
  std::string term = "pcansi";          // TERM for the program's console
  bool sysopConsole = false;            // the pty shows the sysop's console (UTF-8)
  std::optional<termios> lineSettings;  // the pty's at the start; the kernel's default
  // Descriptors the program inherits beside 0-2 (a BBS's socket for the caller);
  // every other one of the test's is closed for it.
  std::vector<int> passFds;
};

// A program whose standard input, output and error are the slave of a new pty.
class PtyProcess : public PtyTerminal {
 public:
  explicit PtyProcess(const SpawnOptions& options);
  ~PtyProcess() override;  // kills the program if it still runs

  pid_t Pid() const { return pid_; }
  // The program's open descriptors: number and what it is open on, with "+" after
  // the number when it is closed on exec.
  std::vector<std::string> Descriptors() const;
  // The exit code (128 + signal for a killed program), or nothing when it has not
  // ended within `timeout`. Keeps reading the pty meanwhile.
  std::optional<int> WaitExit(Millis timeout);

 private:
  struct Spawned {
    int fd;
    pid_t pid;
  };
  PtyProcess(Spawned spawned, bool sysopConsole);
  pid_t pid_;
  std::optional<int> status_;
};

// A second pty pair standing for a serial line: the program opens SlavePath()
// (QUINTARA_COM1=<path>), the test is the modem and caller on the master.
class PtyLine : public PtyTerminal {
 public:
  PtyLine();
  ~PtyLine() override;
  const std::string& SlavePath() const { return slavePath_; }

 private:
  static int OpenMaster();
  std::string slavePath_;
  int slaveFd_ = -1;
};

// libfaketime's environment for a program whose clock runs `speed` times as fast
// from `start` ("2026-12-31 12:00:00"). Empty when libfaketime is not installed.
std::vector<std::pair<std::string, std::string>> FakeTimeEnv(const std::string& start, int speed);

// A libfaketime clock that the test moves while its programs run: they read the
// file again at every reading of the clock.
class FakeClockFile {
 public:
  explicit FakeClockFile(std::string path);
  // The programs' environment; empty when libfaketime is not installed.
  std::vector<std::pair<std::string, std::string>> Env() const;
  // From this moment the programs' clock reads `epochSeconds` (fractions kept)
  // and runs at real speed.
  void Set(double epochSeconds);
  // What the programs' clock reads now, while it runs at real speed.
  double Now() const;
  // The clock jumps ahead and runs `speed` times as fast: libfaketime counts the
  // faster time from each program's start.
  void SpeedUp(int speed);

  // Seconds since 1970 of a local time "2026-12-31 12:00:00".
  static double LocalEpoch(const std::string& localTime);

 private:
  void Write(const std::string& setting) const;
  std::string path_;
  double offset_ = 0;
};

// The 52-line DOOR.SYS that BBS packages write, with the fields a door reads.
struct DoorSysCaller {
  std::string port = "COM1:";
  std::string baud = "38400";
  std::string name = "JOHN CALLER";
  std::string location = "Springfield";
  int minutes = 45;
  std::string graphics = "GR";  // "GR", "RIP", "NG"
};
std::string DoorSysText(const DoorSysCaller& caller);

// A temporary door directory (removed with everything in it at the end), laid out
// as a sysop installs the door: the programs copied in (they find their files
// through /proc/self/exe, so a symlink would point them back at the build tree).
class DoorDir {
 public:
  DoorDir();
  ~DoorDir();
  DoorDir(const DoorDir&) = delete;
  DoorDir& operator=(const DoorDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // A file of the build tree, e.g. "lobby/quintara"; empty when it is not built.
  static std::string Built(const std::string& relative);
  // Copies QUINTARA (and PCQUIN when built), board1.dat and quintara.ins; false
  // when QUINTARA is not built yet.
  bool InstallPrograms();
  void CopyIn(const std::string& from, const std::string& name, bool executable = false);

  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Twelve items, CR LF: node, drop file, three unused, four bulletins in this
  // directory, games per person, forfeit days, fame wins.
  void WriteConfig(const std::string& name, const std::string& dropFile,
                   const std::string& nodeId = "1") const;
  // A BBS node's caller: node<N>/DOOR.SYS for `caller` and node<N>.cfg naming it.
  void AddCaller(int node, const DoorSysCaller& caller) const;
  void AddCaller(int node, const std::string& name) const;

  // QUINTARA in this directory on a new pty, with `configName` as its command line.
  SpawnOptions Quintara(const std::string& configName) const;

 private:
  std::string path_;
};

}  // namespace e2e
