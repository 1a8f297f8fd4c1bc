// Drop files as the BBS packages write them, and what a caller of theirs checks
// on his screen: his name, his minutes, ANSI colour, a line that carries keys.
#pragma once

#include <string>

#include "tests/e2e/pty_support.h"

namespace e2e {

// DOOR32.SYS's eleven lines.
struct Door32Sys {
  std::string comm = "2", handle = "-1", baud = "38400", bbs = "BBS", record = "1", real = "",
              alias = "", security = "20", minutes = "60", emulation = "1", node = "1";
  std::string eol = "\r\n";
  std::string Text() const;
};

// quintara.dat with one two-player game whose turn is `caller`'s, so that the
// game screen shows his name and his minutes.
void WriteGameFor(const DoorDir& dir, const std::string& caller);

// Through the opening screen and the menu into game 1: the caller's name in the
// game's player list, his minutes left at row 20, ANSI colour on the screen.
void ExpectCallerPlays(PtyTerminal& caller, const std::string& name, int minutes);

}  // namespace e2e
