// The picture's path from bytes to the screen: decoding, then both renderings.
#include <cstddef>
#include <cstdint>
#include <span>

#include "orbinet/gif_picture.h"
#include "orbinet/picture_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orbinet::PictureResult result = orbinet::DecodeGif(std::span<const uint8_t>(data, size));
  // The renderings are plain arithmetic over any size; small pictures keep the
  // runs many without leaving any of their paths out.
  const int pixels = result.picture.width * result.picture.height;
  if (result.code == orbinet::kGifOk) {
    if (pixels <= 160 * 120) {
      (void)orbinet::HalfBlockImage(result.picture, 80, 25, orbinet::ColourDepth::k256);
      (void)orbinet::HalfBlockImage(result.picture, 7, 3, orbinet::ColourDepth::kDirect);
    }
    if (pixels <= 64 * 64) (void)orbinet::SixelImage(result.picture, 16, 16);
  } else if (orbinet::FailureMessage(result.code).empty()) {
    __builtin_trap();  // every failure the decoder reports has its message
  }
  return 0;
}
