// Which line the caller is on, as start-up found it from the drop file, the
// command line and the environment, and the port made for it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "doorkit/base/charset.h"
#include "doorkit/base/clock.h"
#include "doorkit/platform/port.h"

namespace doorkit {

struct CallerLine {
  enum class Kind {
    kByPortNumber,      // QUINTARA_COM<n> decides, else standard input/output
    kStdio,             // standard input/output whatever QUINTARA_COM<n> says
    kTelnetSocket,      // `fd`: the caller's raw telnet connection
    kSerialDescriptor,  // `fd`: an open serial line the BBS passed on
    kRloginStdio,       // standard input/output is an rlogin connection whose
                        // handshake the hub front has read
  };
  Kind kind = Kind::kByPortNumber;
  int fd = -1;
  // Not chosen: kAuto for a caller on a socket or standard input/output, code
  // page 437 on a serial line.
  std::optional<Charset> charset;
};

// The port for `portNumber` (0 = local: NullPort whatever `line` says) on the line
// described, wrapped for UTF-8 when the charset asks for it. `clock` times the
// charset question.
std::unique_ptr<Port> MakeCallerPort(int portNumber, const CallerLine& line, Clock& clock,
                                     const char* (*getenv)(const char*) = nullptr);

// True when `fd` is an open socket / an open terminal.
bool IsOpenSocket(int fd);
bool IsOpenTerminal(int fd);

}  // namespace doorkit
