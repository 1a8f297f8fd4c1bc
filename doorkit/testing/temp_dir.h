// A fresh directory for one test, and whole-file reads and writes in it.
#pragma once

#include <string>
#include <string_view>

namespace doorkit::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path;  // ends in "/"
};

// The file's bytes; empty when it cannot be read.
std::string Slurp(const std::string& path);
void Spit(const std::string& path, std::string_view bytes);

}  // namespace doorkit::testing
