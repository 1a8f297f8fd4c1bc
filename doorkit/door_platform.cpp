// The real machine behind the kit.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/base/write_all.h"
#include "doorkit/door.h"

namespace doorkit {

namespace {

// The sysop's command interpreter: $COMSPEC, else $SHELL, else /bin/sh, run on
// the local terminal; the door waits for it.
void RunSysopShell() {
  const char* shell = std::getenv("COMSPEC");
  if (shell == nullptr || *shell == '\0') shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  const std::string program = shell;

  // Like system(): the keyboard's interrupt keys belong to the shell, not the door.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = fork();
  if (pid == 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &dfl, nullptr);
    sigaction(SIGQUIT, &dfl, nullptr);
    sigaction(SIGPIPE, &dfl, nullptr);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
}

// Standard error is another file than standard output (the sysop's log, not the
// caller's line).
bool StderrApart() {
  struct stat out {
  }, err{};
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
  if (S_ISCHR(out.st_mode) && S_ISCHR(err.st_mode)) return out.st_rdev != err.st_rdev;
  return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

void WriteStartupText(std::string_view caller, std::string_view sysop) {
  WriteAll(STDOUT_FILENO, std::string(caller) + "\r\n");
  if (StderrApart()) WriteAll(STDERR_FILENO, Cp437ToUtf8(sysop) + "\n");
}

}  // namespace

Platform SystemPlatform() {
  Platform p;
  p.clock = &SystemClock();
  p.makePort = [](int portNumber, const CallerLine& line) {
    return MakeCallerPort(portNumber, line, SystemClock());
  };
  p.makeConsole = [](bool callerOnStdio) { return MakeConsole(callerOnStdio); };
  p.runShell = RunSysopShell;
  p.makeFileWatch = [] { return MakeFileWatch(); };
  p.startupText = WriteStartupText;
  return p;
}

}  // namespace doorkit
