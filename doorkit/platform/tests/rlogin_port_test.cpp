// The caller's line after an rlogin handshake, over a scripted line.
#include "doorkit/platform/rlogin_port.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/testing/fakes.h"

namespace doorkit {
namespace {

using testing::FakePort;
using namespace std::string_literals;

// The s suffix keeps the zero bytes, where a plain C string would end at the first one. After FF
// FF s s come 16-bit numbers, high byte first: 00 18 is 24 rows, 00 50 is 80 columns, then 02 80
// and 01 e0 are 640 and 480.
const std::string kWindow = "\xff\xffss\x00\x18\x00\x50\x02\x80\x01\xe0"s;  // 24 x 80

TEST(RloginPortTest, WindowMessagesAreNotKeysAndEveryOtherBytePasses) {
  struct Case {
    const char* what;
    std::string in, keys;
  };
  // Every input ends with a byte that settles whether a message has begun, so nothing can still be
  // held back when the keys are compared.
  const Case cases[] = {
      {"plain keys", "ab\r", "ab\r"},
      {"a window message between keys", "a" + kWindow + "b", "ab"},
      {"two in a row", kWindow + kWindow + "x", "x"},
      {"an FF that starts no message",
       "\xff"
       "a\xff\xff"
       "b\xff\xffs!",
       "\xff"
       "a\xff\xff"
       "b\xff\xffs!"},
      {"FF FF FF then a message", "\xff" + kWindow, "\xff"},
      {"the bytes above 127 of code page 437", "\x80\xb0\xfe", "\x80\xb0\xfe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fed at once and byte by byte: a message split across reads is still one.
    for (bool split : {false, true}) {
      auto fake = std::make_unique<FakePort>();
      // The port takes ownership of the fake, so the raw pointer is taken before the move; it
      // stays usable as long as port lives.
      FakePort* line = fake.get();
      RloginPort port(std::move(fake));
      port.Open(2);
      std::string got;
      if (split) {
        for (char b : c.in) {
          line->Type(std::string(1, b));
          while (port.DataWaiting()) got += static_cast<char>(port.Read());
        }
      } else {
        line->Type(c.in);
        while (port.DataWaiting()) got += static_cast<char>(port.Read());
      }
      EXPECT_EQ(got, c.keys) << (split ? "byte by byte" : "at once");
    }
  }
}

TEST(RloginPortTest, KeepsTheWindowSizeAndSendsUnchanged) {
  auto fake = std::make_unique<FakePort>();
  FakePort* line = fake.get();
  RloginPort port(std::move(fake));
  port.Open(2);
  line->Type(kWindow);
  EXPECT_FALSE(port.DataWaiting());
  EXPECT_EQ(port.Rows(), 24);
  EXPECT_EQ(port.Columns(), 80);
  // An FF going out is neither doubled nor escaped: the line gets the same five bytes.
  port.Send("\xff\x1b[2J");
  EXPECT_EQ(line->TakeOutput(), "\xff\x1b[2J");
}

}  // namespace
}  // namespace doorkit
