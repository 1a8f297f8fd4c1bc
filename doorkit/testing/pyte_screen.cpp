/*
 * Plays terminal output into a Python script run as a child process and reads back the screen the
 * script prints. The bytes go in through a temporary file on standard input, and the answer comes
 * back over a pipe. Each answer line becomes one row of cells until the cursor line ends the
 * screen.
 */
#include "doorkit/testing/pyte_screen.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace doorkit::testing {

bool PyteAvailable() {
  static const bool available =
      std::system((std::string(kPython) + " -c 'import pyte' >/dev/null 2>&1").c_str()) == 0;
  return available;
}

PyteScreen RunPyte(const std::string& terminalBytes, int rows) {
  const auto input =
      std::filesystem::temp_directory_path() / ("pyte_in_" + std::to_string(::getpid()) + ".txt");
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the shell opens the file.
  std::ofstream(input, std::ios::binary) << terminalBytes;
  const std::string command = std::string(kPython) +
                              " " QUINTARA_SOURCE_DIR "/doorkit/terminal/tests/pyte_screen.py " +
                              std::to_string(rows) + " < " + input.string();
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(input);

  PyteScreen screen;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("cursor ", 0) == 0) {
      std::istringstream(line.substr(7)) >> screen.row >> screen.col;
      break;
    }
    std::vector<PyteCell> row;
    std::istringstream cells(line);
    for (std::string cell; cells >> cell;) {
      // Both halves are hexadecimal: "41:1f" gives U+0041 with attribute 31.
      const size_t colon = cell.find(':');
      row.push_back({static_cast<char32_t>(std::stoul(cell.substr(0, colon), nullptr, 16)),
                     std::stoi(cell.substr(colon + 1), nullptr, 16)});
    }
    screen.cells.push_back(std::move(row));
  }
  return screen;
}

}  // namespace doorkit::testing
