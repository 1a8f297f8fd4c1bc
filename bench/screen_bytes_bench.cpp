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

void MainMenu(doorkit::Door& door) {
  door.ClearScreen();
  screens::DrawTitleBanner(door);
  door.GotoXY(6, 1);
  door.SetColor(9, 0);
  door.PrintText(door.CenterText(" Version 1.0 "));
  screens::DrawMenuPanel(door);
  struct Value {
    int row, col, fg;
    const char* text;
  };
  for (const Value& v : {Value{8, 56, 13, " 15"}, Value{9, 56, 13, " 4"}, Value{10, 56, 14, " 11"},
                         Value{11, 56, 13, " 14"}, Value{14, 18, 3, "  1  4  9  12"},
                         Value{15, 18, 12, "  2  5"}, Value{16, 18, 14, "  4  12"}}) {
    door.GotoXY(v.row, v.col);
    door.SetColor(v.fg, 0);
    door.PrintText(v.text);
  }
  door.GotoXY(23, 1);
  door.SetColor(14, 0);
  door.PrintText(std::string(76, ' '));
  door.GotoXY(23, 16);
  door.PrintText("Your Command > ");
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

void Report(benchmark::State& state, size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["secs_at_2400bps"] = static_cast<double>(bytes) * 10.0 / 2400.0;
}

void BM_MainMenu(benchmark::State& state) {
  BenchDoor b;
  size_t bytes = 0;
  for (auto _ : state) {
    MainMenu(b.door);
    bytes = b.world.port->TakeOutput().size();
  }
  Report(state, bytes);
}
BENCHMARK(BM_MainMenu);

void BM_FullGameScreen(benchmark::State& state) {
  BenchDoor b;
  LateGame g;
  size_t bytes = 0;
  for (auto _ : state) {
    screens::DrawBoard(b.door, 14, g.record, g.board, false);
    bytes = b.world.port->TakeOutput().size();
  }
  Report(state, bytes);
}
BENCHMARK(BM_FullGameScreen);

void BM_KeptFrameRedraw(benchmark::State& state) {
  BenchDoor b;
  LateGame g;
  size_t bytes = 0;
  for (auto _ : state) {
    screens::DrawBoard(b.door, 14, g.record, g.board, true);
    bytes = b.world.port->TakeOutput().size();
  }
  Report(state, bytes);
}
BENCHMARK(BM_KeptFrameRedraw);

}  // namespace

BENCHMARK_MAIN();
