// The main menu's C, J and T: creating, joining and choosing games.
#include <string>

#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "lobby/session.h"

namespace lobby {

namespace {

// Runs three commands of the main menu against the shared game file. CommandLoop calls one of the
// three public functions, and the MenuEntry it gets back tells MainMenu whether to recount the
// statistics, only redraw the menu, or only rewrite the prompt. The limits on new and joined games
// are tested against s.stats, the counts the menu last computed, while a seat is taken on the
// record as the file holds it at that moment. Choosing a game hands the caller on to PlayGame.
constexpr const char* kPressAnyKey = "Press any key to continue";

// The count must not be negative: the cast would turn it into a huge size.
std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string GameNumberText(int64_t n) { return doorkit::SignedNumText(static_cast<int32_t>(n)); }

// The refusal of C and J for a caller already in his number of games.
void TooManyGames(doorkit::Door& d) {
  WriteCentred(d, 15, Colour::kYellow, Colour::kBlack,
               "Sorry, you are already involved in the maximum number of games.");
  WriteCentred(d, 17, Colour::kBrightMagenta, Colour::kBlack, kPressAnyKey);
  d.WaitKey();
}

// Waits for one key of the menu's kind: carrier checked between polls.
std::string NextKey(doorkit::Door& d) {
  // PollKey may come back empty, so the loop goes round until there is a key; callers can
  // therefore read key[0] without a test.
  for (;;) {
    if (d.CarrierLost()) d.CarrierLostExit();
    std::string key = PollKey(d);
    if (!key.empty()) return key;
  }
}

// A join message on rows 20-21, a key, and the rows cleared again.
void JoinNotice(doorkit::Door& d, const std::string& text) {
  WriteCentred(d, 20, Colour::kBrightWhite, Colour::kBlack, text);
  WriteCentred(d, 21, Colour::kBrightMagenta, Colour::kBlack, kPressAnyKey);
  d.WaitKey();
  WriteAt(d, 20, 1, Colour::kWhite, Colour::kBlack, Spaces(68));
  WriteAt(d, 21, 1, Colour::kWhite, Colour::kBlack, Spaces(70));
}

// kJoined means a seat is still open, kStarted that this caller took the last one.
enum class JoinResult { kNotValid, kAlreadyIn, kJoined, kStarted };

// The tests and the change run inside Update's callback, on the current record and not on the list
// the caller saw, since another node may have filled the game meanwhile. A callback that returns
// false leaves the record as it was.
JoinResult TakeSeat(Session& s, int64_t number, const std::string& today) {
  JoinResult result = JoinResult::kNotValid;
  s.games.Update(number, [&](game::GameRecord& r) {
    if (!game::IsWaiting(r)) {
      result = JoinResult::kNotValid;
      return false;
    }
    if (game::SeatOf(r, s.storedName) != 0) {
      result = JoinResult::kAlreadyIn;
      return false;
    }
    // Seats fill in order. With both open, the first joiner becomes player2 and the result is
    // kJoined; the next becomes player3, which makes full true and the result kStarted.
    if (r.player2 == game::kOpenSeat) {
      r.player2 = s.storedName;
    } else if (r.player3 == game::kOpenSeat) {
      r.player3 = s.storedName;
    }
    const bool full = r.player2 != game::kOpenSeat && r.player3 != game::kOpenSeat;
    if (full) {
      // The date replaces the waiting status, as each later move does in TakeTurn, and player1
      // gets the first turn.
      r.status = today;
      r.playerCount = 0;
      r.turnName = r.player1;
    }
    result = full ? JoinResult::kStarted : JoinResult::kJoined;
    return true;
  });
  return result;
}

// Lists the waiting games from row 3; returns the number of records.
int64_t ListWaitingGames(Session& s) {
  doorkit::Door& d = s.door;
  WriteAt(d, 2, 1, Colour::kBrightWhite, Colour::kRed,
          "  NO.  Player 1          Player 2          Player 3     ");
  std::vector<game::GameRecord> records = s.games.ReadAll();
  int row = 3;
  for (size_t i = 0; i < records.size(); ++i) {
    const game::GameRecord& r = records[i];
    if (!game::IsWaiting(r)) continue;
    // Rows below 17 belong to the prompt; more games than fit stay joinable.
    if (row > 17) break;
    const Colour fg = (row - 3) % 2 == 0 ? Colour::kLightRed : Colour::kCyan;
    // The number is the record's place in the file, counted from 1, not its place on the screen:
    // if only records 1 and 3 wait, rows 3 and 4 show 1 and 3. TakeSeat needs that number.
    WriteAt(d, row, 2, fg, Colour::kBlack, GameNumberText(static_cast<int64_t>(i + 1)));
    // The seats are record texts any node (or a damaged file) may have written.
    WriteAt(d, row, 8, fg, Colour::kBlack, doorkit::CleanText(r.player1));
    WriteAt(d, row, 26, fg, Colour::kBlack, doorkit::CleanText(r.player2));
    if (!game::IsTwoPlayer(r)) {
      WriteAt(d, row, 44, fg, Colour::kBlack, doorkit::CleanText(r.player3));
    }
    ++row;
  }
  // Games that were skipped count too, so this is the upper bound for a typed number; TakeSeat
  // turns down those not waiting.
  return static_cast<int64_t>(records.size());
}

}  // namespace

MenuEntry CreateGame(Session& s) {
  doorkit::Door& d = s.door;
  d.ClearScreen();
  if (s.stats.waitingCount >= game::kMaxWaitingGames) {
    WriteCentred(d, 13, Colour::kYellow, Colour::kBlack,
                 "There Can Be Only 15 In-Active Games At One Time");
    WriteCentred(d, 14, Colour::kBrightCyan, Colour::kBlack,
                 "Please Join An Existing Game Needing Players");
    WriteCentred(d, 16, Colour::kBrightMagenta, Colour::kBlack, kPressAnyKey);
    d.WaitKey();
    return MenuEntry::kMenuScreen;
  }
  if (s.stats.free <= 0) {
    TooManyGames(d);
    return MenuEntry::kMenuScreen;
  }
  WriteCentred(d, 5, Colour::kBrightWhite, Colour::kBlack,
               "Do you want to create a 2, or 3 player game?  Press ENTER to Abort");
  int players = 0;
  while (players == 0) {
    std::string key = NextKey(d);
    // Keys other than Enter, 2 and 3 leave players at 0 and are ignored.
    if (key[0] == '\r') return MenuEntry::kStatistics;
    if (key[0] == '2') players = 2;
    if (key[0] == '3') players = 3;
  }
  const int64_t number = s.games.Create(game::NewGame(s.storedName, players));
  WriteCentred(d, 7, Colour::kBrightCyan, Colour::kBlack,
               "Game Number " + GameNumberText(number) + " created.");
  WriteCentred(d, 9, Colour::kBrightMagenta, Colour::kBlack, kPressAnyKey);
  d.WaitKey();
  // The recount brings the new game into the waiting and free figures before the next command.
  return MenuEntry::kStatistics;
}

MenuEntry JoinGame(Session& s) {
  doorkit::Door& d = s.door;
  for (;;) {
    d.ClearScreen();
    if (s.stats.free <= 0) {
      TooManyGames(d);
      return MenuEntry::kMenuScreen;
    }
    if (!s.games.Exists()) {
      WriteCentred(d, 15, Colour::kYellow, Colour::kBlack,
                   "Sorry, there are no games waiting for players now.");
      WriteCentred(d, 16, Colour::kBrightCyan, Colour::kBlack, "You might consider starting a few");
      WriteCentred(d, 18, Colour::kBrightMagenta, Colour::kBlack, kPressAnyKey);
      d.WaitKey();
      return MenuEntry::kMenuScreen;
    }
    const int64_t records = ListWaitingGames(s);
    bool joined = false;
    // A refusal keeps the list on the screen and asks again; a join leaves this loop, and the
    // outer one clears the screen and lists the games afresh.
    while (!joined) {
      std::string typed;
      d.GotoXY(18, 1);
      d.SetColor(Colour::kYellow, Colour::kBlack);
      d.InputLine("Which Game Number Would You Like To Join?  Press ENTER to Abort > ", typed,
                  Colour::kYellow, Colour::kRed, 3);
      if (typed.empty()) return MenuEntry::kStatistics;
      const int64_t number = ReadNumber(typed);
      // A number outside the file's records is dropped without a notice, before TakeSeat is
      // called.
      if (number < 1 || number > records) continue;
      switch (TakeSeat(s, number, d.TheClock().Date())) {
        case JoinResult::kNotValid:
          JoinNotice(d, "Game Number " + GameNumberText(number) +
                            " is not a valid selection. Please try again.");
          break;
        case JoinResult::kAlreadyIn:
          JoinNotice(d, "You are already in game number " + GameNumberText(number) +
                            " . Please try again.");
          break;
        case JoinResult::kJoined:
          JoinNotice(d, "You Are Now In Game Number " + GameNumberText(number) + ".");
          joined = true;
          break;
        case JoinResult::kStarted:
          JoinNotice(d, "Game Number " + GameNumberText(number) + " Now Ready To Play");
          joined = true;
          break;
      }
    }
  }
}

MenuEntry ChooseGame(Session& s) {
  doorkit::Door& d = s.door;
  for (;;) {
    std::string typed;
    d.GotoXY(23, 16);
    d.SetColor(Colour::kBrightCyan, Colour::kBlack);
    d.InputLine("Enter which game?  Press ENTER to Abort > ", typed, Colour::kYellow, Colour::kRed,
                3);
    // The menu is still on the screen and no game has changed, so it is redrawn without a recount.
    if (typed.empty()) return MenuEntry::kMenuScreen;
    const int64_t number = ReadNumber(typed);
    if (number < 1) continue;
    std::optional<game::GameRecord> record = s.games.Read(number);
    if (!record) continue;
    if (game::SeatOf(*record, s.storedName) == 0 || game::IsOver(*record)) {
      // The 52 blanks cover columns 16 to 67, enough for the question and its three typed
      // characters, so nothing of them shows behind the shorter refusal.
      WriteAt(d, 23, 16, Colour::kYellow, Colour::kBlack, Spaces(52));
      WriteAt(d, 23, 16, Colour::kYellow, Colour::kBlack,
              "Sorry, you are not playing in game " + GameNumberText(number) + ".");
      // About two seconds to read the refusal. Only row 23 was touched, so kPrompt is enough to
      // restore the menu.
      d.DelayTicks(36);
      return MenuEntry::kPrompt;
    }
    return PlayGame(s, number, *record);
  }
}

}  // namespace lobby
