/*
 * Runs a single game between the caller and a computer player, from the greeting to the hand-over
 * to another program. RunPcquin sets up one Pcquin object and passes it through the stages:
 * greeting, new game, alternating turns, end. The two turn functions change the board and record
 * in that object and return a TurnResult, which alone decides whether the loop goes on. The game
 * exists only in memory; what reaches disk at its end is the win record and the screen made from
 * it. ReturnToLobby is the common way out and does not return, so code after a call to it is never
 * reached.
 */
#include "opponent/pcquin.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>
#include <cstdio>
#include <optional>
#include <utility>

#include "doorkit/base/fexist.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/idioms.h"
#include "doorkit/program_frame.h"
#include "game/door_files.h"
#include "game/hand_over.h"
#include "game/node_messages.h"
#include "opponent/zeldrik_move.h"
#include "screens/game_screen.h"
#include "screens/move_dialogue.h"
#include "screens/type_file.h"
#include "screens/who_dialogues.h"

namespace opponent {

namespace {

using doorkit::Colour;
using doorkit::WriteAt;
using doorkit::WriteCentred;
using screens::ClearMessageLine;
using screens::SayOnMessageLine;

constexpr const char* kCommandPrompt = "Your Command > ";
constexpr int kPauseTicks = 18;
// The longest wait for a key at the prompt before CallerTurn goes round its loop and looks for
// node messages again.
constexpr int64_t kMessageLookMillis = 10'000;
// The top left cell of the eyes in kGreeting: its row 5 text moves 27 columns right from column 1,
// draws the border in column 28 and three spaces, so the first eye starts in column 32. Moving the
// face means changing these too.
constexpr int kEyeRow = 5, kEyeCol = 32;
// Where the cursor goes back to after a picture, so that it rests by the question on row 22 and
// not on the face.
constexpr int kAnswerRow = 22, kAnswerCol = 55;

// Rows 2-20 of the greeting, each written from column 1.
constexpr std::pair<int, const char*> kGreeting[] = {
    {2, "\x1b[?7h\x1b[40m\x1b[2J\x1b[40m"},
    {3,
     "\x1b[0;1m\x1b[27C\x1b[0;42m\xdb\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf"
     "\xdf\xdf\xdf\xdf\xdb\x1b[40m"},
    {4, "\x1b[27C\x1b[42m\xdb    \x1b[30m\\        /    \x1b[37m\xdb\x1b[40m"},
    {5,
     "\x1b[27C\x1b[42m\xdb   \x1b[30m\xdc\x1b[31m\xdc\x1b[30m\xdc      \xdc\x1b[31m\xdc\x1b[30m"
     "\xdc   \x1b[37m\xdb\x1b[40m"},
    {6, "\x1b[27C\x1b[42m\xdb                  \xdb\x1b[40m"},
    {7,
     "\x1b[27C\x1b[42m\xdb \x1b[30m\xc3\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
     "\xb4 \x1b[37m\xdb\x1b[40m"},
    {8, "\x1b[27C\x1b[42m\xdb                  \xdb\x1b[40m"},
    {9,
     "\x1b[27C\x1b[47m          \x1b[1;30m \x1b[D\x04  \x1b[D\x04 \x1b[D\x04\x1b[0;30;47m\xfa"
     "\x1b[37;42m\xdb\xdb\x1b[1;32;47m\xfe\x1b[0;42m\xdb\xdb\x1b[40m"},
    {10, "\x1b[30C\x1b[30;47m\xdf\xdf\xdf\xdf\xdf\xdf  \xdf\xdf\xdf\xdf\xdf\xdf\x1b[40m"},
    {12, "\x1b[8C\x1b[36mHello There. My name is Zeldrik. I am a MASTER of the Quintara"},
    {13, "\x1b[8Cgame. I would be glad to play a game with you if you want. Please"},
    {14, "\x1b[8Cdon't get discouraged if I thrash you, for I rarely lose."},
    {16, "\x1b[8CGames played against me are not stored, and the winners do not"},
    {17, "\x1b[8Cget to count the wins in the Top Winners Bulletin. But thats"},
    {18, "\x1b[8COK, you probably will lose any way. Playing against me is a"},
    {19, "\x1b[8Cgreat way to learn the game, practice your skills, or just kill"},
    {20, "\x1b[8Ca few minutes."},
};

// The eye pictures' times in a cycle, in milliseconds after its start.
struct EyeStep {
  // Must rise from entry to entry, since NextEyeStep takes the first one later than its argument.
  int64_t at;
  int picture;
};
// The last step falls exactly on the cycle's end, so it belongs to the cycle it closes: at 4400 ms
// picture 1 is due, and the next step is picture 0 at 5400 ms.
constexpr EyeStep kEyeSteps[] = {{1000, 0}, {2000, 1}, {2300, 2},           {2600, 1},
                                 {3000, 3}, {4000, 4}, {kEyeCycleMillis, 1}};

// The first step after `t`: its time and picture.
EyeStep NextEyeStep(int64_t t) {
  // Starts a cycle early, which costs a few comparisons at most because steps not later than `t`
  // are passed over. For t = 4500 the search starts in cycle 0, finds nothing after 4500 there,
  // and returns 5400 from cycle 1.
  const int64_t cycle = std::max<int64_t>(0, t / kEyeCycleMillis - 1);
  for (int64_t c = cycle;; ++c) {
    for (const EyeStep& step : kEyeSteps) {
      const int64_t at = c * kEyeCycleMillis + step.at;
      // Strictly later, so feeding a returned time back in always moves on to the following step.
      if (at > t) return {at, step.picture};
    }
  }
}

constexpr int64_t kMillisPerDay = 86'400'000;

// The clock gives milliseconds of the day, which fall back to 0 at midnight. Adding a day before
// the remainder keeps the result right across it: start 86,399,000 and now 500 give 1500. It holds
// for spans shorter than a day.
int64_t MillisSince(doorkit::Clock& clock, int64_t start) {
  return (clock.Now().millisOfDay - start + kMillisPerDay) % kMillisPerDay;
}

// One reading of a clock, for the operations that take a Clock.
class ReadingClock : public doorkit::Clock {
 public:
  explicit ReadingClock(doorkit::LocalTime t) : t_(t) {}
  doorkit::LocalTime Now() override { return t_; }
  // Returns at once and the reading stays the same, so code that waits for this clock to advance
  // would never finish.
  void Wait(std::span<const int>, int) override {}

 private:
  doorkit::LocalTime t_;
};

// `keepFrame` is true while the board screen is still up and false when it is first drawn or
// something else has written over it.
void DrawBoard(Pcquin& p, bool keepFrame) {
  screens::DrawBoard(p.door, 0, p.record, p.board, keepFrame);
}

void WritePrompt(Pcquin& p) {
  ClearMessageLine(p.door);
  SayOnMessageLine(p.door, Colour::kYellow, kCommandPrompt);
}

// Ends by putting the prompt back, so it suits only the time when the caller is being asked for a
// command.
void ShowMessage(Pcquin& p, const std::string& message) {
  ClearMessageLine(p.door);
  SayOnMessageLine(p.door, Colour::kYellow, message);
  p.door.WaitKey();
  WritePrompt(p);
}

// The messages from other nodes, oldest first, each on the message line until a
// key.
void ShowNodeMessages(Pcquin& p) {
  while (doorkit::FEXIST(p.nodeMessagePath)) {
    std::optional<std::string> message = game::TakeNodeMessage(p.nodeMessagePath, p.files);
    // Without this return, a file that exists but yields no message could keep the loop turning.
    if (!message) return;
    ShowMessage(p, *message);
  }
}

void SetLastMove(Pcquin& p, const game::Move& m) {
  p.record.lastMove =
      p.record.turnName + " moved " + doorkit::NumText(m.from) + " to " + doorkit::NumText(m.to);
}

// The "no possible plays" end: every empty cell to `winner`, then a key.
void NoPossiblePlays(Pcquin& p, const char* text, int winner) {
  ClearMessageLine(p.door);
  SayOnMessageLine(p.door, Colour::kBrightWhite, text);
  // The board is not redrawn here. EndZeldrikGame draws and counts these cells after the key, so
  // they go into the final score.
  GiveEmptyCells(p.board, winner);
  p.door.WaitKey();
}

// The caller's T: the dialogue and the move. kGameOver when it ended the game.
std::optional<TurnResult> TakeTurn(Pcquin& p) {
  doorkit::Door& d = p.door;
  if (p.record.turnName != p.storedName) {
    screens::NotYourTurn(d);
    WritePrompt(p);
    return std::nullopt;
  }
  const game::Rules rules(*p.neighbours);
  const std::optional<game::Move> move =
      screens::AskMove(d, rules, p.board, kCaller, [&] { DrawBoard(p, true); });
  if (!move) {
    // No move was made, so the prompt returns and the empty result keeps CallerTurn waiting for
    // another command.
    WritePrompt(p);
    return std::nullopt;
  }
  ClearMessageLine(d);
  game::PlayMove(*p.neighbours, p.board, *move, kCaller);
  SetLastMove(p, *move);
  const game::PieceCounts c = game::Rules::CountPieces(p.board);
  // c1 counts Zeldrik's pieces and c2 the caller's. The game ends on a full board or when the move
  // took Zeldrik's last piece.
  if (c.c1 + c.c2 == game::kCellCount || c.c1 == 0) return TurnResult::kGameOver;
  p.record.turnName = p.record.player1;
  return TurnResult::kPlayOn;
}

}  // namespace

Pcquin::Pcquin(doorkit::Door& d, const doorkit::StartedDoor& started, const std::string& dir,
               char** args, game::FileCalls& calls)
    : DoorCall(d, started, dir, args, calls), recordPaths(MakeZeldrikRecordPaths(dir)) {}

const std::array<std::string_view, 5>& EyePictures() {
  // The order is tied to the indexes in kEyeSteps. Each picture covers the same 14 cells, so it
  // fully overwrites the one before it.
  static const std::array<std::string_view, 5> kPictures = {
      "\x1b[0;42m\x1b[31m\xdc\x1b[30m\xdc\x1b[30m\xdc      \x1b[31m\xdc\x1b[30m\xdc\x1b[30m\xdc  ",
      "\x1b[0;42m\x1b[30m\xdc\x1b[31m\xdc\x1b[30m\xdc      \x1b[30m\xdc\x1b[31m\xdc\x1b[30m\xdc  ",
      "\x1b[0;42m\x1b[30m\xc4\xc4\xc4      \x1b[30m\xdc\x1b[31m\xdc\x1b[30m\xdc  ",
      "\x1b[0;42m\x1b[30m\xdc\x1b[30m\xdc\x1b[31m\xdc      \x1b[30m\xdc\x1b[30m\xdc\x1b[31m\xdc  ",
      "\x1b[0;42m\x1b[30m\xc4\xc4\xc4      \x1b[30m\xc4\xc4\xc4  ",
  };
  return kPictures;
}

// Walks through every step passed since the last call and keeps only the latest, so a slow line
// skips pictures instead of lagging behind. A first call with 2400 passes the steps at 1000, 2000
// and 2300 and returns 2; a second call with 2400 returns -1.
int EyeAnimation::Due(int64_t elapsedMillis) {
  int picture = -1;
  for (EyeStep next = NextEyeStep(drawnUpTo_); next.at <= elapsedMillis;
       next = NextEyeStep(next.at)) {
    picture = next.picture;
    drawnUpTo_ = next.at;
  }
  return picture;
}

int64_t EyeAnimation::MillisToNext(int64_t elapsedMillis) {
  return NextEyeStep(elapsedMillis).at - elapsedMillis;
}

void ShowGreeting(doorkit::Door& d) {
  d.ClearScreen();
  // The row 2 entry also clears the screen, so it has to stay first in kGreeting or it would wipe
  // the rows before it.
  for (const auto& [row, text] : kGreeting) {
    d.GotoXY(row, 1);
    d.PrintText(text);
  }
  WriteCentred(d, 22, Colour::kYellow, Colour::kBlack, "So, shall we play?  Y/n ");
  // Keys typed before the question appeared must not answer it.
  d.FlushInput();
}

std::string AwaitAnswer(doorkit::Door& d) {
  doorkit::Clock& clock = d.TheClock();
  const int64_t start = clock.Now().millisOfDay;
  EyeAnimation eyes;
  for (;;) {
    const int64_t elapsed = MillisSince(clock, start);
    if (const int picture = eyes.Due(elapsed); picture >= 0) {
      d.GotoXY(kEyeRow, kEyeCol);
      d.PrintText(EyePictures()[static_cast<size_t>(picture)]);
      d.GotoXY(kAnswerRow, kAnswerCol);
    }
    if (d.CarrierLost()) d.CarrierLostExit();
    // The clock is read again because drawing took time. A step that came due meanwhile is not
    // lost: Due picks it up on the next round.
    std::string key = doorkit::PollKey(d, EyeAnimation::MillisToNext(MillisSince(clock, start)));
    if (!key.empty()) return key;
  }
}

void NewGame(Pcquin& p) {
  doorkit::Door& d = p.door;
  p.record = game::GameRecord{};
  p.record.player1 = "Zeldrik";
  // `storedName` is the form that TakeTurn compares with `turnName`; `callerName` is used for
  // who.on and the win record.
  p.record.player2 = p.storedName;
  p.record.player3 = game::kNoSeat;
  p.record.turnName = p.record.player1;
  p.record.lastMove = game::kNoMoveYet;
  p.board = ZeldrikStartingBoard();
  // ZeldrikTurn raises this before choosing, so the first move is chosen with 1.
  p.zeldrikTurns = 0;
  // One reading of the clock for who.on and the opening style: the node's entry
  // tells which style the game was dealt.
  ReadingClock start(d.TheClock().Now());
  p.who.SetLocation(p.callerName, "Playing PC", start.Now());
  DrawBoard(p, false);
  p.openingStyle = ChooseOpeningStyle(start);
}

TurnResult ZeldrikTurn(Pcquin& p) {
  doorkit::Door& d = p.door;
  DrawBoard(p, true);
  if (game::LegalMoves(*p.neighbours, p.board, kZeldrik).empty()) {
    NoPossiblePlays(p, "Zeldrik has no possible plays. \x1b[1;36mPRESS ENTER", kCaller);
    return TurnResult::kGameOver;
  }
  ++p.zeldrikTurns;
  ClearMessageLine(d);
  SayOnMessageLine(d, Colour::kBrightWhite,
                   "       \x1b[1;31m*\x1b[1;37m*\x1b[1;31m*\x1b[1;37m*\x1b[1;31m*\x1b[1;37m*"
                   "\x1b[1;31m*   \x1b[1;37mSTAND BY...Zeldrik Calculating Move!  \x1b[1;31m*"
                   "\x1b[1;37m*\x1b[1;31m*\x1b[1;37m*\x1b[1;31m*\x1b[1;37m*\x1b[1;31m*          ");
  d.DelayTicks(kPauseTicks);
  const std::optional<game::Move> move =
      ChooseZeldrikMove(p.board, *p.neighbours, p.zeldrikTurns, p.openingStyle);
  if (!move) return TurnResult::kGameOver;  // LegalMoves said otherwise: cannot happen
  // The caller sees Zeldrik's options from the piece it moves.
  game::Rules(*p.neighbours).MarkTargets(p.board, move->from);
  DrawBoard(p, true);
  d.DelayTicks(kPauseTicks);
  const game::Settled settled = PlayZeldrikMove(p.board, *p.neighbours, *move);
  // Set before the game-over return, so that the record EndZeldrikGame draws from holds the final
  // move as well.
  SetLastMove(p, *move);
  if (settled == game::Settled::kGameOver) return TurnResult::kGameOver;
  // Must match `storedName`, or TakeTurn would refuse the caller's T.
  p.record.turnName = p.record.player2;
  return TurnResult::kPlayOn;
}

TurnResult CallerTurn(Pcquin& p) {
  doorkit::Door& d = p.door;
  // Drops keys typed during Zeldrik's turn, which would otherwise be taken as commands.
  d.FlushInput();
  DrawBoard(p, true);
  if (game::LegalMoves(*p.neighbours, p.board, kCaller).empty()) {
    NoPossiblePlays(p, "Sorry, you have no possible plays. \x1b[1;36mPRESS ENTER", kZeldrik);
    return TurnResult::kGameOver;
  }
  WritePrompt(p);
  for (;;) {
    if (d.TakeShellReturn()) {  // the sysop's shell wrote over the board
      DrawBoard(p, false);
      WritePrompt(p);
    }
    ShowNodeMessages(p);
    if (d.CarrierLost()) d.CarrierLostExit();
    // The wait ends when the message file changes; where no change is seen (a
    // door directory on NFS) the file is looked at every few seconds.
    const std::string key = doorkit::PollKey(d, kMessageLookMillis);
    // No key came before the wait ended; going round again repeats the shell, message and carrier
    // checks.
    if (key.empty()) continue;
    switch (key[0]) {
      case 'T':
      case 't':
        if (std::optional<TurnResult> r = TakeTurn(p)) return *r;
        break;
      case 'W':
      case 'w':
        screens::WhoCommand(d, p.who);
        DrawBoard(p, false);
        WritePrompt(p);
        break;
      case 'R':
      case 'r':
        // The caller's terminal may have lost track: clear and draw everything.
        d.ForgetCallerScreen();
        DrawBoard(p, false);
        WritePrompt(p);
        break;
      case 'S':
      case 's':
        screens::SendMessageCommand(d, p.who, p.programDir, p.callerName);
        DrawBoard(p, false);
        WritePrompt(p);
        break;
      case 'Q':
      case 'q':
        // Needs no break, since the call does not return.
        ReturnToLobby(p);
      default:
        break;
    }
  }
}

void EndZeldrikGame(Pcquin& p) {
  doorkit::Door& d = p.door;
  DrawBoard(p, true);
  const game::PieceCounts c = game::Rules::CountPieces(p.board);
  const int zeldrik = c.c1, caller = c.c2;
  const char* result = caller < zeldrik   ? "HA HA HA HA HA...The Machine Rules Again!"
                       : zeldrik < caller ? "You got lucky this time!!!!"
                                          : "Tie Game!!";
  // The record is written before its screen, and RepairRecordScreen relies on that order to spot
  // an interrupted update by the file times. Both are written before the key wait, so the result
  // does not depend on how the caller leaves it.
  UpdateZeldrikRecord(p.recordPaths, zeldrik, caller, p.callerName, d.TheClock(), p.files);
  WriteRecordScreen(p.recordPaths, p.files);
  ClearMessageLine(d);
  SayOnMessageLine(d, Colour::kYellow,
                   std::string("GAME OVER.  ") + result + "  \x1b[1;33m  Press <ENTER>");
  d.WaitKey();
  ReturnToLobby(p);
}

void ReturnToLobby(Pcquin& p) {
  doorkit::Door& d = p.door;
  d.ClearScreen();
  if (doorkit::FEXIST(p.recordPaths.screenFile)) {
    screens::TypeFile(d, p.recordPaths.screenFile);
    WriteCentred(d, 22, Colour::kBrightCyan, Colour::kBlack, "Press Enter");
    d.WaitKey();
  }
  d.ClearScreen();
  WriteCentred(d, 15, Colour::kBrightCyan, Colour::kBlack, "STAND BY.....Reloading Quintara");
  // Has to come before the hand-over, because a successful one replaces this process and nothing
  // after it runs.
  game::WriteReturnFlag(p.returnFlagPath, p.ThisCall(), p.files);
  const doorkit::ExecFailure failure = screens::HandOverCall(p, "quintara");
  // No QUINTARA to return to: the flag must not greet the next caller, and this
  // one goes back to the BBS instead of waiting before a dead screen.
  game::DeleteReturnFlag(p.returnFlagPath, p.files);
  WriteCentred(d, 17, Colour::kLightRed, Colour::kBlack,
               failure == doorkit::ExecFailure::kMissing
                   ? "Quintara is not installed on this BBS. Please tell the sysop."
                   : "Quintara could not be started. Please tell the sysop.");
  d.DelayTicks(2 * kPauseTicks);
  d.ExitDoor();
}

void RepairRecordScreen(Pcquin& p) {
  // A program killed between the record's update and its screen's left the
  // screen of the game before: the record is newer than its screen.
  struct stat record {
  }, screen{};
  if (p.files.calls.Stat(p.recordPaths.recordFile.c_str(), record) != 0) return;
  // A screen that cannot be read counts as stale. Otherwise seconds are compared first and
  // nanoseconds break a tie: a record at 100 s 5 ns is newer than a screen at 100 s 3 ns, while
  // equal times leave the screen alone.
  const bool stale = p.files.calls.Stat(p.recordPaths.screenFile.c_str(), screen) != 0 ||
                     std::tie(record.st_mtim.tv_sec, record.st_mtim.tv_nsec) >
                         std::tie(screen.st_mtim.tv_sec, screen.st_mtim.tv_nsec);
  if (!stale) return;
  try {
    WriteRecordScreen(p.recordPaths, p.files);
  } catch (const game::FileError& e) {
    // A failed rewrite is only logged, and the caller still gets his game.
    std::fprintf(stderr, "pcquin: %s\n", e.what());
  }
}

void RunPcquin(doorkit::Door& door, const doorkit::StartedDoor& started,
               const std::string& programDir, char** argv) {
  Pcquin p(door, started, programDir, argv, game::RealFileCalls());
  p.ReadBoardData();
  RepairRecordScreen(p);
  // The node's message file stays: what was sent while the caller changed
  // programs is shown at the prompt.
  ShowGreeting(door);
  const std::string answer = AwaitAnswer(door);
  // Any key other than N starts the game.
  if (answer == "N" || answer == "n") ReturnToLobby(p);
  NewGame(p);
  for (;;) {
    // Zeldrik opens, in step with the `turnName` that NewGame sets.
    if (ZeldrikTurn(p) == TurnResult::kGameOver) break;
    if (CallerTurn(p) == TurnResult::kGameOver) break;
  }
  EndZeldrikGame(p);
}

}  // namespace opponent
