// What travels with the call when one door program starts the other in its
// place (execv keeps the process, its descriptors and its environment): the
// caller's terminal settings to put back at the call's end (the line itself
// stays raw across the exec, so that a typed ^C or ^\ ends nothing), the
// character set chosen for the caller (the terminal is asked once a call), the
// node whose end-of-call mark the program that takes over owns from its first
// instruction, and the descriptor, left open across the exec, that holds the
// node's presence lock, so that the node is never seen free meanwhile. This is
// the one way a call passes to another program: the door programs' ExecInPlace
// and the league hub's front both go through CarryAcrossExec.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace doorkit {

struct CallHandOver {
  int64_t pid = 0;           // the process; the same after the exec
  std::optional<bool> utf8;  // true UTF-8, false code page 437; empty: not decided
  std::string terminal;      // the line's settings to restore (Port::TerminalForHandOver)
  std::string nodeId;        // whose who.on entry is marked at the call's end
  int presenceFd = -1;       // holds the node's presence lock; -1: none
};

inline constexpr const char* kHandOverVariable = "QUINTARA_HANDOVER";

std::string EncodeHandOver(const CallHandOver& h);
std::optional<CallHandOver> DecodeHandOver(std::string_view text);

// The hand-over this process's predecessor left in the environment, removed from
// it; only one made by this very process counts (a value inherited from the
// BBS, or from another program, is dropped).
std::optional<CallHandOver> TakeHandOverFromEnvironment();

// Just before execv: `h` goes in the environment and its presence descriptor
// stays open across the exec. UndoCarry when the exec failed: the descriptor is
// closed on exec again (no shell or child may keep the node alive) and the
// environment forgets the hand-over.
void CarryAcrossExec(const CallHandOver& h);
void UndoCarry(const CallHandOver& h);

}  // namespace doorkit
