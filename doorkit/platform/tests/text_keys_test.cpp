#include <string>

#include <gtest/gtest.h>

#include "doorkit/platform/console.h"
#include "doorkit/platform/key_decoder.h"

namespace doorkit {
namespace {

TEST(Cp437, ShowsThePcGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t code;
  } cases[] = {
      {0x00, U' '},      {'A', U'A'},       {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBF, U'\u2510'},
      {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'},
      {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.code) << int(c.byte);
  EXPECT_EQ(Cp437ToUtf8("A\x82\xDB\xC4"), "A\xC3\xA9\xE2\x96\x88\xE2\x94\x80");
}

TEST(Cp437, UpperHalfIsDistinctAndTypesBackToItsByte) {
  // A slip in the table shows as two bytes with one glyph.
  for (int b = 0x80; b <= 0xFF; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  // Glyphs of control bytes never type as control bytes.
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);
}

// Feeds text as characters arriving together, then asks for every key.
std::vector<LocalKey> Decode(const std::u32string& input, bool metaBytes = false) {
  KeyDecoder decoder(metaBytes);
  for (char32_t c : input) decoder.Char(c, 1000);
  std::vector<LocalKey> keys;
  while (auto key = decoder.Next(1000)) keys.push_back(*key);
  // Whatever waits for the window to close.
  while (auto key = decoder.Next(2000)) keys.push_back(*key);
  return keys;
}

LocalKey Ch(uint8_t c) { return {c, 0, false}; }
LocalKey Ext(uint8_t scan) { return {0, scan, false}; }
LocalKey Alt(uint8_t scan) { return {0, scan, true}; }

TEST(KeyDecoder, TerminalSequencesBecomeBiosKeys) {
  struct Case {
    std::u32string input;
    std::vector<LocalKey> keys;
  } cases[] = {
      {U"a", {Ch('a')}},
      {U"\r", {Ch('\r')}},
      {U"\n", {Ch('\r')}},
      {U"\x7f", {Ch(8)}},
      {U"\x08", {Ch(8)}},
      {U"\x1b", {Ch(27)}},
      {U"\u00e9\u2500", {Ch(0x82), Ch(0xC4)}},
      {U"\u20ac", {}},  // no code page 437 form: dropped
      {U"\x1b[A\x1b[B\x1b[D\x1b[C", {Ext(72), Ext(80), Ext(75), Ext(77)}},
      {U"\x1bOP\x1bOQ\x1bOS", {Ext(59), Ext(60), Ext(62)}},
      {U"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {Ext(59), Ext(63), Ext(64), Ext(68)}},
      {U"\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},  // Linux console
      {U"\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)}},
      {U"\x1b[H\x1b[F\x1bOH", {Ext(71), Ext(79), Ext(71)}},
      {U"\x1b[1;5A", {Ext(72)}},  // Ctrl-Up reads as Up
      {U"\x1b[1;3P\x1b[21;3~", {Alt(104), Alt(113)}},
      {U"\x1bh\x1bH\x1bj\x1b"
       "c\x1br\x1bx",
       {Alt(35), Alt(35), Alt(36), Alt(46), Alt(19), Alt(45)}},
      {U"\x1bq\x1bp\x1b"
       "a\x1bl\x1bz\x1bm",
       {Alt(16), Alt(25), Alt(30), Alt(38), Alt(44), Alt(50)}},
      {U"\x1b-\x1b=", {Alt(130), Alt(131)}},
      {U"\x1b\x1b[A", {Ch(27), Ext(72)}},
      {U"\x1b[99~x", {Ch('x')}},  // unknown sequence dropped
      {U"\x1b[1;2;3;4;5;6;7;8;9;0A"
       "b",
       {Ch('b')}},     // overlong sequence dropped
      {U"\x1b!", {}},  // Alt with no scan code
  };
  for (const Case& c : cases) {
    std::vector<LocalKey> got = Decode(c.input);
    ASSERT_EQ(got.size(), c.keys.size()) << "case " << &c - cases;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], c.keys[i]) << "case " << &c - cases << " key " << i << ": ch "
                                   << int(got[i].ch) << " scan " << int(got[i].scan);
    }
  }
}

TEST(KeyDecoder, EscapeAloneWaitsOutTheWindowAndASlowKeyIsNoAlt) {
  KeyDecoder decoder;
  decoder.Char(27, 1000);
  EXPECT_EQ(decoder.Next(1000), std::nullopt);
  EXPECT_EQ(decoder.Next(1000 + KeyDecoder::kEscWindowMillis), std::nullopt);
  EXPECT_EQ(decoder.Next(1001 + KeyDecoder::kEscWindowMillis), Ch(27));

  // ESC, then H typed by hand a moment later: two keys, no Alt-H.
  decoder.Char(27, 5000);
  decoder.Char('h', 5200);
  EXPECT_EQ(decoder.Next(5200), Ch(27));
  EXPECT_EQ(decoder.Next(5200), Ch('h'));
  EXPECT_EQ(decoder.Next(5200), std::nullopt);

  // A sequence that stops halfway is dropped, and what follows late is a key.
  decoder.Char(27, 9000);
  decoder.Char('[', 9001);
  decoder.Char('A', 9100);
  EXPECT_EQ(decoder.Next(9100), Ch('A'));
}

TEST(KeyDecoder, KeysTheTerminalLibraryDecodedAndMetaBytes) {
  KeyDecoder decoder;
  decoder.Named(NamedKey::kF1, 0);
  decoder.Named(NamedKey::kF10, 0);
  decoder.Named(NamedKey::kEnter, 0);
  decoder.Named(NamedKey::kBackspace, 0);
  decoder.Named(NamedKey::kDelete, 0);
  decoder.Char(27, 0);
  decoder.Named(NamedKey::kF2, 1);  // Alt-F2
  decoder.Named(NamedKey::kPageDown, 1);
  EXPECT_EQ(decoder.Next(1), Ext(59));
  EXPECT_EQ(decoder.Next(1), Ext(68));
  EXPECT_EQ(decoder.Next(1), Ch('\r'));
  EXPECT_EQ(decoder.Next(1), Ch(8));
  EXPECT_EQ(decoder.Next(1), Ext(83));
  EXPECT_EQ(decoder.Next(1), Alt(105));
  EXPECT_EQ(decoder.Next(1), Ext(81));

  // Without UTF-8 a terminal may send Alt as the eighth bit.
  EXPECT_EQ(Decode(U"\u00e8\u00ea", true), (std::vector<LocalKey>{Alt(35), Alt(36)}));
}

}  // namespace
}  // namespace doorkit
