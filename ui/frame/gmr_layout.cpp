// Controls placed by the layout settings, pages built, laid out and
// destroyed from their descriptor lists, and the page tables of the tabbed
// screens.
// Depends on the layout store (store 3), the message framework's dialogs
// and the controls' setters.
#include "ui/frame/ui_frame.h"

#include "core/framework/vekcfg.h"
#include "game/gm_messages.h"
#include "ui/controls/ui_controls.h"

#include <strings.h>
#include <cstdio>

// ---- types -----------------------------------------------------------------

namespace {

// What the descriptor steps and the split need of a control class: its
// text setter and, for a class with a caption and a value, its split setter.
struct ClassCalls {
  uint32_t classId;
  // The second argument carries either a string id or a pointer to text, so both travel as one
  // vekPtrInt; gmrCreateControl passes one or the other.
  int32_t (*setText)(gmpADDRESS* control, vekPtrInt textOrId);
  // Null for a class without a split, so callers test it before the call.
  int32_t (*setSplit)(gmpADDRESS* control, float split);
};

// ---- state -----------------------------------------------------------------

constexpr vekPtrInt kLayoutStore = VEKCFG_SESSION;
// Counts the terminating zero: a key holds at most 63 characters.
constexpr int32_t kKeySize = 64;

// A class missing from this table can still be created, placed and destroyed; it just gets no text
// and no split.
constexpr ClassCalls kClassCalls[] = {
    {GM_CLASS_BUTTON, gmrButtonSetCaption, nullptr},     {GM_CLASS_STATIC, gmrStaticSetText, nullptr},
    {GM_CLASS_HEADER, gmrHeaderSetTitle, nullptr},       {GM_CLASS_ENUM, gmrEnumSetCaption, gmrEnumSetSplit},
    {GM_CLASS_EDIT, gmrEditSetCaption, gmrEditSetSplit},
};

// ---- internal functions ----------------------------------------------------

const ClassCalls* callsOf(uint32_t classId) {
  for (const ClassCalls& c : kClassCalls)
    if (c.classId == classId) return &c;
  return nullptr;
}

// snprintf returns the length the whole key needs, not what it wrote. A result of 63 fits, while
// 64 means the key was cut, and a cut key could name another setting, so it is refused.
bool keyOf(char (&key)[kKeySize], const char* format, const char* name) {
  const int n = std::snprintf(key, sizeof key, format, name);
  return n > 0 && n < kKeySize;
}

bool readInt(const char* section, const char* format, const char* name, int32_t* out) {
  char key[kKeySize];
  return keyOf(key, format, name) && vekCfgGetIntIfPresent(kLayoutStore, section, key, out) != 0;
}

// The layout name must not be null here; the list loops stop at a null layout before they ask.
bool laidOut(const gmrCTRLDESC& d) { return strcasecmp(d.layout, GMR_LAYOUT_NONE) != 0; }

gmpDIALOG* validDialog(gmpDIALOG* d) { return d && d->magic == GMP_MAGIC ? d : nullptr; }

// Tabs are control numbers, not indices: with firstTab 1803 and count 3 the range is 1803..1805.
// The lower bound is tested before the subtraction is compared, so an index taken from an accepted
// tab is never negative.
bool inTable(const gmrPAGES* p, int32_t tab) {
  return p->pages && tab >= p->firstTab && tab - p->firstTab < p->count;
}

// Routes by `current` alone. A current tab outside the table or an empty table entry answers 0
// without a call.
int32_t toPage(const gmrPAGES* p, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
               gmpADDRESS* self) {
  if (!inTable(p, p->current)) return 0;
  const gmrPAGEPROC page = p->pages[p->current - p->firstTab];
  return page ? page(message, sender, param, userData, self) : 0;
}

// The page of `tab` becomes the current one and its tab the selected one.
int32_t startPage(gmrPAGES* p, int32_t tab, gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  if (!inTable(p, tab)) return 0;
  // Set before the init message, because toPage finds the page through it.
  p->current = tab;
  const int32_t ok = toPage(p, GMP_INIT_DIALOG, nullptr, 0, userData, self);
  p->started = ok ? 1 : 0;
  // The tab is selected even when the page refused its init; `started` keeps the refusal for
  // endPage. Menu buttons are found by slot, so tab 1805 with firstTab 1803 selects slot 2.
  gmrSelectMenuButton(d, tab - p->firstTab);
  return ok;
}

void endPage(gmrPAGES* p, vekPtrInt userData, gmpADDRESS* self) {
  // Sent while `current` still names the page. The parameter tells the page whether its own init
  // had succeeded, so it can tell a full ending from one after a refusal.
  toPage(p, GMP_TERM_DIALOG, nullptr, p->started ? 0 : GMR_PAGE_UNSTARTED, userData, self);
  // One below the first tab is outside the table, so until the next startPage messages reach no
  // page and a second endPage sends nothing.
  p->current = p->firstTab - 1;
  p->started = 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrLayoutControl(gmpADDRESS* control, const char* section, const char* name) {
  return gmrLayoutControlRef(control, section, name, UI_LAYOUT_REF_W, UI_LAYOUT_REF_H);
}

// The stored values are pixels on a screen of width x height and become fractions of it. At 800 x
// 600, X0 80, Y0 60, SX 400 and SY 30 give the rectangle 0.1, 0.1, 0.6, 0.15.
int32_t gmrLayoutControlRef(gmpADDRESS* control, const char* section, const char* name, int32_t width,
                            int32_t height) {
  if (!control || !section || !name || width <= 0 || height <= 0) return 0;
  int32_t x0 = 0, y0 = 0, sx = 0, sy = 0;
  // All four keys are read before the control is touched, so a missing one leaves its old
  // rectangle whole.
  if (!readInt(section, UI_LAYOUT_X0, name, &x0) || !readInt(section, UI_LAYOUT_Y0, name, &y0) ||
      !readInt(section, UI_LAYOUT_SX, name, &sx) || !readInt(section, UI_LAYOUT_SY, name, &sy))
    return 0;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  gmpRECT r;
  r.x0 = static_cast<float>(x0) / w;
  r.y0 = static_cast<float>(y0) / h;
  // SX and SY are sizes, so the near edge is added to get the far one.
  r.x1 = static_cast<float>(sx) / w + r.x0;
  r.y1 = static_cast<float>(sy) / h + r.y0;
  return gmpSetRect(control, &r) ? 1 : 0;
}

int32_t gmrLayoutSplit(gmpADDRESS* control, const char* section, const char* name) {
  if (!control || !section || !name) return 0;
  const ClassCalls* calls = callsOf(control->classId);
  if (!calls || !calls->setSplit) return 0;
  char key[kKeySize];
  float split = 0.0f;
  // The split is handed on as stored, not divided by a reference size as the rectangle is.
  if (!keyOf(key, UI_LAYOUT_SE, name) || !vekCfgGetFloatIfPresent(kLayoutStore, section, key, &split)) return 0;
  return calls->setSplit(control, split) ? 1 : 0;
}

// A null layout marks the end of a list, so a descriptor with one is refused. The control stands
// at the provisional rectangle until gmrLayoutControls places it.
int32_t gmrCreateControl(gmpDIALOG* dialog, const gmrCTRLDESC* desc, uint32_t flags) {
  if (!validDialog(dialog) || !desc || !desc->layout) return 0;
  gmpADDRESS* item = gmpDlgCreateItem(dialog, desc->classId, desc->id, flags);
  if (!item) return 0;
  gmpSetRect(item, &UI_PROVISIONAL_RECT);
  if (const ClassCalls* calls = callsOf(desc->classId)) {
    if (calls->setText) calls->setText(item, desc->stringId ? desc->stringId : reinterpret_cast<vekPtrInt>(""));
    // Only a control without a string id starts at split 0; one with a caption keeps the split its
    // class gave it.
    if (calls->setSplit && !desc->stringId) calls->setSplit(item, 0.0f);
  }
  return 1;
}

// Stops at the first failure and leaves the controls already made in the dialog;
// gmrDestroyControls can take the same list then, as it skips those it does not find.
int32_t gmrCreateControls(gmpDIALOG* dialog, const gmrCTRLDESC* list, uint32_t flags) {
  if (!list) return 0;
  for (const gmrCTRLDESC* d = list; d->layout; ++d)
    if (!gmrCreateControl(dialog, d, flags)) return 0;
  return 1;
}

// Works down the list and stops at the first failure: controls before it keep their new
// rectangles, those after it their old ones. A class with a split setter needs its split key as
// well.
int32_t gmrLayoutControls(gmpDIALOG* dialog, const gmrCTRLDESC* list, const char* section) {
  if (!validDialog(dialog) || !list) return 0;
  for (const gmrCTRLDESC* d = list; d->layout; ++d) {
    // Skipped before the lookup, so such a control need not exist.
    if (!laidOut(*d)) continue;
    gmpADDRESS* item = gmpDlgFindItem(dialog, d->classId, d->id);
    if (!item || !gmrLayoutControl(item, section, d->layout)) return 0;
    const ClassCalls* calls = callsOf(d->classId);
    if (calls && calls->setSplit && !gmrLayoutSplit(item, section, d->layout)) return 0;
  }
  return 1;
}

void gmrDestroyControls(gmpDIALOG* dialog, const gmrCTRLDESC* list) {
  if (!validDialog(dialog) || !list) return;
  // gmpDestroyAddress gets only class and id, no dialog, so the lookup first makes sure that this
  // dialog holds such a control.
  for (const gmrCTRLDESC* d = list; d->layout; ++d)
    if (gmpDlgFindItem(dialog, d->classId, d->id)) gmpDestroyAddress(d->classId, d->id);
}

int32_t gmrPagesProc(gmrPAGES* pages, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                     gmpADDRESS* self) {
  if (!pages) return 0;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return startPage(pages, pages->firstTab, d, userData, self);
    case GMP_TERM_DIALOG: endPage(pages, userData, self); return 1;
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON && inTable(pages, static_cast<int32_t>(sender->number))) {
        const int32_t tab = static_cast<int32_t>(sender->number);
        // The page does not change here: the switch comes back later as GMR_SWITCH_PAGE with the
        // tab as its parameter. A press of the current tab is answered without a fade and is not
        // passed to the page.
        if (tab != pages->current) gmrFadeThen(d, UI_FADE_TIME, GMR_PAGE_FADE_OUT, {GMR_SWITCH_PAGE, tab});
        return 1;
      }
      break;
    case GMR_SWITCH_PAGE: {
      const int32_t tab = static_cast<int32_t>(param);
      // Checked before endPage, so a tab outside the table leaves the current page running.
      if (!inTable(pages, tab)) return 1;
      endPage(pages, userData, self);
      return startPage(pages, tab, d, userData, self);
    }
    default: break;
  }
  // The page's answer is dropped; only an init or a switch returns it.
  toPage(pages, message, sender, param, userData, self);
  return 1;
}
