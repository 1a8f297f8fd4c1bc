// The real machine behind the kit.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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
  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = fork();
  if (pid == 0) {
    struct sigaction dfl{};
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
  return p;
}

}  // namespace doorkit
