// QNTMAINT DAYS FORFEITS: run from the BBS's daily event in the door directory.
#include <cstdio>
#include <string>

#include "doorkit/base/command_line.h"
#include "doorkit/base/fexist.h"
#include "game/door_files.h"
#include "maint/maint.h"
#include "screens/bulletins.h"

namespace {

constexpr doorkit::ProgramInfo kAbout{
    "qntmaint", "DAYS FORFEITS",
    "Run from the BBS's daily event. Forfeits every turn not played for more than\n"
    "DAYS days (the turn passes on) and closes a game when one seat has forfeited\n"
    "more than FORFEITS times. Works on quintara.dat beside the program and prints\n"
    "nothing on success.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n"};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the limits are parsed, so that --help is answered instead of being refused as a
  // bad number.
  if (auto code = doorkit::AnswerStandardOptions(argc, argv, kAbout)) return *code;
  std::string tail;
  // Joined with single blanks, the arguments 7 and 3 give the same tail as one quoted "7 3", and
  // ParseTail alone judges both.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  auto limits = maint::ParseTail(tail);
  if (!limits) {
    std::fprintf(stderr,
                 "usage: qntmaint DAYS FORFEITS  (two whole numbers, 0 or more; e.g. "
                 "qntmaint 7 3: forfeit turns older than 7 days, close games after a "
                 "seat's 4th forfeit)\n");
    return 2;
  }
  const std::string gameFile = doorkit::ProgramDir() + game::kGameFileName;
  // A board without a game file is no error: the run ends in silence and creates nothing.
  if (!doorkit::FEXIST(gameFile)) return 0;
  doorkit::LocalTime now = doorkit::SystemClock().Now();
  // Taken once, before any wait for the file's lock. A run held up past midnight still counts from
  // the day it began.
  maint::Date today{now.year, now.month, now.day};
  try {
    maint::RunReport report =
        maint::Run(gameFile, *limits, today,
                   {game::RealFileCalls(), [](int ticks) { doorkit::DelayTicks(ticks); }},
                   screens::WriteEndScreensOfEnd);
    // A bad date is reported but does not fail the run: the other games have been handled and the
    // exit status stays 0.
    for (const std::string& bad : report.unreadableDates) {
      std::fprintf(stderr, "qntmaint: %s has no readable date; left alone\n", bad.c_str());
    }
  } catch (const game::FileError& e) {
    std::fprintf(stderr, "qntmaint: %s: %s\n", gameFile.c_str(), e.what());
    return 1;
  }
  return 0;
}
