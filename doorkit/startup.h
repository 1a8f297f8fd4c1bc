// Door start-up: the configuration file, the BBS drop file, the kit's tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/base/decimal.h"
#include "doorkit/door.h"

namespace doorkit {

struct ConfigItems {
  std::string nodeId;
  std::string dropFilePath;       // upper-cased, IRQ split off: decides the layout
  std::string dropFileAsWritten;  // the same path as the sysop wrote it: opened
  std::string unused3, unused4, unused5;
  std::string winsBulletinAnsi;
  std::string winsBulletinAscii;
  std::string fameBulletinAnsi;
  std::string fameBulletinAscii;
  int16_t gamesPerPerson = 0;
  int16_t forfeitDays = 0;
  int16_t fameWins = 0;
  int16_t irqOverride = 0;
  // The first item the door cannot run without: missing, or a setting (10-12)
  // without a number. 0 when the file is whole.
  int faultyItem = 0;
  int itemsRead = 0;  // at most 12
};

inline constexpr int kConfigItems = 12;

// What configuration item `n` (1-12) holds, for the sysop's error messages.
std::string_view ConfigItemMeaning(int n);

struct CallerInfo {
  std::string dropFilePath;
  int16_t dropType = -1;
  int16_t irqOverride = 0;
  std::string userName;
  std::string location;
  std::string baudText;
  std::string portText;
  std::string graphicsText;
  std::string minutesText;
  std::string securityText;
  // Both names, from the layouts that carry both (DOOR.SYS lines 10 and 36,
  // DOOR32.SYS lines 6 and 7, CHAIN.TXT lines 3 and 2); empty where a layout has
  // one. `userName` is the layout's own choice until the sysop's option picks.
  std::string realName;
  std::string alias;
  // DOOR32.SYS only: comm type (0 local, 1 serial, 2 telnet) and the comm or
  // socket handle the BBS passed; -1 from every other layout.
  int16_t commType = -1;
  int32_t commHandle = -1;
};

enum class Program { kQuintara, kPcquin };

// Items 1-12 from the file's text. Missing items stay empty / 0, and the first
// fault is named in `faultyItem`.
ConfigItems ParseConfig(std::string_view text);
// A configuration item's number (number_rule::kConfig).
int16_t DecimalValue(std::string_view text);
// A number in a drop file (number_rule::kDropFile).
int32_t DecimalWhole(std::string_view text);
// Item 2 split into path and IRQ: only a trailing "/<number>" after a path whose
// last name is a drop-file layout's is an IRQ, since Linux paths contain "/".
void SplitDropFileItem(std::string_view item, std::string& path, int16_t& irq);
// The layout that the last name of `upperPath` marks; -1 when it marks none.
// The last matching row wins ("DORINFO1PCBOARD.SYS" is PCBOARD.SYS).
int16_t DecideDropType(std::string_view upperPath);
// The reader of `dropType` over the file's bytes. Empty optional with `error` set
// when the file ends before the last line (or byte) the layout reads.
std::optional<CallerInfo> ReadDropFile(int16_t dropType, std::string_view bytes,
                                       std::string* error);
// A node identifier names the node's files in the program directory: printable
// characters only, no "/" and no "..".
bool UsableNodeId(std::string_view id);
CallerInfo LocalModeCaller();
KitMessages DefaultKitMessages(const CallerInfo& caller);
KitOptions DefaultKitOptions();
// The program's status-line text (message 24) before the multitasker name.
std::string StatusText(Program program);

struct StartedDoor {
  ConfigItems config;
  CallerInfo caller;
};

// The whole start-up of a program that talks to a caller: configuration (bare name
// in the program directory, case ignored, or a full path), drop file, tables,
// F1/F2 traps, InitDoor, options 16 and 8, the ANSI refusal (QUINTARA), status
// texts. Errors end the program through DoorExit{0} after telling the sysop.
StartedDoor StartDoor(Door& door, std::string_view commandTail, Program program,
                      const std::string& programDir);

}  // namespace doorkit
