// who.on: one 53-byte record a node, who is where since when.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/base/clock.h"
#include "game/shared_file.h"

namespace game {

inline constexpr int kWhoRecordSize = 53;
inline constexpr int kWhoNodeWidth = 4, kWhoNameWidth = 20, kWhoLocationWidth = 15;
// The name of a node whose caller has left.
inline constexpr std::string_view kWhoLeft = "Waiting";

struct WhoRecord {
  std::string node;      // 4
  std::string name;      // 20
  std::string location;  // 15
  std::string date;      // 10, mm-dd-yyyy
  int32_t time = 0;      // seconds since midnight
};

std::array<uint8_t, kWhoRecordSize> EncodeWho(const WhoRecord& r);
WhoRecord DecodeWho(std::span<const uint8_t, kWhoRecordSize> bytes);

// The one-hour rule of the who's-playing list.
bool ShownInList(const WhoRecord& r, const doorkit::LocalTime& now);

class WhoFile {
 public:
  WhoFile(std::string path, std::string nodeId, FileAccess files);
  // This node's record(s) get the caller, the location and now; a first visit
  // appends a record. The node identifier is compared in its stored, cut form.
  void SetLocation(std::string_view callerName, std::string_view location,
                   const doorkit::LocalTime& now);
  void MarkLeft();
  // Every record, of any node, not yet marked left that `gone` picks is marked
  // left, in one locked sequence; returns how many.
  int MarkLeftIf(const std::function<bool(const WhoRecord&)>& gone) const;
  std::vector<WhoRecord> ReadAll() const;
  // How this program reaches the shared files, for the node's other files.
  const FileAccess& Files() const { return files_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string nodeId_;
  FileAccess files_;
};

}  // namespace game
