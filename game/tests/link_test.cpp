/*
 * Runs ldd on the probe, a program linked with the whole game library, and fails if ncurses or
 * tinfo is listed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace game {
namespace {

TEST(GameLibrary, LinksNoTerminalCode) {
  const std::string probe = std::string(QUINTARA_BINARY_DIR) + "/game/game_link_check";
  // With no probe, ldd would print no libraries and both searches below would pass.
  ASSERT_TRUE(std::filesystem::exists(probe)) << "the whole-library link failed";
  std::string out;
  FILE* p = popen(("ldd " + probe).c_str(), "r");
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  EXPECT_EQ(out.find("ncurses"), std::string::npos) << out;
  EXPECT_EQ(out.find("tinfo"), std::string::npos) << out;
}

}  // namespace
}  // namespace game
