// The game screen: the polling loop, the dialogue of a turn and the end of a game.
#include <optional>
#include <string>

#include "doorkit/base/fexist.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "game/game_end.h"
#include "game/node_messages.h"
#include "lobby/session.h"
#include "screens/bulletins.h"
#include "screens/game_screen.h"
#include "screens/move_dialogue.h"
#include "screens/who_dialogues.h"

namespace lobby {

namespace {

constexpr const char* kCommandPrompt = "Your Command > ";
constexpr const char* kTie = "TIE GAME!";

// One game on the screen, as last read from the game file.
struct GameView {
  int64_t number = 0;
  game::GameRecord record;
  game::BoardArray board{};
  std::string rememberedTurn;
  int32_t lastReread = 1;
};

enum class TurnEnd { kPrompt, kGameOver };

void ClearPromptRow(doorkit::Door& d) { screens::ClearMessageLine(d); }

void Say(doorkit::Door& d, Colour fg, std::string_view text) {
  screens::SayOnMessageLine(d, fg, text);
}

// The prompt forces a re-read at once, which shows any change made meanwhile.
void WriteGamePrompt(doorkit::Door& d, GameView& g) {
  doorkit::Redraw redraw(d);
  ClearPromptRow(d);
  Say(d, Colour::kYellow, kCommandPrompt);
  g.lastReread = 1;
}

void DrawFull(doorkit::Door& d, const GameView& g) {
  screens::DrawBoard(d, g.number, g.record, g.board, false);
}

void DrawKeptFrame(doorkit::Door& d, const GameView& g) {
  screens::DrawBoard(d, g.number, g.record, g.board, true);
}

// Another node got there first: nothing of this move is written.
void GameChanged(Session& s, GameView& g) {
  doorkit::Door& d = s.door;
  ClearPromptRow(d);
  Say(d, Colour::kYellow, "This game changed on another node; your move was not made. PRESS ENTER");
  d.WaitKey();
  if (std::optional<game::GameRecord> fresh = s.games.Read(g.number)) g.record = *fresh;
  game::Rules::LoadBoard(g.record, g.board);
  g.rememberedTurn = g.record.turnName;
  DrawFull(d, g);
}

TurnEnd FinishGame(Session& s, GameView& g, const game::GameRecord& base) {
  doorkit::Door& d = s.door;
  game::Rules::StoreBoard(g.board, g.record);
  DrawKeptFrame(d, g);
  const std::string result = game::Rules::DecideWinner(game::Rules::CountPieces(g.board), g.record);
  g.record.lastMove = "GAME OVER. WINNER IS " + result;
  g.record.status = game::kStatusOver;
  // The game is closed first, so a finish that lost the race counts no win; the
  // close, the win and the screens survive a crash or a full disk between them.
  const int fameWins = s.config.fameWins;
  const game::GameEnd end{g.number, g.record, result == kTie ? std::string() : result,
                          d.TheClock().Date(), fameWins};
  const game::EndResult ended = game::FinishGameRecord(
      s.games.Path(), s.scorePaths, end,
      [&](const game::GameRecord& current) { return SameGame(current, base); },
      screens::WriteEndScreensOfEnd, s.files);
  RefreshStandings(s);
  if (ended == game::EndResult::kGameChanged) {
    GameChanged(s, g);
    WriteGamePrompt(d, g);
    return TurnEnd::kPrompt;
  }
  ClearPromptRow(d);
  Say(d, Colour::kYellow, "GAME OVER. WINNER IS " + result + "     PRESS ENTER");
  d.WaitKey();
  return TurnEnd::kGameOver;
}

// "T" at the game screen: the dialogue, the rules, and a write guarded against
// another node's change; the move is computed on the copy read last.
TurnEnd TakeTurn(Session& s, GameView& g) {
  doorkit::Door& d = s.door;
  const game::Rules rules(*s.neighbours);
  const int player = game::SeatOf(g.record, s.storedName);
  if (s.storedName.empty() || g.record.turnName != s.storedName) {
    screens::NotYourTurn(d);
    WriteGamePrompt(d, g);
    return TurnEnd::kPrompt;
  }
  const game::GameRecord base = g.record;

  game::Rules::LoadBoard(g.record, g.board);
  // From the target's Enter to the next prompt the caller gets one change of
  // screen: the prompt line, the targets taken back, the move and its captures.
  std::optional<doorkit::Redraw> redraw;
  const std::optional<game::Move> move = screens::AskMove(
      d, rules, g.board, player, [&] { DrawKeptFrame(d, g); }, &redraw);
  if (!move) {
    WriteGamePrompt(d, g);
    return TurnEnd::kPrompt;
  }

  const std::string today = d.TheClock().Date();
  rules.ApplyMove(g.board, g.record, move->from, move->to, player, [&] {
    g.record.lastMove = g.record.turnName + " moved " + doorkit::NumText(move->from) + " to " +
                        doorkit::NumText(move->to);
    g.record.status = today;
  });
  if (rules.SettleMove(g.board, g.record, player) == game::Settled::kGameOver) {
    return FinishGame(s, g, base);
  }
  if (WriteMoveIfUnchanged(s.games, g.number, base, g.record) == MoveWrite::kGameChanged) {
    // Its own screens, each drawn as one.
    redraw.reset();
    GameChanged(s, g);
  } else {
    DrawKeptFrame(d, g);
    g.rememberedTurn = g.record.turnName;
  }
  WriteGamePrompt(d, g);
  return TurnEnd::kPrompt;
}

// The messages from other nodes, oldest first, each on the prompt row until a
// key: the next one follows at once, as its file changes no more once the first
// was taken.
void ShowNodeMessages(Session& s) {
  doorkit::Door& d = s.door;
  while (doorkit::FEXIST(s.nodeMessagePath)) {
    std::optional<std::string> message = game::TakeNodeMessage(s.nodeMessagePath, s.files);
    if (!message) return;
    ClearPromptRow(d);
    Say(d, Colour::kYellow, *message);
    d.WaitKey();
    ClearPromptRow(d);
    Say(d, Colour::kYellow, kCommandPrompt);
  }
}

// Every 10 seconds, and whenever another node writes the game file: the other
// players' moves, or the end of the game.
TurnEnd Reread(Session& s, GameView& g) {
  doorkit::Door& d = s.door;
  if (!RereadDue(s, g.lastReread)) return TurnEnd::kPrompt;
  const int32_t now = d.TheClock().Seconds();
  if (std::optional<game::GameRecord> fresh = s.games.Read(g.number)) g.record = *fresh;
  if (game::IsOver(g.record)) {
    game::Rules::LoadBoard(g.record, g.board);
    DrawFull(d, g);
    ClearPromptRow(d);
    Say(d, Colour::kBrightCyan, "GAME OVER.   Thanks for playing.   PRESS ENTER     ");
    d.WaitKey();
    return TurnEnd::kGameOver;
  }
  const std::string turn = g.record.turnName;
  if (turn != g.rememberedTurn) {
    doorkit::Redraw redraw(d);
    game::Rules::LoadBoard(g.record, g.board);
    DrawKeptFrame(d, g);
    ClearPromptRow(d);
    Say(d, Colour::kYellow, kCommandPrompt);
    g.rememberedTurn = turn;
  }
  g.lastReread = now;
  return TurnEnd::kPrompt;
}

}  // namespace

bool SameGame(const game::GameRecord& a, const game::GameRecord& b) {
  return a.turnName == b.turnName && a.status == b.status && a.player1 == b.player1 &&
         a.player2 == b.player2 && a.player3 == b.player3 && a.cells == b.cells;
}

MoveWrite WriteMoveIfUnchanged(game::GameFile& file, int64_t number, const game::GameRecord& base,
                               const game::GameRecord& moved) {
  bool written = false;
  file.Update(number, [&](game::GameRecord& current) {
    if (!SameGame(current, base)) return false;
    current = moved;
    written = true;
    return true;
  });
  return written ? MoveWrite::kWritten : MoveWrite::kGameChanged;
}

MenuEntry PlayGame(Session& s, int64_t number, const game::GameRecord& record) {
  doorkit::Door& d = s.door;
  GameView g;
  g.number = number;
  g.record = record;
  game::Rules::LoadBoard(g.record, g.board);
  s.who.SetLocation(s.callerName, "In Game " + doorkit::SignedNumText(static_cast<int32_t>(number)),
                    d.TheClock().Now());
  DrawFull(d, g);
  s.mode = ScreenMode::kInGame;
  g.rememberedTurn = g.record.turnName;
  WriteGamePrompt(d, g);
  for (;;) {
    if (d.TakeShellReturn()) {  // the sysop's shell wrote over the board
      DrawFull(d, g);
      WriteGamePrompt(d, g);
    }
    ShowNodeMessages(s);
    if (Reread(s, g) == TurnEnd::kGameOver) return MenuEntry::kStatistics;
    if (d.CarrierLost()) d.CarrierLostExit();
    std::string key = PollKey(d, MillisUntilReread(d, g.lastReread));
    if (key.empty()) continue;
    switch (key[0]) {
      case 'T':
      case 't':
        if (TakeTurn(s, g) == TurnEnd::kGameOver) return MenuEntry::kStatistics;
        break;
      case 'W':
      case 'w':
        screens::WhoCommand(d, s.who);
        DrawFull(d, g);
        WriteGamePrompt(d, g);
        break;
      case 'R':
      case 'r':
        // The caller's terminal may have lost track: clear and draw everything.
        d.ForgetCallerScreen();
        DrawFull(d, g);
        WriteGamePrompt(d, g);
        break;
      case 'S':
      case 's':
        screens::SendMessageCommand(d, s.who, s.programDir, s.callerName);
        DrawFull(d, g);
        WriteGamePrompt(d, g);
        break;
      case 'Q':
      case 'q':
        g.board.fill(0);
        return MenuEntry::kStatistics;
      default:
        WriteGamePrompt(d, g);
        break;
    }
  }
}

}  // namespace lobby
