// Test face of the dialog front ends: a hook that sees every frame of the
// ImGui window (and may feed it events), the frame's pixels and the texts
// it drew with the font's measure of each, the pixel
// rectangle of a control, and the user's mouse and keys for that window;
// and an opener in place of the desktop's for winShellOpen.
// Depends on: the dialog model; the ImGui front end inside the module.
// Errors: false when no ImGui run is under way or the control is missing.
// Ownership: none. Threads: the thread running the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/windialog.h"
#include "platform/win/windialog_local.h"  // winDLGDRAWNTEXT

// Called after each drawn frame of an ImGui run (before it is shown), with
// the frame's number from 0; a hook that feeds no events should end the run
// itself (a click or a key) so that it does not wait for a user.
using winDLGFRAMEHOOK = void (*)(winDIALOG* dialog, int frame, void* user);
void winDialogSetFrameHook(winDLGFRAMEHOOK hook, void* user);

// The frame just drawn as RGBA rows from the top; false outside a hook.
bool winDialogCapture(std::vector<uint8_t>* rgba, int* width, int* height);
// The texts of the frame just drawn, and the window's size; false outside a hook.
bool winDialogDrawnTexts(std::vector<winDLGDRAWNTEXT>* out, int* width, int* height);
// The height of a one-line frame (a button's text row, a closed combo box),
// in pixels; 0 outside a hook.
float winDialogFrameHeight();
// The width of a UTF-8 text in the window's font, in pixels; 0 outside a hook.
float winDialogTextWidth(const char* text);
// The template a dialog was made from (0 for one made in code).
int winDialogTemplateId(const winDIALOG* dialog);

// A control's rectangle in the window's pixels.
bool winDialogControlPixels(const winDIALOG* dialog, int id, int* x, int* y, int* width, int* height);
// Queues a left click at a pixel of the window, a key (an SDL key code), or
// text typed (UTF-8, as the platform delivers typed text).
bool winDialogClick(int x, int y);
bool winDialogKey(int32_t sdlKey);
bool winDialogType(const char* utf8);

// Replaces xdg-open in winShellOpen (null: xdg-open again); the previous one.
using winSHELLOPENER = int32_t (*)(const char* path);
winSHELLOPENER winShellSetOpener(winSHELLOPENER opener);
