// The turn dialogue on a fake caller, against real files in a temporary door
// directory: what reaches quintara.dat and quintara.sco when another program
// changes the game while the caller is typing his move.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/scores.h"
#include "lobby/session.h"
#include "lobby/tests/session_support.h"
#include "game/testing/real_files.h"
#include "game/testing/seated_game.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::FakePort;
using doorkit::testing::FakeWorld;

// A caller's line on which something else happens when a given byte is read.
class HookPort : public FakePort {
 public:
  int Read() override {
    int b = FakePort::Read();
    if (b == hookByte && onHook) {
      auto hook = std::move(onHook);
      onHook = nullptr;
      hook();
    }
    return b;
  }
  int hookByte = -1;
  std::function<void()> onHook;
};

class TurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeDoorDir("lobby_play_");
    auto port = std::make_unique<HookPort>();
    port_ = port.get();
    world_.pendingPort = std::move(port);
    world_.port = port_;
    door_ = std::make_unique<doorkit::Door>(world_.MakePlatform());
    started_ = testing::AnnsCall(dir_, 10);
    session_ = testing::StartSession(*door_, started_, dir_, game::RealFileCalls());
  }

  void TearDown() override {
    session_.reset();
    door_.reset();
    fs::remove_all(dir_);
  }

  // Ann (Blue) to move against Bob (Red) on the given pieces.
  game::GameRecord InPlay(std::initializer_list<std::pair<int, int16_t>> pieces) {
    game::GameRecord r = game::testing::SeatedGame("Ann", "Bob");
    r.cells.fill(0);
    for (auto [cell, player] : pieces) r.cells[cell - 1] = player;
    return r;
  }

  game::GameFile& Games() { return session_->games; }

  // The maintenance run forfeits Ann's turn while she types her target.
  void ForfeitOnTarget(char targetKey) {
    port_->hookByte = static_cast<unsigned char>(targetKey);
    port_->onHook = [this] {
      game::GameFile other(dir_ + "quintara.dat", game::testing::RealFiles());
      ASSERT_TRUE(other.Update(1, [](game::GameRecord& r) {
        r.turnName = r.player2;
        r.lastMove = game::Field("Ann forfeited last turn.", 50);
        r.forfeits1 = 1;
        return true;
      }));
    };
  }

  // Plays keys at the game screen of game 1 until the caller leaves it.
  MenuEntry Play(const std::string& keys) {
    port_->Type(keys);
    return PlayGame(*session_, 1, *Games().Read(1));
  }

  // The record the rules give for Ann moving piece -> target on `start`.
  game::GameRecord Expected(game::GameRecord start, int piece, int target) {
    game::Rules rules(*session_->neighbours);
    game::BoardArray board{};
    game::Rules::LoadBoard(start, board);
    rules.MarkTargets(board, piece);
    rules.ApplyMove(board, start, piece, target, 1, [&] {
      start.lastMove =
          game::Field("Ann moved " + std::to_string(piece) + " to " + std::to_string(target), 50);
      start.status = game::Field(door_->TheClock().Date(), 10);
    });
    rules.SettleMove(board, start, 1);
    return start;
  }

  std::string dir_;
  FakeWorld world_;
  HookPort* port_ = nullptr;
  std::unique_ptr<doorkit::Door> door_;
  doorkit::StartedDoor started_;
  std::unique_ptr<Session> session_;
};

TEST_F(TurnTest, AMoveIsWrittenAsTheRulesGiveIt) {
  const game::GameRecord start = InPlay({{1, 1}, {50, 1}, {16, 2}, {24, 2}, {9, 2}});
  Games().Create(start);
  // Clone 1 -> 4 next to Bob's 9, then leave the game.
  EXPECT_EQ(Play("T1\r4\rQ"), MenuEntry::kStatistics);
  const game::GameRecord written = *Games().Read(1);
  const game::GameRecord expected = Expected(start, 1, 4);
  EXPECT_EQ(game::Encode(written), game::Encode(expected));
  EXPECT_EQ(written.cells[9 - 1], 1);  // captured
  EXPECT_EQ(game::Trimmed(written.turnName), "Bob");
}

TEST_F(TurnTest, AMoveOnAGameChangedMeanwhileIsNotWritten) {
  Games().Create(InPlay({{1, 1}, {50, 1}, {16, 2}, {24, 2}, {9, 2}}));
  ForfeitOnTarget('4');
  // After the refusal: Enter, then Q.
  Play("T1\r4\r\rQ");
  const game::GameRecord after = *Games().Read(1);
  EXPECT_EQ(game::Trimmed(after.turnName), "Bob");
  EXPECT_EQ(game::Trimmed(after.lastMove), "Ann forfeited last turn.");
  EXPECT_EQ(after.cells[4 - 1], 0);
  EXPECT_EQ(after.cells[9 - 1], 2);
  EXPECT_NE(port_->output.find("This game changed on another node; your move was not made."),
            std::string::npos);
  EXPECT_EQ(door_->Screen().RowText(22).substr(1, 15), "Your Command > ");
}

TEST_F(TurnTest, AWinningMoveClosesTheGameAndCountsTheWin) {
  // Cloning 1 -> 2 takes Bob's only piece on 3.
  Games().Create(InPlay({{1, 1}, {3, 2}}));
  Play("T1\r2\r\r");
  const game::GameRecord after = *Games().Read(1);
  EXPECT_EQ(game::Trimmed(after.status), "OVER");
  EXPECT_EQ(game::Trimmed(after.lastMove), "GAME OVER. WINNER IS Ann");
  for (int16_t cell : after.cells) EXPECT_EQ(cell, 1);
  const auto scores = game::ReadScores(dir_ + "quintara.sco", game::testing::RealFiles());
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(game::Trimmed(scores[0].name), "Ann");
  EXPECT_EQ(scores[0].wins, 1);
  EXPECT_TRUE(fs::exists(dir_ + "1.ans"));
}

TEST_F(TurnTest, AStaleWinningMoveCountsNoWin) {
  Games().Create(InPlay({{1, 1}, {3, 2}}));
  ForfeitOnTarget('2');
  Play("T1\r2\r\rQ");
  const game::GameRecord after = *Games().Read(1);
  EXPECT_NE(game::Trimmed(after.status), "OVER");
  EXPECT_EQ(game::Trimmed(after.turnName), "Bob");
  EXPECT_FALSE(fs::exists(dir_ + "quintara.sco"));
  EXPECT_FALSE(fs::exists(dir_ + "1.ans"));
  // Back at the game's prompt, as after any refused move.
  EXPECT_EQ(door_->Screen().RowText(22).substr(1, 15), "Your Command > ");
}

TEST_F(TurnTest, RefusedInputLeavesTheGameAsItWas) {
  const game::GameRecord start = InPlay({{1, 1}, {50, 1}, {16, 2}, {24, 2}});
  Games().Create(start);
  // Bob's piece, a cell out of range, an unmarked target then 0, empty input, "x".
  Play("T16\rT59\rT1\r30\r0\rT\rT1\rx\rQ");
  EXPECT_EQ(game::Encode(*Games().Read(1)), game::Encode(start));
  const std::string out = port_->output;
  EXPECT_NE(out.find("NOT YOUR PIECE, TRY AGAIN"), std::string::npos);
  EXPECT_NE(out.find("INVALID SELECTION, TRY AGAIN"), std::string::npos);
  EXPECT_NE(out.find("Sorry, invalid move!, TRY AGAIN"), std::string::npos);
}

// Another node's move shows at once when the game file's change is seen, and
// within the 10-second re-read when no event comes (a directory on NFS).
struct OtherNodeCase {
  const char* name;
  bool eventsSeen;
  double shownBy;  // seconds after the move
};

class OtherNodeTest : public TurnTest, public ::testing::WithParamInterface<OtherNodeCase> {};

TEST_P(OtherNodeTest, MoveAppearsOnTheWaitingCallersScreen) {
  game::GameRecord start = InPlay({{1, 1}, {50, 1}, {16, 2}, {24, 2}});
  start.turnName = start.player2;
  Games().Create(start);
  world_.watch->sees = GetParam().eventsSeen;
  doorkit::testing::FakeClock& clock = world_.clock;
  double shownAt = -1;
  const int64_t moveAt = clock.waitedMillis + 3'000;
  clock.After(3'000, [&] {
    game::GameFile other(dir_ + "quintara.dat", game::testing::RealFiles());
    other.Update(1, [](game::GameRecord& r) {
      r.turnName = r.player1;
      r.lastMove = game::Field("Bob moved 24 to 15", 50);
      return true;
    });
    world_.watch->Touch(dir_ + "quintara.dat");
  });
  // Checked at every wait's end; the caller leaves once he saw it.
  std::function<void()> look = [&] {
    for (int row = 1; row <= 23 && shownAt < 0; ++row) {
      if (door_->Screen().RowText(row).find("Bob moved 24 to 15") != std::string::npos) {
        shownAt = (clock.waitedMillis - moveAt) / 1000.0;
        port_->Type("Q");
      }
    }
    if (shownAt < 0) clock.After(100, look);
  };
  clock.After(0, look);
  EXPECT_EQ(PlayGame(*session_, 1, *Games().Read(1)), MenuEntry::kStatistics);
  EXPECT_GE(shownAt, 0);
  EXPECT_LE(shownAt, GetParam().shownBy);
}

INSTANTIATE_TEST_SUITE_P(Lobby, OtherNodeTest,
                         ::testing::Values(OtherNodeCase{"FileChangeSeen", true, 0.15},
                                           OtherNodeCase{"NoEventTheRereadStill", false, 11.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TurnTest, TheSysopsShellAtTheGameScreenIsFollowedByARedraw) {
  Games().Create(InPlay({{1, 1}, {16, 2}}));
  doorkit::testing::FakeClock& clock = world_.clock;
  door_->SetShellAllowed(true);
  clock.After(2'000, [&] { world_.console->PressAlt(doorkit::kScanAltJ); });
  std::string afterShell;
  clock.After(2'500, [&] {
    afterShell = door_->Screen().RowText(22);
    port_->Type("Q");
  });
  PlayGame(*session_, 1, *Games().Read(1));
  EXPECT_EQ(world_.shellRuns, 1);
  EXPECT_EQ(afterShell.substr(1, 15), "Your Command > ");
}

}  // namespace
}  // namespace lobby
