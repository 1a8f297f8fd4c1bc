#include "game/game_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <stdexcept>

namespace game {

namespace {

constexpr size_t kNameWidth = 20, kStatusWidth = 10, kLastMoveWidth = 50;

class ByteWriter {
 public:
  void Text(std::string_view text, size_t width) {
    for (char c : Field(text, width)) Put(static_cast<uint8_t>(c));
  }
  void I16(int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    Put(static_cast<uint8_t>(u & 0xFF));
    Put(static_cast<uint8_t>(u >> 8));
  }
  template <size_t N>
  std::array<uint8_t, N> Finish() const {
    if (used_ != N) throw std::logic_error("record encoded to the wrong length");
    std::array<uint8_t, N> out{};
    std::copy(bytes_.begin(), bytes_.begin() + N, out.begin());
    return out;
  }

 private:
  void Put(uint8_t b) {
    if (used_ >= bytes_.size()) throw std::logic_error("record encoded past its end");
    bytes_[used_++] = b;
  }
  std::array<uint8_t, kGameRecordSize> bytes_{};
  size_t used_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(const GameBytes& bytes) : bytes_(bytes) {}
  std::string Text(size_t width) {
    std::string s(reinterpret_cast<const char*>(bytes_.data()) + pos_, width);
    pos_ += width;
    return s;
  }
  int16_t I16() {
    const auto u = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return static_cast<int16_t>(u);
  }

 private:
  const GameBytes& bytes_;
  size_t pos_ = 0;
};

bool IsSeatField(const std::string& field, std::string_view name) {
  return !name.empty() && Trimmed(field) == name;
}

}  // namespace

std::string Field(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string Trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

GameBytes Encode(const GameRecord& r) {
  ByteWriter w;
  w.Text(r.player1, kNameWidth);
  w.Text(r.player2, kNameWidth);
  w.Text(r.player3, kNameWidth);
  for (int16_t c : r.cells) w.I16(c);
  w.Text(r.turnName, kNameWidth);
  w.I16(r.playerCount);
  w.Text(r.status, kStatusWidth);
  w.Text(r.lastMove, kLastMoveWidth);
  w.I16(r.forfeits1);
  w.I16(r.forfeits2);
  w.I16(r.forfeits3);
  return w.Finish<kGameRecordSize>();
}

GameRecord Decode(const GameBytes& bytes) {
  ByteReader in(bytes);
  GameRecord r;
  r.player1 = in.Text(kNameWidth);
  r.player2 = in.Text(kNameWidth);
  r.player3 = in.Text(kNameWidth);
  for (int16_t& c : r.cells) {
    const int16_t v = in.I16();
    c = (v >= 0 && v <= 3) ? v : 0;  // a stray value is an empty cell, never a mark
  }
  r.turnName = in.Text(kNameWidth);
  r.playerCount = in.I16();
  r.status = in.Text(kStatusWidth);
  r.lastMove = in.Text(kLastMoveWidth);
  r.forfeits1 = in.I16();
  r.forfeits2 = in.I16();
  r.forfeits3 = in.I16();
  return r;
}

bool IsOver(const GameRecord& r) { return Trimmed(r.status) == "OVER"; }
bool IsWaiting(const GameRecord& r) { return Trimmed(r.status) == "WAITING"; }
bool IsTwoPlayer(const GameRecord& r) { return Trimmed(r.player3) == "NONE"; }

int SeatOf(const GameRecord& r, std::string_view name) {
  if (IsSeatField(r.player1, name)) return 1;
  if (IsSeatField(r.player2, name)) return 2;
  if (IsSeatField(r.player3, name)) return 3;
  return 0;
}

std::string StoredName(std::string_view callerName) {
  return Trimmed(callerName.substr(0, kNameWidth));
}

void StartingPosition(int players, std::array<int16_t, kCellCount>& cells) {
  struct Corner {
    int cell;
    int16_t player;
  };
  static constexpr Corner kTwo[] = {{1, 1}, {50, 1}, {58, 1}, {16, 2}, {24, 2}, {54, 2}};
  static constexpr Corner kThree[] = {{1, 1}, {54, 1}, {24, 2}, {50, 2}, {16, 3}, {58, 3}};
  if (players != 2 && players != 3) throw std::invalid_argument("a game has 2 or 3 players");
  cells.fill(0);
  for (const Corner& c : players == 2 ? std::span<const Corner>(kTwo) : std::span<const Corner>(kThree)) {
    cells[c.cell - 1] = c.player;
  }
}

GameRecord NewGame(std::string_view creator, int players) {
  GameRecord r;
  r.player1 = Field(StoredName(creator), kNameWidth);
  r.player2 = Field("OPEN", kNameWidth);
  r.player3 = Field(players == 3 ? "OPEN" : "NONE", kNameWidth);
  StartingPosition(players, r.cells);
  r.turnName = Field("", kNameWidth);
  r.playerCount = static_cast<int16_t>(players);
  r.status = Field("WAITING", kStatusWidth);
  r.lastMove = Field("NONE", kLastMoveWidth);
  return r;
}

int WaitingCount(const std::vector<GameRecord>& records) {
  int n = 0;
  for (const GameRecord& r : records) n += IsWaiting(r) ? 1 : 0;
  return n;
}

namespace {

// Every whole record of an open game file, from one read of it; a record cut off
// by the end is left out.
std::vector<GameRecord> ReadRecords(const LockedFile& f) {
  const std::string file = f.ReadAll();
  std::vector<GameRecord> out;
  out.reserve(file.size() / kGameRecordSize);
  GameBytes bytes{};
  for (size_t i = 0; WholeRecordAt(file, i, bytes); ++i) out.push_back(Decode(bytes));
  return out;
}

}  // namespace

GameFile::GameFile(std::string path, RetryPause pause)
    : path_(std::move(path)), pause_(std::move(pause)) {}

bool GameFile::Exists() const {
  struct stat st{};
  return ::stat(path_.c_str(), &st) == 0;
}

std::vector<GameRecord> GameFile::ReadAll() const {
  std::vector<GameRecord> out;
  WithLockedFile(path_, OpenMode::kMustExist, pause_,
                 [&](LockedFile& f) { out = ReadRecords(f); });
  return out;
}

std::optional<GameRecord> GameFile::Read(int64_t n) const {
  std::optional<GameRecord> out;
  WithLockedFile(path_, OpenMode::kMustExist, pause_, [&](LockedFile& f) {
    out.reset();
    GameBytes bytes{};
    if (f.ReadRecord(n, bytes)) out = Decode(bytes);
  });
  return out;
}

int64_t GameFile::Count() const {
  int64_t count = 0;
  WithLockedFile(path_, OpenMode::kMustExist, pause_,
                 [&](LockedFile& f) { count = f.RecordCount(kGameRecordSize); });
  return count;
}

int64_t GameFile::Create(const GameRecord& r) const {
  return *CreateIf(r, [](const std::vector<GameRecord>&) { return true; });
}

std::optional<int64_t> GameFile::CreateIf(
    const GameRecord& r,
    const std::function<bool(const std::vector<GameRecord>&)>& allowed) const {
  std::optional<int64_t> number;
  WithLockedFile(path_, OpenMode::kMayCreate, pause_, [&](LockedFile& f) {
    number.reset();
    const std::vector<GameRecord> records = ReadRecords(f);
    if (!allowed(records)) return;
    int64_t slot = f.RecordCount(kGameRecordSize) + 1;
    for (size_t i = 0; i < records.size(); ++i) {
      if (IsOver(records[i])) {
        slot = static_cast<int64_t>(i) + 1;
        break;
      }
    }
    f.WriteRecord(slot, Encode(r));
    number = slot;
  });
  return number;
}

void GameFile::Write(int64_t n, const GameRecord& r) const {
  if (!WithLockedFile(path_, OpenMode::kMustExist, pause_,
                      [&](LockedFile& f) { f.WriteRecord(n, Encode(r)); })) {
    throw FileError("the game file " + path_ + " is gone");
  }
}

bool GameFile::Update(int64_t n, const std::function<bool(GameRecord&)>& change) const {
  bool found = false;
  WithLockedFile(path_, OpenMode::kMustExist, pause_, [&](LockedFile& f) {
    GameBytes bytes{};
    found = f.ReadRecord(n, bytes);
    if (!found) return;
    GameRecord r = Decode(bytes);
    if (change(r)) f.WriteRecord(n, Encode(r));
  });
  return found;
}

}  // namespace game
