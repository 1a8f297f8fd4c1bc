/*
 * Keeps a text file with one line per address that counts its recent failures and says until when
 * it is refused. Count rewrites the whole file under its lock and Blocked only reads it, so
 * processes sharing the file see one common tally.
 */
#include "hub/failures.h"

#include <sstream>
#include <vector>

#include "doorkit/base/text_lines.h"

namespace hub {

namespace {

struct Entry {
  std::string address;
  int64_t first = 0;         // the first failure of the current window
  int count = 0;             // failures since `first`
  int64_t blockedUntil = 0;  // refused without reading until then
};

std::vector<Entry> Parse(std::string_view text) {
  std::vector<Entry> out;
  for (std::string_view line : doorkit::SplitLines(text)) {
    // A line without four readable fields is dropped; fields are split at blanks, so an address
    // must hold none.
    std::istringstream in{std::string(line)};
    Entry e;
    if (in >> e.address >> e.first >> e.count >> e.blockedUntil) out.push_back(e);
  }
  return out;
}

std::string Text(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    out += e.address + " " + std::to_string(e.first) + " " + std::to_string(e.count) + " " +
           std::to_string(e.blockedUntil) + "\r\n";
  }
  return out;
}

}  // namespace

bool FailureLog::Blocked(const std::string& address, int64_t now) const {
  bool blocked = false;
  game::WithLockedFile(files_, path_, game::OpenMode::kMustExist, [&](game::LockedFile& f) {
    // Cleared again because an I/O error can run the callback a second time.
    blocked = false;
    for (const Entry& e : Parse(f.ReadAll())) {
      if (e.address == address && now < e.blockedUntil) blocked = true;
    }
  });
  return blocked;
}

void FailureLog::Count(const std::string& address, int64_t now) const {
  game::WithLockedFile(files_, path_, game::OpenMode::kMayCreate, [&](game::LockedFile& f) {
    std::vector<Entry> kept;
    bool found = false;
    for (Entry e : Parse(f.ReadAll())) {
      if (e.address == address) {
        found = true;
        if (now - e.first >= kFailureWindowSeconds) {
          e.first = now;
          e.count = 0;
        }
        // Failures during a block are counted but do not prolong it. The window test above comes
        // first, so a failure that opens a new window counts as 1.
        if (++e.count >= kFailuresAllowed && e.blockedUntil <= now) {
          e.blockedUntil = now + kFailureWindowSeconds;
        }
      }
      // Only what can still refuse or count is kept: the file stays small.
      if (now - e.first < kFailureWindowSeconds || now < e.blockedUntil) kept.push_back(e);
    }
    if (!found) kept.push_back({address, now, 1, 0});
    f.ReplaceAll(Text(kept));
  });
}

}  // namespace hub
