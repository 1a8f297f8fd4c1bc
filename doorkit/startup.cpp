// Program start: configuration, drop file, the kit's tables, InitDoor.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/base/fexist.h"
#include "doorkit/startup.h"

namespace doorkit {

namespace {

constexpr char kCrLf[] = "\r\n";
// A configuration or drop file is a few hundred bytes; a sysop who points the
// door at something else must not make it read without end.
constexpr std::streamsize kMostBytesRead = 1 << 20;

const char* ProgramName(Program program) {
  return program == Program::kQuintara ? "quintara" : "pcquin";
}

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

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// A bare name is looked for in the program directory (exact name first, then
// ignoring case); a name with "/" is a path of its own.
std::string ConfigPath(const std::string& name, const std::string& programDir) {
  if (name.find('/') != std::string::npos) return ResolvePathCaseInsensitive(name);
  return ResolveCaseInsensitive(programDir, name);
}

[[noreturn]] void StartupFailure(Door& door, const std::string& line) {
  door.ShowStartupError(line);
  throw DoorExit{0};
}

}  // namespace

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
  m[1] = "\f" + crlf + crlf + "Sysop Chat Mode Entered...";
  m[2] = "\xfe ESC to End Chat Mode" + crlf;
  m[3] = crlf + "Hello " + caller.userName + ", this is the Sysop." + crlf;
  m[4] = "";
  m[5] = "";
  m[6] = crlf + crlf + "Sysop Chat Mode Ended." + crlf;
  m[7] = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = crlf + "**** User inactivity timeout, Hanging Up...";
  m[9] = "ERROR: ";
  m[10] = "\fPress S to Stop or P to Pause" + crlf;
  m[11] = "\fPress P to Pause" + crlf;
  m[12] = "P";
  m[13] = "S";
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  m[16] = crlf + crlf + "Data file not found." + crlf;
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
  m[20] = "More Y/n? ";
  m[21] = "Y";
  m[22] = "N";
  m[23] = std::string(12, '\b');
  // No multitasker under Linux: the name for "any other code".
  m[24] = std::string(" Brastow, Inc.   [F1]=Exit  [F2]=Hang Up  [F10]=Chat             ") +
          " (DOS)";
  m[25] = " Paused   ";
  m[26] = crlf + "The Sysop has shelled to DOS...";
  m[27] = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
  m[28] = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
  m[30] = caller.userName;
  m[31] = caller.location;
  m[32] = caller.baudText;
  m[33] = caller.portText;
  m[34] = caller.graphicsText;
  m[35] = caller.minutesText;
  m[36] = "Local Mode";
  m[37] = " Min. ";
  return m;
}

KitOptions DefaultKitOptions() {
  return {0, 55, 15, 300, 18, 72, 23, 1, 48, 1, 0, 5, 0, 120, 1, 0, 0, 1, 55, 1, 0};
}

std::string StatusText(Program program) {
  return program == Program::kQuintara
             ? " Quintara Version 1.0        [F1]=Exit      [F2]=Hang Up               "
             : " Quintara v1.0   Zeldrik Module  [F1]=Exit      [F2]=Hang Up             ";
}

StartedDoor StartDoor(Door& door, std::string_view commandTail, Program program,
                      const std::string& programDir) {
  StartedDoor started;
  CallerInfo& caller = started.caller;
  caller.dropType = -1;
  bool readOk = false;

  const std::string usage =
      std::string("Usage: ") + ProgramName(program) + " <configuration file name or path>";
  const std::string configName = Trim(commandTail);
  if (configName.empty()) {
    StartupFailure(door, "No configuration file named. " + usage);
  }
  std::string configBytes;
  const std::string configPath = ConfigPath(configName, programDir);
  if (!ReadFileBytes(configPath, configBytes)) {
    std::string where = configName.find('/') == std::string::npos
                            ? " not found in " + programDir
                            : " not found";
    StartupFailure(door, "Configuration file " + configName + where + ". " + usage);
  }
  started.config = ParseConfig(configBytes);
  ConfigItems& config = started.config;
  if (config.gamesPerPerson > 15) config.gamesPerPerson = 15;

  if (config.dropFilePath.empty()) {
    caller = LocalModeCaller();
    readOk = true;
  } else {
    const std::string path = ResolvePathCaseInsensitive(config.dropFileAsWritten);
    std::string bytes;
    if (FEXIST(path)) {
      caller.dropType = DecideDropType(config.dropFilePath);
      if (caller.dropType >= 1 && caller.dropType <= 8 && ReadFileBytes(path, bytes)) {
        std::string error;
        std::optional<CallerInfo> read = ReadDropFile(caller.dropType, bytes, &error);
        if (!read) StartupFailure(door, "ERROR: " + path + ": " + error + ".");
        int16_t type = caller.dropType;
        caller = *read;
        caller.dropType = type;
        caller.dropFilePath = path;
        caller.irqOverride = config.irqOverride;
        readOk = true;
      }
    }
    if (!readOk) {
      StartupFailure(door, "ERROR: " + config.dropFileAsWritten +
                               " not found or BBS type not recognized.");
    }
  }

  caller.userName = ProperCase(caller.userName);

  // The F1/F2 traps live in the kit and are armed from InitDoor on.
  int portMode = 0;
  door.InitDoor(DefaultKitMessages(caller), DefaultKitOptions(), portMode, 2,
                caller.irqOverride);
  door.SetOption(16, 1);
  door.SetOption(8, 64);
  if (door.MultitaskerKind() == 1) door.ReleaseTimeSlice();

  if (program == Program::kQuintara && door.GraphicsMode() == 0) {
    door.ClearScreen();
    door.GotoXY(1, 1);
    door.PrintText("Sorry, you need ANSI capabilities to run this door.");
    while (door.WaitKey() != "\r") {
    }
    door.ExitDoor();
  }

  const std::string multitasker = Door::MultitaskerName(door.MultitaskerKind());
  if (program == Program::kQuintara) {
    door.ClearScreen();
    door.SetMessage(30, TrimRight(caller.userName) + " of " + caller.location);
  }
  door.SetMessage(24, StatusText(program) + multitasker);
  return started;
}

}  // namespace doorkit
