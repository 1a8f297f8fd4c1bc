// Two door programs of the tests' own, one of each kind the kit starts.
#pragma once

#include "doorkit/door_program.h"

namespace doorkit::testing {

// The one callers meet first: ANSI only, a fresh screen.
inline constexpr DoorProgram kFrontDoor{
    "frontdoor", " Front Door 1.0   [F1]=Exit   [F2]=Hang Up                           ", true,
    StartScreen::kCleared};
// The one a call is handed to: anyone, on the screen the call had.
inline constexpr DoorProgram kSideDoor{
    "sidedoor", " Side Door 1.0   [F1]=Exit   [F2]=Hang Up                            ", false,
    StartScreen::kAsLeft};

}  // namespace doorkit::testing
