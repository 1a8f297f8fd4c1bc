#include "doorkit/platform/watch_wire.h"

namespace doorkit::watch {

namespace {

void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutText(std::string& out, std::string_view text) {
  text = text.substr(0, 0xffff);
  PutU16(out, static_cast<uint16_t>(text.size()));
  out += text;
}

// Reads a payload front to back; any read past its end fails the whole decode.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == bytes_.size(); }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(bytes_[pos_++]);
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{U8()} << (8 * i);
    return v;
  }
  std::string Text() {
    const uint16_t n = U16();
    if (!Need(n)) return {};
    std::string t(bytes_.substr(pos_, n));
    pos_ += n;
    return t;
  }

 private:
  bool Need(size_t n) {
    if (ok_ && bytes_.size() - pos_ >= n) return true;
    ok_ = false;
    return false;
  }
  std::string_view bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::string EncodeFrame(FrameType type, std::string_view payload) {
  std::string out;
  out.reserve(kHeaderBytes + payload.size());
  out += static_cast<char>(type);
  PutU32(out, static_cast<uint32_t>(payload.size()));
  out += payload;
  return out;
}

std::optional<Frame> FrameReader::Next() {
  if (broken_) return std::nullopt;
  const size_t have = buffer_.size() - start_;
  if (have < kHeaderBytes) return std::nullopt;
  Reader header(std::string_view(buffer_).substr(start_, kHeaderBytes));
  const auto type = static_cast<FrameType>(header.U8());
  const uint32_t length = header.U32();
  if (length > kMaxPayload) {
    broken_ = true;
    return std::nullopt;
  }
  if (have < kHeaderBytes + length) return std::nullopt;
  Frame f{type, buffer_.substr(start_ + kHeaderBytes, length)};
  start_ += kHeaderBytes + length;
  // What was read is dropped now and then, not at every frame.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return f;
}

std::string EncodeHello(uint16_t version) {
  std::string out(kHelloMagic);
  PutU16(out, version);
  return out;
}

std::optional<uint16_t> DecodeHello(std::string_view payload) {
  if (payload.size() != kHelloMagic.size() + 2 || payload.substr(0, 4) != kHelloMagic) {
    return std::nullopt;
  }
  Reader r(payload.substr(4));
  return r.U16();
}

std::string EncodeWelcome(const Welcome& w) {
  std::string out;
  PutU16(out, w.version);
  PutText(out, w.node);
  PutText(out, w.caller);
  PutText(out, w.program);
  PutU32(out, static_cast<uint32_t>(static_cast<uint64_t>(w.since) & 0xffffffffu));
  PutU32(out, static_cast<uint32_t>(static_cast<uint64_t>(w.since) >> 32));
  return out;
}

std::optional<Welcome> DecodeWelcome(std::string_view payload) {
  Reader r(payload);
  Welcome w;
  w.version = r.U16();
  // A welcome of another version may be laid out otherwise: only its version is read.
  if (r.Ok() && w.version != kWireVersion) return w;
  w.node = r.Text();
  w.caller = r.Text();
  w.program = r.Text();
  const uint64_t lo = r.U32();
  const uint64_t hi = r.U32();
  w.since = static_cast<int64_t>(lo | (hi << 32));
  if (!r.AtEnd()) return std::nullopt;
  return w;
}

std::string EncodeKey(const LocalKey& key) {
  std::string out;
  out += static_cast<char>(key.ch);
  out += static_cast<char>(key.scan);
  out += static_cast<char>(key.alt ? 1 : 0);
  return out;
}

std::optional<LocalKey> DecodeKey(std::string_view payload) {
  Reader r(payload);
  LocalKey key;
  key.ch = r.U8();
  key.scan = r.U8();
  const uint8_t alt = r.U8();
  if (!r.AtEnd() || alt > 1) return std::nullopt;
  key.alt = alt == 1;
  return key;
}

std::string EncodeCells(const CellBuffer& cells) {
  std::string out;
  out.reserve(cells.cells.size() * 2 + 2);
  for (const Cell& c : cells.cells) {
    out += static_cast<char>(c.ch);
    out += static_cast<char>(c.attr);
  }
  out += static_cast<char>(cells.cursorRow);
  out += static_cast<char>(cells.cursorCol);
  return out;
}

std::optional<CellBuffer> DecodeCells(std::string_view payload) {
  CellBuffer cells;
  if (payload.size() != cells.cells.size() * 2 + 2) return std::nullopt;
  for (size_t i = 0; i < cells.cells.size(); ++i) {
    cells.cells[i].ch = static_cast<uint8_t>(payload[2 * i]);
    cells.cells[i].attr = static_cast<uint8_t>(payload[2 * i + 1]);
  }
  const int row = static_cast<uint8_t>(payload[payload.size() - 2]);
  const int col = static_cast<uint8_t>(payload[payload.size() - 1]);
  if (row < 1 || row > kScreenRowsMax || col < 1 || col > kScreenCols) return std::nullopt;
  cells.cursorRow = row;
  cells.cursorCol = col;
  return cells;
}

}  // namespace doorkit::watch
