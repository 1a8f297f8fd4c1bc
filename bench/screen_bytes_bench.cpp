// Bytes of the main menu, the full game screen and the redraws of a game, the
// seconds each takes on a 2400 bps line (10 bits a byte), and the time to make
// them. Full screens are measured as after a clear (the caller's screen not
// known), redraws from the screen the caller already has. Each for an ANSI
// caller (graphics 1) and an AVATAR one (graphics 2).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "game/board.h"
#include "game/game_record.h"
#include "screens/fixed_screens.h"
#include "screens/game_screen.h"
#include "screens/move_dialogue.h"

namespace {

using doorkit::Colour;

struct BenchDoor {
  explicit BenchDoor(int64_t graphics) : door(world.MakePlatform()) {
    doorkit::CallerInfo caller = doorkit::LocalModeCaller();
    caller.portText = "1";
    caller.graphicsText = std::to_string(graphics);
    caller.minutesText = "60";
    int portMode = 0;
    door.InitDoor(doorkit::DefaultKitMessages(caller), doorkit::DefaultKitOptions(), portMode, 2,
                  0);
    world.port->TakeOutput();
  }
  doorkit::testing::FakeWorld world;
  doorkit::Door door;
};

// The menu screen and its prompt, as the main menu draws them: one redraw.
void MainMenu(doorkit::Door& door, const screens::MenuValues& values) {
  doorkit::Redraw redraw(door);
  screens::ShowMenuScreen(door, values);
  door.GotoXY(23, 1);
  door.SetColor(Colour::kYellow, Colour::kBlack);
  door.PrintText(std::string(76, ' '));
  door.GotoXY(23, 16);
  door.PrintText("Your Command > ");
}

struct Game {
  game::GameRecord record;
  game::BoardArray board{};
};

// A new two-player game.
Game StartGame() {
  Game g;
  g.record = game::NewGame("Ann Smith", 2);
  g.record.player2 = game::Field("Bob Jones", 20);
  g.record.turnName = g.record.player1;
  g.record.lastMove = game::Field("NONE", 50);
  for (int n : {1, 50, 58}) g.board[n] = 1;
  for (int n : {16, 24, 54}) g.board[n] = 2;
  return g;
}

// Two players with about twenty pieces between them.
Game MidGame() {
  Game g = StartGame();
  static constexpr int16_t kPattern[5] = {0, 1, 0, 2, 0};
  for (int n = 1; n <= game::kCellCount; ++n) g.board[n] = kPattern[(n * 7) % 5];
  g.record.lastMove = game::Field("Bob Jones moved 24 to 15", 50);
  return g;
}

// Late in a three-player game: every cell owned, long names.
Game LateGame() {
  Game g;
  for (int n = 1; n <= game::kCellCount; ++n) g.board[n] = static_cast<int16_t>(1 + n % 3);
  g.record.player1 = game::Field("Bartholomew Quincy-S", 20);
  g.record.player2 = game::Field("Maximilian Ashworth", 20);
  g.record.player3 = game::Field("Evangeline Fairweath", 20);
  g.record.turnName = g.record.player2;
  g.record.lastMove = game::Field("Bartholomew Quincy-S moved 58 to 49", 50);
  return g;
}

const game::NeighbourTable& Neighbours() {
  static const game::NeighbourTable table =
      *game::NeighbourTable::Parse(game::GenerateNeighbourFile(), nullptr);
  return table;
}

// The first piece of the player to move that has an empty cell beside it.
std::pair<int, int> FirstMove(const Game& g) {
  for (int piece = 1; piece <= game::kCellCount; ++piece) {
    if (g.board[piece] != 1) continue;
    for (int16_t target : Neighbours().Of(piece).near) {
      if (target >= 1 && target <= game::kCellCount && g.board[target] == 0) {
        return {piece, target};
      }
    }
  }
  return {0, 0};
}

// Each iteration: `before` shown to the caller (after a clear), then `draw`,
// whose bytes are counted.
void Measure(benchmark::State& state, const std::function<void(doorkit::Door&)>& before,
             const std::function<void(doorkit::Door&)>& draw) {
  BenchDoor b(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.door.ForgetCallerScreen();
    before(b.door);
    b.world.port->TakeOutput();
    state.ResumeTiming();
    draw(b.door);
    bytes = b.world.port->TakeOutput().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["secs_at_2400bps"] = static_cast<double>(bytes) * 10.0 / 2400.0;
}

void Nothing(doorkit::Door&) {}

void BM_MainMenuEmptyLists(benchmark::State& state) {
  Measure(state, Nothing, [](doorkit::Door& door) { MainMenu(door, {15, 0, 15, 14, "", "", ""}); });
}
BENCHMARK(BM_MainMenuEmptyLists)->ArgName("graphics")->Arg(1)->Arg(2);

// The largest menu: a caller in 15 games, 15 waiting, his turn in 15.
void BM_MainMenuFullLists(benchmark::State& state) {
  std::string list;
  for (int n = 86; n <= 100; ++n) list += "  " + std::to_string(n);
  Measure(state, Nothing, [&](doorkit::Door& door) {
    MainMenu(door, {15, 15, 0, 14, list, list, list});
  });
}
BENCHMARK(BM_MainMenuFullLists)->ArgName("graphics")->Arg(1)->Arg(2);

void FullGameScreen(benchmark::State& state, const Game& g) {
  Measure(state, Nothing, [&](doorkit::Door& door) {
    door.ForgetCallerScreen();
    screens::DrawBoard(door, 14, g.record, g.board, false);
  });
}
void BM_GameScreenStart(benchmark::State& state) { FullGameScreen(state, StartGame()); }
void BM_GameScreenMid(benchmark::State& state) { FullGameScreen(state, MidGame()); }
void BM_GameScreenLate(benchmark::State& state) { FullGameScreen(state, LateGame()); }
BENCHMARK(BM_GameScreenStart)->ArgName("graphics")->Arg(1)->Arg(2);
BENCHMARK(BM_GameScreenMid)->ArgName("graphics")->Arg(1)->Arg(2);
BENCHMARK(BM_GameScreenLate)->ArgName("graphics")->Arg(1)->Arg(2);

// The screen of a mid-game, then the board after the first player's move: the
// clone, the cells it takes, the counts, the player to move and the last move
// (the waiting player's redraw).
void BM_RedrawAfterMove(benchmark::State& state) {
  const Game shown = MidGame();
  Game moved = shown;
  const game::Rules rules(Neighbours());
  const auto [piece, target] = FirstMove(shown);
  rules.ApplyMove(moved.board, moved.record, piece, target, 1, [&] {
    moved.record.lastMove = game::Field(
        "Ann Smith moved " + std::to_string(piece) + " to " + std::to_string(target), 50);
  });
  rules.SettleMove(moved.board, moved.record, 1);
  Measure(
      state,
      [&](doorkit::Door& door) { screens::DrawBoard(door, 14, shown.record, shown.board, false); },
      [&](doorkit::Door& door) { screens::DrawBoard(door, 14, moved.record, moved.board, true); });
}
BENCHMARK(BM_RedrawAfterMove)->ArgName("graphics")->Arg(1)->Arg(2);

// The same screen with the targets of the first player's piece marked.
void BM_RedrawAfterMarkedPiece(benchmark::State& state) {
  const Game shown = MidGame();
  Game marked = shown;
  const game::Rules rules(Neighbours());
  rules.MarkTargets(marked.board, FirstMove(shown).first);
  Measure(
      state,
      [&](doorkit::Door& door) { screens::DrawBoard(door, 14, shown.record, shown.board, false); },
      [&](doorkit::Door& door) {
        screens::DrawBoard(door, 14, marked.record, marked.board, true);
      });
}
BENCHMARK(BM_RedrawAfterMarkedPiece)->ArgName("graphics")->Arg(1)->Arg(2);

// The mover's own screen after his move, as the game screen draws it: from the
// Enter of the target (the redraw begun there) to the next prompt, with the
// marked targets taken back, the move, its captures and the prompt line. The
// piece is the one with the most targets, as in a real mid-game choice.
void BM_MoverRedrawAfterMove(benchmark::State& state) {
  const Game shown = MidGame();
  const game::Rules rules(Neighbours());
  game::Move move{};
  size_t most = 0;
  for (const game::Move& m : game::LegalMoves(Neighbours(), shown.board, 1)) {
    game::BoardArray marked = shown.board;
    rules.MarkTargets(marked, m.from);
    size_t targets = 0;
    for (int n = 1; n <= game::kCellCount; ++n) targets += marked[n] >= 4;
    if (game::KindOf(m) == game::MoveKind::kJump && targets > most) most = targets, move = m;
  }
  BenchDoor b(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.door.ForgetCallerScreen();
    Game g = shown;
    screens::DrawBoard(b.door, 14, g.record, g.board, false);
    screens::ClearMessageLine(b.door);
    screens::SayOnMessageLine(b.door, Colour::kYellow, "Your Command > ");
    b.world.port->Type(std::to_string(move.from) + "\r" + std::to_string(move.to) + "\r");
    std::optional<doorkit::Redraw> after;
    screens::AskMove(
        b.door, rules, g.board, 1, [&] { screens::DrawBoard(b.door, 14, g.record, g.board, true); },
        &after);
    b.world.port->TakeOutput();
    state.ResumeTiming();
    rules.ApplyMove(g.board, g.record, move.from, move.to, 1, [&] {
      g.record.lastMove = game::Field(
          "Ann Smith moved " + std::to_string(move.from) + " to " + std::to_string(move.to), 50);
    });
    rules.SettleMove(g.board, g.record, 1);
    screens::DrawBoard(b.door, 14, g.record, g.board, true);
    screens::ClearMessageLine(b.door);
    screens::SayOnMessageLine(b.door, Colour::kYellow, "Your Command > ");
    after.reset();
    bytes = b.world.port->TakeOutput().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["secs_at_2400bps"] = static_cast<double>(bytes) * 10.0 / 2400.0;
  state.counters["targets"] = static_cast<double>(most);
}
BENCHMARK(BM_MoverRedrawAfterMove)->ArgName("graphics")->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
