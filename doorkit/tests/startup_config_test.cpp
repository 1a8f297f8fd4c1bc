/*
 * Checks how the configuration text becomes start-up settings. ParseConfig cuts it into twelve
 * items, takes an IRQ number off the drop file item and names the first faulty item.
 * DecideDropType then tells the kind of drop file from the resulting path. The last tests hold the
 * sample configuration in the source tree to the same rules.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/startup.h"

namespace doorkit {
namespace {

TEST(ParseConfig, ItemsEndAtLinesAndCommasWithQuotesKeepingCommas) {
  // The twelve items in order, with blanks around them and mixed line ends. The comma inside the
  // quotes must not end an item, or each item after it would move up by one.
  ConfigItems c = ParseConfig(
      "  N1\r\n"
      "/bbs/node1/door.sys\r\n"
      "x, \"y, still y\" , z\n"  // items 3-5 on one line
      "\"/bbs/bull/wins, ansi.ans\"\r\n"
      "/bbs/bull/wins.asc   \n"
      "/bbs/bull/fame.ans\n"
      "/bbs/bull/fame.asc\n"
      "20\n"
      " 7.5\n"
      "  15");  // last line without an end
  EXPECT_EQ(c.nodeId, "N1");
  // The path is kept twice, as written and in capitals. DecideDropType is given the one in
  // capitals, the form its own table uses.
  EXPECT_EQ(c.dropFileAsWritten, "/bbs/node1/door.sys");
  EXPECT_EQ(c.dropFilePath, "/BBS/NODE1/DOOR.SYS");
  EXPECT_EQ(c.irqOverride, 0);
  EXPECT_EQ(c.unused3, "x");
  EXPECT_EQ(c.unused4, "y, still y");
  EXPECT_EQ(c.unused5, "z");
  EXPECT_EQ(c.winsBulletinAnsi, "/bbs/bull/wins, ansi.ans");
  EXPECT_EQ(c.winsBulletinAscii, "/bbs/bull/wins.asc");
  EXPECT_EQ(c.fameBulletinAnsi, "/bbs/bull/fame.ans");
  EXPECT_EQ(c.fameBulletinAscii, "/bbs/bull/fame.asc");
  EXPECT_EQ(c.gamesPerPerson, 20);  // the cut to 15 is start-up's
  EXPECT_EQ(c.forfeitDays, 8);      // 7.5 to the even neighbour
  EXPECT_EQ(c.fameWins, 15);
}

TEST(ParseConfig, ShortFileAndEmptyLinesLeaveItemsEmpty) {
  // Items two and three are empty and the rest are not there at all. Both read as empty text, or
  // as 0 for a number.
  ConfigItems c = ParseConfig("2\n\n\n");
  EXPECT_EQ(c.nodeId, "2");
  EXPECT_EQ(c.dropFilePath, "");  // local mode
  EXPECT_EQ(c.winsBulletinAnsi, "");
  EXPECT_EQ(c.fameWins, 0);
  EXPECT_EQ(ParseConfig("").nodeId, "");
}

// Rounds halves to the even neighbour and stops at the 16-bit limits instead of wrapping: "99999"
// gives 32767.
TEST(DecimalValue, ReadsLeadingNumberRoundedAndHeldTo16Bits) {
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {
      {"12", 12},       {"  12abc", 12},    {"-3", -3},    {"2.5", 2}, {"3.5", 4},
      {"2.6", 3},       {".7", 1},          {"abc", 0},    {"", 0},    {"-", 0},
      {"99999", 32767}, {"-99999", -32768}, {"1e3", 1000},
  };
  for (const Case& k : cases) EXPECT_EQ(DecimalValue(k.text), k.value) << k.text;
}

// The last part is cut off only when it is a number and a drop file name stands before it.
// Otherwise the whole item stays the path and the IRQ is 0.
TEST(SplitDropFileItem, IrqOnlyAfterADropFileName) {
  struct Case {
    const char* item;
    const char* path;
    int16_t irq;
  } cases[] = {
      {"C:\\BBS\\DOOR.SYS/7", "C:\\BBS\\DOOR.SYS", 7},
      {"/bbs/node1/DOOR.SYS/5", "/bbs/node1/DOOR.SYS", 5},
      {"/bbs/node1/dorinfo1.def/4.6", "/bbs/node1/dorinfo1.def", 5},
      {"/bbs/node1/callinfo.bbs/3", "/bbs/node1/callinfo.bbs", 3},
      {"/bbs/node1/door.sys", "/bbs/node1/door.sys", 0},
      {"/bbs/5/door.sys", "/bbs/5/door.sys", 0},  // a directory named 5
      {"/bbs/door.sys/x", "/bbs/door.sys/x", 0},
      {"/bbs/door.sys/", "/bbs/door.sys/", 0},
      {"/bbs/nodes/7", "/bbs/nodes/7", 0},  // no drop file before the number
  };
  for (const Case& k : cases) {
    std::string path;
    // Starts at a value no case expects, so a 0 in the result must have been written by the call.
    int16_t irq = -1;
    SplitDropFileItem(k.item, path, irq);
    EXPECT_EQ(path, k.path) << k.item;
    EXPECT_EQ(irq, k.irq) << k.item;
  }
  ConfigItems c = ParseConfig("1\nC:\\BBS\\door.sys/7\n");
  EXPECT_EQ(c.dropFilePath, "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(c.irqOverride, 7);
}

// A name can match several rows: CALLINFO.BBS also ends in INFO.BBS, type 3, but the later row
// makes it 4. The name begins after the last slash, backslash or drive colon, and -1 means that no
// row matched.
TEST(DecideDropType, TheFileNameAloneDecidesAndItsLastMatchingRowWins) {
  struct Case {
    const char* path;
    int16_t type;
  } cases[] = {
      {"/BBS/DORINFO1.DEF", 1},
      {"C:\\BBS\\DOOR.SYS", 2},
      {"/BBS/INFO.BBS", 3},
      {"/BBS/INFO.BBS.OLD", -1},  // INFO.BBS only at the end
      {"/BBS/CALLINFO.BBS", 4},
      {"C:\\SFDOORS.DAT", 5},
      {"/BBS/NODE1SF.DAT", 5},  // "SF" and ".DAT" anywhere in the name
      {"/BBS/CHAIN.TXT", 6},
      {"/BBS/PCBOARD.SYS", 7},
      {"/BBS/DORINFO1PCBOARD.SYS", 7},
      // Directories say nothing: a temporary one may be named anything.
      {"/TMP/SF/USERS.DAT", -1},
      {"/TMP/STARTUP-ASFX1Q/DOOR.SYS", 2},
      {"/BBS/DORINFO/PCBOARD.SYS", 7},
      {"C:\\PCBOARD\\DOOR.SYS", 2},
      {"C:DOOR.SYS", 2},
      {"/BBS/DOBBS.BAT", 8},
      {"/BBS/USERS.DAT", -1},
      {"", -1},
  };
  for (const Case& k : cases) EXPECT_EQ(DecideDropType(k.path), k.type) << k.path;
}

// Reads a file of the source tree whole, in binary so that line ends stay as they are. A file that
// cannot be opened gives empty text, which the checks on its contents then fail.
std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The sample that the install lays out is whole, and points where the README
// installs the door.
TEST(ParseConfig, TheInstalledSampleIsWholeAndMatchesTheReadme) {
  const std::string sample = SourceFile("lobby/quintara.cfg");
  const ConfigItems c = ParseConfig(sample);
  EXPECT_EQ(c.faultyItem, 0);
  EXPECT_GT(DecideDropType(c.dropFilePath), 0) << c.dropFilePath;
  const std::string prefix = "/opt/bbs/doors/quintara";
  // The line end belongs to the search, so a longer path that merely begins with the prefix does
  // not count.
  EXPECT_NE(SourceFile("README.md").find("--prefix " + prefix + "\n"), std::string::npos);
  for (const std::string& bulletin : {c.winsBulletinAnsi, c.winsBulletinAscii,
                                      c.fameBulletinAnsi, c.fameBulletinAscii}) {
    // rfind from position 0 can match only at the start, so this asks whether the path begins with
    // the prefix.
    EXPECT_EQ(bulletin.rfind(prefix + "/", 0), 0u) << bulletin;
  }
  for (const char* layout : {"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "INFO.BBS", "CALLINFO.BBS",
                             "SFDOORS.DAT", "CHAIN.TXT", "PCBOARD.SYS", "DOBBS.BAT"}) {
    EXPECT_NE(sample.find(layout), std::string::npos) << layout;
  }
}

TEST(ParseConfig, NamesTheFirstItemTheDoorCannotRunWithout) {
  // Item 2 is empty here and that is no fault: it means local mode. In "1" below the item is
  // missing altogether, and that is reported as 2.
  const std::string whole = "1\n\nx\nx\nx\nw\nw\nf\nf\n5\n14\n10\n";
  EXPECT_EQ(ParseConfig(whole).faultyItem, 0);
  EXPECT_EQ(ParseConfig("").faultyItem, 1);
  EXPECT_EQ(ParseConfig("1").faultyItem, 2);
  EXPECT_EQ(ParseConfig("1,,x,x,x,w,w,f,f,5,14").faultyItem, 12);  // commas end items too
  // A number item needs a number: "ten" is a fault in item 12, and the empty line in the next case
  // is one in item 11.
  EXPECT_EQ(ParseConfig("1\n\nx\nx\nx\nw\nw\nf\nf\n5\n14\nten\n").faultyItem, 12);
  EXPECT_EQ(ParseConfig("1\n\nx\nx\nx\nw\nw\nf\nf\n5\n\n10\n").faultyItem, 11);
}

}  // namespace
}  // namespace doorkit
