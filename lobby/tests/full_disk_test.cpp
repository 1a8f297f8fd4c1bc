// A disk that fills while the caller is in the lobby: quintara.dat and who.on
// keep every record they had, the caller is never told of a game that was not
// made, and the error that ends the call names the file and the cause for the
// sysop. Once there is room again, the same command works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/testing/temp_dir.h"
#include "game/byte_codec.h"
#include "game/game_record.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"
#include "game/who.h"
#include "lobby/session.h"
#include "lobby/tests/session_support.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::FakeWorld;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override { NewCall(); }
  void TearDown() override {
    EndCall();
    fs::remove_all(dir_);
  }
  // Ann's call in a door directory of its own, every file call through the fake.
  void NewCall() {
    EndCall();
    if (!dir_.empty()) fs::remove_all(dir_);
    dir_ = testing::MakeDoorDir("lobby_full_");
    world_ = std::make_unique<FakeWorld>();
    door_ = std::make_unique<doorkit::Door>(world_->MakePlatform());
    session_ = testing::StartSession(*door_, testing::AnnsCall(dir_, 10), dir_, calls_);
  }
  void EndCall() {
    session_.reset();
    door_.reset();
    world_.reset();
  }
  std::string Shown() { return world_->port->TakeOutput(); }

  // What another node left in the files, written past the fake.
  game::GameFile OtherNodesGames() const {
    return game::GameFile(dir_ + "quintara.dat", game::testing::RealFiles());
  }

  // The text of the FileError that `step` ends with; empty when it ends otherwise.
  static std::string FileErrorOf(const std::function<void()>& step) {
    try {
      step();
    } catch (const game::FileError& e) {
      return e.what();
    }
    return {};
  }

  static std::string FullDiskReason(const std::string& file) {
    return file + ": " + std::strerror(ENOSPC);
  }

  std::string dir_;
  game::testing::FakeFileCalls calls_;
  std::unique_ptr<FakeWorld> world_;
  std::unique_ptr<doorkit::Door> door_;
  std::unique_ptr<Session> session_;
};

TEST_F(FullDiskTest, ACreatedGameThatCannotBeWrittenLosesNoOtherGame) {
  game::GameRecord over = game::NewGame("Cid", 2);
  over.status = game::Field(game::kStatusOver, 10);
  struct Case {
    const char* what;
    std::vector<game::GameRecord> before;
    bool cutShort;      // half the record reaches the disk before it is full
    int64_t newNumber;  // once there is room
  } cases[] = {
      {"appended after the games", {game::NewGame("Bob", 2), game::NewGame("Cid", 3)}, false, 3},
      {"appended, the write cut short", {game::NewGame("Bob", 2)}, true, 2},
      {"into a finished game's record", {over, game::NewGame("Bob", 2)}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCall();
    std::string before;
    for (const game::GameRecord& r : c.before) {
      const game::GameBytes bytes = game::Encode(r);
      before.append(bytes.begin(), bytes.end());
    }
    Spit(dir_ + "quintara.dat", before);
    RefreshStatistics(*session_);
    Shown();

    world_->port->Type("2");
    (c.cutShort ? calls_.shortWrites : calls_.failWrites) = 1;
    EXPECT_NE(FileErrorOf([&] { CreateGame(*session_); }).find(FullDiskReason("quintara.dat")),
              std::string::npos);
    EXPECT_EQ(Slurp(dir_ + "quintara.dat"), before);
    EXPECT_EQ(Shown().find("created"), std::string::npos);

    world_->port->Type("2 ");
    EXPECT_EQ(CreateGame(*session_), MenuEntry::kStatistics);
    EXPECT_NE(door_->Screen().RowText(7).find("Game Number  " + std::to_string(c.newNumber) +
                                              " created."),
              std::string::npos);
    const std::vector<game::GameRecord> after = OtherNodesGames().ReadAll();
    ASSERT_EQ(after.size(), std::max(c.before.size(), static_cast<size_t>(c.newNumber)));
    for (size_t i = 0; i < c.before.size(); ++i) {
      if (static_cast<int64_t>(i) + 1 == c.newNumber) continue;
      EXPECT_EQ(game::Encode(after[i]), game::Encode(c.before[i])) << "game " << i + 1;
    }
    EXPECT_EQ(after[static_cast<size_t>(c.newNumber) - 1].player1, "Ann");
  }
}

TEST_F(FullDiskTest, ACallersFirstEntryInWhoOnThatCannotBeWrittenLeavesTheOthers) {
  for (bool cutShort : {false, true}) {
    SCOPED_TRACE(cutShort ? "the write cut short" : "nothing written");
    NewCall();
    game::WhoFile(dir_ + "who.on", "2", game::testing::RealFiles())
        .SetLocation("Bob", "Main Menu", door_->TheClock().Now());
    const std::string before = Slurp(dir_ + "who.on");

    (cutShort ? calls_.shortWrites : calls_.failWrites) = 1;
    EXPECT_NE(FileErrorOf([&] { RefreshStatistics(*session_); }).find(FullDiskReason("who.on")),
              std::string::npos);
    EXPECT_EQ(Slurp(dir_ + "who.on"), before);

    RefreshStatistics(*session_);
    const std::vector<game::WhoRecord> who = session_->who.ReadAll();
    ASSERT_EQ(who.size(), 2u);
    EXPECT_EQ(game::Unpadded(who[0].name), "Bob");
    EXPECT_EQ(game::Unpadded(who[1].name), "Ann");
    EXPECT_EQ(game::Unpadded(who[1].location), "Main Menu");
  }
}

}  // namespace
}  // namespace lobby
