// The menu and in-race frames: the frame record, the delayed command, the
// menu background, the screen sounds and the action and back shortcuts.
// Depends on the message framework's dialogs, the game's default dialog
// procedure, input modes and music, the menu sound player and the 2D layer.
#include "ui/frame/ui_frame.h"

#include "core/framework/vek.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "game/sound/gm_music.h"
#include "ui/frame/ui_frame_local.h"
#include "ui/sound/ui_sound.h"

// ---- types -----------------------------------------------------------------

namespace {

// One tile of the menu background: `uv` picks the part of the named texture to show, and `rect`
// says where it goes as fractions of the screen.
struct Piece {
  const char* name;
  r2dRECT uv;
  r2dRECT rect;
};

// One sweep drawn with the menu background: which sweep, then the delay and window in milliseconds
// handed to gmrMenuApplyProjilki.
struct SweepCall {
  int32_t sweep, delayMs, windowMs;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kPieces = UI_BACKGROUND_PIECES;
// The four rectangles meet at x 0.64 and y 0.853 and together cover the whole screen without
// overlap, so the edges must change together. The bottom pieces show just the top 34% of their
// textures.
constexpr Piece kBackground[kPieces] = {
    {UI_BACKGROUND_LEFT_TOP, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.64f, 0.853f}},
    {UI_BACKGROUND_RIGHT_TOP, {0.0f, 0.0f, 1.0f, 1.0f}, {0.64f, 0.0f, 1.0f, 0.853f}},
    {UI_BACKGROUND_LEFT_BOTTOM, {0.0f, 0.0f, 1.0f, 0.34f}, {0.0f, 0.853f, 0.64f, 1.0f}},
    {UI_BACKGROUND_RIGHT_BOTTOM, {0.0f, 0.0f, 1.0f, 0.34f}, {0.64f, 0.853f, 1.0f, 1.0f}},
};
// Drawn in this order between the background's two passes.
constexpr SweepCall kSweepOrder[] = {{2, 0, 500}, {1, 0, 500}, {0, 0, 1000}, {3, 500, 500}, {4, 500, 500}};
// Added to each slot's left edge when a menu frame starts: the first slot, 0.725, ends at 1.025,
// past the screen's right edge.
constexpr float kSlotWidth = 0.3f;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kInRaceShade = 0x5F000000;
constexpr r2dRECT kWholeScreen{0.0f, 0.0f, 1.0f, 1.0f};

// The textures of kBackground under the same index, looked up again by each gmrFrameInit and
// shared by all frames.
txmTEXTURE* g_background[kPieces] = {};
gmpPROC g_mainMenu = nullptr;  // gmrSetMainMenu

// ---- internal functions ----------------------------------------------------

bool isFrame(const gmpADDRESS* self) {
  // The procedure tells whose dialog this is; gmrFrameOf relies on it before reading `user` as a
  // frame record.
  return self && (self->proc == gmrMenuFrameProc || self->proc == gmrInRaceFrameProc);
}

// Zeroing `user` makes gmrFrameOf answer null from here on, so later messages no longer reach the
// screen through a freed record.
void freeRecord(gmpDIALOG* d) {
  vekFree(reinterpret_cast<void*>(d->user));
  d->user = 0;
}

// Runs down the delayed command of gmrFadeThen. It fires on the first tick that takes the
// countdown below 0: with 0.05 left, a tick of 0.03 leaves 0.02 and waits, the next one gives
// -0.01 and sends.
void timer(gmpDIALOG* d, gmrFRAME* f, gmpADDRESS* self) {
  if (!f || !f->pendingMessage) return;
  f->countdown -= gmpElapsedTime;
  if (!(f->countdown < 0.0f)) return;
  const uint32_t message = f->pendingMessage;
  const vekPtrInt param = f->pendingParam;
  // Message and parameter are copied out and the slot cleared before the broadcast, because a
  // receiver may start the next fade, which gmrFadeThen refuses while one is pending, or end the
  // dialog and with it the record.
  f->pendingMessage = 0;
  gmpDlgUnlock(d);
  gmpDlgBroadcast(d, message, param, 0, self);
}

void drawBackground(uint32_t flags) {
  for (int32_t i = 0; i < kPieces; ++i)
    r2dDrawTexRect(&kBackground[i].rect, g_background[i], kWhite, flags, &kBackground[i].uv);
}

bool active(const INPActionMap* map, int32_t action) {
  // The index is checked against the map's count first, so an action the current map lacks counts
  // as inactive.
  if (action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

// Back (Esc or Backspace) and Enter reach the back and action buttons even
// when no item takes them.
int32_t menuActions(gmpDIALOG* d, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  // The default procedure gets the actions first; the shortcuts below apply when it returns 0.
  if (gmDefDialogProc(GM_MSG_MENU_ACTIONS, sender, param, userData, self)) return 1;
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  if (!map || !d) return 0;
  gmpADDRESS* button = nullptr;
  // Back is tested before accept, so with both active in one map the back button wins.
  if (active(map, GM_MENU_BACKSPACE) || active(map, GM_MENU_CANCEL)) button = gmrFindBackButton(d);
  else if (active(map, GM_MENU_ACCEPT)) button = gmrFindActionButton(d);
  else return 0;
  // A button without the tab stop flag gets no notification, yet the action still counts as
  // handled.
  if (button && (button->flags & GMPA_TABSTOP)) gmpPostMessage(self, GMP_NOTIFY, 0, 0, button);
  return 1;
}

// The shared body of both frames. The screen's procedure sees a message first and can stop it by
// returning 0; what it lets through gets the frame's own handling and then mostly gmDefDialogProc.
int32_t frameProc(bool menu, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                  gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  gmrFRAME* f = gmrFrameOf(d);
  // Before gmrFrameInit there is no record, so GMP_INIT_DIALOG skips this block; the screen
  // receives it from gmrFrameInit instead.
  if (f && f->screen) {
    if (!f->screen(message, sender, param, userData, self)) return 0;
    // A screen that ended its own dialog (a close it handled in full) leaves
    // nothing to pass on; the address slot outlives the record.
    if (self->userData != userData) return 1;
  }
  switch (message) {
    // The broadcast inside may end the dialog, so neither `d` nor `f` is used after it.
    case GMP_TIMER: timer(d, f, self); return menu ? 1 : 0;
    case GMP_INIT_DIALOG:
      if (!d || f) break;
      if (menu)
        for (gmpRECT& slot : gmrMenuSlots) slot.x1 = slot.x0 + kSlotWidth;
      gmsStartMusic();
      if (!menu) gmcApplyInput(GM_INPUT_MENUS);
      // gmrFrameInit passes the message to the screen and to the default procedure itself, hence
      // the direct return.
      return gmrFrameInit(d, gmScreenOfPushParam(param), self);
    case GMP_TERM_DIALOG:
      // The screen has already had this message above, while its record still existed.
      if (f) freeRecord(d);
      break;
    case GMP_DLG_ACTIVATE:
      // A dialog activated again while shown does not fade in anew; GMR_FADE_OUT clears the flag
      // and so allows the next fade in.
      if (f && !f->shown) gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_IN, GMR_FADED_IN);
      break;
    case GMP_DRAW:
      if (!d) break;
      if (menu) {
        drawBackground(0);
        for (const SweepCall& s : kSweepOrder) gmrMenuApplyProjilki(s.sweep, s.delayMs, s.windowMs);
        gmpDlgBroadcast(d, GMR_DRAW, 0, GMPDB_ENABLED, self);
        // The second pass adds the same pieces over the sweeps and items just drawn, so it has to
        // stay last.
        drawBackground(R2D_ADDITIVE);
      } else {
        r2dDrawRect(&kWholeScreen, kInRaceShade, R2D_ALPHA);
        gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
      }
      break;
    case GMR_ACTIVATED:
      if (!menu) break;
      // Puts the menu input modes back when the menu becomes active again, since an in-between
      // screen or race may have set others.
      gmcApplyInput(GM_INPUT_MENUS);
      return 0;
    case GM_MSG_MENU_ACTIONS:
      if (!menu) break;
      return menuActions(d, sender, param, userData, self);
    case GMR_FADE_IN:
      if (f) f->shown = 1;
      break;
    case GMR_FADE_OUT:
      if (f) f->shown = 0;
      if (menu) play(UI_SOUND_SCREEN, 0);
      break;
    case GMR_PAGE_FADE_OUT:
      if (menu) play(UI_SOUND_PAGE, 0);
      break;
    default: break;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

}  // namespace

// ---- public functions ------------------------------------------------------

gmpRECT gmrMenuSlots[UI_MENU_SLOTS] = {
    {0.725f, 0.215f, 1.025f, 0.278333f},     {0.7525f, 0.29f, 1.0525f, 0.353333f},
    {0.77f, 0.365f, 1.07f, 0.428333f},       {0.78375f, 0.44f, 1.08375f, 0.503333f},
    {0.79125f, 0.515f, 1.09125f, 0.578333f}, {0.795f, 0.59f, 1.095f, 0.653333f},
    {0.79f, 0.698333f, 1.09f, 0.761667f},    {0.78f, 0.773333f, 1.08f, 0.836667f},
};

int32_t gmrMenuFrameProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  return frameProc(true, message, sender, param, userData, self);
}

int32_t gmrInRaceFrameProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self) {
  return frameProc(false, message, sender, param, userData, self);
}

// The magic and the procedure are both checked before the cast, because other dialogs may keep
// something else in `user`.
gmrFRAME* gmrFrameOf(gmpDIALOG* dialog) {
  if (!dialog || dialog->magic != GMP_MAGIC || !isFrame(dialog->self)) return nullptr;
  return reinterpret_cast<gmrFRAME*>(dialog->user);
}

// Makes the frame's record and starts its screen. It refuses a dialog that already has a record,
// so a second call cannot leak the first one.
int32_t gmrFrameInit(gmpDIALOG* dialog, gmpPROC screen, gmpADDRESS* self) {
  if (!dialog || !self || dialog->self != self || !isFrame(self) || dialog->user) return 0;
  for (int32_t i = 0; i < kPieces; ++i) g_background[i] = txmFind(kBackground[i].name);
  _gmrFindSweepTextures();
  auto* f = static_cast<gmrFRAME*>(vekCalloc(1, sizeof(gmrFRAME)));
  if (!f) {
    vekError("gmrFrameInit: no memory");
    return 0;
  }
  f->screen = screen;
  // Stored before the screen's init runs, so the screen can already use gmrFrameOf and gmrFadeThen
  // there.
  dialog->user = reinterpret_cast<vekPtrInt>(f);
  const vekPtrInt userData = reinterpret_cast<vekPtrInt>(dialog);
  // A refused screen fails the push, which sends no GMP_TERM_DIALOG: the
  // record goes here.
  if (screen && !screen(GMP_INIT_DIALOG, nullptr, 0, userData, self)) {
    freeRecord(dialog);
    return 0;
  }
  return gmDefDialogProc(GMP_INIT_DIALOG, nullptr, 0, userData, self);
}

// Turns a message's user data into its dialog, or null when the magic or the owning address does
// not match.
gmpDIALOG* gmrScreenDialog(vekPtrInt userData, const gmpADDRESS* self) {
  auto* d = reinterpret_cast<gmpDIALOG*>(userData);
  return d && self && d->magic == GMP_MAGIC && d->self == self ? d : nullptr;
}

// The screen's procedure travels as the push parameter; the frame takes it out again at
// GMP_INIT_DIALOG.
gmpDIALOG* gmrPushScreen(gmpPROC screen) {
  return screen ? gmpPushDialog(gmrMenuFrameProc, gmScreenPushParam(screen), GM_PUSH_MENU) : nullptr;
}

gmpDIALOG* gmrPushInRace(gmpPROC screen, uint32_t flags) {
  return screen ? gmpPushDialog(gmrInRaceFrameProc, gmScreenPushParam(screen), flags) : nullptr;
}

void gmrSetMainMenu(gmpPROC screen) { g_mainMenu = screen; }

// Null until gmrSetMainMenu has been given a screen.
gmpDIALOG* gmrPushMainMenu() { return gmrPushScreen(g_mainMenu); }

// Sends `now` at once and `later` after `seconds`, from the frame's timer, with the dialog locked
// in between. One delayed command fits: a call while another is pending changes nothing and
// returns 0. Without a later message there is no lock and the timer stays idle.
int32_t gmrFadeThen(gmpDIALOG* dialog, float seconds, gmrSTEP now, gmrSTEP later) {
  gmrFRAME* f = gmrFrameOf(dialog);
  if (!f || f->pendingMessage) return 0;
  f->countdown = seconds;
  f->pendingMessage = later.message;
  f->pendingParam = later.param;
  // Locked before the broadcast, which may end the dialog.
  if (later.message) gmpDlgLock(dialog);
  if (now.message) gmpDlgBroadcast(dialog, now.message, now.param, 0, dialog->self);
  return 1;
}

// The new screen's procedure rides as the parameter of GMR_OPEN_SCREEN, sent once the fade out has
// run.
int32_t gmrOpenAfterFade(gmpDIALOG* dialog, gmpPROC screen) {
  return gmrFadeThen(dialog, UI_FADE_TIME, GMR_FADE_OUT, {GMR_OPEN_SCREEN, screen});
}
