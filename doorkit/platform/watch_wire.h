// The wire between a door and the sysop's watcher of its node: framed messages
// over the node's Unix socket. A frame is its type (one byte), its payload's
// length (32-bit little-endian) and the payload. The watcher speaks first with a
// hello naming the wire's version; the door answers with a welcome of the same
// version or a refusal, so that a watcher and a door of different versions part
// with a clear message instead of misreading each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/platform/cells.h"
#include "doorkit/platform/console.h"

namespace doorkit::watch {

inline constexpr uint16_t kWireVersion = 1;
inline constexpr std::string_view kHelloMagic = "QNTW";
// No frame of this wire comes near it; a longer one is a broken peer.
inline constexpr uint32_t kMaxPayload = 1 << 20;
inline constexpr size_t kHeaderBytes = 5;

enum class FrameType : uint8_t {
  kHello = 1,     // watcher -> door: magic, version
  kWelcome = 2,   // door -> watcher: version, node, caller, program, call start
  kRefuse = 3,    // door -> watcher: the reason, then the door closes
  kScreen = 4,    // door -> watcher: codes for the watcher's local-screen interpreter
  kCells = 5,     // door -> watcher: the whole sysop view, cell by cell
  kKey = 6,       // watcher -> door: one key of the sysop's keyboard
  kChat = 7,      // door -> watcher: sysop chat began (1) or ended (0)
  kHandOver = 8,  // door -> watcher: the other door program takes the node over
};

struct Frame {
  FrameType type{};
  std::string payload;
};

std::string EncodeFrame(FrameType type, std::string_view payload);

// Takes bytes as they arrive and gives whole frames back in order.
class FrameReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole frame; nothing while it is incomplete or once the stream is
  // broken (a length beyond kMaxPayload).
  std::optional<Frame> Next();
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  size_t start_ = 0;
  bool broken_ = false;
};

struct Welcome {
  uint16_t version = kWireVersion;
  std::string node;
  std::string caller;
  std::string program;  // "QUINTARA" or "PCQUIN"
  int64_t since = 0;    // seconds since 1970 when the call reached this node
};

std::string EncodeHello(uint16_t version = kWireVersion);
// The version a hello asks for; nothing when it is no hello of this wire.
std::optional<uint16_t> DecodeHello(std::string_view payload);

std::string EncodeWelcome(const Welcome& w);
std::optional<Welcome> DecodeWelcome(std::string_view payload);

std::string EncodeKey(const LocalKey& key);
std::optional<LocalKey> DecodeKey(std::string_view payload);

// Cells: 80 x 25 (character, attribute) pairs row by row, then the cursor's row
// and column.
std::string EncodeCells(const CellBuffer& cells);
std::optional<CellBuffer> DecodeCells(std::string_view payload);

}  // namespace doorkit::watch
