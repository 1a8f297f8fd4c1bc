#include "game/who.h"

#include <algorithm>

#include "doorkit/base/clock.h"
#include "game/node_messages.h"

namespace game {

namespace {

constexpr int kNodeWidth = 4;
constexpr int kNameWidth = 20;
constexpr int kLocationWidth = 15;
constexpr int kDateWidth = 10;
constexpr int32_t kHour = 3600;
constexpr int32_t kLastSecondOfDay = 86'399;

void PutText(uint8_t* out, std::string_view text, int width) {
  for (int i = 0; i < width; ++i) {
    out[i] = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
  }
}

std::string GetText(const uint8_t* in, int width) {
  return std::string(reinterpret_cast<const char*>(in), static_cast<size_t>(width));
}

// A text as its field stores it, trailing blanks removed: what a record holds.
std::string StoredForm(std::string_view text, int width) {
  return doorkit::TrimRight(text.substr(0, std::min<size_t>(text.size(), width)));
}

// Exactly `width` characters. Another node wrote the record, so control bytes
// are shown as blanks: a bad record cannot clear or hang this caller's screen.
std::string ShownField(std::string_view text, int width) {
  std::string out(static_cast<size_t>(width), ' ');
  for (int i = 0; i < width && i < static_cast<int>(text.size()); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != 127) out[i] = static_cast<char>(c);
  }
  return out;
}

// The DOS clock gave hundredths; the record keeps the nearest whole second, never
// the next day's midnight.
int32_t NearestSecond(const doorkit::LocalTime& t) {
  auto s = static_cast<int32_t>((t.millisOfDay + 500) / 1000);
  return std::clamp<int32_t>(s, 0, kLastSecondOfDay);
}

}  // namespace

std::array<uint8_t, kWhoRecordSize> EncodeWho(const WhoRecord& r) {
  std::array<uint8_t, kWhoRecordSize> out{};
  PutText(&out[0], r.node, kNodeWidth);
  PutText(&out[4], r.name, kNameWidth);
  PutText(&out[24], r.location, kLocationWidth);
  PutText(&out[39], r.date, kDateWidth);
  auto t = static_cast<uint32_t>(r.time);
  for (int i = 0; i < 4; ++i) out[49 + i] = static_cast<uint8_t>(t >> (8 * i));
  return out;
}

WhoRecord DecodeWho(std::span<const uint8_t, kWhoRecordSize> bytes) {
  WhoRecord r;
  r.node = GetText(&bytes[0], kNodeWidth);
  r.name = GetText(&bytes[4], kNameWidth);
  r.location = GetText(&bytes[24], kLocationWidth);
  r.date = GetText(&bytes[39], kDateWidth);
  uint32_t t = 0;
  for (int i = 0; i < 4; ++i) t |= static_cast<uint32_t>(bytes[49 + i]) << (8 * i);
  r.time = static_cast<int32_t>(t);
  return r;
}

bool ShownInList(const WhoRecord& r, const doorkit::LocalTime& now) {
  if (doorkit::TrimRight(r.name) == "Waiting") return false;
  int32_t nowSeconds = doorkit::SecondsOfDay(now);
  if (StoredForm(r.date, kDateWidth) == doorkit::DateText(now)) {
    // 64-bit: a corrupt time far in the past must not overflow into "recent".
    return static_cast<int64_t>(nowSeconds) - r.time < kHour;
  }
  // Just after midnight the previous evening's callers (and any older entry)
  // still show, since the date alone cannot say how long ago they were here.
  return nowSeconds < kHour;
}

WhoFile::WhoFile(std::string path, std::string nodeId, RetryPause pause)
    : path_(std::move(path)), nodeId_(std::move(nodeId)), pause_(std::move(pause)) {}

void WhoFile::SetLocation(std::string_view callerName, std::string_view location,
                          const doorkit::LocalTime& now) {
  const std::string node = StoredForm(nodeId_, kNodeWidth);
  WhoRecord fresh;
  fresh.node = nodeId_;
  fresh.name = std::string(callerName);
  fresh.location = std::string(location);
  fresh.date = doorkit::DateText(now);
  fresh.time = NearestSecond(now);

  WithLockedFile(path_, OpenMode::kMayCreate, pause_, [&](LockedFile& f) {
    bool found = false;
    std::array<uint8_t, kWhoRecordSize> buf{};
    const int64_t count = f.RecordCount(kWhoRecordSize);
    for (int64_t n = 1; n <= count; ++n) {
      if (!f.ReadRecord(n, buf)) break;
      WhoRecord r = DecodeWho(buf);
      if (doorkit::TrimRight(r.node) != node) continue;
      found = true;
      r.name = fresh.name;
      r.location = fresh.location;
      r.date = fresh.date;
      r.time = fresh.time;
      f.WriteRecord(n, EncodeWho(r));
    }
    if (!found) f.AppendRecord(EncodeWho(fresh));
  });
}

void WhoFile::MarkLeft() {
  const std::string node = StoredForm(nodeId_, kNodeWidth);
  WithLockedFile(path_, OpenMode::kMustExist, pause_, [&](LockedFile& f) {
    std::array<uint8_t, kWhoRecordSize> buf{};
    const int64_t count = f.RecordCount(kWhoRecordSize);
    for (int64_t n = 1; n <= count; ++n) {
      if (!f.ReadRecord(n, buf)) break;
      WhoRecord r = DecodeWho(buf);
      if (doorkit::TrimRight(r.node) != node) continue;
      r.name = "Waiting";
      f.WriteRecord(n, EncodeWho(r));
    }
  });
}

std::vector<WhoRecord> WhoFile::ReadAll() const {
  std::vector<WhoRecord> out;
  WithLockedFile(path_, OpenMode::kMustExist, pause_, [&](LockedFile& f) {
    out.clear();
    std::array<uint8_t, kWhoRecordSize> buf{};
    const int64_t count = f.RecordCount(kWhoRecordSize);
    for (int64_t n = 1; n <= count; ++n) {
      if (!f.ReadRecord(n, buf)) break;
      out.push_back(DecodeWho(buf));
    }
  });
  return out;
}

int WhoIsPlayingList(doorkit::Door& door, const WhoFile& who) {
  door.GotoXY(1, 1);
  door.SetColor(15, 0);
  door.PrintText(door.CenterText("WHO'S PLAYING NOW"));
  door.GotoXY(3, 19);
  door.SetColor(14, 0);
  door.PrintText("Node ID    WHO                 Location");
  door.GotoXY(4, 19);
  door.SetColor(4, 0);
  door.PrintText(std::string(42, '-'));

  const doorkit::LocalTime now = door.TheClock().Now();
  int shown = 0;
  for (const WhoRecord& r : who.ReadAll()) {
    if (!ShownInList(r, now)) continue;
    ++shown;
    const int row = shown + 4;
    door.GotoXY(row, 22);
    door.SetColor(15, 0);
    door.PrintText(ShownField(r.node, kNodeWidth));
    door.GotoXY(row, 30);
    door.SetColor(11, 0);
    door.PrintText(ShownField(r.name, kNameWidth));
    door.GotoXY(row, 50);
    door.SetColor(11, 0);
    door.PrintText(ShownField(r.location, kLocationWidth));
  }
  return shown;
}

void WhoCommand(doorkit::Door& door, const WhoFile& who) {
  door.ClearScreen();
  const int count = WhoIsPlayingList(door, who);
  door.GotoXY(count + 6, 1);
  door.SetColor(13, 0);
  door.PrintText(door.CenterText("Press any key to continue"));
  door.WaitKey();
}

namespace {

// The node text becomes part of a file name in the program directory: nothing
// that could lead out of it.
bool SafeNodeText(std::string_view node) {
  return node.find_first_of("\\/:") == std::string_view::npos &&
         node.find("..") == std::string_view::npos;
}

}  // namespace

void SendMessageCommand(doorkit::Door& door, const WhoFile& who,
                        const std::string& programDir, std::string_view callerName) {
  door.ClearScreen();
  const int count = WhoIsPlayingList(door, who);

  door.GotoXY(count + 7, 1);
  door.SetColor(11, 0);
  std::string node;
  door.InputLine("Send Message To Which Node?   Press ENTER to Abort > ", node, 14, 4, 3);
  if (node.empty() || !SafeNodeText(node)) return;

  door.GotoXY(count + 9, 1);
  door.SetColor(14, 0);
  std::string message;
  door.InputLine("ENTER MESSAGE  > ", message, 15, 4, 39);
  if (message.empty()) return;

  SendNodeMessage(NodeMessagePath(programDir, node), BuildMessageLine(callerName, message),
                  [&door](int ticks) { door.DelayTicks(ticks); });
}

}  // namespace game
