#include "screens/who_dialogues.h"

#include "doorkit/startup.h"

#include <algorithm>

#include "doorkit/base/outside_text.h"
#include "game/door_files.h"
#include "game/node_messages.h"
#include "game/node_presence.h"

namespace screens {

using doorkit::Colour;

namespace {

// Exactly `width` characters. Another node wrote the record, so control bytes
// are shown as blanks: a bad record cannot clear or hang this caller's screen.
std::string ShownField(std::string_view text, int width) {
  std::string out = doorkit::CleanText(text.substr(0, std::min<size_t>(text.size(), width)));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

}  // namespace

int WhoIsPlayingList(doorkit::Door& door, const game::WhoFile& who) {
  door.GotoXY(1, 1);
  door.SetColor(Colour::kBrightWhite, Colour::kBlack);
  door.PrintText(door.CenterText("WHO'S PLAYING NOW"));
  door.GotoXY(3, 19);
  door.SetColor(Colour::kYellow, Colour::kBlack);
  door.PrintText("Node ID    WHO                 Location");
  door.GotoXY(4, 19);
  door.SetColor(Colour::kRed, Colour::kBlack);
  door.PrintText(std::string(42, '-'));

  const doorkit::LocalTime now = door.TheClock().Now();
  int shown = 0;
  const std::string& path = who.Path();
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  for (const game::WhoRecord& r : who.ReadAll()) {
    if (!game::ShownInList(r, now)) continue;
    // A record whose door died without marking it left: the node is free.
    if (game::NodePresenceOf(dir, r.node, who.Files().calls) == game::Presence::kGone) continue;
    ++shown;
    const int row = shown + 4;
    door.GotoXY(row, 22);
    door.SetColor(Colour::kBrightWhite, Colour::kBlack);
    door.PrintText(ShownField(r.node, game::kWhoNodeWidth));
    door.GotoXY(row, 30);
    door.SetColor(Colour::kBrightCyan, Colour::kBlack);
    door.PrintText(ShownField(r.name, game::kWhoNameWidth));
    door.GotoXY(row, 50);
    door.SetColor(Colour::kBrightCyan, Colour::kBlack);
    door.PrintText(ShownField(r.location, game::kWhoLocationWidth));
  }
  return shown;
}

void WhoCommand(doorkit::Door& door, const game::WhoFile& who) {
  door.ClearScreen();
  const int count = WhoIsPlayingList(door, who);
  door.GotoXY(count + 6, 1);
  door.SetColor(Colour::kBrightMagenta, Colour::kBlack);
  door.PrintText(door.CenterText("Press any key to continue"));
  door.WaitKey();
}

namespace {

// The node text becomes part of a file name in the program directory: it must be
// an identifier a node can start with (the configuration's rule), nothing that
// leads out of the directory, and plain ASCII: a typed upper-half byte is a code
// page 437 glyph, never the bytes a sysop's configuration file holds, so its
// file would be read by nobody.
bool SafeNodeText(std::string_view node) {
  const bool ascii = std::all_of(node.begin(), node.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
  });
  return ascii && doorkit::UsableNodeId(node) &&
         node.find_first_of("\\:") == std::string_view::npos;
}

}  // namespace

void SendMessageCommand(doorkit::Door& door, const game::WhoFile& who,
                        const std::string& programDir, std::string_view callerName) {
  door.ClearScreen();
  const int count = WhoIsPlayingList(door, who);

  door.GotoXY(count + 7, 1);
  door.SetColor(Colour::kBrightCyan, Colour::kBlack);
  std::string node;
  door.InputLine("Send Message To Which Node?   Press ENTER to Abort > ", node, Colour::kYellow,
                 Colour::kRed, 3);
  if (node.empty() || !SafeNodeText(node)) return;

  door.GotoXY(count + 9, 1);
  door.SetColor(Colour::kYellow, Colour::kBlack);
  std::string message;
  door.InputLine("ENTER MESSAGE  > ", message, Colour::kBrightWhite, Colour::kRed, 39);
  if (message.empty()) return;

  game::SendNodeMessage(game::NodeMessagePath(programDir, node),
                        game::BuildMessageLine(callerName, message), who.Files());
}

void MarkLeftAtCallEnd(doorkit::Door& door, const std::string& whoPath, const std::string& nodeId) {
  door.AtCallEnd([whoPath, nodeId] {
    // The call is over: a lock another node holds is simply waited for.
    game::WhoFile(whoPath, nodeId, {game::RealFileCalls(), {}}).MarkLeft();
  });
}

void MarkNodeLeftAtCallEnd(doorkit::Door& door, const std::string& programDir,
                           const std::string& nodeId) {
  MarkLeftAtCallEnd(door, programDir + game::kWhoFileName, nodeId);
}

}  // namespace screens
