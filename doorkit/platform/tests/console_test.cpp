#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "doorkit/platform/console.h"

namespace doorkit {
namespace {

TEST(MakeConsole, IsHeadlessWhenTheCallerHasTheTerminal) {
  std::unique_ptr<LocalConsole> console = MakeConsole(true);
  EXPECT_TRUE(console->Headless());
  EXPECT_EQ(console->WaitFd(), -1);
  EXPECT_EQ(console->PollKey(), std::nullopt);
  console->Paint(CellBuffer{});
}

// The sysop's terminal is a pty; a child process owns it as its stdin/stdout,
// paints one screen, reads one key and reports it through a pipe.
TEST(TerminalConsole, PaintsGlyphsReadsAltKeysAndRestoresTheTerminal) {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(slave, 0);
    dup2(slave, 1);
    close(master);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string result;
    {
      std::unique_ptr<LocalConsole> console = MakeConsole(false);
      if (console->Headless()) _exit(2);
      CellBuffer screen;
      screen.At(1, 1) = {0xC9, 0x1E};  // yellow on blue
      screen.At(1, 2) = {0xCD, 0x1E};
      screen.At(25, 80) = {0xDB, 0x07};
      screen.cursorRow = 3;
      console->Paint(screen);
      for (int i = 0; i < 300; ++i) {
        pollfd p{console->WaitFd(), POLLIN, 0};
        poll(&p, 1, 10);
        if (auto key = console->PollKey()) {
          result =
              std::to_string(key->ch) + "/" + std::to_string(key->scan) + (key->alt ? "A" : "");
          break;
        }
      }
    }
    ssize_t ignored = write(report[1], result.data(), result.size());
    (void)ignored;
    _exit(0);
  }
  close(report[1]);

  std::string shown;
  char buf[4096];
  for (int i = 0; i < 100 && shown.find("\xE2\x95\x94\xE2\x95\x90") == std::string::npos; ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) shown.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_NE(shown.find("\xE2\x95\x94\xE2\x95\x90"),
            std::string::npos);  // the double box corner and line
  ASSERT_EQ(write(master, "\x1bh", 2), 2);

  std::string result;
  ssize_t n = read(report[0], buf, sizeof buf);
  if (n > 0) result.assign(buf, static_cast<size_t>(n));
  int status = 0;
  // Keep reading so that the child's last output never blocks it.
  while (waitpid(child, &status, WNOHANG) == 0) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
  }
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(result, "0/35A");

  termios after{};
  tcgetattr(slave, &after);
  EXPECT_NE(after.c_lflag & ECHO, 0u);  // the shell's settings are back
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  close(master);
  close(slave);
  close(report[0]);
}

// A terminal gone without a SIGHUP reading to the door (no controlling terminal)
// stays readable for ever: the console stops offering it to poll(), so waits
// sleep instead of spinning.
TEST(TerminalConsole, AHungUpTerminalIsNoLongerWaitedOn) {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
    close(master);
    close(go[1]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::unique_ptr<LocalConsole> console = MakeConsole(false);
    if (console->Headless() || console->WaitFd() != STDIN_FILENO) _exit(2);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(3);  // the terminal has hung up by now
    for (int i = 0; i < 5 && console->WaitFd() != -1; ++i) (void)console->PollKey();
    _exit(console->WaitFd() == -1 ? 0 : 1);
  }
  close(slave);
  close(go[0]);
  // Let the console start and draw, then hang the terminal up.
  char buf[4096];
  for (int i = 0; i < 20; ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
  }
  close(master);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  close(go[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace doorkit
