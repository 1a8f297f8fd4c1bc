// Any bytes as a game record, and as a whole quintara.dat read the way the door
// reads it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_record.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/quintara_fuzz_XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) std::abort();
    return std::string(dir) + "/quintara.dat";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace game;
  if (size >= kGameRecordSize) {
    GameBytes bytes{};
    std::memcpy(bytes.data(), data, kGameRecordSize);
    const GameRecord r = Decode(bytes);
    for (int16_t c : r.cells) {
      if (c < 0 || c > 3) std::abort();
    }
    // Once decoded, a record survives the trip through the file unchanged.
    const GameBytes again = Encode(r);
    if (Encode(Decode(again)) != again) std::abort();
    SeatOf(r, StoredName(r.turnName));
  }

  const std::string& path = ScratchFile();
  // The file is this process's alone: a wait for its lock is a fault.
  const FileAccess nobodyElse{RealFileCalls(), [](int) { std::abort(); }};
  WithLockedFile(nobodyElse, path, OpenMode::kMayCreate, [&](LockedFile& f) {
    f.ReplaceAll(std::string_view(reinterpret_cast<const char*>(data), size));
  });
  GameFile games(path, nobodyElse);
  const auto all = games.ReadAll();
  const int64_t count = games.Count();
  if (static_cast<int64_t>(all.size()) > count) std::abort();
  WaitingCount(all);
  games.Update(count, [](GameRecord& r) {
    r.lastMove = r.turnName + " moved 1 to 3";
    return true;
  });
  return 0;
}
