#include "doorkit/platform/caller_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "doorkit/platform/ports.h"
#include "doorkit/platform/rlogin_port.h"
#include "doorkit/platform/telnet_port.h"
#include "doorkit/platform/utf8_port.h"

namespace doorkit {

bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsOpenTerminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

std::unique_ptr<Port> MakeCallerPort(int portNumber, const CallerLine& line, Clock& clock,
                                     const char* (*getenv)(const char*)) {
  if (portNumber == 0) return std::make_unique<NullPort>();
  std::unique_ptr<Port> port;
  bool serial = false;
  switch (line.kind) {
    case CallerLine::Kind::kStdio:
      port = std::make_unique<StdioPort>();
      break;
    case CallerLine::Kind::kRloginStdio:
      port = std::make_unique<RloginPort>(std::make_unique<StdioPort>());
      break;
    case CallerLine::Kind::kTelnetSocket:
      port = std::make_unique<TelnetPort>(std::make_unique<FdPort>(line.fd));
      break;
    case CallerLine::Kind::kSerialDescriptor:
      port = std::make_unique<TtyPort>(line.fd);
      serial = true;
      break;
    case CallerLine::Kind::kByPortNumber:
      port = MakePort(portNumber, getenv);
      serial = dynamic_cast<TtyPort*>(port.get()) != nullptr;
      break;
  }
  const Charset charset = line.charset.value_or(serial ? Charset::kCp437 : Charset::kAuto);
  if (charset == Charset::kCp437) return port;
  return std::make_unique<Utf8Port>(std::move(port), clock, charset == Charset::kAuto);
}

}  // namespace doorkit
