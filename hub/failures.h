// Refused connections by source address, in hubfail.dat of the door directory:
// each connection is its own process, so the count lives in a small locked file.
// An address that fails 5 times within a minute is refused, without its
// handshake being read, for the minute after.
#pragma once

#include <cstdint>
#include <string>

#include "game/shared_file.h"

namespace hub {

inline constexpr int kFailuresAllowed = 5;
inline constexpr int64_t kFailureWindowSeconds = 60;

class FailureLog {
 public:
  FailureLog(std::string path, game::FileAccess files)
      : path_(std::move(path)), files_(std::move(files)) {}
  // Whether `address` is refused at `now` (seconds).
  bool Blocked(const std::string& address, int64_t now) const;
  // One more failure of `address`; entries older than the window are dropped.
  void Count(const std::string& address, int64_t now) const;

 private:
  std::string path_;
  game::FileAccess files_;
};

}  // namespace hub
