// Files shown to the caller: each page and each file starts at the top, and the
// prompts stay in the door's window, above the sysop's status line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "screens/fixed_screens.h"
#include "screens/tests/screen_support.h"
#include "screens/type_file.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using testing::Render;
using testing::ScreenDoor;

class PagedScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quintara_paged_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& body) {
    std::ofstream(dir_ / name, std::ios::binary) << body;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

std::string Lines(int n) {
  std::string body;
  for (int i = 1; i <= n; ++i) body += "line " + std::to_string(i) + "\r\n";
  return body;
}

TEST_F(PagedScreensTest, TheInstructionsPromptStaysInTheWindowBelowTheText) {
  // Page 1 holds 20 lines on rows 3-22, every later page 22 on rows 1-22.
  struct {
    int lines;
    int lastRow;    // of the last line, on the last page
    int promptRow;  // of "Press Any Key to Continue"
  } cases[] = {
      {5, 7, 22}, {19, 21, 22}, {20, 22, 23}, {21, 1, 22}, {42, 22, 23}, {45, 3, 22},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lines);
    Write("quintara.ins", Lines(k.lines));
    ScreenDoor t;
    t.port->replies = {{"More Y/n? ", "\r"}, {"Press Any Key to Continue", " "}};
    ShowInstructions(*t.door, dir_.string() + "/");
    const doorkit::LocalScreen& local = t.door->Screen();
    const std::string last = "line " + std::to_string(k.lines);
    EXPECT_EQ(local.RowText(k.lastRow).substr(0, last.size() + 1), last + " ");
    EXPECT_EQ(local.RowText(k.promptRow),
              std::string(27, ' ') + "Press Any Key to Continue" + std::string(28, ' '));
    EXPECT_EQ(local.At(k.promptRow, 28).attr, 0x0E);
    // The window's bottom is 23: the rows below are the sysop's status line.
    EXPECT_LE(local.Row(), local.WinBottom());
    EXPECT_TRUE(t.port->input.empty());
  }
}

TEST_F(PagedScreensTest, EachFileTypedStartsAtTheTopOfAClearedScreen) {
  // A sysop's bulletin that neither clears nor homes, typed after another file.
  const std::string first = Write("first.ans", "\x1b[2J\x1b[1;33mFIRST\r\nmore\r\n");
  const std::string own = Write("own.ans", "\x1b[32mSYSOP'S OWN\r\n");
  ScreenDoor t;
  TypeFile(*t.door, first);
  const std::string sentFirst = t.Take();
  TypeFile(*t.door, own);
  const std::string sentOwn = t.Take();
  EXPECT_EQ(sentFirst, "\x1b[0m\x1b[2J\x1b[H\x1b[2J\x1b[H\x1b[1;33mFIRST\r\nmore\r\n");
  EXPECT_EQ(sentOwn.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << sentOwn;
  EXPECT_EQ(t.door->Screen().RowText(1).substr(0, 12), "SYSOP'S OWN ");
  EXPECT_EQ(t.door->Screen().RowText(2), std::string(80, ' '));
  // A file that is not there types nothing, not even the clear.
  TypeFile(*t.door, (dir_ / "none.ans").string());
  EXPECT_EQ(t.Take(), "");
}

TEST_F(PagedScreensTest, ALongTypedFilePagesWhereTheWindowEnds) {
  const std::string path = Write("1.ans", Lines(30));
  for (const char* answer : {"\r", "n"}) {
    SCOPED_TRACE(answer);
    ScreenDoor t;
    t.port->replies = {{"More Y/n? ", answer}};
    TypeFile(*t.door, path);
    const std::string sent = t.Take();
    const doorkit::LocalScreen screen = Render(sent);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\f'), 0);
    const size_t prompt = sent.find("More Y/n? ");
    ASSERT_NE(prompt, std::string::npos);
    // The prompt comes on row 23, under line 22: the first page as the window holds it.
    EXPECT_EQ(Render(sent.substr(0, prompt + 10)).RowText(23).substr(0, 10), "More Y/n? ");
    EXPECT_EQ(Render(sent.substr(0, prompt)).RowText(22).substr(0, 8), "line 22 ");
    if (std::string(answer) == "n") {
      EXPECT_EQ(sent.find("line 23"), std::string::npos);
      EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
    } else {
      EXPECT_EQ(screen.RowText(1).substr(0, 8), "line 23 ");
      EXPECT_EQ(screen.RowText(8).substr(0, 8), "line 30 ");
      EXPECT_EQ(screen.Row(), 9);
    }
  }
}

}  // namespace
}  // namespace screens
