#include "opponent/zeldrik_record.h"

#include <algorithm>
#include <climits>

#include "doorkit/base/decimal.h"
#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "game/byte_codec.h"
#include "game/door_files.h"
#include "game/game_record.h"

namespace opponent {

namespace {

constexpr int kFirstWidth = 20;   // wins, or a winner's name
constexpr int kSecondWidth = 10;  // losses, or the date of the win

constexpr auto kZeldrikLayout = [](auto& codec, auto& r) {
  codec.Text(r.first, kFirstWidth);
  codec.Text(r.second, kSecondWidth);
};

// The largest count whose text (a blank and the digits) still fits `width`.
int32_t FieldMax(int width) {
  int64_t max = 1;
  for (int i = 1; i < width; ++i) max = std::min<int64_t>(max * 10, int64_t{INT32_MAX} + 1);
  return static_cast<int32_t>(max - 1);
}

// One more, never past what the field can show. A count is written with one
// leading blank (a minus sign when negative), then the digits.
std::string Raised(std::string_view field, int width) {
  const int32_t value = CountValue(field);
  return doorkit::SignedNumText(value < FieldMax(width) ? value + 1 : value);
}

// Another node wrote the file: control bytes would reach every caller's screen.
std::string Shown(std::string_view text) { return doorkit::CleanText(text); }

ZeldrikRecord ReadOrBlank(const game::LockedFile& f, int64_t n) {
  std::array<uint8_t, kZeldrikRecordSize> buf{};
  if (!f.ReadRecord(n, buf)) return {};
  return DecodeZeldrikRecord(buf);
}

std::string WithSlash(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir : dir + '/';
}

}  // namespace

std::array<uint8_t, kZeldrikRecordSize> EncodeZeldrikRecord(const ZeldrikRecord& r) {
  return game::EncodeLayout<kZeldrikRecordSize>(r, kZeldrikLayout);
}

ZeldrikRecord DecodeZeldrikRecord(std::span<const uint8_t, kZeldrikRecordSize> bytes) {
  return game::DecodeLayout<ZeldrikRecord>(bytes, kZeldrikLayout);
}

int32_t CountValue(std::string_view field) {
  return static_cast<int32_t>(doorkit::WholeNumber(field, doorkit::number_rule::kRecordCount));
}

ZeldrikRecordPaths MakeZeldrikRecordPaths(const std::string& programDir) {
  const std::string dir = WithSlash(programDir);
  return {dir + game::kZeldrikRecordFileName, dir + game::kZeldrikScreenFileName};
}

std::string RecordAfterGame(std::string_view content, int zeldrikCells, int callerCells,
                            std::string_view callerName, std::string_view today) {
  const bool zeldrikWon = zeldrikCells > callerCells;
  const bool callerWon = callerCells > zeldrikCells;
  std::string out(content);
  auto put = [&out](int64_t k, const ZeldrikRecord& r) {
    const auto bytes = EncodeZeldrikRecord(r);
    const size_t at = static_cast<size_t>(k - 1) * kZeldrikRecordSize;
    if (out.size() < at + bytes.size()) out.resize(at + bytes.size(), ' ');
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  };
  // A file without a whole first record (one whose creation was undone) is
  // started afresh like a missing one. The caller who wins the game that starts
  // the record is not listed.
  if (content.size() < static_cast<size_t>(kZeldrikRecordSize)) {
    out.clear();
    put(1, {doorkit::SignedNumText(zeldrikWon ? 1 : 0), doorkit::SignedNumText(callerWon ? 1 : 0)});
    return out;
  }
  if (!zeldrikWon && !callerWon) return out;
  int64_t m = std::min<int64_t>(
      game::RoundedRecordCount(static_cast<int64_t>(content.size()), kZeldrikRecordSize),
      kZeldrikRecordLimit);
  std::vector<ZeldrikRecord> old(static_cast<size_t>(m) + 1);  // old[k] = record k
  for (int64_t k = 1; k <= m; ++k) {
    std::array<uint8_t, kZeldrikRecordSize> buf{};
    // A record cut short at the end reads as blank.
    if (!game::WholeRecordAt(content, static_cast<size_t>(k - 1), buf)) continue;
    old[static_cast<size_t>(k)] = DecodeZeldrikRecord(buf);
  }
  const ZeldrikRecord& counts = old[1];
  if (zeldrikWon) {
    put(1, {Raised(counts.first, kFirstWidth), counts.second});
    return out;
  }
  if (m < kZeldrikRecordLimit) ++m;
  put(1, {counts.first, Raised(counts.second, kSecondWidth)});
  put(2, {game::StoredName(callerName), std::string(today)});
  // The list moves down by one; at eleven records the oldest winner drops off.
  for (int64_t k = 3; k <= m; ++k) put(k, old[static_cast<size_t>(k - 1)]);
  return out;
}

void UpdateZeldrikRecord(const ZeldrikRecordPaths& paths, int zeldrikCells, int callerCells,
                         std::string_view callerName, doorkit::Clock& clock,
                         const game::FileAccess& files) {
  const std::string today = clock.Date();
  game::WithLockedFile(files, paths.recordFile, game::OpenMode::kMayCreate,
                       [&](game::LockedFile& f) {
                         // Only a holder of this lock makes temporary files of pcwin.sco.
                         game::RemoveTemporariesOf({paths.recordFile});
                         const std::string content = f.ReadAll();
                         const std::string after =
                             RecordAfterGame(content, zeldrikCells, callerCells, callerName, today);
                         // Replaced whole: a program killed meanwhile leaves the old list or the
                         // new one, never a list that lost a winner or a win that is not listed.
                         if (after != content || !f.Existed()) f.ReplaceAll(after);
                       });
}

std::string RecordScreen(const std::vector<ZeldrikRecord>& records) {
  const ZeldrikRecord counts = records.empty() ? ZeldrikRecord{} : records.front();
  std::string out;
  auto line = [&](std::string_view text) {
    out.append(text);
    out.append("\r\n");
  };
  line(
      "\x1b[?7h\x1b[40m\x1b[2J\x1b[H\x1b[27C\x1b[0;42m\xdb\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf"
      "\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdb\x1b[40m");
  line(
      "\x1b[27C\x1b[42m\xdb    \x1b[30m\\        /    \x1b[37m\xdb\x1b[8C\x1b[1;33;40m"
      "ZELDRIK'S RECORD");
  line(
      "\x1b[27C\x1b[0;42m\xdb   \x1b[30m\xdc\x1b[31m\xdc\x1b[30m\xdc      \xdc\x1b[31m\xdc"
      "\x1b[30m\xdc   \x1b[37m\xdb\x1b[40m");
  line("\x1b[27C\x1b[42m\xdb                  \xdb\x1b[10C\x1b[1;36;40mWINS   :  \x1b[37m" +
       game::Trimmed(Shown(counts.first)));
  line(
      "\x1b[27C\x1b[0;42m\xdb \x1b[30m\xc3\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
      "\xc4\xb4 \x1b[37m\xdb\x1b[10C\x1b[1;36;40mLOSSES :  \x1b[37m" +
      game::Trimmed(Shown(counts.second)));
  line("\x1b[27C\x1b[0;42m\xdb                  \xdb\x1b[40m");
  line(
      "\x1b[27C\x1b[47m          \x1b[1;30m \x1b[D\x04  \x1b[D\x04 \x1b[D\x04\x1b[0;30;47m\xfa"
      "\x1b[37;42m\xdb\xdb\x1b[1;32;47m\xfe\x1b[0;42m\xdb\xdb\x1b[40m");
  line("\x1b[30C\x1b[30;47m\xdf\xdf\xdf\xdf\xdf\xdf  \xdf\xdf\xdf\xdf\xdf\xdf\x1b[40m");
  line("");
  line(
      "\x1b[10C\x1b[31m\xb0\xb0\xb0\xb1\xb1\xb2\xb2\x1b[41m    \x1b[1;37mLAST TEN PLAYERS TO "
      "BEAT ZELDRIK    \x1b[0;31m\xb2\xb2\xb1\xb1\xb0\xb0\xb0");
  // Whole fields, padding kept, so every date and name starts in the same column.
  const size_t last = std::min<size_t>(records.size(), kZeldrikRecordLimit);
  for (size_t k = 1; k < last; ++k) {
    line("\x1b[25C\x1b[1;32m" + Shown(game::Field(records[k].second, kSecondWidth)) +
         "\x1b[5C\x1b[36m" + Shown(game::Field(records[k].first, kFirstWidth)));
  }
  return out;
}

void WriteRecordScreen(const ZeldrikRecordPaths& paths, const game::FileAccess& files) {
  game::WithLockedFile(
      files, paths.recordFile, game::OpenMode::kMustExist, [&](game::LockedFile& f) {
        std::vector<ZeldrikRecord> records;
        const int64_t count =
            std::min<int64_t>(f.RecordCount(kZeldrikRecordSize), kZeldrikRecordLimit);
        for (int64_t k = 1; k <= count; ++k) records.push_back(ReadOrBlank(f, k));
        game::ReplaceFileAtomically(paths.screenFile, RecordScreen(records), files.calls);
      });
}

}  // namespace opponent
