// Rendering of the menu picture for a terminal.
#include "orbinet/picture_view.h"

#include <poll.h>
#include <sixel/sixel.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace orbinet {

namespace {

// Weights of the source pixels that output pixel `i` of `outSize` covers.
struct Span {
  // The source pixel that weights[0] belongs to; weights[k] belongs to pixel first + k.
  int first = 0;
  std::vector<double> weights;
};

std::vector<Span> Spans(int inSize, int outSize) {
  std::vector<Span> spans(static_cast<size_t>(outSize));
  const double scale = static_cast<double>(inSize) / outSize;
  for (int i = 0; i < outSize; ++i) {
    const double from = i * scale, to = (i + 1) * scale;
    Span& s = spans[static_cast<size_t>(i)];
    s.first = static_cast<int>(std::floor(from));
    // The end is exclusive, hence ceil(to) - 1. The min keeps a rounding error in the last stretch
    // from reaching past the last source pixel.
    const int last = std::min(inSize - 1, static_cast<int>(std::ceil(to)) - 1);
    for (int p = s.first; p <= last; ++p) {
      const double w = std::min<double>(to, p + 1) - std::max<double>(from, p);
      s.weights.push_back(std::max(0.0, w) / scale);
    }
  }
  return spans;
}

// The clamp comes before the cast because weighted sums can drift slightly outside 0 to 255, and
// the cast alone would wrap them to the opposite end.
uint8_t Round(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// A tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives index 1.
int NearestLevel(uint8_t v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

// Squared distance, enough for comparing two candidates without a root.
int Distance(Rgb a, int r, int g, int b) {
  return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

// The part of an SGR colour that follows "38;" (foreground) or "48;" (background), so red in
// direct colour gives "2;255;0;0".
std::string ColourParams(Rgb c, ColourDepth depth) {
  if (depth == ColourDepth::kDirect) {
    return "2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  return "5;" + std::to_string(Nearest256(c));
}

// Write callback for libsixel: priv is the string SixelImage registered, and successive pieces are
// appended to it in order.
int AppendSixel(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
  return 0;
}

// The monotonic clock keeps a change of the system time from stretching or cutting short the wait
// in ProbeTerminal.
int64_t MonotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

// Bytes before the answer's start are skipped, and an answer without its final c counts as no.
// Parameters are compared whole, so "62;4;22" matches at its second entry while "64;42" does not
// match.
bool AnswerOffersSixel(std::string_view answer) {
  const size_t start = answer.find("\x1b[?");
  if (start == std::string_view::npos) return false;
  const size_t end = answer.find('c', start);
  if (end == std::string_view::npos) return false;
  std::string_view params = answer.substr(start + 3, end - start - 3);
  while (!params.empty()) {
    const size_t semi = params.find(';');
    if (params.substr(0, semi) == "4") return true;
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return false;
}

ColourDepth ChooseDepth(const char* colorterm, const char* term) {
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::kDirect;
  }
  if (term != nullptr) {
    const std::string_view t(term);
    constexpr std::string_view kDirect = "-direct";
    // The length test must come first: for a shorter name the subtraction would wrap and substr
    // would throw.
    if (t.size() >= kDirect.size() && t.substr(t.size() - kDirect.size()) == kDirect) {
      return ColourDepth::kDirect;
    }
  }
  return ColourDepth::k256;
}

// Any size that is not positive yields an empty 0 x 0 picture, which the callers detect by its
// empty pixels. The two axes are weighted separately, which gives the same average as weighting
// the whole rectangle at once with far fewer additions.
Picture ScalePicture(const Picture& picture, int width, int height) {
  Picture out;
  out.width = width;
  out.height = height;
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) {
    out.width = out.height = 0;
    return out;
  }
  const std::vector<Span> xs = Spans(picture.width, width);
  const std::vector<Span> ys = Spans(picture.height, height);
  // Rows first, into a buffer of sums, then columns of that buffer.
  std::vector<double> rows(static_cast<size_t>(width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < width; ++x) {
      double r = 0, g = 0, b = 0;
      const Span& s = xs[static_cast<size_t>(x)];
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const Rgb& p = picture.At(s.first + static_cast<int>(k), y);
        r += p.r * s.weights[k];
        g += p.g * s.weights[k];
        b += p.b * s.weights[k];
      }
      double* cell = &rows[(static_cast<size_t>(y) * width + x) * 3];
      cell[0] = r;
      cell[1] = g;
      cell[2] = b;
    }
  }
  out.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const Span& s = ys[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      double r = 0, g = 0, b = 0;
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const double* cell =
            &rows[(static_cast<size_t>(s.first + static_cast<int>(k)) * width + x) * 3];
        r += cell[0] * s.weights[k];
        g += cell[1] * s.weights[k];
        b += cell[2] * s.weights[k];
      }
      // Rounding happens here alone; the buffer between the two passes keeps fractions so that
      // errors do not add up.
      out.pixels[static_cast<size_t>(y) * width + x] = {Round(r), Round(g), Round(b)};
    }
  }
  return out;
}

// Compares the best cube entry with the best grey. For 128,128,128 the cube offers level 135 at
// index 102, distance 147; the ramp offers 8 + 10 * 12 = 128 at distance 0, so the result is 244.
// On a tie the cube entry wins.
uint8_t Nearest256(Rgb c) {
  const int ri = NearestLevel(c.r), gi = NearestLevel(c.g), bi = NearestLevel(c.b);
  const int cube = 16 + 36 * ri + 6 * gi + bi;
  const int cubeDistance = Distance(c, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  // Grey ramp 232-255: 8, 18, ..., 238.
  const int average = (c.r + c.g + c.b) / 3;
  // Subtracting 3 makes the division pick the nearest step: 12 gives step 0 (level 8), 13 gives
  // step 1 (level 18). The clamp holds near-white averages at the last step.
  const int grey = std::clamp((average - 3) / 10, 0, 23);
  const int level = 8 + 10 * grey;
  const int greyDistance = Distance(c, level, level, level);
  return static_cast<uint8_t>(greyDistance < cubeDistance ? 232 + grey : cube);
}

// The string hides the cursor and does not show it again, so that is left to whoever gives the
// screen back. The picture is stretched to the full grid without keeping its proportions.
std::string HalfBlockImage(const Picture& picture, int cols, int rows, ColourDepth depth) {
  std::string out = "\x1b[?25l\x1b[0m";
  if (cols <= 0 || rows <= 0) return out;
  const Picture small = ScalePicture(picture, cols, rows * 2);
  if (small.pixels.empty()) return out;
  for (int row = 0; row < rows; ++row) {
    out += "\x1b[" + std::to_string(row + 1) + ";1H";
    // Colours are sent again at each row: some terminals reset them at a line end.
    bool first = true;
    Rgb top{}, bottom{};
    for (int col = 0; col < cols; ++col) {
      const Rgb& t = small.At(col, row * 2);
      const Rgb& b = small.At(col, row * 2 + 1);
      std::string sgr;
      // Without `first`, a black pixel at the start of a row would equal the zeroed `top` and its
      // colour would not be sent.
      if (first || t != top) sgr += "38;" + ColourParams(t, depth);
      if (first || b != bottom) {
        if (!sgr.empty()) sgr += ';';
        sgr += "48;" + ColourParams(b, depth);
      }
      if (!sgr.empty()) out += "\x1b[" + sgr + "m";
      top = t;
      bottom = b;
      first = false;
      out += "\xe2\x96\x80";  // U+2580, upper half block
    }
  }
  // The end-to-end tests recognise a finished menu by the last block followed directly by this
  // reset.
  out += "\x1b[0m";
  return out;
}

std::string SixelImage(const Picture& picture, int maxWidth, int maxHeight) {
  Picture shown = picture;
  if (maxWidth > 0 && maxHeight > 0 && (picture.width > maxWidth || picture.height > maxHeight)) {
    // The smaller ratio makes both sides fit: 640 x 480 into 320 x 400 uses 0.5 and gives 320 x
    // 240. The max below keeps a very thin picture at least one pixel thick.
    const double scale = std::min(static_cast<double>(maxWidth) / picture.width,
                                  static_cast<double>(maxHeight) / picture.height);
    shown = ScalePicture(picture, std::max(1, static_cast<int>(picture.width * scale)),
                         std::max(1, static_cast<int>(picture.height * scale)));
  }
  std::string out;
  if (shown.pixels.empty()) return out;
  // A picture of few colours (the menu has 16) goes out with its own exact
  // palette; more than a sixel palette holds are reduced by libsixel.
  std::map<uint32_t, int> index;
  std::vector<unsigned char> palette;
  std::vector<unsigned char> pixels;
  bool exact = true;
  pixels.reserve(shown.pixels.size());
  for (const Rgb& p : shown.pixels) {
    const uint32_t key = (uint32_t{p.r} << 16) | (uint32_t{p.g} << 8) | p.b;
    auto it = index.find(key);
    if (it == index.end()) {
      // Tested before adding, so the 257th distinct colour ends the exact path and every index
      // still fits in a byte.
      if (index.size() == 256) {
        exact = false;
        break;
      }
      // Colours are numbered in order of first appearance, and the palette must grow in the same
      // step so that number and palette position agree.
      it = index.emplace(key, static_cast<int>(index.size())).first;
      palette.insert(palette.end(), {p.r, p.g, p.b});
    }
    pixels.push_back(static_cast<unsigned char>(it->second));
  }
  sixel_output_t* output = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, AppendSixel, &out, nullptr))) return {};
  sixel_output_set_8bit_availability(output, 0);  // 7-bit ESC P ... ESC \, for any line
  sixel_dither_t* dither = nullptr;
  SIXELSTATUS status = SIXEL_OK;
  if (exact) {
    status = sixel_dither_new(&dither, static_cast<int>(index.size()), nullptr);
    if (SIXEL_SUCCEEDED(status)) {
      sixel_dither_set_palette(dither, palette.data());
      sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
      // The palette already holds the exact colours, so diffusion could only disturb them.
      sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
    }
  } else {
    // The loop above left a partial list of indexes; this path needs three colour bytes per pixel
    // instead.
    pixels.clear();
    for (const Rgb& p : shown.pixels) pixels.insert(pixels.end(), {p.r, p.g, p.b});
    status = sixel_dither_new(&dither, 256, nullptr);
    if (SIXEL_SUCCEEDED(status)) {
      status = sixel_dither_initialize(dither, pixels.data(), shown.width, shown.height,
                                       SIXEL_PIXELFORMAT_RGB888, SIXEL_LARGE_AUTO, SIXEL_REP_AUTO,
                                       SIXEL_QUALITY_AUTO);
    }
  }
  if (SIXEL_SUCCEEDED(status)) {
    status = sixel_encode(pixels.data(), shown.width, shown.height, 8, dither, output);
  }
  if (dither != nullptr) sixel_dither_unref(dither);
  sixel_output_unref(output);
  // A failed encoding may already have appended some data, so an empty string is returned instead
  // of `out`.
  if (SIXEL_FAILED(status)) return {};
  return out;
}

TerminalGraphics ProbeTerminal(int inFd, int outFd, int timeoutMillis) {
  TerminalGraphics graphics;
  // Set before anything can fail, so the early returns still carry a usable depth.
  graphics.depth = ChooseDepth(std::getenv("COLORTERM"), std::getenv("TERM"));
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) return graphics;
  termios raw = saved;
  // The answer ends without a newline, so line mode would hold it back; with echo on, it would
  // appear on the screen.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both values at 0 a read returns at once, leaving all the waiting to poll.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(inFd, TCSANOW, &raw) != 0) return graphics;
  constexpr std::string_view kQuery = "\x1b[c";
  std::string answer;
  if (write(outFd, kQuery.data(), kQuery.size()) == static_cast<ssize_t>(kQuery.size())) {
    // One deadline covers all the reads, so an answer arriving in pieces does not restart the
    // timeout.
    const int64_t deadline = MonotonicMillis() + timeoutMillis;
    for (;;) {
      const int64_t left = deadline - MonotonicMillis();
      if (left <= 0) break;
      pollfd p{inFd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[64];
      const ssize_t n = read(inFd, buf, sizeof buf);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
      const size_t start = answer.find("\x1b[?");
      if (start != std::string::npos && answer.find('c', start) != std::string::npos) break;
      // Bounds the reading when input keeps coming without forming an answer.
      if (answer.size() > 256) break;
    }
  }
  // Every way out of the loop passes here, so the terminal gets its saved settings back.
  tcsetattr(inFd, TCSANOW, &saved);
  graphics.sixel = AnswerOffersSixel(answer);
  return graphics;
}

}  // namespace orbinet
