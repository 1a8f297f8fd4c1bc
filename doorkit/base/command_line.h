// --help, --version and the usage line, the same in every program.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace doorkit {

inline constexpr std::string_view kQuintaraVersion = "1.0";

struct ProgramInfo {
  std::string_view name;      // "qntmaint"
  std::string_view synopsis;  // what follows the name on the usage line
  std::string_view help;      // --help's text after the usage line
  // The program's own options ("--caller=stdio"): true when `word` is one of them
  // with a good value. Null: the program has none.
  bool (*ownOption)(std::string_view word) = nullptr;
};

// True for "--anything" and "-x"; false for "-", "--" and numbers ("-3").
bool LooksLikeOption(std::string_view word);

// Looks at the words before the first one that is not an option: --help and
// --version answer on `out` and give exit code 0; an option that is neither
// those nor the program's own gives the usage line on `err` and exit code 2.
// Nothing: the program runs.
std::optional<int> AnswerStandardOptions(int argc, const char* const* argv, const ProgramInfo& info,
                                         std::FILE* out = stdout, std::FILE* err = stderr);

// "Usage: <name> <synopsis>".
void PrintUsage(const ProgramInfo& info, std::FILE* to);

}  // namespace doorkit
