#include "maint/maint.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "doorkit/base/decimal.h"

namespace maint {

namespace {

std::optional<int> ReadLimit(std::string_view text) {
  auto v = doorkit::ReadWhole(text, doorkit::number_rule::kMaintLimit);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 0000-03-01 of the proleptic Gregorian calendar.
int64_t DayNumber(const Date& d) {
  int64_t y = d.year, m = d.month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d.day - 1;
}

}  // namespace

std::optional<Limits> ParseTail(std::string_view tail) {
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  tail.remove_prefix(start);
  size_t blank = tail.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view first = tail.substr(0, blank);
  std::string_view second = tail.substr(blank + 1);
  // Blanks between the numbers are not part of either.
  size_t secondStart = second.find_first_not_of(' ');
  if (secondStart == std::string_view::npos) return std::nullopt;
  second.remove_prefix(secondStart);
  // A third word is a mistake of the event's command line, not part of a limit.
  const size_t afterSecond = second.find(' ');
  if (afterSecond != std::string_view::npos &&
      second.find_first_not_of(' ', afterSecond) != std::string_view::npos) {
    return std::nullopt;
  }
  auto a = ReadLimit(first);
  auto b = ReadLimit(second);
  if (!a || !b) return std::nullopt;
  return Limits{*a, *b};
}

std::optional<Date> ParseDate(std::string_view text) {
  std::string t = game::Trimmed(text);
  if (t.size() != 10 || t[2] != '-' || t[5] != '-') return std::nullopt;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  }
  Date d{std::atoi(t.substr(6, 4).c_str()), std::atoi(t.substr(0, 2).c_str()),
         std::atoi(t.substr(3, 2).c_str())};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) {
    return std::nullopt;
  }
  return d;
}

int64_t DaysBetween(const Date& from, const Date& to) { return DayNumber(to) - DayNumber(from); }

std::string DateText(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
  return buf;
}

void ForfeitTurn(game::GameRecord& r, int forfeitLimit, std::string_view today) {
  r.lastMove = r.turnName + " forfeited last turn.";
  const bool twoPlayer = game::IsTwoPlayer(r);
  // At most one seat reads kEliminated while a game is in play, so the pass over
  // it repeats once; the bound keeps a damaged record from looping.
  for (int pass = 0; pass < 3; ++pass) {
    const int seat = game::TurnSeat(r);
    if (seat == 0) break;  // nobody's seat: the turn stays
    int16_t& count = seat == game::kPlayer1   ? r.forfeits1
                     : seat == game::kPlayer2 ? r.forfeits2
                                              : r.forfeits3;
    if (count < INT16_MAX) ++count;
    if (count > forfeitLimit) {
      r.status = game::kStatusOver;
      return;
    }
    r.turnName = game::SeatField(r, game::NextSeat(seat, twoPlayer));
    if (r.turnName != game::kEliminated) break;
  }
  r.status = today;
}

RunReport Run(const std::string& gameFile, const Limits& limits, const Date& today,
              const game::FileAccess& files, const game::WriteEndScreens& screens) {
  RunReport report;
  const std::string todayText = DateText(today);
  const size_t slash = gameFile.rfind('/');
  // The bulletins' paths are the doors' configuration: the journal names them.
  const game::ScorePaths paths = game::MakeScorePaths(
      slash == std::string::npos ? std::string() : gameFile.substr(0, slash + 1), "", "", "", "");
  auto pass = [&](game::LockedFile& f) {
    report = RunReport{};  // the sequence may restart after an I/O error
    game::CompletePendingGameEndHeld(f, gameFile, paths, false, screens, files);
    const int64_t count = f.RecordCount(game::kGameRecordSize);
    for (int64_t n = 1; n <= count; ++n) {
      game::GameBytes bytes{};
      if (!f.ReadRecord(n, bytes)) break;  // a cut-off last record is left alone
      game::GameRecord r = game::Decode(bytes);
      if (r.status.find('-') == std::string::npos) continue;
      auto date = ParseDate(r.status);
      if (!date) {
        report.unreadableDates.push_back("game " + std::to_string(n) + ": \"" + r.status + "\"");
        continue;
      }
      if (DaysBetween(*date, today) <= limits.dayLimit) continue;
      ForfeitTurn(r, limits.forfeitLimit, todayText);
      if (game::IsOver(r)) {
        ++report.closed;
      } else {
        ++report.forfeited;
      }
      f.WriteRecord(n, game::Encode(r));
    }
  };
  game::WithLockedFile(files, gameFile, game::OpenMode::kMustExist, pass);
  return report;
}

}  // namespace maint
