// The dialog model: a dialog holds controls found by id (texts, buttons,
// check boxes, combo boxes and lists whose items carry pointer-sized data).
// The set-up dialogs fill and read it through the framework's helpers. Its
// front end here is scripted: tests queue what a user would do, and a dialog
// run with nothing queued presses its default button.
// Depends on: the standard library; nothing of the project.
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

// Error value of the item operations.
constexpr int WIN_ITEM_ERR = -1;

// ---- The model -------------------------------------------------------------

winDIALOG* winDialogCreate(const char* caption);
void winDialogDestroy(winDIALOG* dialog);
// False for an id below 1, an id already used or an unknown kind.
bool winDialogAddControl(winDIALOG* dialog, int id, int kind, const char* text);
int winDialogControlKind(const winDIALOG* dialog, int id);      // WIN_CTL_NONE when missing
std::vector<int> winDialogControlIds(const winDIALOG* dialog);  // in the order added

// Texts of controls; id 0 is the dialog's caption.
bool winSetItemText(winDIALOG* dialog, int id, const char* text);
bool winGetItemText(const winDIALOG* dialog, int id, std::string* out);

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

// ---- Scripted front end ----------------------------------------------------

void winDialogSetDefaultButton(winDIALOG* dialog, int id);  // 1 unless set
// Queues one user action: "check <id> <0|1>", "select <id> <index>",
// "text <id> <text>" or "press <id>".
void winDialogPushScript(const char* line);
void winDialogClearScript();
// Runs the dialog: applies the queued actions up to and including the next
// press and returns the id pressed; with none queued, the default button.
// A line that names a missing control or cannot be read is dropped.
int winDialogRun(winDIALOG* dialog);
