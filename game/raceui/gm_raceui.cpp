// The in-race interface instances: once per run (game event 16) the fonts,
// the six controls the race screens and the level hooks find again by class
// and number (two cockpits, two mini-maps, the loading progress bar, the race
// chat console), the root screen and the racers' cube map; game event 27
// takes them down again.
// Depends on the message framework, the settings stores, the texture manager
// and the interface's controls and screens.
#include "game/raceui/gm_raceui_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/sscn/sscn.h"
#include "engine/txm/txm.h"

#include <iterator>

// ---- types -----------------------------------------------------------------

namespace {

struct Control {
  uint32_t classId;
  int32_t number;
  int32_t priority;             // -1: the class's default
  gmpPROC gmUISERVICES::*proc;  // the interface's handler; null: the class's
  bool required;                // its absence fails the set-up
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t CONTROL_FLAGS = 2;
constexpr int32_t CLASS_PRIORITY = -1;
constexpr int32_t PROGRESS_PRIORITY = 99;
constexpr Control kControls[] = {
    {GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER, CLASS_PRIORITY, nullptr, true},
    {GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER, CLASS_PRIORITY, &gmUISERVICES::splitCockpitProc, true},
    {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER, CLASS_PRIORITY, nullptr, false},
    {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + 1, CLASS_PRIORITY, nullptr, false},
    {GM_CLASS_PROGRESS, GM_PROGRESS_NUMBER, PROGRESS_PRIORITY, nullptr, true},
    {GM_CLASS_CHAT, GM_CHAT_NUMBER, CLASS_PRIORITY, nullptr, true},
};
constexpr int32_t CONTROL_COUNT = static_cast<int32_t>(std::size(kControls));

// The chat console: its layout in the main dialog's section, then the
// rectangle that stays in force, and its set-up.
constexpr const char* CHAT_SECTION = "dlgMAIN";
constexpr const char* CHAT_LAYOUT = "chatRace";
constexpr gmpRECT CHAT_RECT = {0.025f, 0.43333334f, 0.525f, 0.7166667f};
constexpr uint32_t CHAT_TEXT_FLAGS = 0x100001;
constexpr int32_t CHAT_LINES = 5;
constexpr int32_t CHAT_VISIBLE_LINES = 5;
constexpr uint32_t CHAT_MODE = 0x10200;
constexpr float CHAT_LIFETIME = 5.0f;
// The progress bar of the loading screen.
constexpr int32_t PROGRESS_LOW = 0, PROGRESS_HIGH = 100, PROGRESS_STEP = 10;
constexpr gmpRECT PROGRESS_RECT = {0.025f, 0.9f, 0.975f, 0.95f};
// The root screen stays when dialogs are closed without force.
constexpr uint32_t ROOT_PUSH_FLAGS = GMPD_STOPCLOSE;

gmpADDRESS* g_controls[CONTROL_COUNT] = {};
gmpDIALOG* g_root = nullptr;
txmTEXTURE* g_cubeMap = nullptr;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* control(uint32_t classId, int32_t number) {
  for (int32_t i = 0; i < CONTROL_COUNT; ++i)
    if (kControls[i].classId == classId && kControls[i].number == number) return g_controls[i];
  return nullptr;
}

// Every control of the table; 0 when a required one is missing.
int32_t createControls() {
  int32_t ok = 1;
  for (int32_t i = 0; i < CONTROL_COUNT; ++i) {
    const Control& c = kControls[i];
    g_controls[i] =
        gmpCreateAddress(c.classId, c.number, CONTROL_FLAGS, c.proc ? gmUI().*c.proc : nullptr, 0, c.priority);
    if (!g_controls[i] && c.required) {
      char id[5];
      vekError("Can't create the control %s %i", gmpID2Str(c.classId, id), static_cast<int>(c.number));
      ok = 0;
    }
  }
  return ok;
}

void destroyControls() {
  for (int32_t i = 0; i < CONTROL_COUNT; ++i) {
    gmpDestroyAddress(kControls[i].classId, kControls[i].number);
    g_controls[i] = nullptr;
  }
}

void setupChat(gmpADDRESS* chat) {
  gmUI().layoutControl(chat, CHAT_SECTION, CHAT_LAYOUT);
  gmUI().chatConsoleSetRect(chat, &CHAT_RECT);
  int32_t priority = 0;
  vekCfgGetInt(VEKCFG_APP, "Player", "AutoChatPrior", &priority);
  gmUI().chatConsoleSetup(chat, priority, gmGetFont(GM_FONT_SMALL), CHAT_TEXT_FLAGS, CHAT_LINES,
                          CHAT_VISIBLE_LINES, CHAT_MODE, CHAT_LIFETIME, 0);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmInitRaceInterface() {
  if (!gmInitFonts()) return 0;
  if (!createControls()) {
    destroyControls();
    gmTermFonts();
    return 0;
  }
  setupChat(control(GM_CLASS_CHAT, GM_CHAT_NUMBER));
  g_root = gmpPushDialog(gmUI().scrRoot, 0, ROOT_PUSH_FLAGS);
  gmpEnableAddress(gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER), 1);
  gmpADDRESS* bar = control(GM_CLASS_PROGRESS, GM_PROGRESS_NUMBER);
  gmUI().progressSetRange(bar, PROGRESS_LOW, PROGRESS_HIGH, PROGRESS_STEP);
  gmpSetRect(bar, &PROGRESS_RECT);
  g_cubeMap = txmFind(GM_RACER_CUBE_MAP);
  return 1;
}

void gmTermRaceInterface() {
  g_cubeMap = nullptr;
  gmTermFonts();
  gmpDestroyAddress(SSCN_CLASS, GM_STATSCENE_NUMBER);
  destroyControls();
  if (g_root) gmpPopDialog(nullptr, 1, 1, 0);
  g_root = nullptr;
}

txmTEXTURE* gmGetRacerCubeMap() { return g_cubeMap; }

gmpDIALOG* _gmRaceRootDialog() { return g_root; }
