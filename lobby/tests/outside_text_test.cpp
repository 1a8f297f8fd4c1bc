// Names and record fields that hold every byte value, put where other nodes and
// damaged files put them, read back from every screen and bulletin that shows
// them: no control byte reaches a caller's line or a bulletin file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/base/outside_text.h"
#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/node_messages.h"
#include "game/scores.h"
#include "game/who.h"
#include "lobby/session.h"
#include "lobby/tests/session_support.h"
#include "screens/bulletins.h"
#include "screens/who_dialogues.h"
#include "game/testing/real_files.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::FakeWorld;

// The door's own codes are CR, LF and ANSI control sequences (ESC [ parameters
// final byte). Anything else below 32, or 127, came from outside.
std::string StrayControl(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') continue;
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t j = i + 2;
      while (j < bytes.size() &&
             ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
        ++j;
      }
      if (j < bytes.size() && bytes[j] >= '@' && bytes[j] <= '~') {
        i = j;
        continue;
      }
    }
    if (b < 32 || b == 127) {
      return "byte " + std::to_string(b) + " at " + std::to_string(i) + " after \"" +
             doorkit::CleanText(bytes.substr(i < 30 ? 0 : i - 30, std::min<size_t>(i, 30))) + "\"";
    }
  }
  return {};
}

// Every byte value 1-255, in 20-byte names (byte 0 ends no name either: the
// last name starts with it). Quotes and line ends are kept out of node message
// items only, where they end the item.
std::vector<std::string> HostileNames() {
  std::vector<std::string> names;
  for (int start = 0; start < 256; start += 20) {
    std::string name;
    for (int b = start; b < start + 20; ++b)
      name += static_cast<char>(b % 256 == 0 ? 255 : b % 256);
    names.push_back(name);
  }
  names.back() = std::string(1, '\0') + names.back().substr(1);
  // Whole sequences a damaged record could carry.
  names.push_back("\x1b[2J\x1b[H\x07\x0c\x19Q\x7f");
  return names;
}

class OutsideTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeDoorDir("lobby_outside_");
    world_.pendingPort = std::make_unique<doorkit::testing::FakePort>();
    world_.port = world_.pendingPort.get();
    door_ = std::make_unique<doorkit::Door>(world_.MakePlatform());
    started_ = testing::AnnsCall(dir_, 15);
    session_ = testing::StartSession(*door_, started_, dir_, game::RealFileCalls());
    session_->stats.free = 10;
  }

  void TearDown() override {
    session_.reset();
    door_.reset();
    fs::remove_all(dir_);
  }

  std::string dir_;
  FakeWorld world_;
  std::unique_ptr<doorkit::Door> door_;
  doorkit::StartedDoor started_;
  std::unique_ptr<Session> session_;
};

TEST_F(OutsideTextTest, NoControlByteOfAnyRecordReachesTheCallerOrABulletin) {
  const std::vector<std::string> names = HostileNames();
  const game::FileAccess none = game::testing::RealFiles();

  // Game 1: Ann against the first name; then a waiting game for each name.
  game::GameFile games(dir_ + "quintara.dat", none);
  game::GameRecord mine = game::NewGame("Ann", 2);
  mine.player2 = game::Field(names[0], 20);
  mine.playerCount = 0;
  mine.turnName = mine.player2;
  mine.lastMove = game::Field(names[1] + names[2], 50);
  games.Create(mine);
  for (size_t i = 1; i < names.size(); ++i) games.Create(game::NewGame(names[i], 2));

  // Every node on line under a name and a location of those bytes.
  std::vector<uint8_t> whoBytes;
  const doorkit::LocalTime now = door_->TheClock().Now();
  for (size_t i = 0; i < names.size(); ++i) {
    const auto record = game::EncodeWho({std::to_string(i + 2), names[i],
                                         names[(i + 1) % names.size()].substr(0, 15),
                                         door_->TheClock().Date(), doorkit::SecondsOfDay(now)});
    whoBytes.insert(whoBytes.end(), record.begin(), record.end());
  }
  std::ofstream(dir_ + "who.on", std::ios::binary)
      .write(reinterpret_cast<const char*>(whoBytes.data()),
             static_cast<std::streamsize>(whoBytes.size()));

  // Node messages: one built from a hostile sender, then raw items as anyone can
  // write them into the file.
  std::string messages = game::BuildMessageLine(names[0], names[1]);
  for (const std::string& name : names) {
    std::string item;
    for (char c : name) item += c == '"' || c == '\r' || c == '\n' ? ' ' : c;
    messages += "\"" + item + ": \x1b[0;30;42m " + item + " \x1b[40m\x1b[1;33m  <ENTER>\"\r\n";
  }
  std::ofstream(session_->nodeMessagePath, std::ios::binary) << messages;

  doorkit::testing::FakePort& port = *world_.port;
  port.TakeOutput();
  // J: the list of waiting games, then Enter.
  port.Type("\r");
  JoinGame(*session_);
  // Game i + 1 on row i + 3, its first seat from column 8.
  for (size_t i = 1; i < names.size() && i <= 14; ++i) {
    const std::string row = door_->Screen().RowText(static_cast<int>(i) + 3);
    std::string name = doorkit::CleanText(names[i]).substr(0, 18);
    name.resize(18, ' ');
    EXPECT_EQ(row.substr(7, 18), name) << row;
  }
  // W: the list of callers, then a key.
  port.Type(" ");
  screens::WhoCommand(*door_, session_->who);
  // The game screen: every message taken (its key, and one more that only
  // writes the prompt again), then Q.
  port.Type(std::string(2 * names.size() + 2, '\r') + "Q");
  PlayGame(*session_, 1, *games.Read(1));
  EXPECT_FALSE(fs::exists(session_->nodeMessagePath)) << "every message was shown";

  const std::string sent = port.TakeOutput();
  EXPECT_EQ(StrayControl(sent), "");
  // Each message arrived with its own colours around it.
  EXPECT_NE(sent.find("\x1b[0;30;42m "), std::string::npos);

  // Bulletins from scores and hall-of-fame records of those names.
  std::vector<uint8_t> scoreBytes, fameBytes;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto s = game::EncodeScore({names[i], static_cast<int16_t>(i + 1)});
    scoreBytes.insert(scoreBytes.end(), s.begin(), s.end());
    const auto f = game::EncodeFame({names[i], names[(i + 3) % names.size()].substr(0, 10)});
    fameBytes.insert(fameBytes.end(), f.begin(), f.end());
  }
  const game::ScorePaths& paths = session_->scorePaths;
  std::ofstream(paths.scoreFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(scoreBytes.data()),
             static_cast<std::streamsize>(scoreBytes.size()));
  std::ofstream(paths.fameFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(fameBytes.data()),
             static_cast<std::streamsize>(fameBytes.size()));
  screens::WriteWinsScreens(paths, 20, none);
  screens::WriteFameScreens(paths, game::RealFileCalls());
  for (const std::string* file : {&paths.winsAnsi, &paths.winsAscii, &paths.oneAns, &paths.fameAnsi,
                                  &paths.fameAscii, &paths.twoAns}) {
    std::ifstream in(*file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(text.empty()) << *file;
    EXPECT_EQ(StrayControl(text), "") << *file;
    const bool plain = file == &paths.winsAscii || file == &paths.fameAscii;
    if (plain) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos) << *file;
    }
    // The rows still hold the names' other characters.
    EXPECT_NE(text.find(doorkit::CleanText(names[3])), std::string::npos) << *file;
  }
}

TEST(CleanText, ControlBytesBecomeBlanksAndNothingElseChanges) {
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    const bool control = b < 32 || b == 127;
    EXPECT_EQ(doorkit::CleanText(in), control ? " " : in) << b;
    EXPECT_EQ(doorkit::IsClean(in), !control) << b;
  }
}

}  // namespace
}  // namespace lobby
