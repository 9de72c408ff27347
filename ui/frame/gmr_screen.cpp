// The screens' decoration: the title header, the action and back buttons,
// the column of menu buttons and their selection, and the caption colour
// that follows a control's focus.
// Depends on the message framework's dialogs, the button and the header,
// and the game's fonts.
#include "ui/frame/ui_frame.h"

#include "game/gm_messages.h"
#include "game/raceui/gm_raceui.h"
#include "ui/controls/ui_controls.h"

// ---- state -----------------------------------------------------------------

namespace {

// The two colours carry no alpha bits; gmrFocusColour keeps the control's own through kAlpha.
constexpr uint32_t kFocusLit = 0xFFFFFF, kFocusDim = 0xD0D0D0, kAlpha = 0xFF000000;

// ---- internal functions ----------------------------------------------------

// A button placed, styled, captioned and coded; null when it was not made.
gmpADDRESS* makeButton(gmpDIALOG* d, int32_t id, uint32_t flags, const gmpRECT& rect, fontFONT* font,
                       int32_t actionLook, int32_t alternateRow, int32_t radio, int32_t look, int32_t captionId,
                       int32_t code, int32_t backShortcut) {
  gmpADDRESS* b = gmpDlgCreateItem(d, GM_CLASS_BUTTON, id, flags);
  if (!b) return nullptr;
  gmpSetRect(b, &rect);
  gmrButtonSetStyle(b, font, actionLook, alternateRow, radio, look);
  gmrButtonSetCaption(b, captionId);
  // The code, not the control id, is what findButton looks for later.
  gmrButtonSetCode(b, code, backShortcut);
  return b;
}

// Returns the first match in item order. The class is tested first, so gmrButtonGetCode is asked
// of buttons only.
gmpADDRESS* findButton(gmpDIALOG* d, int32_t code) {
  if (!d || d->magic != GMP_MAGIC) return nullptr;
  for (int32_t i = 0; i < d->itemCount; ++i) {
    gmpADDRESS* a = d->items[i];
    if (a->classId == GM_CLASS_BUTTON && gmrButtonGetCode(a) == code) return a;
  }
  return nullptr;
}

// Guards the index into gmrMenuSlots.
bool validSlot(int32_t slot) { return slot >= 0 && slot < UI_MENU_SLOTS; }

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScreenHeader(gmpDIALOG* dialog, int32_t titleId, int32_t headerId, int32_t actionCaptionId,
                        int32_t actionId, int32_t backCaptionId, int32_t backId) {
  // A part that fails does not stop the rest: the others are still made, and the answer is 0 if
  // any was missing.
  if (!dialog) return 0;
  int32_t ok = 1;
  if (titleId) {
    gmpADDRESS* header = gmpDlgCreateItem(dialog, GM_CLASS_HEADER, headerId, UI_ITEM_SHOWN);
    if (header) {
      gmpSetRect(header, &UI_HEADER_RECT);
      gmrHeaderSetTitle(header, titleId);
    } else {
      ok = 0;
    }
  }
  // The action button is made even without a caption id; it then shows the default caption and
  // cannot take the focus.
  const uint32_t actionFlags = actionCaptionId ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
  const int32_t caption = actionCaptionId ? actionCaptionId : UI_DEFAULT_ACTION_CAPTION;
  if (!makeButton(dialog, actionId, actionFlags, UI_ACTION_RECT, gmGetFont(GM_FONT_LARGE), 1, 0, 0, 0, caption,
                  UI_BUTTON_ACTION, 0))
    ok = 0;
  // Without a caption id no back button is made, and that is no failure.
  if (backCaptionId && !makeButton(dialog, backId, UI_ITEM_FOCUSABLE, UI_BACK_RECT, gmGetFont(GM_FONT_SMALL), 0, 1,
                                   0, UI_BUTTON_LOOK_BACK, backCaptionId, UI_BUTTON_BACK, 1))
    ok = 0;
  return ok;
}

int32_t gmrAddMenuButton(gmpDIALOG* dialog, int32_t slot, int32_t captionId, int32_t controlId, int32_t focusable,
                         int32_t alternateLook, int32_t radio) {
  if (!dialog || !validSlot(slot)) return 0;
  const uint32_t flags = focusable ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
  // The slot serves three times: as the index of the rectangle, as the look and as the button's
  // code. The control id is independent of it, so a tab numbered 1803 can stand in slot 0 and
  // still be found by slot.
  return makeButton(dialog, controlId, flags, gmrMenuSlots[slot], gmGetFont(GM_FONT_SMALL), 0, alternateLook,
                    radio, slot, captionId, slot, 0)
             ? 1
             : 0;
}

// Slots without a button are passed over, so a partly filled column is fine.
void gmrUnselectMenuButtons(gmpDIALOG* dialog) {
  for (int32_t slot = 0; slot < UI_MENU_SLOTS; ++slot)
    if (gmpADDRESS* b = gmrFindMenuButton(dialog, slot)) gmrButtonUnselect(b);
}

int32_t gmrSelectMenuButton(gmpDIALOG* dialog, int32_t slot) {
  if (!dialog || !validSlot(slot)) return 0;
  // Every button is unselected first, the wanted one included, so an earlier selection cannot stay
  // beside the new one.
  gmrUnselectMenuButtons(dialog);
  return gmrButtonSelect(gmrFindMenuButton(dialog, slot));
}

gmpADDRESS* gmrFindMenuButton(gmpDIALOG* dialog, int32_t slot) { return findButton(dialog, slot); }
gmpADDRESS* gmrFindActionButton(gmpDIALOG* dialog) { return findButton(dialog, UI_BUTTON_ACTION); }
gmpADDRESS* gmrFindBackButton(gmpDIALOG* dialog) { return findButton(dialog, UI_BUTTON_BACK); }

// Colours controlB by the focus of controlA. Both are matched by number whatever their class, the
// first item in order winning, and the two numbers may be the same.
void gmrFocusColour(gmpDIALOG* dialog, int32_t controlA, int32_t controlB) {
  if (!dialog || dialog->magic != GMP_MAGIC) return;
  gmpADDRESS* b = nullptr;
  gmpADDRESS* a = nullptr;
  for (int32_t i = 0; i < dialog->itemCount; ++i) {
    gmpADDRESS* item = dialog->items[i];
    if (!a && static_cast<int32_t>(item->number) == controlA) a = item;
    if (!b && static_cast<int32_t>(item->number) == controlB) b = item;
  }
  // Only a missing controlB ends the call; with controlA missing, controlB is dimmed.
  if (!b) return;
  // Being the dialog's current item is not enough: the control must also hold the focus flag.
  const bool lit = a && dialog->curItem == a && (a->flags & GMPA_FOCUSED);
  // Only the lower 24 bits change: 0x80123456 becomes 0x80FFFFFF when lit and 0x80D0D0D0 when dim,
  // so a fade kept in the alpha survives.
  gmpSetColor(b, (gmpGetColor(b) & kAlpha) | (lit ? kFocusLit : kFocusDim));
}
