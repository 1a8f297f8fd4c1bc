/*
 * Checks FEXIST, the two resolvers that ignore case, and ProgramDir against real files. Each
 * TEST_F gets a new directory under /tmp from SetUp, and TearDown removes it with its contents, so
 * no test sees another's files. The ProgramDir test relies on the test program being named
 * doorkit_base_tests.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "doorkit/base/fexist.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quintara_fexist_XXXXXX";
    // mkdtemp writes the final name into the array, so pattern must be writable and is read only
    // after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the file is complete when Touch
  // returns.
  void Touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }
  std::string dir_;
};

TEST_F(TempDir, FexistCountsFilesAndLinksToFilesOnly) {
  Touch("door.sys");
  fs::create_directory(dir_ + "sub");
  fs::create_symlink(dir_ + "door.sys", dir_ + "link");
  // FEXIST follows links, and "gone" is never created, so this link counts as no file.
  fs::create_symlink(dir_ + "gone", dir_ + "dangling");
  EXPECT_TRUE(FEXIST(dir_ + "door.sys"));
  EXPECT_TRUE(FEXIST(dir_ + "link"));
  EXPECT_FALSE(FEXIST(dir_ + "sub"));
  EXPECT_FALSE(FEXIST(dir_ + "dangling"));
  EXPECT_FALSE(FEXIST(dir_ + "missing"));
  EXPECT_FALSE(FEXIST(""));
}

TEST_F(TempDir, NamesResolveIgnoringCaseWithTheExactNameFirst) {
  Touch("door.sys");
  Touch("Dorinfo1.def");
  // The two spellings are separate files only on a case-sensitive file system, which this test
  // needs.
  Touch("dorinfo1.def");
  fs::create_directory(dir_ + "Nodes");
  fs::create_directory(dir_ + "Nodes/Two");
  Touch("Nodes/Two/CHAIN.TXT");

  EXPECT_EQ(ResolveCaseInsensitive(dir_, "DOOR.SYS"), dir_ + "door.sys");
  EXPECT_EQ(ResolveCaseInsensitive(dir_, "door.sys"), dir_ + "door.sys");
  // Both spellings exist: the one written wins.
  EXPECT_EQ(ResolveCaseInsensitive(dir_, "Dorinfo1.def"), dir_ + "Dorinfo1.def");
  // Neither entry matches exactly, so byte order decides, and 'D' (68) comes before 'd' (100).
  EXPECT_EQ(ResolveCaseInsensitive(dir_, "DORINFO1.DEF"), dir_ + "Dorinfo1.def");
  // Nothing matches: the name as written.
  EXPECT_EQ(ResolveCaseInsensitive(dir_, "INFO.BBS"), dir_ + "INFO.BBS");
  // A directory without the trailing slash.
  std::string bare = dir_.substr(0, dir_.size() - 1);
  EXPECT_EQ(ResolveCaseInsensitive(bare, "DOOR.SYS"), dir_ + "door.sys");

  EXPECT_EQ(ResolvePathCaseInsensitive(dir_ + "nodes/two/chain.txt"), dir_ + "Nodes/Two/CHAIN.TXT");
  // "NODES" is found as "Nodes", but "three" has no match; from there on the parts are kept as
  // written.
  EXPECT_EQ(ResolvePathCaseInsensitive(dir_ + "NODES/three/chain.txt"),
            dir_ + "Nodes/three/chain.txt");
  EXPECT_EQ(ResolvePathCaseInsensitive(dir_ + "door.sys"), dir_ + "door.sys");
}

TEST(ProgramDir, IsTheDirectoryOfTheRunningProgram) {
  std::string dir = ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(FEXIST(dir + "doorkit_base_tests"));
}

}  // namespace
}  // namespace doorkit
