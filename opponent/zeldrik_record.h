// Zeldrik's own record: pcwin.sco (its wins, its losses and the last ten callers
// who beat it) and the ANSI screen zeldrik.ans made from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/base/clock.h"
#include "game/shared_file.h"

namespace opponent {

inline constexpr int kZeldrikRecordSize = 30;
// Record 1 holds the counts, records 2-11 the winners, newest first.
inline constexpr int kZeldrikRecordLimit = 11;

// Two blank-padded text fields (in memory without their trailing blanks).
// Record 1: wins (20) and losses (10) as decimal text, a leading blank or minus
// sign before the digits; records 2-11: a winner's name (20) and the date of the
// win (10).
struct ZeldrikRecord {
  std::string first;   // 20
  std::string second;  // 10
};

std::array<uint8_t, kZeldrikRecordSize> EncodeZeldrikRecord(const ZeldrikRecord& r);
ZeldrikRecord DecodeZeldrikRecord(std::span<const uint8_t, kZeldrikRecordSize> bytes);

// A count field read back by number_rule::kRecordCount (a field of blanks or
// without a number is 0).
int32_t CountValue(std::string_view field);

struct ZeldrikRecordPaths {
  std::string recordFile;  // pcwin.sco
  std::string screenFile;  // zeldrik.ans
};
ZeldrikRecordPaths MakeZeldrikRecordPaths(const std::string& programDir);

// The end of a finished game with Zeldrik on `zeldrikCells` and the caller on
// `callerCells`: a win or a loss for Zeldrik, and a caller who won goes to the
// top of the winners with today's date (the oldest of ten drops off). A tie
// changes nothing but creates a missing file with 0 and 0. One locked sequence,
// so wins and losses of nodes finishing at once are all kept. Names are stored
// cut to 20 characters. game::FileError on a real I/O failure.
void UpdateZeldrikRecord(const ZeldrikRecordPaths& paths, int zeldrikCells, int callerCells,
                         std::string_view callerName, doorkit::Clock& clock,
                         const game::FileAccess& files);
// pcwin.sco's bytes after that game (`content` as found, empty when missing).
std::string RecordAfterGame(std::string_view content, int zeldrikCells, int callerCells,
                            std::string_view callerName, std::string_view today);

// The bytes of zeldrik.ans for the records of pcwin.sco (record 1 first).
std::string RecordScreen(const std::vector<ZeldrikRecord>& records);

// Rewrites zeldrik.ans from pcwin.sco, read under its lock and with the lock held
// until the new screen has replaced the old whole, so a node showing the screen
// never sees half of it and two rewrites never interleave. Nothing happens while
// pcwin.sco does not exist. game::FileError on a real I/O failure.
void WriteRecordScreen(const ZeldrikRecordPaths& paths, const game::FileAccess& files);

}  // namespace opponent
