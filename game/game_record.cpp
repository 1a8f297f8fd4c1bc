/*
 * Turns game records into their 264 bytes and back, answers questions about seats and turns, and
 * runs the reads and writes of the game file. Seats are found by comparing text, so a caller's
 * name has to go through StoredName before it is looked up. Every GameFile method that opens the
 * file goes through With, which takes the lock, runs the hooks and may run a body again, so bodies
 * set their results afresh instead of adding to them.
 */
#include "game/game_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <stdexcept>

#include "doorkit/base/text_pieces.h"
#include "game/byte_codec.h"
#include "game/game_end.h"

namespace game {

namespace {

constexpr size_t kNameWidth = 20, kStatusWidth = 10, kLastMoveWidth = 50;

// An empty name holds no seat, even where a seat's field is blank.
bool IsSeatField(const std::string& field, std::string_view name) {
  return !name.empty() && field == name;
}

}  // namespace

std::string Field(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string Trimmed(std::string_view text) { return doorkit::TrimRight(text, " "); }

namespace {

// quintara.dat's 264-byte record in file order.
constexpr auto kGameLayout = [](auto& codec, auto& r) {
  // One list serves both encoding and decoding, so its order is the file format: 3 x 20 for the
  // names, 58 x 2 for the cells, then 20 + 2 + 10 + 50 + 3 x 2, together 264.
  codec.Text(r.player1, kNameWidth);
  codec.Text(r.player2, kNameWidth);
  codec.Text(r.player3, kNameWidth);
  for (auto& c : r.cells) codec.I16(c);
  codec.Text(r.turnName, kNameWidth);
  codec.I16(r.playerCount);
  codec.Text(r.status, kStatusWidth);
  codec.Text(r.lastMove, kLastMoveWidth);
  codec.I16(r.forfeits1);
  codec.I16(r.forfeits2);
  codec.I16(r.forfeits3);
};

}  // namespace

GameBytes Encode(const GameRecord& r) { return EncodeLayout<kGameRecordSize>(r, kGameLayout); }

GameRecord Decode(const GameBytes& bytes) {
  GameRecord r = DecodeLayout<GameRecord>(bytes, kGameLayout);
  // A stray value is an empty cell, never a mark.
  for (int16_t& c : r.cells) c = (c == kEmpty || IsPiece(c)) ? c : kEmpty;
  return r;
}

bool IsOver(const GameRecord& r) { return r.status == kStatusOver; }
bool IsWaiting(const GameRecord& r) { return r.status == kStatusWaiting; }
// Goes by player3's text and not by playerCount; a third seat that reads kEliminated still makes a
// three-player game.
bool IsTwoPlayer(const GameRecord& r) { return r.player3 == kNoSeat; }

int SeatOf(const GameRecord& r, std::string_view name) {
  if (IsSeatField(r.player1, name)) return kPlayer1;
  if (IsSeatField(r.player2, name)) return kPlayer2;
  if (IsSeatField(r.player3, name)) return kPlayer3;
  return 0;
}

// Any seat other than 1 or 2 gives player3, so a 0 from SeatOf or TurnSeat must be caught before
// this call.
std::string& SeatField(GameRecord& r, int seat) {
  return seat == kPlayer1 ? r.player1 : seat == kPlayer2 ? r.player2 : r.player3;
}

// The cast picks the overload above, as without it this one would call itself; nothing is written
// through it.
const std::string& SeatField(const GameRecord& r, int seat) {
  return SeatField(const_cast<GameRecord&>(r), seat);
}

// A new game's turnName is empty and matches none of its filled seats, which gives 0.
int TurnSeat(const GameRecord& r) {
  for (int seat = kPlayer1; seat <= kPlayer3; ++seat) {
    if (r.turnName == SeatField(r, seat)) return seat;
  }
  return 0;
}

// Looks only at the number: an eliminated seat is not passed over here.
int NextSeat(int seat, bool twoPlayer) {
  if (seat == kPlayer1) return kPlayer2;
  if (seat == kPlayer2 && !twoPlayer) return kPlayer3;
  return kPlayer1;
}

// Cut first, then trimmed: a cut after 20 characters can leave a blank at the end, which a decoded
// field would not have.
std::string StoredName(std::string_view callerName) {
  return Trimmed(callerName.substr(0, kNameWidth));
}

void StartingPosition(int players, std::array<int16_t, kCellCount>& cells) {
  struct Corner {
    int cell;
    int16_t player;
  };
  static constexpr Corner kTwo[] = {{1, kPlayer1},  {50, kPlayer1}, {58, kPlayer1},
                                    {16, kPlayer2}, {24, kPlayer2}, {54, kPlayer2}};
  static constexpr Corner kThree[] = {{1, kPlayer1},  {54, kPlayer1}, {24, kPlayer2},
                                      {50, kPlayer2}, {16, kPlayer3}, {58, kPlayer3}};
  // Checked before the board is cleared, so a wrong count leaves `cells` as they were.
  if (players != 2 && players != 3) throw std::invalid_argument("a game has 2 or 3 players");
  cells.fill(kEmpty);
  for (const Corner& c :
       players == 2 ? std::span<const Corner>(kTwo) : std::span<const Corner>(kThree)) {
    // Cells count from 1 and the array from 0: cell 58 is index 57.
    cells[c.cell - 1] = c.player;
  }
}

// turnName stays empty and the forfeits 0. A count other than 2 or 3 throws from StartingPosition.
GameRecord NewGame(std::string_view creator, int players) {
  GameRecord r;
  r.player1 = StoredName(creator);
  r.player2 = kOpenSeat;
  r.player3 = players == 3 ? kOpenSeat : kNoSeat;
  StartingPosition(players, r.cells);
  r.playerCount = static_cast<int16_t>(players);
  r.status = kStatusWaiting;
  r.lastMove = kNoMoveYet;
  return r;
}

int WaitingCount(const std::vector<GameRecord>& records) {
  int n = 0;
  for (const GameRecord& r : records) n += IsWaiting(r) ? 1 : 0;
  return n;
}

namespace {

std::vector<GameRecord> ReadGames(const LockedFile& f) {
  return ReadRecords<kGameRecordSize>(f, [](const GameBytes& b) { return Decode(b); });
}

}  // namespace

GameFile::GameFile(std::string path, FileAccess files)
    : path_(std::move(path)), files_(std::move(files)) {}

bool GameFile::With(OpenMode mode, const std::function<void(LockedFile&)>& body,
                    bool writes) const {
  const bool ran = WithLockedFile(files_, path_, mode, [&](LockedFile& f) {
    if (onLocked_) onLocked_();
    body(f);
  });
  // Runs even when the body chose to write nothing, such as a refused CreateIf, but not when the
  // sequence throws.
  if (ran && writes && onWritten_) onWritten_();
  return ran;
}

bool GameFile::Exists() const {
  // Takes no lock, so the answer may be out of date by the time it is used.
  struct stat st {};
  return files_.calls.Stat(path_.c_str(), st) == 0;
}

std::vector<GameRecord> GameFile::ReadAll() const {
  std::vector<GameRecord> out;
  With(OpenMode::kMustExist, [&](LockedFile& f) { out = ReadGames(f); });
  return out;
}

std::optional<GameRecord> GameFile::Read(int64_t n) const {
  std::optional<GameRecord> out;
  With(OpenMode::kMustExist, [&](LockedFile& f) {
    out.reset();
    GameBytes bytes{};
    if (f.ReadRecord(n, bytes)) out = Decode(bytes);
  });
  return out;
}

int64_t GameFile::Count() const {
  int64_t count = 0;
  With(OpenMode::kMustExist, [&](LockedFile& f) { count = f.RecordCount(kGameRecordSize); });
  return count;
}

int64_t GameFile::Create(const GameRecord& r) const {
  return *CreateIf(r, [](const std::vector<GameRecord>&) { return true; });
}

std::optional<int64_t> GameFile::CreateIf(
    const GameRecord& r, const std::function<bool(const std::vector<GameRecord>&)>& allowed) const {
  std::optional<int64_t> number;
  With(
      OpenMode::kMayCreate,
      [&](LockedFile& f) {
        number.reset();
        const std::vector<GameRecord> records = ReadGames(f);
        // The slot is picked under the lock these records were read under, so two nodes cannot
        // both take the last place within a limit.
        if (!allowed(records)) return;
        int64_t slot = f.RecordCount(kGameRecordSize) + 1;
        // A game whose end is still being counted keeps its record until then.
        const std::optional<int64_t> ending = PendingGameEndNumber(path_, files_.calls);
        // With records 2 and 5 over and game 2 still ending, the new game goes into 5. Reusing 2
        // would make Complete find a record unlike the closed one and drop the win. With no end
        // pending, any finished record will do.
        for (size_t i = 0; i < records.size(); ++i) {
          if (IsOver(records[i]) && ending != static_cast<int64_t>(i) + 1) {
            slot = static_cast<int64_t>(i) + 1;
            break;
          }
        }
        f.WriteRecord(slot, Encode(r));
        number = slot;
      },
      true);
  return number;
}

void GameFile::Write(int64_t n, const GameRecord& r) const {
  if (!With(
          OpenMode::kMustExist, [&](LockedFile& f) { f.WriteRecord(n, Encode(r)); }, true)) {
    throw FileError("the game file " + path_ + " is gone");
  }
}

bool GameFile::Update(int64_t n, const std::function<bool(GameRecord&)>& change) const {
  bool found = false;
  With(
      OpenMode::kMustExist,
      [&](LockedFile& f) {
        GameBytes bytes{};
        found = f.ReadRecord(n, bytes);
        if (!found) return;
        GameRecord r = Decode(bytes);
        // What goes back is the decoded record, so a stray cell value that Decode emptied is then
        // empty in the file too.
        if (change(r)) f.WriteRecord(n, Encode(r));
      },
      true);
  return found;
}

}  // namespace game
