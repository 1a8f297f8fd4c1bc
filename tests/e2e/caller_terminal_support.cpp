/*
 * Shows one stream of door output on several terminal emulations and compares what each draws with
 * the sysop's screen. Take passes on the part of the stream not yet seen, with line ends and
 * character set adjusted, and feeds it to the emulations chosen for the kind of caller.
 * Differences then reads each one back as a grid of Unicode characters and PC attributes, turns
 * the sysop's screen into the same form and reports rows that look different. It sees only what
 * earlier Take calls delivered, so Take has to run first.
 */
#include "tests/e2e/caller_terminal_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "doorkit/base/write_all.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/utf8_port.h"

namespace e2e {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
using doorkit::testing::kPython;
// Differing rows shown of each terminal in a failure.
constexpr int kRowsShown = 6;

// ANSI colour index to PC colour (black, red, green, yellow, blue, magenta,
// cyan, white).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Encodes one code point without checking its range. U+2588, for example, falls in the three-byte
// branch and gives E2 96 88.
std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void WriteAll(int fd, std::string_view bytes) {
  if (!doorkit::WriteAll(fd, bytes)) throw std::runtime_error("pyte is gone");
}

class Pyte : public Emulation {
 public:
  explicit Pyte(bool ansiBbs) : name_(ansiBbs ? "pyte as an ANSI-BBS terminal" : "pyte as xterm") {
    // A pyte that died must fail the step, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of other programs the test starts; a stray copy of the
    // write end would keep the child from seeing end of input when the destructor closes its own.
    // The copies dup2 makes on 0 and 1 do not carry the flag, so they survive execv.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    // Both strings are built before the fork and must outlive argv, which only points into them;
    // the child then has nothing left to do but system calls.
    const std::string script = QUINTARA_SOURCE_DIR "/doorkit/terminal/tests/pyte_screen.py";
    const std::string rows = std::to_string(kRows);
    const char* argv[] = {kPython,      script.c_str(), "--serve", ansiBbs ? "bbs" : "xterm",
                          rows.c_str(), nullptr};
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close_range(3, ~0U, 0);
      ::execv(kPython, const_cast<char* const*>(argv));
      // Reached only when execv fails. _exit leaves out the exit handlers and the flush of stdio
      // buffers copied from the test program.
      _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = ::fdopen(fromChild[0], "r");
  }
  // The pipe must be closed before the wait: end of input is the only signal to finish the child
  // gets, and waiting first could block for good. The wait also reaps the process.
  ~Pyte() override {
    ::close(in_);
    if (out_) std::fclose(out_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  const char* Name() const override { return name_; }

  void Feed(std::string_view utf8) override {
    if (utf8.empty()) return;
    // The header counts bytes, not characters, so the text after it may hold line feeds or
    // anything else without being taken for a command.
    WriteAll(in_, "F " + std::to_string(utf8.size()) + "\n");
    WriteAll(in_, utf8);
  }

  TermScreen Cells() override {
    WriteAll(in_, "D\n");
    TermScreen screen;
    // A row has to fit in one read, since fgets would return a longer line in pieces and each
    // piece would count as a row.
    char buffer[16384];
    while (std::fgets(buffer, sizeof buffer, out_)) {
      const std::string line(buffer);
      if (line.rfind("end", 0) == 0) break;
      if (line.rfind("cursor", 0) == 0) continue;
      std::vector<TermCell> row;
      std::istringstream cells(line);
      std::string cell;
      while (cells >> cell) {
        // A cell is two hex numbers: "2588:1F" becomes U+2588 with attribute 0x1F.
        const size_t colon = cell.find(':');
        row.push_back({static_cast<char32_t>(std::stoul(cell.substr(0, colon), nullptr, 16)),
                       static_cast<uint8_t>(std::stoul(cell.substr(colon + 1), nullptr, 16))});
      }
      screen.push_back(std::move(row));
    }
    // Also catches a child that died, as the loop then stops at end of file with rows lacking.
    if (screen.size() != kRows) throw std::runtime_error("pyte gave no screen");
    return screen;
  }

 private:
  const char* name_;
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
};

class Vterm : public Emulation {
 public:
  Vterm() : vt_(vterm_new(kRows, kCols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  // The screen belongs to the VTerm and is freed with it.
  ~Vterm() override { vterm_free(vt_); }

  const char* Name() const override { return "libvterm"; }

  void Feed(std::string_view utf8) override { vterm_input_write(vt_, utf8.data(), utf8.size()); }

  TermScreen Cells() override {
    TermScreen screen(kRows, std::vector<TermCell>(kCols));
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        uint8_t fg = Colour(cell.fg, 7);
        uint8_t bg = Colour(cell.bg, 0);
        // The swap comes before the intensity bits so that bold brightens the colour that ends up
        // in front. Default colours in reverse and bold go from 7 on 0 to 0 on 7, then to 8 on 7:
        // attribute 0x78.
        if (cell.attrs.reverse) std::swap(fg, bg);
        if (cell.attrs.bold) fg |= 8;
        if (cell.attrs.blink) bg |= 8;
        screen[r][c] = {cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]),
                        static_cast<uint8_t>(bg * 16 + fg)};
      }
    }
    return screen;
  }

 private:
  // Default colours are tested first because they carry their own flag beside an ordinary colour
  // value. Index 1 gives 4 and index 9 gives 12; RGB colours and indexes from 16 up have no PC
  // equivalent here and take the fallback.
  static uint8_t Colour(const VTermColor& colour, uint8_t fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
    const uint8_t idx = colour.indexed.idx;
    return idx < 8 ? kAnsiToPc[idx] : idx < 16 ? kAnsiToPc[idx - 8] | 8 : fallback;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

// What the caller sees alike: the same character in the same colours, or a
// blank on the same background (a blank's foreground shows nowhere).
bool Looks(const TermCell& a, const TermCell& b) {
  return a == b || (a.ch == U' ' && b.ch == U' ' && (a.attr & 0xF0) == (b.attr & 0xF0));
}

// The length of `a` sets the columns compared, so `b` must be at least as long.
bool RowLooks(const std::vector<TermCell>& a, const std::vector<TermCell>& b) {
  for (size_t c = 0; c < a.size(); ++c) {
    if (!Looks(a[c], b[c])) return false;
  }
  return true;
}

// `row` counts from 1. With `attrs` each cell takes two hex digits, so that line is twice as wide
// as the text and the column marks line up with the characters only.
std::string RowOf(const TermScreen& screen, int row, bool attrs) {
  std::string out;
  for (const TermCell& cell : screen[row - 1]) {
    if (attrs) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", cell.attr);
      out += hex;
    } else {
      out += Utf8(cell.ch);
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<Emulation> PyteTerminal(bool ansiBbs) { return std::make_unique<Pyte>(ansiBbs); }

std::unique_ptr<Emulation> VtermTerminal() { return std::make_unique<Vterm>(); }

namespace {

class Avatar : public Emulation {
 public:
  const char* Name() const override { return "the AVATAR terminal"; }
  void Feed(std::string_view bytes) override { screen_.Feed(bytes); }
  TermScreen Cells() override {
    TermScreen screen(kRows, std::vector<TermCell>(kCols));
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        const doorkit::Cell& cell = screen_.At(r, c);
        screen[r - 1][c - 1] = {doorkit::Cp437ToUnicode(cell.ch), cell.attr};
      }
    }
    return screen;
  }

 private:
  // The door's window; the terminal's rows below it as the interpreter keeps them.
  doorkit::LocalScreen screen_{23};
};

}  // namespace

std::unique_ptr<Emulation> AvatarTerminal() { return std::make_unique<Avatar>(); }

CallerTerminals::CallerTerminals(Kind kind) : kind_(kind) {
  if (kind == Kind::kAvatar) {
    emulations_.push_back(AvatarTerminal());
    return;
  }
  // The code page 437 and UTF-8 kinds share these three; they differ only in the conversion Take
  // makes.
  emulations_.push_back(PyteTerminal(true));
  emulations_.push_back(PyteTerminal(false));
  emulations_.push_back(VtermTerminal());
}

void CallerTerminals::Take(const std::string& output) {
  if (taken_ >= output.size()) return;
  std::string passed;
  for (size_t i = taken_; i < output.size(); ++i) {
    // The BBS's terminal layer: every LF goes out as CR LF.
    if (output[i] == '\n') passed += '\r';
    passed += output[i];
  }
  // Counted in the door's own bytes, before the added CRs and the conversion: after "ab\n" it is
  // 3, and a next call with "ab\ncd" passes on "cd" alone.
  taken_ = output.size();
  // A code page 437 terminal draws every byte it does not act on as its glyph.
  if (kind_ == Kind::kCp437) passed = doorkit::Cp437ToUtf8Line(passed);
  for (const auto& e : emulations_) e->Feed(passed);
}

// `first` and `last` are inclusive, count from 1 and must lie within the 25 rows, as nothing here
// checks them.
std::string CallerTerminals::Differences(const doorkit::LocalScreen& sysop, int first, int last) {
  TermScreen local(kRows, std::vector<TermCell>(kCols));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const doorkit::Cell& cell = sysop.At(r, c);
      local[r - 1][c - 1] = {doorkit::Cp437ToUnicode(cell.ch), cell.attr};
    }
  }
  std::string report;
  for (const auto& e : emulations_) {
    const TermScreen caller = e->Cells();
    std::string rows;
    int shown = 0, more = 0;
    for (int r = first; r <= last; ++r) {
      if (RowLooks(caller[r - 1], local[r - 1])) continue;
      // With nine differing rows, six are printed and `more` ends at 3.
      if (++shown > kRowsShown) {
        ++more;
        continue;
      }
      std::string marks(kCols, ' ');
      for (int c = 0; c < kCols; ++c) {
        if (!Looks(caller[r - 1][c], local[r - 1][c])) marks[c] = '^';
      }
      char label[16];
      // The label is seven characters wide for one- and two-digit rows, matching the indent of the
      // lines below, so each mark falls under its column.
      std::snprintf(label, sizeof label, "row %2d ", r);
      rows += std::string(label) + "sysop  |" + RowOf(local, r, false) + "|\n";
      rows += "       caller |" + RowOf(caller, r, false) + "|\n";
      rows += "              |" + marks + "|\n";
      rows += "       sysop  |" + RowOf(local, r, true) + "|\n";
      rows += "       caller |" + RowOf(caller, r, true) + "|\n";
    }
    if (more > 0) rows += "       and " + std::to_string(more) + " more rows\n";
    if (!rows.empty()) report += std::string("--- ") + e->Name() + ":\n" + rows;
  }
  return report;
}

}  // namespace e2e
