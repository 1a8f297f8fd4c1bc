/*
 * Checks the who's-playing records at two levels: the bytes of a single record with the rule for
 * listing it, and whole files updated through WhoFile. The file tests call SetLocation and
 * MarkLeft, some on raw bytes placed first, and then look at ReadAll or at the file itself. Times
 * are fixed values passed in, so no result depends on the clock.
 */
#include "game/who.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "doorkit/base/clock.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/testing/temp_dir.h"
#include "game/testing/real_files.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;
using doorkit::testing::TempDir;
using namespace std::string_literals;
using doorkit::LocalTime;

LocalTime At(int month, int day, int h, int m, int s, int millis = 0) {
  return {2026, month, day, ((h * 60LL + m) * 60 + s) * 1000 + millis};
}

const FileAccess kFiles = testing::RealFiles();

TEST(WhoRecordTest, GoldenBytesAndRoundTrip) {
  WhoRecord r{"7", "Jo Ann", "In Game  12", "12-31-2026", 43201};
  // The fields take 4 + 20 + 15 + 10 + 4 = 53 bytes. 43201 is 0xa8c1, stored low byte first; the s
  // suffix keeps the NULs, where a plain literal would end.
  const std::string expected = std::string("7   ") + "Jo Ann              " + "In Game  12    " +
                               "12-31-2026" + "\xc1\xa8\x00\x00"s;
  auto bytes = EncodeWho(r);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  WhoRecord back = DecodeWho(bytes);
  EXPECT_EQ(back.node, "7");
  EXPECT_EQ(back.name, "Jo Ann");
  EXPECT_EQ(back.time, 43201);

  // Long texts are cut to their fields; the time is signed.
  WhoRecord longer{"12345", std::string(25, 'N'), std::string(20, 'L'), "12-31-2026x", -2};
  bytes = EncodeWho(longer);
  back = DecodeWho(bytes);
  EXPECT_EQ(back.node, "1234");
  EXPECT_EQ(back.name, std::string(20, 'N'));
  EXPECT_EQ(back.location, std::string(15, 'L'));
  EXPECT_EQ(back.date, "12-31-2026");
  EXPECT_EQ(back.time, -2);
  // The time starts at 4 + 20 + 15 + 10 = 49, and -2 is fe ff ff ff, low byte first.
  EXPECT_EQ(bytes[49], 0xfe);
  EXPECT_EQ(bytes[52], 0xff);
}

TEST(WhoRecordTest, OneHourRule) {
  struct Case {
    const char* what;
    const char* name;
    const char* date;
    int32_t time;
    LocalTime now;
    bool shown;
  };
  // The limit is strict: 10:59:59 less 10:00:00 is 3599 s and shown, 11:00:00 gives 3600 and is
  // not. With another date the stored time is not used; the entry shows until 01:00. The last case
  // would wrap to a negative age in 32 bits and look recent.
  const Case cases[] = {
      {"10:00:00 at 10:59:59", "Al", "12-31-2026", 36000, At(12, 31, 10, 59, 59, 999), true},
      {"10:00:00 at 11:00:00", "Al", "12-31-2026", 36000, At(12, 31, 11, 0, 0), false},
      {"dropped carrier over an hour ago", "Al", "12-31-2026", 7 * 3600, At(12, 31, 8, 1, 0),
       false},
      {"23:50 the day before, at 00:30", "Al", "12-30-2026", 23 * 3600 + 50 * 60,
       At(12, 31, 0, 30, 0), true},
      {"an older entry, at 00:30", "Al", "01-05-2020", 600, At(12, 31, 0, 30, 0), true},
      {"23:50 the day before, at 01:00", "Al", "12-30-2026", 23 * 3600 + 50 * 60,
       At(12, 31, 1, 0, 0), false},
      {"an older entry, at 01:00", "Al", "01-05-2020", 600, At(12, 31, 1, 0, 0), false},
      {"Waiting, just now", "Waiting", "12-31-2026", 36000, At(12, 31, 10, 0, 1), false},
      {"Waiting, at 00:30", "Waiting", "12-30-2026", 85000, At(12, 31, 0, 30, 0), false},
      {"a corrupt time far back", "Al", "12-31-2026", INT32_MIN, At(12, 31, 10, 0, 0), false},
  };
  for (const Case& c : cases) {
    WhoRecord r = DecodeWho(EncodeWho({"1", c.name, "Main Menu", c.date, c.time}));
    EXPECT_EQ(ShownInList(r, c.now), c.shown) << c.what;
  }
}

TEST(WhoFileTest, UpdatesRewriteTheNodesRecordAndAppendOthers) {
  TempDir dir;
  const std::string path = dir.path + "who.on";
  WhoFile one(path, "1", kFiles), two(path, "2", kFiles);
  one.SetLocation("Alice", "Main Menu", At(12, 31, 12, 0, 0, 499));
  two.SetLocation("Bob", "Main Menu", At(12, 31, 12, 0, 1));
  one.SetLocation("Alice", "In Game  3", At(12, 31, 12, 0, 2, 500));

  auto all = one.ReadAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].node, "1");
  EXPECT_EQ(doorkit::TrimRight(all[0].location), "In Game  3");
  // (43,202,500 + 500) / 1000 = 43203: a half second rounds up.
  EXPECT_EQ(all[0].time, 12 * 3600 + 3);  // to the nearest second
  EXPECT_EQ(all[1].node, "2");

  one.MarkLeft();
  all = two.ReadAll();
  EXPECT_EQ(doorkit::TrimRight(all[0].name), "Waiting");
  EXPECT_EQ(doorkit::TrimRight(all[0].location), "In Game  3");  // the rest stays
  EXPECT_EQ(doorkit::TrimRight(all[1].name), "Bob");

  // The last half second of the day stays on that day.
  two.SetLocation("Bob", "Main Menu", At(12, 31, 23, 59, 59, 700));
  // Rounding alone would give (86,399,700 + 500) / 1000 = 86400, the next midnight, so the value
  // is held at 86399.
  EXPECT_EQ(two.ReadAll()[1].time, 86399);
}

// A node written by another program with NUL padding is still this node's
// record, and keeps its bytes when rewritten.
TEST(WhoFileTest, ANulPaddedNodeIsFoundAndKeepsItsBytes) {
  TempDir dir;
  const std::string path = dir.path + "who.on";
  auto bytes = EncodeWho({"", "Old", "Main Menu", "12-31-2026", 1});
  const std::string node = "1\0\0\0"s;
  std::copy(node.begin(), node.end(), bytes.begin());
  Spit(path, std::string(bytes.begin(), bytes.end()));
  WhoFile who(path, "1", kFiles);
  who.SetLocation("Eve", "In Game  2", At(12, 31, 9, 0, 0));
  const std::string after = Slurp(path);
  ASSERT_EQ(after.size(), 53u);  // rewritten, not appended
  // SetLocation changes the record it read and leaves the node as decoded, so the NULs go back
  // instead of blanks.
  EXPECT_EQ(after.substr(0, 4), node);
  EXPECT_EQ(after.substr(4, 20), "Eve                 ");
}

TEST(WhoFileTest, LongNodeIdMatchesItsStoredForm) {
  TempDir dir;
  const std::string path = dir.path + "who.on";
  WhoFile node(path, "12345", kFiles);
  // Comparing the uncut 12345 with the stored 1234 would never match, and three calls would append
  // three records, 159 bytes.
  for (int i = 0; i < 3; ++i) node.SetLocation("Carol", "Main Menu", At(12, 31, 9, 0, i));
  EXPECT_EQ(fs::file_size(path), 53u);
  EXPECT_EQ(node.ReadAll()[0].node, "1234");
}

TEST(WhoFileTest, PartialRecordIsNeverRead) {
  TempDir dir;
  const std::string path = dir.path + "who.on";
  std::string bytes;
  for (const char* n : {"1", "2"}) {
    auto r = EncodeWho({n, "X", "Main Menu", "12-31-2026", 1});
    bytes.append(r.begin(), r.end());
  }
  // 30 bytes of a third record are more than half of 53, so the count says 3 while only two can be
  // read whole.
  Spit(path, bytes + std::string(30, '\x01'));  // 136 bytes: rounds to 3 records
  WhoFile who(path, "9", kFiles);
  EXPECT_EQ(who.ReadAll().size(), 2u);
  who.MarkLeft();
  // Node 9 has no record, so MarkLeft changed nothing and this appends at 3 x 53 = 159, past the
  // partial one; the first 106 bytes must stay.
  who.SetLocation("Dan", "Main Menu", At(12, 31, 9, 0, 0));
  EXPECT_EQ(Slurp(path).substr(0, 106), bytes);
}

}  // namespace
}  // namespace game
