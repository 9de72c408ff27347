// The message box: a modal dialog with a text and one or two '&MBB' buttons
// pushed over a screen, which hears GMR_MSGBOX_RESULT once the box closed;
// and the message-box button '&MBB', also used alone by the race screens.
// Depends on the menu sound player (ui/ui.h), the static text, the game
// manager's fonts, input modes and default dialog procedure, the texture
// manager and the 2D and font drawing.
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
#include "ui/draw/ui_draw.h"
#include "ui/sound/ui_sound.h"

// ---- types -----------------------------------------------------------------

namespace {

// The box's life: build starts it in kOpening, drawBox moves it to kShown once 0.2 seconds have
// been drawn, and startClosing puts it in kClosing on a button's GMP_NOTIFY or a menu cancel. The
// frame and the items are drawn in kShown alone; the other two states show just the dimmed screen
// behind. The answer is fixed when closing starts, but the owner hears it from finish, after the
// pop.
enum BoxState : int32_t { kShown = 0, kOpening = 1, kClosing = 2 };

// The box dialog's record (its user pointer).
struct gmrMSGBOX {
  int32_t textId;
  int32_t firstId;
  int32_t secondId;  // 0: one button
  // The caller's own number, handed back to the owner when the box is accepted.
  int32_t result;
  // May be null, in which case nobody is told. finish follows this pointer only after finding it
  // equal to the top dialog.
  gmpDIALOG* owner;
  int32_t state;
  // Seconds: counts up from 0 while opening and down from kTransition while closing. dim turns it
  // straight into darkness.
  float time;
  // 1 for the first button, or for a cancel when there is no second one; 0 otherwise. It decides
  // whether the owner gets a pointer to the result or null.
  int32_t accepted;
};

struct gmrMBBUTTON {
  char caption[UI_MSGBOX_CAPTION];
  // Sent by address with GMP_NOTIFY. In the box the first button carries 1 and the second 0.
  int32_t value;
  int32_t hover;
  // Null when the texture is not found; drawButton then draws the caption alone.
  txmTEXTURE* face;
};

// ---- state -----------------------------------------------------------------

constexpr float kBoxWidth = 378.0f, kBoxHeight = 146.0f;  // pixels
constexpr float kTextBottom = 64.0f;                      // the text ends this far above the box's bottom
constexpr float kButtonWidth = 135.0f, kButtonHeight = 36.0f, kButtonBottom = 28.0f, kButtonInset = 42.0f;
constexpr uint32_t kTextAlign = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kButtonFlags = 0x2006;
constexpr uint32_t kTextFlags = 0x0006;
constexpr float kTransition = 0.2f;  // seconds of opening and closing
// Alpha per second: 0.2 s * 635 = 127, so the dimming reaches kDimMax just as the opening ends.
constexpr float kDimRate = 635.0f;
constexpr int32_t kDimMax = 127;
constexpr uint32_t kDimColour = 0x20;
constexpr float kSidePiece = 0.16f;  // each side piece of the frame: this share of the screen's width
constexpr r2dRECT kFrameLeft{0.0f, 0.0f, 0.49f, 1.0f};
// The u coordinates run backwards, from 0.49 to 0, so the right side is the left side's picture
// mirrored.
constexpr r2dRECT kFrameRight{0.49f, 0.0f, 0.0f, 1.0f};
constexpr r2dRECT kFrameMiddle{0.48f, 0.0f, 0.49f, 1.0f};
constexpr int32_t kAlphaChannel = 3;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The button's face rows, its caption's inks and the three-piece threshold.
constexpr float kRowLeft = 0.51f, kRowRight = 0.99f, kRows = 4.0f;
constexpr uint32_t kInk = 0xAFAFAF, kInkFocused = 0xFFFFFF, kInkDisabled = 0x9F9F9F;
constexpr float kThreePieces = 3.0303f;
constexpr float kCaptionDrop = 0.0033333f;
constexpr uint32_t kCaptionFlags = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;

// ---- internal functions ----------------------------------------------------

gmrMBBUTTON* buttonOf(gmpADDRESS* a) {
  // The user data is cast only if the class matches and the lookup by class and number gives back
  // this very address. Otherwise the result is null and gmrMsgBoxButtonSetCaption returns 0.
  if (!a || a->classId != GM_CLASS_MSGBOX_BUTTON ||
      gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrMBBUTTON*>(a->userData);
}

bool focusable(const gmpADDRESS* a) { return (a->flags & GMPA_TABSTOP) != 0; }

// A null map, or an action number past the map's count, reads as not pressed.
bool pressed(const INPActionMap* map, int32_t action) {
  if (!map || action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

// Runs alpha from 0 to 255 or back. drawButton and drawFrame take their alpha from the top byte of
// self->color. Only startClosing passes an end message; the other callers pass 0.
void fadeAddress(gmpADDRESS* self, bool in, uint32_t endMessage) {
  gmpStartFade(self, kAlphaChannel, in ? 0 : 255, in ? 255 : 0, UI_CONTROL_FADE_TIME, endMessage, 1);
}

// ---- message-box button ----

void drawPiece(const r2dRECT& px, txmTEXTURE* face, uint32_t colour, float u0, float u1, float v0, float v1) {
  const r2dRECT uv{u0, v0, u1, v1};
  r2dDrawTexRectPix(&px, face, colour, R2D_ALPHA, &uv);
}

void drawButton(const gmrMBBUTTON* b, gmpADDRESS* self) {
  const uint32_t alpha = self->color & 0xFF000000u;
  const bool canFocus = focusable(self);
  const bool isFocused = canFocus && (self->flags & GMPA_FOCUSED) != 0;
  const uint32_t ink = alpha | (!canFocus ? kInkDisabled : isFocused ? kInkFocused : kInk);
  const uint32_t faceColour = alpha | (canFocus ? 0xFFFFFFu : kInkDisabled);
  r2dRECT px;
  const r2dRECT rect{self->rect.x0, self->rect.y0, self->rect.x1, self->rect.y1};
  r2dToScreenRect(&rect, &px);
  const float w = px.right - px.left, h = px.bottom - px.top;
  float captionShift = 0.0f;
  if (b->face && w > 0.0f && h > 0.0f) {
    // The texture holds four rows: first button, first focused, second, second focused. A focused
    // second button takes row 3, so v runs from 0.75 to 1.
    const float row = (self->number == UI_MSGBOX_SECOND ? 2.0f : 0.0f) + (isFocused ? 1.0f : 0.0f);
    const float v0 = row / kRows, v1 = (row + 1.0f) / kRows;
    const float mid = 0.5f * (kRowLeft + kRowRight);
    // A box button of 135 by 36 pixels is wider than 3.0303 * 36 = 109, so it takes this branch:
    // caps of 18 pixels showing u 0.51 to 0.63 and 0.87 to 0.99, with 0.63 to 0.87 stretched over
    // the 99 pixels between. Narrower buttons are drawn as two plain halves, which meet at u 0.75.
    if (w > kThreePieces * h) {
      // Two end caps of half the height and the middle stretched between.
      const float cap = 0.5f * h, quarter = 0.25f * (kRowRight - kRowLeft);
      drawPiece({px.left, px.top, px.left + cap, px.bottom}, b->face, faceColour, kRowLeft, kRowLeft + quarter, v0,
                v1);
      drawPiece({px.left + cap, px.top, px.right - cap, px.bottom}, b->face, faceColour, kRowLeft + quarter,
                kRowRight - quarter, v0, v1);
      drawPiece({px.right - cap, px.top, px.right, px.bottom}, b->face, faceColour, kRowRight - quarter, kRowRight,
                v0, v1);
      const fontFONT* font = gmGetFont(GM_FONT_SMALL);
      // Only a caption filling at most half the button is moved, by a third of a cap: at 135 by
      // 36, text up to 67.5 pixels wide shifts right by 6. Longer text stays centred.
      if (font && 2.0f * static_cast<float>(fontGetTextWidth(font, b->caption, kCaptionFlags)) <= w)
        captionShift = cap / 3.0f;
    } else {
      const float half = px.left + 0.5f * w;
      drawPiece({px.left, px.top, half, px.bottom}, b->face, faceColour, kRowLeft, mid, v0, v1);
      drawPiece({half, px.top, px.right, px.bottom}, b->face, faceColour, mid, kRowRight, v0, v1);
    }
  }
  fontFONT* font = gmGetFont(GM_FONT_SMALL);
  if (!font || !b->caption[0]) return;
  // The drop grows with the screen: about 2 pixels at a height of 600.
  const float drop = kCaptionDrop * static_cast<float>(r2dGetScreenHeight());
  const r2dRECT text{px.left + captionShift, px.top + drop, px.right + captionShift, px.bottom + drop};
  fontDrawText(font, b->caption, &text, kCaptionFlags, ink);
}

// The listener gets a pointer into the button's record, so it must read the value during the call,
// as gmrMsgBoxProc does.
void pressButton(gmrMBBUTTON* b, gmpADDRESS* self) {
  play(UI_SOUND_PRESS, static_cast<int32_t>(self->number));
  gmpDlgSend(self->dialog, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&b->value), self);
}

// ---- box ----

gmrMSGBOX* boxOf(gmpDIALOG* d) { return d ? reinterpret_cast<gmrMSGBOX*>(d->user) : nullptr; }

// The user data counts as a dialog only if it points back to self and carries the magic number.
// Otherwise this gives null, boxOf gives null in turn, and the box's own handling is skipped.
gmpDIALOG* dialogOf(vekPtrInt userData, gmpADDRESS* self) {
  auto* d = reinterpret_cast<gmpDIALOG*>(userData);
  return d && self && d->self == self && d->magic == GMP_MAGIC ? d : nullptr;
}

// Turns pixels into shares of the screen, the unit item rectangles use. The box thus keeps its
// pixel size at the resolution it was built for.
gmpRECT pixels(float x0, float y0, float x1, float y1) {
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  return {x0 / w, y0 / h, x1 / w, y1 / h};
}

// Creates the items first and the record last, so each failing return comes before d->user is set.
// The caller's description is copied, because gmrMessageBox keeps it on its stack.
int32_t build(gmpDIALOG* d, const gmrMSGBOX* from, gmpADDRESS* self) {
  if (!from) return 0;
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  const float left = 0.5f * (w - kBoxWidth), top = 0.5f * (h - kBoxHeight), bottom = top + kBoxHeight;
  gmpADDRESS* text = gmpDlgCreateItem(d, GM_CLASS_STATIC, UI_MSGBOX_TEXT, kTextFlags);
  if (!text) return 0;
  const gmpRECT textRect = pixels(left, top, left + kBoxWidth, bottom - kTextBottom);
  gmpSetRect(text, &textRect);
  gmrStaticSetStyle(text, gmGetFont(GM_FONT_SMALL), kTextAlign, 0xFFFFFF, 0);
  gmrStaticSetText(text, from->textId);
  // The button row starts 28 + 36 = 64 pixels above the bottom, exactly where the text area ends
  // (kTextBottom). Changing one of these constants means adjusting the others.
  const float buttonTop = bottom - kButtonBottom - kButtonHeight;
  gmpADDRESS* first = gmpDlgCreateItem(d, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST, kButtonFlags);
  if (!first) return 0;
  // With two buttons the first spans 42 to 177 pixels from the box's left edge and the second 201
  // to 336, leaving 24 between them. A single button is centred.
  const float firstLeft = from->secondId ? left + kButtonInset : 0.5f * (w - kButtonWidth);
  const gmpRECT firstRect = pixels(firstLeft, buttonTop, firstLeft + kButtonWidth, buttonTop + kButtonHeight);
  gmpSetRect(first, &firstRect);
  gmrMsgBoxButtonSetCaption(first, from->firstId, 1);
  if (from->secondId) {
    gmpADDRESS* second = gmpDlgCreateItem(d, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND, kButtonFlags);
    if (!second) return 0;
    const float right = left + kBoxWidth - kButtonInset;
    const gmpRECT secondRect = pixels(right - kButtonWidth, buttonTop, right, buttonTop + kButtonHeight);
    gmpSetRect(second, &secondRect);
    gmrMsgBoxButtonSetCaption(second, from->secondId, 0);
  }
  auto* box = static_cast<gmrMSGBOX*>(vekMalloc(sizeof(gmrMSGBOX)));
  if (!box) return 0;
  *box = *from;
  box->state = kOpening;
  box->time = 0.0f;
  box->accepted = 0;
  d->user = reinterpret_cast<vekPtrInt>(box);
  gmcApplyInput(GM_INPUT_MENUS);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// Starts two clocks: the countdown in drawBox and the fade that ends in GMR_CLOSE_SCREEN. Either
// one leads to finish, so the box still closes if only one of them runs out.
void startClosing(gmrMSGBOX* box, int32_t accepted, gmpADDRESS* self) {
  box->accepted = accepted;
  box->state = kClosing;
  box->time = kTransition;
  fadeAddress(self, false, GMR_CLOSE_SCREEN);
}

// Pops the box and tells the owner, once: the closing's end and the fade's
// end message both come here, whichever is first.
void finish(gmpDIALOG* d) {
  gmrMSGBOX* box = boxOf(d);
  if (!box) return;
  // Copied before the pop, because GMP_TERM_DIALOG frees the record and the owner, result and
  // answer are needed afterwards.
  const gmrMSGBOX copy = *box;
  gmpPopDialog(d, 1, 1, 1);
  // The owner receives this local's address, which is valid only during the send.
  int32_t result = copy.result;
  // The owner may have gone meanwhile; only the dialog now on top is asked.
  if (copy.owner && copy.owner == gmpGetTopDialog() && copy.owner->self)
    gmpSend(copy.owner->self, GMR_MSGBOX_RESULT, copy.accepted ? &result : nullptr, nullptr);
}

void dim(float time) {
  float a = time * kDimRate;
  if (a < 0.0f) a = 0.0f;
  if (a > static_cast<float>(kDimMax)) a = static_cast<float>(kDimMax);
  const r2dRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  // The alpha goes in the top byte over a very dark blue: fully dimmed, the colour is 0x7F000020.
  r2dDrawRect(&whole, (static_cast<uint32_t>(a) << 24) + kDimColour, R2D_ALPHA);
}

void drawFrame(gmpADDRESS* self) {
  txmTEXTURE* t = txmFind(UI_TEX_PANEL);
  if (!t) return;
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  const float left = 0.5f * (w - kBoxWidth), top = 0.5f * (h - kBoxHeight);
  const float right = left + kBoxWidth, bottom = top + kBoxHeight, side = kSidePiece * w;
  const uint32_t colour = (self->color & 0xFF000000u) | 0xFFFFFFu;
  const r2dRECT l{left, top, left + side, bottom}, r{right - side, top, right, bottom};
  const r2dRECT m{left + side, top, right - side, bottom};
  // The sides keep their shape while a thin strip of the texture, u 0.48 to 0.49, is stretched
  // across the middle.
  r2dDrawTexRectPix(&l, t, colour, R2D_ALPHA, &kFrameLeft);
  r2dDrawTexRectPix(&m, t, colour, R2D_ALPHA, &kFrameMiddle);
  r2dDrawTexRectPix(&r, t, colour, R2D_ALPHA, &kFrameRight);
}

// GMP_DRAW: the opening and closing run on the drawn frames.
int32_t drawBox(gmpDIALOG* d, gmrMSGBOX* box, gmpADDRESS* self) {
  if (box->state == kOpening) {
    box->time += gmpElapsedTime;
    if (box->time >= kTransition) box->state = kShown;
  } else if (box->state == kClosing) {
    box->time -= gmpElapsedTime;
    if (box->time < 0.0f) {
      // The record may be gone after this call, so return at once without touching box.
      finish(d);
      return 1;
    }
  }
  dim(box->time);
  // Returning 1 ends the message here, while -1 below lets gmrMsgBoxProc pass it on to the default
  // dialog procedure. On the frame where the opening completes, the state is already kShown and
  // the frame is drawn at once.
  if (box->state != kShown) return 1;
  drawFrame(self);
  gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
  return -1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrMsgBoxButtonProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self) {
  (void)sender;
  if (message == GMP_CREATE) {
    if (!self) return 0;
    auto* b = static_cast<gmrMBBUTTON*>(vekCalloc(1, sizeof(gmrMBBUTTON)));
    if (!b) {
      vekLogPrintf(0, "MSGBOXBUTTON: No memory\n");
      return 0;
    }
    b->face = txmFind(UI_TEX_PANEL);
    gmpSetUserData(self, reinterpret_cast<vekPtrInt>(b));
    gmpSetColor(self, kWhite);
    return 1;
  }
  // Answered before the record is looked at, so these messages succeed even for a button that has
  // none.
  if (message == GMP_SET_USERDATA || message == GMP_TIMER_CLASS ||
      (message >= GMP_INIT_APP && message <= GMP_TERM) || message == GMP_SET_COLOR)
    return 1;
  auto* b = reinterpret_cast<gmrMBBUTTON*>(userData);
  if (!b || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      vekFree(b);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_SET_FOCUS:
      if (focusable(self)) play(UI_SOUND_FOCUS, static_cast<int32_t>(self->number));
      return 1;
    case GMP_DRAW_ITEM: drawButton(b, self); return 1;
    case GM_MSG_CURSOR_ENTER:
      if (focusable(self)) {
        b->hover = 1;
        if (self->dialog && self->dialog->curItem != self) gmpDlgSetCurItem(self->dialog, self);
      }
      return 1;
    case GM_MSG_CURSOR_LEAVE:
      if (focusable(self)) b->hover = 0;
      return 1;
    case GM_MSG_LEFT_DOWN:
      if (focusable(self)) {
        // Makes the clicked button the current item before it reports the press, so focus and
        // answer agree.
        if (self->dialog && self->dialog->curItem != self) gmpDlgSetCurItem(self->dialog, self);
        pressButton(b, self);
        // The button is still used after its notification, so a listener must not destroy it
        // inside that call. The box keeps to this: it only starts closing there and pops later.
        fadeAddress(self, false, 0);
      }
      return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!pressed(GM_MSG_MENU_ACTIONS.read(param), GM_MENU_ACCEPT)) return 0;
      pressButton(b, self);
      return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: fadeAddress(self, true, 0); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: fadeAddress(self, false, 0); return 1;
    case GMP_TIMER:
    case GMP_TIMER_CLASS:
    case GMP_SYSTEM_STOP: return 1;
    default: return 0;
  }
}

// Takes a text pointer or a language id, which vekConvertPtr resolves. A null text becomes an
// empty caption, which drawButton leaves out. Returns 0 if the address is not a message-box
// button.
int32_t gmrMsgBoxButtonSetCaption(gmpADDRESS* button, vekPtrInt textOrId, int32_t value) {
  gmrMBBUTTON* b = buttonOf(button);
  if (!b) return 0;
  const char* text = vekConvertPtr(reinterpret_cast<const char*>(textOrId));
  vekStrCopy(b->caption, UI_MSGBOX_CAPTION, text ? text : "");
  b->value = value;
  return 1;
}

int32_t gmrMsgBoxProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  gmpDIALOG* d = dialogOf(userData, self);
  gmrMSGBOX* box = boxOf(d);
  switch (message) {
    case GMP_INIT_DIALOG:
      // A dialog that already has a record is refused, so a repeated init cannot overwrite and
      // leak it.
      if (!d || box) return 0;
      if (!build(d, reinterpret_cast<const gmrMSGBOX*>(param), self)) {
        vekFree(boxOf(d));
        d->user = 0;
        return 0;
      }
      break;
    case GMP_TERM_DIALOG:
      if (box) {
        vekFree(box);
        // Cleared so that boxOf gives null for any later message and finish does nothing.
        d->user = 0;
      }
      break;
    case GMP_DRAW:
      if (box) {
        const int32_t drawn = drawBox(d, box, self);
        if (drawn >= 0) return drawn;
      }
      break;
    case GMP_NOTIFY: {
      // Once closing has begun, further presses are swallowed and the first answer stands.
      if (!box || box->state == kClosing) return 1;
      const auto* value = reinterpret_cast<const int32_t*>(param);
      startClosing(box, value && *value ? 1 : 0, self);
      return 1;
    }
    case GM_MSG_MENU_ACTIONS:
      if (box && pressed(GM_MSG_MENU_ACTIONS.read(param), GM_MENU_CANCEL)) {
        // Cancel means the second button's answer when there is one. A plain notice has only one
        // possible answer, so cancelling it counts as accepting.
        if (box->state != kClosing) startClosing(box, box->secondId ? 0 : 1, self);
        return 1;
      }
      break;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: fadeAddress(self, true, 0); break;
    case GMR_CLOSE_SCREEN:
      // Reached when the closing fade ends. If the countdown in drawBox finished first, there is
      // no record left and the message goes to the default procedure.
      if (box) {
        finish(d);
        return 1;
      }
      break;
    default: break;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

// Returns 1 when the box was pushed, not when it was answered; the answer comes later as
// GMR_MSGBOX_RESULT. A secondId of 0 gives a notice with one button and its own sound.
int32_t gmrMessageBox(gmpDIALOG* owner, int32_t textId, int32_t firstId, int32_t secondId, int32_t result) {
  gmcApplyInput(GM_INPUT_MENUS);
  // A missing texture is only logged: the box still opens, with its text and captions but without
  // frame or button faces.
  if (!txmFind(UI_TEX_PANEL)) vekLogPrintf(0, "gmrMessageBox: can't find texture %s\n", UI_TEX_PANEL);
  play(secondId ? UI_SOUND_QUESTION : UI_SOUND_NOTICE, UI_MSGBOX_TEXT);
  // This lives on the stack, so it serves only while gmpPushDialog runs; build makes the lasting
  // copy during GMP_INIT_DIALOG.
  gmrMSGBOX box{textId, firstId, secondId, result, owner, kOpening, 0.0f, 0};
  return gmpPushDialog(gmrMsgBoxProc, reinterpret_cast<vekPtrInt>(&box), GMPD_IDLE) ? 1 : 0;
}
