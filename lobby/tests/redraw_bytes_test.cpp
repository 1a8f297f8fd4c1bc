// What the game screen sends after a move, on a fake caller's line at 2400 bps:
// the mover's own screen takes back the marked targets and writes the move, the
// waiting player's shows the move; both only as the cells that change, for an
// ANSI and an AVATAR caller. AVATAR's bytes must also pass a BBS that turns LF
// into CR LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "doorkit/terminal/line_safe.h"
#include "doorkit/testing/fakes.h"
#include "game/board.h"
#include "game/game_record.h"
#include "lobby/session.h"
#include "lobby/tests/session_support.h"
#include "game/testing/real_files.h"
#include "game/testing/seated_game.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;

// A caller's line that notes how much had been sent when each key was read.
class KeyMarkPort : public doorkit::testing::FakePort {
 public:
  int Read() override {
    const int b = FakePort::Read();
    if (b >= 0) marks.push_back({static_cast<char>(b), output.size()});

    return b;
  }
  // The bytes sent before the `nth` read of `key` (1-based); npos when not read.
  size_t SentBefore(char key, int nth) const {
    for (const auto& [k, sent] : marks) {
      if (k == key && --nth == 0) return sent;
    }
    return std::string::npos;
  }
  std::vector<std::pair<char, size_t>> marks;
};

// The graphics mode of the call, and the most bytes the mover's and the
// waiting player's redraws may take.
struct Mode {
  const char* name;
  const char* graphics;
  size_t moverBudget, waiterBudget;
};

class RedrawBytesTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    dir_ = testing::MakeDoorDir("lobby_redraw_");
    auto port = std::make_unique<KeyMarkPort>();
    port_ = port.get();
    world_.pendingPort = std::move(port);
    world_.port = port_;
    door_ = std::make_unique<doorkit::Door>(world_.MakePlatform());
    doorkit::StartedDoor call = testing::AnnsCall(dir_, 10);
    call.caller.graphicsText = GetParam().graphics;
    session_ = testing::StartSession(*door_, call, dir_, game::RealFileCalls());
  }

  bool Avatar() const { return std::string(GetParam().graphics) == "2"; }

  // Through a BBS that turns LF into CR LF, the call's bytes give the door's screen.
  void ExpectTheLineGivesTheScreen() const {
    if (!Avatar()) return;
    EXPECT_TRUE(doorkit::LineFeedsSafe(port_->output));
    std::string passed;
    for (char c : port_->output) {
      if (c == '\n') passed += '\r';
      passed += c;
    }
    doorkit::LocalScreen caller(23);
    caller.Feed(passed);
    std::string differing;
    for (int row = 1; row <= 23; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const doorkit::Cell& want = door_->Screen().At(row, col);
        const doorkit::Cell& got = caller.At(row, col);
        if (got == want ||
            (got.ch == ' ' && want.ch == ' ' && (got.attr & 0xF0) == (want.attr & 0xF0))) {
          continue;
        }
        differing += "row " + std::to_string(row) + " from column " + std::to_string(col) +
                     ":\n  door   |" + door_->Screen().RowText(row) + "|\n  caller |" +
                     caller.RowText(row) + "|\n";
        break;
      }
    }
    EXPECT_EQ(differing, "");
  }

  // Mid-game, Ann (Blue) to move, a fifth of the cells hers and a fifth Bob's;
  // her move is the jump from the piece with the most targets that takes the
  // most of Bob's pieces.
  game::GameRecord MidGame(game::Move& move) {
    game::GameRecord r = game::testing::SeatedGame("Ann", "Bob Jones");
    r.lastMove = game::Field("Bob Jones moved 24 to 15", 50);
    static constexpr int16_t kPattern[5] = {0, 1, 0, 2, 0};
    for (int n = 1; n <= game::kCellCount; ++n) r.cells[n - 1] = kPattern[(n * 7) % 5];
    const game::NeighbourTable& table = *session_->neighbours;
    game::BoardArray board{};
    game::Rules::LoadBoard(r, board);
    auto count = [&](const auto& cells, int16_t value) {
      int n = 0;
      for (int16_t c : cells) n += c >= 1 && c <= game::kCellCount && board[c] == value;
      return n;
    };
    int most = -1, taken = -1;
    for (const game::Move& m : game::LegalMoves(table, board, 1)) {
      const int targets = count(table.Of(m.from).near, 0) + count(table.Of(m.from).far, 0);
      const int captures = count(table.Of(m.to).near, 2);
      if (game::KindOf(m) != game::MoveKind::kJump) continue;
      if (targets > most || (targets == most && captures > taken)) {
        most = targets, taken = captures, move = m;
      }
    }
    return r;
  }

  std::string dir_;
  doorkit::testing::FakeWorld world_;
  KeyMarkPort* port_ = nullptr;
  std::unique_ptr<doorkit::Door> door_;
  std::unique_ptr<Session> session_;
};

TEST_P(RedrawBytesTest, TheMoversScreenAfterAMoveSendsOnlyWhatChanged) {
  game::Move move{};
  session_->games.Create(MidGame(move));
  const size_t atStart = port_->output.size();
  // Keys as a caller types them, each after the door has drawn what the last
  // one asked for; `sent` is what had gone out when each was typed.
  const std::vector<std::string> keys = {"T", std::to_string(move.from) + "\r",
                                         std::to_string(move.to), "\r", "Q"};
  std::vector<size_t> sent;
  for (size_t i = 0; i < keys.size(); ++i) {
    world_.clock.After(1'000 * static_cast<int64_t>(i + 1), [&, i] {
      sent.push_back(port_->output.size());
      port_->Type(keys[i]);
    });
  }
  PlayGame(*session_, 1, *session_->games.Read(1));
  ASSERT_EQ(game::Trimmed(session_->games.Read(1)->turnName), "Bob Jones");
  ASSERT_EQ(sent.size(), keys.size());
  // From the target's Enter to the next prompt.
  const size_t bytes = sent[4] - sent[3];
  RecordProperty("game_screen_bytes", static_cast<int>(sent[0] - atStart));
  RecordProperty("mover_bytes", static_cast<int>(bytes));
  EXPECT_LE(bytes, GetParam().moverBudget)
      << move.from << " to " << move.to << ": " << port_->output.substr(sent[3], bytes);
  EXPECT_EQ(door_->Screen().RowText(22).substr(1, 15), "Your Command > ");
  ExpectTheLineGivesTheScreen();
}

// Bob's move made on another node, seen by Ann waiting at the game screen.
TEST_P(RedrawBytesTest, TheWaitingPlayersScreenShowsAMoveInTheCellsThatChange) {
  game::Move move{};
  game::GameRecord start = MidGame(move);
  start.turnName = start.player2;
  session_->games.Create(start);
  game::BoardArray board{};
  game::Rules::LoadBoard(start, board);
  const game::Move bobs = game::LegalMoves(*session_->neighbours, board, 2).front();
  game::GameRecord moved = start;
  game::Rules rules(*session_->neighbours);
  rules.MarkTargets(board, bobs.from);
  rules.ApplyMove(board, moved, bobs.from, bobs.to, 2, [&] {
    moved.lastMove = game::Field(
        "Bob Jones moved " + std::to_string(bobs.from) + " to " + std::to_string(bobs.to), 50);
  });
  rules.SettleMove(board, moved, 2);
  size_t before = std::string::npos, after = std::string::npos;
  world_.clock.After(1'000, [&] {
    before = port_->output.size();
    game::GameFile other(dir_ + "quintara.dat", game::testing::RealFiles());
    other.Update(1, [&](game::GameRecord& r) {
      r = moved;
      return true;
    });
    world_.watch->Touch(dir_ + "quintara.dat");
  });
  world_.clock.After(2'000, [&] {
    after = port_->output.size();
    port_->Type("Q");
  });
  PlayGame(*session_, 1, *session_->games.Read(1));
  ASSERT_NE(after, std::string::npos);
  EXPECT_GT(after, before);
  RecordProperty("waiter_bytes", static_cast<int>(after - before));
  EXPECT_LE(after - before, GetParam().waiterBudget)
      << port_->output.substr(before, after - before);
  EXPECT_NE(door_->Screen().RowText(20).find(game::Trimmed(moved.lastMove)), std::string::npos);
  ExpectTheLineGivesTheScreen();
}

INSTANTIATE_TEST_SUITE_P(Modes, RedrawBytesTest,
                         ::testing::Values(Mode{"Ansi", "1", 280, 200},
                                           Mode{"Avatar", "2", 210, 100}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lobby
