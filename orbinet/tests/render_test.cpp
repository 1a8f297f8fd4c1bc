// What the sysop's terminal receives for the menu picture: decoded back into
// colours and compared with orbn.gph as giflib-tools read it.
#include <gtest/gtest.h>
#include <sixel/sixel.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbinet/picture_view.h"
#include "orbinet/tests/terminal_support.h"

namespace orbinet_test {
namespace {

using orbinet::Rgb;

// The tests run the program on a pseudo-terminal, turn the raw bytes it sends back into pixels and
// compare them with the picture as gif2rgb decodes it. Two decoders do this: one replays cursor
// moves and colour sequences for half-block output, the other hands the sixel data to libsixel.
// Half-block pixels are compared with area means of the 640 x 480 picture, sixel pixels one to
// one. The fixture puts the picture into a fresh working directory for each test, and the last
// test calls the colour and attribute functions directly, without a terminal. Pixels are stored
// row by row.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes the built picture with the gif2rgb tool, which with -1 writes one file of packed red,
// green, blue bytes. The size is not in that file, so 640 x 480 is fixed here and the pixel count
// is checked against it.
Image MenuPicture() {
  TempDir dir;
  const std::string out = dir.Of("menu.rgb");
  EXPECT_EQ(std::system(("gif2rgb -1 -o '" + out + "' '" + BuiltPicture() + "'").c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string b = s.str();
  Image image{640, 480, {}};
  for (size_t i = 0; i + 2 < b.size(); i += 3) {
    // The casts matter where char is signed: byte 0xAA would otherwise be -86 instead of 170.
    image.pixels.push_back({static_cast<uint8_t>(b[i]), static_cast<uint8_t>(b[i + 1]),
                            static_cast<uint8_t>(b[i + 2])});
  }
  EXPECT_EQ(image.pixels.size(), 640u * 480u);
  return image;
}

// The mean colour of the picture over one output pixel's share of it.
Rgb AreaMean(const Image& image, int outW, int outH, int x, int y) {
  // The share has fractional edges, so border pixels count by the part covered. At 80 x 50 a share
  // is 8 x 9.6 pixels: y = 1 spans 9.6 to 19.2, which takes row 9 with weight 0.4, rows 10 to 18
  // whole and row 19 with 0.2.
  const double x0 = double(x) * image.width / outW, x1 = double(x + 1) * image.width / outW;
  const double y0 = double(y) * image.height / outH, y1 = double(y + 1) * image.height / outH;
  double sum[3] = {0, 0, 0}, area = 0;
  for (int py = int(std::floor(y0)); py < int(std::ceil(y1)); ++py) {
    const double h = std::min<double>(y1, py + 1) - std::max<double>(y0, py);
    for (int px = int(std::floor(x0)); px < int(std::ceil(x1)); ++px) {
      const double w = (std::min<double>(x1, px + 1) - std::max<double>(x0, px)) * h;
      const Rgb& c = image.At(px, py);
      sum[0] += c.r * w;
      sum[1] += c.g * w;
      sum[2] += c.b * w;
      area += w;
    }
  }
  return {uint8_t(std::lround(sum[0] / area)), uint8_t(std::lround(sum[1] / area)),
          uint8_t(std::lround(sum[2] / area))};
}

// The largest difference in one channel, not a sum: (85, 85, 85) against (84, 85, 83) gives 2.
int Distance(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The cells a direct-colour terminal shows for the first half-block picture in
// `output`: per cell the colour of its upper and its lower half.
struct Cells {
  int cols = 0, rows = 0;
  std::vector<Rgb> top, bottom;
  // Counts half blocks printed inside the grid, so a cell painted twice counts twice.
  int written = 0;
};

Cells ReadHalfBlocks(const std::string& output, int cols, int rows) {
  Cells cells{cols, rows, std::vector<Rgb>(size_t(cols) * rows),
              std::vector<Rgb>(size_t(cols) * rows), 0};
  // The picture runs from the hiding of the cursor to the first half block directly followed by a
  // colour reset. Without both marks the cells stay black and written stays 0, which the caller
  // must check.
  const size_t start = output.find("\x1b[?25l");
  const size_t end = output.find("\xe2\x96\x80\x1b[0m", start);
  if (start == std::string::npos || end == std::string::npos) return cells;
  Rgb fg{}, bg{};
  int row = 1, col = 1;
  // The bound takes in the three bytes of the last half block but not the reset after it.
  for (size_t i = start; i < end + 3;) {
    if (output.compare(i, 2, "\x1b[") == 0) {
      size_t j = i + 2;
      while (j < output.size() && !std::isalpha(static_cast<unsigned char>(output[j]))) ++j;
      std::vector<int> p;
      std::stringstream params(output.substr(i + 2, j - i - 2));
      // Private parameters such as ?25 become 0, since stoi would throw on the question mark. A
      // bare ESC[H leaves the list empty and so means row 1, column 1.
      for (std::string n; std::getline(params, n, ';');)
        p.push_back(n.empty() || n[0] == '?' ? 0 : std::stoi(n));
      if (output[j] == 'H') {
        row = p.size() > 0 ? p[0] : 1;
        col = p.size() > 1 ? p[1] : 1;
      } else if (output[j] == 'm') {
        for (size_t k = 0; k < p.size(); ++k) {
          if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            Rgb c{uint8_t(p[k + 2]), uint8_t(p[k + 3]), uint8_t(p[k + 4])};
            (p[k] == 38 ? fg : bg) = c;
            // Steps over the mode and the three channels, so that a channel value of 38 or 48 is
            // not taken for another colour code.
            k += 4;
          }
        }
      }
      i = j + 1;
    } else if (output.compare(i, 3, "\xe2\x96\x80") == 0) {
      // Positions count from 1. The column advances outside the grid too, and nothing wraps: a new
      // row needs a cursor move.
      if (row >= 1 && row <= rows && col >= 1 && col <= cols) {
        const size_t at = size_t(row - 1) * cols + (col - 1);
        cells.top[at] = fg;
        cells.bottom[at] = bg;
        ++cells.written;
      }
      ++col;
      i += 3;
    } else {
      ++i;
    }
  }
  return cells;
}

TerminalOptions Options(const TempDir& dir) {
  TerminalOptions o;
  o.program = BuiltProgram();
  o.workDir = dir.Path();
  return o;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(BuiltPicture(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    dir_.Write("orbn.gph", s.str());
  }
  // Outlives the Terminal in a test body, so the program is gone before its working directory is
  // removed.
  TempDir dir_;
};

// Each cell holds two pixels, one above the other: 80 x 25 cells show 80 x 50.
TEST_F(Render, HalfBlocksOnA80x25TerminalAreThePictureAt80x50) {
  TerminalOptions o = Options(dir_);
  o.env = {{"COLORTERM", "truecolor"}};
  Terminal t(o);
  ASSERT_TRUE(t.WaitForOutput("\xe2\x96\x80\x1b[0m"));
  const Cells cells = ReadHalfBlocks(t.Output(), 80, 25);
  // Must hold before the comparison, because cells never painted would be compared as black.
  ASSERT_EQ(cells.written, 80 * 25);
  const Image menu = MenuPicture();
  int worst = 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const size_t at = size_t(row) * 80 + col;
      worst = std::max(worst, Distance(cells.top[at], AreaMean(menu, 80, 50, col, row * 2)));
      worst = std::max(worst, Distance(cells.bottom[at], AreaMean(menu, 80, 50, col, row * 2 + 1)));
    }
  }
  EXPECT_LE(worst, 1);
  t.Type("E");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(Render, HalfBlocksFillALargerTerminalAndUse256ColoursWithoutDirectColour) {
  TerminalOptions o = Options(dir_);
  o.rows = 40;
  o.cols = 132;
  Terminal t(o);
  ASSERT_TRUE(t.WaitForOutput("\xe2\x96\x80\x1b[0m"));
  // Addressing row 40 shows that the picture reaches the bottom of the larger window. COLORTERM is
  // not in the options here, so the program gets it empty.
  EXPECT_NE(t.Output().find("\x1b[40;1H"), std::string::npos);
  EXPECT_EQ(t.Output().find("38;2;"), std::string::npos);
  EXPECT_NE(t.Output().find("38;5;"), std::string::npos);
  t.Type("e");
  EXPECT_EQ(t.WaitExit(), 0);
}

// The sixel image the terminal received, decoded by libsixel.
Image DecodeSixel(const std::string& output) {
  Image image;
  const size_t start = output.find("\x1bP");
  const size_t end = output.find("\x1b\\", start);
  if (start == std::string::npos || end == std::string::npos) return image;
  // A copy, because the decoder takes a pointer to non-const bytes.
  std::string data = output.substr(start, end + 2 - start);
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int colours = 0;
  if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(data.data()), int(data.size()),
                                    &pixels, &image.width, &image.height, &palette, &colours,
                                    nullptr))) {
    return image;
  }
  for (int i = 0; i < image.width * image.height; ++i) {
    // Each decoded pixel is a one-byte index into a palette of three bytes per entry.
    const unsigned char* c = palette + 3 * pixels[i];
    image.pixels.push_back({c[0], c[1], c[2]});
  }
  // With no allocator passed, libsixel allocates both buffers with malloc, and the caller has to
  // free them.
  std::free(pixels);
  std::free(palette);
  return image;
}

TEST_F(Render, ASixelTerminalGetsThePictureItself) {
  TerminalOptions o = Options(dir_);
  o.attributes = "\x1b[?63;1;4;22c";
  Terminal t(o);
  ASSERT_TRUE(t.WaitForOutput("\x1b\\"));
  EXPECT_EQ(t.Output().find("\xe2\x96\x80"), std::string::npos);
  const Image shown = DecodeSixel(t.Output());
  const Image menu = MenuPicture();
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  // Sixel colours are percentages: 85 comes back as 84.
  int worst = 0;
  for (size_t i = 0; i < menu.pixels.size(); ++i)
    worst = std::max(worst, Distance(shown.pixels[i], menu.pixels[i]));
  // One percent is 2.55 levels, so rounding to a whole percent shifts a channel by up to about 1.3
  // before it is rounded back.
  EXPECT_LE(worst, 2);
  // The keys still work, and the text screens come back whole.
  t.Type("a");
  ASSERT_TRUE(t.WaitFor("ABOUT ORBINET AND THE TOLVANE LEAGUE"));
  t.Type(" ");
  t.Type("E");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(Render, ASixelPictureShrinksToASmallWindow) {
  TerminalOptions o = Options(dir_);
  o.attributes = "\x1b[?62;4c";
  o.pixelWidth = 400;
  o.pixelHeight = 240;
  Terminal t(o);
  ASSERT_TRUE(t.WaitForOutput("\x1b\\"));
  const Image shown = DecodeSixel(t.Output());
  // The width would allow a factor of 400/640 = 0.625, the height only 240/480 = 0.5. The smaller
  // one applies to both sides and keeps the proportions.
  EXPECT_EQ(shown.width, 320);
  EXPECT_EQ(shown.height, 240);
  t.Type("E");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST(RenderParts, DeviceAttributesAndColourChoices) {
  EXPECT_TRUE(orbinet::AnswerOffersSixel("\x1b[?62;4;22c"));
  EXPECT_TRUE(orbinet::AnswerOffersSixel("\x1b[?4c"));
  // The 44 contains a 4 but is another attribute, so whole parameters have to be compared, not
  // characters.
  EXPECT_FALSE(orbinet::AnswerOffersSixel("\x1b[?62;22;44c"));
  EXPECT_FALSE(orbinet::AnswerOffersSixel("\x1b[?1;2c"));
  EXPECT_FALSE(orbinet::AnswerOffersSixel(""));
  EXPECT_FALSE(orbinet::AnswerOffersSixel("\x1b[?62;4"));  // cut off
  EXPECT_EQ(orbinet::ChooseDepth("truecolor", "xterm"), orbinet::ColourDepth::kDirect);
  EXPECT_EQ(orbinet::ChooseDepth("24bit", nullptr), orbinet::ColourDepth::kDirect);
  EXPECT_EQ(orbinet::ChooseDepth(nullptr, "xterm-direct"), orbinet::ColourDepth::kDirect);
  EXPECT_EQ(orbinet::ChooseDepth("", "xterm-256color"), orbinet::ColourDepth::k256);
  // Indices 16 to 231 are a 6 x 6 x 6 cube with levels 0, 95, 135, 175, 215 and 255: blue 170 is
  // nearest to 175, level 3, giving 16 + 3 = 19. Grey 85 is closer to 88 on the grey ramp, index
  // 240, than to 95 in the cube.
  struct Case {
    Rgb colour;
    int index;
  } cases[] = {
      {{0, 0, 0}, 16},     {{255, 255, 255}, 231}, {{0, 0, 170}, 19},
      {{85, 85, 85}, 240}, {{255, 255, 85}, 227},  {{170, 0, 0}, 124},
  };
  for (const Case& c : cases) EXPECT_EQ(orbinet::Nearest256(c.colour), c.index);
}

}  // namespace
}  // namespace orbinet_test
