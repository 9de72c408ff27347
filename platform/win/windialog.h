// The dialog model: a dialog holds controls found by id (texts, buttons,
// check boxes, combo boxes and lists whose items carry pointer-sized data,
// read-only fields, edit fields, lines and icons), made from a template held as data (id,
// kind, rectangle in dialog units, text id). The set-up dialogs fill and read
// it through the framework's helpers. Two front ends run it: the scripted one
// (tests queue what a user would do; a run with nothing queued presses the
// default button) and a Dear ImGui window of its own (windialog_imgui.cpp),
// chosen by winDialogSetFrontEnd. Texts are 8-bit text of the dialog's code
// page (wintext.h), turned into UTF-8 only where they are drawn.
// Depends on: the standard library; the ImGui front end on SDL2, OpenGL and
// Dear ImGui inside the module; nothing of the project.
// Errors: false, WIN_CTL_NONE or WIN_ITEM_ERR for a missing control, a wrong
// kind or an index out of range; nothing is logged.
// Ownership: winDialogCreate's dialog is the caller's, freed by winDialogDestroy;
// texts are copied in and out. Threads: one thread (the script queue is not locked).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Types -----------------------------------------------------------------

struct winDIALOG;

constexpr int WIN_CTL_NONE = 0;
constexpr int WIN_CTL_TEXT = 1;
constexpr int WIN_CTL_BUTTON = 2;
constexpr int WIN_CTL_CHECK = 3;
constexpr int WIN_CTL_COMBO = 4;
constexpr int WIN_CTL_LIST = 5;
constexpr int WIN_CTL_FIELD = 6;  // read-only text field (several lines when its text has them)
constexpr int WIN_CTL_LINE = 7;   // etched line, no text
constexpr int WIN_CTL_ICON = 8;   // the program's icon
constexpr int WIN_CTL_EDIT = 9;   // a text field the user types into (one line)

// Style bits of a template item.
constexpr uint32_t WIN_DS_DEFAULT = 0x1;  // the default button (Enter)
constexpr uint32_t WIN_DS_HIDDEN = 0x2;
constexpr uint32_t WIN_DS_CENTER = 0x4;  // text centred in its rectangle
constexpr uint32_t WIN_DS_SORTED = 0x8;  // a list keeps its items sorted by text
constexpr uint32_t WIN_DS_SUNKEN = 0x10;
constexpr uint32_t WIN_DS_NUMBER = 0x20;  // an edit field takes digits only

// One control of a template: rectangle in dialog units (a unit is a quarter
// of the font's mean character width and an eighth of its height; the
// character cell is WIN_DLG_CELL_X x WIN_DLG_CELL_Y pixels), and the string
// id whose text replaces `text` when the dialog's texts are set (0: none).
struct winDLGITEM {
  int id;  // 0: a control no one asks for (a line, a label)
  int kind;
  int x, y, width, height;
  int textId;
  const char* text;
  uint32_t style;
};
struct winDLGTEMPLATE {
  int id;
  const char* caption;
  int width, height;  // dialog units
  const winDLGITEM* items;
  int count;
};
// The cell is the mean width of A-Z and a-z and the line of the ImGui front
// end's font (DejaVu Sans at 13 pixels): texts get the room their templates
// gave them in the font the templates were laid out for.
constexpr int WIN_DLG_CELL_X = 7;
constexpr int WIN_DLG_CELL_Y = 13;
// Pixels of dialog units (rounded down, as the platform's own dialogs do).
constexpr int winDlgPixelsX(int units) { return units * WIN_DLG_CELL_X / 4; }
constexpr int winDlgPixelsY(int units) { return units * WIN_DLG_CELL_Y / 8; }

// Answer codes of a dialog (the box's IDOK and IDCANCEL): Esc and closing
// the window press 2.
constexpr int WIN_DLG_OK = 1;
constexpr int WIN_DLG_CANCEL = 2;

// Error value of the item operations.
constexpr int WIN_ITEM_ERR = -1;

// ---- The model -------------------------------------------------------------

winDIALOG* winDialogCreate(const char* caption);
// A dialog of a template: its controls in template order, the default
// button's id, hidden items hidden. Null for a template item that cannot be
// added (a repeated id, an unknown kind). Items of id 0 get ids of their own
// above 0x10000, out of the way of string ids.
winDIALOG* winDialogFromTemplate(const winDLGTEMPLATE& dlgTemplate);
void winDialogDestroy(winDIALOG* dialog);
// False for an id below 1, an id already used or an unknown kind.
bool winDialogAddControl(winDIALOG* dialog, int id, int kind, const char* text);
// Rectangle and style of a control (a template item's; 0 for added ones).
bool winDialogPlaceControl(winDIALOG* dialog, int id, int x, int y, int width, int height);
bool winDialogControlRect(const winDIALOG* dialog, int id, int* x, int* y, int* width, int* height);
uint32_t winDialogControlStyle(const winDIALOG* dialog, int id);
// The dialog's size in dialog units (the template's, until changed).
void winDialogSetSize(winDIALOG* dialog, int width, int height);
void winDialogGetSize(const winDIALOG* dialog, int* width, int* height);
// Code page of the dialog's texts (WIN_CP_LATIN until set).
void winDialogSetCodePage(winDIALOG* dialog, int32_t codePage);
int32_t winDialogCodePage(const winDIALOG* dialog);
// Replaces the text of every control with a text id (and the caption with
// `captionId` when not 0) by the text `lookup` gives; a text it has not keeps.
using winDLGTEXTFN = const char* (*)(int textId, void* user);
void winDialogSetTexts(winDIALOG* dialog, int captionId, winDLGTEXTFN lookup, void* user);
// Enabled and visible state (both on when made; hidden template items off).
// A disabled or hidden control takes no user action.
bool winEnableItem(winDIALOG* dialog, int id, int enable);
int winIsItemEnabled(const winDIALOG* dialog, int id);
bool winShowItem(winDIALOG* dialog, int id, int show);
int winIsItemVisible(const winDIALOG* dialog, int id);
int winDialogControlKind(const winDIALOG* dialog, int id);      // WIN_CTL_NONE when missing
std::vector<int> winDialogControlIds(const winDIALOG* dialog);  // in the order added

// Texts of controls; id 0 is the dialog's caption.
bool winSetItemText(winDIALOG* dialog, int id, const char* text);
bool winGetItemText(const winDIALOG* dialog, int id, std::string* out);

// Edit fields: at most `limit` characters typed (WIN_EDIT_LIMIT until set);
// a text set by the program is kept whole.
constexpr int WIN_EDIT_LIMIT = 255;
bool winSetEditLimit(winDIALOG* dialog, int id, int limit);

// Check boxes.
bool winSetCheck(winDIALOG* dialog, int id, int checked);
int winGetCheck(const winDIALOG* dialog, int id);  // 1 ticked, 0 otherwise

// Items of combo boxes and lists.
int winItemAdd(winDIALOG* dialog, int id, const char* text);  // index or WIN_ITEM_ERR
bool winItemSetData(winDIALOG* dialog, int id, int index, intptr_t data);
intptr_t winItemGetData(const winDIALOG* dialog, int id, int index);  // WIN_ITEM_ERR when none
int winItemCount(const winDIALOG* dialog, int id);                    // WIN_ITEM_ERR when not a list
bool winItemGetText(const winDIALOG* dialog, int id, int index, std::string* out);
int winItemGetSel(const winDIALOG* dialog, int id);        // WIN_ITEM_ERR when nothing is selected
bool winItemSetSel(winDIALOG* dialog, int id, int index);  // -1 clears the selection
void winItemReset(winDIALOG* dialog, int id);

// ---- Running a dialog ------------------------------------------------------

void winDialogSetDefaultButton(winDIALOG* dialog, int id);  // 1 unless set
int winDialogDefaultButton(const winDIALOG* dialog);

// What the user did, told to the dialog's procedure: a button pressed (Enter
// presses the default button, Esc and closing the window press 2), a check
// box changed, a list's selection made, an edit field's text changed.
constexpr int WIN_NOTIFY_PRESS = 0;
constexpr int WIN_NOTIFY_CHECK = 1;
constexpr int WIN_NOTIFY_SELECT = 2;
constexpr int WIN_NOTIFY_CHANGE = 3;
// The procedure's answer that keeps the dialog open.
constexpr int WIN_DLG_STAY = -1;
// Answers WIN_DLG_STAY or the run's result (>= 0). Without a procedure a
// press ends the run with the id pressed and other actions just happen.
using winDLGPROC = int (*)(winDIALOG* dialog, int id, int notify, void* user);
void winDialogSetProc(winDIALOG* dialog, winDLGPROC proc, void* user);

// Nobody there (no display and nothing queued for the script) never means
// yes: a dialog that deletes or overwrites names the answer it takes then
// (its Cancel); the run ends with it, says so on stderr, and the procedure
// hears nothing, since nobody did anything. Without one (0, the default) the
// scripted front end presses the default button, so a first start without a
// display takes every harmless dialog's default. A quit signal (winquit.h)
// ends any run the same way with 2, the answer of closing the window.
void winDialogSetUnattended(winDIALOG* dialog, int answer);
int winDialogUnattended(const winDIALOG* dialog);
// Front ends: scripted, the ImGui window, or automatic (the default): the
// ImGui window when there is a display and nothing is queued for the script,
// else the script (so a headless run presses the default button, and a first
// start without a display takes every dialog's default answer).
constexpr int WIN_FRONT_AUTO = -1;
constexpr int WIN_FRONT_SCRIPT = 0;
constexpr int WIN_FRONT_IMGUI = 1;
void winDialogSetFrontEnd(int frontEnd);
int winDialogFrontEnd();  // the choice made for the next run

// Queues one user action for the scripted front end: "check <id> <0|1>",
// "select <id> <index>", "text <id> <text>" (typed over an edit field's
// text, as its limit and digits-only style let it) or "press <id>".
void winDialogPushScript(const char* line);
void winDialogClearScript();
// Runs the dialog modally: returns the result the procedure ended it with
// (without one, the id pressed). Scripted: applies the queued actions in
// order until one ends the run; a line that cannot be read, names a missing
// control (a press of an id without a control is a command: it is pressed)
// or a disabled or hidden one is dropped; with the queue empty nobody is
// there: the unattended answer when the dialog has one, else the default
// button is pressed, then 2 if that does not end it, and 2 is the answer if
// neither does. ImGui: a window of its own until the run ends
// (queued lines act there one a frame, after the first two frames); a
// window or OpenGL context that cannot be made takes the scripted answer
// (said on stderr). Headless (winIsHeadless), the run writes one line to
// stderr as a box does: "[dialog <template id>, default <id>] <caption> ->
// <result>". -1 for a null dialog.
int winDialogRun(winDIALOG* dialog);
// Asks the dialog shown now to come to the front; any thread may call it.
// The ImGui window raises itself within a frame; the script has no window.
void winDialogRequestRaise();
