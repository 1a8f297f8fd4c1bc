// quintara.dat: one 264-byte record a game, record n = game number n.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/shared_file.h"

namespace game {

inline constexpr int kGameRecordSize = 264;
inline constexpr int kCellCount = 58;
inline constexpr int kMaxWaitingGames = 15;
inline constexpr int kMaxGamesPerPerson = 15;

// What a cell holds: empty, the piece of player 1-3 (the seat's number), or, on
// the board of a move being chosen only, the mark of a cell the piece can reach
// by cloning (near) or jumping (far). Files hold no marks.
inline constexpr int16_t kEmpty = 0;
inline constexpr int16_t kPlayer1 = 1, kPlayer2 = 2, kPlayer3 = 3;
inline constexpr int16_t kNearMark = 4, kFarMark = 5;
constexpr bool IsPiece(int value) { return value >= kPlayer1 && value <= kPlayer3; }

// The words the fields of a game hold besides names and dates.
inline constexpr std::string_view kOpenSeat = "OPEN";          // a seat nobody has taken
inline constexpr std::string_view kNoSeat = "NONE";            // player3 of a two-player game
inline constexpr std::string_view kEliminated = "ELIMINATED";  // a seat with no pieces left
inline constexpr std::string_view kNoMoveYet = "NONE";         // lastMove before the first move
inline constexpr std::string_view kStatusWaiting = "WAITING";  // status until every seat is taken
inline constexpr std::string_view kStatusOver = "OVER";        // status of a finished game

// Text fields hold exactly their width (blank-padded) once encoded; in memory they
// hold the plain text (no trailing blanks, at most the width), so names and words
// compare as they are.
struct GameRecord {
  std::string player1;                      // 20
  std::string player2;                      // 20
  std::string player3;                      // 20
  std::array<int16_t, kCellCount> cells{};  // cell k at index k-1
  std::string turnName;                     // 20
  int16_t playerCount = 0;
  std::string status;    // 10: kStatusWaiting, mm-dd-yyyy, kStatusOver
  std::string lastMove;  // 50
  int16_t forfeits1 = 0;
  int16_t forfeits2 = 0;
  int16_t forfeits3 = 0;
};

using GameBytes = std::array<uint8_t, kGameRecordSize>;

// A text padded with blanks or cut to `width`: the field as the file holds it.
std::string Field(std::string_view text, size_t width);
// Trailing blanks removed and nothing else, as the codec reads a field: a NUL
// in a record is the record's own byte.
std::string Trimmed(std::string_view text);

GameBytes Encode(const GameRecord& r);
GameRecord Decode(const GameBytes& bytes);

// State tests on the status.
bool IsOver(const GameRecord& r);
bool IsWaiting(const GameRecord& r);
bool IsTwoPlayer(const GameRecord& r);  // player3 reads kNoSeat
// The first seat (1-3) whose field equals `name` (already in stored,
// cut form), 0 when none.
int SeatOf(const GameRecord& r, std::string_view name);
// The field of seat 1-3.
std::string& SeatField(GameRecord& r, int seat);
const std::string& SeatField(const GameRecord& r, int seat);
// The first seat (1-3) whose field equals the turn's, 0
// when none does.
int TurnSeat(const GameRecord& r);
// The seat whose turn follows seat 1-3's: 1, 2, 3 and round again, seat 3 left
// out of a two-player game.
int NextSeat(int seat, bool twoPlayer);
// A caller's name in the form the seats hold it: cut to 20, trailing blanks gone.
std::string StoredName(std::string_view callerName);

// A new game in the waiting state with the starting position.
GameRecord NewGame(std::string_view creator, int players);
// The starting position of a game of 2 or 3 players (every other cell empty).
void StartingPosition(int players, std::array<int16_t, kCellCount>& cells);
// How many records read kStatusWaiting.
int WaitingCount(const std::vector<GameRecord>& records);

// The game file of one program directory. Each call is one locked sequence.
class GameFile {
 public:
  GameFile(std::string path, FileAccess files);
  const std::string& Path() const { return path_; }
  bool Exists() const;
  // Every record, in order (empty when the file does not exist).
  std::vector<GameRecord> ReadAll() const;
  std::optional<GameRecord> Read(int64_t n) const;
  int64_t Count() const;
  // Into the first kStatusOver record or appended; returns the new game number.
  int64_t Create(const GameRecord& r) const;
  // The same, when `allowed` accepts the records read under the same lock (the
  // limit on waiting games); empty when refused.
  std::optional<int64_t> CreateIf(
      const GameRecord& r,
      const std::function<bool(const std::vector<GameRecord>&)>& allowed) const;
  // Record n (1 to Count() + 1); FileError when the file is gone or n is beyond it.
  void Write(int64_t n, const GameRecord& r) const;
  // Read record n, let `change` modify it and return true to write it back; all
  // under one lock. Returns false when record n does not exist. `change` may run
  // more than once when a device error restarts the sequence.
  bool Update(int64_t n, const std::function<bool(GameRecord&)>& change) const;
  // Runs at the start of every sequence, with the file's lock held (the door
  // cleans who.on of dead nodes there: who.on is taken after quintara.dat).
  void OnLocked(std::function<void()> hook) { onLocked_ = std::move(hook); }
  // Runs after every sequence that may have written a record, the lock given up.
  void OnWritten(std::function<void()> hook) { onWritten_ = std::move(hook); }

 private:
  bool With(OpenMode mode, const std::function<void(LockedFile&)>& body, bool writes = false) const;
  std::string path_;
  FileAccess files_;
  std::function<void()> onLocked_;
  std::function<void()> onWritten_;
};

}  // namespace game
