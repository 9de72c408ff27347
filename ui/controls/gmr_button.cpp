// The push button '&BTN': atlas faces, the curve-driven focus, press, blink
// and fade animations, the menu sounds and the press notification.
// Depends on the menu sound player (ui/ui.h), the game manager's fonts,
// curves, menu map and ids, the texture manager and the 2D and font drawing.
#include "ui/controls/ui_controls.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_layout.h"
#include "game/start/gm_start.h"
#include "math/r3d.h"
#include "ui/sound/ui_sound.h"

#include <cstdio>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kCaptionSize = 128;
constexpr uint32_t kVisible = 0x1, kSelected = 0x2;
// At most one of the three animation bits is set at a time, because startAnim clears the whole 0x7
// mask first. kMouseOver lies outside the mask, so hovering outlives the start and end of
// animations.
constexpr uint32_t kAnimFocusIn = 0x1, kAnimFocusOut = 0x2, kAnimPress = 0x4, kAnimBits = 0x7, kMouseOver = 0x10;
constexpr int32_t kBackShortcut = 2;
// Phase 4 is the resting face. The timer goes from 4 to 0 after the idle time and from 0 back to 4
// after kBlinkStep, so the action face changes about every half second.
constexpr int32_t kBlinkIdle = 4;
enum Fade : int32_t { kFadeNone = 0, kFadeScreenOut, kFadeScreenIn, kFadePageOut, kFadePageIn };

// Zeroed at creation, so a new button has no animation and no kVisible bit, and draws nothing
// until a fade-in sets that bit. Messages only change this record. The timer advances animation,
// focus, blink and hover times, while drawing reads them and advances the fade alone.
struct gmrBUTTON {
  fontFONT* font;
  char caption[kCaptionSize];
  int32_t shortcut;
  int32_t actionLook;
  int32_t alternateRow;
  int32_t radio;
  uint32_t display;
  float animTime;
  int32_t reversed;
  uint32_t state;
  // Set from the press until its notification. While it is set, the button owes its dialog an
  // unlock, which notifyPress or destroy pays.
  int32_t pressPending;
  float hoverTime;
  // Above zero means the focus has been held for at least one tick. Zero on a focused button means
  // its focus-in animation has still to start.
  float focusTime;
  float mouse[2];
  int32_t fadeMode;
  float fadeTime;
  int32_t look;
  int32_t code;
  int32_t blinkPhase;
  float blinkTime;
  int32_t blinkIndex;
};

// Indexes into g_shared.splines, which lookUpShared fills in the order of uiButtonSplineNames.
// Reordering one without the other swaps the curves.
enum Spline : int32_t { kBegin = 0, kFocus, kUnfocus, kEnter, kBlink, kBlinkAlpha };

// ---- state -----------------------------------------------------------------

constexpr float kReverseWindow = 0.3f;  // a focus change back within this reverses the animation
constexpr float kFocusSoundAt = 0.2f;
constexpr float kHoverSoundAt = 0.1f;
constexpr float kBlinkStep = 0.5f;
constexpr float kBlinkIdleTime[2] = {0.5f, 0.5f};
constexpr float kShiftScale = 0.1f;
constexpr float kFlareScale = 0.2f;
constexpr float kFlareSize = 0.03f;
constexpr float kBarLeft = UI_BUTTON_BAR_LEFT, kBarTop = UI_BUTTON_BAR_TOP, kBarHeight = UI_BUTTON_BAR_HEIGHT;
constexpr uiREGION kBarRegion = {0.0f, 0.203125f, 1.0f, 0.796875f};
constexpr float kFaceTop = 0.0066667f, kFaceBottom = 0.0033333f;
constexpr float kBackFaceTop = 0.0083333f, kBackFaceBottom = 0.005f;
constexpr float kActionCaptionShift = 0.025f;
constexpr float kCaptionRight = 0.995f;
constexpr uint32_t kActionCaptionFlags = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kCaptionFlags = FONT_VCENTER | FONT_RIGHT | FONT_PROPORTIONAL;
constexpr uint32_t kWhite = 0xFFFFFFFF, kCaptionLit = 0xFFFFFFFF, kCaptionDim = 0xFFD0D0D0;
constexpr float kTiny = 0.000001f;

// Regions: normal, lit, disabled (and for the race face the two focused cells).
constexpr uiREGION kFaceRow[2][3] = {
    {{0, 0, 1, 0.12549f}, {0, 0.12549f, 1, 0.25098f}, {0, 0.74902f, 1, 0.87451f}},
    {{0, 0.376471f, 1, 0.501961f}, {0, 0.501961f, 1, 0.627451f}, {0, 0.878431f, 1, 1}},
};
constexpr uiREGION kRadio[3] = {
    {0, 0.0078125f, 1, 0.257812f}, {0, 0.257812f, 1, 0.507812f}, {0, 0.507812f, 1, 0.757812f}};
constexpr uiREGION kBack[3] = {{0.0078125f, 0.0078125f, 0.542969f, 0.257812f},
                               {0.0078125f, 0.257812f, 0.542969f, 0.507812f},
                               {0.0078125f, 0.507812f, 0.542969f, 0.757812f}};
// Indexed by cell, not by height in the atlas: cell 2, the disabled face, is the topmost strip.
constexpr uiREGION kRace[5] = {{0.119048f, 0.128906f, 0.833333f, 0.25f},
                               {0.119048f, 0.253906f, 0.833333f, 0.375f},
                               {0.119048f, 0.00390625f, 0.833333f, 0.125f},
                               {0.119048f, 0.378906f, 0.833333f, 0.5f},
                               {0.119048f, 0.503906f, 0.833333f, 0.625f}};

// Borrowed from the texture and curve managers and never freed here. Splines are kept as pointers
// to pointers and followed at each evaluation, so an empty target gives 0 instead of a crash.
struct Shared {
  txmTEXTURE* face = nullptr;
  txmTEXTURE* radio = nullptr;
  txmTEXTURE* race = nullptr;
  txmTEXTURE* back = nullptr;
  txmTEXTURE* flare = nullptr;
  txmTEXTURE* bars[UI_BUTTON_BARS] = {};
  r3dSpline** splines[UI_BUTTON_SPLINES] = {};
  float focusShift = 0.0f;
};

Shared g_shared;
// Once destroy has brought this back to 0, the next creation looks all the shared records up
// again.
int32_t g_live = 0;  // buttons alive; the first creation looks the shared records up

// ---- internal functions ----------------------------------------------------

gmrBUTTON* recordOf(gmpADDRESS* a) {
  // The manager must still hold this very address under its class and number, so one that has been
  // replaced or unregistered yields null.
  if (!a || a->classId != GM_CLASS_BUTTON || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrBUTTON*>(a->userData);
}

// The curve at t, 0 without it.
float curve(Spline which, float t) {
  r3dSpline** s = g_shared.splines[which];
  return s && *s ? r3dSplEval(*s, t, nullptr) : 0.0f;
}

// Only the first missing resource is reported. The rest stay null, and drawing copes: texRect
// skips a null texture and curve returns 0.
void lookUpShared() {
  g_shared = Shared{};
  bool reported = false;
  auto missing = [&reported](const char* kind, const char* name) {
    if (!reported) vekError("BUTTON: can't find %s: %s", kind, name);
    reported = true;
  };
  auto texture = [&missing](const char* name) {
    txmTEXTURE* t = txmFind(name);
    if (!t) missing("texture", name);
    return t;
  };
  g_shared.face = texture(UI_BUTTON_FACE);
  g_shared.radio = texture(UI_BUTTON_RADIO_FACE);
  g_shared.race = texture(UI_BUTTON_RACE_FACE);
  g_shared.back = texture(UI_BUTTON_BACK_FACE);
  g_shared.flare = texture(UI_BUTTON_FLARE);
  for (int32_t i = 0; i < UI_BUTTON_BARS; ++i) {
    char name[32];
    // UI_BUTTON_BAR is a printf format. Bar names count from 1 and array slots from 0, so bars[0]
    // holds the texture numbered 1.
    std::snprintf(name, sizeof name, UI_BUTTON_BAR, static_cast<int>(i + 1));
    g_shared.bars[i] = texture(name);
  }
  for (int32_t i = 0; i < UI_BUTTON_SPLINES; ++i) {
    g_shared.splines[i] = gmcFindSpline(uiButtonSplineNames[i]);
    if (!g_shared.splines[i] || !*g_shared.splines[i]) missing("spline", uiButtonSplineNames[i]);
  }
  // Has to follow the spline loop, since curve reads the table just filled. It is the offset at
  // which the focus-in animation ends, so a resting lit button stands where the animation left it.
  g_shared.focusShift = kShiftScale * curve(kFocus, 1.0f);
}

// The tab stop doubles as the enabled state: without it a button takes no hover, click or focus
// animation, and draws disabled unless it is a selected radio button.
bool focusable(const gmpADDRESS* a) { return (a->flags & GMPA_TABSTOP) != 0; }
bool focused(const gmpADDRESS* a) { return (a->flags & GMPA_FOCUSED) != 0; }
bool selected(const gmrBUTTON* b) { return (b->display & kSelected) != 0; }
uint32_t anim(const gmrBUTTON* b) { return b->state & kAnimBits; }

void startAnim(gmrBUTTON* b, uint32_t which, float time) {
  b->state = (b->state & ~kAnimBits) | which;
  b->animTime = time;
  b->reversed = 0;
}

void endAnim(gmrBUTTON* b) {
  b->state &= ~kAnimBits;
  b->animTime = 0.0f;
  b->reversed = 0;
}

// Starts a press but does not report it. The dialog is locked at once, and the notification goes
// out from notifyPress when the animation ends.
void press(gmrBUTTON* b, gmpADDRESS* self) {
  if (selected(b)) return;
  if (!b->actionLook) play(UI_SOUND_PRESS, static_cast<int32_t>(self->number));
  b->pressPending = 1;
  // A running focus animation is not interrupted. When a focus-in finishes, forwardStep sees
  // pressPending and starts the press then. The press shares the focus clock but starts at
  // UI_BUTTON_PRESS_START, so it lasts only the remainder up to UI_BUTTON_ANIM_TIME.
  if (!anim(b)) startAnim(b, kAnimPress, UI_BUTTON_PRESS_START);
  gmpDlgLock(self->dialog);
}

// The pending press reaches the dialog: once, then the screen takes input again.
void notifyPress(gmrBUTTON* b, gmpADDRESS* self) {
  if (!b->pressPending) return;
  // Cleared before the send, so that a destroy or another call made while the dialog handles the
  // notification does not unlock a second time.
  b->pressPending = 0;
  gmpDlgUnlock(self->dialog);
  gmpDlgSend(self->dialog, GMP_NOTIFY, 0, self);
}

// Moves the running animation on and, past its end, picks what follows from the state at that
// moment. This is how focus changes and presses that came in the middle of an animation take
// effect.
void forwardStep(gmrBUTTON* b, gmpADDRESS* self, float step) {
  const float before = b->animTime;
  b->animTime += step;
  const uint32_t which = anim(b);
  if (b->animTime > UI_BUTTON_ANIM_TIME) {
    endAnim(b);
    // A waiting press goes first. Otherwise a button that still has the focus rests lit, and one
    // that lost it too late for a reversal now plays its focus-out.
    if (which == kAnimFocusIn) {
      if (b->pressPending) startAnim(b, kAnimPress, UI_BUTTON_PRESS_START);
      else if (focused(self)) b->focusTime = UI_BUTTON_ANIM_TIME;
      else startAnim(b, kAnimFocusOut, 0.0f);
    } else if (which == kAnimFocusOut) {
      // The timer has counted focusTime up only if the focus came back during the focus-out, so a
      // positive value means the focus-in must play again.
      if (b->focusTime > 0.0f) startAnim(b, kAnimFocusIn, 0.0f);
    } else if (which == kAnimPress) {
      notifyPress(b, self);
    }
    return;
  }
  // Fires on the one step that crosses the mark: 0.19 to 0.21 plays the sound, 0.21 to 0.23 does
  // not. A reversed animation never gets here.
  if (which == kAnimFocusIn && !selected(b) && !b->actionLook && before <= kFocusSoundAt &&
      b->animTime > kFocusSoundAt)
    play(UI_SOUND_FOCUS, static_cast<int32_t>(self->number));
}

// Runs a reversed animation back to its start, so undoing 0.12 seconds takes 0.12 seconds.
void backwardStep(gmrBUTTON* b, gmpADDRESS* self, float step) {
  b->animTime -= step;
  if (b->animTime >= 0.0f) return;
  const uint32_t which = anim(b);
  endAnim(b);
  // A press made during the reversal is reported here directly, without a press animation of its
  // own.
  notifyPress(b, self);
  // The focus may have changed again during the way back. An undone focus-in restarts if the
  // button is focused once more, and an undone focus-out ends lit only if it still is.
  if (which == kAnimFocusIn && focused(self)) startAnim(b, kAnimFocusIn, 0.0f);
  if (which == kAnimFocusOut) {
    if (focused(self)) b->focusTime = UI_BUTTON_ANIM_TIME;
    else startAnim(b, kAnimFocusOut, 0.0f);
  }
}

// The animation steps before the focus time grows, so an animation that ends in this tick can be
// followed by a new one in the same call.
void timer(gmrBUTTON* b, gmpADDRESS* self) {
  const float step = gmpElapsedTime;
  if (anim(b)) {
    if (b->reversed) backwardStep(b, self, step);
    else forwardStep(b, self, step);
  }
  // Focus time stands still during a fade, which puts off the focus-in until the fade is over.
  if (focused(self) && b->fadeMode == kFadeNone) {
    // True on the first tick after setFocus zeroed the time. If an animation is running the start
    // is missed here, and forwardStep or backwardStep makes up for it.
    if (b->focusTime <= 0.0f && b->focusTime + step > 0.0f && !anim(b)) startAnim(b, kAnimFocusIn, 0.0f);
    b->focusTime += step;
  }
  if (b->actionLook && focusable(self)) {
    b->blinkTime += step;
    if (b->blinkPhase == kBlinkIdle) {
      if (b->blinkTime > kBlinkIdleTime[b->blinkIndex]) {
        b->blinkPhase = 0;
        b->blinkTime = 0.0f;
        // Switches between the two entries of kBlinkIdleTime, so successive rests can have
        // different lengths.
        b->blinkIndex ^= 1;
      }
    } else if (b->blinkTime > kBlinkStep) {
      b->blinkPhase = b->blinkPhase == 0 ? kBlinkIdle : b->blinkPhase - 1;
      b->blinkTime = 0.0f;
    }
  }
  if (b->state & kMouseOver) {
    // The same crossing test as for the focus sound: a step from 0.09 to 0.11 plays it, once per
    // stay of the cursor.
    if (b->actionLook && b->hoverTime <= kHoverSoundAt && b->hoverTime + step > kHoverSoundAt)
      play(UI_SOUND_HOVER, static_cast<int32_t>(self->number));
    b->hoverTime += step;
  }
}

// Starts no animation itself: zeroing focusTime makes the next timer tick do it. A focus-out less
// than 0.3 seconds old is turned back instead, and an older one plays to its end before the
// focus-in follows.
void setFocus(gmrBUTTON* b, gmpADDRESS* self) {
  if (!focusable(self) || selected(b)) return;
  b->focusTime = 0.0f;
  if (anim(b) == kAnimFocusOut && !b->reversed && b->animTime < kReverseWindow) b->reversed = 1;
}

void killFocus(gmrBUTTON* b, gmpADDRESS* self) {
  if (!focusable(self) || selected(b)) return;
  // Tests focusTime before it is cleared, because a positive value with no animation means the
  // button rests lit and must slide back. A focus-in past 0.3 seconds is left to finish, and
  // forwardStep then starts the focus-out.
  if (b->focusTime > 0.0f && !anim(b)) startAnim(b, kAnimFocusOut, 0.0f);
  else if (anim(b) == kAnimFocusIn && !b->reversed && b->animTime < kReverseWindow) b->reversed = 1;
  b->focusTime = 0.0f;
}

// 615/616: null or 0 the screen, 1 the page; anything else is refused.
int32_t fade(gmrBUTTON* b, vekPtrInt param, bool in) {
  // Both directions carry the same payload, so the fade-in message's reader serves the fade-out
  // too.
  const int32_t* which = GMR_FADE_IN.read(param);
  const int32_t kind = which ? *which : 0;
  if (kind != 0 && kind != 1) return 0;
  if (in) {
    b->fadeMode = kind == 0 ? kFadeScreenIn : kFadePageIn;
    b->fadeTime = 0.0f;
    // Shown from the first frame of a fade-in. A fade-out keeps the bit until drawFading has run
    // its time below zero.
    b->display |= kVisible;
  } else {
    b->fadeMode = kind == 0 ? kFadeScreenOut : kFadePageOut;
    // A fade-out counts down over the same positions that a fade-in counts up, so one set of
    // formulas in drawFading serves both.
    b->fadeTime = UI_BUTTON_FADE_TIME;
  }
  endAnim(b);
  return 1;
}

// An action counts as pressed only if the map holds it and marks it active. A null or shorter map
// means not pressed.
bool menuAction(const INPActionMap* map, int32_t action) {
  if (!map || action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

// ---- drawing ----

struct Face {
  txmTEXTURE* texture;
  uiREGION region;
};

// The result of uiButtonRegion is dereferenced unchecked, so the face names and cells chosen here
// must be ones it knows.
Face faceOf(const gmrBUTTON* b, const gmpADDRESS* self) {
  const bool pressing = anim(b) == kAnimPress;
  if (b->actionLook) {
    int32_t cell = UI_CELL_DISABLED;
    if (focusable(self)) {
      const bool idle = b->blinkPhase == kBlinkIdle;
      if (focused(self)) cell = idle ? UI_CELL_FOCUSED_IDLE : UI_CELL_FOCUSED_BLINK;
      else cell = idle ? UI_CELL_NORMAL : UI_CELL_LIT;
    }
    return {g_shared.race, *uiButtonRegion(UI_BUTTON_RACE_FACE, 0, cell)};
  }
  int32_t cell = UI_CELL_NORMAL;
  // Tested before the tab stop because gmrButtonSelect removes it: in the other order the chosen
  // radio button would draw as disabled. A plain button does the opposite on a press and drops
  // from lit to normal while the animation runs.
  if (b->radio && (selected(b) || pressing)) cell = UI_CELL_LIT;
  else if (!focusable(self)) cell = UI_CELL_DISABLED;
  else if (!b->radio && focused(self) && b->focusTime > 0.0f && !pressing) cell = UI_CELL_LIT;
  // The back look wins over the radio face, though the cell was still chosen by the radio rules.
  if (b->look == UI_BUTTON_LOOK_BACK) return {g_shared.back, *uiButtonRegion(UI_BUTTON_BACK_FACE, 0, cell)};
  if (b->radio) return {g_shared.radio, *uiButtonRegion(UI_BUTTON_RADIO_FACE, 0, cell)};
  return {g_shared.face, *uiButtonRegion(UI_BUTTON_FACE, b->alternateRow, cell)};
}

void texRect(const r2dRECT& rect, txmTEXTURE* texture, uint32_t colour, uint32_t flags, const uiREGION& uv) {
  if (!texture) return;
  const r2dRECT r{uv.u0, uv.v0, uv.u1, uv.v1};
  r2dDrawTexRect(&rect, texture, colour, flags, &r);
}

void drawCaption(const gmrBUTTON* b, const gmpADDRESS* self, const r2dRECT& face) {
  if (!b->font || !b->caption[0]) return;
  r2dRECT rect = face;
  uint32_t flags = kCaptionFlags;
  uint32_t colour = kCaptionLit;
  if (b->actionLook) {
    // Both edges move by the same amount, so the centred text shifts left with its width
    // unchanged.
    rect.left -= kActionCaptionShift;
    rect.right -= kActionCaptionShift;
    flags = kActionCaptionFlags;
  } else {
    // A fixed right edge for right-aligned text: the caption stays in place while the face slides
    // beneath it.
    rect.right = kCaptionRight;
    colour = selected(b) || (focusable(self) && focused(self)) ? kCaptionLit : kCaptionDim;
  }
  r2dRECT px;
  // Converted before the adjustment below, which is meant in screen pixels and not in fractions of
  // the screen.
  r2dToScreenRect(&rect, &px);
  // The back look's caption sits one pixel lower.
  if (!b->actionLook && b->look == UI_BUTTON_LOOK_BACK) {
    px.top += 1.0f;
    px.bottom += 1.0f;
  }
  fontDrawText(b->font, b->caption, &px, flags, colour);
}

// The bar moved right by barShift, the face moved left by faceShift (right
// when negative), the tail and the caption.
r2dRECT drawSlot(const gmrBUTTON* b, const gmpADDRESS* self, float barShift, float faceShift) {
  const gmpRECT& r = self->rect;
  const float yc = 0.5f * (r.y0 + r.y1);
  // A look without a bar of its own takes bar 0, so gmrButtonSetStyle can accept any number.
  const int32_t bar = b->look >= 0 && b->look < UI_BUTTON_BARS ? b->look : 0;
  texRect({kBarLeft + barShift, yc - kBarTop, 1.0f + barShift, yc - kBarTop + kBarHeight}, g_shared.bars[bar],
          kWhite, R2D_ALPHA, kBarRegion);
  const bool back = b->look == UI_BUTTON_LOOK_BACK;
  const r2dRECT face{r.x0 - faceShift, r.y0 + (back ? kBackFaceTop : kFaceTop), r.x1 - faceShift,
                     r.y1 - (back ? kBackFaceBottom : kFaceBottom)};
  const Face f = faceOf(b, self);
  texRect(face, f.texture, kWhite, R2D_ALPHA, f.region);
  if (face.right < 1.0f) {
    // Left and right u are equal, so the last column of the face is stretched. With x1 at 1.0 and
    // a shift of 0.05, the face ends at 0.95 and this strip fills 0.95 to 1.0.
    const uiREGION tail{f.region.u1, f.region.v0, f.region.u1, f.region.v1};
    texRect({face.right, face.top, 1.0f, face.bottom}, f.texture, kWhite, R2D_ALPHA, tail);
  }
  drawCaption(b, self, face);
  // Returned for drawAnimated, which places the flare relative to the shifted face.
  return face;
}

void drawActionFace(const gmrBUTTON* b, const gmpADDRESS* self, float shift) {
  const gmpRECT& r = self->rect;
  const r2dRECT face{r.x0 - shift, r.y0, r.x1 - shift, r.y1};
  const Face f = faceOf(b, self);
  texRect(face, f.texture, kWhite, R2D_ALPHA, f.region);
  drawCaption(b, self, face);
}

float restingShift(const gmrBUTTON* b, const gmpADDRESS* self) {
  return selected(b) || (focused(self) && b->focusTime > 0.0f) ? g_shared.focusShift : 0.0f;
}

void drawAnimated(const gmrBUTTON* b, const gmpADDRESS* self) {
  const float t = b->animTime / UI_BUTTON_ANIM_TIME;
  float shift = 0.0f;
  switch (anim(b)) {
    case kAnimFocusIn: shift = kShiftScale * curve(kFocus, t); break;
    case kAnimFocusOut: shift = kShiftScale * curve(kUnfocus, t); break;
    // A press follows the focus curve from its later starting time, and only on a focused button.
    // Without the focus the face stays unshifted.
    default: shift = focused(self) ? kShiftScale * curve(kFocus, t) : 0.0f; break;
  }
  const r2dRECT face = drawSlot(b, self, 0.0f, shift);
  // The flare belongs to a forward focus-in alone. A reversal or a press would otherwise sweep it
  // across again.
  if (anim(b) != kAnimFocusIn || b->reversed || !g_shared.flare) return;
  const float offset = kFlareScale * curve(kBlink, t);
  const float a = curve(kBlinkAlpha, t);
  // The curve gives transparency: 0.25 becomes alpha 191. Values outside 0 to 1 are clamped, since
  // a float outside the byte's range would spoil the colour bits or the conversion.
  const float alpha = a < 0.0f ? 255.0f : a > 1.0f ? 0.0f : 255.0f - 255.0f * a;
  const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFF;
  const r2dRECT flare{face.left + offset, face.top, face.left + offset + kFlareSize, face.top + kFlareSize};
  texRect(flare, g_shared.flare, colour, R2D_ADDITIVE, {0, 0, 1, 1});
}

// A(1 - 2x) between its ends: A before 0, 0 after 0.5.
float slide(float amplitude, float x) {
  if (x < 0.0f) return amplitude;
  if (x > 0.5f) return 0.0f;
  return amplitude * (1.0f - 2.0f * x);
}

// Both draws and advances the fade, so a second draw in one frame would run it twice as fast. The
// position comes from the time before this step.
void drawFading(gmrBUTTON* b, gmpADDRESS* self) {
  // Staggers the rows by look: 0 starts 0.4 away with speed factor 2, while 4 starts 0.8 away with
  // 1.5 and so arrives later.
  const int32_t k = b->look % 8;
  const float t = b->fadeTime;
  const float amplitude = 0.4f * (1.0f + 0.25f * static_cast<float>(k));
  const float f = 2.0f - 0.125f * static_cast<float>(k);
  const bool screen = b->fadeMode == kFadeScreenOut || b->fadeMode == kFadeScreenIn;
  const float bar = screen ? slide(amplitude, 2.0f * f * t) : 0.0f;
  const bool out = b->fadeMode == kFadeScreenOut || b->fadeMode == kFadePageOut;
  if (out) {
    b->fadeTime -= gmpElapsedTime;
    if (b->fadeTime < 0.0f) {
      b->fadeMode = kFadeNone;
      b->display &= ~kVisible;
    }
  } else {
    b->fadeTime += gmpElapsedTime;
    if (b->fadeTime > UI_BUTTON_FADE_TIME) b->fadeMode = kFadeNone;
  }
  // The face waits a full screen width off until the bar is in place. For look 0 the bar lands at
  // t = 0.125, where the face is 0.2 away, and the face lands at 0.25. Page fades leave the bar
  // still, so their face moves from the start.
  float face = 1.0f;
  if (bar < kTiny) {
    face = slide(amplitude, f * t);
    // An incoming fade ends as soon as the face lands, usually sooner than its full time. An
    // outgoing one starts from this position and must not stop here.
    if (face < kTiny && !out) b->fadeMode = kFadeNone;
  }
  const bool pressOut = anim(b) == kAnimPress && b->fadeMode == kFadeScreenOut;
  // A selected button thus ends at minus focusShift, which the negation in the drawSlot call turns
  // into the offset restingShift gives.
  if (pressOut || selected(b) || focused(self)) face -= g_shared.focusShift;
  if (b->actionLook) {
    // drawActionFace shifts left for a positive value, so these faces come in from the left edge.
    // The clamp keeps the focus offset from pushing them right of their place.
    drawActionFace(b, self, face < 0.0f ? 0.0f : face);
    return;
  }
  drawSlot(b, self, bar, -face);
}

void draw(gmrBUTTON* b, gmpADDRESS* self) {
  if (!(b->display & kVisible)) return;
  // A fade takes precedence over an animation. The action look has no sliding animation and shows
  // its focus and blinking through the cell alone.
  if (b->fadeMode != kFadeNone) drawFading(b, self);
  else if (anim(b) && !b->actionLook) drawAnimated(b, self);
  else if (b->actionLook) drawActionFace(b, self, 0.0f);
  else drawSlot(b, self, 0.0f, restingShift(b, self));
}

int32_t create(gmpADDRESS* self) {
  auto* b = static_cast<gmrBUTTON*>(vekCalloc(1, sizeof(gmrBUTTON)));
  if (!b) {
    vekLogPrintf(0, "BUTTON: No memory\n");
    return 0;
  }
  b->font = gmGetFont(GM_FONT_LARGE);
  b->blinkPhase = kBlinkIdle;
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(b));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, kWhite);
  if (g_live++ == 0) lookUpShared();
  return 1;
}

void destroy(gmrBUTTON* b, gmpADDRESS* self) {
  // Dying between press and notification would otherwise leave the dialog locked.
  if (b->pressPending) gmpDlgUnlock(self->dialog);
  vekFree(b);
  gmpSetUserData(self, 0);
  if (g_live > 0) --g_live;
}

}  // namespace

// ---- public functions ------------------------------------------------------

const uiREGION* uiButtonRegion(const char* face, int32_t alternate, int32_t cell) {
  // Faces are matched by the text of their name. The race face has five cells and the others
  // three; anything beyond that gives null.
  if (!face || cell < 0) return nullptr;
  if (std::strcmp(face, UI_BUTTON_RACE_FACE) == 0) return cell < 5 ? &kRace[cell] : nullptr;
  if (cell > UI_CELL_DISABLED) return nullptr;
  if (std::strcmp(face, UI_BUTTON_FACE) == 0) return &kFaceRow[alternate ? 1 : 0][cell];
  if (std::strcmp(face, UI_BUTTON_RADIO_FACE) == 0) return &kRadio[cell];
  if (std::strcmp(face, UI_BUTTON_BACK_FACE) == 0) return &kBack[cell];
  return nullptr;
}

// The prologue answers framework messages and creation first, since no record exists then. The
// rest needs one. The GMP_DLG_ focus pair drives the animations, while the plain focus pair is
// merely acknowledged.
int32_t gmrButtonProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  auto* b = reinterpret_cast<gmrBUTTON*>(userData);
  if (!b || !self) return 0;
  switch (message) {
    case GMP_DESTROY: destroy(b, self); return 1;
    case GMP_TIMER: timer(b, self); return 1;
    case GMP_SET_FOCUS:
    case GMP_KILL_FOCUS:
    case GMP_SET_COLOR: return 1;
    case GMP_DLG_SETFOCUS: setFocus(b, self); return 1;
    case GMP_DLG_KILLFOCUS: killFocus(b, self); return 1;
    case GMP_DRAW_ITEM: draw(b, self); return 1;
    case GM_MSG_CURSOR_ENTER:
      if (focusable(self)) {
        b->state |= kMouseOver;
        b->hoverTime = 0.0f;
        // Hovering moves the dialog's focus here, so mouse and menu keys share one current item.
        // The test avoids selecting the current item again.
        if (self->dialog && self->dialog->curItem != self) gmpDlgSetCurItem(self->dialog, self);
      }
      return 1;
    case GM_MSG_CURSOR_LEAVE:
      if (focusable(self)) {
        b->state &= ~kMouseOver;
        b->hoverTime = 0.0f;
        if (b->actionLook) play(UI_SOUND_STOP, static_cast<int32_t>(self->number));
      }
      return 1;
    case GM_MSG_LEFT_DOWN:
      if (const float* p = GM_MSG_LEFT_DOWN.read(param)) {
        b->mouse[0] = p[0];
        b->mouse[1] = p[1];
      }
      if (focusable(self)) press(b, self);
      return 1;
    case GM_MSG_TAKES_ACTION: {
      const int32_t* action = GM_MSG_TAKES_ACTION.read(param);
      return action && *action == GM_MENU_CANCEL && b->shortcut == kBackShortcut ? 1 : 0;
    }
    case GM_MSG_MENU_ACTIONS: {
      const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
      // Answers 1 even when press ignores a selected button, so the action still counts as
      // handled.
      if (menuAction(map, GM_MENU_ACCEPT) || (menuAction(map, GM_MENU_CANCEL) && b->shortcut == kBackShortcut)) {
        press(b, self);
        return 1;
      }
      return 0;
    }
    case GMR_FADE_IN: return fade(b, param, true);
    case GMR_FADE_OUT: return fade(b, param, false);
    default: return 0;
  }
}

int32_t gmrButtonSetStyle(gmpADDRESS* button, fontFONT* font, int32_t actionLook, int32_t alternateRow,
                          int32_t radio, int32_t look) {
  gmrBUTTON* b = recordOf(button);
  if (!b) return 0;
  b->font = font ? font : gmGetFont(GM_FONT_LARGE);
  b->actionLook = actionLook;
  b->alternateRow = alternateRow;
  b->radio = radio;
  b->look = look;
  return 1;
}

int32_t gmrButtonSetCaption(gmpADDRESS* button, vekPtrInt textOrId) {
  gmrBUTTON* b = recordOf(button);
  if (!b) return 0;
  const char* text = vekConvertPtr(reinterpret_cast<const char*>(textOrId));
  vekStrCopy(b->caption, kCaptionSize, text ? text : "");
  return 1;
}

int32_t gmrButtonSetCode(gmpADDRESS* button, int32_t code, int32_t backShortcut) {
  gmrBUTTON* b = recordOf(button);
  if (!b) return 0;
  b->code = code;
  // Can only be switched on: passing 0 leaves an earlier back shortcut in place.
  if (backShortcut) b->shortcut = kBackShortcut;
  return 1;
}

int32_t gmrButtonGetCode(gmpADDRESS* button) {
  const gmrBUTTON* b = recordOf(button);
  // A code of 0 looks the same as an address that is not a button.
  return b ? b->code : 0;
}

// Losing the tab stop keeps a selected button from being hovered, clicked or focused.
// gmrButtonUnselect gives it back, but for radio buttons only.
int32_t gmrButtonSelect(gmpADDRESS* button) {
  gmrBUTTON* b = recordOf(button);
  if (!b) return 0;
  b->display |= kSelected;
  button->flags &= ~GMPA_TABSTOP;
  return 1;
}

int32_t gmrButtonUnselect(gmpADDRESS* button) {
  gmrBUTTON* b = recordOf(button);
  if (!b || !b->radio || !selected(b)) return 0;
  // Plays the focus-out so the face slides back from its selected offset instead of jumping. With
  // focusTime at 0, no focus-in follows unless the button is focused by then.
  startAnim(b, kAnimFocusOut, 0.0f);
  b->display &= ~kSelected;
  button->flags |= GMPA_TABSTOP;
  b->focusTime = 0.0f;
  return 1;
}
