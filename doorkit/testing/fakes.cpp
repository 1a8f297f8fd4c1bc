#include "doorkit/testing/fakes.h"

#include <algorithm>

namespace doorkit::testing {

namespace {
constexpr int64_t kMillisPerDay = 86'400'000;

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}
}  // namespace

FakeClock::FakeClock(LocalTime start) : now_(start) {}

// Stops early at the first event: with 100 ms waited and an event due at 130, a wait of 50
// advances 30 and returns. A wait of zero or less still counts as 1 ms, so a polling loop makes
// progress.
void FakeClock::Wait(std::span<const int>, int millis) {
  ++waits;
  int64_t step = millis < 1 ? 1 : millis;
  auto next = std::min_element(events_.begin(), events_.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
  const bool eventFirst = next != events_.end() && next->first <= waitedMillis + step;
  if (eventFirst) step = std::max<int64_t>(0, next->first - waitedMillis);
  waitedMillis += step;
  Advance(step);
  if (!eventFirst) return;
  // Events due now, in their order; one may set another.
  for (;;) {
    auto due = std::find_if(events_.begin(), events_.end(),
                            [&](const auto& e) { return e.first <= waitedMillis; });
    if (due == events_.end()) return;
    // Taken out of the list before it runs, since the event may call After, which can reallocate
    // events_ and invalidate `due`.
    std::function<void()> event = std::move(due->second);
    events_.erase(due);
    event();
  }
}

void FakeClock::After(int64_t millis, std::function<void()> event) {
  events_.emplace_back(waitedMillis + std::max<int64_t>(0, millis), std::move(event));
}

// Leaves waitedMillis alone, so this by itself brings no event due. The loop carries across
// several days: 2,000 ms after 86,399,000 on 31 December gives 1,000 on 1 January.
void FakeClock::Advance(int64_t millis) {
  now_.millisOfDay += millis;
  while (now_.millisOfDay >= kMillisPerDay) {
    now_.millisOfDay -= kMillisPerDay;
    if (++now_.day > DaysInMonth(now_.year, now_.month)) {
      now_.day = 1;
      if (++now_.month > 12) {
        now_.month = 1;
        ++now_.year;
      }
    }
  }
}

bool FakePort::Open(int hs) {
  open = true;
  handshake = hs;
  return true;
}

void FakePort::Send(std::string_view bytes) {
  if (open && !carrierLost) output.append(bytes);
}

bool FakePort::DataWaiting() { return open && !input.empty(); }

// 0 means no input as well as a NUL byte; DataWaiting tells them apart.
int FakePort::Read() {
  if (!open || input.empty()) return 0;
  auto b = static_cast<unsigned char>(input.front());
  input.pop_front();
  return b;
}

std::string FakePort::TakeOutput() {
  std::string out;
  out.swap(output);
  return out;
}

std::optional<LocalKey> FakeConsole::PollKey() {
  if (keys.empty()) return std::nullopt;
  LocalKey k = keys.front();
  keys.pop_front();
  return k;
}

bool FakeFileWatch::Add(const std::string& path) {
  if (std::find(watched.begin(), watched.end(), path) == watched.end()) watched.push_back(path);
  return sees;
}

// Touches of unwatched paths are dropped, not kept for a later Add. Repeated touches of a path
// leave one entry for TakeChange.
bool FakeFileWatch::Collect() {
  bool any = false;
  for (const std::string& path : touched) {
    if (!sees || std::find(watched.begin(), watched.end(), path) == watched.end()) continue;
    if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
    any = true;
  }
  touched.clear();
  return any;
}

bool FakeFileWatch::TakeChange(const std::string& path) {
  auto it = std::find(changed.begin(), changed.end(), path);
  if (it == changed.end()) return false;
  changed.erase(it);
  return true;
}

FakeWorld::FakeWorld()
    : pendingPort(std::make_unique<FakePort>()), pendingConsole(std::make_unique<FakeConsole>()) {
  port = pendingPort.get();
  console = pendingConsole.get();
  pendingWatch = std::make_unique<FakeFileWatch>();
  watch = pendingWatch.get();
}

Platform FakeWorld::MakePlatform() {
  Platform p;
  p.clock = &clock;
  // The lambdas capture this, so the FakeWorld must outlive the Platform. Each device can be
  // handed over once; a second call returns null.
  p.makePort = [this](int portNumber, const CallerLine& line) -> std::unique_ptr<Port> {
    portNumberAsked = portNumber;
    lineAsked = line;
    return std::move(pendingPort);
  };
  p.makeConsole = [this](bool) -> std::unique_ptr<LocalConsole> {
    return std::move(pendingConsole);
  };
  p.runShell = [this] { ++shellRuns; };
  p.startupText = [this](std::string_view caller, std::string_view sysop) {
    startupCaller = caller;
    startupSysop = sysop;
  };
  p.makeFileWatch = [this]() -> std::unique_ptr<FileWatch> { return std::move(pendingWatch); };
  return p;
}

}  // namespace doorkit::testing
