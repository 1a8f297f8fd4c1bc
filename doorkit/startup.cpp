// Program start: configuration, drop file, the kit's tables, InitDoor.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/base/fexist.h"
#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/caller_options.h"
#include "doorkit/dropfiles/door32.h"
#include "doorkit/startup.h"

namespace doorkit {

namespace {

constexpr char kCrLf[] = "\r\n";
// A configuration or drop file is a few hundred bytes; a sysop who points the
// door at something else must not make it read without end.
constexpr std::streamsize kMostBytesRead = 1 << 20;

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(kMostBytesRead, '\0');
  in.read(bytes.data(), kMostBytesRead);
  if (in.bad()) return false;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

// A bare name is looked for in the program directory (exact name first, then
// ignoring case); a name with "/" is a path of its own.
std::string ConfigPath(const std::string& name, const std::string& programDir) {
  if (name.find('/') != std::string::npos) return ResolvePathCaseInsensitive(name);
  return ResolveCaseInsensitive(programDir, name);
}

// The caller may read start-up errors (a BBS gives the door his line as
// standard output): they name files, never the server's paths; the sysop's
// standard error has the paths.
[[noreturn]] void StartupFailure(Door& door, const std::string& line,
                                 const std::string& forSysop = {}) {
  // Names from the configuration file may hold any byte: none of them may
  // clear or recolour the caller's screen or the sysop's terminal.
  door.ShowStartupError(CleanText(line), CleanText(forSysop.empty() ? line : forSysop));
  throw DoorExit{kExitStartupError};
}

std::string FileName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace

bool UsableNodeId(std::string_view id) {
  return IsClean(id) && id.find('/') == std::string_view::npos &&
         id.find("..") == std::string_view::npos;
}

CallerInfo LocalModeCaller() {
  CallerInfo c;
  c.dropFilePath = "No file Name";
  c.dropType = 0;
  c.irqOverride = 0;
  c.userName = "Unknown";
  c.location = "Nowhere";
  c.baudText = "0 BAUD,N,8,1";
  c.portText = "0";
  c.graphicsText = "1";
  c.minutesText = "20";
  c.securityText = "32768";
  return c;
}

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
  caller.dropType = -1;

  const std::string usage =
      "Usage: " + std::string(program.name) + " <configuration file name or path>";
  DoorOptions options;
  std::string rest, optionError;
  if (!SplitDoorCommandTail(commandTail, options, rest, optionError) ||
      !AddEnvironmentOptions(options, nullptr, optionError)) {
    StartupFailure(door, optionError + " " + usage);
  }
  const std::string configName = Trim(rest);
  if (configName.empty()) {
    StartupFailure(door, "No configuration file named. " + usage);
  }
  std::string configBytes;
  const std::string configPath = ConfigPath(configName, programDir);
  if (!ReadFileBytes(configPath, configBytes)) {
    std::string where =
        configName.find('/') == std::string::npos ? " not found in " + programDir : " not found";
    StartupFailure(door, "Configuration file " + FileName(configName) + " not found. " + usage,
                   "Configuration file " + configName + where + ". " + usage);
  }
  started.config = ParseConfig(configBytes);
  ConfigItems& config = started.config;
  if (!UsableNodeId(config.nodeId)) {
    const std::string rule =
        " is not usable in a file name: printable characters only, without \"/\" or \"..\".";
    const std::string id = "ERROR: the node identifier \"" + CleanText(config.nodeId) + "\" in ";
    StartupFailure(door, id + FileName(configName) + rule, id + configPath + rule);
  }
  if (config.faultyItem != 0) {
    const int n = config.faultyItem;
    const std::string what = "line " + NumText(n) + " (" + std::string(ConfigItemMeaning(n)) + ")" +
                             (n <= config.itemsRead ? " holds no number." : " is missing.");
    StartupFailure(door, "ERROR: " + FileName(configName) + ": " + what,
                   "ERROR: " + configPath + ": " + what);
  }
  if (config.gamesPerPerson > 15) config.gamesPerPerson = 15;

  if (config.dropFilePath.empty()) {
    caller = LocalModeCaller();
  } else {
    // An unknown name and a missing file are different mistakes with different
    // cures: the first is in the configuration, the second in the BBS's set-up.
    const std::string name = FileName(config.dropFileAsWritten);
    caller.dropType = DecideDropType(config.dropFilePath);
    if (caller.dropType < 1 || caller.dropType > kDoor32Type) {
      const std::string what =
          " is not a drop-file name the door knows (BBS type not recognized): "
          "DOOR32.SYS, DOOR.SYS, DORINFO*.DEF, INFO.BBS, CALLINFO.BBS, SFDOORS.DAT, "
          "CHAIN.TXT, PCBOARD.SYS or DOBBS.BAT.";
      StartupFailure(door, "ERROR: " + name + what, "ERROR: " + config.dropFileAsWritten + what);
    }
    const std::string path = ResolvePathCaseInsensitive(config.dropFileAsWritten);
    std::string bytes;
    if (!FEXIST(path)) {
      StartupFailure(door, "ERROR: " + name + " not found.",
                     "ERROR: " + config.dropFileAsWritten + " not found.");
    }
    if (!ReadFileBytes(path, bytes)) {
      StartupFailure(door, "ERROR: " + name + " cannot be read.",
                     "ERROR: " + path + " cannot be read.");
    }
    std::string error;
    std::optional<CallerInfo> read = ReadDropFile(caller.dropType, bytes, &error);
    if (!read) {
      StartupFailure(door, "ERROR: " + FileName(path) + ": " + error + ".",
                     "ERROR: " + path + ": " + error + ".");
    }
    const int16_t type = caller.dropType;
    caller = *read;
    caller.dropType = type;
    caller.dropFilePath = path;
    caller.irqOverride = config.irqOverride;
    ApplyDropFileOptions(caller, options);
  }

  // The drop file is outside text: what it says goes on other callers' screens
  // (the lists, the messages, the bulletins) and the sysop's status line.
  door.SetShellAllowed(options.sysopShell);
  caller.userName = CleanText(ProperCase(caller.userName));
  if (!options.leagueTag.empty()) {
    caller.userName = CleanText(LeagueName(caller.userName, options.leagueTag));
  }
  caller.location = CleanText(caller.location);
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
