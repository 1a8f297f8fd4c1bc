// A caller on an rlogin connection (RFC 1282), after the handshake: an 8-bit line
// without telnet, whose client may put control messages among the keys.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "doorkit/platform/line_filter.h"

namespace doorkit {

// Input: the window-size message (FF FF 's' 's' and 8 bytes of rows, columns and
// pixels) is read and dropped, never taken as keys; every other byte passes, an
// FF that begins no message included. Output passes unchanged: rlogin has no
// escapes from the server to the client.
class RloginPort final : public LineFilter {
 public:
  explicit RloginPort(std::unique_ptr<Port> line) : LineFilter(std::move(line)) {}

  bool DataWaiting() override;
  int Read() override;
  void Flush() override;
  bool CarrierLost() override;

  // The last window size the client sent (0 until one came).
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  void Pull();
  void Take(uint8_t b);

  std::deque<uint8_t> in_;
  int matched_ = 0;  // bytes of FF FF 's' 's' seen so far
  int skip_ = 0;     // window-size bytes still to come
  uint8_t size_[8] = {};
  int rows_ = 0, columns_ = 0;
};

}  // namespace doorkit
