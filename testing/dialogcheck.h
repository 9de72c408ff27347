// The start-up dialogs' texts measured as their ImGui window draws them: a
// frame hook that checks every frame of every dialog run while it is set.
// The checks of a frame's texts (platform/win/windialog_testface.h):
//  - every character has a glyph in the dialog's font;
//  - a text lies inside the place its control gives it and inside the
//    window, unless the control cuts or scrolls it (a combo box's choice, a
//    list, a field);
//  - no two texts overlap, and no text lies over another shown control.
// Depends on the dialog model and its ImGui front end's test face.
// Errors: a look keeps what it finds as lines; nothing fails by itself.
// Ownership: the look is the caller's; begin() installs it, end() removes it.
// Threads: the thread running the dialogs.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/win/windialog.h"
#include "platform/win/windialog_testface.h"

namespace drovak::testing {

struct DialogLook {
  std::set<std::string> problems;  // "dialog <template> \"caption\": ..."
  std::set<int> templates;         // the templates seen drawn
  int frames = 0;
  // For winDialogSetFrameHook with the look as its user.
  static void hook(winDIALOG* dialog, int frame, void* user);
  // The ImGui front end with this look as its frame hook; end() puts the
  // automatic front end and no hook back.
  void begin();
  void end();
  // The problems, a line each, for a failure's text.
  std::string lines() const;
};

// Where the texts of a frame of `dialog` (`width` x `height` pixels) break
// the checks above, as lines "`name`: ...".
void checkDialogTexts(const std::string& name, const winDIALOG* dialog, const std::vector<winDLGDRAWNTEXT>& texts,
                      int width, int height, std::set<std::string>* problems);

}  // namespace drovak::testing
