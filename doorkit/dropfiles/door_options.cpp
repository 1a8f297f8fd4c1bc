#include "doorkit/dropfiles/door_options.h"

#include <algorithm>
#include <cstdlib>

#include "doorkit/base/command_line.h"
#include "doorkit/base/decimal.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/dropfiles/door32.h"

namespace doorkit {

namespace {

constexpr std::string_view kCallerOption = "--caller=";
constexpr std::string_view kCharsetOption = "--charset=";
constexpr std::string_view kShellOption = "--sysop-shell";
constexpr std::string_view kNameOption = "--caller-name=";
constexpr std::string_view kTimeOption = "--time-left=";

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

}  // namespace doorkit
