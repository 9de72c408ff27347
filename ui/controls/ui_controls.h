// The interface's controls: the conventions every control class shares and
// the push button '&BTN'. A control is an address of its class, an item of
// a screen or page dialog; it draws on GMP_DRAW_ITEM, runs its animations on
// GMP_TIMER, plays the menu sounds through `play` with its number as the
// channel owner and tells its dialog of a user action with GMP_NOTIFY, the
// control as sender.
// Depends on the interface manager (sounds, ui/ui.h), the game manager
// (fonts, curve list, menu map, message ids), the texture manager, the 2D
// and font drawing.
// Errors: setters and getters answer 0 for an address that is not of their
// class; a missing shared texture or curve is logged once and drawing goes
// on without it; no memory refuses the creation ("BUTTON: No memory").
// Ownership: a control owns its private record (its address's user data);
// the texture manager owns the textures, the game manager the fonts and
// curves.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

struct fontFONT;

// ---- button ----------------------------------------------------------------

// Default priority of the interface's control classes.
constexpr int32_t UI_CONTROL_PRIORITY = 99;

// Codes of the frame's own buttons; menu buttons carry their slot 0..7.
constexpr int32_t UI_BUTTON_ACTION = -100;
constexpr int32_t UI_BUTTON_BACK = -101;
// Looks: 0..7 the menu slots (bar "ButtonPodl_right_<look+1>"), 8 the back
// button ("Button_back").
constexpr int32_t UI_BUTTON_LOOK_BACK = 8;

// Timeline of the animations, seconds.
constexpr float UI_BUTTON_ANIM_TIME = 0.6f;  // focus-in, focus-out, press (which starts at 0.4)
constexpr float UI_BUTTON_PRESS_START = 0.4f;
constexpr float UI_BUTTON_FADE_TIME = 0.5f;

// The shared textures and curves the buttons look up on their first creation.
#define UI_BUTTON_FACE "ButtonsTextures"
#define UI_BUTTON_RADIO_FACE "RadioButtonsTextures"
#define UI_BUTTON_RACE_FACE "Button_race"
#define UI_BUTTON_BACK_FACE "Button_back"
#define UI_BUTTON_FLARE "Flar_1"
#define UI_BUTTON_BAR "ButtonPodl_right_%d"  // 1..9
constexpr int32_t UI_BUTTON_BARS = 9;
#define UI_BUTTON_SPLINE_BEGIN "ButtonBegSpline"
#define UI_BUTTON_SPLINE_FOCUS "ButtonFocSpline"
#define UI_BUTTON_SPLINE_UNFOCUS "ButtonUnFocSpline"
#define UI_BUTTON_SPLINE_ENTER "ButtonEnterSpline"
#define UI_BUTTON_SPLINE_BLINK "ButtonBlickSpline"
#define UI_BUTTON_SPLINE_BLINK_ALPHA "ButtonBlickAlphaSpline"
constexpr int32_t UI_BUTTON_SPLINES = 6;
// The six names in the order above (the demo data writes each).
inline constexpr const char* uiButtonSplineNames[UI_BUTTON_SPLINES] = {
    UI_BUTTON_SPLINE_BEGIN, UI_BUTTON_SPLINE_FOCUS, UI_BUTTON_SPLINE_UNFOCUS,
    UI_BUTTON_SPLINE_ENTER, UI_BUTTON_SPLINE_BLINK, UI_BUTTON_SPLINE_BLINK_ALPHA};

// Atlas regions {u0, v0, u1, v1} of the faces.
struct uiREGION {
  float u0, v0, u1, v1;
};
enum uiFACE_CELL : int32_t {
  UI_CELL_NORMAL = 0,  // radio: normal; race face: idle
  UI_CELL_LIT,         // radio: selected; race face: blink
  UI_CELL_DISABLED,
  UI_CELL_FOCUSED_BLINK,  // race face only
  UI_CELL_FOCUSED_IDLE,   // race face only
};
// The region of a cell of a face texture (one of the UI_BUTTON_* faces;
// `alternate` picks the second row of "ButtonsTextures"); null when the face
// has no such cell.
const uiREGION* uiButtonRegion(const char* face, int32_t alternate, int32_t cell);

// The handler of the class '&BTN'.
int32_t gmrButtonProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// font null: the large interface font. 1, or 0 for a non-button.
int32_t gmrButtonSetStyle(gmpADDRESS* button, fontFONT* font, int32_t actionLook, int32_t alternateRow,
                          int32_t radio, int32_t look);
// A string id (a small number) or a text; at most 127 characters kept.
int32_t gmrButtonSetCaption(gmpADDRESS* button, vekPtrInt textOrId);
// A nonzero back shortcut makes the button take the menu's back action.
int32_t gmrButtonSetCode(gmpADDRESS* button, int32_t code, int32_t backShortcut);
int32_t gmrButtonGetCode(gmpADDRESS* button);
// A selected button cannot take the focus; unselect applies to a selected
// radio button only.
int32_t gmrButtonSelect(gmpADDRESS* button);
int32_t gmrButtonUnselect(gmpADDRESS* button);

// ---- header ----------------------------------------------------------------

// The title of a header '&HDR': a string id (a small number) or a text. 1,
// or 0 for none or a non-header.
int32_t gmrHeaderSetTitle(gmpADDRESS* header, vekPtrInt textOrId);
