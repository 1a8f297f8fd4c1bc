// Draws ORBINET's menu picture, orbn.gph: 640 x 480 in the 16 VGA colours, its
// wording in a console bitmap font drawn twice its size, saved with giflib.
// Usage: make_orbn <font.psf> <output.gif>
#include <gif_lib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each font pixel becomes a kScale by kScale block, so an 8 x 16 glyph covers 16 x 32 pixels.
constexpr int kWidth = 640, kHeight = 480, kScale = 2;

// The values are indexes into kVga and are what the canvas and the GIF store, so both lists must
// keep the same order: kYellow is 14, {255, 255, 85}.
enum Colour : uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};
constexpr GifColorType kVga[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// A PSF2 console font: glyph bitmaps and the code points each glyph shows.
struct Font {
  int width = 0, height = 0, rowBytes = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> glyphOf;

  // Rows are padded to whole bytes, with the leftmost pixel in the top bit. In an 8 x 16 font,
  // glyph 65, row 3 is byte 65 * 16 + 3 = 1043, and x = 2 is its bit 5. Nothing is range-checked:
  // the glyph must come from glyphOf, and x and y must lie inside the glyph.
  bool Bit(int glyph, int x, int y) const {
    const size_t at = static_cast<size_t>(glyph) * rowBytes * height + y * rowBytes + x / 8;
    return (glyphs[at] >> (7 - x % 8)) & 1;
  }
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened first, because as an int a value from 0x80 up would be shifted into
  // the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

bool LoadFont(const char* path, Font& font) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test comes first, as the header fields read here and below reach up to byte 31.
  if (b.size() < 32 || Le32(b, 0) != 0x864ab572u) return false;
  const uint32_t header = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16),
                 charSize = Le32(b, 20);
  font.height = static_cast<int>(Le32(b, 24));
  font.width = static_cast<int>(Le32(b, 28));
  // Rounded up to whole bytes: 8 pixels take 1 byte, 9 take 2.
  font.rowBytes = (font.width + 7) / 8;
  // The bitmap size has to match the dimensions, since Bit computes its offsets from those. The
  // product is taken in 64 bits so that a huge glyph count cannot wrap round and pass.
  if (charSize != static_cast<uint32_t>(font.rowBytes * font.height) ||
      header + uint64_t{count} * charSize > b.size()) {
    return false;
  }
  font.glyphs.assign(b.begin() + header, b.begin() + header + count * charSize);
  size_t at = header + count * charSize;
  if ((flags & 1) == 0) {
    // Without a table the glyph's number is its code point.
    for (uint32_t g = 0; g < count; ++g) font.glyphOf[g] = static_cast<int>(g);
    return true;
  }
  // The Unicode table: per glyph, UTF-8 code points up to 0xFF; 0xFE starts the
  // glyph's sequences, which are not needed here.
  for (uint32_t g = 0; g < count && at < b.size(); ++g) {
    // Code points after 0xFE are still decoded, to move `at` past them, but are not entered in the
    // map.
    bool sequences = false;
    while (at < b.size() && b[at] != 0xFF) {
      if (b[at] == 0xFE) {
        sequences = true;
        ++at;
        continue;
      }
      char32_t cp = b[at];
      // The lead byte tells how many continuation bytes follow, and the mask below keeps its
      // payload bits. E2 94 80: two follow, E2 gives 2, then (2 << 6) | 0x14 = 0x94, then (0x94 <<
      // 6) | 0 = 0x2500.
      int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
      cp &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
      ++at;
      for (; extra > 0 && at < b.size(); --extra) cp = (cp << 6) | (b[at++] & 0x3F);
      // emplace keeps the first glyph when several claim the same code point.
      if (!sequences) font.glyphOf.emplace(cp, static_cast<int>(g));
    }
    // Steps over the closing 0xFF. In a table cut short this passes the end, and the loop's own
    // test stops it.
    ++at;
  }
  return true;
}

struct Canvas {
  // One palette index per pixel, row after row from the top.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight, kBlue);

  // x1 and y1 are exclusive, and whatever falls outside the canvas is dropped, so Text may run
  // over an edge.
  void Fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels[y * kWidth + x] = c;
  }

  // Returns the x after the text.
  int Text(const Font& font, int x, int y, std::string_view text, uint8_t c) {
    for (char ch : text) {
      // Each byte is looked up as one code point, so the wording has to be plain ASCII; UTF-8
      // sequences would not be joined.
      auto it = font.glyphOf.find(static_cast<unsigned char>(ch));
      if (it != font.glyphOf.end()) {
        for (int gy = 0; gy < font.height; ++gy)
          for (int gx = 0; gx < font.width; ++gx)
            if (font.Bit(it->second, gx, gy))
              Fill(x + gx * kScale, y + gy * kScale, x + (gx + 1) * kScale, y + (gy + 1) * kScale,
                   c);
      }
      // Advances even for a character the font lacks, which leaves a gap. Only set bits are
      // painted, so the background shows through the letters.
      x += font.width * kScale;
    }
    return x;
  }
};

void Draw(const Font& font, Canvas& canvas) {
  // A frame, the title band, and the five keys with their words.
  canvas.Fill(0, 0, kWidth, kHeight, kLightCyan);
  // Painted over the full light cyan area, leaving an 8-pixel frame. The order of these fills
  // matters, as later ones cover earlier ones.
  canvas.Fill(8, 8, kWidth - 8, kHeight - 8, kBlue);
  canvas.Fill(8, 8, kWidth - 8, 96, kCyan);
  canvas.Fill(8, 96, kWidth - 8, 104, kLightCyan);
  const std::string_view title = "ORBINET/TOLVANE";
  const int titleWidth = static_cast<int>(title.size()) * font.width * kScale;
  // Centred in the band from 8 to 96, whose middle is 52. With an 8 x 16 font the 15 characters
  // are 240 wide, so the title starts at x = 200, y = 36.
  canvas.Text(font, (kWidth - titleWidth) / 2, 52 - font.height * kScale / 2, title, kYellow);
  struct Item {
    char key;
    std::string_view words;
  };
  constexpr Item kItems[] = {
      {'R', "Network Rules"}, {'C', "Conferences"}, {'A', "About Orbinet"},
      {'F', "Application"},   {'E', "End"},
  };
  // The space below the band is shared by five rows: (480 - 8 - 112) / 5 = 72. A 32-pixel line
  // centred in its row puts the keys at y = 132, 204, 276, 348 and 420. The 5 must follow the
  // length of kItems.
  const int step = (kHeight - 8 - 112) / 5;
  int y = 112 + (step - font.height * kScale) / 2;
  for (const Item& item : kItems) {
    const int keyWidth = font.width * kScale;
    canvas.Fill(56 - 8, y, 56 + keyWidth + 8, y + font.height * kScale, kRed);
    canvas.Text(font, 56, y, std::string(1, item.key), kYellow);
    canvas.Text(font, 56 + keyWidth * 2, y, item.words, kWhite);
    y += step;
  }
}

bool WriteGif(const char* path, const Canvas& canvas) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path, false, &error);
  if (gif == nullptr) return false;
  ColorMapObject* map = GifMakeMapObject(16, kVga);
  // Each step runs only if the one before succeeded. The image gets no colour map of its own and
  // so uses the screen's.
  bool ok = map != nullptr && EGifPutScreenDesc(gif, kWidth, kHeight, 4, kBlack, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(kWidth);
  for (int y = 0; ok && y < kHeight; ++y) {
    // Copied because EGifPutLine wants a writable line and the canvas is const.
    for (int x = 0; x < kWidth; ++x) line[x] = canvas.pixels[y * kWidth + x];
    ok = EGifPutLine(gif, line.data(), kWidth) == GIF_OK;
  }
  // giflib keeps its own copy of the map, so this one is released whatever happened above.
  GifFreeMapObject(map);
  // Closing also runs after a failure, to release the handle. It writes the GIF's terminator, so
  // an error here means an incomplete file.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  // giflib makes the file for its owner only; the picture is for everybody to read.
  return ok && chmod(path, 0644) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 is for wrong usage, 1 for a font or output that fails.
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_orbn <font.psf> <output.gif>\n");
    return 2;
  }
  Font font;
  if (!LoadFont(argv[1], font)) {
    std::fprintf(stderr, "make_orbn: %s is no PSF2 font\n", argv[1]);
    return 1;
  }
  Canvas canvas;
  Draw(font, canvas);
  if (!WriteGif(argv[2], canvas)) {
    std::fprintf(stderr, "make_orbn: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
