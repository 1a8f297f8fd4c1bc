// Eight processes updating one record of one game file, each as fast as its gap
// allows: how long one locked access takes (p50, p99.9, max) and how evenly the
// accesses are shared. The reference is the kernel's own blocking lock around the
// same read and write, on a descriptor kept open.
// Usage: lock_fairness DIR SECONDS GAP_MILLIS
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game/game_record.h"

namespace {

using Clock = std::chrono::steady_clock;
// The result line in main spells out "8 processes", so the two must change together.
constexpr int kProcesses = 8;

// Stays all zero when no child completed an access; main tests meanCount before dividing by it.
struct Figures {
  double p50 = 0, p999 = 0, max = 0;  // milliseconds
  long minCount = 0;
  double meanCount = 0;
};

// The zeroed flock leaves l_start and l_len at 0, which locks the whole file however long it
// grows, and l_pid at 0, which the F_OFD commands require.
void KernelLockedUpdate(int fd) {
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  // A wait cut short by a signal is begun again; going on without the lock would let two processes
  // read the same bytes and lose one update.
  while (fcntl(fd, F_OFD_SETLKW, &lk) != 0) {
  }
  game::GameBytes b{};
  if (pread(fd, b.data(), b.size(), 0) == static_cast<ssize_t>(b.size())) {
    ++b[game::kGameRecordSize - 2];
    if (pwrite(fd, b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) std::abort();
  }
  // The descriptor stays open between accesses, so nothing else would release the lock for the
  // other processes.
  lk.l_type = F_UNLCK;
  fcntl(fd, F_OFD_SETLK, &lk);
}

// One child: its access times in microseconds, written to `out`.
[[noreturn]] void Child(const std::string& path, bool kernel, double seconds, int gapMillis,
                        int out) {
  game::GameFile games(path, {game::RealFileCalls(), {}});
  // Opened after the fork on purpose: an F_OFD lock belongs to the open file description, so
  // children sharing an inherited descriptor would not shut each other out.
  const int fd = kernel ? open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
  std::vector<float> times;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    // The clock starts before the lock is asked for, so the wait is part of the access time; the
    // gap is slept after the time is stored and does not count.
    const auto t0 = Clock::now();
    if (kernel) {
      KernelLockedUpdate(fd);
    } else {
      games.Update(1, [](game::GameRecord& r) {
        ++r.forfeits3;
        return true;
      });
    }
    times.push_back(std::chrono::duration<float, std::micro>(Clock::now() - t0).count());
    if (gapMillis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMillis));
  }
  // The count goes first, then the times, the order in which Run reads them. _exit leaves out the
  // exit handlers and stdio buffers inherited from the parent.
  const size_t n = times.size();
  if (write(out, &n, sizeof n) != sizeof n) _exit(1);
  if (n > 0 &&
      write(out, times.data(), n * sizeof(float)) != static_cast<ssize_t>(n * sizeof(float))) {
    _exit(1);
  }
  _exit(0);
}

// A pipe may hand over fewer bytes than asked, so reading goes on until all n are in; end of file
// or an error before that gives false.
bool ReadFull(int fd, void* p, size_t n) {
  auto* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t got = read(fd, c, n);
    if (got <= 0) return false;
    c += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

Figures Run(const std::string& path, bool kernel, double seconds, int gapMillis) {
  std::vector<int> pipes;
  std::vector<pid_t> pids;
  for (int i = 0; i < kProcesses; ++i) {
    int p[2];
    if (pipe(p) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      Child(path, kernel, seconds, gapMillis, p[1]);
    }
    // The parent drops its write end before the next fork, so no later child inherits it and the
    // pipe reports end of file once its own child is gone.
    close(p[1]);
    pipes.push_back(p[0]);
    pids.push_back(pid);
  }
  std::vector<float> all;
  std::vector<long> counts;
  // The pipes are emptied before waitpid: a child with more times than a pipe holds blocks in
  // write until they are read, and waiting first would hang both sides.
  for (int fd : pipes) {
    size_t n = 0;
    if (!ReadFull(fd, &n, sizeof n)) std::abort();
    std::vector<float> t(n);
    if (n > 0 && !ReadFull(fd, t.data(), n * sizeof(float))) std::abort();
    counts.push_back(static_cast<long>(n));
    all.insert(all.end(), t.begin(), t.end());
    close(fd);
  }
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  Figures f;
  if (all.empty()) return f;
  std::sort(all.begin(), all.end());
  // Picks a sample by rank from the sorted times and turns microseconds into milliseconds: of 1500
  // samples, p50 is index 750 and p99.9 index 1498.
  auto at = [&](double q) {
    return all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))] / 1000.0;
  };
  f.p50 = at(0.5);
  f.p999 = at(0.999);
  f.max = all.back() / 1000.0;
  // The fairness figure rests on the worst-served child: a fewest of 100 against a mean of 400
  // gives 0.25, just meeting the goal.
  f.minCount = *std::min_element(counts.begin(), counts.end());
  long total = 0;
  for (long c : counts) total += c;
  f.meanCount = static_cast<double>(total) / counts.size();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DIR SECONDS GAP_MILLIS\n", argv[0]);
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/quintara.dat";
  const double seconds = std::atof(argv[2]);
  const int gap = std::atoi(argv[3]);
  game::GameFile(path, {game::RealFileCalls(), {}}).Create(game::NewGame("Ann", 2));
  // The two runs follow one another on the same file, so the two kinds of lock never compete.
  const Figures ours = Run(path, false, seconds, gap);
  const Figures ref = Run(path, true, seconds, gap);
  std::printf(
      "lock, 8 processes, gap %3d ms: p50 %.3f ms (kernel lock %.3f), p99.9 %.3f ms (kernel lock "
      "%.3f; goal < 10), max %.3f ms (kernel lock %.3f); fewest accesses %ld of a mean %.0f = "
      "%.2f (kernel lock %.2f; goal >= 0.25)\n",
      gap, ours.p50, ref.p50, ours.p999, ref.p999, ours.max, ref.max, ours.minCount, ours.meanCount,
      ours.meanCount > 0 ? ours.minCount / ours.meanCount : 0.0,
      ref.meanCount > 0 ? ref.minCount / ref.meanCount : 0.0);
  return 0;
}
