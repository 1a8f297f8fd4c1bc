// The application file, written whole or not at all.
#include "orbinet/application.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "doorkit/base/write_all.h"
#include "doorkit/platform/console.h"

namespace orbinet {

namespace {

constexpr std::string_view kCrLf = "\r\n";
const std::string kHyphens(76, '-');

// Views string literals, so a FileLine owns none of its text. The numbers in `answers` index
// Application::answers without a bounds check and must stay below kAnswers.
struct FileLine {
  std::string_view label;
  std::vector<int> answers;  // joined with `gap` between them
  std::string_view gap;
};

// The form's lines in the file's order; answers numbered from 0.
const std::vector<FileLine>& FileLines() {
  // Built on the first call and kept, so the returned reference stays valid. Each of the 20
  // answers appears once, but not in the form's order: the street, answer 16, follows the name. If
  // the form's order changes, these numbers have to change with it.
  static const std::vector<FileLine> lines = {
      {"     BBS NAME.............: ", {0}, ""},
      {"     SYSOP................: ", {1}, ""},
      {"     REAL NAME............: ", {2, 3}, " "},
      {"     STREET...............: ", {16}, ""},
      {"     CITY  STATE  ZIP.....: ", {17, 18, 19}, "  "},
      {"     HOME PHONE...........: ", {4}, ""},
      {"     BIRTHDATE............: ", {6}, ""},
      {"     BBS PHONE............: ", {5}, ""},
      {"     BBS HOURS............: ", {8}, ""},
      {"     MAXIMUM CONNECT......: ", {9}, ""},
      {"     BRAND MODEM..........: ", {10}, ""},
      {"     FIDONET ADDRESS......: ", {7}, ""},
      {"     BBS SOFTWARE.........: ", {12}, ""},
      {"     MAILER SOFTWARE......: ", {11}, ""},
      {"     OPERATING SYSTEM.....: ", {13}, ""},
      {"     APPLYING FOR HUB/NODE: ", {14}, ""},
      {"     DESIRED HUB..........: ", {15}, ""},
  };
  return lines;
}

// Only printable characters reach the file, whatever the answers hold.
std::string Clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Swaps byte for byte, so the length stays and a line break inside an answer cannot start a
    // new line of the file: "A\r\nB" becomes "A  B". Code page 437 letters from 128 up pass;
    // without the unsigned cast a signed char would make them negative and blank them.
    if (u < 32 || u == 127) c = ' ';
  }
  return out;
}

void Line(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

}  // namespace

std::string_view TypeText(ApplicationType type) {
  // With no default label a compiler can warn when an enumerator is added; kBoth leaves the switch
  // for the return below it.
  switch (type) {
    case ApplicationType::kNetwork:
      return "Orbinet NET ONLY";
    case ApplicationType::kLeague:
      return "Tolvane ONLY";
    case ApplicationType::kBoth:
      break;
  }
  return "Both Orbinet NET and Tolvane";
}

std::string_view Extension(ApplicationType type) {
  switch (type) {
    case ApplicationType::kNetwork:
      return ".obn";
    case ApplicationType::kLeague:
      return ".tlv";
    case ApplicationType::kBoth:
      break;
  }
  return ".app";
}

std::string LastNameOrNoName(std::string_view typed) {
  // Counts bytes: "" and "X" become NONAME, "Xy" stays. FileName and ApplicationText both go
  // through here, so the file's name and its REAL NAME line agree.
  return typed.size() < 2 ? std::string("NONAME") : std::string(typed);
}

std::string FileName(const Application& app) {
  // The NONAME rule comes before the cut: "Featherstone" on a network application gives
  // "Feathers.obn", "X" gives "NONAME.obn". One byte is one character in code page 437, so the cut
  // cannot split a letter.
  std::string base = LastNameOrNoName(app.answers[kLastName]).substr(0, 8);
  return base + std::string(Extension(app.type));
}

std::string DiskFileName(const std::string& fileName) {
  std::string safe = fileName;
  for (char& c : safe) {
    // Tested on the code page 437 bytes, before the conversion can turn one character into several
    // bytes.
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  return doorkit::Cp437ToUtf8(safe);
}

std::string ApplicationText(const Application& app) {
  std::string out;
  Line(out, "                       Orbinet / TOLVANE APPLICATION                ");
  Line(out, kHyphens);
  Line(out, std::string("     APPLICATION FOR......: ") + std::string(TypeText(app.type)));
  for (const FileLine& fl : FileLines()) {
    std::string text(fl.label);
    for (size_t i = 0; i < fl.answers.size(); ++i) {
      if (i > 0) text += fl.gap;
      const int n = fl.answers[i];
      // The gap is added even beside an empty answer. First name "Ann" with last name "B" reads
      // "Ann NONAME".
      text += Clean(n == kLastName ? LastNameOrNoName(app.answers[n]) : app.answers[n]);
    }
    Line(out, text);
  }
  Line(out, kHyphens);
  if (app.type != ApplicationType::kLeague) {
    Line(out, "     REQUESTED ORBINET CONFERENCES");
    if (app.allConferences) {
      // The whole feed needs no list, and the section has no closing line.
      Line(out, "     _X_ ALL ECHOES");
    } else {
      const auto& list = Conferences();
      for (int i = 0; i < kRequiredConferences + kOptionalConferences; ++i) {
        // The list starts with the required conferences, which are written without a mark. The
        // marks count from the first optional one, so entry kRequiredConferences looks at
        // conferences[0].
        if (i >= kRequiredConferences && !app.conferences[i - kRequiredConferences]) continue;
        Line(out, std::string("     _X_ ") + std::string(list[i].tag));
      }
      Line(out, kHyphens);
    }
  }
  if (app.type != ApplicationType::kNetwork) {
    Line(out, "     REQUESTED INTERBBS TOLVANE DOOR GAMES");
    for (int i = 0; i < kLeagueGames; ++i) {
      if (app.games[i]) Line(out, std::string("     _X_ ") + std::string(LeagueGames()[i]));
    }
    Line(out, kHyphens);
  }
  return out;
}

std::optional<std::string> SaveFile(const std::string& dir, const std::string& name,
                                    std::string_view text) {
  const std::string target = dir + "/" + name;
  std::string temp = dir + "/.orbinet-XXXXXX";
  // mkostemp writes the chosen name over the X's in `temp`, which the later unlink and rename rely
  // on.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  // Takes the error number by value: it is read at the call, before close and unlink can overwrite
  // errno.
  auto fail = [&](int err) -> std::optional<std::string> {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::string(std::strerror(err));
  };
  // mkstemp makes the file for its owner alone; an application is an ordinary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask can only be read by setting it, hence the two calls above. A mask of 022 gives 0666
  // & ~022 = 0644.
  if (fchmod(fd, 0666 & ~mask) != 0) return fail(errno);
  if (!doorkit::WriteAll(fd, text)) return fail(errno);
  // The data must be on the disk before the rename, or a crash could leave the final name on an
  // empty or partial file.
  if (fsync(fd) != 0) return fail(errno);
  // Does not go through `fail`, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::string(std::strerror(err));
  }
  // Up to here an old file of this name is untouched. The rename swaps it in one step, which works
  // because both names are in one directory and so normally on one file system.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::string(std::strerror(err));
  }
  return std::nullopt;
}

}  // namespace orbinet
