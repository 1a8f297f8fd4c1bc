// ORBINET: the picture menu, the information screens and the application, on
// the kit's local console.
#pragma once

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "orbinet/application.h"
#include "orbinet/gif_picture.h"

namespace orbinet {

// Where the picture menu is shown: the terminal itself, outside the text screen.
class PictureScreen {
 public:
  virtual ~PictureScreen() = default;
  // Draws over the (blank, painted) text screen.
  virtual void Show(const Picture& picture) = 0;
  // Gives the terminal back to the text screen; nothing when nothing is shown.
  virtual void Hide() = 0;
};

// Runs the menu in `dir` (where orbn.gph lies and the application is written)
// until the sysop ends it with E: returns nothing then, or the lines of the
// picture's failure message, already shown on the text screen.
std::vector<std::string> RunOrbinet(doorkit::Door& door, PictureScreen& pictureScreen,
                                    const std::string& dir);

// The form's 20 questions: label, row and the column of the ">" prompt; the
// width an answer may take, up to the next label on its row or the box's edge.
struct FormField {
  const char* label;
  int row;
  int col;
  int width;
};
const std::vector<FormField>& FormFields();

}  // namespace orbinet
