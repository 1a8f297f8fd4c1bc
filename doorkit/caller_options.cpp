#include "doorkit/caller_options.h"

#include <cstdlib>
#include <string>

#include "doorkit/door.h"
#include "doorkit/dropfiles/door32.h"

namespace doorkit {

namespace {

bool IsDoorOption(std::string_view word) {
  DoorOptions scratch;
  return ParseDoorOption(word, scratch);
}

constexpr std::string_view kDoorSynopsis =
    "[--caller=stdio] [--charset=utf8|cp437|auto] [--caller-name=real|alias]\n"
    "       [--time-left=seconds|minutes] [--sysop-shell] CONFIGURATION-FILE";

constexpr std::string_view kDoorHelp =
    "The BBS starts the door with the node's configuration file: a name in the door\n"
    "directory (case ignored) or a path. The file names the node and its drop file.\n"
    "\n"
    "  --caller=stdio     the caller is on standard input/output even when the drop\n"
    "                     file names a local line (COM0, comm type 0); the same as\n"
    "                     QUINTARA_CALLER=stdio in the environment\n"
    "  --charset=NAME     the caller's character set: utf8, cp437, or auto (ask the\n"
    "                     terminal; the default on a socket or standard input/output,\n"
    "                     cp437 on a serial line); the same as QUINTARA_CHARSET=NAME\n"
    "  --caller-name=real|alias\n"
    "                     which name is the player where the drop file has both\n"
    "                     (DOOR.SYS lines 10/36, DOOR32.SYS lines 6/7, CHAIN.TXT\n"
    "                     lines 3/2); without it DOOR32.SYS gives the alias and the\n"
    "                     others the real name; QUINTARA_CALLER_NAME=real|alias\n"
    "  --time-left=seconds\n"
    "                     the drop file's time left is in seconds where its layout\n"
    "                     has minutes (WWIV's DOOR32.SYS and PCBOARD.SYS);\n"
    "                     QUINTARA_TIME_LEFT=seconds\n"
    "  --sysop-shell      Alt-J at the local keyboard starts a shell ($COMSPEC, else\n"
    "                     $SHELL); off without it, as whoever is on standard input\n"
    "                     holds the sysop's keys; the same as QUINTARA_SYSOP_SHELL=1\n";

constexpr std::string_view kDoorHelpEnd =
    "  --help             this text\n"
    "  --version          the program's version\n"
    "\n"
    "QUINTARA_COM<n> chooses the line of port n: a device (/dev/ttyS0) for a serial\n"
    "line, fd:N for an inherited descriptor carrying raw bytes, telnet:N for the\n"
    "caller's own telnet connection. Without it the caller is on standard\n"
    "input/output.\n";

const char* RealGetenv(const char* name) { return std::getenv(name); }

}  // namespace

ProgramInfo DoorProgramInfo(const DoorProgram& program, std::string& helpText) {
  helpText =
      std::string(kDoorHelp) + std::string(program.ownOptionsHelp) + std::string(kDoorHelpEnd);
  return {program.name, kDoorSynopsis, helpText, IsDoorOption};
}

CallerLine ChooseCallerLine(CallerInfo& caller, const DoorOptions& options,
                            const char* (*getenv)(const char*)) {
  if (getenv == nullptr) getenv = RealGetenv;
  CallerLine line;
  line.charset = options.charset;
  // AVATAR terminals are code page 437 terminals, and the codes' parameter bytes
  // must reach them as they are.
  if (DecimalValue(caller.graphicsText) >= 2) line.charset = Charset::kCp437;

  if (options.callerStdio) {
    line.kind = options.callerRlogin ? CallerLine::Kind::kRloginStdio : CallerLine::Kind::kStdio;
    // (GCC 12 warns wrongly of an overlap when a literal is assigned here.)
    if (DecimalValue(caller.portText) == 0) caller.portText.assign(1, '1');
    return line;
  }
  if (caller.dropType != kDoor32Type) return line;
  if (caller.commType == CommType::kTelnet) {
    // A socket is the caller's raw telnet connection; anything else (-1, or 0 for
    // the pty on standard input) means the BBS put him on standard input/output.
    if (IsOpenSocket(caller.commHandle)) {
      line.kind = CallerLine::Kind::kTelnetSocket;
      line.fd = caller.commHandle;
    } else {
      line.kind = CallerLine::Kind::kStdio;
    }
  } else if (caller.commType == CommType::kSerial) {
    const char* device = getenv("QUINTARA_COM1");
    // Standard input/output are never taken for a serial line of their own: the
    // sysop's console is painted there.
    if ((device == nullptr || *device == '\0') && caller.commHandle > 2 &&
        IsOpenTerminal(caller.commHandle)) {
      line.kind = CallerLine::Kind::kSerialDescriptor;
      line.fd = caller.commHandle;
    }
  }
  return line;
}

}  // namespace doorkit
