// Callers on UTF-8 terminals (SSH, modern telnet clients): the screens stay code
// page 437 inside; the bytes leave and arrive as UTF-8 at the caller's line.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "doorkit/base/clock.h"
#include "doorkit/platform/line_filter.h"

namespace doorkit {

// How long the door waits for the terminal's answer to its UTF-8 question: a
// loaded BBS that pumps the line a byte at a time delivers it well after 1 s,
// and an answer read after the wait would reach the caller's first field as keys.
inline constexpr int kCharsetProbeMillis = 2000;

// Bytes below 0x20 that the door sends to act on the caller's terminal: NUL,
// BEL, BS, TAB, LF, FF, CR, ESC and AVATAR's ^V and ^Y. The others the door sends
// only as the pictures of code page 437 (the diamonds of 0x04 in Zeldrik's face);
// as controls, terminals would drop them or act on them (SO and SI switch an
// xterm's character set).
bool IsLineControl(uint8_t b);

// Code page 437 bytes as UTF-8 for a caller's terminal: ASCII, DEL and the line
// controls pass unchanged (they are the terminal's codes); every other byte,
// 0x01-0x1F and 0x80-0xFF, becomes its glyph.
std::string Cp437ToUtf8Line(std::string_view bytes);

class Utf8Port final : public LineFilter {
 public:
  // detect: at Open, ask the terminal whether it is UTF-8 (a cursor-position
  // report after a two-byte character: a UTF-8 terminal moved one column, a code
  // page 437 one two); no answer within kCharsetProbeMillis means code page 437.
  // Otherwise the line is UTF-8 from the start.
  Utf8Port(std::unique_ptr<Port> line, Clock& clock, bool detect)
      : LineFilter(std::move(line)), clock_(clock), detect_(detect), utf8_(!detect) {}

  bool Open(int handshake) override;
  void Send(std::string_view bytes) override;
  bool DataWaiting() override;
  int Read() override;
  void Flush() override;
  bool CarrierLost() override;

  bool Utf8() const { return utf8_; }
  std::optional<bool> CallerUtf8() const override { return utf8_; }

 private:
  void Detect();
  void Pull();
  // One byte from the caller: ASCII at once, a UTF-8 sequence once complete and
  // only when code page 437 has its character; anything else is dropped.
  void Take(uint8_t b);

  Clock& clock_;
  bool detect_;
  bool utf8_;
  std::deque<uint8_t> in_;
  char32_t partial_ = 0;
  int missing_ = 0;  // continuation bytes still due
};

}  // namespace doorkit
