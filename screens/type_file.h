// ANSI screens kept in files (bulletins, Zeldrik's record), typed to the caller.
#pragma once

#include <string>

#include "doorkit/door.h"

namespace screens {

// Clears the screen and types a text file line by line without a header, each of
// its clears homing the cursor, with the page prompt where the window is full; a
// missing or unreadable file types nothing.
void TypeFile(doorkit::Door& door, const std::string& path);

}  // namespace screens
