// The picture decoder against giflib-tools' own decoding, and its failure codes.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbinet/gif_picture.h"
#include "orbinet/tests/terminal_support.h"

namespace orbinet {
namespace {

using orbinet_test::TempDir;

// Builds small GIF files in memory, some with giflib's encoder and some byte by byte, and checks
// what the decoder makes of them. For well-formed files the expected pixels come from running
// gif2rgb on the same file, so that tool must be installed. Damaged files are checked for their
// failure code alone, and two further tests cover the codes for file system errors and the message
// lines for codes. Image holds the description of one picture block until MakeGif encodes it.
struct Image {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  std::vector<GifColorType> localMap;  // empty: the global one
  std::vector<uint8_t> pixels;         // in the order written to the file
};

// Write callback for giflib: UserData is the string MakeGif handed to EGifOpen. Returning n
// reports that everything was written; giflib takes a different count as a failure.
int AppendOut(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
  return n;
}

// A GIF made with giflib's encoder.
std::string MakeGif(int width, int height, const std::vector<GifColorType>& globalMap,
                    int background, const std::vector<Image>& images) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendOut, &error);
  ColorMapObject* global =
      globalMap.empty() ? nullptr
                        : GifMakeMapObject(static_cast<int>(globalMap.size()), globalMap.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, background, global), GIF_OK);
  for (const Image& im : images) {
    ColorMapObject* local =
        im.localMap.empty()
            ? nullptr
            : GifMakeMapObject(static_cast<int>(im.localMap.size()), im.localMap.data());
    EXPECT_EQ(EGifPutImageDesc(gif, im.left, im.top, im.width, im.height, im.interlace, local),
              GIF_OK);
    // The row is copied because EGifPutLine takes a pointer to writable pixels, while the image is
    // const.
    std::vector<GifPixelType> line(static_cast<size_t>(im.width));
    for (int y = 0; y < im.height; ++y) {
      for (int x = 0; x < im.width; ++x) line[x] = im.pixels[static_cast<size_t>(y) * im.width + x];
      EXPECT_EQ(EGifPutLine(gif, line.data(), im.width), GIF_OK);
    }
    GifFreeMapObject(local);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(global);
  return out;
}

// Green falls by one per entry, so up to 256 entries are all distinct and a wrong index shows up
// as a wrong colour. Pass a power of two: GifMakeMapObject returns null for other counts.
std::vector<GifColorType> Ramp(int n) {
  std::vector<GifColorType> map;
  for (int i = 0; i < n; ++i) {
    map.push_back({static_cast<GifByteType>(i * 37 % 256), static_cast<GifByteType>(255 - i),
                   static_cast<GifByteType>(i * 11 % 256)});
  }
  return map;
}

// The i / w term shifts each row. With 20 columns, 4 colours and seed 1, row 0 starts with 1 and
// row 1 with (140 + 1 + 1) % 4 = 2; without the term all rows would be equal and a mix-up of rows
// would go unnoticed.
Image Pattern(int left, int top, int w, int h, int colours, int seed) {
  Image im{left, top, w, h, false, {}, {}};
  for (int i = 0; i < w * h; ++i)
    im.pixels.push_back(static_cast<uint8_t>((i * 7 + seed + i / w) % colours));
  return im;
}

// giflib-tools' reading of a file: the screen as RGB triplets.
std::vector<Rgb> ReferenceRgb(const std::string& path, const TempDir& dir) {
  const std::string out = dir.Of("reference.rgb");
  // With -1 the tool writes all three channels to a single file. The quotes let paths contain
  // spaces, though not single quotes.
  const std::string command = "gif2rgb -1 -o '" + out + "' '" + path + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  std::vector<Rgb> rgb;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    rgb.push_back({static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]),
                   static_cast<uint8_t>(bytes[i + 2])});
  }
  return rgb;
}

TEST(GifPicture, DecodesEveryPixelAsGiflibToolsDo) {
  TempDir dir;
  Image interlaced = Pattern(0, 0, 37, 23, 256, 3);
  // Pixels are stored in file order, so the encoder's rows land on the screen in interlace order
  // and the decoder has to put them in place.
  interlaced.interlace = true;
  // gif2rgb colours the whole screen with the last image's map: this image covers it.
  Image local = Pattern(0, 0, 20, 12, 4, 1);
  // Four colours against the two of the global map in that case: indexes 2 and 3 exist in the
  // local map alone, so decoding with the wrong map cannot pass.
  local.localMap = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  struct Case {
    const char* name;
    std::string bytes;  // empty: the menu picture of this build
  } cases[] = {
      {"orbn.gph", ""},
      {"interlaced, 256 colours", MakeGif(37, 23, Ramp(256), 0, {interlaced})},
      {"image inside a larger screen on its background",
       MakeGif(40, 30, Ramp(16), 5, {Pattern(7, 3, 20, 11, 16, 2)})},
      {"local colour map", MakeGif(20, 12, Ramp(2), 1, {local})},
      {"two images drawn in turn",
       MakeGif(16, 16, Ramp(8), 2, {Pattern(0, 0, 16, 16, 8, 0), Pattern(4, 4, 6, 7, 8, 5)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = orbinet_test::BuiltPicture();
    // The cases reuse one file name, each overwriting the file of the one before.
    if (!c.bytes.empty()) {
      dir.Write("case.gif", c.bytes);
      path = dir.Of("case.gif");
    }
    const PictureResult decoded = LoadPicture(path);
    ASSERT_EQ(decoded.code, kGifOk);
    const std::vector<Rgb> reference = ReferenceRgb(path, dir);
    ASSERT_EQ(reference.size(), decoded.picture.pixels.size());
    EXPECT_TRUE(reference == decoded.picture.pixels);
  }
  const PictureResult menu = LoadPicture(orbinet_test::BuiltPicture());
  EXPECT_EQ(menu.picture.width, 640);
  EXPECT_EQ(menu.picture.height, 480);
}

// A 2 x 2 picture of two colours around the given image data.
std::string Tiny(std::string_view descriptor, std::string_view data,
                 std::string_view tail = "\x3b") {
  // The length is passed because the bytes contain zeros, at which a plain literal would be cut
  // off. The same holds for the other byte strings in these tests.
  std::string gif("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13);
  gif += std::string("\x00\x00\x00\xff\xff\xff", 6);
  gif += descriptor;
  gif += data;
  gif += tail;
  return gif;
}

const std::string kDescriptor("\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);

TEST(GifPicture, EachFailureHasItsCode) {
  const std::string good = MakeGif(8, 8, Ramp(4), 0, {Pattern(0, 0, 8, 8, 4, 0)});
  // Proves the undamaged file decodes, so the failures below come from the damage done to it.
  ASSERT_EQ(DecodeGif(std::span(reinterpret_cast<const uint8_t*>(good.data()), good.size())).code,
            kGifOk);
  std::string noColourMap = Tiny(kDescriptor, std::string("\x02\x02\x44\x01\x00", 5));
  noColourMap[10] = 0;  // no global map flag; its six bytes then read as records
  noColourMap.erase(13, 6);
  std::string oversized = good;
  // The width is stored low byte first: 0x0281 is 641, one more than the limit.
  oversized[6] = static_cast<char>(0x81);  // 641 wide
  oversized[7] = 0x02;
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"empty file", "", kGifEndOfFile},
      {"header only", "GIF89a", kGifEndOfFile},
      {"cut in the pixel data", good.substr(0, good.size() - 12), kGifEndOfFile},
      {"no terminator", good.substr(0, good.size() - 1), kGifEndOfFile},
      {"not a GIF", "\x89PNG\r\n\x1a\n0000000000000", kGifNotGif},
      {"empty data block", Tiny(kDescriptor, std::string("\x02\x00", 2)), kGifBadLzw},
      {"end code before the last pixel", Tiny(kDescriptor, std::string("\x02\x01\x2c\x00", 4)),
       kGifBadLzw},
      {"image beyond the screen",
       Tiny(std::string("\x2c\x01\x00\x00\x00\x02\x00\x02\x00\x00", 10),
            std::string("\x02\x02\x44\x01\x00", 5)),
       kGifBadImage},
      {"screen larger than 640 x 480", oversized, kGifBadImage},
      {"no colour map", noColourMap, kGifBadImage},
      {"unknown record", Tiny("", "", "\x99"), kGifBadImage},
  };
  // The size is passed on explicitly, so the empty file reaches the decoder as an empty span.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        DecodeGif(std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size())).code,
        c.code);
  }
}

// The first three codes come from real failures on disk; the remaining ones pass errno values
// straight to CodeOfErrno, since such failures are hard to bring about in a test.
TEST(GifPicture, FileSystemFailuresBecomeDosAndCriticalCodes) {
  TempDir dir;
  EXPECT_EQ(LoadPicture(dir.Of("missing.gph")).code, 102);
  dir.Write("file", "x");
  // A path that goes through a regular file as if it were a directory, which gives another code
  // than a missing name.
  EXPECT_EQ(LoadPicture(dir.Of("file/orbn.gph")).code, 103);
  EXPECT_EQ(LoadPicture(dir.Path()).code, 105);  // a directory
  EXPECT_EQ(CodeOfErrno(EMFILE), 104);
  EXPECT_EQ(CodeOfErrno(EIO), 11);
  EXPECT_EQ(CodeOfErrno(ENXIO), 2);
  EXPECT_EQ(CodeOfErrno(EXDEV), 12);
}

// Positive codes print their number, with "Critical Error" for 11 and 99 and "DOS Error" for 102.
// Codes -1 to -7 have fixed texts, the last one on two lines, and -8 has no text at all.
TEST(GifPicture, MessagesOfTheCodes) {
  struct Case {
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {11, {"Critical Error #: 11"}},
      {99, {"Critical Error #: 99"}},
      {102, {"DOS Error #: 102"}},
      {-1, {"End of file before GIF terminator."}},
      {-2, {"LZW data stream is corrupted."}},
      {-3, {"Not a GIF file."}},
      {-4, {"Too many colors in GIF file for screen mode."}},
      {-5, {"Bad image descriptor or GIF too big to be processed."}},
      {-6, {"ScrType parameter is bad. Must be 0, 1 or 2."}},
      {-7, {"AdapterType parameter is bad or EGA palette specified for", "a 256 color mode."}},
      {-8, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureMessage(c.code), c.lines) << c.code;
}

}  // namespace
}  // namespace orbinet
