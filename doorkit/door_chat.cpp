// The sysop's chat with the caller, and the node's screen offered to watchers.
#include <string>

#include "doorkit/door.h"
#include "doorkit/door_state.h"
#include "doorkit/terminal/screen_diff.h"
#include "doorkit/watch_console.h"

namespace doorkit {

namespace {
constexpr char kEsc = 27;
constexpr Colour kSysopColour = Colour::kYellow;
constexpr Colour kCallerColour = Colour::kBrightCyan;
}  // namespace

std::string Door::OfferWatching(const WatchOffer& offer) {
  State& s = *s_;
  if (!s.console) return "no console";
  std::string error;
  s.console = MakeWatchedConsole(std::move(s.console), offer, &error);
  // The first paint gives the watchers their screen.
  MarkDirty();
  return error;
}

void Door::AnnounceHandOver() {
  State& s = *s_;
  if (s.console) s.console->HandingOver();
}

void Door::SysopChat() {
  State& s = *s_;
  if (s.sysop.inChat || s.ending || s.sysop.inShell) return;
  // A redraw half drawn is finished first: the chat starts at the next service.
  if (s.output.redrawDepth > 0) {
    s.sysop.chatWanted = true;
    return;
  }
  s.sysop.chatWanted = false;
  s.sysop.inChat = true;
  // The chat reads the keyboard itself, also when it began inside a turn of a
  // wait that has just asked it.
  struct Asking {
    bool& quiet;
    bool was;
    ~Asking() { quiet = was; }
  } asking{s.input.consoleJustPolled, s.input.consoleJustPolled};
  s.input.consoleJustPolled = false;
  const LocalScreen before = s.screen;
  const uint8_t attr = s.screen.Attr();
  if (s.console) s.console->ChatModeChanged(true);
  ClearScreen();
  std::string entered = s.msgs[Msg::kChatEntered];
  // The clear is the screen's own clear above, not a form feed.
  if (!entered.empty() && entered.front() == kFormFeed) entered.erase(0, 1);
  PrintText(entered);
  PrintText(s.msgs[Msg::kChatHello]);
  // The way out is the sysop's to know: on the status line, not the caller's screen.
  StatusMessage(s.msgs[Msg::kChatEndHint].substr(0, s.msgs[Msg::kChatEndHint].find('\r')));
  ResetIdleTimer();
  bool sysopTyping = false, callerTyping = false;
  for (;;) {
    WaitForActivity(-1);
    ExitIfHungUp();
    bool done = false;
    while (!s.input.localKeys.empty() && !done) {
      const std::string key = std::move(s.input.localKeys.front());
      s.input.localKeys.pop_front();
      if (key[0] == kEsc) {
        done = true;
      } else if (key[0] != 0) {
        if (!sysopTyping) SetColor(kSysopColour, Colour::kBlack);
        sysopTyping = true;
        callerTyping = false;
        ChatEcho(key[0]);
      }
    }
    if (done) break;
    while (PortByteWaiting()) {
      const char c = static_cast<char>(PortReadByte());
      if (!callerTyping) SetColor(kCallerColour, Colour::kBlack);
      callerTyping = true;
      sysopTyping = false;
      ChatEcho(c);
    }
  }
  SetColor(ColourFromNumber(attr & 15), ColourFromNumber((attr >> 4) & 7));
  PrintText(s.msgs[Msg::kChatEnded]);
  if (s.console) s.console->ChatModeChanged(false);
  UpdateStatus(1);
  // The caller's screen is drawn again as the program left it; a plain-text
  // caller's is the program's to draw again, as after the sysop's shell.
  const ScreenCodes codes = s.graphics >= 2 ? ScreenCodes::kAvatar : ScreenCodes::kAnsi;
  std::optional<std::string> again;
  if (s.graphics != 0 && (s.graphics < 2 || s.screen.AvatarLocal())) {
    again = EncodeFromClear(s.screen, before, codes);
  }
  if (again) {
    ShowBoth(*again);
  } else {
    ForgetCallerScreen();
    s.sysop.shellReturned = true;
  }
  ResetIdleTimer();
  s.sysop.inChat = false;
}

void Door::ChatEcho(char c) {
  State& s = *s_;
  ResetIdleTimer();
  const auto b = static_cast<unsigned char>(c);
  if (c == '\r') {
    PrintText(kNewLine);
  } else if (c == '\b' || b == 127) {
    if (s.screen.Col() > 1) EraseChars(1);
  } else if (b >= 32) {
    // A full line goes on at the next one, as a terminal's typist expects.
    if (s.screen.Col() >= kScreenCols) PrintText(kNewLine);
    PrintText(std::string(1, c));
  }
}

}  // namespace doorkit
