/*
 * Checks the 264-byte game record and the file that holds a row of them. The codec tests compare
 * Encode and Decode with a record laid out by hand, so that an offset wrong in both directions
 * cannot cancel out. The next tests cover names, seats and the starting position of a new game.
 * The last group works on a real file in a temporary directory: how game numbers are given out,
 * how finished records are reused, and what happens with odd lengths, foreign bytes and refused
 * writes. Game and cell numbers count from 1, while vectors and arrays count from 0.
 */
#include "game/game_record.h"
#include "game/testing/real_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace game {
namespace {

namespace fs = std::filesystem;

// One record laid out by hand, byte by byte, at the offsets of the file format.
GameBytes GoldenBytes() {
  GameBytes b{};
  // Blanks are the padding of every text field, so the texts below need only their own characters,
  // without a terminating NUL.
  b.fill(' ');
  auto text = [&](size_t offset, const char* s) { std::memcpy(&b[offset], s, std::strlen(s)); };
  // Numbers are stored low byte first: 0x02, 0x01 is 2 + 1 * 256 = 258.
  auto i16 = [&](size_t offset, uint8_t lo, uint8_t hi) { b[offset] = lo, b[offset + 1] = hi; };
  text(0, "Ann Example");
  text(20, "Bob");
  text(40, "NONE");
  // The 58 cells take bytes 60 to 175, cell k at 60 + 2 * (k - 1). They must be zeroed, or the
  // blanks from the fill would stand there as 0x2020.
  for (int k = 1; k <= 58; ++k) i16(60 + 2 * (k - 1), 0, 0);
  i16(60, 1, 0);           // cell 1: Blue
  i16(60 + 2 * 15, 2, 0);  // cell 16: Red
  i16(60 + 2 * 57, 3, 0);  // cell 58: Green
  text(176, "Bob");
  i16(196, 0x02, 0x00);  // playerCount 2
  text(198, "12-31-2026");
  text(208, "Ann moved 7 to 12");
  i16(258, 0x02, 0x01);  // 258
  i16(260, 0xFE, 0xFF);  // -2
  i16(262, 0x00, 0x80);  // -32768
  return b;
}

// The same record in memory: plain texts, the padding only in the file.
GameRecord GoldenRecord() {
  GameRecord r;
  r.player1 = "Ann Example";
  r.player2 = "Bob";
  r.player3 = "NONE";
  r.cells[0] = 1;
  // Cell 16 of the file is index 15 here.
  r.cells[15] = 2;
  r.cells[57] = 3;
  r.turnName = "Bob";
  r.playerCount = 2;
  r.status = "12-31-2026";
  r.lastMove = "Ann moved 7 to 12";
  r.forfeits1 = 258;
  r.forfeits2 = -2;
  r.forfeits3 = -32768;
  return r;
}

// Compares field by field, so that a failure names the field that differs.
void ExpectSame(const GameRecord& a, const GameRecord& b) {
  EXPECT_EQ(a.player1, b.player1);
  EXPECT_EQ(a.player2, b.player2);
  EXPECT_EQ(a.player3, b.player3);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.turnName, b.turnName);
  EXPECT_EQ(a.playerCount, b.playerCount);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.lastMove, b.lastMove);
  EXPECT_EQ(a.forfeits1, b.forfeits1);
  EXPECT_EQ(a.forfeits2, b.forfeits2);
  EXPECT_EQ(a.forfeits3, b.forfeits3);
}

TEST(GameRecordCodecTest, GoldenBytesBothWays) {
  EXPECT_EQ(Encode(GoldenRecord()), GoldenBytes());
  ExpectSame(Decode(GoldenBytes()), GoldenRecord());
}

TEST(GameRecordCodecTest, TextsArePaddedAndCutInTheFileAndReadBackPlain) {
  GameRecord r = GoldenRecord();
  r.player1 = "A name far longer than twenty";
  r.status = "OVER";
  const GameBytes bytes = Encode(r);
  // The status takes bytes 198 to 207, and "OVER" is filled up with six blanks.
  EXPECT_EQ(std::string(bytes.begin() + 198, bytes.begin() + 208), "OVER      ");
  const GameRecord back = Decode(bytes);
  EXPECT_EQ(back.player1, "A name far longer th");
  EXPECT_EQ(back.status, "OVER");
  EXPECT_EQ(back.lastMove, "Ann moved 7 to 12");
  EXPECT_EQ(Field("abc", 5), "abc  ");
  EXPECT_EQ(Field("abcdef", 3), "abc");
  // Only trailing blanks go; leading and inner ones belong to the text.
  EXPECT_EQ(Trimmed("  a b  "), "  a b");
  EXPECT_EQ(Trimmed("    "), "");
}

TEST(GameRecordCodecTest, CellValuesOutsideZeroToThreeReadAsEmpty) {
  GameBytes b = GoldenBytes();
  b[60] = 7;                   // cell 1 = 7
  b[62] = 0xFF, b[63] = 0xFF;  // cell 2 = -1
  b[64] = 4;                   // cell 3 = 4, a mark never belongs in the file
  // The low byte alone would be a valid 3, so this fails if the high byte is ignored.
  b[66] = 3, b[67] = 1;        // cell 4 = 259
  const GameRecord r = Decode(b);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.cells[i], 0) << "cell " << i + 1;
  // A bad cell is emptied by itself; its valid neighbours keep their values.
  EXPECT_EQ(r.cells[15], 2);
}

TEST(GameRecordTest, NamesAndSeats) {
  const std::string longName = "Bartholomew Fitzgerald-Smythe";
  EXPECT_EQ(StoredName(longName), "Bartholomew Fitzgera");
  EXPECT_EQ(StoredName("Twenty chars exactl y"), "Twenty chars exactl");  // blank at 20 gone

  GameRecord r = NewGame(longName, 3);
  r.player2 = "Ann";
  // The file keeps 20 characters of a name, so a longer one has to be cut by StoredName before its
  // seat is looked up.
  EXPECT_EQ(SeatOf(r, StoredName(longName)), 1);  // he finds the game he created
  EXPECT_EQ(SeatOf(r, "Ann"), 2);
  EXPECT_EQ(SeatOf(r, "ann"), 0);  // case counts
  EXPECT_EQ(SeatOf(r, ""), 0);
  EXPECT_FALSE(IsTwoPlayer(r));
}

TEST(GameRecordTest, NewGamesWaitWithTheirStartingPositions) {
  struct Case {
    int players;
    // Both layouts use the same six cells, 1, 16, 24, 50, 54 and 58: three for each of two
    // players, or two for each of three.
    std::vector<std::pair<int, int>> pieces;  // cell, player
    const char* player3;
  } cases[] = {
      {2, {{1, 1}, {50, 1}, {58, 1}, {16, 2}, {24, 2}, {54, 2}}, "NONE"},
      {3, {{1, 1}, {54, 1}, {24, 2}, {50, 2}, {16, 3}, {58, 3}}, "OPEN"},
  };
  for (const Case& c : cases) {
    const GameRecord r = NewGame("Ann", c.players);
    std::array<int16_t, kCellCount> expected{};
    for (auto [cell, player] : c.pieces) expected[cell - 1] = static_cast<int16_t>(player);
    EXPECT_EQ(r.cells, expected) << c.players;
    EXPECT_EQ(r.player1, "Ann");
    EXPECT_EQ(r.player2, "OPEN");
    EXPECT_EQ(r.player3, c.player3);
    EXPECT_EQ(r.turnName, "");
    EXPECT_EQ(r.playerCount, c.players);
    EXPECT_TRUE(IsWaiting(r));
    EXPECT_EQ(r.lastMove, "NONE");
    // The OR is 0 only if all three counters are 0.
    EXPECT_EQ(r.forfeits1 | r.forfeits2 | r.forfeits3, 0);
  }
}

class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quintara_gf_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/quintara.dat";
  }
  void TearDown() override { fs::remove_all(dir_); }

  GameRecord Game(const std::string& creator, bool over) const {
    GameRecord r = NewGame(creator, 2);
    if (over) r.status = Field("OVER", 10);
    return r;
  }

  std::string dir_, path_;
  GameFile Open() const { return GameFile(path_, testing::RealFiles()); }
};

TEST_F(GameFileTest, FirstGameCreatesTheFileAsGameOne) {
  GameFile games = Open();
  EXPECT_FALSE(games.Exists());
  EXPECT_TRUE(games.ReadAll().empty());
  EXPECT_EQ(games.Count(), 0);
  EXPECT_FALSE(games.Read(1));
  EXPECT_EQ(games.Create(Game("Ann", false)), 1);
  EXPECT_EQ(fs::file_size(path_), 264u);
  ASSERT_TRUE(games.Read(1));
  EXPECT_EQ(games.Read(1)->player1, "Ann");
}

// Another program may pad with NULs or leave odd bytes in a field: a record read
// and written back keeps every byte of the fields nobody changed.
TEST_F(GameFileTest, ARecordReadAndWrittenBackKeepsItsBytes) {
  using namespace std::string_literals;
  // Starts from a valid record and replaces only the four name fields, each with exactly 20 bytes.
  // The s suffix matters: it keeps the NULs inside the literals, where a plain C string would end
  // at the first.
  GameBytes b = GoldenBytes();
  auto put = [&](size_t offset, const std::string& bytes) {
    ASSERT_EQ(bytes.size(), 20u);
    std::memcpy(&b[offset], bytes.data(), bytes.size());
  };
  put(0, "Ann"s + std::string(17, '\0'));    // NUL padding
  put(20, "Bob  \0\0 \xff\x01          "s);  // blanks between NULs, odd bytes
  put(40, "  NONE              "s);          // leading blanks
  put(176, "Ann\0                "s);
  const std::string before(b.begin(), b.end());
  std::ofstream(path_, std::ios::binary) << before;
  auto contents = [&] {
    std::ifstream in(path_, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  GameFile games = Open();
  ASSERT_TRUE(games.Update(1, [](GameRecord& r) {
    // Decoding strips trailing blanks and nothing else, and encoding puts the same blanks back.
    // Stripping NULs too would turn them into blanks on the way back.
    EXPECT_EQ(r.player1, "Ann"s + std::string(17, '\0'));  // only blanks are padding
    EXPECT_EQ(r.player2, "Bob  \0\0 \xff\x01"s);
    EXPECT_EQ(r.player3, "  NONE");
    return true;
  }));
  EXPECT_EQ(contents(), before);

  // A move rewrites the turn and the last move; the seats keep their bytes.
  games.Update(1, [](GameRecord& r) {
    r.turnName = r.player2;
    r.lastMove = "Bob moved 1 to 3";
    return true;
  });
  const std::string moved = contents();
  EXPECT_EQ(moved.substr(0, 176), before.substr(0, 176));
  // The turn field now holds all 20 bytes of player2, including its NULs and odd bytes.
  EXPECT_EQ(moved.substr(176, 20), before.substr(20, 20));
  EXPECT_EQ(moved.substr(208, 50), Field("Bob moved 1 to 3", 50));
  // These 12 bytes are playerCount (2) and the status (10).
  EXPECT_EQ(moved.substr(196, 12), before.substr(196, 12));
  EXPECT_EQ(moved.substr(258), before.substr(258));
}

TEST_F(GameFileTest, NewGameTakesTheFirstOverRecordElseIsAppended) {
  GameFile games = Open();
  for (int i = 1; i <= 5; ++i) games.Create(Game("P" + std::to_string(i), false));
  // Game 5 is finished before game 3, yet 3 is reused first: the lowest number wins, not the
  // oldest ending.
  games.Write(5, Game("P5", true));
  games.Write(3, Game("P3", true));
  EXPECT_EQ(games.Create(Game("Six", false)), 3);
  EXPECT_EQ(games.Create(Game("Seven", false)), 5);
  EXPECT_EQ(games.Create(Game("Eight", false)), 6);
  const auto all = games.ReadAll();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(Trimmed(all[2].player1), "Six");
  EXPECT_EQ(Trimmed(all[3].player1), "P4");
  EXPECT_EQ(Trimmed(all[4].player1), "Seven");
}

TEST_F(GameFileTest, LengthNotAMultipleOfTheRecordIsCountedToTheNearest) {
  GameFile games = Open();
  games.Create(Game("Ann", false));
  games.Create(Game("Bob", false));
  // 2.5 records rounds to 2: the half record is neither counted nor read.
  fs::resize_file(path_, 264 * 2 + 132);
  // 660 / 264 is exactly 2.5, and the tie goes to the even 2; rounding halves up would give 3.
  EXPECT_EQ(games.Count(), 2);
  EXPECT_EQ(games.ReadAll().size(), 2u);
  // 1.6 records rounds to 2, of which only the first is whole.
  fs::resize_file(path_, 264 + 160);
  EXPECT_EQ(games.Count(), 2);
  EXPECT_EQ(games.ReadAll().size(), 1u);
  // Record 2 would need bytes 264 to 527, but the file ends at 424.
  EXPECT_FALSE(games.Read(2));
  // A new game goes after the rounded count.
  EXPECT_EQ(games.Create(Game("Cy", false)), 3);
  // Game 3 starts at byte 528, past the cut record, and ends at 792.
  EXPECT_EQ(fs::file_size(path_), 3u * 264);
  EXPECT_EQ(Trimmed(games.Read(3)->player1), "Cy");
}

TEST_F(GameFileTest, WriteUpdateAndLimitUnderTheLock) {
  GameFile games = Open();
  games.Create(Game("Ann", false));
  EXPECT_TRUE(games.Update(1, [](GameRecord& r) {
    r.player2 = Field("Bob", 20);
    return true;
  }));
  // True says that the record was found, not that it was written; a missing record gives false, as
  // game 2 does below.
  EXPECT_TRUE(games.Update(1, [](GameRecord& r) {
    r.player2 = Field("Nobody", 20);
    return false;  // not written back
  }));
  EXPECT_FALSE(games.Update(2, [](GameRecord&) { return true; }));
  EXPECT_EQ(Trimmed(games.Read(1)->player2), "Bob");

  GameRecord over = *games.Read(1);
  over.status = Field("OVER", 10);
  games.Write(1, over);
  EXPECT_TRUE(IsOver(*games.Read(1)));
  // With one record in the file, 3 lies beyond the next free number and would leave a gap.
  EXPECT_THROW(games.Write(3, over), FileError);

  auto fewerThan15 = [](const std::vector<GameRecord>& all) {
    return WaitingCount(all) < kMaxWaitingGames;
  };
  // The first of the 15 reuses the finished game 1 and the other 14 are appended, hence the count
  // of 15 below.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(games.CreateIf(Game("W", false), fewerThan15));
  EXPECT_FALSE(games.CreateIf(Game("W", false), fewerThan15));
  EXPECT_EQ(games.Count(), 15);

  // Write does not start a file: even number 1 is refused when there is none.
  GameFile gone(dir_ + "/none.dat", testing::RealFiles());
  EXPECT_THROW(gone.Write(1, over), FileError);
}

}  // namespace
}  // namespace game
