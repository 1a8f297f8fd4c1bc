// Bytes of the main menu, the full game screen and a kept-frame redraw, the
// seconds each takes on a 2400 bps line (10 bits a byte), and the time to make
// them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "game/board.h"
#include "game/game_record.h"
#include "screens/fixed_screens.h"
#include "screens/game_screen.h"

namespace {

struct BenchDoor {
  BenchDoor() : door(world.MakePlatform()) {
    doorkit::CallerInfo caller = doorkit::LocalModeCaller();
    caller.portText = "1";
    caller.graphicsText = "1";
    caller.minutesText = "60";
    int portMode = 0;
    door.InitDoor(doorkit::DefaultKitMessages(caller), doorkit::DefaultKitOptions(), portMode, 2,
                  0);
    world.port->TakeOutput();
  }
  doorkit::testing::FakeWorld world;
  doorkit::Door door;
};

void MenuPrompt(doorkit::Door& door) {
  door.GotoXY(23, 1);
  door.SetColor(14, 0);
  door.PrintText(std::string(76, ' '));
  door.GotoXY(23, 16);
  door.PrintText("Your Command > ");
}

void MainMenu(doorkit::Door& door) {
  screens::ShowMenuScreen(door, {15, 3, 12, 14, "  1  4  9", "  2  5", "  4"});
  MenuPrompt(door);
}

// A game late in play: every cell owned, long names.
struct LateGame {
  LateGame() {
    for (int n = 1; n <= game::kCellCount; ++n) board[n] = static_cast<int16_t>(1 + n % 3);
    record.player1 = game::Field("Bartholomew Quincy-S", 20);
    record.player2 = game::Field("Maximilian Ashworth", 20);
    record.player3 = game::Field("Evangeline Fairweath", 20);
    record.turnName = record.player2;
    record.lastMove = game::Field("Bartholomew Quincy-S moved 58 to 49", 50);
  }
  game::GameRecord record;
  game::BoardArray board{};
};

// Draws a screen once per iteration and reports the bytes the caller received.
template <typename Draw>
void Measure(benchmark::State& state, Draw draw) {
  BenchDoor b;
  size_t bytes = 0;
  for (auto _ : state) {
    draw(b.door);
    bytes = b.world.port->TakeOutput().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["secs_at_2400bps"] = static_cast<double>(bytes) * 10.0 / 2400.0;
}

void BM_MainMenu(benchmark::State& state) { Measure(state, MainMenu); }
BENCHMARK(BM_MainMenu);

// The largest menu: a caller in 15 games, 15 waiting, his turn in 15.
void BM_MainMenuFullLists(benchmark::State& state) {
  std::string list;
  for (int n = 86; n <= 100; ++n) list += "  " + std::to_string(n);
  Measure(state, [&](doorkit::Door& door) {
    screens::ShowMenuScreen(door, {15, 15, 0, 14, list, list, list});
    MenuPrompt(door);
  });
}
BENCHMARK(BM_MainMenuFullLists);

void BM_GameScreen(benchmark::State& state) {
  const bool keepFrame = state.range(0) != 0;
  LateGame g;
  Measure(state, [&](doorkit::Door& door) {
    screens::DrawBoard(door, 14, g.record, g.board, keepFrame);
  });
}
// 0: the full game screen; 1: a redraw with the frame kept.
BENCHMARK(BM_GameScreen)->ArgName("keepFrame")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
