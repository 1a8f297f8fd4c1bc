/*
 * Checks the byte format between a door and its watcher by encoding values, decoding them again
 * and trying damaged bytes. Frames carry a type and a payload; FrameReader collects the bytes fed
 * to it and hands out whole frames through Next, until a bad length breaks it. The payloads have
 * their own decoders, which answer nullopt to bytes they refuse.
 */
#include "doorkit/platform/watch_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace doorkit::watch {
namespace {

// Frames come out whole and in order however the bytes are cut on the way.
TEST(FrameReader, GivesWholeFramesWhateverTheCuts) {
  // Longer than 65535, so a frame length cut to 16 bits would show.
  const std::string big(70000, 'x');
  const std::string stream = EncodeFrame(FrameType::kHello, EncodeHello()) +
                             EncodeFrame(FrameType::kScreen, "") +
                             EncodeFrame(FrameType::kScreen, big) +
                             EncodeFrame(FrameType::kKey, EncodeKey({0, kScanF10, false}));
  for (size_t step : {size_t{1}, size_t{3}, size_t{4096}, stream.size()}) {
    SCOPED_TRACE(step);
    FrameReader r;
    std::vector<Frame> frames;
    for (size_t at = 0; at < stream.size(); at += step) {
      // substr shortens the last piece when fewer than step bytes remain. Next is asked until it
      // is empty, because the largest step delivers all four frames in one piece.
      r.Feed(std::string_view(stream).substr(at, step));
      while (std::optional<Frame> f = r.Next()) frames.push_back(*f);
    }
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].type, FrameType::kHello);
    EXPECT_EQ(frames[1].payload, "");
    EXPECT_EQ(frames[2].payload, big);
    EXPECT_EQ(DecodeKey(frames[3].payload), (LocalKey{0, kScanF10, false}));
    EXPECT_FALSE(r.Broken());
  }
}

TEST(FrameReader, AnOverlongLengthBreaksTheStream) {
  FrameReader r;
  // A header is one type byte and a four-byte length, lowest byte first. The length alone must
  // break the reader, before any payload arrives.
  std::string header = "\x04";
  const uint32_t length = kMaxPayload + 1;
  for (int i = 0; i < 4; ++i) header += static_cast<char>((length >> (8 * i)) & 0xff);
  r.Feed(header);
  EXPECT_EQ(r.Next(), std::nullopt);
  EXPECT_TRUE(r.Broken());
  // A broken reader does not recover: even a well-formed frame yields nothing.
  r.Feed(EncodeFrame(FrameType::kKey, EncodeKey({})));
  EXPECT_EQ(r.Next(), std::nullopt);
}

// A newer watcher's hello is read for its version, so the door can refuse it by
// name; anything else is no hello.
TEST(Hello, CarriesTheVersionAndRejectsOtherBytes) {
  EXPECT_EQ(DecodeHello(EncodeHello()), kWireVersion);
  EXPECT_EQ(DecodeHello(EncodeHello(7)), 7);
  EXPECT_EQ(DecodeHello("QNTW"), std::nullopt);
  EXPECT_EQ(DecodeHello("XXXX\x01\x00"), std::nullopt);
  EXPECT_EQ(DecodeHello(EncodeHello() + "x"), std::nullopt);
}

TEST(Welcome, RoundTripsAndAnotherVersionIsReadForItsVersionOnly) {
  Welcome w;
  w.node = "12";
  w.caller = "Ann Smith\x8e";
  w.program = "pcquin";
  w.since = 1798761600;
  const std::optional<Welcome> back = DecodeWelcome(EncodeWelcome(w));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->node, "12");
  EXPECT_EQ(back->caller, w.caller);
  EXPECT_EQ(back->program, "pcquin");
  EXPECT_EQ(back->since, w.since);
  EXPECT_EQ(DecodeWelcome(EncodeWelcome(w).substr(0, 10)), std::nullopt);
  // The size 10 is given because the text holds a zero byte. 02 00 reads as version 2, and the
  // bytes after it must not matter.
  const std::optional<Welcome> newer = DecodeWelcome(std::string("\x02\x00whatever", 10));
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->version, 2);
}

TEST(Cells, RoundTripAndRefuseABadCursorOrLength) {
  CellBuffer c;
  c.At(25, 80) = {0x10, 0x1e};
  c.At(1, 1) = {0, 0x8f};
  c.cursorRow = 24;
  c.cursorCol = 80;
  const std::optional<CellBuffer> back = DecodeCells(EncodeCells(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cells, c.cells);
  EXPECT_EQ(back->cursorRow, 24);
  EXPECT_EQ(back->cursorCol, 80);
  std::string bad = EncodeCells(c);
  // The last two bytes are the cursor's row and column; row 26 is one below the 25-row screen.
  bad[bad.size() - 2] = 26;
  EXPECT_EQ(DecodeCells(bad), std::nullopt);
  EXPECT_EQ(DecodeCells(EncodeCells(c).substr(1)), std::nullopt);
}

TEST(Key, RefusesAnythingButThreeBytes) {
  EXPECT_EQ(DecodeKey(EncodeKey({0, kScanAltH, true})), (LocalKey{0, kScanAltH, true}));
  EXPECT_EQ(DecodeKey(std::string("\0\x23", 2)), std::nullopt);
  // The third byte is a flag, so 2 is refused although the length is right.
  EXPECT_EQ(DecodeKey(std::string("\0\x23\x02", 3)), std::nullopt);
}

}  // namespace
}  // namespace doorkit::watch
