// The members file, the handshake and the refused addresses, without a socket.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "doorkit/testing/temp_dir.h"
#include "game/testing/real_files.h"
#include "hub/failures.h"
#include "hub/handshake.h"
#include "hub/members.h"

namespace hub {
namespace {

using doorkit::testing::Spit;
using doorkit::testing::TempDir;
using namespace std::string_literals;

// The sample mixes line endings, repeated blanks, an empty line, a trailing comment and a key with
// a colon, then checks membership by address for both lines.
TEST(MembersTest, ParsesMembersAndTheirNetworks) {
  std::string error;
  auto members = ParseMembers(
      "# tag key minutes addresses port\r\n"
      "ZEPH  s3cr:t 45 192.0.2.7,2001:db8::/32   7001\n"
      "\n"
      "orion k 60 10.1.0.0/16 # no port\n",
      error);
  ASSERT_TRUE(members) << error;
  ASSERT_EQ(members->size(), 2u);
  const Member& z = (*members)[0];
  EXPECT_EQ(z.key, "s3cr:t");
  EXPECT_EQ(z.minutes, 45);
  EXPECT_EQ(z.port, 7001);
  EXPECT_EQ((*members)[1].port, 0);
  // Comparing pointers shows that the result is the element of the vector itself, not a copy.
  EXPECT_EQ(FindMember(*members, "Orion"), &(*members)[1]);  // tags ignore case
  EXPECT_EQ(FindMember(*members, "ORIO"), nullptr);

  struct Case {
    const char* address;
    bool zeph, orion;
  };
  const Case cases[] = {
      {"192.0.2.7", true, false},        {"192.0.2.8", false, false},
      {"::ffff:192.0.2.7", true, false}, {"2001:db8:1::5", true, false},
      {"2001:db9::1", false, false},     {"10.1.255.255", false, true},
      {"10.2.0.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto a = ParseAddress(c.address);
    ASSERT_TRUE(a);
    bool inZeph = false, inOrion = false;
    // One matching network is enough, as in the hub front.
    for (const Network& n : z.from) inZeph = inZeph || Contains(n, *a);
    for (const Network& n : (*members)[1].from) inOrion = inOrion || Contains(n, *a);
    EXPECT_EQ(inZeph, c.zeph);
    EXPECT_EQ(inOrion, c.orion);
  }
}

TEST(MembersTest, RefusesLinesThatAreNoMember) {
  // Each text breaks one rule, in this order: a missing field, a tag too short, too long or with a
  // dash, zero minutes, an IPv4 prefix over 32, a host name, a port over 65535, a sixth word, and
  // a tag repeated in other case.
  for (const char* line :
       {"ZEPH key 60", "Z key 60 127.0.0.1", "TOOLONG7 key 60 127.0.0.1", "ZE-PH key 60 127.0.0.1",
        "ZEPH key 0 127.0.0.1", "ZEPH key 60 127.0.0.1/33", "ZEPH key 60 example.org",
        "ZEPH key 60 127.0.0.1 70000", "ZEPH key 60 127.0.0.1 1 extra",
        "ZEPH k 60 ::1\nzeph k 60 ::1"}) {
    SCOPED_TRACE(line);
    std::string error;
    EXPECT_FALSE(ParseMembers(line, error));
    EXPECT_NE(error.find("line "), std::string::npos);
  }
}

TEST(MembersTest, TheFileIsReadOnlyWhenNobodyElseMayReadIt) {
  TempDir dir;
  const std::string path = dir.path + "members";
  Spit(path, "ZEPH verysecret 60 127.0.0.1\n");
  std::vector<Member> members;
  std::string error;
  // Group read, others read, and group read and write: any one bit for group or others is enough
  // to refuse the file.
  for (mode_t mode : {0640, 0604, 0660}) {
    ::chmod(path.c_str(), mode);
    EXPECT_FALSE(LoadMembers(path, members, error)) << mode;
    EXPECT_NE(error.find("chmod 600"), std::string::npos);
    // The message may end up in a log, so it must not contain the key.
    EXPECT_EQ(error.find("verysecret"), std::string::npos);
  }
  ::chmod(path.c_str(), 0600);
  // The same content now loads, so the mode alone caused the refusals above.
  EXPECT_TRUE(LoadMembers(path, members, error)) << error;
  EXPECT_EQ(members.size(), 1u);
}

TEST(MembersTest, KeysEqualOnlyWhenEveryByteIs) {
  EXPECT_TRUE(KeysEqual("abc", "abc"));
  EXPECT_FALSE(KeysEqual("abc", "abd"));
  EXPECT_FALSE(KeysEqual("abc", "abcd"));
  EXPECT_FALSE(KeysEqual("", "a"));
  // The s suffix keeps the NUL in the string, making it four bytes against three; only the length
  // tells them apart.
  EXPECT_FALSE(KeysEqual("abc\0"s, "abc"));
}

TEST(HandshakeTest, ReadsTheFourFieldsAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    HandshakeState state;
  };
  // The strings need the s suffix, as a plain literal would end at its first NUL. The last case is
  // 513 bytes with no second NUL: at that length a missing end is malformed, no longer incomplete.
  const Case cases[] = {
      {"\0ann\0ZEPH:k\0ansi/38400\0"s, HandshakeState::kComplete},
      {"\0ann\0[ZEPH]ann\0\0"s, HandshakeState::kComplete},  // no terminal type
      {"\0ann\0ZEPH:k\0ansi"s, HandshakeState::kIncomplete},
      {""s, HandshakeState::kIncomplete},
      {"ann\0"s, HandshakeState::kMalformed},                     // no leading NUL
      {"\0\0ZEPH:k\0ansi\0"s, HandshakeState::kMalformed},        // no caller name
      {"\0ann\0\0ansi\0"s, HandshakeState::kMalformed},           // no server user
      {"\0a\x1bn\0ZEPH:k\0ansi\0"s, HandshakeState::kMalformed},  // control bytes
      {"\0ann\0ZEPH:k\0ansi\0x"s, HandshakeState::kMalformed},    // more after the end
      {"\0"s + std::string(kMostHandshakeBytes, 'a'), HandshakeState::kMalformed},
  };
  for (const Case& c : cases) {
    // Prints the NULs and control bytes in readable form when a case fails.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Handshake h;
    EXPECT_EQ(ReadHandshake(c.bytes, h), c.state);
  }
  Handshake h;
  // A space inside the caller's name is kept, and the terminal field still has its speed.
  ASSERT_EQ(ReadHandshake("\0Ann Other\0ZEPH:k\0xterm/9600\0"s, h), HandshakeState::kComplete);
  EXPECT_EQ(h.clientUser, "Ann Other");
  EXPECT_EQ(h.terminal, "xterm/9600");
}

TEST(HandshakeTest, ServerUserNamesTheMember) {
  auto keyed = ClaimOf("ZEPH:a:b");
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->tag, "ZEPH");
  // An optional equals a plain value only when it holds one, so this also checks that a key is
  // present.
  EXPECT_EQ(keyed->key, "a:b");
  auto bracket = ClaimOf("[ZEPH]Ann Other");
  ASSERT_TRUE(bracket);
  EXPECT_EQ(bracket->tag, "ZEPH");
  EXPECT_FALSE(bracket->key);
  // No colon, an empty tag before the colon, an empty tag in brackets, and a bracket that is not
  // closed.
  for (const char* bad : {"ZEPH", ":key", "[]ann", "[ZEPH ann"}) EXPECT_FALSE(ClaimOf(bad)) << bad;
}

TEST(HandshakeTest, TerminalTypeChoosesTheCharacterSet) {
  // Covers the cut at the slash, the folding of capitals, and "utf" found anywhere in the type; an
  // empty type falls back to "auto".
  const std::pair<const char*, const char*> cases[] = {
      {"ansi-bbs/38400", "cp437"},      {"ANSI", "cp437"}, {"syncterm", "cp437"},
      {"xterm-256color/38400", "auto"}, {"", "auto"},      {"linux", "auto"},
      {"xterm-utf8", "utf8"},
  };
  for (auto [terminal, charset] : cases)
    EXPECT_EQ(CharsetForTerminal(terminal), charset) << terminal;
}

// Times are passed in, so the minute is tested without waiting.
TEST(FailureLogTest, FiveFailuresInAMinuteRefuseTheAddressForTheNext) {
  TempDir dir;
  FailureLog log(dir.path + "hubfail.dat", game::testing::RealFiles());
  const int64_t t = 1'000'000;
  EXPECT_FALSE(log.Blocked("192.0.2.1", t));  // no file yet
  // Four failures, at t to t + 3, are one short of the limit.
  for (int i = 0; i < 4; ++i) log.Count("192.0.2.1", t + i);
  EXPECT_FALSE(log.Blocked("192.0.2.1", t + 4));
  // The fifth falls within a minute of the first and starts the block, which runs from this
  // failure: from t + 10 through t + 69.
  log.Count("192.0.2.1", t + 10);
  EXPECT_TRUE(log.Blocked("192.0.2.1", t + 11));
  EXPECT_FALSE(log.Blocked("192.0.2.2", t + 11));  // others are not
  EXPECT_TRUE(log.Blocked("192.0.2.1", t + 69));
  EXPECT_FALSE(log.Blocked("192.0.2.1", t + 70));  // a minute after the fifth

  // Failures spread wider than a minute never add up to five.
  for (int i = 0; i < 10; ++i) log.Count("192.0.2.3", t + 100 + i * 20);
  // Failures 20 seconds apart put at most four into any 60 seconds, for instance at 0, 20, 40 and
  // 60.
  EXPECT_FALSE(log.Blocked("192.0.2.3", t + 300));
}

}  // namespace
}  // namespace hub
