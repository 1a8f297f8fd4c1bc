/*
 * Runs the W and S dialogues on a fake door and reads the results from its screen and from a
 * temporary directory. The fixture writes a who.on with five records and sets the clock to match
 * them; each test queues its keys first, then calls the command, which runs to its end on them.
 * Three records are shown, and the rows of the prompts follow from that count.
 */
#include "screens/who_dialogues.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/testing/temp_dir.h"
#include "game/node_messages.h"
#include "game/testing/real_files.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using doorkit::LocalTime;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;
using doorkit::testing::TempDir;

// The last field is milliseconds since midnight: At(12, 31, 12, 0, 0) gives 43,200,000.
LocalTime At(int month, int day, int h, int m, int s) {
  return {2026, month, day, ((h * 60LL + m) * 60 + s) * 1000};
}

const game::FileAccess kFiles = game::testing::RealFiles();

class WhoDialogueTest : public ::testing::Test {
 protected:
  WhoDialogueTest() : door_(world_.MakePlatform()) {
    doorkit::CallerInfo caller = doorkit::LocalModeCaller();
    caller.portText = "1";
    caller.graphicsText = "1";
    int portMode = 0;
    door_.InitDoor(doorkit::DefaultKitMessages(caller), doorkit::DefaultKitOptions(), portMode, 2,
                   0);
    // Noon is second 43,200 of the day. The records at 43,000, 42,000 and 41,000 are at most 2,200
    // seconds old and are listed; Eve's 30,000 is 08:20, 13,200 seconds back, and is not.
    world_.clock.Set(At(12, 31, 12, 0, 0));
    // Three callers listed, one who left, one gone since the morning.
    Spit(path_, Records({{"1", "Alice", "Main Menu", "12-31-2026", 43000},
                         {"2", "Waiting", "Main Menu", "12-31-2026", 43000},
                         {"3", "Bob", "In Game  7", "12-31-2026", 42000},
                         {"4", "Eve", "Main Menu", "12-31-2026", 30000},
                         {"12345", "Carl", "Main Menu", "12-31-2026", 41000}}));
  }

  // The records are joined without a separator, in the order given.
  static std::string Records(std::initializer_list<game::WhoRecord> records) {
    std::string out;
    for (const game::WhoRecord& r : records) {
      auto b = game::EncodeWho(r);
      out.append(b.begin(), b.end());
    }
    return out;
  }

  // The string counts from 0, while At counts columns from 1: substr(30) begins at the cell At(1,
  // 31).
  std::string Row(int row) { return door_.Screen().RowText(row); }

  // The order of these members matters: path_ is built from dir_, who_ from path_, and door_ from
  // world_, which must also outlive it.
  TempDir dir_;
  std::string path_ = dir_.path + "who.on";
  doorkit::testing::FakeWorld world_;
  doorkit::Door door_;
  game::WhoFile who_{path_, "1", kFiles};
};

TEST_F(WhoDialogueTest, WhoListsActiveCallersAndPromptsBelow) {
  world_.port->Type("x");
  WhoCommand(door_, who_);

  EXPECT_EQ(Row(1).substr(30, 17), "WHO'S PLAYING NOW");
  EXPECT_EQ(door_.Screen().At(1, 31).attr, 15);
  EXPECT_EQ(Row(3).substr(18, 39), "Node ID    WHO                 Location");
  EXPECT_EQ(door_.Screen().At(3, 19).attr, 14);
  EXPECT_EQ(Row(4).substr(18, 42), std::string(42, '-'));
  EXPECT_EQ(door_.Screen().At(4, 19).attr, 4);

  const char* rows[][3] = {{"1   ", "Alice               ", "Main Menu      "},
                           {"3   ", "Bob                 ", "In Game  7     "},
                           {"1234", "Carl                ", "Main Menu      "}};
  // Rows count shown records only, so the skipped ones leave no gap: Bob, third in the file, is on
  // row 6. Carl's node 12345 is cut to the four characters of its column.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Row(5 + i).substr(21, 4), rows[i][0]);
    EXPECT_EQ(Row(5 + i).substr(29, 20), rows[i][1]);
    EXPECT_EQ(Row(5 + i).substr(49, 15), rows[i][2]);
    EXPECT_EQ(door_.Screen().At(5 + i, 22).attr, 15);
    EXPECT_EQ(door_.Screen().At(5 + i, 30).attr, 11);
    EXPECT_EQ(door_.Screen().At(5 + i, 50).attr, 11);
  }
  EXPECT_EQ(Row(8), std::string(80, ' '));
  // The prompt's row is the count plus 6, here 3 + 6 = 9.
  EXPECT_EQ(Row(9).substr(26, 25), "Press any key to continue");
  EXPECT_EQ(door_.Screen().At(9, 27).attr, 13);
  EXPECT_TRUE(world_.port->input.empty());  // the key was taken
}

TEST_F(WhoDialogueTest, SendAppendsTheLineToTheNodesFile) {
  // Both answers are queued at once: the first Enter ends the node prompt, the second the message.
  // With three callers shown the prompts fall on rows 3 + 7 = 10 and 3 + 9 = 12.
  world_.port->Type("2\rHello, world\r");
  SendMessageCommand(door_, who_, dir_.path, "Jo Ann");

  EXPECT_EQ(Row(10).substr(0, 53), "Send Message To Which Node?   Press ENTER to Abort > ");
  EXPECT_EQ(Row(12).substr(0, 17), "ENTER MESSAGE  > ");
  const std::string file = dir_.path + "2node.msg";
  EXPECT_EQ(Slurp(file), game::BuildMessageLine("Jo Ann", "Hello, world"));
  // The comma is inside the quotes: the whole message arrives.
  EXPECT_EQ(game::TakeNodeMessage(file, kFiles),
            "JO ANN: \x1b[0;30;42m Hello, world \x1b[40m\x1b[1;33m  <ENTER>");
}

TEST_F(WhoDialogueTest, NodeTextOutsideTheDirectoryOrEmptySendsNothing) {
  // Upper-half bytes are glyphs no configured node id holds: their file is read
  // by nobody.
  for (const char* typed :
       {"..\\\r", "a/b\r", "c:\r", "..\r", "\r", "2\r\r", "\xff\xff\xff\r", "1\x82\r"}) {
    SCOPED_TRACE(typed);
    world_.port->Type(typed);
    world_.port->Type("Hi\r");  // a message, should the command wrongly go on
    SendMessageCommand(door_, who_, dir_.path, "Jo Ann");
    // The command returns early and leaves keys unread; they would otherwise answer the next
    // case's prompts.
    world_.port->input.clear();
    for (const auto& entry : fs::directory_iterator(dir_.path)) {
      // The fixture's own who.on is the one file allowed, so a message file under whatever name
      // fails the test.
      EXPECT_EQ(entry.path().filename(), "who.on");
    }
  }
}

}  // namespace
}  // namespace screens
