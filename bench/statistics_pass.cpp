// The main menu's statistics pass over quintara.dat against one read and decode of
// the same file (open, one pread, decode every record, close) for 100 to 100,000
// records. Usage: statistics_pass DIR
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "lobby/statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of a few runs of `f`, in microseconds (best: the least disturbed).
template <typename F>
double Best(F f, int runs) {
  // Starts above any real duration so that the first run replaces it; with runs at 0 this value
  // itself comes back.
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/quintara.dat";
  for (int records : {100, 1'000, 10'000, 100'000}) {
    std::string bytes;
    // Periods of 3, 5 and 7 vary the creator, the status and the player to move independently, a
    // pattern that repeats every 105 records. Of 100 records, 34 are created by Ann, 20 are OVER
    // and 15 have the turn set to Ann.
    for (int i = 0; i < records; ++i) {
      game::GameRecord r = game::NewGame(i % 3 == 0 ? "Ann" : "Bob", 2);
      if (i % 5 == 0) r.status = game::Field("OVER", 10);
      if (i % 7 == 0) r.turnName = game::Field("Ann", 20);
      const game::GameBytes b = game::Encode(r);
      bytes.append(b.begin(), b.end());
    }
    // O_TRUNC empties a quintara.dat already in DIR, and each size starts from an empty file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return 1;
    close(fd);
    const int runs = records >= 100'000 ? 5 : 30;
    game::GameFile games(path, {game::RealFileCalls(), {}});
    // Both measured lambdas add to sink and the printf below reads it, so the compiler cannot drop
    // their work as unused.
    int sink = 0;
    const double pass =
        Best([&] { sink += lobby::ComputeStatistics(games.ReadAll(), "Ann", 10).playing; }, runs);
    // The open, the buffer and the close are inside the timed part, since the reference stands for
    // a complete pass. Space for the records is reserved up front, which keeps vector regrowth out
    // of the figure.
    const double reference = Best(
        [&] {
          const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
          std::string all(bytes.size(), '\0');
          if (pread(in, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size()))
            std::abort();
          close(in);
          std::vector<game::GameRecord> out;
          out.reserve(all.size() / game::kGameRecordSize);
          game::GameBytes b{};
          // The loop has no count of its own: it ends at the first index for which WholeRecordAt
          // finds no whole record.
          for (size_t i = 0; game::WholeRecordAt(all, i, b); ++i) out.push_back(game::Decode(b));
          sink += static_cast<int>(out.size());
        },
        runs);
    std::printf(
        "statistics pass, %6d records: %9.1f us (one pread and decode %9.1f us) = %.2f x (goal <= "
        "1.5)%s\n",
        records, pass, reference, pass / reference, sink == 0 ? " " : "");
  }
  return 0;
}
