// Output to the caller and the local screen, and the codes of the three
// graphics modes.
#include <algorithm>
#include <string>
#include <vector>

#include "doorkit/base/fexist.h"
#include "doorkit/base/text_lines.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "doorkit/door_state.h"
#include "doorkit/terminal/line_safe.h"
#include "doorkit/terminal/screen_diff.h"

namespace doorkit {

namespace {

// A CR that ends the file without an LF is shown as it is.
std::vector<std::string> ReadTextLines(const std::string& path, bool& ok) {
  std::vector<std::string> lines;
  ok = false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return lines;
  ok = true;
  std::string data;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  for (std::string_view line : SplitLines(data, FinalCr::kKept)) lines.emplace_back(line);
  return lines;
}

// Columns a prompt takes on the screen: its printable bytes, escape sequences not
// counted.
int PrintedWidth(std::string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      for (i += 2; i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e); ++i) {
      }
    } else if (b >= 0x20) {
      ++width;
    }
  }
  return width;
}

constexpr std::string_view kHome = "\x1b[H";

}  // namespace

void Door::PrintText(std::string_view text) {
  State& s = *s_;
  if (s.output.redraw) {
    s.output.redraw->bytes += text;
    s.output.redraw->screen.Feed(text);
  } else {
    ShowBoth(text);
  }
  UpdateStatus(0);
}

std::string Door::ForTheLine(std::string_view text) const {
  const State& s = *s_;
  // Only a local screen that decodes AVATAR knows which LFs are arguments.
  if (s.graphics < 2 || !s.screen.AvatarLocal()) return std::string(text);
  return LineSafeAvatar(s.screen, text);
}

const LocalScreen& Door::Drawn() const {
  return s_->output.redraw ? s_->output.redraw->screen : s_->screen;
}

void Door::BeginRedraw(bool atEnter) {
  State& s = *s_;
  if (s.output.redrawDepth++ > 0) return;
  s.output.redrawAtEnter = atEnter;
  if (!atEnter) StartRedrawing();
}

void Door::StartRedrawing() {
  State& s = *s_;
  // Changes are drawn only where the local screen follows the caller's codes.
  if (s.graphics == 0 || (s.graphics >= 2 && !s.screen.AvatarLocal())) return;
  s.output.redraw = std::make_unique<Redrawing>(s.screen);
}

void Door::EndRedraw() {
  State& s = *s_;
  if (s.output.redrawDepth == 0 || --s.output.redrawDepth > 0) return;
  s.output.redrawAtEnter = false;
  FinishRedraw();
}

void Door::EndRedrawQueued() noexcept {
  State& s = *s_;
  const bool was = s.output.queueOnly;
  s.output.queueOnly = true;
  try {
    EndRedraw();
  } catch (...) {
    // Nothing on this path waits or ends the call; a failure of the drawing
    // itself leaves the caller's screen unknown, so the next screen is drawn whole.
    s.output.callerScreenKnown = false;
  }
  s.output.queueOnly = was;
}

void Door::FinishRedraw() {
  State& s = *s_;
  if (!s.output.redraw) return;
  const std::unique_ptr<Redrawing> r = std::move(s.output.redraw);
  // A call that is ending sends nothing more.
  if (s.ending) return;
  const ScreenCodes codes = s.graphics >= 2 ? ScreenCodes::kAvatar : ScreenCodes::kAnsi;
  std::string best = ForTheLine(r->bytes);
  auto consider = [&](std::optional<std::string> bytes) {
    if (bytes && bytes->size() < best.size()) best = std::move(*bytes);
  };
  if (s.output.callerScreenKnown) consider(EncodeChanges(s.screen, r->screen, codes));
  if (r->cleared) consider(EncodeFromClear(s.screen, r->screen, codes));
  if (r->cleared) s.output.callerScreenKnown = true;
  // Already as the line needs it.
  SendRemote(best);
  ShowLocal(best);
}

void Door::ForgetCallerScreen() { s_->output.callerScreenKnown = false; }

void Door::PrintLine(std::string_view text) {
  std::string line(text);
  line += kNewLine;
  PrintText(line);
}

void Door::PrintNewLines(int count) {
  for (int i = 0; i < count; ++i) PrintText(kNewLine);
}

void Door::SendRemote(std::string_view text) {
  State& s = *s_;
  if (s.local || !s.port || text.empty()) return;
  s.port->Send(text);
  if (s.port->Pending() > kOutputBufferBytes) DrainOutput();
}

void Door::ShowLocal(std::string_view text) {
  if (text.empty()) return;
  s_->screen.Feed(text);
  MarkDirty();
  MaybePaint();
}

// Caller and local screen, without a status update (used by the supervision
// itself, which must not call back into it).
void Door::ShowBoth(std::string_view text) {
  const std::string sent = ForTheLine(text);
  SendRemote(sent);
  ShowLocal(sent);
}

void Door::GotoXY(int row, int col) {
  State& s = *s_;
  if (s.graphics >= 2) {
    PrintText(AvatarGoto(row, col));
  } else if (s.graphics == 1) {
    PrintText("\x1b[" + NumText(row) + ";" + NumText(col) + "H");
  } else {
    int down = row - Drawn().Row();
    if (down > 0) PrintNewLines(down);
    int blanks = col - Drawn().Col() + 1;
    if (blanks > 0) PrintText(std::string(static_cast<size_t>(blanks), ' '));
  }
}

std::string Door::ColorCode(Colour fgColour, Colour bgColour) const {
  const State& s = *s_;
  const int attr = Drawn().Attr();
  if (s.graphics >= 2) {
    const int wanted = Attribute(fgColour, bgColour);
    // The code may be printed after other colours: it must not lean on this one.
    return wanted != attr ? AvatarAttr(static_cast<uint8_t>(wanted)) : std::string();
  }
  if (s.graphics != 1) return {};
  const int fg = ColourNumber(fgColour);
  const int bg = ColourNumber(bgColour);
  const int curFg = ColourNumber(Foreground(static_cast<uint8_t>(attr)));
  const int curBg = ColourNumber(Background(static_cast<uint8_t>(attr)));
  std::string out;
  bool reset = false;
  if (fg != curFg) {
    if (curFg < kFirstBright && fg >= kFirstBright) {
      out += kAnsiBright;
    } else if (curFg >= kFirstBright && fg < kFirstBright) {
      out += kAnsiReset;
      reset = true;
    }
    out += kAnsiFg[fg % kFirstBright];
  }
  // A reset also clears the caller's background, so a coloured one is sent again.
  const int bgIndex = bg % kFirstBright;
  if (bg != curBg || (reset && bgIndex != 0)) out += kAnsiBg[bgIndex];
  return out;
}

void Door::SetColor(Colour fg, Colour bg) {
  std::string code = ColorCode(fg, bg);
  if (!code.empty()) PrintText(code);
}

void Door::ClearScreen() {
  State& s = *s_;
  if (s.graphics == 1) {
    // Terminals of the xterm kind leave the cursor where it was on a clear.
    PrintText("\x1b[0m\x1b[2J" + std::string(kHome));
  } else {
    PrintText(std::string(1, kFormFeed));
  }
  if (s.output.redraw) {
    s.output.redraw->cleared = true;
  } else if (s.graphics != 0) {
    s.output.callerScreenKnown = true;
  }
  UpdateStatus(0);
  UpdateStatus(1);
}

std::string Door::CenterText(std::string_view text) const {
  const State& s = *s_;
  const int n = (80 - static_cast<int>(text.size())) / 2;
  std::string out;
  if (s.graphics >= 2) {
    if (n >= 1) out = AvatarGoto(Drawn().Row(), n);
  } else if (s.graphics == 1) {
    // A count of 0 would still move one column on a real terminal.
    if (n - 1 > 0) out = "\x1b[" + NumText(n - 1) + "C";
  } else {
    out = "\r" + std::string(static_cast<size_t>(std::max(n, 0)), ' ');
  }
  out += text;
  return out;
}

void Door::ClearPage() {
  State& s = *s_;
  // A form feed is a clear only on AVATAR and plain terminals; the xterm kind
  // takes it as a line feed.
  PrintText(s.graphics == 1 ? "\x1b[2J" + std::string(kHome) : std::string(1, kFormFeed));
  UpdateStatus(1);
}

std::string Door::HomingClears(std::string_view text) const {
  if (s_->graphics != 1) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kFormFeed) {
      out += "\x1b[2J";
      out += kHome;
      continue;
    }
    out += text[i];
    if (text[i] != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') continue;
    // A whole sequence; ESC [ 2 J (the clear of ANSI-BBS terminals) gets its home.
    size_t end = i + 2;
    while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
    if (end >= text.size()) continue;
    const std::string_view seq = text.substr(i, end - i + 1);
    out.append(seq.substr(1));
    i = end;
    if (seq == "\x1b[2J") out += kHome;
  }
  return out;
}

void Door::EraseChars(int count) {
  for (int i = 0; i < count; ++i) PrintText(kErase);
}

void Door::Beep() { SendRemote(std::string(1, kBell)); }

bool Door::PagePause() {
  State& s = *s_;
  const char yes = s.msgs[Msg::kYesKey].empty() ? 'Y' : Upper(s.msgs[Msg::kYesKey][0]);
  const char no = s.msgs[Msg::kNoKey].empty() ? 'N' : Upper(s.msgs[Msg::kNoKey][0]);
  PrintText(s.msgs[Msg::kMorePrompt]);
  char answer = 0;
  for (;;) {
    std::string key = WaitKey();
    char c = Upper(key[0]);
    if (c == yes || c == no || c == '\r') {
      answer = c;
      break;
    }
  }
  if (answer != '\r') PrintText(std::string(1, answer));
  // Back over exactly what was written: one more would wrap to the row above
  // on terminals with reverse wrap.
  const int width = PrintedWidth(s.msgs[Msg::kMorePrompt]) + (answer != '\r' ? 1 : 0);
  const std::string back(static_cast<size_t>(width), '\b');
  PrintText(back);
  if (answer == no) {
    PrintText(std::string(static_cast<size_t>(width), ' ') + back);
    return false;
  }
  // Each page starts at the top: scrolled on, the caller's screen would show the
  // page on other rows than the door's window, and the next prompt would sit
  // below the window, under the sysop's status line.
  ClearPage();
  return true;
}

void Door::ShowFile(const std::string& path, int pauseFlag) {
  State& s = *s_;
  // The file goes out raw: what the caller's terminal makes of it is not known.
  FinishRedraw();
  ForgetCallerScreen();
  std::string actual = FEXIST(path) ? path : ResolvePathCaseInsensitive(path);
  bool ok = false;
  std::vector<std::string> lines;
  if (FEXIST(actual)) lines = ReadTextLines(actual, ok);
  if (!ok) {
    PrintLine(s.msgs[Msg::kFileNotFound]);
    WaitTicks(s.opts[Opt::kFileNotFoundTicks], false);
    return;
  }
  PrintLine(HomingClears(pauseFlag == 1 ? s.msgs[Msg::kPauseOnly] : s.msgs[Msg::kStopOrPause]));
  const char pauseKey = s.msgs[Msg::kPauseKey].empty() ? 'P' : Upper(s.msgs[Msg::kPauseKey][0]);
  const char stopKey = s.msgs[Msg::kStopKey].empty() ? 'S' : Upper(s.msgs[Msg::kStopKey][0]);
  int counter = 2;
  for (const std::string& line : lines) {
    ++counter;
    if (counter == s.opts[Opt::kScreenRows]) {
      counter = 1;
      if (!PagePause()) return;
    }
    PrintLine(HomingClears(line));
    if (KeyWaiting()) {
      std::string key = GetKey();
      char c = key.empty() ? 0 : Upper(key[0]);
      if (key.size() == 1 && c == pauseKey) {
        FlushInput();
        // The pause lasts until a key or the longest pause; it counts against
        // the caller's time like any other.
        const int32_t start = s.clock->Ticks();
        const int32_t most =
            static_cast<int32_t>(int64_t{s.opts[Opt::kShowFilePauseSeconds]} * 182 / 10);
        while (!KeyWaiting()) {
          int32_t passed = (s.clock->Ticks() - start + kTicksPerDay) % kTicksPerDay;
          if (passed >= most) break;
          UpdateStatus(0);
          WaitForActivity((int64_t{most - passed} * 86'400'000 + kTicksPerDay - 1) / kTicksPerDay);
        }
        FlushInput();
      } else if (key.size() == 1 && c == stopKey && pauseFlag == 0) {
        return;
      }
    }
  }
}

}  // namespace doorkit
