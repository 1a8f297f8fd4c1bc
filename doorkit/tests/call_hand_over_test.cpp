// What one door program leaves in the environment for the one it execs.
#include "doorkit/call_hand_over.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "doorkit/platform/ports.h"

namespace doorkit {
namespace {

TEST(CallHandOver, ComesBackAsItWentAndOnlyToItsOwnProcess) {
  termios t{};
  t.c_iflag = ICRNL | IXON;
  t.c_lflag = ICANON | ECHO | ISIG;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_cc[VINTR] = 3;
  t.c_cc[VERASE] = 0x7f;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  CallHandOver h{static_cast<int64_t>(getpid()), true, TermiosText(t), "a;b=1", 7};

  setenv(kHandOverVariable, EncodeHandOver(h).c_str(), 1);
  const std::optional<CallHandOver> back = TakeHandOverFromEnvironment();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->utf8, std::optional<bool>(true));
  EXPECT_EQ(back->nodeId, "a;b=1");
  EXPECT_EQ(back->presenceFd, 7);
  const std::optional<termios> settings = TermiosFromText(back->terminal);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->c_iflag, t.c_iflag);
  EXPECT_EQ(settings->c_lflag, t.c_lflag);
  EXPECT_EQ(settings->c_cflag, t.c_cflag);
  EXPECT_EQ(std::memcmp(settings->c_cc, t.c_cc, sizeof t.c_cc), 0);
  EXPECT_EQ(cfgetospeed(&*settings), B38400);
  EXPECT_EQ(std::getenv(kHandOverVariable), nullptr) << "taken once";

  // Inherited from elsewhere (the BBS's environment, another process's exec):
  // dropped, and gone from the environment all the same.
  h.pid += 1;
  for (const std::string& text :
       {EncodeHandOver(h), std::string("utf8=1;term=zz"), std::string("pid=x"),
        "pid=" + std::to_string(getpid()) + ";lock=-1", "pid=" + std::to_string(getpid()) + ";lock=3x"}) {
    setenv(kHandOverVariable, text.c_str(), 1);
    EXPECT_FALSE(TakeHandOverFromEnvironment()) << text;
    EXPECT_EQ(std::getenv(kHandOverVariable), nullptr);
  }
  EXPECT_FALSE(TermiosFromText("1.2.3"));
}

}  // namespace
}  // namespace doorkit
