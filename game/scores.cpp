/*
 * Converts win counts and hall-of-fame entries between structs and fixed-size records, and works
 * out the new file contents after a win. ScoresAfterWin and FameAfterEntry only turn old bytes
 * into new ones; they open no file, so locking and saving rest with the caller. When
 * ScoresAfterWin sets `reached`, the period is over and FameAfterEntry can build the winner's
 * entry.
 */
#include "game/scores.h"

#include <algorithm>

#include "game/byte_codec.h"
#include "game/door_files.h"

namespace game {

namespace {

constexpr int kNameWidth = 20;
constexpr int kDateWidth = 10;

// Names are compared as the record stores them: cut to the field, trailing
// blanks removed, case counting.
std::string StoredName(std::string_view name) {
  // The cut comes before the trim, so a name whose 20th character is a blank loses that blank too
  // and still equals its stored form.
  return Unpadded(name.substr(0, std::min<size_t>(name.size(), kNameWidth)));
}

std::string WithSlash(const std::string& dir) {
  // An empty directory stays empty: adding a slash would turn a relative path into one at the
  // root.
  return dir.empty() || dir.back() == '/' ? dir : dir + '/';
}

// One layout serves both encoding and decoding, so the field order here is the file format. The
// widths must add up to the record size: 20 + 2 = 22.
constexpr auto kScoreLayout = [](auto& codec, auto& r) {
  codec.Text(r.name, kNameWidth);
  codec.I16(r.wins);
};

constexpr auto kFameLayout = [](auto& codec, auto& r) {
  codec.Text(r.name, kNameWidth);
  codec.Text(r.date, kDateWidth);
};

}  // namespace

std::array<uint8_t, kScoreRecordSize> EncodeScore(const ScoreRecord& r) {
  return EncodeLayout<kScoreRecordSize>(r, kScoreLayout);
}

ScoreRecord DecodeScore(std::span<const uint8_t, kScoreRecordSize> bytes) {
  return DecodeLayout<ScoreRecord>(bytes, kScoreLayout);
}

std::array<uint8_t, kFameRecordSize> EncodeFame(const FameRecord& r) {
  return EncodeLayout<kFameRecordSize>(r, kFameLayout);
}

FameRecord DecodeFame(std::span<const uint8_t, kFameRecordSize> bytes) {
  return DecodeLayout<FameRecord>(bytes, kFameLayout);
}

ScorePaths MakeScorePaths(const std::string& programDir, std::string winsAnsi,
                          std::string winsAscii, std::string fameAnsi, std::string fameAscii) {
  const std::string dir = WithSlash(programDir);
  ScorePaths p;
  p.scoreFile = dir + kScoreFileName;
  p.fameFile = dir + kFameFileName;
  // The four names passed in are kept as given, without the directory in front.
  p.winsAnsi = std::move(winsAnsi);
  p.winsAscii = std::move(winsAscii);
  p.oneAns = dir + kWinsScreenFileName;
  p.fameAnsi = std::move(fameAnsi);
  p.fameAscii = std::move(fameAscii);
  p.twoAns = dir + kFameScreenFileName;
  return p;
}

std::string ScoresAfterWin(std::string_view content, std::string_view winner, int fameWins,
                           bool& reached) {
  const std::string name = StoredName(winner);
  reached = false;
  std::string out(content);
  const std::vector<ScoreRecord> records =
      ReadRecords<kScoreRecordSize>(content, [](const auto& b) { return DecodeScore(b); });
  for (size_t i = 0; i < records.size(); ++i) {
    ScoreRecord r = records[i];
    if (Unpadded(r.name) != name) continue;
    // The sum is computed as int and capped, so a count of 32767 stays there instead of wrapping
    // to a negative number.
    const int wins = std::min<int>(r.wins + 1, INT16_MAX);
    if (wins >= fameWins) {
      reached = true;
      return out;
    }
    r.wins = static_cast<int16_t>(wins);
    const auto bytes = EncodeScore(r);
    // The index gives the byte position: record 2 starts at 44. Only the first record with the
    // name is changed.
    out.replace(i * kScoreRecordSize, kScoreRecordSize, reinterpret_cast<const char*>(bytes.data()),
                bytes.size());
    return out;
  }
  // A first win of the period never reaches the threshold.
  const auto bytes = EncodeScore({name, 1});
  // A broken tail is cut or filled with blanks so that the new record starts on a boundary: 50
  // bytes shrink to 44, 60 grow to 66.
  out.resize(static_cast<size_t>(
                 RoundedRecordCount(static_cast<int64_t>(content.size()), kScoreRecordSize)) *
                 kScoreRecordSize,
             ' ');
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return out;
}

std::string FameAfterEntry(std::string_view content, std::string_view winner,
                           std::string_view today) {
  const auto record = EncodeFame({StoredName(winner), std::string(today)});
  std::string out(content);
  // Same rounding with 30-byte records; an exact half goes to the even count, so 45 and 75 bytes
  // both become 60.
  out.resize(static_cast<size_t>(
                 RoundedRecordCount(static_cast<int64_t>(content.size()), kFameRecordSize)) *
                 kFameRecordSize,
             ' ');
  out.append(reinterpret_cast<const char*>(record.data()), record.size());
  return out;
}

std::vector<ScoreRecord> ReadScores(const std::string& path, const FileAccess& files) {
  std::vector<ScoreRecord> out;
  WithLockedFile(files, path, OpenMode::kMustExist, [&](LockedFile& f) {
    out = ReadRecords<kScoreRecordSize>(f, [](const auto& b) { return DecodeScore(b); });
  });
  return out;
}

std::vector<FameRecord> ReadFame(const std::string& path, FileCalls& calls) {
  std::string content;
  // A file that can't be opened for reading gives an empty list, as a missing score file does in
  // ReadScores.
  if (!ReadFileShared(path, content, calls)) return {};
  return ReadRecords<kFameRecordSize>(content, [](const auto& b) { return DecodeFame(b); });
}

}  // namespace game
