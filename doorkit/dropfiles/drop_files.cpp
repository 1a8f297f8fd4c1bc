// The drop-file layouts the BBS packages write, and the choice among them.
#include <string>
#include <vector>

#include "doorkit/base/text_lines.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/dropfiles/caller_info.h"
#include "doorkit/dropfiles/door32.h"

namespace doorkit {

namespace {

// The file's lines, each without its trailing blanks and NULs (fixed-size buffers
// written out whole, NULs after the last line too).
std::vector<std::string> Lines(std::string_view bytes) {
  // The length 1 is needed: a view made from "\0" alone would be empty and trim nothing. The NULs
  // go before the split, since after the last line break they would count as one more line.
  const std::string text = TrimRight(bytes, std::string_view("\0", 1));
  std::vector<std::string> lines;
  for (std::string_view line : SplitLines(text)) lines.push_back(TrimRight(line));
  return lines;
}

// Takes the port from the end of a device name: "COM1" gives "1", an empty line an empty text.
std::string LastChar(const std::string& line) {
  return line.empty() ? std::string() : line.substr(line.size() - 1);
}

// ReadDropFile compares the line count with lastLine before a reader runs, so the readers index
// that far unchecked. A reader that takes l[n] needs a lastLine of at least n + 1: ReadDorinfo
// goes up to l[11], and its row says 12.
struct Layout {
  const char* name;
  int lastLine;          // the last line the reader reads
  const char* lastWhat;  // what that line holds, for the error text
};

// Index = DropType.
constexpr Layout kLayouts[] = {
    {"", 0, ""},
    {"DORINFO*.DEF", 12, "minutes left"},
    {"DOOR.SYS", 20, "graphics"},
    {"INFO.BBS", 9, "end of the caller's data"},
    {"CALLINFO.BBS", 29, "port"},
    {"SFDOORS.DAT", 11, "end of the caller's data"},
    {"CHAIN.TXT", 29, "end of the caller's data"},
    {"PCBOARD.SYS", 0, ""},
    {"DOBBS.BAT", 1, "speed and port"},
    {"DOOR32.SYS", kDoor32Lines, "node number"},
};

constexpr size_t kPcboardBlock = 127;

std::string ShortFileError(const Layout& layout, size_t linesRead) {
  std::string text = layout.name;
  text +=
      linesRead == 0 ? " is empty" : " ends at line " + NumText(static_cast<int32_t>(linesRead));
  text += "; line " + NumText(layout.lastLine) + " (" + layout.lastWhat + ") is missing";
  return text;
}

void ReadDorinfo(const std::vector<std::string>& l, CallerInfo& c) {
  c.portText = LastChar(l[3]);
  c.baudText = l[4];
  c.userName = l[6] + " " + l[7];
  c.graphicsText = l[9];
  c.securityText = l[10];
  c.minutesText = l[11];
}

void ReadDoorSys(const std::vector<std::string>& l, CallerInfo& c) {
  // The fourth character of "COM1:" is the port, "1"; a shorter line gives no port text.
  c.portText = l[0].size() >= 4 ? l[0].substr(3, 1) : std::string();
  c.baudText = l[1] + " Baud";
  c.userName = l[9];
  c.realName = l[9];
  // The 52-line form's line 36 is the caller's alias; the 20-line form has none.
  if (l.size() >= 36) c.alias = l[35];
  c.location = l[10];
  c.securityText = l[14];
  c.minutesText = l[18];
  c.graphicsText = l[19] == "GR" || l[19] == "RIP" ? "1" : "";
}

void ReadInfoBbs(const std::vector<std::string>& l, CallerInfo& c) {
  c.userName = l[0];
  c.baudText = l[1];
  c.portText = l[2];
  c.securityText = l[3];
  // Has to follow the assignment from l[2], which it overrides with port "0".
  if (l[4] == "TRUE") c.portText = "0";
  c.minutesText = l[6];
  c.graphicsText = l[7] == "TRUE" ? "1" : "";
}

void ReadCallinfo(const std::vector<std::string>& l, CallerInfo& c) {
  c.userName = l[0];
  // The codes do not follow the speeds: 3 is 9600 and 4 is 2400. Any other code is written out as
  // its number, so 5 gives "5".
  const int32_t code = DecimalWhole(l[1]);
  switch (code) {
    case 1:
      c.baudText = "300 Baud";
      break;
    case 2:
      c.baudText = "1200 Baud";
      break;
    case 3:
      c.baudText = "9600 Baud";
      break;
    case 4:
      c.baudText = "2400 Baud";
      break;
    default:
      c.baudText = NumText(code);
  }
  c.minutesText = l[4];
  // Everything but "MONO" turns graphics on, an empty line too; in ReadDoorSys only the listed
  // words do.
  c.graphicsText = l[5] == "MONO" ? "" : "1";
  c.portText = LastChar(l[28]);
  if (l[27] == "LOCAL") c.portText = "0";
}

void ReadSfdoors(const std::vector<std::string>& l, CallerInfo& c) {
  c.userName = l[1];
  c.baudText = l[4] + " Baud";
  c.portText = l[5];
  c.minutesText = l[6];
  c.graphicsText = l[9] == "TRUE" ? "1" : "";
}

void ReadChainTxt(const std::vector<std::string>& l, CallerInfo& c) {
  c.userName = l[2];
  c.realName = l[2];
  c.alias = l[1];
  c.securityText = l[10];
  c.graphicsText = l[13];
  // The line holds seconds; they are converted so that minutesText holds minutes.
  c.minutesText =
      SignedNumText(static_cast<int32_t>(WholeNumber(l[15], number_rule::kSecondsAsMinutes)));
  c.baudText = l[19];
  c.portText = l[20];
}

// The single line gives only speed and port, so the name, the 180 minutes and the rest are fixed
// values.
void ReadDobbs(const std::vector<std::string>& l, CallerInfo& c) {
  std::array<std::string, 16> pieces;
  int count = 3;
  SplitText(l[0], pieces, count, ' ');
  c.baudText = count >= 2 ? pieces[2] : "";
  c.portText = count >= 3 ? pieces[3] : "";
  c.userName = "Unknown";
  c.location.clear();
  c.graphicsText = "1";
  c.minutesText = "180";
  c.securityText = "32768";
}

std::optional<CallerInfo> ReadPcboard(std::string_view bytes, std::string* error) {
  // Checked before any byte is touched; the highest index read below is 125.
  if (bytes.size() < kPcboardBlock) {
    if (error) {
      *error = "PCBOARD.SYS is " + NumText(static_cast<int32_t>(bytes.size())) +
               " bytes long; byte 127 (port) of its 127-byte block is missing";
    }
    return std::nullopt;
  }
  CallerInfo c;
  c.graphicsText = bytes[11] == 'Y' ? "1" : "";
  c.baudText = TrimRight(bytes.substr(18, 5));
  c.userName = TrimRight(bytes.substr(84, 25));
  // The minutes are a signed 16-bit number, low byte first: bytes 2C 01 give 300, FF FF gives -1.
  // The casts keep a byte of 80 or more from being sign-extended into the other half.
  auto lo = static_cast<uint8_t>(bytes[109]);
  auto hi = static_cast<uint8_t>(bytes[110]);
  c.minutesText = NumText(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
  c.portText = std::string(1, bytes[125]);
  return c;
}

}  // namespace

// The path must come in upper case, as the marks are. The last match wins, so the order matters:
// "CALLINFO.BBS" ends with "INFO.BBS" and is first 3, then 4. No match leaves -1, which ReadCall
// reports as an unknown name.
int16_t DecideDropType(std::string_view upperPath) {
  // The marks are looked for in the file's own name: a directory named PCBOARD,
  // or one whose name holds "SF", says nothing about the file's layout.
  const size_t cut = upperPath.find_last_of("/\\:");
  const std::string_view name =
      cut == std::string_view::npos ? upperPath : upperPath.substr(cut + 1);
  auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
  int16_t type = -1;
  if (has("DORINFO")) type = 1;
  if (has("DOOR.SYS")) type = 2;
  if (name.ends_with("INFO.BBS")) type = 3;
  if (has("CALLINF")) type = 4;
  if (has("SF") && has(".DAT")) type = 5;
  if (has("CHAIN.TXT")) type = 6;
  if (has("PCBOARD")) type = 7;
  if (has("DOBBS.BAT")) type = 8;
  if (has("DOOR32.SYS")) type = kDoor32Type;
  return type;
}

std::optional<CallerInfo> ReadDropFile(int16_t dropType, std::string_view bytes,
                                       std::string* error) {
  // Refuses 0 (no drop file) and -1 (unknown name) too, and keeps the index into kLayouts in
  // range.
  if (dropType < 1 || dropType > kDoor32Type) {
    if (error) *error = "drop-file type " + NumText(dropType) + " is not known";
    return std::nullopt;
  }
  // This layout has fixed byte positions, so it must leave before Lines splits and trims the
  // bytes.
  if (dropType == 7) return ReadPcboard(bytes, error);

  const Layout& layout = kLayouts[dropType];
  std::vector<std::string> lines = Lines(bytes);
  if (lines.size() < static_cast<size_t>(layout.lastLine)) {
    if (error) *error = ShortFileError(layout, lines.size());
    return std::nullopt;
  }
  CallerInfo c;
  switch (dropType) {
    case 1:
      ReadDorinfo(lines, c);
      break;
    case 2:
      ReadDoorSys(lines, c);
      break;
    case 3:
      ReadInfoBbs(lines, c);
      break;
    case 4:
      ReadCallinfo(lines, c);
      break;
    case 5:
      ReadSfdoors(lines, c);
      break;
    case 6:
      ReadChainTxt(lines, c);
      break;
    case 8:
      ReadDobbs(lines, c);
      break;
    case kDoor32Type:
      ReadDoor32Sys(lines, c);
      break;
  }
  return c;
}

}  // namespace doorkit
