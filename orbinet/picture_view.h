// The menu picture on the sysop's terminal: a sixel image where the terminal can
// show one, half-block characters in colour otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orbinet/gif_picture.h"

namespace orbinet {

enum class ColourDepth { kDirect, k256 };

// The terminal's answer to a primary device-attributes query (ESC [ c):
// "ESC [ ? 62 ; 4 ; 22 c" offers sixels (attribute 4).
bool AnswerOffersSixel(std::string_view answer);
// Direct colour when COLORTERM says so or the terminal's name ends in "-direct".
ColourDepth ChooseDepth(const char* colorterm, const char* term);

// Each pixel of the result averages the part of the picture it covers.
Picture ScalePicture(const Picture& picture, int width, int height);
// The xterm 256-colour index nearest to a colour (from the colour cube and the
// grey ramp, whose values every such terminal shares).
uint8_t Nearest256(Rgb colour);

// The whole terminal of cols x rows cells, each the upper and lower half of a
// cell-sized piece of the picture: ESC [ row ; 1 H, then per cell its colours
// (only where they change) and U+2580 in UTF-8.
std::string HalfBlockImage(const Picture& picture, int cols, int rows, ColourDepth depth);
// The picture as sixel data from the top-left corner, scaled down to fit in
// maxWidth x maxHeight pixels when both are known (non-zero) and smaller.
std::string SixelImage(const Picture& picture, int maxWidth, int maxHeight);

// What the terminal on these descriptors can show.
struct TerminalGraphics {
  bool sixel = false;
  ColourDepth depth = ColourDepth::k256;
};
// Asks the terminal for its device attributes and waits at most timeoutMillis
// for the answer; no answer means no sixels.
TerminalGraphics ProbeTerminal(int inFd, int outFd, int timeoutMillis);

}  // namespace orbinet
