// A whole call as the caller gets it through a BBS: the door's bytes pass a line
// that turns every LF into CR LF and are drawn by independent terminals (pyte as
// an ANSI-BBS terminal and as xterm, libvterm). After every step each of them
// shows, cell for cell in characters and colours, what the sysop's console shows
// of the door's window: through QUINTARA's screens, the typed files and the
// instructions' pages, into PCQUIN and back, in code page 437 and in UTF-8; and
// for an AVATAR caller, whose codes carry bytes of any value, on an AVATAR
// terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game_record.h"
#include "game/testing/seated_game.h"
#include "opponent/zeldrik_move.h"
#include "opponent/zeldrik_record.h"
#include "tests/e2e/caller_terminal_support.h"
#include "tests/e2e/pty_support.h"

namespace {

using e2e::Millis;
using Clock = std::chrono::steady_clock;

constexpr Millis kStepWait{8000};
// Both screens are compared once neither line has carried anything for this
// long: a redraw in the middle is not a screen to compare.
constexpr Millis kQuiet{60};
constexpr int kWindowRows = 23;

// Ann's line to the door, her terminals, and the sysop's console.
using Kind = e2e::CallerTerminals::Kind;

class RiggedCall {
 public:
  RiggedCall(const e2e::DoorDir& dir, Kind kind) : terminals_(kind) {
    const bool utf8 = kind == Kind::kUtf8;
    e2e::SpawnOptions o = dir.Quintara("node1.cfg");
    o.args.insert(o.args.begin(), utf8 ? "--charset=utf8" : "--charset=cp437");
    o.env.push_back({"QUINTARA_COM1", line_.SlavePath()});
    o.sysopConsole = true;
    sysop_.emplace(o);
    line_.SetUtf8Console(utf8);
  }

  // Types `keys` as the caller, waits until his line shows `text`, and checks
  // his terminals against the sysop's screen.
  ::testing::AssertionResult Step(const std::string& keys, const std::string& text) {
    // Text already on the screen before the keys (R, the next page) counts only
    // once the door has answered them.
    const size_t sent = line_.Output().size();
    line_.Write(keys);
    const auto end = Clock::now() + kStepWait;
    auto lastData = Clock::now();
    std::string differences = "nothing compared";
    bool shown = false;
    while (Clock::now() < end) {
      const size_t before = line_.Output().size() + sysop_->Output().size();
      line_.ReadSome(Millis(5));
      sysop_->ReadSome(Millis(5));
      if (line_.Output().size() + sysop_->Output().size() != before) {
        lastData = Clock::now();
        continue;
      }
      if (Clock::now() - lastData < kQuiet) continue;
      shown = shown || ((keys.empty() || line_.Output().size() > sent) &&
                        line_.ScreenText().find(text) != std::string::npos);
      if (!shown) continue;
      terminals_.Take(line_.Output());
      differences = terminals_.Differences(sysop_->Screen(), 1, kWindowRows);
      if (differences.empty()) return ::testing::AssertionSuccess();
      lastData = Clock::now();  // the sysop's console may still be painting
    }
    if (!shown) {
      return ::testing::AssertionFailure() << "the caller's line never showed \"" << text << "\":\n"
                                           << line_.ScreenText();
    }
    return ::testing::AssertionFailure() << "the caller's screens differ from the sysop's:\n"
                                         << differences;
  }

  e2e::PtyProcess& Sysop() { return *sysop_; }
  e2e::PtyLine& Line() { return line_; }

 private:
  e2e::PtyLine line_;
  e2e::CallerTerminals terminals_;
  std::optional<e2e::PtyProcess> sysop_;
};

class CallerScreensE2e : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() != Kind::kAvatar && !e2e::PyteAvailable()) {
      GTEST_SKIP() << "/usr/bin/python3 cannot import pyte";
    }
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built";
    if (!dir_.Exists("board1.dat")) dir_.Write("board1.dat", game::GenerateNeighbourFile());
    table_ = game::NeighbourTable::Parse(game::GenerateNeighbourFile(), nullptr);
    ASSERT_TRUE(table_);
    std::filesystem::create_directories(dir_.PathOf("node1"));
    if (GetParam() == Kind::kAvatar) {
      // DORINFO1.DEF names the graphics mode itself: 2, AVATAR.
      dir_.Write("node1/DORINFO1.DEF",
                 "THE BBS\r\nSYS\r\nOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nANN\r\nSMITH\r\n"
                 "Springfield\r\n2\r\n10\r\n45\r\n-1\r\n");
      dir_.WriteConfig("node1.cfg", dir_.PathOf("node1/DORINFO1.DEF"), "1");
      return;
    }
    dir_.AddCaller(1, "ANN SMITH");
  }

  // Game 1: Ann (Blue) to move against Bob in mid-game, which it returns; game 2:
  // Bob's, waiting.
  game::GameRecord WriteGames() {
    game::GameRecord inPlay = game::testing::SeatedGame("Ann Smith", "Bob Jones");
    inPlay.lastMove = game::Field("Bob Jones moved 24 to 15", 50);
    inPlay.cells.fill(0);
    for (int cell : {1, 20, 50, 58, 36}) inPlay.cells[cell - 1] = 1;
    for (int cell : {16, 24, 54, 7, 21, 29, 45}) inPlay.cells[cell - 1] = 2;
    const game::GameRecord waiting = game::NewGame("Bob Jones", 2);
    std::string bytes;
    for (const game::GameRecord& r : {inPlay, waiting}) {
      const game::GameBytes b = game::Encode(r);
      bytes.append(b.begin(), b.end());
    }
    dir_.Write("quintara.dat", bytes);
    return inPlay;
  }

  // The first empty cell two steps from `piece` on `board`.
  int FarTarget(const game::BoardArray& board, int piece) const {
    for (int16_t target : table_->Of(piece).far) {
      if (target >= 1 && target <= game::kCellCount && board[target] == 0) return target;
    }
    return 0;
  }

  e2e::DoorDir dir_;
  std::optional<game::NeighbourTable> table_;
};

TEST_P(CallerScreensE2e, EveryScreenReachesTheCallerAsTheSysopSeesIt) {
  const game::GameRecord inPlay = WriteGames();
  // The score screens V and Q type: a sysop's own, and Zeldrik's record.
  dir_.Write("1.ans", "\x1b[2J\x1b[1;33mSYSOP WINS\r\nsecond line\r\n");
  dir_.Write("2.ans", "\x1b[36mHALL OF FAME\r\n");
  dir_.Write("zeldrik.ans", opponent::RecordScreen({{" 3", " 1"}, {"Ann", "12-30-2026"}}));
  RiggedCall call(dir_, GetParam());
  game::BoardArray board{};
  game::Rules::LoadBoard(inPlay, board);
  const int target = FarTarget(board, 20);
  ASSERT_NE(target, 0);

  struct Step {
    const char* name;
    std::string keys, shows;
  };
  const std::vector<Step> lobby = {
      {"title", "", "Press Any Key to Continue"},
      {"main menu", " ", "Your Command >"},
      {"create", "c", "Do you want to create a 2, or 3 player game?"},
      {"created", "2", "Game Number  3 created."},
      {"menu after create", " ", "Your Command >"},
      {"join list", "j", "Which Game Number Would You Like To Join?"},
      {"joined", "2\r", "Now Ready To Play"},
      {"join list again", " ", "Which Game Number Would You Like To Join?"},
      {"menu after join", "\r", "Your Command >"},
      {"choose a game", "t", "Enter which game?"},
      {"game screen", "1\r", "Your Command >"},
      {"piece prompt", "T", "MOVE WHICH PIECE ?"},
      {"targets marked", "20\r", " TO: "},
      {"a refused target", "1\r", "Sorry, invalid move!, TRY AGAIN"},
      {"the move", std::to_string(target) + "\r",
       "Ann Smith moved 20 to " + std::to_string(target)},
      {"who in the game", "W", "Press any key to continue"},
      {"game screen again", " ", "Your Command >"},
      {"redraw", "R", "Your Command >"},
      {"menu from the game", "Q", "Your Command >"},
      {"scores", "V", "SYSOP WINS"},
      {"hall of fame", "\r", "HALL OF FAME"},
      {"Zeldrik's record", "\r", "ZELDRIK'S RECORD"},
      {"menu after scores", "\r", "Your Command >"},
      {"who", "W", "Press any key to continue"},
      {"menu after who", " ", "Your Command >"},
      {"send a message", "S", "Send Message To Which Node?"},
      {"menu after a message", "\r", "Your Command >"},
      {"instructions", "I", "More Y/n?"},
      {"instructions, page 2", "\r", "More Y/n?"},
      {"instructions, page 3", "\r", "More Y/n?"},
      {"instructions, last page", "\r", "Press Any Key to Continue"},
      {"menu after the instructions", " ", "Your Command >"},
      {"Zeldrik's greeting", "P", "So, shall we play?"},
  };
  for (const Step& s : lobby) EXPECT_TRUE(call.Step(s.keys, s.shows)) << s.name;

  // The greeting throws away keys typed ahead of the answer.
  call.Line().Pump(Millis(500));
  board = opponent::ZeldrikStartingBoard();
  const std::vector<game::Move> mine = game::LegalMoves(*table_, board, opponent::kCaller);
  ASSERT_FALSE(mine.empty());
  const game::Move m = mine.front();
  const std::vector<Step> pcquin = {
      {"Zeldrik's board", "y", "Your Command >"},
      {"piece prompt", "T", "MOVE WHICH PIECE ?"},
      {"targets marked", std::to_string(m.from) + "\r", " TO: "},
      {"Zeldrik's move", std::to_string(m.to) + "\r", "Zeldrik moved"},
      {"who", "W", "Press any key to continue"},
      {"board again", " ", "Your Command >"},
      {"Zeldrik's record on the way back", "Q", "ZELDRIK'S RECORD"},
      {"back to QUINTARA", "\r", "Your Command >"},
  };
  for (const Step& s : pcquin) EXPECT_TRUE(call.Step(s.keys, s.shows)) << "PCQUIN: " << s.name;

  const std::vector<Step> quit = {
      {"Q: the score screens", "Q", "SYSOP WINS"},
      {"Q: hall of fame", "\r", "HALL OF FAME"},
      {"Q: Zeldrik's record", "\r", "ZELDRIK'S RECORD"},
  };
  for (const Step& s : quit) EXPECT_TRUE(call.Step(s.keys, s.shows)) << s.name;
  call.Line().Write("\r");
  EXPECT_EQ(call.Sysop().WaitExit(kStepWait), 0);
  // The call was drawn in AVATAR's own codes, not ANSI's.
  if (GetParam() == Kind::kAvatar) {
    EXPECT_NE(call.Line().Output().find("\x16\x08"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Charsets, CallerScreensE2e,
                         ::testing::Values(Kind::kCp437, Kind::kUtf8, Kind::kAvatar),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param == Kind::kCp437  ? "Cp437"
                                              : info.param == Kind::kUtf8 ? "Utf8"
                                                                          : "Avatar");
                         });

}  // namespace
