// Program start: the call read, the kit's tables, InitDoor, the first screen.
#include "doorkit/startup.h"

#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include "doorkit/base/text_pieces.h"
#include "doorkit/caller_options.h"

namespace doorkit {

namespace {
constexpr char kCrLf[] = "\r\n";
}  // namespace

KitMessages DefaultKitMessages(const CallerInfo& caller) {
  const std::string crlf = kCrLf;
  KitMessages m;
  m[Msg::kChatEntered] = "\f" + crlf + crlf + "Sysop Chat Mode Entered...";
  m[Msg::kChatEndHint] = "\xfe ESC to End Chat Mode" + crlf;
  m[Msg::kChatHello] = crlf + "Hello " + caller.userName + ", this is the Sysop." + crlf;
  m[Msg::kChat4] = "";
  m[Msg::kChat5] = "";
  m[Msg::kChatEnded] = crlf + crlf + "Sysop Chat Mode Ended." + crlf;
  m[Msg::kIdleWarning] = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[Msg::kIdleHangUp] = crlf + "**** User inactivity timeout, Hanging Up...";
  m[Msg::kError] = "ERROR: ";
  m[Msg::kStopOrPause] = "\fPress S to Stop or P to Pause" + crlf;
  m[Msg::kPauseOnly] = "\fPress P to Pause" + crlf;
  m[Msg::kPauseKey] = "P";
  m[Msg::kStopKey] = "S";
  m[Msg::kHangingUp] = " Hanging Up...";
  m[Msg::kNoCarrier] = "No Carrier, Communication Lost.";
  m[Msg::kFileNotFound] = crlf + crlf + "Data file not found." + crlf;
  m[Msg::kReturningToBbs] = "  Returning to BBS...";
  m[Msg::kExceededField] = "Exceeded  ";
  m[Msg::kTimeExceeded] =
      crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
  m[Msg::kMorePrompt] = "More Y/n? ";
  m[Msg::kYesKey] = "Y";
  m[Msg::kNoKey] = "N";
  m[Msg::kMoreErase] = std::string(12, '\b');
  // No multitasker under Linux: the name for "any other code".
  m[Msg::kStatusText] =
      std::string(" Brastow, Inc.   [F1]=Exit  [F2]=Hang Up  [F10]=Chat             ") + " (DOS)";
  m[Msg::kPausedField] = " Paused   ";
  m[Msg::kShellNotice] = crlf + "The Sysop has shelled to DOS...";
  m[Msg::kShellLocal] = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
  m[Msg::kShellReturned] = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[Msg::kTimeWarning] = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
  m[Msg::kUserName] = caller.userName;
  m[Msg::kLocation] = caller.location;
  m[Msg::kBaudText] = caller.baudText;
  m[Msg::kPortText] = caller.portText;
  m[Msg::kGraphicsText] = caller.graphicsText;
  m[Msg::kMinutesText] = caller.minutesText;
  m[Msg::kLocalMode] = "Local Mode";
  m[Msg::kMinutesSuffix] = " Min. ";
  return m;
}

KitOptions DefaultKitOptions() {
  struct Default {
    Opt option;
    int16_t value;
  };
  // In table order, every entry once: checked below, so none falls back to 0 unseen.
  static constexpr Default kDefaults[] = {
      {Opt::kHangUpTicks, 55},       {Opt::kShowFilePauseSeconds, 15},
      {Opt::kIdleSeconds, 300},      {Opt::kNoCarrierTicks, 18},
      {Opt::kFileNotFoundTicks, 72}, {Opt::kScreenRows, 23},
      {Opt::kWatchCarrier, 1},       {Opt::kStatusColour, 48},
      {Opt::kClockRunning, 1},       {Opt::kUnused10, 0},
      {Opt::kShellCursorRow, 5},     {Opt::kSysopExitKeys, 0},
      {Opt::kWarningSeconds, 120},   {Opt::kSysopTimeKeys, 1},
      {Opt::kShellDone, 0},          {Opt::kNoChat, 0},
      {Opt::kStatusLine, 1},         {Opt::kSpeedColumn, 55},
      {Opt::kAvatarLocal, 1},        {Opt::kReleaseSlices, 0},
  };
  static_assert([] {
    if (std::size(kDefaults) != static_cast<size_t>(KitOptions::kLast)) return false;
    for (size_t i = 0; i < std::size(kDefaults); ++i) {
      if (static_cast<size_t>(kDefaults[i].option) != i + 1) return false;
    }
    return true;
  }());
  KitOptions options{};
  for (const Default& d : kDefaults) options[d.option] = d.value;
  return options;
}

StartedDoor StartDoor(Door& door, std::string_view commandTail, const DoorProgram& program,
                      const std::string& programDir) {
  StartedDoor started;
  started.programName = program.name;
  CallerInfo& caller = started.caller;

  std::variant<StartedCall, StartupError> read = ReadCall(commandTail, program.name, programDir);
  if (const auto* error = std::get_if<StartupError>(&read)) {
    door.ShowStartupError(error->forCaller, error->forSysop);
    throw DoorExit{kExitStartupError};
  }
  StartedCall& call = std::get<StartedCall>(read);
  started.config = std::move(call.config);
  caller = std::move(call.caller);
  const DoorOptions& options = call.options;

  door.SetShellAllowed(options.sysopShell);
  door.SetCallerLine(ChooseCallerLine(caller, options, nullptr));

  // The F1/F2 traps live in the kit and are armed from InitDoor on.
  int portMode = 0;
  // The program's own status line from the first paint on: the kit's default
  // (with a chat key that every program switches off) would flash by first.
  KitMessages messages = DefaultKitMessages(caller);
  messages[Msg::kStatusText] =
      std::string(program.statusText) + Door::MultitaskerName(door.MultitaskerKind());
  door.InitDoor(messages, DefaultKitOptions(), portMode, 2, caller.irqOverride);
  door.SetOption(Opt::kNoChat, 1);
  door.SetOption(Opt::kStatusColour, 64);
  if (door.MultitaskerKind() == 1) door.ReleaseTimeSlice();

  if (program.needsAnsi && door.GraphicsMode() == 0) {
    door.ClearScreen();
    door.GotoXY(1, 1);
    door.PrintText("Sorry, you need ANSI capabilities to run this door.");
    while (door.WaitKey() != "\r") {
    }
    door.ExitDoor();
  }

  const std::string multitasker = Door::MultitaskerName(door.MultitaskerKind());
  if (program.start == StartScreen::kCleared) {
    door.ClearScreen();
    door.SetMessage(Msg::kUserName, TrimRight(caller.userName) + " of " + caller.location);
  }
  door.SetMessage(Msg::kStatusText, std::string(program.statusText) + multitasker);
  return started;
}

}  // namespace doorkit
