#include "game/who.h"

#include <algorithm>

#include "doorkit/base/clock.h"
#include "game/byte_codec.h"

namespace game {

namespace {

constexpr int kDateWidth = 10;
constexpr int32_t kHour = 3600;
constexpr int32_t kLastSecondOfDay = 86'399;

// A text as its field stores it, trailing blanks removed: what a record holds.
std::string StoredForm(std::string_view text, int width) {
  return Unpadded(text.substr(0, std::min<size_t>(text.size(), width)));
}

// The DOS clock gave hundredths; the record keeps the nearest whole second, never
// the next day's midnight.
int32_t NearestSecond(const doorkit::LocalTime& t) {
  auto s = static_cast<int32_t>((t.millisOfDay + 500) / 1000);
  return std::clamp<int32_t>(s, 0, kLastSecondOfDay);
}

constexpr auto kWhoLayout = [](auto& codec, auto& r) {
  codec.Text(r.node, kWhoNodeWidth);
  codec.Text(r.name, kWhoNameWidth);
  codec.Text(r.location, kWhoLocationWidth);
  codec.Text(r.date, kDateWidth);
  codec.I32(r.time);
};

std::vector<WhoRecord> ReadWho(const LockedFile& f) {
  return ReadRecords<kWhoRecordSize>(f, [](const auto& b) { return DecodeWho(b); });
}

}  // namespace

std::array<uint8_t, kWhoRecordSize> EncodeWho(const WhoRecord& r) {
  return EncodeLayout<kWhoRecordSize>(r, kWhoLayout);
}

WhoRecord DecodeWho(std::span<const uint8_t, kWhoRecordSize> bytes) {
  return DecodeLayout<WhoRecord>(bytes, kWhoLayout);
}

bool ShownInList(const WhoRecord& r, const doorkit::LocalTime& now) {
  if (Unpadded(r.name) == kWhoLeft) return false;
  int32_t nowSeconds = doorkit::SecondsOfDay(now);
  if (StoredForm(r.date, kDateWidth) == doorkit::DateText(now)) {
    // 64-bit: a corrupt time far in the past must not overflow into "recent".
    return static_cast<int64_t>(nowSeconds) - r.time < kHour;
  }
  // Just after midnight the previous evening's callers (and any older entry)
  // still show, since the date alone cannot say how long ago they were here.
  return nowSeconds < kHour;
}

WhoFile::WhoFile(std::string path, std::string nodeId, FileAccess files)
    : path_(std::move(path)), nodeId_(std::move(nodeId)), files_(std::move(files)) {}

void WhoFile::SetLocation(std::string_view callerName, std::string_view location,
                          const doorkit::LocalTime& now) {
  const std::string node = StoredForm(nodeId_, kWhoNodeWidth);
  WhoRecord fresh;
  fresh.node = nodeId_;
  fresh.name = std::string(callerName);
  fresh.location = std::string(location);
  fresh.date = doorkit::DateText(now);
  fresh.time = NearestSecond(now);

  WithLockedFile(files_, path_, OpenMode::kMayCreate, [&](LockedFile& f) {
    bool found = false;
    const std::vector<WhoRecord> records = ReadWho(f);
    for (size_t i = 0; i < records.size(); ++i) {
      WhoRecord r = records[i];
      if (Unpadded(r.node) != node) continue;
      found = true;
      r.name = fresh.name;
      r.location = fresh.location;
      r.date = fresh.date;
      r.time = fresh.time;
      f.WriteRecord(static_cast<int64_t>(i) + 1, EncodeWho(r));
    }
    if (!found) f.AppendRecord(EncodeWho(fresh));
  });
}

void WhoFile::MarkLeft() {
  const std::string node = StoredForm(nodeId_, kWhoNodeWidth);
  MarkLeftIf([&](const WhoRecord& r) { return Unpadded(r.node) == node; });
}

int WhoFile::MarkLeftIf(const std::function<bool(const WhoRecord&)>& gone) const {
  int changed = 0;
  WithLockedFile(files_, path_, OpenMode::kMustExist, [&](LockedFile& f) {
    changed = 0;
    const std::vector<WhoRecord> records = ReadWho(f);
    for (size_t i = 0; i < records.size(); ++i) {
      WhoRecord r = records[i];
      if (Unpadded(r.name) == kWhoLeft || !gone(r)) continue;
      r.name = kWhoLeft;
      f.WriteRecord(static_cast<int64_t>(i) + 1, EncodeWho(r));
      ++changed;
    }
  });
  return changed;
}

std::vector<WhoRecord> WhoFile::ReadAll() const {
  std::vector<WhoRecord> out;
  WithLockedFile(files_, path_, OpenMode::kMustExist, [&](LockedFile& f) { out = ReadWho(f); });
  return out;
}

}  // namespace game
