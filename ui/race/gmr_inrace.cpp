// The in-race menu: its rows of settings made from one table (class,
// caption, setting, range and the rule that lets the player change it),
// the buttons laid out by "dlgINRACE", the live gamma and volumes, the four
// close actions and the host's network commands; the settings stored when
// it ends during a race.
// Depends on the frame and controls, the user settings, the game manager,
// the cars' reset and the network, music and sound stand-ins.
#include "ui/race/ui_inrace.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/settings/gm_layout.h"
#include "ui/chat/ui_chat.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/race/ui_netbody.h"
#include "ui/race/ui_race.h"
#include "ui/texts/ui_texts.h"

#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

enum class Kind : uint8_t { kHeading, kSlider, kChoice, kQuality };
// Who may change a setting: always, or only with what it acts on present.
enum class Gate : uint8_t { kAlways, kGamma, kSound, kMusic, kJoystick };

struct Row {
  int32_t id;
  Kind kind;
  int32_t caption;
  const char* section;  // user settings (store 0)
  const char* key;
  int32_t low, high, step;  // sliders
  Gate gate;
  bool storeOnlyOpen;  // stored only while the player may change it
};

// ---- state -----------------------------------------------------------------

#define SECTION_VIDEO "Video"
#define SECTION_SOUND "Sound"
#define SECTION_INPUT "Input"
#define KEY_SOUND_INIT "SND_Init"  // root keys: the sound and the music started
#define KEY_MUSIC_INIT "SNDMP_Init"
#define KEY_USE_SOUND "Use_Sound"
#define KEY_JOYSTICK_ON "KbdJoy1"
#define KEY_JOYSTICK_NAME "Joy1Name"
constexpr int32_t kJoystickNameSize = 64;

// In creation order, which is the top-down order of the rows.
constexpr Row kRows[] = {
    {UI_INRACE_VIDEO, Kind::kHeading, UI_TEXT_INRACE_VIDEO, nullptr, nullptr, 0, 0, 0, Gate::kAlways, false},
    {UI_INRACE_GAMMA, Kind::kSlider, UI_TEXT_INRACE_GAMMA, SECTION_VIDEO, "VIDEO_Gamma", 1, 200, 20, Gate::kGamma,
     true},
    {UI_INRACE_TEXQUAL, Kind::kQuality, UI_TEXT_INRACE_TEXQUAL, SECTION_VIDEO, "VIDEO_TexQual", 0, 0, 0,
     Gate::kAlways, false},
    {UI_INRACE_COCKPIT, Kind::kHeading, UI_TEXT_INRACE_COCKPIT, nullptr, nullptr, 0, 0, 0, Gate::kAlways, false},
    {UI_INRACE_SHOWLIST, Kind::kChoice, UI_TEXT_INRACE_SHOWLIST, UI_COCKPIT_SETTINGS, UI_COCKPIT_SHOW_LIST, 0, 0,
     0, Gate::kAlways, false},
    {UI_INRACE_SHOWMAP, Kind::kChoice, UI_TEXT_INRACE_SHOWMAP, UI_COCKPIT_SETTINGS, UI_COCKPIT_SHOW_MAP, 0, 0, 0,
     Gate::kAlways, false},
    {UI_INRACE_ARROW, Kind::kChoice, UI_TEXT_INRACE_ARROW, UI_COCKPIT_SETTINGS, UI_COCKPIT_DIRECT_ARROW, 0, 0, 0,
     Gate::kAlways, false},
    {UI_INRACE_SOUND, Kind::kHeading, UI_TEXT_INRACE_SOUND, nullptr, nullptr, 0, 0, 0, Gate::kAlways, false},
    {UI_INRACE_SOUNDVOL, Kind::kSlider, UI_TEXT_INRACE_SOUNDVOL, SECTION_SOUND, "SoundVolume", 0, 100, 10,
     Gate::kSound, false},
    {UI_INRACE_MUSICVOL, Kind::kSlider, UI_TEXT_INRACE_MUSICVOL, SECTION_SOUND, "SoundBkVolume", 0, 100, 10,
     Gate::kMusic, false},
    {UI_INRACE_JOYSTICK, Kind::kHeading, UI_TEXT_INRACE_JOYSTICK, nullptr, nullptr, 0, 0, 0, Gate::kAlways, false},
    {UI_INRACE_JOYSENS, Kind::kSlider, UI_TEXT_INRACE_JOYSENS, SECTION_INPUT, "Joy1Sens", 0, 100, 10,
     Gate::kJoystick, true},
    {UI_INRACE_JOYDZONE, Kind::kSlider, UI_TEXT_INRACE_JOYDZONE, SECTION_INPUT, "Joy1DZone", 0, 100, 10,
     Gate::kJoystick, true},
};

// What outlives the dialog: the quality index shown at the start, and
// whether another one was stored (read by the resume after the pop).
struct Menu {
  int32_t shownQuality = -1;
  bool videoChanged = false;
  bool hostAsked = false;  // the host's race again closes it: no second send
} g;

// The race HUD's procedure, which the menu knows the HUD by (a test puts a
// stand-in HUD's in).
gmpPROC g_raceHud = gmrScrRaceHud;

// ---- internal functions ----------------------------------------------------

bool timeTrial(int32_t mode) { return mode == GM_MODE_OWN_GHOST || mode == GM_MODE_GHOSTS; }
bool splitScreen(int32_t mode) { return mode == GM_MODE_SPLIT || mode == GM_MODE_SPLIT_LAG; }
bool raceInProgress() { return (gmRaceFlags & GM_RACE_FLAG_RUNNING) != 0; }

// A missing setting reads as 0.
int32_t setting(const char* section, const char* key) {
  int32_t value = 0;
  return vekCfgGetInt(VEKCFG_APP, section, key, &value) ? value : 0;
}

void store(const char* section, const char* key, int32_t value) {
  if (vekCfgAddInt(VEKCFG_APP, section, key)) vekCfgSetInt(VEKCFG_APP, section, key, value);
}

bool joystickNamed() {
  char name[kJoystickNameSize] = {};
  return vekCfgGetString(VEKCFG_APP, SECTION_INPUT, KEY_JOYSTICK_NAME, name, sizeof name) && name[0] != '\0';
}

bool mayChange(Gate gate) {
  switch (gate) {
    case Gate::kAlways: return true;
    case Gate::kGamma: return setting(nullptr, UI_GAMMA_CHANGES) != 0;
    case Gate::kSound: return setting(nullptr, KEY_SOUND_INIT) && setting(SECTION_SOUND, KEY_USE_SOUND);
    // A silenced music cannot be turned up here (its player is not running).
    case Gate::kMusic: return setting(nullptr, KEY_MUSIC_INIT) && setting(SECTION_SOUND, "SoundBkVolume");
    case Gate::kJoystick:
      return !splitScreen(gmGetGameMode()) && setting(SECTION_INPUT, KEY_JOYSTICK_ON) && joystickNamed();
  }
  return false;
}

gmpRECT rowRect(int32_t index, Kind kind) {
  const float top = UI_INRACE_ROW_TOP + static_cast<float>(index) * (UI_INRACE_ROW_HEIGHT + UI_INRACE_ROW_GAP);
  const bool heading = kind == Kind::kHeading;
  return gmpRECT{heading ? UI_INRACE_HEADING_X0 : UI_INRACE_SETTING_X0, top,
                 heading ? UI_INRACE_HEADING_X1 : UI_INRACE_SETTING_X1, top + UI_INRACE_ROW_HEIGHT};
}

uint32_t classOf(Kind kind) {
  switch (kind) {
    case Kind::kHeading: return GM_CLASS_STATIC;
    case Kind::kSlider: return GM_CLASS_SLIDER;
    default: return GM_CLASS_ENUM;
  }
}

gmpADDRESS* itemOf(gmpDIALOG* d, const Row& r) { return gmpDlgFindItem(d, classOf(r.kind), r.id); }
gmpADDRESS* buttonOf(gmpDIALOG* d, int32_t id) { return gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, id); }
bool focusable(const gmpADDRESS* item) { return item && (item->flags & GMPA_TABSTOP); }

void setUpRow(gmpADDRESS* item, const Row& r) {
  switch (r.kind) {
    case Kind::kHeading:
      gmrStaticSetText(item, r.caption);
      gmrStaticSetStyle(item, gmGetFont(GM_FONT_LARGE), UI_INRACE_HEADING_ALIGN, 0xFFFFFF, 0);
      return;
    case Kind::kSlider:
      gmrSliderSetup(item, r.caption, nullptr, UI_INRACE_SPLIT);
      gmrSliderSetRange(item, r.low, r.high, r.step);
      gmrSliderSetPos(item, setting(r.section, r.key));
      return;
    case Kind::kChoice:
      gmrEnumSetup(item, r.caption, nullptr, UI_INRACE_SPLIT, 1);
      gmrEnumSetValueWidth(item, UI_INRACE_VALUE_WIDTH);
      // The items off and on: the setting is the index.
      gmrEnumSetChoice20(item);
      gmrEnumSetCurrent(item, setting(r.section, r.key) ? 1 : 0, 0);
      return;
    case Kind::kQuality:
      gmrEnumSetup(item, r.caption, nullptr, UI_INRACE_SPLIT, 1);
      gmrEnumSetValueWidth(item, UI_INRACE_VALUE_WIDTH);
      for (int32_t i = 0; i < UI_INRACE_QUALITIES; ++i)
        gmrEnumAddItem(item, UI_TEXT_INRACE_QUALITY[i], UI_INRACE_QUALITY_VALUE[i]);
      gmrEnumSetCurrentByValue(item, setting(r.section, r.key), 0);
      g.shownQuality = gmrEnumGetCurrent(item);
      return;
  }
}

bool createRows(gmpDIALOG* d) {
  int32_t index = 0;
  for (const Row& r : kRows) {
    const bool canFocus = r.kind != Kind::kHeading && mayChange(r.gate);
    gmpADDRESS* item = gmpDlgCreateItem(d, classOf(r.kind), r.id, canFocus ? UI_ITEM_FOCUSABLE : UI_ITEM_NOFOCUS);
    if (!item) return false;
    const gmpRECT rect = rowRect(index++, r.kind);
    gmpSetRect(item, &rect);
    setUpRow(item, r);
  }
  return true;
}

bool createButtons(gmpDIALOG* d, int32_t mode) {
  for (const gmrCTRLDESC* b = gmrDescInRace; b->layout; ++b) {
    bool canFocus = true;
    if (b->id == UI_INRACE_RESET) canFocus = !splitScreen(mode);
    // No race again in a championship, nor for a network client.
    if (b->id == UI_INRACE_AGAIN) canFocus = mode != GM_MODE_CHAMP && mode != GM_MODE_NET_CLIENT;
    if (!gmrCreateControl(d, b, canFocus ? UI_ITEM_FOCUSABLE : UI_ITEM_NOFOCUS)) return false;
    const int32_t caption = b->id == UI_INRACE_RESET && timeTrial(mode) ? UI_TEXT_INRACE_RESTART_RUN : b->stringId;
    gmrMsgBoxButtonSetCaption(buttonOf(d, b->id), caption, b->id);
  }
  // A layout without the buttons' keys leaves them where they were made:
  // the menu still works.
  if (!gmrLayoutControls(d, gmrDescInRace, UI_INRACE_SECTION))
    vekWarning("In-race menu: the buttons' layout in %s is incomplete", UI_INRACE_SECTION);
  return true;
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  const int32_t mode = gmGetGameMode();
  // In a network race the menu opens only right over the race HUD, never
  // over a notice or a screen the race showed.
  if (gmIsNetMode(mode)) {
    gmpDIALOG* top = gmpGetTopDialog();
    if (!top || !top->self || top->self->proc != g_raceHud) return 0;
  }
  g = Menu{};
  if (!createRows(d) || !createButtons(d, mode)) return 0;
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  if (gmIsNetMode(mode)) {
    gmNet().gmnRegisterMsg(GM_NET_ID_RACE_AGAIN, GMR_NET_RACEAGAIN.number, self);
    gmNet().gmnRegisterMsg(GM_NET_ID_BACK, GMR_NET_BACK.number, self);
  }
  return 1;
}

void storeSettings(gmpDIALOG* d) {
  for (const Row& r : kRows) {
    gmpADDRESS* item = itemOf(d, r);
    if (!item || r.kind == Kind::kHeading || (r.storeOnlyOpen && !focusable(item))) continue;
    switch (r.kind) {
      case Kind::kSlider: store(r.section, r.key, gmrSliderGetPos(item)); break;
      case Kind::kChoice: store(r.section, r.key, gmrEnumGetCurrent(item)); break;
      case Kind::kQuality: {
        const int32_t index = gmrEnumGetCurrent(item);
        store(r.section, r.key, gmrEnumGetValue(item, index));
        g.videoChanged = index != g.shownQuality;
        gmrApplyVideoQuality();
        break;
      }
      case Kind::kHeading: break;
    }
  }
}

void term(gmpDIALOG* d, gmpADDRESS* self) {
  if (raceInProgress()) {
    gmBroadcastPause(0, GM_PAUSE_OVERLAY);
    storeSettings(d);
  }
  if (gmIsNetMode(gmGetGameMode())) gmNet().gmnUnregisterMsg(self);
}

// The menu goes (its ending stores the settings); the dialog below is the
// race HUD, or the root screen when the race ended meanwhile.
gmpDIALOG* popMenu(gmpDIALOG* d) {
  gmpPopDialog(d, 1, 1, 1);
  return gmpGetTopDialog();
}

gmpDIALOG* raceHudOf(gmpDIALOG* d) { return d && d->self && d->self->proc == g_raceHud ? d : nullptr; }

void netNotice(gmpDIALOG* owner) {
  gmrMessageBox(owner, GM_TEXT_SYNC_WAIT, UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
}

void resume(gmpDIALOG* d) {
  gmpDIALOG* below = popMenu(d);
  if (!g.videoChanged) return;
  gmrApplyVideoQuality();
  gmpSendTo(GM_ADR_SYSTEM, 0, GM_MSG_REOPEN_DEVICE, nullptr, nullptr);
  if (gmpDIALOG* hud = raceHudOf(below); hud && raceInProgress())
    gmpSend(hud->self, GMR_VIDEO_REAPPLIED, nullptr, nullptr);
}

void quit(gmpDIALOG* d, int32_t mode) {
  if (mode == GM_MODE_NET_CLIENT) {
    gmRaceNet_PLAYER local{};
    gmNet().gmRaceNet_GetPlayer(0, &local);
    local.name[sizeof local.name - 1] = '\0';
    char line[UI_CHAT_TEXT_BUFFER];
    gmrChatPost(0, "%s", gmrFormatText(line, sizeof line, UI_TEXT_PLAYER_LEFT, "%s", local.name));
  }
  popMenu(d);
  if (!raceInProgress()) return;
  if (!gmIsNetMode(mode)) {
    gmfUnloadScene(GM_UNLOAD_MODE_MENUS);
    return;
  }
  gmRaceNet_LeaveSession();
  gmfUnloadScene(GM_UNLOAD_MAIN_MENU);
}

void reset(gmpDIALOG* d, int32_t mode) {
  popMenu(d);
  carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  if (!car) return;
  if (timeTrial(mode)) carRestartTimeTrial(car);
  else carReset(car, -1);
}

void raceAgain(gmpDIALOG* d, int32_t mode) {
  gmpDIALOG* below = popMenu(d);
  if (mode == GM_MODE_NET_SERVER) {
    netNotice(below);
    if (!g.hostAsked) gmNet().gmRaceNet_SendTimedToAll(GM_NET_ID_RACE_AGAIN, UI_INRACE_AGAIN_DELAY_MS);
  } else if (mode == GM_MODE_NET_CLIENT) {
    netNotice(below);
  } else {
    gmpBroadcast(GM_RACE_RESTART, nullptr, GMPB_PRIORITY);
  }
}

void closeWith(gmpDIALOG* d, int32_t id) {
  const int32_t mode = gmGetGameMode();
  switch (id) {
    case UI_INRACE_RESUME: resume(d); break;
    case UI_INRACE_QUIT: quit(d, mode); break;
    case UI_INRACE_RESET: reset(d, mode); break;
    case UI_INRACE_AGAIN: raceAgain(d, mode); break;
    default: break;
  }
}

void fadeThenClose(gmpDIALOG* d, int32_t id) {
  gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, {GMR_CLOSE_SCREEN, id});
}

bool escape(vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  if (!map || GM_MENU_CANCEL >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(GM_MENU_CANCEL);
  return a && (a->flags & INP_AF_ACTIVE);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrInRaceOnNotify(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param) {
  if (!dialog || !sender) return 0;
  const auto* value = reinterpret_cast<const int32_t*>(param);
  if (sender->classId == GM_CLASS_SLIDER && value) {
    switch (sender->number) {
      case UI_INRACE_GAMMA: gmrSetGamma(*value); return 1;
      case UI_INRACE_SOUNDVOL: snmSetMasterVolume(static_cast<float>(*value - 100) * 0.2f); return 1;
      case UI_INRACE_MUSICVOL: gmsMPSetVolume(*value - 100); return 1;
      default: return 0;
    }
  }
  if (sender->classId == GM_CLASS_MSGBOX_BUTTON && sender->number >= UI_INRACE_RESUME &&
      sender->number <= UI_INRACE_AGAIN) {
    fadeThenClose(dialog, sender->number);
    return 1;
  }
  return 0;
}

int32_t gmrScrInRaceMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d, self); return 1;
    case GMP_NOTIFY: gmrInRaceOnNotify(d, sender, param); return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!escape(param)) return 1;
      fadeThenClose(d, UI_INRACE_RESUME);
      return 0;
    case GMR_CLOSE_SCREEN: closeWith(d, static_cast<int32_t>(param)); return 1;
    // The host's commands: only a well-formed one from the host counts.
    case GMR_NET_RACEAGAIN:
      if (gmrNetHostDelay(GMR_NET_RACEAGAIN.read(param)) >= 0 && gmrFrameOf(d) && !gmrFrameOf(d)->pendingMessage) {
        g.hostAsked = true;
        fadeThenClose(d, UI_INRACE_AGAIN);
      }
      return 1;
    case GMR_NET_BACK:
      if (gmrNetHostDelay(GMR_NET_BACK.read(param)) >= 0) gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_ACTION2);
      return 1;
    case GMR_ACTION2: netNotice(popMenu(d)); return 1;
    default: return 1;
  }
}

void _gmrInRaceHudProc(gmpPROC hud) { g_raceHud = hud ? hud : gmrScrRaceHud; }
