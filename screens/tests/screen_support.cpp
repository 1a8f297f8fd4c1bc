/*
 * Puts a door on a fake port, redraws what it sent on a blank screen and checks screen dumps
 * against stored files. A test builds a ScreenDoor, collects the bytes with Take, passes them to
 * Render and hands the resulting dump to ExpectGolden. ReplyPort types its answers from inside
 * Send, so a key is there before the door comes to wait for it.
 */
#include "screens/tests/screen_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "doorkit/platform/console.h"
#include "doorkit/startup.h"

namespace screens::testing {

void ReplyPort::Send(std::string_view bytes) {
  FakePort::Send(bytes);
  // The whole untaken output is searched, so a trigger split over two sends is still found.
  // Clearing it makes this answer a single one.
  if (!trigger.empty() && output.find(trigger) != std::string::npos) {
    Type(reply);
    trigger.clear();
  }
  if (seen > output.size()) seen = 0;  // taken meanwhile
  for (const auto& [text, key] : replies) {
    if (!text.empty() && output.find(text, seen) != std::string::npos) {
      Type(key);
      // Sets the mark behind everything sent so far: the same text is answered again only when
      // sent anew, and later pairs find nothing in this round, so the first match in list order
      // wins.
      seen = output.size();
    }
  }
}

ScreenDoor::ScreenDoor() {
  auto replyPort = std::make_unique<ReplyPort>();
  // The raw pointer has to be taken before the move below, which leaves replyPort null.
  port = replyPort.get();
  world.pendingPort = std::move(replyPort);
  world.port = port;
  door = std::make_unique<doorkit::Door>(world.MakePlatform());
  doorkit::CallerInfo caller = doorkit::LocalModeCaller();
  caller.userName = "Ann";
  caller.portText = "1";
  caller.graphicsText = "1";
  caller.minutesText = "45";
  int portMode = 0;
  door->InitDoor(doorkit::DefaultKitMessages(caller), doorkit::DefaultKitOptions(), portMode, 2, 0);
  // Drops what start-up sent, so a test's first Take holds only its own output.
  Take();
}

doorkit::LocalScreen Render(const std::string& bytes) {
  doorkit::LocalScreen screen(23);
  screen.Feed(bytes);
  return screen;
}

namespace {

// A dump's character rows as UTF-8, its attribute rows as they are, so that a
// changed cell reads in a diff of the golden file.
std::string ReadableDump(const std::string& dump) {
  std::string out;
  size_t row = 0;
  for (size_t at = 0; at < dump.size(); ++row) {
    // Without a last newline find gives npos, which min turns into the dump's size; the newline is
    // then not added either.
    const size_t end = std::min(dump.find('\n', at), dump.size());
    const std::string_view line(dump.data() + at, end - at);
    out += row % 2 == 0 ? doorkit::Cp437ToUtf8(line) : std::string(line);
    if (end < dump.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace

void ExpectGolden(const std::string& name, const std::string& dump) {
  const std::string actual = ReadableDump(dump);
  const std::string path = std::string(QUINTARA_SOURCE_DIR) + "/screens/tests/golden/" + name;
  const char* update = std::getenv("QUINTARA_UPDATE_GOLDEN");
  // Writing returns without comparing, so such a run passes whatever the screen shows.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing; run with QUINTARA_UPDATE_GOLDEN=1 to make it";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "differs from " << path;
}

}  // namespace screens::testing
