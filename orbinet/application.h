// The application a sysop sends to the coordinators: its answers, the file's
// name and its lines.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "orbinet/network_texts.h"

namespace orbinet {

enum class ApplicationType { kNetwork, kLeague, kBoth };

// The 20 answers in the order the form asks them (0-based here: kLastName is
// the form's 4th answer).
inline constexpr int kAnswers = 20;
inline constexpr int kFirstName = 2, kLastName = 3;
using Answers = std::array<std::string, kAnswers>;

struct Application {
  ApplicationType type = ApplicationType::kBoth;
  Answers answers;
  bool allConferences = false;
  // Marks of the optional conferences in the list's order.
  std::array<bool, kOptionalConferences> conferences{};
  std::array<bool, kLeagueGames> games{};
};

std::string_view TypeText(ApplicationType type);
std::string_view Extension(ApplicationType type);  // ".obn", ".tlv", ".app"

// A last name shorter than two characters is NONAME.
std::string LastNameOrNoName(std::string_view typed);

// The first eight characters of the (NONAME-ruled) last name and the extension,
// code page 437 as the screen shows it.
std::string FileName(const Application& app);
// The same as a Linux file name: UTF-8, and a "/" (which would lead out of the
// directory) written as "_".
std::string DiskFileName(const std::string& fileName);

// The whole file, CR LF lines.
std::string ApplicationText(const Application& app);

// Writes `text` to `dir`/`name` through a temporary file in the same directory
// renamed over any old one. The reason on failure.
std::optional<std::string> SaveFile(const std::string& dir, const std::string& name,
                                    std::string_view text);

}  // namespace orbinet
