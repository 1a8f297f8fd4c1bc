#include "lobby/quintara.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "doorkit/base/fexist.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/program_frame.h"
#include "game/door_files.h"
#include "game/game_end.h"
#include "game/node_presence.h"
#include "screens/standings.h"
#include "game/hand_over.h"
#include "game/node_messages.h"
#include "game/shared_file.h"
#include "lobby/session.h"
#include "screens/bulletins.h"
#include "screens/fixed_screens.h"
#include "screens/who_dialogues.h"

namespace lobby {

namespace {

constexpr const char* kCommandPrompt = "Your Command > ";
constexpr int64_t kStaleTemporarySeconds = 3600;

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

void WriteMenuPrompt(Session& s) {
  doorkit::Redraw redraw(s.door);
  WriteAt(s.door, 23, 1, Colour::kYellow, Colour::kBlack, Spaces(76));
  WriteAt(s.door, 23, 16, Colour::kYellow, Colour::kBlack, kCommandPrompt);
}

void DrawMenuScreen(Session& s) {
  doorkit::Redraw redraw(s.door);
  screens::ShowMenuScreen(s.door,
                          {s.gamesAllowed, s.stats.playing, s.stats.free, s.config.forfeitDays,
                           s.stats.playingList, s.stats.waitingList, s.stats.yourTurnList});
  WriteMenuPrompt(s);
  s.menuLastReread = 1;
}

// The messages from other nodes, oldest first, each on the prompt row until a
// key: the next one follows at once, as its file changes no more once the first
// was taken.
void ShowNodeMessages(Session& s) {
  while (doorkit::FEXIST(s.nodeMessagePath)) {
    std::optional<std::string> message = game::TakeNodeMessage(s.nodeMessagePath, s.files);
    if (!message) return;
    WriteAt(s.door, 23, 1, Colour::kYellow, Colour::kBlack, Spaces(76));
    WriteAt(s.door, 23, 1, Colour::kYellow, Colour::kBlack, *message);
    s.door.WaitKey();
    WriteMenuPrompt(s);
  }
}

// Every 10 seconds, and whenever another node writes the game file, the menu's
// lists (and the counts beside them) follow the other nodes' games: a game
// filled, joined, moved in or ended elsewhere shows here without a key.
void RereadLists(Session& s) {
  if (!RereadDue(s, s.menuLastReread)) return;
  const int32_t now = s.door.TheClock().Seconds();
  const Statistics fresh = ComputeStatistics(s.games.ReadAll(), s.storedName, s.gamesAllowed);
  const Statistics shown = s.stats;
  s.stats = fresh;
  s.menuLastReread = now;
  struct Field {
    int row;
    Colour fg;
    const std::string& now;
    const std::string& was;
  };
  const std::string playing = doorkit::SignedNumText(fresh.playing);
  const std::string wasPlaying = doorkit::SignedNumText(shown.playing);
  const std::string free = doorkit::SignedNumText(fresh.free);
  const std::string wasFree = doorkit::SignedNumText(shown.free);
  const Field counts[] = {{9, Colour::kBrightMagenta, playing, wasPlaying},
                          {10, Colour::kYellow, free, wasFree}};
  const Field lists[] = {{14, Colour::kCyan, fresh.playingList, shown.playingList},
                         {15, Colour::kLightRed, fresh.waitingList, shown.waitingList},
                         {16, Colour::kYellow, fresh.yourTurnList, shown.yourTurnList}};
  doorkit::Redraw redraw(s.door);
  bool drawn = false;
  for (const Field& f : counts) {
    if (f.now == f.was) continue;
    WriteAt(s.door, f.row, 56, Colour::kWhite, Colour::kBlack, Spaces(12));
    WriteAt(s.door, f.row, 56, f.fg, Colour::kBlack, f.now);
    drawn = true;
  }
  // A list's row as the full screen draws it: the box's row, then the list over
  // it (a longer list left nothing behind, an emptied one gives the box back).
  const auto& panel = screens::MenuPanelLines();
  for (const Field& f : lists) {
    if (f.now == f.was) continue;
    WriteAt(s.door, f.row, 18, Colour::kWhite, Colour::kBlack, Spaces(61));
    WriteAt(s.door, f.row, 1, Colour::kGreen, Colour::kBlack, panel[f.row]);
    WriteAt(s.door, f.row, 18, f.fg, Colour::kBlack, f.now);
    drawn = true;
  }
  if (drawn) {
    WriteAt(s.door, 23, 16, Colour::kYellow, Colour::kBlack, Spaces(52));
    WriteAt(s.door, 23, 16, Colour::kYellow, Colour::kBlack, kCommandPrompt);
  }
}

bool Exists(const std::string& path) { return doorkit::FEXIST(path); }

MenuEntry ViewScores(Session& s) {
  doorkit::Door& d = s.door;
  d.ClearScreen();
  if (Exists(s.scorePaths.oneAns)) {
    TypeFile(d, s.scorePaths.oneAns);
    d.WaitKey();
  }
  // The score screens are written at the first win: until then the caller is
  // told so, rather than seeing the menu flash back.
  if (!Exists(s.scorePaths.oneAns) && !Exists(s.scorePaths.twoAns)) {
    WriteCentred(d, 11, Colour::kYellow, Colour::kBlack, "No game has been won yet.");
    WriteCentred(d, 22, Colour::kBrightCyan, Colour::kBlack, "Press Enter");
    d.WaitKey();
  }
  for (const std::string* path : {&s.scorePaths.twoAns, &s.zeldrikScreenPath}) {
    if (!Exists(*path)) continue;
    TypeFile(d, *path);
    WriteCentred(d, 22, Colour::kBrightCyan, Colour::kBlack, "Press Enter");
    d.WaitKey();
  }
  return MenuEntry::kStatistics;
}

MenuEntry Instructions(Session& s) {
  screens::ShowInstructions(s.door, s.programDir);
  return MenuEntry::kStatistics;
}

[[noreturn]] void QuitToBbs(Session& s) {
  doorkit::Door& d = s.door;
  s.who.MarkLeft();
  d.ClearScreen();
  for (const std::string* path : {&s.scorePaths.oneAns, &s.scorePaths.twoAns}) {
    if (!Exists(*path)) continue;
    TypeFile(d, *path);
    d.WaitKey();
  }
  if (Exists(s.zeldrikScreenPath)) {
    TypeFile(d, s.zeldrikScreenPath);
    WriteCentred(d, 22, Colour::kBrightCyan, Colour::kBlack, "Press Enter");
    d.WaitKey();
  }
  d.ClearScreen();
  d.ExitDoor();
}

// pcquin takes over this process with our own command line. When it cannot, the
// caller is told and stays at the menu.
MenuEntry PlayZeldrik(Session& s) {
  doorkit::Door& d = s.door;
  d.ClearScreen();
  d.ClearScreen();
  WriteCentred(d, 15, Colour::kBrightCyan, Colour::kBlack, "STAND BY.....Waking Up Zeldrik");
  const char* problem = screens::HandOverCall(s, "pcquin") == doorkit::ExecFailure::kMissing
                            ? "Zeldrik is not installed on this BBS."
                            : "Zeldrik could not be started.";
  WriteAt(d, 23, 1, Colour::kLightRed, Colour::kBlack, Spaces(76));
  WriteCentred(d, 23, Colour::kLightRed, Colour::kBlack, problem);
  // About two seconds, or less when the caller presses a key.
  for (int i = 0; i < 36 && !d.KeyWaiting(); ++i) d.DelayTicks(1);
  d.FlushInput();
  return MenuEntry::kMenuScreen;
}

// One pass of the menu's command loop at a time, until a command leaves it.
MenuEntry CommandLoop(Session& s) {
  doorkit::Door& d = s.door;
  for (;;) {
    // The sysop's shell wrote over the menu.
    if (d.TakeShellReturn()) return MenuEntry::kMenuScreen;
    ShowNodeMessages(s);
    RereadLists(s);
    if (d.CarrierLost()) d.CarrierLostExit();
    std::string key = PollKey(d, MillisUntilReread(d, s.menuLastReread));
    if (key.empty()) continue;
    switch (key[0]) {
      case 'T':
      case 't':
        return ChooseGame(s);
      case 'J':
      case 'j':
        return JoinGame(s);
      case 'C':
      case 'c':
        return CreateGame(s);
      case 'V':
      case 'v':
        return ViewScores(s);
      case 'S':
      case 's':
        screens::SendMessageCommand(d, s.who, s.programDir, s.callerName);
        return MenuEntry::kStatistics;
      case 'W':
      case 'w':
        screens::WhoCommand(d, s.who);
        return MenuEntry::kStatistics;
      case 'I':
      case 'i':
        return Instructions(s);
      case 'Q':
      case 'q':
        QuitToBbs(s);
      case 'P':
      case 'p':
        return PlayZeldrik(s);
      default:
        WriteMenuPrompt(s);
        break;
    }
  }
}

}  // namespace

namespace {
// Each sweep tests every listed node, so the sweeps of all doors together grow with
// the square of the calls: once a minute a door keeps that small at 200 calls.
constexpr auto kCleanEvery = std::chrono::seconds(60);
}  // namespace

void RefreshStandings(Session& s) {
  if (s.standingsPath.empty()) return;
  const doorkit::LocalTime now = s.door.TheClock().Now();
  const int32_t seconds = doorkit::SecondsOfDay(now);
  const auto twoDigits = [](int32_t n) {
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
  };
  const std::string time = twoDigits(seconds / 3600 % 24) + ":" + twoDigits(seconds / 60 % 60);
  try {
    screens::WriteStandings(s.standingsPath, s.games.Path(), s.scorePaths,
                            doorkit::DateText(now) + " " + time, s.files);
  } catch (const game::FileError& e) {
    // The page is for the members' web sites: the call goes on without it.
    std::fprintf(stderr, "quintara: the standings page %s: %s\n", s.standingsPath.c_str(),
                 e.what());
  }
}

Session::Session(doorkit::Door& d, const doorkit::StartedDoor& started, const std::string& dir,
                 char** args, game::FileCalls& calls)
    : DoorCall(d, started, dir, args, calls),
      startDatePath(dir + game::kStartDateFileName),
      zeldrikScreenPath(dir + game::kZeldrikScreenFileName),
      games(dir + game::kGameFileName, files),
      scorePaths(game::MakeScorePaths(
          dir, started.config.winsBulletinAnsi, started.config.winsBulletinAscii,
          started.config.fameBulletinAnsi, started.config.fameBulletinAscii)) {
  // What other nodes write that this caller must see at once.
  door.WatchFile(games.Path());
  // Whoever holds the game file's lock marks dead nodes as left in who.on; now and
  // then is enough, since the lists test liveness themselves.
  games.OnLocked([this, last = std::chrono::steady_clock::time_point{}]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (last != std::chrono::steady_clock::time_point{} && now - last < kCleanEvery) return;
    last = now;
    game::CleanDeadNodes(who, programDir);
  });
  if (const char* standings = std::getenv("QUINTARA_STANDINGS")) standingsPath = standings;
  games.OnWritten([this] { RefreshStandings(*this); });
}

namespace {
constexpr int32_t kRereadSeconds = 10;
constexpr int32_t kAfterMidnight = 15;
}  // namespace

bool RereadDue(Session& s, int32_t& lastReread) {
  const bool changed = s.door.FileChanged(s.games.Path());
  const int32_t now = s.door.TheClock().Seconds();
  if (now < kAfterMidnight) lastReread = 1;  // the clock passed midnight
  return changed || now - lastReread > kRereadSeconds;
}

int64_t MillisUntilReread(doorkit::Door& door, int32_t lastReread) {
  const doorkit::LocalTime t = door.TheClock().Now();
  if (doorkit::SecondsOfDay(t) < kAfterMidnight) lastReread = 1;
  const int64_t due = (int64_t{lastReread} + kRereadSeconds + 1) * 1000;
  return std::max<int64_t>(0, due - t.millisOfDay);
}

void RefreshStatistics(Session& s) {
  s.mode = ScreenMode::kMainMenu;
  s.stats = ComputeStatistics(s.games.ReadAll(), s.storedName, s.gamesAllowed);
  s.who.SetLocation(s.callerName, "Main Menu", s.door.TheClock().Now());
}

void StartQuintara(Session& s) {
  s.ReadBoardData();

  // Temporary files of our naming that a program killed mid-write left (an hour
  // old: no writer still at work), here and beside the bulletins.
  game::RemoveStaleTemporaries(s.programDir, kStaleTemporarySeconds);
  for (const std::string* bulletin : {&s.scorePaths.winsAnsi, &s.scorePaths.winsAscii,
                                      &s.scorePaths.fameAnsi, &s.scorePaths.fameAscii}) {
    const size_t slash = bulletin->rfind('/');
    if (slash != std::string::npos) {
      game::RemoveStaleTemporaries(bulletin->substr(0, slash), kStaleTemporarySeconds);
    }
  }

  // A game end that a killed program (or a full disk) left half done is
  // completed before anyone can count another.
  try {
    game::CompletePendingGameEnd(s.games.Path(), s.scorePaths, screens::WriteEndScreensOfEnd,
                                 s.files);
  } catch (const game::FileError& e) {
    std::fprintf(stderr, "quintara: a game's end is still to be counted: %s\n", e.what());
  }
  RefreshStandings(s);

  // pcquin leaves the flag when it hands the caller back: no second greeting, and
  // the messages sent to him while he changed programs wait for him at the menu.
  // Only a new call drops those a previous caller left unread.
  if (!game::TakeReturnFlag(s.returnFlagPath, s.ThisCall(), s.files)) {
    game::DropNodeMessages(s.nodeMessagePath, s.files);
    screens::ShowOpeningScreen(s.door);
  }
  s.gamesAllowed = s.config.gamesPerPerson > game::kMaxGamesPerPerson ? game::kMaxGamesPerPerson
                                                                      : s.config.gamesPerPerson;
  const std::string line = "\"" + s.door.TheClock().Date() + "\"\r\n";
  game::WithLockedFile(s.files, s.startDatePath, game::OpenMode::kMayCreate,
                       [&](game::LockedFile& f) { f.ReplaceAll(line); });
}

void MainMenu(Session& s) {
  MenuEntry entry = MenuEntry::kStatistics;
  for (;;) {
    switch (entry) {
      case MenuEntry::kStatistics:
        RefreshStatistics(s);
        DrawMenuScreen(s);
        break;
      case MenuEntry::kMenuScreen:
        DrawMenuScreen(s);
        break;
      case MenuEntry::kPrompt:
        WriteMenuPrompt(s);
        break;
    }
    entry = CommandLoop(s);
  }
}

void RunQuintara(doorkit::Door& door, const doorkit::StartedDoor& started,
                 const std::string& programDir, char** argv) {
  Session s(door, started, programDir, argv, game::RealFileCalls());
  StartQuintara(s);
  MainMenu(s);
}

}  // namespace lobby
