// ORBINET's menu picture: orbn.gph, a GIF image, decoded into the colours of a
// 640 x 480 screen, and the failure codes the picture loader reports.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orbinet {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The logical screen of the GIF with every image drawn on it in turn.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row, width * height
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Failure codes of the loader. 0 to 99 are critical (hardware) errors, 100 and
// above DOS errors (100 + the DOS error number), the negative ones the format's.
inline constexpr int kGifOk = 0;
inline constexpr int kGifEndOfFile = -1;
inline constexpr int kGifBadLzw = -2;
inline constexpr int kGifNotGif = -3;
inline constexpr int kGifTooManyColours = -4;  // never on a terminal
inline constexpr int kGifBadImage = -5;
inline constexpr int kGifBadScreenType = -6;  // never on a terminal
inline constexpr int kGifBadAdapter = -7;     // never on a terminal

struct PictureResult {
  int code = kGifOk;
  Picture picture;
};

// Decodes GIF bytes. A logical screen larger than 640 x 480 or an image that
// does not lie inside its logical screen is kBadImage.
PictureResult DecodeGif(std::span<const uint8_t> bytes);

// Reads and decodes a file; open and read failures become DOS or critical codes.
PictureResult LoadPicture(const std::string& path);

// The code the loader reports for an errno of open() or read().
int CodeOfErrno(int err);

// The lines shown for a failure code; none for a code without a message.
std::vector<std::string> FailureMessage(int code);

}  // namespace orbinet
