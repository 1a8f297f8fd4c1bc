#include "doorkit/dropfiles/read_call.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "doorkit/base/fexist.h"
#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/dropfiles/door32.h"

namespace doorkit {

namespace {

// A configuration or drop file is a few hundred bytes; a sysop who points the
// door at something else must not make it read without end.
constexpr std::streamsize kMostBytesRead = 1 << 20;

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::streamsize most = std::min<std::streamsize>(kMostBytesRead, st.st_size);
  bytes.assign(static_cast<size_t>(most), '\0');
  in.read(bytes.data(), most);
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

// Names from the configuration file may hold any byte: none of them may clear
// or recolour the caller's screen or the sysop's terminal.
StartupError Failure(const std::string& line, const std::string& forSysop = {}) {
  return {CleanText(line), CleanText(forSysop.empty() ? line : forSysop)};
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

std::variant<StartedCall, StartupError> ReadCall(std::string_view commandTail,
                                                 std::string_view programName,
                                                 const std::string& programDir,
                                                 const char* (*getenv)(const char*)) {
  StartedCall call;
  CallerInfo& caller = call.caller;
  DoorOptions& options = call.options;
  caller.dropType = -1;

  const std::string usage =
      "Usage: " + std::string(programName) + " <configuration file name or path>";
  std::string rest, optionError;
  if (!SplitDoorCommandTail(commandTail, options, rest, optionError) ||
      !AddEnvironmentOptions(options, getenv, optionError)) {
    return Failure(optionError + " " + usage);
  }
  const std::string configName = Trim(rest);
  if (configName.empty()) {
    return Failure("No configuration file named. " + usage);
  }
  std::string configBytes;
  const std::string configPath = ConfigPath(configName, programDir);
  if (!ReadFileBytes(configPath, configBytes)) {
    std::string where =
        configName.find('/') == std::string::npos ? " not found in " + programDir : " not found";
    return Failure("Configuration file " + FileName(configName) + " not found. " + usage,
                   "Configuration file " + configName + where + ". " + usage);
  }
  call.config = ParseConfig(configBytes);
  ConfigItems& config = call.config;
  if (!UsableNodeId(config.nodeId)) {
    const std::string rule =
        " is not usable in a file name: printable characters only, without \"/\" or \"..\".";
    const std::string id = "ERROR: the node identifier \"" + CleanText(config.nodeId) + "\" in ";
    return Failure(id + FileName(configName) + rule, id + configPath + rule);
  }
  if (config.faultyItem != 0) {
    const int n = config.faultyItem;
    const std::string what = "line " + NumText(n) + " (" + std::string(ConfigItemMeaning(n)) + ")" +
                             (n <= config.itemsRead ? " holds no number." : " is missing.");
    return Failure("ERROR: " + FileName(configName) + ": " + what,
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
      return Failure("ERROR: " + name + what, "ERROR: " + config.dropFileAsWritten + what);
    }
    const std::string path = ResolvePathCaseInsensitive(config.dropFileAsWritten);
    std::string bytes;
    if (!FEXIST(path)) {
      return Failure("ERROR: " + name + " not found.",
                     "ERROR: " + config.dropFileAsWritten + " not found.");
    }
    if (!ReadFileBytes(path, bytes)) {
      return Failure("ERROR: " + name + " cannot be read.", "ERROR: " + path + " cannot be read.");
    }
    std::string error;
    std::optional<CallerInfo> read = ReadDropFile(caller.dropType, bytes, &error);
    if (!read) {
      return Failure("ERROR: " + FileName(path) + ": " + error + ".",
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
  caller.userName = CleanText(ProperCase(caller.userName));
  if (!options.leagueTag.empty()) {
    caller.userName = CleanText(LeagueName(caller.userName, options.leagueTag));
  }
  caller.location = CleanText(caller.location);
  return call;
}

}  // namespace doorkit
