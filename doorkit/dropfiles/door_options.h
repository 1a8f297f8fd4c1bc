// The door programs' own options, from the command line and the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "doorkit/base/charset.h"
#include "doorkit/dropfiles/caller_info.h"

namespace doorkit {

enum class CallerName { kReal, kAlias };

// Words before the configuration file: `quintara --caller=stdio node1.cfg`. The
// environment gives the same choices to BBS packages that cannot add arguments:
// QUINTARA_CALLER=stdio, QUINTARA_CHARSET=utf8|cp437|auto, QUINTARA_SYSOP_SHELL=1,
// QUINTARA_CALLER_NAME=real|alias, QUINTARA_TIME_LEFT=seconds|minutes.
struct DoorOptions {
  bool callerStdio = false;   // the caller is on standard input/output whatever
                              // port the drop file names (a local one included)
  bool callerRlogin = false;  // standard input/output is the hub's rlogin line
  std::string leagueTag;      // the member BBS a hub caller calls from
  std::optional<Charset> charset;
  // Alt-J starts a shell. Off unless the sysop asks: whoever sits on a local
  // door's standard input holds the sysop's keys.
  bool sysopShell = false;
  // Which of the drop file's names is the player, where it carries both
  // (--caller-name=real|alias, QUINTARA_CALLER_NAME). Unset: the layout's own
  // (the alias in DOOR32.SYS, the real name elsewhere). A sysop who changes
  // drop files keeps his players by naming the one both files share.
  std::optional<CallerName> callerName;
  // The drop file's time left is in seconds where its layout has minutes, as
  // WWIV writes DOOR32.SYS and PCBOARD.SYS (--time-left=seconds,
  // QUINTARA_TIME_LEFT).
  bool timeLeftInSeconds = false;
  bool timeLeftChosen = false;  // on the command line, over the environment
};

// The caller's name and minutes as the sysop's options say (the drop file itself
// was read by its layout's rule).
void ApplyDropFileOptions(CallerInfo& caller, const DoorOptions& options);

// One option word into `options`; false when it is none or its value is bad.
bool ParseDoorOption(std::string_view word, DoorOptions& options);
// The leading option words of a command tail and the rest (the configuration
// file's name). False, with `error` set, for a word that is no door option.
bool SplitDoorCommandTail(std::string_view tail, DoorOptions& options, std::string& rest,
                          std::string& error);
// The environment's choices where the command line made none.
// False, with `error` set, for a value that means nothing.
bool AddEnvironmentOptions(DoorOptions& options, const char* (*getenv)(const char*),
                           std::string& error);

// A hub caller's name: his name at his BBS, cut so that it, "@" and the tag fit
// the 20 characters of a name field ("Ann Other@ZEPH"); the same name at two
// BBSes is two players.
std::string LeagueName(std::string_view name, std::string_view tag);

}  // namespace doorkit
