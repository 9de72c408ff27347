// The menu screen frame: the two frame procedures every screen is pushed
// with (the screen's own procedure as the push parameter), the screen kit
// (push, the handler's dialog, open after the fade), the delayed command
// that sequences fades and screen changes, the screens' decoration
// (title header, action and back buttons, the column of menu buttons), the
// layout of controls from the layout settings, the create, lay-out and
// destroy steps of a page from its descriptor list, the page tables of the
// tabbed screens and the menu background's spotlight sweeps.
// Depends on the message framework's dialogs, the game manager (default
// dialog procedure, settings, input modes, music), the controls
// (ui/controls/), the texture manager and the 2D drawing.
// Errors: calls answer 1/0 (or null) and change nothing on bad arguments; a
// missing layout key leaves the rectangle as it was; a missing background
// or sweep texture is logged once a screen and its drawing is skipped.
// Ownership: the frame record is the frame's (made on GMP_INIT_DIALOG,
// freed on GMP_TERM_DIALOG); descriptor lists and page tables are the
// caller's constants.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_tables.h"
#include "game/gm_texts.h"
#include "ui/desc/ui_desc.h"

#include <cstdint>
#include <type_traits>

// ---- frame -------------------------------------------------------------------

// Every fade and the delayed command of a screen or page change, seconds.
constexpr float UI_FADE_TIME = 0.5f;

// The frame record, hung on the dialog's user pointer.
struct gmrFRAME {
  gmpPROC screen;           // called first for every message
  float countdown;          // seconds left of the delayed command
  uint32_t pendingMessage;  // 0: none pending
  vekPtrInt pendingParam;
  int32_t shown;  // 1 from the fade-in (615), 0 from the fade-out (616)
};

// The frame procedures: full-screen menus and the overlays over a race.
int32_t gmrMenuFrameProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
int32_t gmrInRaceFrameProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self);
// On GMP_INIT_DIALOG: the background and sweep textures looked up, the
// record made and hung on the dialog, GMP_INIT_DIALOG to the screen
// procedure; 0 when it refuses (the push fails), else the default dialog
// procedure's answer.
int32_t gmrFrameInit(gmpDIALOG* dialog, gmpPROC screen, gmpADDRESS* self);
// The frame record of a screen, null for a dialog without one.
gmrFRAME* gmrFrameOf(gmpDIALOG* dialog);

// ---- screen kit ------------------------------------------------------------------
// The one way to write a screen (ui/menus/gmr_singlerace.cpp is the model):
// a procedure the frame calls first, its dialog through gmrScreenDialog, a
// screen pushed with gmrPushScreen or gmrPushInRace (the push parameter and
// flags of game/gm_tables.h), another opened after the fade-out with
// gmrOpenAfterFade and pushed on GMR_OPEN_SCREEN.

// The dialog a screen's or page's handler is called for: its user data when
// that is a live dialog of `self`, else null.
gmpDIALOG* gmrScreenDialog(vekPtrInt userData, const gmpADDRESS* self);
// The screen pushed in the menu frame (GM_PUSH_MENU) or in the in-race frame
// with the flags given; null for a null screen or a refused push.
gmpDIALOG* gmrPushScreen(gmpPROC screen);
gmpDIALOG* gmrPushInRace(gmpPROC screen, uint32_t flags);
// The main menu's screen, named by the installer since the menus sit above
// the screens that open it (the root screen out of a race); pushed as
// gmrPushScreen pushes, null while none is named.
void gmrSetMainMenu(gmpPROC screen);
gmpDIALOG* gmrPushMainMenu();

// One step of the delayed command: a message with its parameter, a record
// for a typed message, a value of the screen's own for an untyped one; none
// by default.
struct gmrSTEP {
  uint32_t message = 0;
  vekPtrInt param = 0;
  constexpr gmrSTEP() = default;
  constexpr gmrSTEP(gmpMSG<> m, vekPtrInt value = 0) : message(m.number), param(value) {}
  template <typename T>
  requires(!std::is_void_v<T>) gmrSTEP(gmpMSG<T> m, std::type_identity_t<T>* record = nullptr)
      : message(m.number), param(m.param(record)) {}
};

// The delayed command: the now step broadcast at once to the items and the
// dialog, the later one when `seconds` have run out (the dialog locked
// meanwhile). 0 and nothing sent without a frame record or while a command
// is pending.
int32_t gmrFadeThen(gmpDIALOG* dialog, float seconds, gmrSTEP now, gmrSTEP later);
// The screen's fade-out, then GMR_OPEN_SCREEN with the screen to push; as
// gmrFadeThen.
int32_t gmrOpenAfterFade(gmpDIALOG* dialog, gmpPROC screen);

// ---- decoration ----------------------------------------------------------------

// Item flags of the screens' controls: displayed, displayed and focusable,
// displayed and never focused.
constexpr uint32_t UI_ITEM_SHOWN = 0x0006;
constexpr uint32_t UI_ITEM_FOCUSABLE = UI_ITEM_SHOWN | GMPA_TABSTOP;
constexpr uint32_t UI_ITEM_NOFOCUS = UI_ITEM_SHOWN | GMPA_NOFOCUS;

constexpr int32_t UI_MENU_SLOTS = 8;
// The slot rectangles of the menu buttons (normalised); x1 is set again on
// every screen start.
extern gmpRECT gmrMenuSlots[UI_MENU_SLOTS];
// The header's and the two buttons' rectangles.
inline constexpr gmpRECT UI_HEADER_RECT{0.0f, 0.03f, 0.315f, 0.136667f};
inline constexpr gmpRECT UI_ACTION_RECT{0.0f, 0.873333f, 0.225f, 0.98f};
inline constexpr gmpRECT UI_BACK_RECT{0.83f, 0.903333f, 1.0f, 0.97f};

// Title header (title id nonzero), action button (caption 0: the default
// caption, not focusable), back button (back caption nonzero). 0 when one
// of the controls was not made.
int32_t gmrScreenHeader(gmpDIALOG* dialog, int32_t titleId, int32_t headerId, int32_t actionCaptionId,
                        int32_t actionId, int32_t backCaptionId, int32_t backId);
// A menu button at a slot 0..7 (its code and look the slot).
int32_t gmrAddMenuButton(gmpDIALOG* dialog, int32_t slot, int32_t captionId, int32_t controlId, int32_t focusable,
                         int32_t alternateLook, int32_t radio);
// Every menu button of slots 0..7 unselected, then the slot's selected.
int32_t gmrSelectMenuButton(gmpDIALOG* dialog, int32_t slot);
void gmrUnselectMenuButtons(gmpDIALOG* dialog);
// The first button of the dialog with that code, or null.
gmpADDRESS* gmrFindMenuButton(gmpDIALOG* dialog, int32_t slot);
gmpADDRESS* gmrFindActionButton(gmpDIALOG* dialog);
gmpADDRESS* gmrFindBackButton(gmpDIALOG* dialog);
// Control B's colour: white when control A is the dialog's current item,
// else 0xD0D0D0; its alpha kept.
void gmrFocusColour(gmpDIALOG* dialog, int32_t controlA, int32_t controlB);

// ---- layout --------------------------------------------------------------------

// The keys, their formats and the reference screen are the descriptor
// lists' (ui/desc/ui_desc.h).

// The control's rectangle from the four integer keys; 0 and the rectangle
// unchanged when one is missing.
int32_t gmrLayoutControl(gmpADDRESS* control, const char* section, const char* name);
int32_t gmrLayoutControlRef(gmpADDRESS* control, const char* section, const char* name, int32_t width,
                            int32_t height);
// The split between caption and value of a control that has one; 0 for a
// missing key, a control without a split or a refused value.
int32_t gmrLayoutSplit(gmpADDRESS* control, const char* section, const char* name);

// ---- pages from descriptor lists ---------------------------------------------------

// Provisional rectangle of a created control.
inline constexpr gmpRECT UI_PROVISIONAL_RECT{0.0f, 0.0f, 0.1f, 0.1f};
// Create: one item per descriptor with the flags given (displayed 6,
// focusable 0x2006, never focused 0x1006), the provisional rectangle and
// its text from the string id; 0 at the first item not made (those made
// stay). The page's own settings follow.
int32_t gmrCreateControl(gmpDIALOG* dialog, const gmrCTRLDESC* desc, uint32_t flags);
int32_t gmrCreateControls(gmpDIALOG* dialog, const gmrCTRLDESC* list, uint32_t flags);
// Lay out: every descriptor not named "none", by the section's keys; 0 at
// the first failure (the rest keep their rectangles).
int32_t gmrLayoutControls(gmpDIALOG* dialog, const gmrCTRLDESC* list, const char* section);
// Destroy: every descriptor's item.
void gmrDestroyControls(gmpDIALOG* dialog, const gmrCTRLDESC* list);

// ---- page tables -------------------------------------------------------------------

// A page procedure: a framework handler's signature, called with the
// screen dialog as user data and the screen's own address.
using gmrPAGEPROC = gmpPROC;
// One tabbed screen's pages in tab order; tab ids run from firstTab and the
// tab buttons sit in the menu slots 0.. in the same order.
struct gmrPAGES {
  const gmrPAGEPROC* pages;
  int32_t count;
  int32_t firstTab;
  int32_t current;      // the current tab id; outside the table: none
  int32_t started = 0;  // the current page's start answered 1
};
// A tabbed screen's procedure hands every message here: GMP_INIT_DIALOG
// starts the first page and selects its tab; GMP_TERM_DIALOG ends the
// current page (a screen hands it over before its own ending); a press of
// another tab starts the page fade-out and the switch (answer 1);
// GMR_SWITCH_PAGE ends the current page, starts the one of the param's tab
// and selects its tab; every other message goes to the current page (its
// answer unused). Answers 1, or 0 for a refused page start.
// A page whose start was refused is ended with the param GMR_PAGE_UNSTARTED:
// its controls go, and it stores nothing (it never showed the settings).
constexpr vekPtrInt GMR_PAGE_UNSTARTED = 1;
inline bool gmrPageStored(vekPtrInt termParam) { return termParam != GMR_PAGE_UNSTARTED; }
int32_t gmrPagesProc(gmrPAGES* pages, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                     gmpADDRESS* self);

// ---- background and spotlight sweeps ------------------------------------------------------

// The menu background's four pieces and the sweeps' masks and flares.
#define UI_BACKGROUND_LEFT_TOP "Podl_LeftTop"
#define UI_BACKGROUND_RIGHT_TOP "Podl_RightTop"
#define UI_BACKGROUND_LEFT_BOTTOM "Podl_LeftBottom"
#define UI_BACKGROUND_RIGHT_BOTTOM "Podl_RightBottom"
#define UI_SWEEP_SPOT "projilki"
#define UI_SWEEP_SPOT_FLARE "projilki_flare"
#define UI_SWEEP_LINE "line_Alpha"
#define UI_SWEEP_LINE_FLARE "line_flare"
constexpr int32_t UI_BACKGROUND_PIECES = 4;
inline constexpr const char* uiBackgroundNames[UI_BACKGROUND_PIECES] = {
    UI_BACKGROUND_LEFT_TOP, UI_BACKGROUND_RIGHT_TOP, UI_BACKGROUND_LEFT_BOTTOM, UI_BACKGROUND_RIGHT_BOTTOM};
constexpr int32_t UI_SWEEP_TEXTURES = 4;
inline constexpr const char* uiSweepTextureNames[UI_SWEEP_TEXTURES] = {UI_SWEEP_SPOT, UI_SWEEP_SPOT_FLARE,
                                                                       UI_SWEEP_LINE, UI_SWEEP_LINE_FLARE};

// Advances (restarts when it left its region, inside the window of the
// clock second) and draws one sweep 0..4; 0 for a missing texture or a bad
// index, 1 otherwise.
int32_t gmrMenuApplyProjilki(int32_t sweep, int32_t delayMs, int32_t windowMs);
