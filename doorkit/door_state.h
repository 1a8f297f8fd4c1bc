// The kit's state behind Door: one per program run.
#pragma once

#include "doorkit/call_hand_over.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/door.h"

namespace doorkit {

// The integer at the start of a text as the kit reads its numeric messages:
// number_rule::kKitField: leading blanks skipped, an optional "-", decimal digits
// up to the first other character; no digits give 0.
int32_t LeadingInt(std::string_view text);

inline constexpr std::string_view kAnsiFg[8] = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
inline constexpr std::string_view kAnsiBg[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                                "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};
inline constexpr std::string_view kAnsiBright = "\x1b[1m";
inline constexpr std::string_view kAnsiReset = "\x1b[0m";

inline constexpr char kBell = 7;
inline constexpr std::string_view kNewLine = "\r\n";
inline constexpr std::string_view kErase = "\b \b";
inline constexpr char kFormFeed = 12;

// ReleaseTimeSlice gives the processor back for this long; it ends at once when
// the caller or the keyboard sends something, so keys are not delayed.
inline constexpr int kSliceMillis = 10;
// The longest single sleep of a wait: deadlines are computed from the local
// clock, which may be set while the door sleeps.
inline constexpr int64_t kMaxWaitMillis = 60'000;
// The local console is painted at most this often while output streams.
inline constexpr int kPaintMillis = 40;
// Output the caller's line has not taken yet is held up to this much; beyond it
// the program waits for the line, with the call's supervision going on.
inline constexpr size_t kOutputBufferBytes = 16384;
// A line that takes nothing of what is waiting for this long has lost its
// caller (a terminal that stopped reading would otherwise hold the node).
inline constexpr int64_t kStalledLineMillis = 60'000;
// What is still waiting gets this long to go before the program is replaced.
inline constexpr int kExecDrainMillis = 2000;

// A redraw being drawn: the caller's screen as the drawing leaves it, and the
// drawing's own bytes.
struct Redrawing {
  explicit Redrawing(const LocalScreen& caller) : screen(caller) {}
  LocalScreen screen;
  std::string bytes;
  bool cleared = false;
};

struct Door::State {
  explicit State(Platform p)
      : platform(std::move(p)), clock(platform.clock ? platform.clock : &SystemClock()) {}

  // What every part of the kit uses.
  Platform platform;
  Clock* clock;
  KitMessages msgs{};
  KitOptions opts{};
  std::unique_ptr<Port> port;
  std::unique_ptr<LocalConsole> console;
  bool consoleSuspended = false;
  // The caller's screen, all 25 rows of it.
  LocalScreen screen;
  bool initialised = false;
  int graphics = 0;
  bool local = true;
  int screenRows = 23;
  bool ending = false;
  bool shutDown = false;
  std::string startupError;

  // The status line is drawn when it is switched on and the door's rows leave
  // room for it below.
  bool StatusLineShown() const { return opts[Opt::kStatusLine] == 1 && screenRows <= 24; }
  // The sysop's keyboard to wake a wait: -1 without a console or while a shell has it.
  int ConsoleWaitFd() const { return console && !consoleSuspended ? console->WaitFd() : -1; }

  // The caller's line as start-up chose it and InitDoor opened it (door.cpp).
  struct Line {
    CallerLine callerLine;
    int portState = -1;
    int portNumber = 0;
    bool portOpened = false;
    bool portReleased = false;  // given back for an exec that may still fail
  } line;

  // The call beyond this program (door.cpp): who had it before, who marks its end.
  struct Call {
    // What the program before this one handed over with the call, if it did.
    std::optional<CallHandOver> handedOver;
    std::string node;     // the node whose end-of-call mark this program owns
    int presenceFd = -1;  // the node's presence lock, carried with an exec
    std::vector<std::function<void()>> endActions;
  } call;

  // Keys from the keyboard and the line, and the caller's idleness (door_input.cpp).
  struct Input {
    // Local keys as the programs get them: one character, or NUL + scan.
    std::deque<std::string> localKeys;
    std::deque<LocalKey> altKeys;
    // One byte read ahead from the port, so that the LF or NUL of a CR LF / CR NUL
    // pair can be dropped before anybody sees it.
    std::optional<int> peeked;
    bool afterCr = false;
    // Set while a loop repeats checks right after a poll of the console: the
    // console is not asked again until the loop has waited.
    bool consoleJustPolled = false;
    int32_t idleStart = 0;  // kit seconds (ticks / 18)
    int idleTimeout = 300;
  } input;

  // What goes to the caller: redraws and the line's pace (door_output.cpp, and
  // the drain in door_wait.cpp).
  struct Output {
    // The caller's screen is the local screen: true from a clear the door sent
    // until something may have put them apart.
    bool callerScreenKnown = false;
    int redrawDepth = 0;
    std::unique_ptr<Redrawing> redraw;
    // The redraw waits for the Enter of the next input line.
    bool redrawAtEnter = false;
    // Since when (milliseconds of the day) the line has taken nothing of the
    // output waiting for it; -1 while nothing waits or it is taking it.
    int64_t lineStalledSince = -1;
    bool draining = false;  // output waits for the line: nested output only queues
    // A redraw ended by its scope's destructor: output beyond the buffer stays
    // queued instead of being waited for, since the supervision that wait serves
    // may end the call, and no exception may leave a destructor. The next wait or
    // output serves it.
    bool queueOnly = false;
  } output;

  // The call's time (door_supervision.cpp).
  struct Time {
    CallTime call;
    bool twoMinuteWarned = false;
  } time;

  // The status line, drawn over the rows marked in `rows` on the sysop's
  // console only (door_supervision.cpp).
  struct Status {
    CellBuffer cells;
    std::array<bool, kScreenRowsMax + 1> rows{};
    std::string clockField;  // what the status line's clock shows now
  } status;

  // The sysop's shell and chat (door_chat.cpp).
  struct Sysop {
    bool shellAllowed = false;
    bool shellReturned = false;  // since the program last asked
    int shellRuns = 0;
    bool inShell = false;
    bool inChat = false;
    bool chatWanted = false;  // asked for while a redraw was drawn
  } sysop;

  // The painting of the sysop's console (door.cpp).
  struct Paint {
    bool dirty = false;
    int64_t lastMillis = -1000000;
  } paint;

  // Files whose changes wake the waits (door_wait.cpp).
  std::unique_ptr<FileWatch> watch;
  bool watchMade = false;
};

}  // namespace doorkit
