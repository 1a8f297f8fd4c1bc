// The picture's path from bytes to the screen: decoding, then both renderings.
#include <cstddef>
#include <cstdint>
#include <span>

#include "orbinet/gif_picture.h"
#include "orbinet/picture_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orbinet::PictureResult result = orbinet::DecodeGif(std::span<const uint8_t>(data, size));
  if (result.code == orbinet::kGifOk) {
    (void)orbinet::HalfBlockImage(result.picture, 80, 25, orbinet::ColourDepth::k256);
    if (result.picture.width * result.picture.height <= 64 * 64) {
      (void)orbinet::SixelImage(result.picture, 0, 0);
    }
  } else if (orbinet::FailureMessage(result.code).empty()) {
    __builtin_trap();  // every failure the decoder reports has its message
  }
  return 0;
}
