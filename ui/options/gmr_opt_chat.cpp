// The quick-chat page of the options screen: the seven texts the quick-chat
// keys send during a race, each in an edit field of at most 60 characters,
// in a frame under a heading; read from section "ChatMessages" when the
// page starts and written back when it ends.
// Depends on the menu frame's descriptor lists and layout, the edit and
// static controls, the user settings and the layout settings.
#include "ui/options/ui_options.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_options_local.h"

#include <cstdio>

// ---- internal functions ----------------------------------------------------

namespace {

constexpr uint32_t kHeaderStyle = FONT_VCENTER | FONT_PROPORTIONAL;  // 0x100001
constexpr uint32_t kFrameColour = 0xFFFFFF;

gmpADDRESS* edit(gmpDIALOG* d, int32_t n) { return gmpDlgFindItem(d, GM_CLASS_EDIT, UI_OPT_CHAT_EDIT + n); }

void keyOf(int32_t n, char (&key)[16]) {
  std::snprintf(key, sizeof key, UI_OPT_CHAT_KEY, static_cast<int>(n + 1));
}

bool layout(gmpDIALOG* d) {
  // nChars must be there; nothing reads its value.
  int32_t chars = 0, space = 0;
  if (!gmrLayoutControls(d, gmrDescOptChatMsg, UI_OPT_CHAT_SECTION) ||
      !vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_OPT_CHAT_SECTION, UI_KEY_N_CHARS, &chars) ||
      !vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_OPT_CHAT_SECTION, UI_KEY_EDIT_SPACE, &space)) {
    vekError("Options: the quick-chat page's layout in %s is incomplete", UI_OPT_CHAT_SECTION);
    return false;
  }
  const int32_t width = r2dGetScreenWidth();
  for (int32_t n = 0; n < UI_OPT_CHAT_MESSAGES; ++n)
    gmrEditSetGap(edit(d, n), width > 0 ? static_cast<float>(space) / static_cast<float>(width) : 0.0f);
  return true;
}

bool fill(gmpDIALOG* d) {
  for (int32_t n = 0; n < UI_OPT_CHAT_MESSAGES; ++n) {
    char key[16], text[UI_OPT_CHAT_LENGTH + 1] = "";
    keyOf(n, key);
    if (!vekCfgGetString(VEKCFG_APP, UI_OPT_CHAT_SETTINGS, key, text, sizeof text)) {
      vekError("Options: no quick-chat text %s/%s", UI_OPT_CHAT_SETTINGS, key);
      return false;
    }
    gmrEditSetText(edit(d, n), text);
  }
  return true;
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  for (const gmrCTRLDESC* c = gmrDescOptChatMsg; c->layout; ++c) {
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_EDIT ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN)) return 0;
    if (c->classId == GM_CLASS_EDIT)
      gmrEditSetup(gmpDlgFindItem(d, c->classId, c->id), c->stringId, nullptr, 0.1f, 0, 0);
  }
  gmrStaticSetStyle(gmpDlgFindItem(d, GM_CLASS_STATIC, UI_OPT_CHAT_FRAME), nullptr, 0, kFrameColour,
                    UI_STATIC_PANEL);
  gmrStaticSetStyle(gmpDlgFindItem(d, GM_CLASS_STATIC, UI_OPT_CHAT_HEADER), gmGetFont(GM_FONT_LARGE), kHeaderStyle,
                    0xFFFFFF, 0);
  for (int32_t n = 0; n < UI_OPT_CHAT_MESSAGES; ++n) gmrEditSetMaxLength(edit(d, n), UI_OPT_CHAT_LENGTH);
  if (!layout(d) || !fill(d)) return 0;
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// Stores the texts unless the page never started (its edits empty).
void term(gmpDIALOG* d, bool stored) {
  for (int32_t n = 0; stored && n < UI_OPT_CHAT_MESSAGES; ++n) {
    char key[16], text[UI_OPT_CHAT_LENGTH + 1] = "";
    keyOf(n, key);
    if (!gmrEditGetText(edit(d, n), text, sizeof text)) continue;
    vekCfgAddSection(VEKCFG_APP, UI_OPT_CHAT_SETTINGS);
    vekCfgSetString(VEKCFG_APP, UI_OPT_CHAT_SETTINGS, key, text);
  }
  gmrDestroyControls(d, gmrDescOptChatMsg);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageOptChatMsg(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d, gmrPageStored(param)); return 1;
    case GM_RELOAD_PARAMS: layout(d); return 0;
    default: return 0;
  }
}
