// The sysop's local screen and keyboard.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/platform/cells.h"

namespace doorkit {

// A key as the BIOS keyboard gave it: a character (scan 0 unused), or an extended
// key (ch 0 and its scan code: F1 59, F2 60, F10 68), or an Alt combination (alt
// set, scan = the Alt key's scan code: Alt-H 35, Alt-J 36, Alt-C 46, Alt-R 19,
// Alt-X 45, Alt-minus 130, Alt-equals 131).
struct LocalKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool alt = false;
  bool operator==(const LocalKey&) const = default;
};

inline constexpr uint8_t kScanF1 = 59, kScanF2 = 60, kScanF10 = 68;
inline constexpr uint8_t kScanAltH = 35, kScanAltJ = 36, kScanAltC = 46, kScanAltR = 19,
                         kScanAltX = 45, kScanAltMinus = 130, kScanAltEquals = 131;
// No BIOS key: a watching sysop's F10, delivered as a sysop key (alt set) that
// opens a chat with the caller.
inline constexpr uint8_t kScanSysopChat = 0xF0;

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  // Shows the buffer (rows 1-25) and its cursor. Cheap when nothing changed.
  virtual void Paint(const CellBuffer& screen) = 0;
  // One key if one is waiting; never waits.
  virtual std::optional<LocalKey> PollKey() = 0;
  // Readable when a key arrives; -1 when there is no keyboard.
  virtual int WaitFd() const = 0;
  // Milliseconds after which PollKey may deliver a key held back (a lone ESC
  // waiting to be told from an Alt key) without the keyboard becoming readable;
  // -1 when nothing is held.
  virtual int HeldKeyMillis() const { return -1; }
  // Gives the terminal back for the sysop's shell, and takes it again.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual bool Headless() const = 0;
  // The kit tells the console when a sysop chat begins and ends (a watcher's
  // keys then reach the chat).
  virtual void ChatModeChanged(bool /*on*/) {}
  // The other door program is about to take the call over in this process.
  virtual void HandingOver() {}
};

// TerminalConsole when standard input and output are a terminal and the caller
// is not on them; HeadlessConsole otherwise.
std::unique_ptr<LocalConsole> MakeConsole(bool callerOnStdio);

// Code page 437 byte to Unicode code point (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t b);
// UTF-8 text of code page 437 bytes, for the local terminal and for messages.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace doorkit
