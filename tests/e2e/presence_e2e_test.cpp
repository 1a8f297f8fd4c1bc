// A node is on the door while its process lives: a door killed outright (SIGKILL,
// the OOM killer, a BBS that dies) is free on other callers' W within seconds,
// through the hand-over to PCQUIN too, and its who.on entry is marked as left by
// the next node that holds the game file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "game/board.h"
#include "game/who.h"
#include "game/byte_codec.h"
#include "tests/e2e/pty_support.h"

namespace {

using e2e::Millis;
using Clock = std::chrono::steady_clock;

constexpr Millis kScreenWait{8000};

class PresenceE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built";
    dir_.Write("board1.dat", game::GenerateNeighbourFile());
    dir_.Write("quintara.dat", "");  // a board whose callers have played
    dir_.AddCaller(1, "ANN SMITH");
    dir_.AddCaller(2, "BOB JONES");
  }

  std::unique_ptr<e2e::PtyProcess> ToMenu(int node) {
    auto p =
        std::make_unique<e2e::PtyProcess>(dir_.Quintara("node" + std::to_string(node) + ".cfg"));
    EXPECT_TRUE(p->WaitForText("Press Any Key to Continue", kScreenWait)) << p->ScreenText();
    p->Write(" ");
    EXPECT_TRUE(AtMenu(*p)) << p->ScreenText();
    return p;
  }

  static bool AtMenu(e2e::PtyProcess& p) {
    const auto end = Clock::now() + kScreenWait;
    while (p.RowText(23).find("Your Command >") == std::string::npos) {
      if (Clock::now() >= end || p.HungUp()) return false;
      p.Pump(Millis(20));
    }
    return true;
  }

  // W on `p`: whether the list names `name`; back at the menu afterwards.
  static bool WLists(e2e::PtyProcess& p, std::string_view name) {
    const size_t mark = p.Output().size();
    p.Write("W");
    EXPECT_TRUE(p.WaitForOutput("Press any key to continue", kScreenWait, mark)) << p.ScreenText();
    const bool listed = p.ScreenText().find(name) != std::string::npos;
    p.Write(" ");
    EXPECT_TRUE(AtMenu(p)) << p.ScreenText();
    return listed;
  }

  std::string WhoNameOf(std::string_view node) const {
    const std::string bytes = dir_.Read("who.on");
    for (size_t at = 0; at + game::kWhoRecordSize <= bytes.size(); at += game::kWhoRecordSize) {
      std::array<uint8_t, game::kWhoRecordSize> b{};
      std::copy_n(bytes.begin() + static_cast<long>(at), b.size(), b.begin());
      const game::WhoRecord r = game::DecodeWho(b);
      if (game::Unpadded(r.node) == node) return game::Unpadded(r.name);
    }
    return {};
  }

  e2e::DoorDir dir_;
};

TEST_F(PresenceE2e, KilledDoorIsFreeOnAnotherCallersWithinFiveSeconds) {
  for (bool inPcquin : {false, true}) {
    SCOPED_TRACE(inPcquin ? "killed in PCQUIN" : "killed at the menu");
    auto ann = ToMenu(1);
    if (inPcquin) {
      // Through the exec hand-over: the node stays Ann's while PCQUIN runs.
      ann->Write("p");
      ASSERT_TRUE(ann->WaitForText("So, shall we play?", kScreenWait)) << ann->ScreenText();
    }
    auto bob = ToMenu(2);
    ASSERT_TRUE(WLists(*bob, "Ann Smith")) << bob->ScreenText();

    ::kill(ann->Pid(), SIGKILL);
    ann->WaitExit(kScreenWait);
    ASSERT_EQ(WhoNameOf("1"), "Ann Smith");  // nobody marked it: the door died
    const auto killed = Clock::now();
    bool listed = true;
    while (listed && Clock::now() - killed < std::chrono::seconds(5))
      listed = WLists(*bob, "Ann Smith");
    EXPECT_FALSE(listed) << bob->ScreenText();

    // The next door to hold the game file (Bob's, called again) cleans who.on.
    bob->Hangup();
    bob->WaitExit(kScreenWait);
    EXPECT_EQ(WhoNameOf("1"), "Ann Smith");
    bob = ToMenu(2);
    EXPECT_EQ(WhoNameOf("1"), game::kWhoLeft);
    bob->Hangup();
    bob->WaitExit(kScreenWait);
  }
}

}  // namespace
