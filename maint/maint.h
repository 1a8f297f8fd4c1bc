// QNTMAINT: forfeits the turns of players who let too many days pass, and closes
// games whose seats forfeit too often. Run from the BBS's daily event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_end.h"
#include "game/game_record.h"
#include "game/shared_file.h"

namespace maint {

struct Limits {
  int dayLimit = 0;      // a turn is forfeited after more than this many days
  int forfeitLimit = 0;  // a game closes when a seat's count grows past this
};

// "7 3": split at the first blank after the leading ones; each part read by
// number_rule::kMaintLimit. Empty when a part is missing, is no number, is
// negative or past 16 bits, or a third word follows.
std::optional<Limits> ParseTail(std::string_view tail);

struct Date {
  int year = 0, month = 0, day = 0;
};
// "mm-dd-yyyy" (trailing blanks ignored); empty when it is no real date.
std::optional<Date> ParseDate(std::string_view text);
// Calendar days from `from` to `to` (negative when `from` lies after `to`).
int64_t DaysBetween(const Date& from, const Date& to);
std::string DateText(const Date& d);

// Forfeits the turn of the player to move (lastMove, forfeit counts, the next
// seat, passing over an eliminated one), setting status to today or "OVER".
void ForfeitTurn(game::GameRecord& r, int forfeitLimit, std::string_view today);

struct RunReport {
  int forfeited = 0;                         // turns passed on
  int closed = 0;                            // games closed as "OVER"
  std::vector<std::string> unreadableDates;  // "game N: <status>"
};

// One pass over every game of the file, holding it locked from the first record to
// the last. Like every holder of that lock, it first completes a game's end that
// a killed door left (the win, the hall of fame, `screens` for the bulletins), so
// that it does not wait for the next call. A missing file is not created. Throws
// game::FileError on I/O failure.
RunReport Run(const std::string& gameFile, const Limits& limits, const Date& today,
              const game::FileAccess& files, const game::WriteEndScreens& screens = {});

}  // namespace maint
