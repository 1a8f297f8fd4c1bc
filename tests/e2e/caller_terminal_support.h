// The caller's side of a call as it really arrives: the door's bytes through a
// BBS that turns every LF into CR LF, shown on independent terminal emulations
// (pyte as an ANSI-BBS terminal and as xterm, libvterm), each compared cell for
// cell with the sysop's local screen.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/terminal/local_screen.h"
#include "doorkit/testing/pyte_screen.h"

namespace e2e {

struct TermCell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;  // PC attribute: bold brightens the foreground
  bool operator==(const TermCell&) const = default;
};
// 25 rows of 80 cells, [row - 1][col - 1].
using TermScreen = std::vector<std::vector<TermCell>>;

// A caller's terminal: UTF-8 in, cells out.
class Emulation {
 public:
  virtual ~Emulation() = default;
  virtual const char* Name() const = 0;
  virtual void Feed(std::string_view utf8) = 0;
  virtual TermScreen Cells() = 0;
};

// pyte in a process of its own for the whole call: an ANSI-BBS terminal (a
// clear homes the cursor, FF clears) or an xterm (a clear keeps the cursor, FF
// is a line feed).
std::unique_ptr<Emulation> PyteTerminal(bool ansiBbs);
// libvterm, xterm-like as well.
std::unique_ptr<Emulation> VtermTerminal();
// An AVATAR terminal: the kit's own interpreter, which reads AVATAR and ANSI
// codes as the door's AVATAR callers' terminals do; code page 437 bytes in.
std::unique_ptr<Emulation> AvatarTerminal();
using doorkit::testing::PyteAvailable;

// The line from the door to the caller's terminals: a BBS that turns LF into CR
// LF, then, for a caller in code page 437, its glyphs as his terminal draws them
// (the bytes the door acts on the terminal with stay controls).
class CallerTerminals {
 public:
  enum class Kind { kCp437, kUtf8, kAvatar };
  // A code page 437 or UTF-8 caller on the ANSI terminals, or an AVATAR caller
  // (code page 437) on an AVATAR terminal.
  explicit CallerTerminals(Kind kind);
  // Passes on what the door sent since the last call (the caller's whole stream).
  void Take(const std::string& output);
  // Rows first..last of every emulation against `sysop`, characters and
  // colours, a blank by its background alone: empty when all are alike,
  // otherwise the differing rows of both screens, with a mark under each
  // differing column, for every emulation that differs.
  std::string Differences(const doorkit::LocalScreen& sysop, int first, int last);

 private:
  Kind kind_;
  size_t taken_ = 0;
  std::vector<std::unique_ptr<Emulation>> emulations_;
};

}  // namespace e2e
