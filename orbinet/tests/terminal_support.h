// Runs ORBINET (or any program) on a pseudo-terminal of a given size, answers the
// terminal queries a real terminal would, types keys and reads back the screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/terminal/local_screen.h"

namespace orbinet_test {

using Millis = std::chrono::milliseconds;
inline constexpr Millis kWait{8000};

struct TerminalOptions {
  std::string program;
  std::string workDir;
  int rows = 25, cols = 80;
  int pixelWidth = 0, pixelHeight = 0;
  std::string term = "pcansi";
  std::vector<std::pair<std::string, std::string>> env;  // added to the test's own
  // Sent back when the program asks for the device attributes; none: no answer.
  std::optional<std::string> attributes = std::string("\x1b[?62;22c");
  bool stdinTerminal = true;  // false: standard input is /dev/null
};

class Terminal {
 public:
  explicit Terminal(const TerminalOptions& options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Type(std::string_view keys);
  // Each line typed and ended with Enter, waiting for the program to take each.
  void TypeLines(const std::vector<std::string>& lines);
  // Reads until the screen shows `text` anywhere and the program falls quiet;
  // false after `timeout`.
  bool WaitFor(std::string_view text, Millis timeout = kWait);
  // Reads until the raw output from `from` on holds `bytes`.
  bool WaitForOutput(std::string_view bytes, size_t from = 0, Millis timeout = kWait);
  // Reads for a while, keeping up with the program.
  void Settle(Millis time = Millis(150));
  std::optional<int> WaitExit(Millis timeout = kWait);

  // The text screen as the sysop sees it (code page 437 cells).
  const doorkit::LocalScreen& Screen() const { return screen_; }
  std::string Row(int row) const { return screen_.RowText(row); }
  std::string ScreenText() const;
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(Millis wait);
  void Feed(std::string_view bytes);

  int fd_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::optional<std::string> attributes_;
  std::string output_;
  std::string pendingUtf8_;
  doorkit::LocalScreen screen_{25};
};

// A fresh directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string Of(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::vector<std::string> Names() const;  // sorted

 private:
  std::string path_;
};

std::string BuiltProgram();  // the orbinet binary of this build
std::string BuiltPicture();  // the orbn.gph of this build
std::string SourcePath(const std::string& relative);

}  // namespace orbinet_test
