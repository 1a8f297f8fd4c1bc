// An independent terminal emulator (pyte, Debian's python3-pyte) for tests that
// compare what a terminal shows with the local screen's cells.
#pragma once

#include <string>
#include <vector>

namespace doorkit::testing {

inline constexpr const char* kPython = "/usr/bin/python3";

// Whether kPython can import pyte; asked once a run.
bool PyteAvailable();

// A cell as the terminal shows it: its Unicode character and PC attribute.
struct PyteCell {
  char32_t ch = ' ';
  int attr = 7;
};

struct PyteScreen {
  std::vector<std::vector<PyteCell>> cells;  // [row - 1][col - 1], as many rows as pyte gave
  int row = 0, col = 0;                      // the cursor, 1-based; col 81 waits to wrap
};

// `terminalBytes` (UTF-8, as the terminal receives them) fed to a fresh pyte
// terminal of `rows` rows and 80 columns.
PyteScreen RunPyte(const std::string& terminalBytes, int rows);

}  // namespace doorkit::testing
