#include "doorkit/terminal/line_safe.h"

#include <optional>
#include <string_view>

#include "doorkit/base/colour.h"
#include "doorkit/terminal/avatar.h"
#include "doorkit/terminal/screen_diff.h"

namespace doorkit {

namespace {

constexpr uint8_t kLf = '\n';
constexpr uint8_t kCr = '\r';
constexpr uint8_t kEsc = 27;
// PC colour to the digit of its ANSI colour (black, red, green, yellow, blue,
// magenta, cyan, white).
constexpr char kPcToAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
constexpr uint8_t kBright = 0x08;

std::string Avatar(uint8_t command) {
  return {static_cast<char>(avatar::kLead), static_cast<char>(command)};
}

uint8_t At(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

}  // namespace

std::string SgrChange(uint8_t from, uint8_t to) {
  if (from == to) return {};
  auto add = [](std::string& list, std::string_view param) {
    if (!list.empty()) list += ';';
    list += param;
  };
  auto colours = [&](std::string& list, uint8_t base) {
    if ((to & 7) != (base & 7)) add(list, std::string{'3', kPcToAnsi[to & 7]});
    if (((to >> 4) & 7) != ((base >> 4) & 7)) add(list, std::string{'4', kPcToAnsi[(to >> 4) & 7]});
  };
  // From a reset (white on black); bright and blink can only be taken away so.
  std::string list;
  if (to & kBright) add(list, "1");
  if (to & kBlinkBit) add(list, "5");
  colours(list, 0x07);
  std::string best = list.empty() ? "\x1b[m" : "\x1b[0;" + list + "m";
  if ((from & ~to & (kBright | kBlinkBit)) == 0) {
    std::string change;
    if ((to & kBright) && !(from & kBright)) add(change, "1");
    if ((to & kBlinkBit) && !(from & kBlinkBit)) add(change, "5");
    colours(change, from);
    std::string relative = "\x1b[" + change + "m";
    if (relative.size() < best.size()) best = std::move(relative);
  }
  return best;
}

std::string AvatarGoto(int row, int col) {
  // Going to 9 and stepping on gives 10 in the window and below it alike: a
  // window too short for row 10 holds the cursor on its last row both ways.
  std::string out = Avatar(avatar::kGoto);
  out += static_cast<char>(row == kLf ? kLf - 1 : row);
  out += static_cast<char>(col == kLf ? kLf - 1 : col);
  if (row == kLf) out += Avatar(avatar::kCursorDown);
  if (col == kLf) out += Avatar(avatar::kCursorRight);
  return out;
}

std::string AvatarSetAttr(uint8_t from, uint8_t attr) {
  if (attr == kLf) return SgrChange(from, attr);
  return Avatar(avatar::kSetAttr) + static_cast<char>(attr);
}

std::string AvatarAttr(uint8_t attr) {
  // From the reset: from a colour that differs from `attr` in blink there is no
  // shorter way.
  return AvatarSetAttr(static_cast<uint8_t>(attr ^ kBlinkBit), attr);
}

std::string AvatarRepeat(uint8_t ch, int count) {
  const auto piece = [ch](int n) {
    return std::string{static_cast<char>(avatar::kRepeatChar), static_cast<char>(ch),
                       static_cast<char>(n)};
  };
  if (count == kLf) return piece(kLf - 1) + piece(1);
  return piece(count);
}

bool LineFeedsSafe(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (At(bytes, i) == kLf && (i == 0 || At(bytes, i - 1) != kCr)) return false;
  }
  return true;
}

std::string LineSafeAvatar(const LocalScreen& screen, std::string_view bytes) {
  if (bytes.find(static_cast<char>(kLf)) == std::string_view::npos) return std::string(bytes);
  LocalScreen probe = screen;
  std::string out;
  out.reserve(bytes.size() + 16);
  // The last byte sent was a CR taken as one, so an LF now keeps its meaning.
  bool afterCr = false;
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = At(bytes, i);
    const bool command =
        b == kEsc || (probe.AvatarLocal() && (b == avatar::kLead || b == avatar::kRepeatChar));
    if (probe.MidSequence() || !command) {
      // One byte on its own (or the rest of a command begun before these bytes).
      const bool plain = !probe.MidSequence();
      if (plain && b == kLf && !afterCr) {
        // The line would add a CR: send it, and step back to the column.
        const int col = probe.Col();
        std::string feed = "\r\n";
        if (col > 1 && !probe.AtRest()) {
          // Steps would end insert mode; nothing keeps both.
          feed = "\n";
        } else {
          for (int c = 1; c < col; ++c) feed += Avatar(avatar::kCursorRight);
        }
        out += feed;
        probe.Feed(feed);
        afterCr = false;
      } else {
        out += static_cast<char>(b);
        probe.FeedByte(b);
        afterCr = plain && b == kCr;
      }
      ++i;
      continue;
    }
    // A whole command: where it ends and what it leaves.
    LocalScreen after = probe;
    size_t end = i;
    do {
      after.FeedByte(At(bytes, end++));
    } while (end < bytes.size() && after.MidSequence());
    const std::string_view token = bytes.substr(i, end - i);
    afterCr = false;
    i = end;
    if (token.find(static_cast<char>(kLf)) == std::string_view::npos || after.MidSequence()) {
      out += token;
      probe = after;
      continue;
    }
    std::optional<std::string> said;
    if (token.size() == 4 && At(token, 0) == avatar::kLead && At(token, 1) == avatar::kGoto) {
      said = AvatarGoto(At(token, 2), At(token, 3));
    } else if (token.size() == 3 && At(token, 0) == avatar::kLead &&
               At(token, 1) == avatar::kSetAttr) {
      said = AvatarSetAttr(probe.Attr(), At(token, 2));
    } else if (token.size() == 3 && At(token, 0) == avatar::kRepeatChar && At(token, 1) != kLf) {
      said = AvatarRepeat(At(token, 1), At(token, 2));
    } else if (probe.AtRest() && after.AtRest()) {
      // Said as the changes it makes; a character 10 it writes, which no code
      // carries through the line, becomes a blank on both screens.
      for (int row = 1; row <= kScreenRowsMax; ++row) {
        for (int col = 1; col <= kScreenCols; ++col) {
          const Cell cell = after.At(row, col);
          if (cell.ch == kLf && !(cell == probe.At(row, col)))
            after.WriteAt(row, col, " ", cell.attr);
        }
      }
      said = EncodeCells(probe, after, ScreenCodes::kAvatar);
    }
    // `probe` still stands before the command; `after` may hold blanks for tens.
    const std::string_view sent = said ? std::string_view(*said) : token;
    out += sent;
    probe.Feed(sent);
  }
  return out;
}

}  // namespace doorkit
