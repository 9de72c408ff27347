// The options screen: its header, action and back buttons, the seven tabs
// and their pages; closing it stores the page shown, commits the key
// bindings, saves the settings file and asks the game's system address to
// apply the video settings again. Also the helpers its pages share.
// Depends on the menu frame and its page tables, the controls, the user
// settings and the settings file, the controllers and key-binding pages.
#include "ui/options/ui_options.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_options_local.h"

#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

// In tab order: video, cockpit, sound, controllers, key bindings, further
// video, quick chat.
constexpr gmrPAGEPROC kPages[UI_OPTIONS_TABS] = {gmrPageOptVideo,    gmrPageOptCockpit, gmrPageOptSound,
                                                 gmrPageOptControls, gmrPageOptKeys,    gmrPageOptVideo2,
                                                 gmrPageOptChatMsg};
static_assert(std::size(UI_TEXT_OPTIONS_TAB) == UI_OPTIONS_TABS);

gmrPAGES g_pages{kPages, UI_OPTIONS_TABS, UI_OPTIONS_TAB_VIDEO, UI_OPTIONS_TAB_VIDEO - 1};

// ---- internal functions ----------------------------------------------------

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d) return 0;
  // The action button does nothing here: shown, never focused.
  gmrScreenHeader(d, UI_TEXT_LOBBY_OPTIONS, UI_OPTIONS_HEADER, 0, UI_OPTIONS_ACTION,
                  gmIsNetRace() ? UI_TEXT_BACK : UI_TEXT_MAIN_MENU_TITLE, UI_OPTIONS_BACK);
  for (int32_t i = 0; i < UI_OPTIONS_TABS; ++i)
    gmrAddMenuButton(d, i, UI_TEXT_OPTIONS_TAB[i], UI_OPTIONS_TAB_VIDEO + i, 1, 0, 1);
  g_pages = gmrPAGES{kPages, UI_OPTIONS_TABS, UI_OPTIONS_TAB_VIDEO, UI_OPTIONS_TAB_VIDEO - 1};
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, reinterpret_cast<vekPtrInt>(d), self);
}

// The screen is gone (its page stored): the bindings and every setting
// reach the file at once, so a later crash keeps them; then the video
// settings apply on the system address's next turn.
void close(gmpDIALOG* d) {
  gmpPopDialog(d, 1, 1, 1);
  gmrOptControlsCommit();
  if (!gmcWriteSettings()) vekWarning("Options: the settings file could not be written");
  if (gmpADDRESS* system = gmpFindAddress(GM_ADR_SYSTEM, 0))
    gmpPostMessage(system, GM_MSG_REOPEN_DEVICE.number, 0, 0, nullptr);
}

}  // namespace

// ---- internal functions: the pages' helpers ---------------------------------

int32_t _optSetting(const char* section, const char* key, int32_t fallback) {
  int32_t value = fallback;
  return vekCfgGetInt(VEKCFG_APP, section, key, &value) ? value : fallback;
}

void _optStore(const char* section, const char* key, int32_t value) {
  if (section) vekCfgAddSection(VEKCFG_APP, section);
  if (vekCfgAddInt(VEKCFG_APP, section, key)) vekCfgSetInt(VEKCFG_APP, section, key, value);
}

namespace {
uint32_t classOf(_optKind kind) {
  switch (kind) {
    case _optKind::kEnum: return GM_CLASS_ENUM;
    case _optKind::kSlider: return GM_CLASS_SLIDER;
    case _optKind::kStatic: return GM_CLASS_STATIC;
  }
  return GM_CLASS_STATIC;
}
}  // namespace

int32_t _optMakeColumn(gmpDIALOG* d, const _optCOLUMN& column, const _optROW* rows, int32_t count) {
  for (int32_t n = 0; n < count; ++n) {
    const _optROW& r = rows[n];
    const bool field = r.kind != _optKind::kStatic;
    gmpADDRESS* item = gmpDlgCreateItem(d, classOf(r.kind), r.id, field ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN);
    if (!item) return 0;
    const float top = column.first.y0 + static_cast<float>(n) * (UI_OPT_ROW_HEIGHT + UI_OPT_ROW_GAP);
    const gmpRECT rect{column.first.x0, top, column.first.x1, top + UI_OPT_ROW_HEIGHT};
    gmpSetRect(item, &rect);
    if (r.kind == _optKind::kEnum) {
      gmrEnumSetup(item, r.id, nullptr, column.enumSplit, 1);
      gmrEnumSetValueWidth(item, column.valueWidth);
    } else if (r.kind == _optKind::kSlider) {
      gmrSliderSetup(item, r.id, nullptr, column.sliderSplit);
      gmrSliderSetRange(item, r.low, r.high, r.step);
    }
  }
  return 1;
}

void _optDestroyColumn(const _optROW* rows, int32_t count) {
  for (int32_t n = 0; n < count; ++n)
    if (gmpFindAddress(classOf(rows[n].kind), rows[n].id)) gmpDestroyAddress(classOf(rows[n].kind), rows[n].id);
}

gmpADDRESS* _optRowItem(gmpDIALOG* d, const _optROW& row) {
  return d ? gmpDlgFindItem(d, classOf(row.kind), row.id) : nullptr;
}
gmpADDRESS* _optEnum(gmpDIALOG* d, int32_t id) { return d ? gmpDlgFindItem(d, GM_CLASS_ENUM, id) : nullptr; }
gmpADDRESS* _optSlider(gmpDIALOG* d, int32_t id) { return d ? gmpDlgFindItem(d, GM_CLASS_SLIDER, id) : nullptr; }
gmpADDRESS* _optStatic(gmpDIALOG* d, int32_t id) { return d ? gmpDlgFindItem(d, GM_CLASS_STATIC, id) : nullptr; }

void _optSetFocusable(gmpDIALOG* d, gmpADDRESS* item, bool on) {
  if (d && item) gmpDlgSetTabStop(d, item, on ? 1 : 0);
}
bool _optFocusable(const gmpADDRESS* item) { return item && (item->flags & GMPA_TABSTOP); }

int32_t _optValue(gmpADDRESS* field) { return gmrEnumGetValue(field, gmrEnumGetCurrent(field)); }

const int32_t* _optNotified(vekPtrInt param) { return reinterpret_cast<const int32_t*>(param); }

// ---- public functions ------------------------------------------------------

int32_t gmrScrOptions(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON && sender->number == UI_OPTIONS_BACK) {
        gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
        return 1;
      }
      break;
    // Its items and the page go with the dialog: not handed to the page.
    case GMR_CLOSE_SCREEN:
      if (d) close(d);
      return 0;
    default: break;
  }
  gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}

int32_t gmrOptionsCurrentPage() { return g_pages.current; }
