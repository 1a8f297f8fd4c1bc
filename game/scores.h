// quintara.sco (22-byte records, wins of the current period) and hofsco.dat
// (30-byte records, one a completed period).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/shared_file.h"

namespace game {

inline constexpr int kScoreRecordSize = 22;
inline constexpr int kFameRecordSize = 30;

struct ScoreRecord {
  std::string name;  // 20
  int16_t wins = 0;
};

struct FameRecord {
  std::string name;  // 20
  std::string date;  // 10
};

std::array<uint8_t, kScoreRecordSize> EncodeScore(const ScoreRecord& r);
ScoreRecord DecodeScore(std::span<const uint8_t, kScoreRecordSize> bytes);
std::array<uint8_t, kFameRecordSize> EncodeFame(const FameRecord& r);
FameRecord DecodeFame(std::span<const uint8_t, kFameRecordSize> bytes);

// Every file of the scores and their screens.
struct ScorePaths {
  std::string scoreFile;                    // quintara.sco
  std::string fameFile;                     // hofsco.dat
  std::string winsAnsi, winsAscii, oneAns;  // current-wins set
  std::string fameAnsi, fameAscii, twoAns;  // hall-of-fame set
};
ScorePaths MakeScorePaths(const std::string& programDir, std::string winsAnsi,
                          std::string winsAscii, std::string fameAnsi, std::string fameAscii);

// quintara.sco's bytes after one win for `winner` (trimmed name). `reached`: the
// win ends the period (the file is then deleted; the bytes returned are the old).
std::string ScoresAfterWin(std::string_view content, std::string_view winner, int fameWins,
                           bool& reached);
// hofsco.dat's bytes with the entry of `winner` on `today` after its last whole
// record.
std::string FameAfterEntry(std::string_view content, std::string_view winner,
                           std::string_view today);

std::vector<ScoreRecord> ReadScores(const std::string& path, const FileAccess& files);
// Read without a lock: hofsco.dat is only ever replaced whole.
std::vector<FameRecord> ReadFame(const std::string& path, FileCalls& calls);

}  // namespace game
