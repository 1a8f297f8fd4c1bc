// The configuration file and the BBS drop files: their bytes in, the call's
// values out. Needs nothing of the Door, so the fuzzers and any tool can read
// them alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/base/decimal.h"
#include "doorkit/base/text_pieces.h"

namespace doorkit {

// DOOR32.SYS line 1. A file may hold any other number; it is kept as written.
enum class CommType : int16_t {
  kNone = -1,  // not a DOOR32.SYS call
  kLocal = 0,
  kSerial = 1,
  kTelnet = 2,
};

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
  // DOOR32.SYS only: the comm type and the comm or socket handle the BBS
  // passed; kNone and -1 from every other layout.
  CommType commType = CommType::kNone;
  int32_t commHandle = -1;
};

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

}  // namespace doorkit
