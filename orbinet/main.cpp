// ORBINET: the sysop runs it at his terminal, without arguments, in the directory
// that holds orbn.gph; the application is written there too.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "doorkit/base/command_line.h"
#include "doorkit/base/write_all.h"
#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "orbinet/orbinet.h"
#include "orbinet/picture_view.h"

namespace {

// How long the terminal may take to say whether it shows sixels.
constexpr int kProbeMillis = 400;
constexpr int kPictureFailed = 1;
constexpr int kNoTerminal = 2;

// The picture goes straight to the terminal behind the console's back; the
// console is then handed the terminal again, which redraws its text screen whole.
class TerminalPictureScreen final : public orbinet::PictureScreen {
 public:
  TerminalPictureScreen(doorkit::LocalConsole& console, orbinet::TerminalGraphics graphics)
      : console_(console), graphics_(graphics) {}

  void Show(const orbinet::Picture& picture) override {
    winsize ws{};
    int cols = doorkit::kScreenCols, rows = doorkit::kScreenRowsMax;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
    std::string bytes;
    if (graphics_.sixel) {
      bytes = "\x1b[?25l\x1b[0m\x1b[2J\x1b[H" +
              orbinet::SixelImage(picture, ws.ws_xpixel, ws.ws_ypixel);
    } else {
      bytes = orbinet::HalfBlockImage(picture, cols, rows, graphics_.depth);
    }
    doorkit::WriteAll(STDOUT_FILENO, bytes);
    shown_ = true;
  }

  void Hide() override {
    if (!shown_) return;
    shown_ = false;
    console_.Suspend();
    console_.Resume();
  }

 private:
  doorkit::LocalConsole& console_;
  orbinet::TerminalGraphics graphics_;
  bool shown_ = false;
};

constexpr doorkit::ProgramInfo kAbout{
    "orbinet", "",
    "The sysop's own program, run at his terminal from the door directory (where\n"
    "orbn.gph lies): about the Orbinet network and its Tolvane league, and the\n"
    "application to join them, written to the current directory.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n"};

int NeedsTerminal() {
  std::fputs("orbinet: ORBINET needs a terminal: run it at the console, with TERM set.\n", stderr);
  return kNoTerminal;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto code = doorkit::AnswerStandardOptions(argc, argv, kAbout)) return *code;
  if (argc > 1) {
    std::fprintf(stderr, "orbinet: takes no arguments. ");
    doorkit::PrintUsage(kAbout, stderr);
    return kNoTerminal;
  }
  doorkit::InstallSignalHandlers();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return NeedsTerminal();
  const orbinet::TerminalGraphics graphics =
      orbinet::ProbeTerminal(STDIN_FILENO, STDOUT_FILENO, kProbeMillis);

  doorkit::LocalConsole* console = nullptr;
  doorkit::Platform platform = doorkit::SystemPlatform();
  platform.makeConsole = [&console](bool) {
    std::unique_ptr<doorkit::LocalConsole> made = doorkit::MakeConsole(false);
    console = made.get();
    return made;
  };
  doorkit::Door door(platform);
  // Local mode on all 25 rows: no status line, and no caller whose time runs out.
  doorkit::KitMessages messages = doorkit::DefaultKitMessages(doorkit::LocalModeCaller());
  messages[doorkit::Msg::kMinutesText] = "32767";
  doorkit::KitOptions options = doorkit::DefaultKitOptions();
  options[doorkit::Opt::kIdleSeconds] = 32767;  // inactivity: some nine hours
  options[doorkit::Opt::kScreenRows] = 25;
  options[doorkit::Opt::kWarningSeconds] = 0;  // no two-minute warning
  int portMode = 0;
  door.InitDoor(messages, options, portMode, 0, 0);
  if (console == nullptr || console->Headless()) {
    door.Shutdown();
    return NeedsTerminal();
  }

  TerminalPictureScreen pictureScreen(*console, graphics);
  std::vector<std::string> failure;
  try {
    failure = orbinet::RunOrbinet(door, pictureScreen, ".");
    if (failure.empty()) {
      pictureScreen.Hide();
      door.ExitDoor();
    }
  } catch (const doorkit::DoorExit& e) {
    pictureScreen.Hide();
    door.Shutdown();
    return e.code;
  } catch (const std::exception& e) {
    door.Shutdown();
    std::fprintf(stderr, "orbinet: %s\n", e.what());
    return 1;
  }
  // The message stays on the screen (painted now: Shutdown paints nothing more),
  // and goes to standard error for the record.
  door.ReleaseTimeSlice();
  door.Shutdown();
  for (const std::string& line : failure) {
    std::fprintf(stderr, "orbinet: %s\n", doorkit::Cp437ToUtf8(line).c_str());
  }
  return kPictureFailed;
}
