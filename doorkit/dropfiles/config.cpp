// The configuration file: twelve items, read the way the door's BASIC ancestors
// read them with INPUT #, so files written for the DOS door still work.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/base/text_lines.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/dropfiles/caller_info.h"

namespace doorkit {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The items of one line: each ends at a comma or the line's end, leading blanks
// are skipped, and a quoted item runs to its closing quote (commas included);
// whatever follows a closing quote up to the next comma is dropped.
void AppendItems(std::string_view line, std::vector<std::string>& items) {
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::string item;
    if (i < line.size() && line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) close = line.size();
      item = line.substr(i + 1, close - i - 1);
      i = close;
      size_t comma = line.find(',', i);
      i = comma == std::string_view::npos ? line.size() : comma;
    } else {
      size_t comma = line.find(',', i);
      size_t end = comma == std::string_view::npos ? line.size() : comma;
      item = line.substr(i, end - i);
      item = TrimRight(item, " \t");
      i = end;
    }
    items.push_back(std::move(item));
    if (i >= line.size()) return;
    ++i;  // the comma
  }
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// True when the last name of `upperPath` is one the drop-file layouts use.
bool NamesDropFile(std::string_view upperPath) {
  size_t slash = upperPath.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? upperPath : upperPath.substr(slash + 1);
  if (name.starts_with("DORINFO") && name.ends_with(".DEF")) return true;
  for (std::string_view layout :
       {"DOOR.SYS", "INFO.BBS", "SFDOORS.DAT", "CHAIN.TXT", "PCBOARD.SYS", "DOBBS.BAT"}) {
    if (EndsWith(name, layout)) return true;
  }
  return false;
}

// Digits with at most one decimal point and at least one digit, blanks around.
bool IsPlainNumber(std::string_view text) {
  bool digit = false, point = false;
  for (const char c : Trim(text, " \t")) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

int16_t DecimalValue(std::string_view text) {
  return static_cast<int16_t>(WholeNumber(text, number_rule::kConfig));
}

int32_t DecimalWhole(std::string_view text) {
  return static_cast<int32_t>(WholeNumber(text, number_rule::kDropFile));
}

void SplitDropFileItem(std::string_view item, std::string& path, int16_t& irq) {
  path = std::string(item);
  irq = 0;
  size_t slash = item.rfind('/');
  if (slash == std::string_view::npos) return;
  std::string_view before = item.substr(0, slash);
  std::string_view after = item.substr(slash + 1);
  if (!IsPlainNumber(after) || !NamesDropFile(Upper(before))) return;
  path = std::string(before);
  irq = DecimalValue(after);
}

std::string_view ConfigItemMeaning(int n) {
  static constexpr std::string_view kMeanings[kConfigItems] = {
      "node identifier",
      "drop file's path, empty for local mode",
      "unused",
      "unused",
      "unused",
      "current-wins bulletin, ANSI",
      "current-wins bulletin, plain",
      "hall-of-fame bulletin, ANSI",
      "hall-of-fame bulletin, plain",
      "games one caller may be in at once",
      "days after which an unplayed turn is forfeited",
      "wins that put the leader into the hall of fame",
  };
  return n >= 1 && n <= kConfigItems ? kMeanings[n - 1] : std::string_view();
}

ConfigItems ParseConfig(std::string_view text) {
  std::vector<std::string> items;
  for (std::string_view line : SplitLines(text)) {
    AppendItems(line, items);
    if (items.size() >= kConfigItems) break;
  }
  ConfigItems c;
  c.itemsRead = static_cast<int>(items.size() < kConfigItems ? items.size() : kConfigItems);
  if (items.size() < kConfigItems) {
    c.faultyItem = static_cast<int>(items.size()) + 1;
  } else {
    for (int n = 10; n <= kConfigItems && c.faultyItem == 0; ++n) {
      bool found = false;
      DecimalNumber(items[static_cast<size_t>(n - 1)], &found);
      if (!found) c.faultyItem = n;
    }
  }
  items.resize(kConfigItems);

  c.nodeId = items[0];
  SplitDropFileItem(items[1], c.dropFileAsWritten, c.irqOverride);
  c.dropFilePath = Upper(c.dropFileAsWritten);
  c.unused3 = items[2];
  c.unused4 = items[3];
  c.unused5 = items[4];
  c.winsBulletinAnsi = items[5];
  c.winsBulletinAscii = items[6];
  c.fameBulletinAnsi = items[7];
  c.fameBulletinAscii = items[8];
  c.gamesPerPerson = DecimalValue(items[9]);
  c.forfeitDays = DecimalValue(items[10]);
  c.fameWins = DecimalValue(items[11]);
  return c;
}

}  // namespace doorkit
