// Internals of the dialog model shared by its front ends: the dialog record
// and its controls, and the one place a user's action reaches the dialog's
// procedure, and the record of a drawn text its test face hands out. Only
// platform/win's sources and its test face include it.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windialog.h"
#include "platform/win/wintext.h"

struct winDLGITEMSTATE {
  std::string text;
  intptr_t data = 0;
};

struct winDLGCONTROL {
  int id = 0;
  int kind = WIN_CTL_NONE;
  int x = 0, y = 0, width = 0, height = 0;
  int textId = 0;
  uint32_t style = 0;
  bool enabled = true;
  bool visible = true;
  std::string text;
  int checked = 0;
  std::vector<winDLGITEMSTATE> items;
  int selected = WIN_ITEM_ERR;
  int limit = WIN_EDIT_LIMIT;  // an edit field's characters typed at most
};

struct winDIALOG {
  std::string caption;
  std::vector<winDLGCONTROL> controls;
  int templateId = 0;  // the template's id, 0 for a dialog made in code
  int defaultButton = 1;
  int width = 0, height = 0;
  int32_t codePage = WIN_CP_LATIN;
  winDLGPROC proc = nullptr;
  void* procUser = nullptr;
  int unattended = 0;  // the answer when nobody is there, 0: press the default
};

// A text the ImGui window drew: the font's measure of the very text where
// it went, and where its control lets it lie (the frame less its padding of
// a button, the field left of a combo box's arrow), in window pixels.
struct winDLGDRAWNTEXT {
  int id = 0, kind = WIN_CTL_NONE;  // the control
  std::string text;                 // UTF-8, as drawn
  float left = 0, top = 0, right = 0, bottom = 0;
  float boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
  bool scrolls = false;  // the control cuts or scrolls it (a combo box's choice, a list, a field)
  std::string missing;   // code points the font has no glyph of, "U+XXXX" each
};
winDLGCONTROL* _winDialogFind(winDIALOG* dialog, int id);
// A user's action on a control that takes it: the procedure's answer
// (WIN_DLG_STAY keeps the dialog open). A check or a selection is applied
// before the procedure hears of it.
int _winDialogAct(winDIALOG* dialog, int id, int notify);
// Whether an edit field takes a typed character (its digits-only style).
bool _winEditTakes(const winDLGCONTROL& c, unsigned ch);
// The run's end when nobody can answer (a quit signal): said on stderr;
// WIN_DLG_STAY while somebody still may.
int _winDialogNobody(winDIALOG* dialog, bool quit);
// Applies the next queued script line, if any: the run's result or
// WIN_DLG_STAY. The ImGui front end takes one a frame, as a user would act.
int _winDialogScriptStep(winDIALOG* dialog);
bool _winDialogScriptQueued();
// The scripted front end (windialog.cpp) and the ImGui one
// (windialog_imgui.cpp, -1 when it has no window to show).
int _winDialogRunScript(winDIALOG* dialog);
int _winDialogRunImGui(winDIALOG* dialog);
