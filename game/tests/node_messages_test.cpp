/*
 * Exercises the message file of a node: a send appends a quoted line, a take returns the first
 * message and keeps the rest, and the take that empties the file deletes it. The text helpers are
 * checked on plain strings. Sends, takes and drops run on real files in a temporary directory, and
 * one send goes through fake file calls that refuse its first lock attempts.
 */
#include "game/node_messages.h"
#include "doorkit/testing/temp_dir.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace game {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;
using doorkit::testing::TempDir;

const FileAccess kFiles = testing::RealFiles();

TEST(NodeMessageTest, PathAndLine) {
  EXPECT_EQ(NodeMessagePath("/bbs/door/", "1"), "/bbs/door/1node.msg");
  // The slash is added only when the directory lacks one, so both spellings lead to the same
  // place.
  EXPECT_EQ(NodeMessagePath("/bbs/door", "12"), "/bbs/door/12node.msg");
  // Names the system makes are lower case, so "A" and "a" name one node.
  EXPECT_EQ(NodeMessagePath("/bbs/door/", "A"), NodeMessagePath("/bbs/door/", "a"));
  EXPECT_EQ(NodeFilePath("/bbs/door/", "Ab1", "h.flg"), "/bbs/door/ab1h.flg");
  EXPECT_EQ(BuildMessageLine("Jo Ann-Lee", "Hi there"),
            "\"JO ANN-LEE: \x1b[0;30;42m Hi there \x1b[40m\x1b[1;33m  <ENTER>\"\r\n");
  // A quote or line break would cut the line short and leave the caller's row
  // green; they are written harmlessly instead.
  EXPECT_EQ(BuildMessageLine("Al", "say \"hi\""),
            "\"AL: \x1b[0;30;42m say 'hi' \x1b[40m\x1b[1;33m  <ENTER>\"\r\n");
}

TEST(NodeMessageTest, ReadQuotedItem) {
  struct Case {
    std::string_view text, item;
  };
  // Leading blanks are skipped. A quoted item keeps its commas and ends at the closing quote; a
  // plain one ends at the first comma or line end. An unclosed quote stops at the line end, so it
  // cannot swallow the next message.
  const Case cases[] = {
      {"\"BOB: hi, there\"\r\n", "BOB: hi, there"},
      {"   \"quoted\" and more", "quoted"},
      {"plain, then more", "plain"},
      {"  plain to the end", "plain to the end"},
      {"plain\r\nnext line", "plain"},
      {"\"unclosed, runs to the line end\r\nnext", "unclosed, runs to the line end"},
      {"\"\"", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadQuotedItem(c.text), c.item) << c.text;
}

TEST(NodeMessageTest, TakesComeInTheOrderSentAndTheLastTakeDeletes) {
  TempDir dir;
  const std::string path = NodeMessagePath(dir.path, "1");
  EXPECT_EQ(TakeNodeMessage(path, kFiles), std::nullopt);
  for (const char* m : {"one, two", "three", "four"}) {
    SendNodeMessage(path, BuildMessageLine("Al", m), kFiles);
  }
  std::vector<std::string> got;
  while (auto m = TakeNodeMessage(path, kFiles)) {
    got.push_back(*m);
    // Three were sent, so the file must exist after takes 1 and 2 and be gone right after take 3,
    // before any further take finds it empty.
    EXPECT_EQ(fs::exists(path), got.size() < 3) << got.size();
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "AL: \x1b[0;30;42m one, two \x1b[40m\x1b[1;33m  <ENTER>");
  EXPECT_EQ(got[2], "AL: \x1b[0;30;42m four \x1b[40m\x1b[1;33m  <ENTER>");
}

TEST(NodeMessageTest, FilesFromElsewhere) {
  TempDir dir;
  const std::string path = dir.path + "1node.msg";
  // LF-only lines, blank lines and a last line without an end.
  Spit(path, "\n\"A: x\"\n\r\n\"B: y\"");
  // The file ends in "B: y" without a line end. The send must still begin a new line, or C would
  // share B's line and be lost behind its closing quote.
  SendNodeMessage(path, "\"C: z\"\r\n", kFiles);
  std::vector<std::string> got;
  while (auto m = TakeNodeMessage(path, kFiles)) got.push_back(*m);
  EXPECT_EQ(got, (std::vector<std::string>{"A: x", "B: y", "C: z"}));
  EXPECT_FALSE(fs::exists(path));

  Spit(path, "\r\n\r\n");  // nothing in it: taken as no message, and gone
  EXPECT_EQ(TakeNodeMessage(path, kFiles), std::nullopt);
  EXPECT_FALSE(fs::exists(path));
}

TEST(NodeMessageTest, SplitFirstMessage) {
  // Blank lines before the message are dropped with either kind of line end, and the rest keeps
  // its own line ends unchanged.
  FirstMessage m = SplitFirstMessage("\r\n\nfirst\r\nsecond\n");
  EXPECT_EQ(m.line, "first");
  EXPECT_EQ(m.rest, "second\n");
  m = SplitFirstMessage("\n\r\n");
  EXPECT_EQ(m.line, std::nullopt);
  EXPECT_EQ(m.rest, "");
}

TEST(NodeMessageTest, ALockFoundTakenIsWaitedForAndDropDeletes) {
  TempDir dir;
  const std::string path = dir.path + "1node.msg";
  std::vector<int> pauses;
  testing::FakeFileCalls calls;
  // Two refusals mean two calls of the pause function; the third attempt gets the lock and writes.
  calls.refuseLocks = 2;
  auto note = [&](int t) { pauses.push_back(t); };
  SendNodeMessage(path, "\"A: x\"\r\n", {calls, note});
  EXPECT_EQ(pauses, (std::vector<int>{0, 0}));  // asked each time, never a sleep
  EXPECT_NE(fs::file_size(path), 0u);
  SendNodeMessage(path, "\"A: y\"\r\n", kFiles);
  DropNodeMessages(path, kFiles);
  EXPECT_FALSE(fs::exists(path));
  DropNodeMessages(path, kFiles);  // none waiting: nothing to do
  EXPECT_EQ(TakeNodeMessage(path, kFiles), std::nullopt);
}

}  // namespace
}  // namespace game
