#include "doorkit/caller_options.h"

#include <algorithm>
#include <cstdlib>

#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "doorkit/dropfiles/door32.h"

namespace doorkit {

namespace {

constexpr std::string_view kCallerOption = "--caller=";
constexpr std::string_view kCharsetOption = "--charset=";
constexpr std::string_view kShellOption = "--sysop-shell";
constexpr std::string_view kNameOption = "--caller-name=";
constexpr std::string_view kTimeOption = "--time-left=";

bool IsDoorOption(std::string_view word) {
  DoorOptions scratch;
  return ParseDoorOption(word, scratch);
}

constexpr std::string_view kDoorSynopsis =
    "[--caller=stdio] [--charset=utf8|cp437|auto] [--caller-name=real|alias]\n"
    "       [--time-left=seconds|minutes] [--sysop-shell] CONFIGURATION-FILE";

constexpr std::string_view kDoorHelp =
    "The BBS starts the door with the node's configuration file: a name in the door\n"
    "directory (case ignored) or a path. The file names the node and its drop file.\n"
    "\n"
    "  --caller=stdio     the caller is on standard input/output even when the drop\n"
    "                     file names a local line (COM0, comm type 0); the same as\n"
    "                     QUINTARA_CALLER=stdio in the environment\n"
    "  --charset=NAME     the caller's character set: utf8, cp437, or auto (ask the\n"
    "                     terminal; the default on a socket or standard input/output,\n"
    "                     cp437 on a serial line); the same as QUINTARA_CHARSET=NAME\n"
    "  --caller-name=real|alias\n"
    "                     which name is the player where the drop file has both\n"
    "                     (DOOR.SYS lines 10/36, DOOR32.SYS lines 6/7, CHAIN.TXT\n"
    "                     lines 3/2); without it DOOR32.SYS gives the alias and the\n"
    "                     others the real name; QUINTARA_CALLER_NAME=real|alias\n"
    "  --time-left=seconds\n"
    "                     the drop file's time left is in seconds where its layout\n"
    "                     has minutes (WWIV's DOOR32.SYS and PCBOARD.SYS);\n"
    "                     QUINTARA_TIME_LEFT=seconds\n"
    "  --sysop-shell      Alt-J at the local keyboard starts a shell ($COMSPEC, else\n"
    "                     $SHELL); off without it, as whoever is on standard input\n"
    "                     holds the sysop's keys; the same as QUINTARA_SYSOP_SHELL=1\n"
    "  --watch[=NODE]     (quintara) watch a node's caller from a terminal: without\n"
    "                     NODE the nodes with a caller to choose from; the sysop\n"
    "                     keys act on that call, Esc or Q stops watching\n"
    "  --help             this text\n"
    "  --version          the program's version\n"
    "\n"
    "QUINTARA_COM<n> chooses the line of port n: a device (/dev/ttyS0) for a serial\n"
    "line, fd:N for an inherited descriptor carrying raw bytes, telnet:N for the\n"
    "caller's own telnet connection. Without it the caller is on standard\n"
    "input/output.\n";

const char* RealGetenv(const char* name) { return std::getenv(name); }

std::optional<CallerName> CallerNameNamed(std::string_view name) {
  if (name == "real") return CallerName::kReal;
  if (name == "alias") return CallerName::kAlias;
  return std::nullopt;
}

std::optional<bool> SecondsNamed(std::string_view name) {
  if (name == "seconds") return true;
  if (name == "minutes") return false;
  return std::nullopt;
}

// The layouts whose time left is read from the file as minutes: CHAIN.TXT has
// seconds already and DOBBS.BAT a fixed value.
bool MinutesFromFile(int16_t dropType) {
  return dropType >= 1 && dropType <= kDoor32Type && dropType != 6 && dropType != 8;
}

}  // namespace

bool ParseDoorOption(std::string_view word, DoorOptions& options) {
  if (word.starts_with(kCallerOption)) {
    if (word.substr(kCallerOption.size()) != "stdio") return false;
    options.callerStdio = true;
    return true;
  }
  if (word == kShellOption) {
    options.sysopShell = true;
    return true;
  }
  if (word.starts_with(kNameOption)) {
    std::optional<CallerName> n = CallerNameNamed(word.substr(kNameOption.size()));
    if (!n) return false;
    options.callerName = n;
    return true;
  }
  if (word.starts_with(kTimeOption)) {
    std::optional<bool> seconds = SecondsNamed(word.substr(kTimeOption.size()));
    if (!seconds) return false;
    options.timeLeftInSeconds = *seconds;
    options.timeLeftChosen = true;
    return true;
  }
  if (word.starts_with(kCharsetOption)) {
    std::optional<Charset> c = CharsetNamed(word.substr(kCharsetOption.size()));
    if (!c) return false;
    options.charset = c;
    return true;
  }
  return false;
}

ProgramInfo DoorProgramInfo(const DoorProgram& program) {
  return {program.name, kDoorSynopsis, kDoorHelp, IsDoorOption};
}

bool SplitDoorCommandTail(std::string_view tail, DoorOptions& options, std::string& rest,
                          std::string& error) {
  for (;;) {
    const size_t start = tail.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
      tail = {};
      break;
    }
    tail.remove_prefix(start);
    const std::string_view word = tail.substr(0, tail.find_first_of(" \t"));
    if (!LooksLikeOption(word)) break;
    if (!ParseDoorOption(word, options)) {
      error = "Unknown option " + std::string(word) + ".";
      return false;
    }
    tail.remove_prefix(word.size());
  }
  rest = std::string(tail);
  return true;
}

bool AddEnvironmentOptions(DoorOptions& options, const char* (*getenv)(const char*),
                           std::string& error) {
  if (getenv == nullptr) getenv = RealGetenv;
  if (const char* v = getenv("QUINTARA_CALLER");
      v != nullptr && *v != '\0' && !options.callerStdio) {
    if (std::string_view(v) != "stdio" && std::string_view(v) != "rlogin") {
      error = "QUINTARA_CALLER=" + std::string(v) + " is not stdio.";
      return false;
    }
    options.callerStdio = true;
    options.callerRlogin = std::string_view(v) == "rlogin";
  }
  if (const char* v = getenv("QUINTARA_LEAGUE_TAG"); v != nullptr && options.leagueTag.empty()) {
    options.leagueTag = v;
  }
  if (const char* v = getenv("QUINTARA_SYSOP_SHELL"); v != nullptr && *v != '\0') {
    const std::string_view value(v);
    if (value != "1" && value != "0") {
      error = "QUINTARA_SYSOP_SHELL=" + std::string(v) + " is not 1 or 0.";
      return false;
    }
    options.sysopShell = options.sysopShell || value == "1";
  }
  if (const char* v = getenv("QUINTARA_CALLER_NAME");
      v != nullptr && *v != '\0' && !options.callerName) {
    options.callerName = CallerNameNamed(v);
    if (!options.callerName) {
      error = "QUINTARA_CALLER_NAME=" + std::string(v) + " is not real or alias.";
      return false;
    }
  }
  if (const char* v = getenv("QUINTARA_TIME_LEFT");
      v != nullptr && *v != '\0' && !options.timeLeftChosen) {
    std::optional<bool> seconds = SecondsNamed(v);
    if (!seconds) {
      error = "QUINTARA_TIME_LEFT=" + std::string(v) + " is not seconds or minutes.";
      return false;
    }
    options.timeLeftInSeconds = *seconds;
  }
  if (const char* v = getenv("QUINTARA_CHARSET"); v != nullptr && *v != '\0' && !options.charset) {
    options.charset = CharsetNamed(v);
    if (!options.charset) {
      error = "QUINTARA_CHARSET=" + std::string(v) + " is not utf8, cp437 or auto.";
      return false;
    }
  }
  return true;
}

std::string LeagueName(std::string_view name, std::string_view tag) {
  constexpr size_t kNameField = 20;
  const size_t room = tag.size() + 1 < kNameField ? kNameField - tag.size() - 1 : 0;
  return TrimRight(name.substr(0, std::min(room, name.size()))) + "@" + std::string(tag);
}

void ApplyDropFileOptions(CallerInfo& caller, const DoorOptions& options) {
  if (options.callerName) {
    const std::string& chosen =
        *options.callerName == CallerName::kReal ? caller.realName : caller.alias;
    // A file that leaves the chosen name empty still names the caller.
    if (!chosen.empty()) caller.userName = chosen;
  }
  if (options.timeLeftInSeconds && MinutesFromFile(caller.dropType)) {
    caller.minutesText = NumText(
        static_cast<int32_t>(WholeNumber(caller.minutesText, number_rule::kSecondsAsMinutes)));
  }
}

CallerLine ChooseCallerLine(CallerInfo& caller, const DoorOptions& options,
                            const char* (*getenv)(const char*)) {
  if (getenv == nullptr) getenv = RealGetenv;
  CallerLine line;
  line.charset = options.charset;
  // AVATAR terminals are code page 437 terminals, and the codes' parameter bytes
  // must reach them as they are.
  if (DecimalValue(caller.graphicsText) >= 2) line.charset = Charset::kCp437;

  if (options.callerStdio) {
    line.kind = options.callerRlogin ? CallerLine::Kind::kRloginStdio : CallerLine::Kind::kStdio;
    if (DecimalValue(caller.portText) == 0) caller.portText = "1";
    return line;
  }
  if (caller.dropType != kDoor32Type) return line;
  if (caller.commType == CommType::kTelnet) {
    // A socket is the caller's raw telnet connection; anything else (-1, or 0 for
    // the pty on standard input) means the BBS put him on standard input/output.
    if (IsOpenSocket(caller.commHandle)) {
      line.kind = CallerLine::Kind::kTelnetSocket;
      line.fd = caller.commHandle;
    } else {
      line.kind = CallerLine::Kind::kStdio;
    }
  } else if (caller.commType == CommType::kSerial) {
    const char* device = getenv("QUINTARA_COM1");
    // Standard input/output are never taken for a serial line of their own: the
    // sysop's console is painted there.
    if ((device == nullptr || *device == '\0') && caller.commHandle > 2 &&
        IsOpenTerminal(caller.commHandle)) {
      line.kind = CallerLine::Kind::kSerialDescriptor;
      line.fd = caller.commHandle;
    }
  }
  return line;
}

}  // namespace doorkit
