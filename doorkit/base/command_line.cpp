/*
 * Answers --help and --version and turns away unknown options before a program starts its own
 * work. AnswerStandardOptions walks the leading words, LooksLikeOption decides where they end, and
 * PrintUsage gives help and errors the same usage line.
 */
#include "doorkit/base/command_line.h"

#include <string>

namespace doorkit {

bool LooksLikeOption(std::string_view word) {
  if (word.size() < 2 || word[0] != '-' || word == "--") return false;
  const char c = word[1];
  return !(c >= '0' && c <= '9') && c != '.';
}

void PrintUsage(const ProgramInfo& info, std::FILE* to) {
  // The texts are string_views, which need not end in a zero byte, so each is printed with an
  // explicit length.
  std::fprintf(to, "Usage: %.*s%s%.*s\n", static_cast<int>(info.name.size()), info.name.data(),
               info.synopsis.empty() ? "" : " ", static_cast<int>(info.synopsis.size()),
               info.synopsis.data());
}

std::optional<int> AnswerStandardOptions(int argc, const char* const* argv, const ProgramInfo& info,
                                         std::FILE* out, std::FILE* err) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view word = argv[i];
    if (!LooksLikeOption(word)) break;
    if (word == "--help" || word == "-h") {
      PrintUsage(info, out);
      std::fprintf(out, "%.*s", static_cast<int>(info.help.size()), info.help.data());
      return 0;
    }
    if (word == "--version") {
      std::fprintf(out, "%.*s (Quintara) %.*s\n", static_cast<int>(info.name.size()),
                   info.name.data(), static_cast<int>(kQuintaraVersion.size()),
                   kQuintaraVersion.data());
      return 0;
    }
    // A word the program accepts as its own is passed over and the walk goes on, so
    // "--caller=stdio --help" still prints the help.
    if (info.ownOption == nullptr || !info.ownOption(word)) {
      std::fprintf(err, "%.*s: unknown option %.*s. ", static_cast<int>(info.name.size()),
                   info.name.data(), static_cast<int>(word.size()), word.data());
      PrintUsage(info, err);
      return 2;
    }
  }
  return std::nullopt;
}

}  // namespace doorkit
