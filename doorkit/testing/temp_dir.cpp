#include "doorkit/testing/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "doorkit/base/text_pieces.h"

namespace doorkit::testing {

TempDir::TempDir() {
  // The drop-file layout is chosen from the whole path, so the random part must
  // not spell "SF" (SFDOORS.DAT's mark): a test's users.dat would read as one.
  for (;;) {
    char pattern[] = "/tmp/quintara_test.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    if (Upper(pattern).find("SF") == std::string::npos) {
      path = std::string(pattern) + "/";
      return;
    }
    ::rmdir(pattern);
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace doorkit::testing
