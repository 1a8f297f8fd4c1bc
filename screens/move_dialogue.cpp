/*
 * Runs the typed half of a move on one row of the screen: it asks for a piece, marks that piece's
 * targets on the caller's board, then asks for a target until one is valid or the player quits.
 * AskMove drives this, using the clear and say helpers for its refusals and the caller's callback
 * to show changed marks. The marks on the board carry the choice of piece over to the target
 * check, so they are cleared on quitting and kept when a move is returned.
 */
#include "screens/move_dialogue.h"

#include <string>

#include "doorkit/idioms.h"
#include "doorkit/numbers.h"

namespace screens {

using doorkit::Colour;

namespace {

constexpr int kMessageRow = 22;
constexpr int kMessageCol = 2;
constexpr int kMessageWidth = 73;
constexpr Colour kPromptColour = Colour::kBrightCyan;
constexpr Colour kRefusalColour = Colour::kYellow;
constexpr Colour kFieldFg = Colour::kBlack, kFieldBg = Colour::kWhite;
// Two characters hold the highest cell number, 58. With a two-digit piece the target prompt takes
// 64 columns, so prompt and field stay inside the 73 of the message line.
constexpr int kFieldLength = 2;

// The answer, with the prompt still on the message line.
std::string AskOnMessageLine(doorkit::Door& door, const std::string& prompt) {
  std::string typed;
  door.GotoXY(kMessageRow, kMessageCol);
  door.SetColor(kPromptColour, Colour::kBlack);
  door.InputLine(prompt, typed, kFieldFg, kFieldBg, kFieldLength);
  return typed;
}

}  // namespace

void ClearMessageLine(doorkit::Door& door) {
  doorkit::WriteAt(door, kMessageRow, kMessageCol, Colour::kYellow, Colour::kBlack,
                   std::string(kMessageWidth, ' '));
}

void SayOnMessageLine(doorkit::Door& door, Colour fg, std::string_view text) {
  doorkit::WriteAt(door, kMessageRow, kMessageCol, fg, Colour::kBlack, text);
}

void NotYourTurn(doorkit::Door& door) {
  ClearMessageLine(door);
  SayOnMessageLine(door, Colour::kBrightWhite,
                   "Sorry, it's not your turn. Please wait or try another game. "
                   "\x1b[1;36mPRESS ENTER");
  door.WaitKey();
}

const char* ColourName(int player) {
  switch (player) {
    case 1:
      return "Blue";
    case 2:
      return "Red";
    case 3:
      return "Green";
    default:
      return "";
  }
}

std::optional<game::Move> AskMove(doorkit::Door& door, const game::Rules& rules,
                                  game::BoardArray& board, int player,
                                  const std::function<void()>& redraw,
                                  std::optional<doorkit::Redraw>* afterMove) {
  const std::string pieceText =
      AskOnMessageLine(door, std::string(" MOVE WHICH PIECE ? \x1b[0;36m(You are ") +
                                 ColourName(player) + ". 1 thru 58, 0 = Quit) \x1b[1;36m> ");
  ClearMessageLine(door);
  const int32_t piece = doorkit::ReadNumber(pieceText);
  if (piece == 0) {
    game::Rules::ClearTargets(board);
    redraw();
    return std::nullopt;
  }
  // The range is checked before ValidPiece, which is asked about real cells only. Nothing has been
  // marked at this point, so neither refusal needs to clear targets or redraw.
  if (piece < 1 || piece > game::kCellCount) {
    SayOnMessageLine(door, kRefusalColour, "INVALID SELECTION, TRY AGAIN");
    door.DelayTicks(18);
    return std::nullopt;
  }
  if (!game::Rules::ValidPiece(board, piece, player)) {
    SayOnMessageLine(door, kRefusalColour, "NOT YOUR PIECE, TRY AGAIN");
    door.DelayTicks(36);
    return std::nullopt;
  }
  rules.MarkTargets(board, piece);
  redraw();

  for (;;) {
    if (afterMove) afterMove->emplace(door, doorkit::Redraw::kAtEnter);
    const int32_t target = doorkit::ReadNumber(AskOnMessageLine(
        door, " MOVE PIECE " + pieceText +
                  " TO: \x1b[0;36m(Valid moves in yellow or white. 0 = Quit) \x1b[1;36m> "));
    // A move's prompt stays for the redraw after the move to clear with the rest.
    if (game::Rules::ValidTarget(board, target)) return game::Move{piece, target};
    // Ends the redraw begun at Enter, so that the refusal is written outside it; the next round
    // begins a new one. Zero is tested only after ValidTarget, so quitting relies on ValidTarget
    // refusing it.
    if (afterMove) afterMove->reset();
    ClearMessageLine(door);
    if (target == 0) {
      game::Rules::ClearTargets(board);
      redraw();
      return std::nullopt;
    }
    SayOnMessageLine(door, kRefusalColour, "Sorry, invalid move!, TRY AGAIN");
    door.DelayTicks(36);
    ClearMessageLine(door);
  }
}

}  // namespace screens
