#include "screens/game_screen.h"

#include <string>
#include <string_view>

#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "screens/ansi_art.h"

namespace screens {

namespace {

using art::Picture;

using doorkit::Colour;
using enum doorkit::Colour;

constexpr uint8_t kHLine = 0xC4, kLowerHalf = 0xDC, kUpperHalf = 0xDF, kFullBlock = 0xDB;

// The three positions of the board that are not cells, as label positions.
constexpr std::array<LabelPosition, 3> kHoles = {{{8, 28}, {11, 22}, {11, 34}}};

// Line directions met at one character of the honeycomb.
enum : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

uint8_t BoxChar(uint8_t lines) {
  switch (lines) {
    case kLeft | kRight:
      return 0xC4;
    case kUp | kDown:
      return 0xB3;
    case kDown | kRight:
      return 0xDA;
    case kDown | kLeft:
      return 0xBF;
    case kUp | kRight:
      return 0xC0;
    case kUp | kLeft:
      return 0xD9;
    case kUp | kDown | kRight:
      return 0xC3;
    case kUp | kDown | kLeft:
      return 0xB4;
    case kLeft | kRight | kDown:
      return 0xC2;
    case kLeft | kRight | kUp:
      return 0xC1;
    default:
      return 0xC5;
  }
}

std::string Label(int cell) {
  std::string s = cell < 10 ? " " + std::to_string(cell) : std::to_string(cell);
  return s + " ";
}

// Every cell (and hole) is a box seven columns wide and three rows high around its
// label; boxes of one column share their top and bottom edges, and neighbouring
// columns share their side edges, half a box out of step, like a honeycomb.
void DrawHoneycomb(Picture& pic) {
  std::array<std::array<uint8_t, Picture::kCols + 2>, Picture::kRows + 2> lines{};
  std::array<std::array<bool, Picture::kCols + 2>, Picture::kRows + 2> hole{};
  auto box = [&](LabelPosition p) {
    int left = p.col - 2, right = p.col + 4, top = p.row - 1, bottom = p.row + 1;
    for (int x = left; x <= right; ++x) {
      for (int y : {top, bottom}) {
        if (x > left) lines[y][x] |= kLeft;
        if (x < right) lines[y][x] |= kRight;
      }
    }
    for (int y = top; y <= bottom; ++y) {
      for (int x : {left, right}) {
        if (y > top) lines[y][x] |= kUp;
        if (y < bottom) lines[y][x] |= kDown;
      }
    }
  };
  const auto& cells = CellLabelPositions();
  for (int n = 1; n <= game::kCellCount; ++n) box(cells[n]);
  for (LabelPosition h : kHoles) {
    box(h);
    for (int x = h.col - 1; x <= h.col + 3; ++x) hole[h.row][x] = true;
  }
  for (int y = 1; y <= Picture::kRows; ++y)
    for (int x = 1; x <= Picture::kCols; ++x)
      if (lines[y][x] != 0) pic.Put(y, x, BoxChar(lines[y][x]), kBlack, kWhite);

  for (int n = 1; n <= game::kCellCount; ++n) {
    LabelPosition p = cells[n];
    pic.Put(p.row, p.col - 1, ' ', kBlack, kWhite);
    pic.Text(p.row, p.col, Label(n), kDarkGrey, kWhite);
    pic.Put(p.row, p.col + 3, ' ', kBlack, kWhite);
  }
  // A hole is a window through the board: half blocks round off its top and
  // bottom, its middle stays black.
  for (LabelPosition h : kHoles) {
    for (int x = h.col - 1; x <= h.col + 3; ++x) {
      pic.Put(h.row - 1, x, kLowerHalf, kBlack, kWhite);
      pic.Put(h.row + 1, x, kUpperHalf, kBlack, kWhite);
    }
  }

  // The light comes from the upper right: shadow on the left side and under the
  // lower edges.
  Picture board = pic;
  for (int y = 1; y <= Picture::kRows; ++y) {
    for (int x = 1; x <= 57; ++x) {
      if (board.IsSet(y, x) || hole[y][x]) continue;
      if (board.IsSet(y, x + 1)) {
        pic.Put(y, x, kFullBlock, kDarkGrey, kBlack);
      } else if (board.IsSet(y - 1, x) || board.IsSet(y - 1, x + 1)) {
        pic.Put(y, x, kUpperHalf, kDarkGrey, kBlack);
      }
    }
  }
}

void DrawStars(Picture& pic) {
  struct Star {
    int row, col;
    Colour colour;
  };
  static constexpr Star kStars[] = {
      {2, 4, kDarkGrey},     {3, 10, kDarkGrey},   {2, 15, kLightRed},  {4, 3, kDarkGrey},
      {1, 38, kDarkGrey},    {1, 52, kBrightBlue}, {2, 46, kDarkGrey},  {3, 55, kDarkGrey},
      {17, 3, kDarkGrey},    {18, 9, kLightRed},   {19, 15, kDarkGrey}, {18, 50, kDarkGrey},
      {17, 55, kBrightBlue}, {19, 42, kDarkGrey},
  };
  for (const Star& s : kStars)
    if (!pic.IsSet(s.row, s.col)) pic.Put(s.row, s.col, '.', s.colour, kBlack);
}

void DrawPanels(Picture& pic) {
  pic.Text(1, 1, "GAME NO.    ", kYellow, kBlue);

  // Command panel with its title, lower edge and shadow.
  std::string title =
      " " + std::string(5, char(kHLine)) + " M E N U " + std::string(5, char(kHLine)) + " ";
  pic.Text(1, 59, title, kYellow, kRed);
  static constexpr std::string_view kCommands[] = {"T)ake Turn", "S)end Message", "R)edraw Screen",
                                                   "W)ho's Playing", "Q)uit to BBS"};
  for (int i = 0; i < 5; ++i) {
    int row = 2 + i;
    pic.Text(row, 59, std::string(21, ' '), kCyan, kBlue);
    pic.Put(row, 62, '(', kCyan, kBlue);
    pic.Put(row, 63, static_cast<uint8_t>(kCommands[i][0]), kBrightWhite, kBlue);
    pic.Text(row, 64, kCommands[i].substr(1), kCyan, kBlue);
    pic.Put(row, 58, kFullBlock, kDarkGrey, kBlack);
  }
  pic.Text(7, 59, std::string(21, char(kLowerHalf)), kRed, kBlue);
  pic.Put(7, 58, kFullBlock, kDarkGrey, kBlack);
  pic.Text(8, 58, std::string(21, char(kUpperHalf)), kDarkGrey, kBlack);

  // Player panel: colour patches for the counts, names beside them.
  pic.Text(9, 66, "PLAYERS", kYellow, kBlack);
  pic.Text(10, 59, "   ", kWhite, kBlue);
  pic.Text(12, 59, "   ", kWhite, kRed);
  pic.Text(14, 59, "   ", kWhite, kGreen);

  pic.Text(16, 63, "Current Player", kYellow, kBlack);
  pic.Text(17, 59, std::string(21, ' '), kWhite, kBlue);
  pic.Put(17, 58, kFullBlock, kDarkGrey, kBlack);
  pic.Text(18, 58, std::string(21, char(kUpperHalf)), kDarkGrey, kBlack);

  pic.Text(20, 1, "Time Left:", kLightRed, kBlack);
}

// Rows 21-23, the message box, whose middle row stays free for prompts.
void DrawMessageBox(Picture& pic) {
  pic.Put(21, 1, 0xC9, kBrightBlue, kBlack);
  pic.Text(21, 2, std::string(73, '\xcd'), kBrightBlue, kBlack);
  pic.Put(21, 75, 0xBB, kBrightBlue, kBlack);
  pic.Put(22, 1, 0xBA, kBrightBlue, kBlack);
  pic.Put(22, 75, 0xBA, kBrightBlue, kBlack);
  pic.Put(23, 1, 0xC8, kBrightBlue, kBlack);
  pic.Text(23, 2, std::string(73, '\xcd'), kBrightBlue, kBlack);
  pic.Put(23, 75, 0xBC, kBrightBlue, kBlack);
}

std::array<std::string, 24> BuildFrameLines() {
  Picture pic;
  DrawHoneycomb(pic);
  DrawStars(pic);
  DrawPanels(pic);
  DrawMessageBox(pic);
  std::array<std::string, 24> lines;
  // ClearScreen leaves white on black; the first line turns wrapping on and
  // clears in black.
  art::ColourState state;
  auto rows = art::EncodeRows(pic, 1, Picture::kRows, state);
  for (int row = 1; row <= Picture::kRows; ++row) lines[row] = rows[row];
  lines[1] = "\x1b[?7h\x1b[40m\x1b[2J" + lines[1];
  lines[23] += "\x1b[0m";
  return lines;
}

// Record texts come from a shared file: a control byte in one must not reach
// the caller's terminal as a command.
std::string Shown(std::string_view text) { return doorkit::CleanText(text); }

int LeadingBlanks(int length) {
  int room = 20 - length;
  if (room <= 0) return 0;
  int half = room / 2;
  // An exact half goes to the even neighbour.
  if (room % 2 != 0 && half % 2 != 0) ++half;
  return half;
}

// The order in which the cells are written: the corners early, so that a
// caller watching a slow line sees the position take shape.
constexpr std::array<int, game::kCellCount> kCellOrder = {
    1,  2,  3,  4,  5,  6,  7,  16, 24, 50, 54, 58, 8,  9,  10, 11, 12, 13, 14, 15,
    17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
    38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 55, 56, 57};

}  // namespace

const std::array<LabelPosition, game::kCellCount + 1>& CellLabelPositions() {
  static constexpr std::array<LabelPosition, game::kCellCount + 1> kPositions = {{
      {0, 0},   {2, 28},  {3, 22},  {4, 28},  {3, 34},  {4, 16}, {5, 22},  {6, 28},  {5, 34},
      {4, 40},  {5, 10},  {6, 16},  {7, 22},  {7, 34},  {6, 40}, {5, 46},  {6, 4},   {7, 10},
      {8, 16},  {9, 22},  {10, 28}, {9, 34},  {8, 40},  {7, 46}, {6, 52},  {8, 4},   {9, 10},
      {10, 16}, {12, 28}, {10, 40}, {9, 46},  {8, 52},  {10, 4}, {11, 10}, {12, 16}, {13, 22},
      {14, 28}, {13, 34}, {12, 40}, {11, 46}, {10, 52}, {12, 4}, {13, 10}, {14, 16}, {15, 22},
      {16, 28}, {15, 34}, {14, 40}, {13, 46}, {12, 52}, {14, 4}, {15, 10}, {16, 16}, {17, 22},
      {18, 28}, {17, 34}, {16, 40}, {15, 46}, {14, 52},
  }};
  return kPositions;
}

std::pair<Colour, Colour> CellColours(int value) {
  switch (value) {
    case game::kPlayer1:
      return {kBrightWhite, kBlue};
    case game::kPlayer2:
      return {kBrightWhite, kRed};
    case game::kPlayer3:
      return {kBrightWhite, kGreen};
    case game::kNearMark:
      return {kYellow, kWhite};
    case game::kFarMark:
      return {kBrightWhite, kWhite};
    default:
      return {kDarkGrey, kWhite};
  }
}

const std::array<std::string, 24>& GameFrameLines() {
  static const std::array<std::string, 24> lines = BuildFrameLines();
  return lines;
}

void DrawGameFrame(doorkit::Door& door) {
  const auto& lines = GameFrameLines();
  door.ClearScreen();
  for (int row = 1; row <= 23; ++row) {
    door.GotoXY(row, 1);
    door.PrintText(lines[row]);
  }
}

void DrawBoard(doorkit::Door& door, int64_t gameNumber, const game::GameRecord& record,
               const game::BoardArray& board, bool keepFrame) {
  // The caller gets only the cells that change.
  doorkit::Redraw redraw(door);
  if (!keepFrame) DrawGameFrame(door);

  std::array<int, 4> counts{};
  for (int n = 1; n <= game::kCellCount; ++n)
    if (game::IsPiece(board[n])) ++counts[board[n]];

  static constexpr std::array<int, 4> kPanelRow = {0, 10, 12, 14};
  static constexpr std::array<Colour, 4> kPlayerColour = {kBlack, kBlue, kRed, kGreen};
  for (int p = game::kPlayer1; p <= game::kPlayer3; ++p) {
    door.GotoXY(kPanelRow[p], 60);
    door.SetColor(kBrightWhite, kPlayerColour[p]);
    door.PrintText("  ");
    door.GotoXY(kPanelRow[p], 60);
    door.PrintText(doorkit::NumText(counts[p]));
  }

  door.GotoXY(1, 9);
  door.SetColor(kBrightCyan, kBlue);
  door.PrintText(gameNumber < 0 ? std::to_string(gameNumber) : " " + std::to_string(gameNumber));

  const std::string* names[] = {nullptr, &record.player1, &record.player2, &record.player3};
  for (int p = game::kPlayer1; p <= game::kPlayer3; ++p) {
    door.GotoXY(kPanelRow[p], 63);
    door.SetColor(kBrightCyan, kBlack);
    door.PrintText(Shown(game::Trimmed(*names[p])));
  }

  door.GotoXY(20, 35);
  door.SetColor(kYellow, kBlack);
  door.PrintText(std::string(45, ' '));
  door.GotoXY(20, 35);
  door.PrintText("Last Move: " + Shown(game::Trimmed(record.lastMove)));

  std::string turn = Shown(game::Trimmed(record.turnName));
  if (turn.size() > 20) turn.resize(20);
  door.GotoXY(17, 59);
  door.SetColor(kBrightWhite, kBlue);
  door.PrintText(std::string(18, ' '));
  door.GotoXY(17, 59);
  door.PrintText(std::string(LeadingBlanks(static_cast<int>(turn.size())), ' ') + turn);

  door.GotoXY(20, 12);
  door.SetColor(kBrightCyan, kBlack);
  door.PrintText(doorkit::NumText(door.TimeLeft()));

  const auto& positions = CellLabelPositions();
  for (int n : kCellOrder) {
    auto [fg, bg] = CellColours(board[n]);
    door.GotoXY(positions[n].row, positions[n].col);
    door.SetColor(fg, bg);
    door.PrintText(Label(n));
  }
}

}  // namespace screens
