// DOOR32.SYS: the caller and the line the BBS hands over.
#include "doorkit/dropfiles/door32.h"

#include <algorithm>
#include <cmath>

namespace doorkit {

namespace {

std::string GraphicsOfEmulation(int32_t emulation) {
  switch (emulation) {
    case 1:
      return "1";
    case 2:
      return "2";
    // RIP terminals and the newer "full ANSI" code speak ANSI to a text door.
    case 3:
    case 4:
      return "1";
    default:
      return "0";  // ASCII, and codes no package documents
  }
}

}  // namespace

void ReadDoor32Sys(const std::vector<std::string>& l, CallerInfo& c) {
  c.commType = static_cast<CommType>(std::clamp(DecimalWhole(l[0]), -1, 32767));
  c.commHandle = DecimalWhole(l[1]);
  c.baudText = l[2];
  c.baudText += " Baud";
  // The alias is the name the caller is known by on the BBS; packages that have
  // none leave the line empty.
  c.userName = l[6].empty() ? l[5] : l[6];
  c.realName = l[5];
  c.alias = l[6];
  c.securityText = l[7];
  c.minutesText = l[8];
  c.graphicsText = GraphicsOfEmulation(DecimalWhole(l[9]));
  // The layout names no COM port: any line but a local one is port 1, so that
  // QUINTARA_COM1 still chooses a serial device.
  c.portText.assign(1, c.commType == CommType::kLocal ? '0' : '1');
}

}  // namespace doorkit
