// The application file's name and its safety on disk.
#include <gtest/gtest.h>

#include <string>

#include "orbinet/application.h"
#include "orbinet/orbinet.h"
#include "orbinet/tests/terminal_support.h"

namespace orbinet {
namespace {

TEST(Application, FileNameFromTheLastName) {
  struct Case {
    std::string lastName;
    ApplicationType type;
    std::string name;
  } cases[] = {
      {"Li", ApplicationType::kNetwork, "Li.obn"},
      {"X", ApplicationType::kNetwork, "NONAME.obn"},
      {"", ApplicationType::kLeague, "NONAME.tlv"},
      {"Abcdefghij", ApplicationType::kBoth, "Abcdefgh.app"},
      {"O'Brien-Smythe", ApplicationType::kBoth, "O'Brien-.app"},
  };
  for (const Case& c : cases) {
    Application app;
    app.type = c.type;
    app.answers[kLastName] = c.lastName;
    EXPECT_EQ(FileName(app), c.name) << c.lastName;
  }
}

TEST(Application, NamesOnDiskStayInTheDirectory) {
  EXPECT_EQ(DiskFileName("../../et.obn"), ".._.._et.obn");
  EXPECT_EQ(DiskFileName("M\x81ller.obn"), "M\xc3\xbcller.obn");  // code page 437 u-umlaut
}

TEST(Application, NoControlByteReachesTheFile) {
  Application app;
  app.type = ApplicationType::kNetwork;
  app.answers[0] = std::string(
      "Bad\x1b[2J\x07"
      "Board\r\n");
  const std::string text = ApplicationText(app);
  EXPECT_NE(text.find("     BBS NAME.............: Bad [2J Board  \r\n"), std::string::npos);
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 32 || u == '\r' || u == '\n') << int(u);
  }
}

TEST(Application, SaveFailsWithAReasonAndLeavesNothing) {
  orbinet_test::TempDir dir;
  EXPECT_EQ(SaveFile(dir.Of("missing"), "a.obn", "x\r\n"),
            std::optional<std::string>("No such file or directory"));
  EXPECT_EQ(SaveFile(dir.Path(), "a.obn", "x\r\n"), std::nullopt);
  EXPECT_EQ(dir.Read("a.obn"), "x\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.obn"});
}

TEST(Application, AnswersFitBetweenTheLabels) {
  // Every answer ends before the next label on its row, or at the box's edge.
  const std::vector<FormField>& f = FormFields();
  ASSERT_EQ(f.size(), 20u);
  EXPECT_EQ(f[0].width, 22);   // BBS Name: 18-39, Sysop: from 41
  EXPECT_EQ(f[15].width, 9);   // Desired Hub (if known): 65-73
  EXPECT_EQ(f[17].width, 21);  // City: 14-34, State: from 36
  EXPECT_EQ(f[18].width, 5);   // State: 43-47, Zip Code: from 49
  EXPECT_EQ(f[16].width, 50);  // Street Address: alone on its row
}

}  // namespace
}  // namespace orbinet
