// Test face of the dialog front ends: a hook that sees every frame of the
// ImGui window (and may feed it events), the frame's pixels, the pixel
// rectangle of a control, and the user's mouse and keys for that window;
// and an opener in place of the desktop's for winShellOpen.
// Depends on: the dialog model; the ImGui front end inside the module.
// Errors: false when no ImGui run is under way or the control is missing.
// Ownership: none. Threads: the thread running the dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/windialog.h"

// Called after each drawn frame of an ImGui run (before it is shown), with
// the frame's number from 0; a hook that feeds no events should end the run
// itself (a click or a key) so that it does not wait for a user.
using winDLGFRAMEHOOK = void (*)(winDIALOG* dialog, int frame, void* user);
void winDialogSetFrameHook(winDLGFRAMEHOOK hook, void* user);

// The frame just drawn as RGBA rows from the top; false outside a hook.
bool winDialogCapture(std::vector<uint8_t>* rgba, int* width, int* height);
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
