// Bytes of the main menu on a UTF-8 line against code page 437: what a caller on
// a UTF-8 terminal receives, through the port that translates for him.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "doorkit/door.h"
#include "doorkit/platform/utf8_port.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "screens/fixed_screens.h"

namespace {

// The platform's makePort captures this and writes to line, so the object has to stay at the
// address where it was built.
struct LineDoor {
  explicit LineDoor(bool utf8) : door(Platform(utf8)) {
    doorkit::CallerInfo caller = doorkit::LocalModeCaller();
    caller.portText = "1";
    caller.graphicsText = "1";
    int portMode = 0;
    door.InitDoor(doorkit::DefaultKitMessages(caller), doorkit::DefaultKitOptions(), portMode, 2,
                  0);
    // Takes away what InitDoor sent, so that the first measured screen is counted alone.
    line->TakeOutput();
  }
  doorkit::Platform Platform(bool utf8) {
    doorkit::Platform p = world.MakePlatform();
    p.makePort = [this, utf8](int, const doorkit::CallerLine&) -> std::unique_ptr<doorkit::Port> {
      auto fake = std::make_unique<doorkit::testing::FakePort>();
      // A borrowed pointer, kept before ownership moves to the returned port. On the UTF-8 line
      // the fake sits behind Utf8Port, so it collects the bytes after translation.
      line = fake.get();
      if (!utf8) return fake;
      return std::make_unique<doorkit::Utf8Port>(std::move(fake), world.clock, false);
    };
    return p;
  }
  // The order of members matters: door's initialiser calls Platform, which uses world, and a line
  // initialised after door could lose a pointer already stored in it.
  doorkit::testing::FakeWorld world;
  doorkit::testing::FakePort* line = nullptr;
  doorkit::Door door;
};

void MainMenuOn(benchmark::State& state, bool utf8) {
  LineDoor b(utf8);
  size_t bytes = 0;
  for (auto _ : state) {
    screens::ShowMenuScreen(b.door, {15, 3, 12, 14, "  1  4  9", "  2  5", "  4"});
    bytes = b.line->TakeOutput().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // At 10 bits a byte the line carries 240 bytes a second, so 1200 bytes take 5 seconds.
  state.counters["secs_at_2400bps"] = static_cast<double>(bytes) * 10.0 / 2400.0;
}

void BM_MainMenuCp437Line(benchmark::State& state) { MainMenuOn(state, false); }
void BM_MainMenuUtf8Line(benchmark::State& state) { MainMenuOn(state, true); }
BENCHMARK(BM_MainMenuCp437Line);
BENCHMARK(BM_MainMenuUtf8Line);

}  // namespace

BENCHMARK_MAIN();
