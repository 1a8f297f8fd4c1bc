// The names of the files the programs keep in the door's directory. The nodes
// and the programs meet only through these files, so each name is written once.
#pragma once

namespace game {

// Shared by every node: the games, who is on line, the scores.
inline constexpr char kGameFileName[] = "quintara.dat";
inline constexpr char kWhoFileName[] = "who.on";
inline constexpr char kScoreFileName[] = "quintara.sco";
inline constexpr char kFameFileName[] = "hofsco.dat";
// The score screens written beside the sysop's bulletins.
inline constexpr char kWinsScreenFileName[] = "1.ans";
inline constexpr char kFameScreenFileName[] = "2.ans";

// Shipped with the system and only read.
inline constexpr char kBoardDataFileName[] = "board1.dat";
// Installed by the sysop.
inline constexpr char kInstructionsFileName[] = "quintara.ins";
// Re-created at every start of QUINTARA.
inline constexpr char kStartDateFileName[] = "quintara.lst";

// Zeldrik's record and the screen that shows it.
inline constexpr char kZeldrikRecordFileName[] = "pcwin.sco";
inline constexpr char kZeldrikScreenFileName[] = "zeldrik.ans";

// Per-node files: the node's identifier followed by these.
inline constexpr char kNodeMessageSuffix[] = "node.msg";
inline constexpr char kReturnFlagSuffix[] = "h.flg";

}  // namespace game
