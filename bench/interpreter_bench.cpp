// Throughput of the local interpreter on streams like the door's screens.
#include <benchmark/benchmark.h>

#include <string>

#include "doorkit/terminal/local_screen.h"

namespace {

// A game screen in ANSI: a framed board of coloured cells, positioned rows,
// box characters and status text.
std::string AnsiScreen() {
  // The string is joined from short literals with std::string runs between them, so the frame and
  // the blank title bar arrive as plain repeated characters, which ANSI cannot shorten.
  std::string s = "\e[?7h\e[40m\e[2J\e[1;37;44m" + std::string(80, ' ') +
                  "\e[1;32H\e[1;33mQ U I N T A R A\e[0m";
  s += "\e[3;1H\e[36m\xc9" + std::string(58, '\xcd') + "\xbb";
  for (int row = 4; row <= 18; ++row) {
    s += "\e[" + std::to_string(row) + ";1H\xba";
    for (int cell = 0; cell < 9; ++cell) {
      static const char* kColours[] = {"\e[1;34m", "\e[1;31m", "\e[1;32m", "\e[0;36m"};
      // The colour moves on by one per cell and per row, so neighbouring cells differ and none can
      // share an attribute: row 4 starts at kColours[0], row 5 at kColours[1].
      s += kColours[(row + cell) % 4];
      s += " \xdb\xdb\xdb ";
      s += "\e[0;36m\xb3";
    }
    s += "\e[" + std::to_string(row) + ";59H\xba";
  }
  s += "\e[19;1H\xc8" + std::string(58, '\xcd') + "\xbc\e[0m";
  s += "\e[20;1H\e[1mBlue: \e[0m5  \e[1;31mRed: \e[0m7  \e[1;32mGreen: \e[0m3\e[K";
  s += "\e[21;1H\e[33mYour move (piece, then target): \e[1;37m12\r\n";
  s += "\e[22;1H\e[0mPress \e[1mQ\e[0m to quit, \e[1mT\e[0m to take your turn.\e[K\r\n";
  return s;
}

// The same kind of screen in AVATAR: attributes, positioning and ^Y runs.
std::string AvatarScreen() {
  // A run is ^Y, the character, then the count as one raw byte: here a space and 0x50, so 80
  // blanks cost three bytes.
  std::string s = "\x0c\x16\x01\x1f\x19 \x50";
  s += "\x16\x08\x03\x01\x16\x01\x03\xc9\x19\xcd\x3a\xbb";
  for (int row = 4; row <= 18; ++row) {
    // AVATAR takes row and column as raw bytes, not digits, hence the cast to a single char.
    s += "\x16\x08" + std::string(1, static_cast<char>(row)) + "\x01\xba";
    for (int cell = 0; cell < 9; ++cell) {
      s += "\x16\x01" + std::string(1, static_cast<char>(9 + (row + cell) % 4));
      s += " \x19\xdb\x03 \x16\x01\x03\xb3";
    }
    s += "\x16\x08" + std::string(1, static_cast<char>(row)) + "\x3b\xba";
  }
  s += "\x16\x08\x13\x01\xc8\x19\xcd\x3a\xbc";
  // The literal is split before 12 because a hex escape swallows every hex digit that follows;
  // joined, \x0712 would be read as one escape.
  s += "\x16\x08\x14\x01\x16\x01\x0fYour move: \x16\x01\x07"
       "12\x16\x07\r\n";
  s += "\x16\x19\x03-=-\x10\r\n";
  return s;
}

// Callers build the stream before the loop, so only Feed and Cells are timed. One screen serves
// all iterations: each pass after the first starts from the state the previous one left.
void Run(benchmark::State& state, const std::string& stream) {
  doorkit::LocalScreen screen(23);
  for (auto _ : state) {
    screen.Feed(stream);
    benchmark::DoNotOptimize(screen.Cells());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(stream.size()));
}

void BM_AnsiGameScreen(benchmark::State& state) { Run(state, AnsiScreen()); }
void BM_AvatarGameScreen(benchmark::State& state) { Run(state, AvatarScreen()); }
void BM_MixedScreens(benchmark::State& state) { Run(state, AnsiScreen() + AvatarScreen()); }
// Forty lines of 46 bytes, 1840 in all, with no control codes but CR and LF: a baseline for the
// escape-heavy streams.
void BM_PlainText(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "The quick brown fox jumps over the lazy dog.\r\n";
  Run(state, text);
}

BENCHMARK(BM_AnsiGameScreen);
BENCHMARK(BM_AvatarGameScreen);
BENCHMARK(BM_MixedScreens);
BENCHMARK(BM_PlainText);

}  // namespace

BENCHMARK_MAIN();
