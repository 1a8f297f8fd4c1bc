// What the kit knows of a door program it starts: each program's main.cpp
// defines its own description and hands it to RunDoorProgram.
#pragma once

#include <string_view>

namespace doorkit {

enum class StartScreen {
  kAsLeft,   // as the program before left it: a call handed over goes on on its screen
  kCleared,  // a fresh screen, and the status line names the caller "of" his location
};

struct DoorProgram {
  std::string_view name;        // "quintara": the usage line, the watch list, fault messages
  std::string_view statusText;  // the status line (message 24) before the multitasker's name
  bool needsAnsi = false;       // a caller without ANSI is told so and leaves at Enter
  StartScreen start = StartScreen::kAsLeft;
  // --help's lines for options the program answers itself, before RunDoorProgram
  // (each "  --word   what it does\n"); empty when it has none.
  std::string_view ownOptionsHelp = {};
};

}  // namespace doorkit
