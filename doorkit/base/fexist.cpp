// Program directory, file existence, tick delays and DOS-style name lookup.
#include "doorkit/base/fexist.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace doorkit {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (y == 0) return false;
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return b[i] == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string ProgramDir() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "";
    if (static_cast<size_t>(n) < buf.size()) {
      std::string exe(buf.data(), static_cast<size_t>(n));
      size_t slash = exe.rfind('/');
      if (slash == std::string::npos) return "";
      return exe.substr(0, slash + 1);
    }
    if (buf.size() >= (1u << 20)) return "";
    buf.resize(buf.size() * 2);
  }
}

bool FEXIST(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void DelayTicks(int n, Clock& clock) {
  const int64_t wanted = n < 0 ? -static_cast<int64_t>(n) : n;
  constexpr int64_t kMillisPerDay = 86'400'000;
  constexpr int kMaxStepMillis = 50;
  int64_t seen = 0;
  int32_t last = clock.Ticks();
  while (seen < wanted) {
    // Sleep to the moment the remaining ticks should have gone by, in short steps
    // so that a clock that is set or jumps does not hold the wait for long.
    LocalTime now = clock.Now();
    int64_t target = ((last + (wanted - seen)) * kMillisPerDay + kTicksPerDay - 1) / kTicksPerDay;
    int64_t step = std::clamp<int64_t>(target - now.millisOfDay, 1, kMaxStepMillis);
    clock.Wait({}, static_cast<int>(step));
    int32_t ticks = clock.Ticks();
    // The counter wraps to 0 at midnight; ticks passed across it still count. A
    // clock set backwards looks like almost a day gone and ends the wait.
    int64_t passed = (int64_t{ticks} - last + kTicksPerDay) % kTicksPerDay;
    seen += passed;
    last = ticks;
  }
}

std::string ResolveCaseInsensitive(const std::string& dir, const std::string& name) {
  const std::string exact = Join(dir, name);
  if (name.empty() || name.find('/') != std::string::npos) {
    return name.empty() ? exact : ResolvePathCaseInsensitive(exact);
  }
  if (Exists(exact)) return exact;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return exact;
  // Several entries may differ only in case; the first in byte order is taken so
  // that the choice does not depend on the directory's order.
  std::string best;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(name, e->d_name) && (best.empty() || best > e->d_name)) best = e->d_name;
  }
  closedir(d);
  return best.empty() ? exact : Join(dir, best);
}

std::string ResolvePathCaseInsensitive(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t pos = 0;
  bool found = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    if (!found || part == "." || part == "..") {
      resolved = Join(resolved, part);
    } else {
      resolved = ResolveCaseInsensitive(resolved, part);
      found = Exists(resolved);
    }
  }
  if (!path.empty() && path.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

}  // namespace doorkit
