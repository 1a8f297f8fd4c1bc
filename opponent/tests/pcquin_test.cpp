// PCQUIN's loop on a fake caller and a fake clock, against real files in a
// temporary door directory without quintara (so every return ends the call).
#include "opponent/pcquin.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "doorkit/base/fexist.h"
#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/testing/temp_dir.h"
#include "game/node_messages.h"
#include "opponent/zeldrik_move.h"
#include "game/testing/real_files.h"

namespace opponent {
namespace {

using doorkit::testing::FakeClock;
using doorkit::testing::FakePort;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;

// A caller whose keys arrive at a given time of the fake clock: typed ahead of
// it they are not there yet, and a flush of the input does not drop them.
class TimedPort : public FakePort {
 public:
  bool DataWaiting() override { return Due() && FakePort::DataWaiting(); }
  int Read() override { return Due() ? FakePort::Read() : 0; }
  void Flush() override {
    if (Due()) FakePort::Flush();
  }
  bool Due() const { return clock == nullptr || clock->Now().millisOfDay >= keysAt; }
  FakeClock* clock = nullptr;
  int64_t keysAt = 0;
};

class PcquinTest : public ::testing::Test {
 protected:
  void SetUp() override { Start("Ann Smith"); }

  void Start(const std::string& name) {
    p_.reset();
    door_.reset();
    world_ = std::make_unique<doorkit::testing::FakeWorld>();
    Spit(dir_.path + "board1.dat", game::GenerateNeighbourFile());
    auto port = std::make_unique<TimedPort>();
    port_ = port.get();
    port_->clock = &world_->clock;
    world_->pendingPort = std::move(port);
    world_->port = port_;
    door_ = std::make_unique<doorkit::Door>(world_->MakePlatform());
    started_.caller = doorkit::LocalModeCaller();
    started_.caller.userName = name;
    started_.caller.portText = "1";
    started_.caller.graphicsText = "1";
    started_.caller.minutesText = "60";
    started_.config.nodeId = "1";
    int portMode = 0;
    door_->InitDoor(doorkit::DefaultKitMessages(started_.caller), doorkit::DefaultKitOptions(),
                    portMode, 2, 0);
    p_ = std::make_unique<Pcquin>(*door_, started_, dir_.path, nullptr, game::RealFileCalls());
    p_->neighbours =
        game::NeighbourTable::Load(dir_.path + "board1.dat", game::RealFileCalls(), nullptr);
    ASSERT_TRUE(p_->neighbours);
  }

  // Runs `body` to the end of the call; the exit code.
  std::optional<int> Ends(const std::function<void()>& body) {
    try {
      body();
    } catch (const doorkit::DoorExit& e) {
      return e.code;
    }
    return std::nullopt;
  }

  // Keys that arrive just after the program's next flush of the input.
  void Type(const std::string& keys) {
    port_->keysAt = world_->clock.Now().millisOfDay + 1;
    port_->Type(keys);
  }

  // The caller's first legal move, its cells joined by `between`.
  std::string FirstMove(const std::string& between = "\r") {
    const game::Move m = game::LegalMoves(*p_->neighbours, p_->board, kCaller).at(0);
    return std::to_string(m.from) + between + std::to_string(m.to);
  }

  std::string Row(int row) { return door_->Screen().RowText(row); }
  std::string Out() { return port_->TakeOutput(); }
  void AtSecond(int second) { world_->clock.Set({2026, 12, 31, (12 * 3600 + second) * 1000LL}); }

  doorkit::testing::TempDir dir_;
  std::unique_ptr<doorkit::testing::FakeWorld> world_;
  TimedPort* port_ = nullptr;
  std::unique_ptr<doorkit::Door> door_;
  doorkit::StartedDoor started_;
  std::unique_ptr<Pcquin> p_;
};

TEST(EyeAnimation, FollowsTheClockInCyclesOfFourPointFourSeconds) {
  struct Step {
    int64_t at;
    int picture;
  };
  // 1.0 s, 2.0, 2.3, 2.6, 3.0, 4.0, 4.4, then again 1.0 s after 4.4.
  const Step steps[] = {{999, -1},  {1000, 0}, {1999, -1}, {2000, 1},  {2300, 2},
                        {2600, 1},  {3000, 3}, {4000, 4},  {4399, -1}, {4400, 1},
                        {5399, -1}, {5400, 0}, {6400, 1},  {8800, 1}};
  EyeAnimation eyes;
  for (const Step& s : steps) EXPECT_EQ(eyes.Due(s.at), s.picture) << s.at;
  // A late look draws only the latest picture due, once.
  EyeAnimation late;
  EXPECT_EQ(late.Due(2450), 2);
  EXPECT_EQ(late.Due(2450), -1);
  EXPECT_EQ(EyeAnimation::MillisToNext(0), 1000);
  EXPECT_EQ(EyeAnimation::MillisToNext(2000), 300);
  EXPECT_EQ(EyeAnimation::MillisToNext(4400), 1000);
}

TEST_F(PcquinTest, GreetingBlinksUntilTheKeyThatEndsItAtOnce) {
  struct Case {
    int64_t keyAfter;
    int pictures;  // how many were drawn before the key
  };
  for (const Case& c : {Case{500, 0}, Case{2100, 2}, Case{5500, 8}}) {
    const int64_t keyAt = world_->clock.Now().millisOfDay + c.keyAfter;
    port_->keysAt = 0;
    // The caller's key wakes the wait (as his line would).
    world_->clock.After(c.keyAfter, [&] { port_->Type("y"); });
    ShowGreeting(*door_);
    EXPECT_EQ(AwaitAnswer(*door_), "y");
    EXPECT_EQ(world_->clock.Now().millisOfDay, keyAt) << c.keyAfter;
    const std::string out = Out();
    int drawn = 0;
    for (size_t at = out.find("\x1b[5;32H\x1b[0;42m"); at != std::string::npos;
         at = out.find("\x1b[5;32H\x1b[0;42m", at + 1)) {
      ++drawn;
    }
    EXPECT_EQ(drawn, c.pictures) << c.keyAfter;
  }
  EXPECT_EQ(Row(12).substr(8, 40), "Hello There. My name is Zeldrik. I am a ");
  EXPECT_EQ(Row(20), std::string(8, ' ') + "a few minutes." + std::string(58, ' '));
  EXPECT_NE(Row(22).find("So, shall we play?  Y/n"), std::string::npos);
  // The face's eyes: red pupils on the green face.
  EXPECT_EQ(door_->Screen().At(5, 32).attr, 0x24);
}

// Whole games for each opening style: every Zeldrik move on the caller's screen
// is the one the move selection gives for the caller's moves so far.
TEST_F(PcquinTest, WholeGamesFollowTheMoveSelectionForEveryStyle) {
  for (int second : {10, 12, 14, 16, 18}) {
    const int style = second % 10 / 2 + 1;
    SCOPED_TRACE("style " + std::to_string(style));
    AtSecond(second);
    NewGame(*p_);
    EXPECT_EQ(p_->openingStyle, style);
    EXPECT_EQ(Row(1).substr(8, 2), " 0");
    game::BoardArray mirror = ZeldrikStartingBoard();
    int turns = 0;
    bool over = false;
    for (int exchange = 0; !over && exchange < 400; ++exchange) {
      if (game::LegalMoves(*p_->neighbours, mirror, kZeldrik).empty()) {
        Type("\r");
        EXPECT_EQ(ZeldrikTurn(*p_), TurnResult::kGameOver);
        EXPECT_NE(Out().find("Zeldrik has no possible plays."), std::string::npos);
        GiveEmptyCells(mirror, kCaller);
        break;
      }
      const game::Move z = *ChooseZeldrikMove(mirror, *p_->neighbours, ++turns, style);
      over = ZeldrikTurn(*p_) == TurnResult::kGameOver;
      PlayZeldrikMove(mirror, *p_->neighbours, z);
      const std::string said =
          "Zeldrik moved " + std::to_string(z.from) + " to " + std::to_string(z.to);
      ASSERT_EQ(game::Trimmed(p_->record.lastMove), said);
      if (over) break;
      std::vector<game::Move> mine = game::LegalMoves(*p_->neighbours, mirror, kCaller);
      if (mine.empty()) {
        Type("\r");
        EXPECT_EQ(CallerTurn(*p_), TurnResult::kGameOver);
        GiveEmptyCells(mirror, kZeldrik);
        break;
      }
      // Any of the caller's moves; the choice varies with the game.
      const game::Move m = mine[static_cast<size_t>(exchange * 7 + style) % mine.size()];
      Type("T" + std::to_string(m.from) + "\r" + std::to_string(m.to) + "\r");
      over = CallerTurn(*p_) == TurnResult::kGameOver;
      game::PlayMove(*p_->neighbours, mirror, m, kCaller);
      ASSERT_EQ(game::Trimmed(p_->record.lastMove),
                "Ann Smith moved " + std::to_string(m.from) + " to " + std::to_string(m.to));
      ASSERT_EQ(p_->board, mirror);
    }
    for (int k = 1; k <= game::kCellCount; ++k) EXPECT_EQ(p_->board[k], mirror[k]) << k;
    const game::PieceCounts c = game::Rules::CountPieces(mirror);
    Type("\r\r");
    EXPECT_EQ(Ends([&] { EndZeldrikGame(*p_); }), 0);
    const std::string out = Out();
    const char* result = c.c2 < c.c1   ? "GAME OVER.  HA HA HA HA HA...The Machine Rules Again!"
                         : c.c1 < c.c2 ? "GAME OVER.  You got lucky this time!!!!"
                                       : "GAME OVER.  Tie Game!!";
    EXPECT_NE(out.find(result), std::string::npos);
    EXPECT_NE(out.find("ZELDRIK'S RECORD"), std::string::npos);
    EXPECT_NE(out.find("STAND BY.....Reloading Quintara"), std::string::npos);
    // No quintara here: the caller is told, and no flag is left for the next call.
    EXPECT_NE(out.find("Quintara is not installed on this BBS."), std::string::npos);
    EXPECT_FALSE(doorkit::FEXIST(p_->returnFlagPath));
    Start("Ann Smith");
  }
  EXPECT_EQ(Slurp(dir_.path + "pcwin.sco").size() % 30, 0u);
}

TEST_F(PcquinTest, TheCommandPromptServesEveryCommandAndShowsMessages) {
  Spit(dir_.path + "who.on", "");
  NewGame(*p_);
  EXPECT_NE(Slurp(dir_.path + "who.on").find("Playing PC"), std::string::npos);
  ASSERT_EQ(ZeldrikTurn(*p_), TurnResult::kPlayOn);
  game::SendNodeMessage(p_->nodeMessagePath, game::BuildMessageLine("Bob", "first"),
                        game::testing::RealFiles());
  game::SendNodeMessage(p_->nodeMessagePath, game::BuildMessageLine("Bob", "second"),
                        game::testing::RealFiles());
  // Two messages in order, each with a key; W, R, S aborted, an unknown key, T
  // given up at the piece prompt, then a move.
  const std::string move = FirstMove(" to ");
  Type("\r\rwxrs\rzT0\rT" + FirstMove() + "\r");
  ASSERT_EQ(CallerTurn(*p_), TurnResult::kPlayOn);
  const std::string out = Out();
  const size_t first = out.find("BOB: \x1b[0;30;42m first");
  const size_t second = out.find("BOB: \x1b[0;30;42m second");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_FALSE(doorkit::FEXIST(p_->nodeMessagePath));
  EXPECT_NE(out.find("Press any key to continue"), std::string::npos);    // W
  EXPECT_NE(out.find("Send Message To Which Node?"), std::string::npos);  // S
  EXPECT_EQ(game::Trimmed(p_->record.lastMove), "Ann Smith moved " + move);
  EXPECT_EQ(game::Trimmed(p_->record.turnName), "Zeldrik");
  // Not his turn: refused with a key, and the prompt comes back.
  Type("T\rq");
  EXPECT_EQ(Ends([&] { CallerTurn(*p_); }), 0);
  EXPECT_NE(Out().find("Sorry, it's not your turn."), std::string::npos);
}

// The prompt sleeps until something happens: a message written meanwhile shows
// the moment its file changes, and the waits meanwhile are few, not slices.
TEST_F(PcquinTest, APromptWaitWakesForAMessageAndOtherwiseSleeps) {
  NewGame(*p_);
  ASSERT_EQ(ZeldrikTurn(*p_), TurnResult::kPlayOn);
  doorkit::testing::FakeClock& clock = world_->clock;
  const int64_t sentAt = clock.waitedMillis + 7'000;
  int64_t shownAt = -1;
  int idleWaits = -1;
  const int waitsBefore = clock.waits;
  clock.After(7'000, [&] {
    idleWaits = clock.waits - waitsBefore;
    game::SendNodeMessage(p_->nodeMessagePath, game::BuildMessageLine("Bob", "hello"),
                          game::testing::RealFiles());
    world_->watch->Touch(p_->nodeMessagePath);
    // The caller reads it and leaves.
    clock.After(100, [&] {
      if (Row(22).find("hello") != std::string::npos) shownAt = clock.waitedMillis;
      port_->keysAt = 0;
      port_->Type("\rq");
    });
  });
  EXPECT_EQ(Ends([&] { CallerTurn(*p_); }), 0);
  EXPECT_EQ(shownAt, sentAt + 100);
  EXPECT_LE(idleWaits, 3) << "seven idle seconds";
}

TEST_F(PcquinTest, QAndNLeaveTheRecordAsItWasAndShowIt) {
  const std::string before = "        3 " + std::string(10, ' ');
  Spit(dir_.path + "pcwin.sco", before.substr(0, 20) + std::string(" 4") + std::string(8, ' '));
  WriteRecordScreen(p_->recordPaths, game::testing::RealFiles());
  const std::string record = Slurp(dir_.path + "pcwin.sco");
  const std::string screen = Slurp(dir_.path + "zeldrik.ans");
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"N at the greeting",
       [&] {
         Type("N\r");
         RunPcquin(*door_, started_, dir_.path, nullptr);
       }},
      {"Q at the prompt",
       [&] {
         Type("Y");
         ShowGreeting(*door_);
         AwaitAnswer(*door_);
         NewGame(*p_);
         ZeldrikTurn(*p_);
         Type("Q\r");
         CallerTurn(*p_);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ends(c.run), 0);
    const std::string out = Out();
    EXPECT_NE(out.find("ZELDRIK'S RECORD"), std::string::npos);
    EXPECT_NE(out.find("Press Enter"), std::string::npos);
    EXPECT_EQ(Slurp(dir_.path + "pcwin.sco"), record);
    EXPECT_EQ(Slurp(dir_.path + "zeldrik.ans"), screen);
    Start("Ann Smith");
  }
}

// Killed between a game's record and its screen, PCQUIN left the screen of the
// game before; the next PCQUIN start writes it again, and leaves a current one.
TEST_F(PcquinTest, AStartRewritesARecordScreenOlderThanTheRecord) {
  const std::string record = dir_.path + "pcwin.sco", screen = dir_.path + "zeldrik.ans";
  Spit(record, std::string(" 5") + std::string(18, ' ') + " 2" + std::string(8, ' '));
  auto age = [](const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  };
  struct Case {
    const char* name;
    time_t recordAt, screenAt;
    bool rewritten;
  } cases[] = {{"older screen", 2000, 1000, true}, {"current screen", 1000, 2000, false}};
  for (const Case& c : cases) {
    Spit(screen, "old");
    age(record, c.recordAt);
    age(screen, c.screenAt);
    RepairRecordScreen(*p_);
    EXPECT_EQ(Slurp(screen).find("WINS   :  \x1b[37m 5") != std::string::npos, c.rewritten)
        << c.name;
  }
  ::unlink(screen.c_str());
  RepairRecordScreen(*p_);
  EXPECT_NE(Slurp(screen).find("ZELDRIK'S RECORD"), std::string::npos) << "a missing screen";
}

TEST_F(PcquinTest, ACallerWithALongNameTakesHisTurn) {
  Start("Bartholomew Fitzgerald Smythe");
  NewGame(*p_);
  ASSERT_EQ(ZeldrikTurn(*p_), TurnResult::kPlayOn);
  const std::string move = FirstMove(" to ");
  Type("T" + FirstMove() + "\r");
  EXPECT_EQ(CallerTurn(*p_), TurnResult::kPlayOn);
  // The seat holds the name cut to 20 characters, and the turn check compares that.
  EXPECT_EQ(game::Trimmed(p_->record.lastMove), "Bartholomew Fitzgera moved " + move);
}

}  // namespace
}  // namespace opponent
