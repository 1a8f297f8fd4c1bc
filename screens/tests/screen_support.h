// A door on fakes whose caller output can be replayed into a fresh local screen,
// and the golden-file helper of the screen tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doorkit/door.h"
#include "doorkit/terminal/local_screen.h"
#include "doorkit/testing/fakes.h"

namespace screens::testing {

// A caller who presses `reply` as soon as `trigger` has been sent to him.
struct ReplyPort : doorkit::testing::FakePort {
  void Send(std::string_view bytes) override;
  std::string trigger, reply;
  // A key for each text, every time one is sent after the last answer.
  std::vector<std::pair<std::string, std::string>> replies;
  size_t seen = 0;
};

struct ScreenDoor {
  ScreenDoor();
  // Bytes sent to the caller since the last call.
  std::string Take() { return world.port->TakeOutput(); }
  doorkit::testing::FakeWorld world;
  ReplyPort* port = nullptr;
  std::unique_ptr<doorkit::Door> door;
};

// The screen a terminal shows after `bytes`, starting from a blank one.
doorkit::LocalScreen Render(const std::string& bytes);

// Compares a LocalScreen::Dump with screens/tests/golden/<name>, whose character
// rows are stored as UTF-8; QUINTARA_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& name, const std::string& dump);

}  // namespace screens::testing
