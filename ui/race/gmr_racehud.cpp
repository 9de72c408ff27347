// The race HUD: pushed over the root screen for every race. It holds the
// race's overlay controls, the pause, the race's hot keys (hide HUD,
// screenshot, pause, quick chat), Esc to the in-race menu, the demo race's
// keys and the network notices of a race (session lost, the host's timed
// race-again and back).
// Depends on the game manager (dialog stack, settings, level, the network
// table's lobby entries, screenshots), the cockpit, the chat, the message box
// and the in-race menu.
#include "ui/race/ui_netbody.h"
#include "ui/race/ui_race.h"

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/sscn/sscn.h"
#include "game/gm.h"
#include "game/gm_texts.h"
#include "game/settings/gm_layout.h"
#include "services/net/net.h"
#include "ui/chat/ui_chat.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/race/ui_inrace.h"
#include "ui/texts/ui_texts.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t MAPS = 2;
static_assert(std::size(UI_KEY_MAP_POS_X) == MAPS && std::size(UI_KEY_MAP_POS_Y) == MAPS);
constexpr int32_t PLAYERS = 2;
// The cockpit's pause message is shown a minute at a time while paused.
constexpr float COCKPIT_PAUSE_SECONDS = 60.0f;
constexpr int32_t PAUSE_NOTICE_DELAY_MS = 1000;  // the host's pause notice to every player
constexpr int32_t MUSIC_RACE = 1;
constexpr float LAYOUT_WIDTH = 800.0f, LAYOUT_HEIGHT = 600.0f;
constexpr int32_t NEXT_DEMO_MAX = 64;
constexpr int32_t QUICK_CHAT_MAX = 64;  // a quick-chat text is up to 60 characters, read whole

// ---- state -----------------------------------------------------------------

int32_t g_paused = 0;
int32_t g_wasPaused = 0;
// The session-lost notice is up: the host's timed commands leave it to
// decide. Its close (result UI_TEXT_INRACE_QUIT, which the waits for the
// other players share) ends the session.
int32_t g_sessionNotice = 0;
const INPActionMap* g_testKeys = nullptr;

// Built-in places of the mini-maps, kept where a layout key is missing.
constexpr float MAP_X = 0.775f, MAP_Y[MAPS] = {0.1316667f, 0.6316667f};

// ---- internal functions ----------------------------------------------------

bool active(const INPActionMap* map, int32_t action) {
  const INPAction* a = map ? map->GetAction(action) : nullptr;
  return a && (a->flags & INP_AF_ACTIVE);
}

// The background the frame clears to: grey behind a race, black after it
// (developer mode keeps its own).
constexpr uint32_t CLEAR_RACE = 0xFF4F4F4Fu, CLEAR_MENUS = 0;
void setClearColour(uint32_t colour) {
  if (gmcIsDevMode()) return;
  vekCfgSetInt(VEKCFG_APP, nullptr, "REND_UseBkColor", 1);
  vekCfgSetInt(VEKCFG_APP, nullptr, "REND_BkColor", static_cast<int32_t>(colour));
}

void addOverlays(gmpDIALOG* d) {
  const struct {
    uint32_t classId;
    int32_t number;
  } overlays[] = {{SSCN_CLASS, GM_STATSCENE_NUMBER},           {GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER},
                  {GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER}, {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER},
                  {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + 1},   {GM_CLASS_CHAT, GM_CHAT_NUMBER}};
  for (const auto& o : overlays)
    if (gmpADDRESS* item = gmpFindAddress(o.classId, o.number)) {
      gmpDlgAddItem(d, item);
      gmpEnableAddress(item, 1);
    }
}

void init(gmpDIALOG* d, gmpADDRESS* self) {
  gmsMPSetMode(MUSIC_RACE, 0, vekCfgIntOr(VEKCFG_APP, "Sound", "Snd_Style", -1));
  addOverlays(d);
  gmrMapReadLayout();
  // Not paused: the input switches to the race and the menu cursor goes.
  gmBroadcastPause(0, GM_PAUSE_HUD);
  setClearColour(CLEAR_RACE);
  if (gmIsNetRace()) {
    gmNet().gmnRegisterMsg(GM_NET_ID_RACE_AGAIN, GMR_NET_RACEAGAIN.number, self);
    gmNet().gmnRegisterMsg(GM_NET_ID_BACK, GMR_NET_BACK.number, self);
  }
}

void term(gmpADDRESS* self) {
  setClearColour(CLEAR_MENUS);
  if (gmIsNetRace()) gmNet().gmnUnregisterMsg(self);
}

void timer() {
  if (g_paused) {
    for (int32_t p = 0; p < PLAYERS; ++p)
      gmrCockpitShowMessage(p, GM_COCKPIT_PAUSE, COCKPIT_PAUSE_SECONDS, 0.0f, GM_COCKPIT_PLAIN);
  } else if (g_wasPaused) {
    for (int32_t p = 0; p < PLAYERS; ++p) gmrCockpitShowMessage(p, GM_COCKPIT_NONE, 0.0f, 0.0f, GM_COCKPIT_PLAIN);
  }
  g_wasPaused = g_paused;
}

// Every dialog above the HUD goes (the in-race menu, a message box); the
// root screen is never reached.
void popAbove(gmpDIALOG* d) {
  for (gmpDIALOG* top = gmpGetTopDialog(); top && top != d && !(top->pushFlags & GMPD_STOPCLOSE);
       top = gmpGetTopDialog())
    if (!gmpPopDialog(top, 1, 1, 1)) break;
}

void hide(gmpDIALOG* d) {
  gmBroadcastPause(1, GM_PAUSE_OVERLAY);
  if (gmfGetRaceHud() == d) gmfSetRaceHud(nullptr);
  // The overlays stay for the HUD that Esc on the root screen pushes again.
  gmpPopDialog(d, 0, 1, 1);
  gmpSetGMPIdle();
}

void screenshot() {
  char text[UI_CHAT_TEXT_BUFFER] = "";
  vekGetString(vekCurTable, gmdSaveScreenshot(GM_SHOT_TGA) ? UI_TEXT_SHOT_SAVED : UI_TEXT_SHOT_FAILED, text,
               sizeof text);
  gmrChatPost(0, "%s", text);
}

void quickChat(const INPActionMap* keys) {
  int32_t action = UI_KEY_CHAT1;
  while (action <= UI_KEY_CHAT7 && !active(keys, action)) ++action;
  if (action > UI_KEY_CHAT7) return;
  char key[16];
  std::snprintf(key, sizeof key, "Message%d", static_cast<int>(action - UI_KEY_CHAT1 + 1));
  char text[QUICK_CHAT_MAX] = "";
  if (!vekCfgHasKey(VEKCFG_APP, "ChatMessages", key) ||
      !vekCfgGetString(VEKCFG_APP, "ChatMessages", key, text, sizeof text) || !text[0])
    return;
  gmrChatPostLocal(0, text);
}

// What an input frame's hot keys left to do.
enum class After { kForward, kPassOn, kGone };

// The hot keys of an input frame: kPassOn for the network modes' pause key
// (straight on to the default procedure), kGone once the HUD hid itself.
After hotKeys(gmpDIALOG* d, const INPActionMap* keys) {
  if (active(keys, UI_KEY_HIDE_HUD)) {
    hide(d);
    return After::kGone;
  }
  if (active(keys, UI_KEY_SCREENSHOT)) {
    screenshot();
  } else if (active(keys, UI_KEY_RESUME)) {
    if (g_paused) gmrSetPause(UI_PAUSE_OFF);
  } else if (active(keys, UI_KEY_PAUSE)) {
    const int32_t mode = gmGetGameMode();
    if (g_paused) {
      if (mode == GM_MODE_NET_SERVER) {
        gmNet().gmRaceNet_SendTimedToAll(GM_NET_ID_PAUSE, PAUSE_NOTICE_DELAY_MS);
        return After::kPassOn;
      }
      gmrSetPause(UI_PAUSE_OFF);
    } else {
      if (gmIsNetRace()) return After::kPassOn;
      gmrSetPause(UI_PAUSE_ON);
    }
  }
  if (gmIsNetRace()) quickChat(keys);
  return After::kForward;
}

int32_t input(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self,
              gmpDIALOG* d) {
  const INPActionMap* keys = g_testKeys;
  if (!keys) {
    INPActionMap* layout = gmcGetLayout(GM_LAYOUT_KEYS);
    if (InputDeviceManager* devices = GM_MSG_DEVICE_VALUES.read(param); layout && devices) layout->Update(devices);
    keys = layout;
  }
  const After after = d ? hotKeys(d, keys) : After::kForward;
  if (after == After::kGone) return 1;  // the dialog record went with the pop
  if (after == After::kPassOn) return gmDefDialogProc(message, sender, param, userData, self);
  // The players' control instances read the devices through the HUD, which
  // holds the input focus for the whole race.
  for (int32_t channel = GM_FOCUS_CONTROL; channel < GMP_FOCUS_CHANNELS; ++channel) {
    gmpADDRESS* holder = gmpGetFocus(channel);
    if (!holder) break;
    gmpSend(holder, GM_MSG_DEVICE_VALUES, GM_MSG_DEVICE_VALUES.read(param), self);
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

// Esc and Enter; true when taken.
bool menuAction(gmpDIALOG* d, const INPActionMap* map) {
  if (gmpFindAddress(GM_ADR_STARTUP, 0)) return false;
  if (active(map, GM_MENU_CANCEL)) {
    if (gmfIsDemoRace()) {
      gmfUnloadScene(GM_UNLOAD_MAIN_MENU);
      return true;
    }
    if (gmScriptIsRunning()) return true;
    if (g_paused) {
      gmrSetPause(UI_PAUSE_OFF);
      return true;
    }
    gmBroadcastPause(1, GM_PAUSE_OVERLAY);
    gmrPushInRace(gmrScrInRaceMenu, gmIsNetRace() ? GM_PUSH_LIVE_OVERLAY : GM_PUSH_OVERLAY);
    return true;
  }
  if (active(map, GM_MENU_ACCEPT) && gmfIsDemoRace()) {
    char next[NEXT_DEMO_MAX] = "";
    if (vekCfgHasKey(VEKCFG_APP, nullptr, "NextDemoRace"))
      vekCfgGetString(VEKCFG_APP, nullptr, "NextDemoRace", next, sizeof next);
    if (next[0]) gmfLoadScene(next, "DemoEntry");
    return true;
  }
  (void)d;
  return false;
}

void sessionLost(gmpDIALOG* d, const int32_t* reason) {
  popAbove(d);
  g_sessionNotice =
      gmrMessageBox(d, gmrSessionNoticeText(reason ? *reason : 0), UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
}

// The host hears that a client's connection was lost mid-race (a leave on
// purpose says so itself): every player still racing is told, as a client
// is when the host goes.
void playerLost(const gmRaceNet_PLAYER* p) {
  if (!p || !(p->flags & GM_RACENET_LOST) || !gmIsNetHost()) return;
  char name[sizeof p->name + 1] = "";
  std::memcpy(name, p->name, sizeof p->name);
  char line[UI_CHAT_TEXT_BUFFER];
  gmrChatPost(0, "%s", gmrFormatText(line, sizeof line, UI_TEXT_PLAYER_LEFT, "%s", name));
}

void sessionClosed() {
  gmRaceNet_LeaveSession();
  gmfUnloadScene(GM_UNLOAD_MAIN_MENU);
}

// The host's race-again or back: with the record, the delay starts (all
// players act together); without, it ran out.
void timed(gmpDIALOG* d, uint32_t message, const gmnRECV_REC* record, gmpADDRESS* self) {
  if (record) {
    const int32_t delayMs = gmrNetHostDelay(record);
    if (delayMs < 0) return;
    gmpSetTimer(self, message, static_cast<float>(delayMs) * UI_NET_DELAY_SECONDS, 0, 0, self, 1);
    if (gmIsNetClient() && gmpGetTopDialog() == d)
      gmrMessageBox(d, GM_TEXT_SYNC_WAIT, UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
    return;
  }
  // The session went meanwhile: its notice stays up and decides.
  if (g_sessionNotice) return;
  popAbove(d);
  if (message == GMR_NET_RACEAGAIN.number) {
    gmpBroadcast(GM_RACE_RESTART, nullptr, GMPB_PRIORITY);
    return;
  }
  gmNet().gmRaceNet_SetLocalSynced(0);
  if (gmIsNetHost()) gmNet().gmRaceNet_SetWaitSync(0);
  if (gmRaceFlags & GM_RACE_FLAG_RUNNING) gmfUnloadScene(GM_UNLOAD_MODE_MENUS);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrRaceHud(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_TIMER: timer(); break;
    case GMP_SYSTEM_RESUME:
      if (d && gmpGetTopDialog() == d) gmrSetPause(UI_PAUSE_ON);
      break;
    case GMP_INIT_DIALOG:
      if (d) init(d, self);
      break;
    case GMP_TERM_DIALOG: term(self); break;
    case GM_MSG_DEVICE_VALUES: return input(message, sender, param, userData, self, d);
    case GMR_ACTIVATED: gmcApplyInput(GM_INPUT_RACE); return 0;
    case GMP_DLG_CLOSE: return 0;
    case GM_MSG_MENU_ACTIONS:
      if (menuAction(d, GM_MSG_MENU_ACTIONS.read(param))) return 0;
      break;
    case GMR_MSGBOX_RESULT:
      // The session-lost notice, or a wait for the other players (the start,
      // the host's race again or back) given up: the session ends and the
      // menus come back, wherever the notice was opened.
      if (const int32_t* result = GMR_MSGBOX_RESULT.read(param);
          result && *result == UI_TEXT_INRACE_QUIT && (g_sessionNotice || gmIsNetRace())) {
        g_sessionNotice = 0;
        gmpKillTimer(self, GMR_NET_RACEAGAIN.number);  // a wait given up does not come back
        gmpKillTimer(self, GMR_NET_BACK.number);
        sessionClosed();
      }
      return 1;
    case GMR_VIDEO_REAPPLIED:
      if (!gmIsNetRace()) gmrSetPause(UI_PAUSE_ON);
      return 1;
    case GMR_NET_SESSION:
      if (d) sessionLost(d, GMR_NET_SESSION.read(param));
      return 1;
    case GMR_NET_PLAYER_LEFT: playerLost(GMR_NET_PLAYER_LEFT.read(param)); return 1;
    case GMR_NET_RACEAGAIN:
    case GMR_NET_BACK:
      if (d) timed(d, message, GMR_NET_RACEAGAIN.read(param), self);
      return 1;
    default: break;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

int32_t gmrSessionNoticeText(int32_t reason) {
  return reason == NET_TERM_HOST       ? UI_TEXT_SESSION_HOST_ENDED
         : reason == NET_TERM_CONNLOST ? UI_TEXT_SESSION_CONN_LOST
                                       : UI_TEXT_SESSION_ENDED;
}

int32_t gmrSetPause(int32_t mode) {
  if (mode == UI_PAUSE_TOGGLE) return gmrSetPause(g_paused ? UI_PAUSE_OFF : UI_PAUSE_ON);
  if (mode == UI_PAUSE_ON) {
    if (gmfIsDemoRace()) return 0;
    const int32_t result = gmBroadcastPause(1, GM_PAUSE_KEY);
    gmpSetGMPIdle();
    g_paused = 1;
    return result;
  }
  g_paused = 0;
  while (gmpIsGMPIdle()) gmpClearGMPIdle();
  return gmBroadcastPause(0, GM_PAUSE_KEY);
}

int32_t gmrIsPaused() { return g_paused; }

void gmrMapReadLayout() {
  for (int32_t n = 0; n < MAPS; ++n) {
    gmpADDRESS* map = gmpFindAddress(GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + n);
    if (!map) continue;
    const char *keyX = UI_KEY_MAP_POS_X[n], *keyY = UI_KEY_MAP_POS_Y[n];
    float left = MAP_X, top = MAP_Y[n];
    int32_t value = 0;
    if (vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_SECTION_MAP, keyX, &value))
      left = static_cast<float>(value) / LAYOUT_WIDTH;
    if (vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_SECTION_MAP, keyY, &value))
      top = static_cast<float>(value) / LAYOUT_HEIGHT;
    const gmpRECT rect{left, top, left + UI_MAP_WIDTH, top + UI_MAP_HEIGHT};
    gmpSetRect(map, &rect);
  }
}

void _gmrRaceHudKeys(const INPActionMap* map) { g_testKeys = map; }
void _gmrResetRaceHud() {
  g_paused = 0;
  g_wasPaused = 0;
  g_sessionNotice = 0;
  g_testKeys = nullptr;
}
