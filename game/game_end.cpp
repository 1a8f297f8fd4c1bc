#include "game/game_end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "game/byte_codec.h"

namespace game {

namespace {

// QEN1 journals (left by an older door) carry no bulletin paths: their completer
// uses its own.
constexpr std::string_view kJournalMagicV1 = "QEN1";
constexpr std::string_view kJournalMagic = "QEN2";
constexpr size_t kJournalHeader = 4 + 4 + kGameRecordSize + 20 + 10 + 2 + 4 + 4;
constexpr size_t kBulletinPaths = 4;

struct Journal {
  GameEnd end;
  std::string scoresBefore;      // quintara.sco's bytes (none when it was missing)
  int32_t fameCountBefore = -1;  // hofsco.dat's records, when the win ends the period
  // The ending node's four bulletin paths: whoever completes writes those.
  std::optional<std::array<std::string, kBulletinPaths>> bulletins;
};

void PutLength(std::string& out, size_t n) {
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
}

std::string EncodeJournal(const Journal& j) {
  ByteWriter w;
  w.Text(kJournalMagic, 4);
  w.I32(static_cast<int32_t>(j.end.number));
  const GameBytes closed = Encode(j.end.closed);
  w.Text(std::string_view(reinterpret_cast<const char*>(closed.data()), closed.size()),
         kGameRecordSize);
  w.Text(j.end.winner, 20);
  w.Text(j.end.today, 10);
  w.I16(static_cast<int16_t>(j.end.fameWins));
  w.I32(j.fameCountBefore);
  w.I32(static_cast<int32_t>(j.scoresBefore.size()));
  const auto header = w.Finish<kJournalHeader>();
  std::string out(reinterpret_cast<const char*>(header.data()), header.size());
  for (const std::string& path : *j.bulletins) {
    const std::string_view kept = std::string_view(path).substr(0, 0xFFFF);
    PutLength(out, kept.size());
    out += kept;
  }
  return out + j.scoresBefore;
}

std::optional<Journal> DecodeJournal(std::string_view bytes) {
  if (bytes.size() < kJournalHeader) return std::nullopt;
  ByteReader in(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), kJournalHeader));
  const std::string magic = in.Text(4);
  if (magic != kJournalMagic && magic != kJournalMagicV1) return std::nullopt;
  Journal j;
  j.end.number = in.I32();
  GameBytes closed{};
  const std::string closedText = in.Text(kGameRecordSize);
  std::copy(closedText.begin(), closedText.end(), closed.begin());
  j.end.closed = Decode(closed);
  j.end.winner = Unpadded(in.Text(20));
  j.end.today = in.Text(10);
  j.end.fameWins = in.I16();
  j.fameCountBefore = in.I32();
  const int32_t length = in.I32();
  std::string_view rest = bytes.substr(kJournalHeader);
  if (magic == kJournalMagic) {
    std::array<std::string, kBulletinPaths> paths;
    for (std::string& path : paths) {
      if (rest.size() < 2) return std::nullopt;
      const size_t n =
          static_cast<uint8_t>(rest[0]) | (static_cast<size_t>(static_cast<uint8_t>(rest[1])) << 8);
      if (rest.size() < 2 + n) return std::nullopt;
      path = std::string(rest.substr(2, n));
      rest.remove_prefix(2 + n);
    }
    j.bulletins = std::move(paths);
  }
  if (length < 0 || static_cast<size_t>(length) != rest.size()) return std::nullopt;
  j.scoresBefore = std::string(rest);
  return j;
}

std::string ReadScoresBytes(const std::string& path, const FileAccess& files) {
  std::string bytes;
  WithLockedFile(files, path, OpenMode::kMustExist, [&](LockedFile& f) { bytes = f.ReadAll(); });
  return bytes;
}

void Hook(const EndStepHook& hook, EndStep step) {
  if (hook) hook(step);
}

// The files written only under the game file's lock: a temporary file of theirs
// is a killed writer's, whatever its age.
std::vector<std::string> WrittenUnderTheGameLock(const std::string& gameFile,
                                                 const ScorePaths& paths) {
  return {GameEndJournalPath(gameFile),
          paths.fameFile,
          paths.winsAnsi,
          paths.winsAscii,
          paths.oneAns,
          paths.fameAnsi,
          paths.fameAscii,
          paths.twoAns};
}

void RemoveKilledWritersFiles(const std::string& gameFile, const ScorePaths& paths) {
  RemoveTemporariesOf(WrittenUnderTheGameLock(gameFile, paths));
}

void RemoveJournal(const std::string& gameFile, FileCalls& calls) {
  const std::string path = GameEndJournalPath(gameFile);
  if (calls.Unlink(path.c_str()) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "%s: cannot remove %s: %s\n", program_invocation_short_name, path.c_str(),
                 std::strerror(errno));
  }
}

std::optional<Journal> ReadJournal(const std::string& gameFile, FileCalls& calls) {
  std::string bytes;
  if (!ReadFileShared(GameEndJournalPath(gameFile), bytes, calls)) return std::nullopt;
  std::optional<Journal> j = DecodeJournal(bytes);
  if (!j) {
    // Only a damaged disk makes one: nothing in it can be trusted to count.
    std::fprintf(stderr, "%s: %s is damaged and was removed\n", program_invocation_short_name,
                 GameEndJournalPath(gameFile).c_str());
    RemoveJournal(gameFile, calls);
  }
  return j;
}

// The paths the end's screens go to: the ending node's bulletins (a sysop may
// give each node its own configuration) in the program directory's set.
ScorePaths PathsOf(const Journal& j, const ScorePaths& own) {
  ScorePaths p = own;
  if (j.bulletins) {
    p.winsAnsi = (*j.bulletins)[0];
    p.winsAscii = (*j.bulletins)[1];
    p.fameAnsi = (*j.bulletins)[2];
    p.fameAscii = (*j.bulletins)[3];
  }
  return p;
}

// Whether quintara.sco's `content` still needs the end's `after`: it holds what
// the journal found, or a part of `after` that an in-place write of an older
// door left when it was killed. Anything else is already written.
bool ScoresStillToWrite(std::string_view content, std::string_view before, std::string_view after) {
  if (content == after) return false;
  return content == before || (content.size() < after.size() && after.starts_with(content));
}

// The end's steps that `j` says are still to do, under the game file's lock.
// Returns whether the period ended.
bool Complete(LockedFile& games, const std::string& gameFile, const ScorePaths& own,
              const Journal& j, const WriteEndScreens& screens, const FileAccess& files,
              const EndStepHook& hook) {
  GameBytes current{};
  if (!games.ReadRecord(j.end.number, current) || current != Encode(j.end.closed)) {
    // Killed before the game was closed (or the close failed): nothing counts.
    RemoveJournal(gameFile, files.calls);
    return false;
  }
  const ScorePaths paths = PathsOf(j, own);
  EndedScores ended;
  ended.paths = paths;
  ended.fameWins = j.end.fameWins;
  const bool win = !j.end.winner.empty();
  const std::string after =
      win ? ScoresAfterWin(j.scoresBefore, j.end.winner, j.end.fameWins, ended.periodEnded)
          : j.scoresBefore;
  // A period that ended has no score file once the win is in: nothing is made.
  const OpenMode mode = ended.periodEnded ? OpenMode::kMustExist : OpenMode::kMayCreate;
  std::string scores;
  WithLockedFile(files, paths.scoreFile, mode, [&](LockedFile& f) {
    scores = f.ReadAll();
    if (!win) return;
    if (ended.periodEnded ? scores == j.scoresBefore
                          : ScoresStillToWrite(scores, j.scoresBefore, after)) {
      if (ended.periodEnded) {
        f.Delete();
      } else {
        f.ReplaceAll(after);
      }
      scores = after;
      Hook(hook, EndStep::kScoresWritten);
    }
  });
  if (ended.periodEnded) {
    WithLockedFile(files, paths.fameFile, OpenMode::kMayCreate, [&](LockedFile& f) {
      std::string fame = f.ReadAll();
      if (f.RecordCount(kFameRecordSize) == j.fameCountBefore) {
        fame = FameAfterEntry(fame, j.end.winner, j.end.today);
        // Readers take no lock: the file is replaced whole.
        f.ReplaceAll(fame);
        Hook(hook, EndStep::kFameWritten);
      }
      ended.fame = ReadRecords<kFameRecordSize>(fame, [](const auto& b) { return DecodeFame(b); });
    });
  } else {
    ended.scores =
        ReadRecords<kScoreRecordSize>(scores, [](const auto& b) { return DecodeScore(b); });
  }
  if (screens) screens(ended);
  Hook(hook, EndStep::kScreensWritten);
  RemoveJournal(gameFile, files.calls);
  Hook(hook, EndStep::kDone);
  return ended.periodEnded;
}

}  // namespace

std::string GameEndJournalPath(const std::string& gameFile) {
  const size_t slash = gameFile.rfind('/');
  return (slash == std::string::npos ? std::string() : gameFile.substr(0, slash + 1)) +
         "quintara.end";
}

std::optional<int64_t> PendingGameEndNumber(const std::string& gameFile, FileCalls& calls) {
  std::string bytes;
  try {
    if (!ReadFileShared(GameEndJournalPath(gameFile), bytes, calls)) return std::nullopt;
  } catch (const FileError&) {
    return std::nullopt;
  }
  std::optional<Journal> j = DecodeJournal(bytes);
  if (!j) return std::nullopt;
  return j->end.number;
}

bool CompletePendingGameEnd(const std::string& gameFile, const ScorePaths& paths,
                            const WriteEndScreens& screens, const FileAccess& files,
                            const EndStepHook& hook) {
  // Most starts find nothing left, and wait for no lock: a journal or a killed
  // writer's file is there before its lock is (it was made under it).
  struct stat st {};
  if (::lstat(GameEndJournalPath(gameFile).c_str(), &st) != 0 &&
      !AnyTemporariesOf(WrittenUnderTheGameLock(gameFile, paths))) {
    return false;
  }
  bool pending = false;
  WithLockedFile(files, gameFile, OpenMode::kMustExist, [&](LockedFile& games) {
    pending = CompletePendingGameEndHeld(games, gameFile, paths, true, screens, files, hook);
  });
  return pending;
}

bool CompletePendingGameEndHeld(LockedFile& games, const std::string& gameFile,
                                const ScorePaths& paths, bool bulletinPathsKnown,
                                const WriteEndScreens& screens, const FileAccess& files,
                                const EndStepHook& hook) {
  std::optional<Journal> j = ReadJournal(gameFile, files.calls);
  // A journal without its bulletins' paths waits for a door, which knows them.
  if (j && !j->bulletins && !bulletinPathsKnown) return false;
  RemoveKilledWritersFiles(gameFile, PathsOf(j.value_or(Journal{}), paths));
  if (!j) return false;
  Complete(games, gameFile, paths, *j, screens, files, hook);
  return true;
}

EndResult FinishGameRecord(const std::string& gameFile, const ScorePaths& paths, const GameEnd& end,
                           const std::function<bool(const GameRecord&)>& unchanged,
                           const WriteEndScreens& screens, const FileAccess& files,
                           const EndStepHook& hook) {
  EndResult result = EndResult::kGameChanged;
  std::exception_ptr afterClose;
  WithLockedFile(files, gameFile, OpenMode::kMustExist, [&](LockedFile& games) {
    result = EndResult::kGameChanged;
    afterClose = nullptr;
    // An end left by another program comes first: the scores are then as it
    // leaves them, which is what this end's journal must find.
    CompletePendingGameEndHeld(games, gameFile, paths, true, screens, files, {});
    Hook(hook, EndStep::kBegun);
    GameBytes bytes{};
    if (!games.ReadRecord(end.number, bytes) || !unchanged(Decode(bytes))) return;

    Journal j;
    j.end = end;
    j.bulletins = {paths.winsAnsi, paths.winsAscii, paths.fameAnsi, paths.fameAscii};
    j.scoresBefore = ReadScoresBytes(paths.scoreFile, files);
    bool periodEnds = false;
    if (!end.winner.empty()) ScoresAfterWin(j.scoresBefore, end.winner, end.fameWins, periodEnds);
    if (periodEnds) {
      std::string fame;
      ReadFileShared(paths.fameFile, fame, files.calls);
      j.fameCountBefore = static_cast<int32_t>(
          RoundedRecordCount(static_cast<int64_t>(fame.size()), kFameRecordSize));
    }
    ReplaceFileAtomically(GameEndJournalPath(gameFile), EncodeJournal(j), files.calls);
    Hook(hook, EndStep::kJournalWritten);
    try {
      games.WriteRecord(end.number, Encode(end.closed));
    } catch (...) {
      RemoveJournal(gameFile, files.calls);  // the game stays open: nothing to count
      throw;
    }
    Hook(hook, EndStep::kGameClosed);
    // From here the game is closed and stays closed: a failure (a full disk, a
    // hang-up while another node holds the scores) leaves the rest to the journal
    // instead of undoing the close.
    try {
      result = Complete(games, gameFile, paths, j, screens, files, hook) ? EndResult::kPeriodEnded
                                                                         : EndResult::kFinished;
    } catch (...) {
      result = EndResult::kFinished;
      afterClose = std::current_exception();
    }
  });
  if (afterClose) std::rethrow_exception(afterClose);
  return result;
}

}  // namespace game
