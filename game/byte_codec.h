// The byte codec of every record the programs share: little-endian integers and
// blank-padded texts, written and read field by field, never by casting structs.
// In memory a text field holds its plain value: padded when encoded, its trailing
// blanks removed when decoded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "doorkit/base/text_pieces.h"
#include "game/shared_file.h"

namespace game {

class ByteWriter {
 public:
  // Blank-padded, longer values cut.
  void Text(std::string_view text, size_t width) {
    for (size_t i = 0; i < width; ++i) Put(i < text.size() ? static_cast<uint8_t>(text[i]) : ' ');
  }
  void I16(int16_t v) { Unsigned(static_cast<uint16_t>(v), 2); }
  void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
  // Every byte of the record written, or it fails.
  template <size_t N>
  std::array<uint8_t, N> Finish() const {
    if (bytes_.size() != N) throw std::logic_error("record encoded to the wrong length");
    std::array<uint8_t, N> out{};
    std::copy(bytes_.begin(), bytes_.end(), out.begin());
    return out;
  }

 private:
  void Unsigned(uint32_t u, int count) {
    for (int i = 0; i < count; ++i) Put(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Put(uint8_t b) { bytes_.push_back(b); }
  std::vector<uint8_t> bytes_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // The field without its trailing blanks. Any other byte stays (NULs too), so a
  // record read and written back keeps every byte it had.
  std::string Text(size_t width) {
    return doorkit::TrimRight(
        std::string_view(reinterpret_cast<const char*>(Take(width).data()), width), " ");
  }
  int16_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(Unsigned(2))); }
  int32_t I32() { return static_cast<int32_t>(Unsigned(4)); }
  // The same into a record's field, so one layout serves both directions.
  void Text(std::string& field, size_t width) { field = Text(width); }
  void I16(int16_t& field) { field = I16(); }
  void I32(int32_t& field) { field = I32(); }

 private:
  std::span<const uint8_t> Take(size_t count) {
    if (pos_ + count > bytes_.size()) throw std::logic_error("record decoded past its end");
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }
  uint32_t Unsigned(size_t count) {
    uint32_t u = 0;
    auto b = Take(count);
    for (size_t i = 0; i < count; ++i) u |= static_cast<uint32_t>(b[i]) << (8 * i);
    return u;
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// A record's layout is one function `layout(codec, record)` naming its fields in
// file order; it runs with a ByteWriter to encode and a ByteReader to decode, so
// the two directions cannot drift apart.
template <size_t N, class Record, class Layout>
std::array<uint8_t, N> EncodeLayout(const Record& r, Layout layout) {
  ByteWriter w;
  layout(w, r);
  return w.Finish<N>();
}

template <class Record, class Layout>
Record DecodeLayout(std::span<const uint8_t> bytes, Layout layout) {
  ByteReader in(bytes);
  Record r;
  layout(in, r);
  return r;
}

// Every whole record of a file's content, decoded in order; a record cut off by
// the end is left out.
template <size_t N, class Decode>
auto ReadRecords(std::string_view content, Decode decode) {
  std::vector<std::invoke_result_t<Decode, const std::array<uint8_t, N>&>> out;
  out.reserve(content.size() / N);
  for (size_t at = 0; at + N <= content.size(); at += N) {
    std::array<uint8_t, N> bytes{};
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(at), N, bytes.begin());
    out.push_back(decode(bytes));
  }
  return out;
}

// The same over an open file: one read of the whole file, decoded in memory.
template <size_t N, class Decode>
auto ReadRecords(const LockedFile& f, Decode decode) {
  return ReadRecords<N>(f.ReadAll(), decode);
}

// A text field without its padding: trailing blanks and NULs removed.
inline std::string Unpadded(std::string_view field) { return doorkit::TrimRight(field); }

}  // namespace game
