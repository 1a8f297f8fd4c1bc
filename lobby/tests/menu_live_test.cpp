// The main menu and the game screen while other nodes work: the lists follow the
// game file's changes at once, and waiting node messages come one after another.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "game/game_record.h"
#include "game/node_messages.h"
#include "lobby/session.h"
#include "lobby/tests/session_support.h"
#include "screens/fixed_screens.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::FakeWorld;

// Ann's call on the fakes, with her menu run until she quits.
class LiveMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeDoorDir("lobby_live_");
    NewCall();
  }
  void TearDown() override {
    EndCall();
    fs::remove_all(dir_);
  }
  void NewCall() {
    EndCall();
    world_ = std::make_unique<FakeWorld>();
    door_ = std::make_unique<doorkit::Door>(world_->MakePlatform());
    started_ = testing::AnnsCall(dir_, 10);
    session_ = testing::StartSession(*door_, started_, dir_, game::RealFileCalls());
    session_->files.pause = [this](int) { world_->clock.Advance(100); };
    planned_ = 0;
  }
  void EndCall() {
    session_.reset();
    door_.reset();
    world_.reset();
  }

  game::GameRecord Game(const char* creator, std::vector<const char*> others, const char* turn) {
    game::GameRecord r = game::NewGame(creator, 3);
    for (size_t i = 0; i < others.size(); ++i) {
      game::SeatField(r, 2 + static_cast<int>(i)) = game::Field(others[i], 20);
    }
    r.turnName = game::Field(turn, 20);
    if (others.size() == 2) r.status = game::Field("12-30-2026", 10);
    return r;
  }

  // Another node writes the game file: this machine's watch sees it.
  void OtherNode(const std::function<void(const game::GameFile&)>& change) {
    change(session_->games);
    world_->watch->Touch(session_->games.Path());
  }

  // Runs `action` once the call has waited `millis` more after the one before.
  void Then(int64_t millis, std::function<void()> action) {
    planned_ += millis;
    world_->clock.After(planned_, std::move(action));
  }
  int64_t Waited() const { return world_->clock.waitedMillis; }

  void RunMenuUntilQuit() {
    try {
      MainMenu(*session_);
    } catch (const doorkit::DoorExit&) {
    }
  }

  std::string Row(int row) const { return door_->Screen().RowText(row); }
  // A row's characters and attributes.
  // A row's characters and colours as the caller sees them: a blank shows only
  // its background, so a redraw leaves a blank's foreground as it stands.
  std::string CellsOf(int row) const {
    std::string out;
    for (int col = 1; col <= 80; ++col) {
      const doorkit::Cell c = door_->Screen().At(row, col);
      out += static_cast<char>(c.ch);
      out += static_cast<char>(c.ch == ' ' ? c.attr & 0xF0 : c.attr);
    }
    return out;
  }
  // A row of the menu screen drawn whole from the game file, in a new call.
  std::string FreshMenuRow(int row) {
    NewCall();
    RefreshStatistics(*session_);
    const Statistics& st = session_->stats;
    screens::ShowMenuScreen(
        *door_, {session_->gamesAllowed, st.playing, st.free, session_->config.forfeitDays,
                 st.playingList, st.waitingList, st.yourTurnList});
    return CellsOf(row);
  }

  std::string dir_;
  std::unique_ptr<FakeWorld> world_;
  std::unique_ptr<doorkit::Door> door_;
  doorkit::StartedDoor started_;
  std::unique_ptr<Session> session_;
  int64_t planned_ = 0;
};

TEST_F(LiveMenuTest, EveryListFollowsAnotherNodesChangeAtOnce) {
  struct {
    const char* what;
    std::function<void(const game::GameFile&)> change;
    int row;
    std::string before, after;
  } cases[] = {
      {"a waiting game filled elsewhere leaves Needing Players",
       [&](const game::GameFile& f) {
         f.Write(2, Game("Bob", {"Cid", "Dee"}, "Bob"));
       },
       15, "\xb3 Needing Players  2", "\xb3 Needing Players:"},
      {"a game created elsewhere joins it",
       [&](const game::GameFile& f) { f.Create(Game("Eve", {}, "Eve")); }, 15,
       "\xb3 Needing Players  2", "\xb3 Needing Players  2  3"},
      {"a move elsewhere gives Ann her turn",
       [&](const game::GameFile& f) {
         f.Write(1, Game("Ann", {"Bob", "Cid"}, "Ann"));
       },
       16, "\xb3 Your Turn In:", "\xb3 Your Turn In:    1"},
      {"a game ended elsewhere leaves You Are Playing",
       [&](const game::GameFile& f) {
         game::GameRecord over = Game("Ann", {"Bob", "Cid"}, "Bob");
         over.status = game::Field("OVER", 10);
         f.Write(1, over);
       },
       14, "\xb3 You Are Playing  1", "\xb3 You Are Playing:"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    NewCall();
    fs::remove(session_->games.Path());
    session_->games.Create(Game("Ann", {"Bob", "Cid"}, "Bob"));
    session_->games.Create(Game("Bob", {}, "Bob"));
    std::string before, after, prompt, live;
    Then(2000, [&] {
      before = doorkit::TrimRight(Row(k.row).substr(0, 78));
      OtherNode(k.change);
    });
    // Well before the ten-second re-read.
    Then(1000, [&] {
      after = doorkit::TrimRight(Row(k.row).substr(0, 78));
      live = CellsOf(k.row);
      prompt = Row(23);
      world_->port->Type("Q");
    });
    RunMenuUntilQuit();
    EXPECT_EQ(before, k.before);
    EXPECT_EQ(after, k.after);
    EXPECT_EQ(prompt.substr(15, 15), "Your Command > ");
    // The row is what the whole menu drawn afresh shows, colours and all.
    EXPECT_EQ(live, FreshMenuRow(k.row));
  }
}

TEST_F(LiveMenuTest, TheCountsBesideTheListsFollowToo) {
  session_->games.Create(Game("Ann", {"Bob", "Cid"}, "Bob"));
  std::string playing, free;
  Then(2000, [&] {
    OtherNode([&](const game::GameFile& f) { f.Create(Game("Eve", {"Ann", "Cid"}, "Eve")); });
  });
  Then(500, [&] {
    playing = Row(9).substr(55, 3);
    free = Row(10).substr(55, 3);
    world_->port->Type("Q");
  });
  RunMenuUntilQuit();
  EXPECT_EQ(playing, " 2 ");
  EXPECT_EQ(free, " 8 ");
}

// What the message row showed at each answer, and when the second message came.
struct MessagePair {
  std::vector<std::string> shown;
  int64_t secondAfterAnswer = -1;
};

TEST_F(LiveMenuTest, WaitingMessagesFollowEachOtherAtTheMenuAndInAGame) {
  for (bool inGame : {false, true}) {
    SCOPED_TRACE(inGame ? "game screen" : "main menu");
    NewCall();
    const int row = inGame ? 22 : 23;
    const int64_t number = session_->games.Create(Game("Ann", {"Bob", "Cid"}, "Bob"));
    const std::string path = session_->nodeMessagePath;
    MessagePair got;
    int64_t answeredAt = 0;
    Then(1000, [&] {
      game::SendNodeMessage(path, game::BuildMessageLine("Bob", "first"), session_->files);
      game::SendNodeMessage(path, game::BuildMessageLine("Cid", "second"), session_->files);
      world_->watch->Touch(path);
    });
    Then(500, [&] {
      got.shown.push_back(doorkit::TrimRight(Row(row)));
      answeredAt = Waited();
      world_->port->Type(" ");
    });
    Then(500, [&] {
      got.shown.push_back(doorkit::TrimRight(Row(row)));
      got.secondAfterAnswer = Waited() - answeredAt;
      world_->port->Type(" ");
    });
    Then(500, [&] {
      got.shown.push_back(doorkit::TrimRight(Row(row)));
      world_->port->Type("Q");
    });
    if (inGame) {
      EXPECT_EQ(PlayGame(*session_, number, *session_->games.Read(number)), MenuEntry::kStatistics);
    } else {
      RunMenuUntilQuit();
    }
    ASSERT_EQ(got.shown.size(), 3u);
    EXPECT_NE(got.shown[0].find("first"), std::string::npos) << got.shown[0];
    EXPECT_NE(got.shown[1].find("second"), std::string::npos) << got.shown[1];
    EXPECT_EQ(got.secondAfterAnswer, 500);  // on screen at once, with no re-read waited for
    EXPECT_NE(got.shown[2].find("Your Command >"), std::string::npos) << got.shown[2];
    EXPECT_FALSE(fs::exists(path));
  }
}

}  // namespace
}  // namespace lobby
