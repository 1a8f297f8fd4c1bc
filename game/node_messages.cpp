#include "game/node_messages.h"

#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "game/door_files.h"

namespace game {

namespace {

// The colours a message line puts round the message itself.
constexpr std::string_view kBeforeMessage = ": \x1b[0;30;42m ";
constexpr std::string_view kAfterMessage = " \x1b[40m\x1b[1;33m  <ENTER>";

// The line is one quoted item: a double quote would end it early (and drop the
// colour reset behind it), a CR or LF would split it. Neither can be typed, but
// the sender's name comes from the drop file.
std::string LineSafe(std::string_view text) {
  std::string out = doorkit::CleanText(text);
  for (char& c : out) {
    if (c == '"')
      c = '\'';
    else if (c == '\r' || c == '\n')
      c = ' ';
  }
  return out;
}

}  // namespace

std::string NodeFilePath(const std::string& programDir, std::string_view nodeId,
                         std::string_view suffix) {
  std::string path = programDir;
  if (!path.empty() && path.back() != '/') path += '/';
  for (char c : nodeId) path += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  path += suffix;
  return path;
}

std::string NodeMessagePath(const std::string& programDir, std::string_view nodeId) {
  return NodeFilePath(programDir, nodeId, kNodeMessageSuffix);
}

std::string BuildMessageLine(std::string_view senderName, std::string_view message) {
  const std::string sender = doorkit::Upper(LineSafe(senderName));
  return "\"" + sender + std::string(kBeforeMessage) + LineSafe(message) +
         std::string(kAfterMessage) + "\"\r\n";
}

std::string ShownMessage(std::string_view item) {
  // Anyone can write into the file: only the line's own colours pass, and only
  // where a line built by BuildMessageLine has them.
  const size_t before = item.find(kBeforeMessage);
  if (before == std::string_view::npos || !item.ends_with(kAfterMessage) ||
      before + kBeforeMessage.size() > item.size() - kAfterMessage.size()) {
    return doorkit::CleanText(item);
  }
  const size_t text = before + kBeforeMessage.size();
  return doorkit::CleanText(item.substr(0, before)) + std::string(kBeforeMessage) +
         doorkit::CleanText(item.substr(text, item.size() - kAfterMessage.size() - text)) +
         std::string(kAfterMessage);
}

std::string ReadQuotedItem(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    return std::string(text.substr(0, text.find_first_of("\"\r\n")));
  }
  return std::string(text.substr(0, text.find_first_of(",\r\n")));
}

FirstMessage SplitFirstMessage(std::string_view content) {
  while (!content.empty()) {
    size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) return {std::string(line), content};
  }
  return {std::nullopt, {}};
}

void SendNodeMessage(const std::string& path, std::string_view line, const FileAccess& files) {
  WithLockedFile(files, path, OpenMode::kMayCreate, [&](LockedFile& f) {
    // A file whose last line has no end would swallow this message into it.
    std::string text;
    if (f.Size() > 0) {
      std::string old = f.ReadAll();
      if (old.back() != '\n') text = "\r\n";
    }
    text += line;
    f.AppendText(text);
  });
}

std::optional<std::string> TakeNodeMessage(const std::string& path, const FileAccess& files) {
  std::optional<std::string> taken;
  WithLockedFile(files, path, OpenMode::kMustExist, [&](LockedFile& f) {
    taken.reset();
    const std::string content = f.ReadAll();
    FirstMessage first = SplitFirstMessage(content);
    // Later messages stay for the next takes; the file goes with the last one.
    if (first.rest.find_first_not_of("\r\n") == std::string_view::npos) {
      f.Delete();
    } else {
      f.ReplaceAll(first.rest);
    }
    if (first.line) taken = ShownMessage(ReadQuotedItem(*first.line));
  });
  return taken;
}

void DropNodeMessages(const std::string& path, const FileAccess& files) {
  WithLockedFile(files, path, OpenMode::kMustExist, [](LockedFile& f) { f.Delete(); });
}

}  // namespace game
