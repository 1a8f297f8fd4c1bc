// who.on, quintara.sco and hofsco.dat readers over arbitrary file contents.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game/scores.h"
#include "game/who.h"
#include "screens/bulletins.h"

namespace {

const game::FileAccess kFiles{game::RealFileCalls(), {}};

// Walks the input in steps of kSize and leaves out a tail shorter than one record, so an input
// below kSize checks nothing.
template <int kSize, typename Decode, typename Encode>
void RoundTrip(const uint8_t* data, size_t size, Decode decode, Encode encode) {
  for (size_t at = 0; at + kSize <= size; at += kSize) {
    std::span<const uint8_t, kSize> bytes(data + at, kSize);
    auto again = encode(decode(bytes));
    // Every field is kept as stored, so a record survives a rewrite unchanged.
    if (std::memcmp(again.data(), bytes.data(), kSize) != 0) std::abort();
  }
}

const std::string& Dir() {
  // Made once per process and reused for later inputs; `pattern` is a writable array because
  // mkdtemp replaces its X's in place.
  static const std::string dir = [] {
    char pattern[] = "/tmp/records_fuzz.XXXXXX";
    return std::string(::mkdtemp(pattern)) + "/";
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoundTrip<game::kWhoRecordSize>(data, size, game::DecodeWho, game::EncodeWho);
  RoundTrip<game::kScoreRecordSize>(data, size, game::DecodeScore, game::EncodeScore);
  RoundTrip<game::kFameRecordSize>(data, size, game::DecodeFame, game::EncodeFame);

  // The same bytes as each file on disk, through the readers that the door uses.
  const std::string path = Dir() + "file";
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // the readers open it; truncation keeps a longer earlier input from leaving its tail behind.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  game::WhoFile who(path, "1", kFiles);
  // A fixed time instead of the clock, so the same input takes the same path on each run.
  const doorkit::LocalTime now{2026, 12, 31, 1800 * 1000};
  for (const game::WhoRecord& r : who.ReadAll()) (void)game::ShownInList(r, now);
  const auto scores = game::ReadScores(path, kFiles);
  // Only an upper bound: fewer scores than whole records are accepted here, while the fame count
  // below must match exactly.
  if (scores.size() > size / game::kScoreRecordSize) std::abort();
  (void)screens::WinsScreenText(scores, 10, screens::BulletinForm::kPlain);
  const auto fame = game::ReadFame(path, game::RealFileCalls());
  if (fame.size() != size / game::kFameRecordSize) std::abort();
  (void)screens::FameScreenText(fame, screens::BulletinForm::kAnsi);
  return 0;
}
