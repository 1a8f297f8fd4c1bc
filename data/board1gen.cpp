// board1gen OUTPUT: writes board1.dat, the neighbour lists derived from the board
// geometry, for the build to install beside the programs.
#include <cstdio>
#include <exception>

#include "game/board.h"
#include "game/shared_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: board1gen OUTPUT\n");
    return 2;
  }
  try {
    game::ReplaceFileAtomically(argv[1], game::GenerateNeighbourFile(), game::RealFileCalls());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "board1gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
