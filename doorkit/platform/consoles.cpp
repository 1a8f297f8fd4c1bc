// The sysop's screen: painted on the terminal with ncursesw, or kept headless when
// the terminal belongs to the caller or there is none.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "doorkit/platform/console.h"
#include "doorkit/platform/key_decoder.h"

namespace doorkit {

namespace {

class HeadlessConsole final : public LocalConsole {
 public:
  void Paint(const CellBuffer&) override {}
  std::optional<LocalKey> PollKey() override { return std::nullopt; }
  int WaitFd() const override { return -1; }
  void Suspend() override {}
  void Resume() override {}
  bool Headless() const override { return true; }
};

// What puts the terminal back if the program dies or exits around the console:
// the shell's terminal settings and the bytes that leave the alternate screen.
// Static because a signal handler can reach nothing else.
volatile sig_atomic_t gConsoleActive = 0;
termios gShellModes{};
char gResetBytes[128];
size_t gResetLength = 0;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gPreviousActions[std::size(kFatalSignals)];

void RestoreTerminalNow() {
  if (!gConsoleActive) return;
  gConsoleActive = 0;
  ssize_t ignored = write(STDOUT_FILENO, gResetBytes, gResetLength);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
}

void OnFatalSignal(int sig) {
  RestoreTerminalNow();
  // Whatever handled the signal before (the default, a sanitizer) takes over.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] == sig) sigaction(sig, &gPreviousActions[i], nullptr);
  }
  raise(sig);
}

void AddResetCapability(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(cap);
  if (gResetLength + n > sizeof gResetBytes) return;
  std::memcpy(gResetBytes + gResetLength, cap, n);
  gResetLength += n;
}

void ArmTerminalRestore() {
  static bool hooked = false;
  gResetLength = 0;
  AddResetCapability("sgr0");
  AddResetCapability("cnorm");
  AddResetCapability("rmcup");
  if (!hooked) {
    hooked = true;
    std::atexit(RestoreTerminalNow);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = OnFatalSignal;
      sigemptyset(&action.sa_mask);
      sigaction(kFatalSignals[i], &action, &gPreviousActions[i]);
    }
  }
}

int64_t MonotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

std::optional<NamedKey> NamedOfCurses(wint_t code) {
  if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(12)))
    return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (code - KEY_F(1)));
  switch (code) {
    case KEY_UP:
      return NamedKey::kUp;
    case KEY_DOWN:
      return NamedKey::kDown;
    case KEY_LEFT:
      return NamedKey::kLeft;
    case KEY_RIGHT:
      return NamedKey::kRight;
    case KEY_HOME:
    case KEY_A1:
      return NamedKey::kHome;
    case KEY_END:
    case KEY_C1:
      return NamedKey::kEnd;
    case KEY_PPAGE:
    case KEY_A3:
      return NamedKey::kPageUp;
    case KEY_NPAGE:
    case KEY_C3:
      return NamedKey::kPageDown;
    case KEY_IC:
      return NamedKey::kInsert;
    case KEY_DC:
      return NamedKey::kDelete;
    case KEY_BTAB:
      return NamedKey::kBackTab;
    case KEY_ENTER:
      return NamedKey::kEnter;
    case KEY_BACKSPACE:
      return NamedKey::kBackspace;
    default:
      return std::nullopt;
  }
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) in curses'.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalConsole final : public LocalConsole {
 public:
  static std::unique_ptr<LocalConsole> Create() {
    std::setlocale(LC_ALL, "");
    termios shell{};
    if (tcgetattr(STDIN_FILENO, &shell) != 0) return nullptr;
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return nullptr;
    set_term(screen);
    gShellModes = shell;
    auto console = std::unique_ptr<TerminalConsole>(new TerminalConsole(screen));
    ArmTerminalRestore();
    gConsoleActive = 1;
    return console;
  }

  ~TerminalConsole() override {
    if (!suspended_) endwin();
    gConsoleActive = 0;
    delscreen(screen_);
  }

  void Paint(const CellBuffer& screen) override {
    wanted_ = screen;
    haveWanted_ = true;
    if (!suspended_) Draw(!shownValid_);
  }

  std::optional<LocalKey> PollKey() override {
    if (suspended_) return std::nullopt;
    const int64_t now = MonotonicMillis();
    wint_t wc = 0;
    // Take everything the terminal library holds, so that poll() on stdin is a
    // true sign of new keys.
    for (int i = 0; i < 64; ++i) {
      int r = get_wch(&wc);
      if (r == ERR) {
        if (i == 0) NoteHangUp();
        break;
      }
      if (r == KEY_CODE_YES) {
        if (wc == KEY_RESIZE) {
          clear();
          shownValid_ = false;
          if (haveWanted_) Draw(true);
        } else if (auto named = NamedOfCurses(wc)) {
          decoder_.Named(*named, now);
        }
      } else {
        decoder_.Char(static_cast<char32_t>(wc), now);
      }
    }
    return decoder_.Next(now);
  }

  int WaitFd() const override { return suspended_ || hungUp_ ? -1 : STDIN_FILENO; }

  int HeldKeyMillis() const override {
    const int64_t by = decoder_.DecideBy();
    if (by < 0 || suspended_) return -1;
    return static_cast<int>(
        std::clamp<int64_t>(by - MonotonicMillis(), 0, KeyDecoder::kEscWindowMillis + 1));
  }

  void Suspend() override {
    if (suspended_) return;
    def_prog_mode();
    endwin();
    suspended_ = true;
    gConsoleActive = 0;
  }

  void Resume() override {
    if (!suspended_) return;
    reset_prog_mode();
    suspended_ = false;
    gConsoleActive = 1;
    // The shell has written over the screen.
    clearok(curscr, TRUE);
    shownValid_ = false;
    if (haveWanted_) {
      Draw(true);
    } else {
      refresh();
    }
  }

  bool Headless() const override { return false; }

 private:
  // A terminal that hung up without a SIGHUP (no controlling terminal) stays
  // readable for ever; waiting on it then would spin, so it is no longer waited on.
  void NoteHangUp() {
    if (hungUp_) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      hungUp_ = true;
    }
  }
  bool hungUp_ = false;

  explicit TerminalConsole(SCREEN* screen) : screen_(screen), decoder_(!IsUtf8Locale()) {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    set_escdelay(25);
    curs_set(1);
    SetUpColours();
    clear();
  }

  static bool IsUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }

  void SetUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    // Colour pair 0 is the PC's white on black, whatever the terminal's own
    // default is.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
          init_pair(static_cast<short>(1 + bg * 16 + fg),
                    static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0)),
                    kCursesColour[bg]);
        }
      }
      colourMode_ = ColourMode::kSixteen;
    } else if (COLOR_PAIRS >= 64) {
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 8; ++fg) {
          short pair = NarrowPair(fg, bg);
          if (pair != 0) init_pair(pair, kCursesColour[fg], kCursesColour[bg]);
        }
      }
      colourMode_ = ColourMode::kEight;
    }
  }

  // 64 combinations in pairs 0-63 with white on black on pair 0, which a terminal
  // of 64 pairs cannot redefine.
  static short NarrowPair(int fg, int bg) { return static_cast<short>((bg * 8 + fg) ^ 7); }

  void Look(uint8_t attr, attr_t& a, short& pair) const {
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    a = (attr & 0x80) ? A_BLINK : A_NORMAL;
    switch (colourMode_) {
      case ColourMode::kSixteen:
        pair = static_cast<short>(1 + bg * 16 + fg);
        break;
      case ColourMode::kEight:
        pair = NarrowPair(fg & 7, bg);
        if (fg >= 8) a |= A_BOLD;
        break;
      case ColourMode::kNone:
        pair = 0;
        if (fg >= 8) a |= A_BOLD;
        if (bg != 0) a |= A_REVERSE;
        break;
    }
  }

  void Draw(bool all) {
    const int rows = std::min(LINES, kScreenRowsMax);
    const int cols = std::min(COLS, kScreenCols);
    bool changed = all;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) {
        const Cell& cell = wanted_.At(r, c);
        if (!all && cell == shown_.At(r, c)) continue;
        attr_t a = A_NORMAL;
        short pair = 0;
        Look(cell.attr, a, pair);
        wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
        cchar_t cc{};
        setcchar(&cc, text, a, pair, nullptr);
        // The bottom-right cell reports ERR (the cursor cannot move past it) but is drawn.
        mvadd_wch(r - 1, c - 1, &cc);
        changed = true;
      }
    }
    const int cursorRow = std::clamp(wanted_.cursorRow, 1, std::max(rows, 1));
    const int cursorCol = std::clamp(wanted_.cursorCol, 1, std::max(cols, 1));
    if (changed || cursorRow != shownCursorRow_ || cursorCol != shownCursorCol_) {
      move(cursorRow - 1, cursorCol - 1);
      refresh();
      shownCursorRow_ = cursorRow;
      shownCursorCol_ = cursorCol;
    }
    shown_ = wanted_;
    shownValid_ = true;
  }

  enum class ColourMode : uint8_t { kNone, kEight, kSixteen };

  SCREEN* screen_;
  KeyDecoder decoder_;
  ColourMode colourMode_ = ColourMode::kNone;
  bool suspended_ = false;
  CellBuffer wanted_;
  bool haveWanted_ = false;
  CellBuffer shown_;
  bool shownValid_ = false;
  int shownCursorRow_ = 0, shownCursorCol_ = 0;
};

}  // namespace

std::unique_ptr<LocalConsole> MakeConsole(bool callerOnStdio) {
  const char* term = std::getenv("TERM");
  if (!callerOnStdio && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term != nullptr &&
      *term != '\0' && std::strcmp(term, "dumb") != 0) {
    if (auto console = TerminalConsole::Create()) return console;
  }
  return std::make_unique<HeadlessConsole>();
}

}  // namespace doorkit
