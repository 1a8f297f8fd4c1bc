#include "screens/ansi_art.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace screens::art {

namespace {

using doorkit::kFirstBright;

constexpr uint8_t kFullBlock = 0xDB;
constexpr int kWhite = doorkit::ColourNumber(doorkit::Colour::kWhite);
constexpr int kBlack = doorkit::ColourNumber(doorkit::Colour::kBlack);
// ANSI colour digit of each PC colour 0-7.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

std::string Sequence(const std::vector<std::string>& params) {
  if (params.empty()) return {};
  std::string out = "\x1b[";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ';';
    out += params[i];
  }
  out += 'm';
  return out;
}

std::string Fg(int colour) { return std::string{'3', kAnsiDigit[colour % kFirstBright]}; }
std::string Bg(int colour) { return std::string{'4', kAnsiDigit[colour % kFirstBright]}; }

}  // namespace

void Picture::Put(int row, int col, uint8_t ch, doorkit::Colour fg, doorkit::Colour bg) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  ArtCell& c = cells_[row - 1][col - 1];
  c.set = true;
  c.ch = ch;
  c.fg = ch == ' ' ? kAny : doorkit::ColourNumber(fg);
  c.bg = ch == kFullBlock ? kAny : doorkit::ColourNumber(bg);
}

void Picture::Text(int row, int col, std::string_view text, doorkit::Colour fg,
                   doorkit::Colour bg) {
  for (char ch : text) Put(row, col++, static_cast<uint8_t>(ch), fg, bg);
}

bool Picture::IsSet(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return false;
  return At(row, col).set;
}

std::string ColourChange(ColourState& state, int fg, int bg) {
  // Without a reset: possible unless the foreground must lose its brightness,
  // which only ESC[0m can do.
  std::string plain;
  bool plainOk = fg == kAny || !(state.fg >= kFirstBright && fg < kFirstBright);
  if (plainOk) {
    std::vector<std::string> p;
    if (fg != kAny) {
      if (fg >= kFirstBright && state.fg < kFirstBright) p.push_back("1");
      if (fg % kFirstBright != state.fg % kFirstBright) p.push_back(Fg(fg));
    }
    if (bg != kAny && bg != state.bg) p.push_back(Bg(bg));
    plain = Sequence(p);
  }
  // With a reset to white on black first.
  std::vector<std::string> r{"0"};
  int resetFg = fg == kAny ? kWhite : fg;
  int resetBg = bg == kAny ? kBlack : bg;
  if (resetFg >= kFirstBright) r.push_back("1");
  if (resetFg % kFirstBright != kWhite) r.push_back(Fg(resetFg));
  if (resetBg != kBlack) r.push_back(Bg(resetBg));
  std::string reset = Sequence(r);

  if (plainOk && plain.size() <= reset.size()) {
    if (fg != kAny) state.fg = fg;
    if (bg != kAny) state.bg = bg;
    return plain;
  }
  state.fg = resetFg;
  state.bg = resetBg;
  return reset;
}

namespace {

// A line may be sent in several sweeps, each writing one group of cells and then
// going back with ESC[nD: a dim and a bright group, or one colour and the rest,
// cost fewer colour changes (and no ESC[0m between bright and dim characters)
// than one sweep that alternates between them.
using Group = std::function<bool(const ArtCell&)>;

bool Bright(const ArtCell& c) { return c.fg != kAny && c.fg >= kFirstBright; }

std::string Move(char dir, int n) {
  return n == 1 ? std::string("\x1b[") + dir : "\x1b[" + std::to_string(n) + dir;
}

// Sends one sweep from `col`. Cells of a later sweep may be overwritten with
// anything; cells already written and unset cells may not, except that an unset
// cell may take a blank on a black background.
std::string Sweep(const Picture& pic, int row, const Group& group, const Group& later,
                  ColourState& state, int& col) {
  auto mine = [&](int x) { return pic.IsSet(row, x) && group(pic.At(row, x)); };
  std::string out;
  int first = 0, last = 0;
  for (int x = 1; x <= Picture::kCols; ++x) {
    if (mine(x)) {
      if (first == 0) first = x;
      last = x;
    }
  }
  if (first == 0) return out;
  if (first < col) {
    out += Move('D', col - first);
    col = first;
  }
  while (col <= last) {
    if (mine(col)) {
      const ArtCell& cell = pic.At(row, col);
      out += ColourChange(state, cell.fg, cell.bg);
      out += static_cast<char>(cell.ch);
      ++col;
      continue;
    }
    int n = 0;
    bool blanksOk = true;
    while (col + n <= last && !mine(col + n)) {
      const ArtCell& c = pic.At(row, col + n);
      blanksOk = blanksOk && (c.set ? later(c) : state.bg == kBlack);
      ++n;
    }
    if (blanksOk && n <= 3) {
      out.append(static_cast<size_t>(n), ' ');
    } else {
      out += Move('C', n);
    }
    col += n;
  }
  return out;
}

struct Candidate {
  std::string line;
  ColourState end;
};

std::vector<std::vector<Group>> SweepOrders(const Picture& picture, int row) {
  std::vector<std::vector<Group>> orders;
  orders.push_back({[](const ArtCell&) { return true; }});
  std::vector<Group> splits;
  // Dim / bright on white / bright on anything else.
  Group dim = [](const ArtCell& c) { return !Bright(c); };
  Group brightOnWhite = [](const ArtCell& c) { return Bright(c) && c.bg == kWhite; };
  Group brightElse = [](const ArtCell& c) { return Bright(c) && c.bg != kWhite; };
  std::vector<Group> three = {dim, brightOnWhite, brightElse};
  int perm[] = {0, 1, 2};
  do {
    orders.push_back({three[perm[0]], three[perm[1]], three[perm[2]]});
  } while (std::next_permutation(std::begin(perm), std::end(perm)));
  for (const Group& g : three) splits.push_back(g);
  // One foreground colour against the rest.
  std::array<bool, 16> seen{};
  for (int col = 1; col <= Picture::kCols; ++col) {
    const ArtCell& c = picture.At(row, col);
    if (c.set && c.fg != kAny) seen[c.fg] = true;
  }
  for (int fg = 0; fg < 16; ++fg)
    if (seen[fg]) splits.push_back([fg](const ArtCell& c) { return c.fg == fg; });
  for (const Group& g : splits) {
    Group rest = [g](const ArtCell& c) { return !g(c); };
    orders.push_back({g, rest});
    orders.push_back({rest, g});
  }
  return orders;
}

std::vector<Candidate> Candidates(const Picture& picture, int row, ColourState start) {
  std::vector<Candidate> out;
  for (const auto& order : SweepOrders(picture, row)) {
    ColourState s = start;
    int col = 1;
    std::string line;
    for (size_t i = 0; i < order.size(); ++i) {
      Group later = [&order, i](const ArtCell& c) {
        for (size_t j = i + 1; j < order.size(); ++j)
          if (order[j](c)) return true;
        return false;
      };
      line += Sweep(picture, row, order[i], later, s, col);
    }
    out.push_back({std::move(line), s});
  }
  return out;
}

}  // namespace

std::string EncodeRow(const Picture& picture, int row, ColourState& state) {
  auto candidates = Candidates(picture, row, state);
  const Candidate* best = &candidates[0];
  for (const Candidate& c : candidates)
    if (c.line.size() < best->line.size()) best = &c;
  state = best->end;
  return best->line;
}

std::array<std::string, Picture::kRows + 1> EncodeRows(const Picture& picture, int first, int last,
                                                       ColourState& state) {
  // The colour a row ends in decides what the next one costs, so the choice is
  // made over all rows at once: for every colour state reachable at the end of
  // a row, the shortest set of lines that gets there.
  struct Path {
    size_t bytes = 0;
    std::array<std::string, Picture::kRows + 1> lines;
  };
  std::map<ColourState, Path> paths{{state, Path{}}};
  for (int row = first; row <= last; ++row) {
    std::map<ColourState, Path> next;
    for (const auto& [start, path] : paths) {
      for (Candidate& c : Candidates(picture, row, start)) {
        size_t bytes = path.bytes + c.line.size();
        auto it = next.find(c.end);
        if (it != next.end() && it->second.bytes <= bytes) continue;
        Path p = path;
        p.bytes = bytes;
        p.lines[row] = std::move(c.line);
        next[c.end] = std::move(p);
      }
    }
    paths = std::move(next);
  }
  auto best = paths.begin();
  for (auto it = paths.begin(); it != paths.end(); ++it)
    if (it->second.bytes < best->second.bytes) best = it;
  state = best->first;
  return best->second.lines;
}

}  // namespace screens::art
