#include "doorkit/testing/fakes.h"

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

void FakeClock::Wait(std::span<const int>, int millis) {
  if (millis < 1) millis = 1;
  waitedMillis += millis;
  Advance(millis);
}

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

FakeWorld::FakeWorld()
    : pendingPort(std::make_unique<FakePort>()),
      pendingConsole(std::make_unique<FakeConsole>()) {
  port = pendingPort.get();
  console = pendingConsole.get();
}

Platform FakeWorld::MakePlatform() {
  Platform p;
  p.clock = &clock;
  p.makePort = [this](int portNumber, const CallerLine& line) -> std::unique_ptr<Port> {
    portNumberAsked = portNumber;
    lineAsked = line;
    return std::move(pendingPort);
  };
  p.makeConsole = [this](bool) -> std::unique_ptr<LocalConsole> {
    return std::move(pendingConsole);
  };
  p.runShell = [this] { ++shellRuns; };
  return p;
}

}  // namespace doorkit::testing
