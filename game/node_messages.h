// Node message files: "<node>node.msg" in the program directory, one quoted line a
// message, appended by any node and taken by its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/shared_file.h"

namespace game {

// A per-node file: the node identifier, lower-cased as every name the system
// makes (DOS names ignored case, so node "A" and a message typed to "a" meet),
// followed by `suffix`.
std::string NodeFilePath(const std::string& programDir, std::string_view nodeId,
                         std::string_view suffix);
std::string NodeMessagePath(const std::string& programDir, std::string_view nodeId);
// The quoted line with CR LF: sender upper-cased, message in black on green.
std::string BuildMessageLine(std::string_view senderName, std::string_view message);
// A taken message as the caller is shown it: the sender and the message with
// their control bytes as blanks, between the colours of a built line; any other
// item all cleaned.
std::string ShownMessage(std::string_view item);
// The first item of a text the way quoted text files are read.
std::string ReadQuotedItem(std::string_view text);

// A message file split for a take: the first line that holds anything (its CR LF
// or LF removed) and the bytes after it. No line when only blank lines are left.
struct FirstMessage {
  std::optional<std::string> line;
  std::string_view rest;
};
FirstMessage SplitFirstMessage(std::string_view content);

void SendNodeMessage(const std::string& path, std::string_view line, const FileAccess& files);
// The first waiting message, removed from the file (the file deleted when it was
// the last), as ShownMessage shows it; the others stay for later takes. Empty
// when no file exists.
std::optional<std::string> TakeNodeMessage(const std::string& path, const FileAccess& files);
// Start-up: messages sent while the caller was away are dropped.
void DropNodeMessages(const std::string& path, const FileAccess& files);

}  // namespace game
