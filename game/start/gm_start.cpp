// The start-up address '&STA', which runs the start-up stages one per frame
// from a table and destroys itself after the last, so the game runs. The table holds the
// stages whose work exists; each module adds its rows as it lands. A stage
// that fails destroys '&STA', which reports the stage's code and quits; the
// shutdown then tears down the stages below it, highest first.
// Depends on the message framework, the framework's log and the game's
// configuration half (config.gm, command files, the log's close points).
#include "game/start/gm_start_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/cdt/cdt.h"
#include "engine/d3d8/d3d8.h"
#include "engine/flare/flare.h"
#include "engine/mod2/mod2.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "gamelib/vekgame.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/proc/modp.h"
#include "platform/win/winpath.h"
#include "platform/win/winquit.h"
#include "platform/win/winwindow.h"

#include <iterator>
#include <string>

// ---- state -----------------------------------------------------------------

namespace {

int32_t g_stage = 0;
bool g_silent = false;  // the destroy of a close during start-up reports nothing
int32_t g_failCode = 0;
int32_t g_ownFailCode = 0;  // a stage's own code for its failure, 0 for the table's
int32_t g_settingsError = 0;

// ---- internal functions ----------------------------------------------------

// Runs a game event as a stage: -1 again, 0 fail, anything else next.
template <int32_t Event>
int32_t event() {
  const int32_t rc = gmGameEvent(Event);
  return rc == -1 ? -1 : rc != 0 ? 1 : 0;
}
// A game event as a stage whose only success is 1.
template <int32_t Event>
int32_t eventExactly() {
  return gmGameEvent(Event) == 1 ? 1 : 0;
}
// The one event stage that asks again but succeeds only with 1.
int32_t user1() {
  const int32_t rc = gmGameEvent(GM_EVENT_USER1);
  return rc == -1 ? -1 : rc == 1 ? 1 : 0;
}
template <int32_t Event>
void eventTeardown() {
  gmGameEvent(Event);
}

// The splash needs the library's window; without one the start-up goes on.
int32_t showSplash() {
  const int32_t rc = gmGameEvent(GM_EVENT_SHOW_SPLASH);
  if (rc == -1) return -1;
  if (rc == 2) return 1;
  int32_t textId = 0;
  if (gmDllShowStartup(&textId)) vekLogPrintf(3, "Start-up picture window given; none is shown\n");
  return rc == 0 ? 0 : 1;
}

// The main window stays hidden until the subsystems are up; no splash window
// is kept yet, so there is none to close here.
int32_t showMainWindow() {
  winShowWindow(_gmMainWindow, 1);
  return 1;
}
void hideMainWindow() { winShowWindow(_gmMainWindow, 0); }

// The debug module also watches the settings lookups for missing keys.
int32_t debugModule() { return gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3) ? 1 : 0; }
void debugModuleEnd() { gmpDestroyAddress(GM_ADR_DEBUG, 0); }

int32_t debugDraw() { return gmpCreateAddress(GM_ADR_DEBUG, 1, GMPA_SYSTEM, _gmdDrawProc, 0, 90) ? 1 : 0; }
void debugDrawEnd() { gmpDestroyAddress(GM_ADR_DEBUG, 1); }

// The media services', the debug camera's and the network's addresses
// answer with their own handlers.
template <uint32_t classId, int32_t priority, gmpPROC proc>
int32_t serviceAddress() {
  return gmpCreateAddress(classId, 0, GMPA_SYSTEM, proc, 0, priority) ? 1 : 0;
}
template <uint32_t classId>
void destroyAddress() {
  gmpDestroyAddress(classId, 0);
}

int32_t inputAddress() {
  return gmpCreateAddress(GM_ADR_INPUT, 0, GMPA_SYSTEM | GMPA_ENABLED, gmInputProc, 0, GM_INPUT_PRIORITY) ? 1 : 0;
}

int32_t models() {
  if (!modInit()) return 0;
  mod2SetOptions(MOD2_OPT_GAME);
  mod2SetConvertCallback(gmfMeshConvertHook);
  return 1;
}
void modelsEnd() {
  mod2SetConvertCallback(nullptr);
  modTerm();
}

int32_t modelsExt() { return modInitExtFiles(0) ? 1 : 0; }

// The static scene renderer draws the scene of the loaded map, and the
// sun's sight test casts through its level.
int32_t scene() {
  _gmScene = scnCreate();
  sscnSetScene(static_cast<scnSCENE*>(_gmScene));
  flareSetScene(static_cast<scnSCENE*>(_gmScene));
  return _gmScene ? 1 : 0;
}
void sceneEnd() {
  sscnSetScene(nullptr);
  flareSetScene(nullptr);
  scnDestroy(static_cast<scnSCENE*>(_gmScene));
  _gmScene = nullptr;
}

int32_t noise() { return noiseInit() ? 1 : 0; }
int32_t vision() { return visInit() ? 1 : 0; }
int32_t collision() { return cdtInit() ? 1 : 0; }
int32_t scripts() { return scrpInit() ? 1 : 0; }

int32_t configGm() { return _gmcReadConfigGM() ? 1 : 0; }

int32_t debugLevel() {
  tioSetHandle(nullptr);
  _gmLogStartupClose(0);
  return 1;
}

int32_t renderHardware() {
  rhwRegisterDriverSource(d3d8GetDriverSource());
  return rhwInit() ? 1 : 0;
}
void renderHardwareEnd() {
  if (rhwIsInitedHW()) rhwTermHW();
  rhwTerm();
  rhwRegisterDriverSource(nullptr);
}

void databaseEnd() { modSetDBRoot(nullptr); }

int32_t hardware() { return gmInitHardware(0) ? 1 : 0; }

int32_t hardwareWait() { return gmHardwareIsAcquiring() ? -1 : 1; }

// The classes decide: the first that answers 0 fails the stage. The 2D
// screen size goes out either way.
int32_t initApp() {
  uint32_t refusedBy = 0;
  int32_t refusedNumber = 0;
  const int rc = gmpBroadcastEx(GMP_INIT_APP, 0, GMPB_CLASSES | GMPB_STOP, gmpFindAddress(GM_ADR_STARTUP, 0),
                                &refusedBy, &refusedNumber);
  if (!rc)
    vekError("GMP_INIT_APP refused by 0x%08X %i", static_cast<unsigned>(refusedBy),
             static_cast<int>(refusedNumber));
  int32_t screen[2] = {GM_WINDOW_WIDTH, GM_WINDOW_HEIGHT};
  gmpBroadcast(GM_MSG_SCREEN_SIZE, screen, 0);
  return rc ? 1 : 0;
}
void initAppEnd() {
  gmpBroadcast(GMP_TERM_APP, 0, GMPB_CLASSES);
  auto* sc = static_cast<scnSCENE*>(_gmScene);
  if (!sc || !sc->protos) return;
  for (int32_t i = 0; i < SCN_MAX_PROTOS; ++i)
    if (sc->protos[i].magic == SCN_PROTO_MAGIC && sc->protos[i].tree) rendReleaseObjTree(sc->protos[i].tree);
}

int32_t sliderChange() {
  gmpBroadcast(GM_RELOAD_PARAMS, 0, GMPB_CLASSES);
  return 1;
}

int32_t checkIni() {
  if (!g_settingsError) return 1;
  vekPrint("An error occured during vek_setup processing");
  return 0;
}

int32_t autoexecGm() {
  vekPrint("Loading %s", GM_AUTOEXEC_GM);
  gmcExecFile(GM_AUTOEXEC_GM);  // the start-up goes on whatever it held
  return 1;
}

int32_t debugGm() {
  if (!gmcIsDevMode()) return 1;
  vekPrint("Loading %s", GM_DEBUG_GM);
  if (!gmcExecFile(GM_DEBUG_GM)) vekWarning("Error loading %s", GM_DEBUG_GM);
  return 1;
}

// The successful end: the log closes unless config.gm asked to keep it, and
// '&STA' goes, so the game runs.
int32_t lastStage() {
  if (gmGameEvent(GM_EVENT_LAST) == -1) return -1;
  _gmLogStartupClose(1);
  gmpDestroyAddress(GM_ADR_STARTUP, 0);
  return 1;
}

// The stages whose work exists, by number. Numbers not listed are passed
// over; those of modules still to come are named where they will go.
constexpr gmSTAGE kStages[] = {
    {0, "_GM_INIT_FIRST", nullptr, nullptr, 0},
    {2, "_GM_INIT_SHOW_SPLASH", showSplash, nullptr, 502},
    {4, "_GM_INIT_DEBUG", debugModule, debugModuleEnd, 504},
    {5, "_GM_INIT_DEBUG_RND", debugDraw, debugDrawEnd, 505},
    {6, "_GM_INIT_DUMMY3", nullptr, nullptr, 0},
    {7, "_GM_INIT_MODELS", models, modelsEnd, 507},
    {8, "_GM_INIT_MODELS_EXT", modelsExt, modTermExtFiles, 508},
    {10, "_GM_INIT_GMCAMERA", nullptr, nullptr, 510},
    {11, "_GM_INIT_GMSCENE", scene, sceneEnd, 511},
    {13, "_GM_INIT_NOISE_INIT", noise, noiseTerm, 513},
    {14, "_GM_INIT_VISION_INIT", vision, visTerm, 514},
    {15, "_GM_INIT_CDT_INIT", collision, cdtTerm, 515},
    {17, "_GM_INIT_SCRIPT_INIT", scripts, scrpTerm, 517},
    {18, "_GM_INIT_SCRIPT_USER", event<GM_EVENT_SCRIPT_USER>, eventTeardown<GM_EVENT_TERM_SCRIPT_USER>, 518},
    {20, "_GM_INIT_CONFIG_GM", configGm, nullptr, 520},
    {21, "_GM_INIT_DEBUG_LEVEL", debugLevel, nullptr, 0},
    {22, "_GM_INIT_SLIDERS", _gmcInitSliders, _gmcTermSliders, 522},
    {23, "_GM_INIT_SPLINES", _gmcInitSplines, _gmcTermSplines, 523},
    {24, "_GM_INIT_SCRIPTS", _gmcInitScripts, gmcTermScripts, 524},
    {25, "_GM_INIT_SOUNDMNG", eventExactly<GM_EVENT_SOUND_INIT>, eventTeardown<GM_EVENT_TERM_SOUND>, 525},
    {27, "_GM_INIT_RENDER", eventExactly<GM_EVENT_RENDER_INIT>, eventTeardown<GM_EVENT_TERM_RENDER>, 527},
    {29, "_GM_INIT_RHW", renderHardware, renderHardwareEnd, 529},
    {31, "_GM_INIT_DATABASE", _gmfLoadDatabase, databaseEnd, 531},
    {32, "_GM_INIT_LOAD_SCRP", _gmfLoadDatabaseScripts, nullptr, 532},
    {33, "_GM_INIT_LOAD_MOD", _gmfLoadDatabaseModels, nullptr, 533},
    {35, "_GM_INIT_LOAD_SND_CHAN", nullptr, nullptr, 535},
    {36, "_GM_INIT_LOAD_SOUNDS", nullptr, nullptr, 536},
    {38, "_GM_INIT_HWDRIVER", _gmHardwareDriverStage, nullptr, 538},
    {39, "_GM_INIT_SYS_ADDR_SNDCD", serviceAddress<GM_ADR_CD_AUDIO, 80, gmsCDHandler>,
     destroyAddress<GM_ADR_CD_AUDIO>, 539},
    {41, "_GM_INIT_SYS_ADDR_SNDMP", serviceAddress<GM_ADR_MUSIC, 80, gmsMPProc>, destroyAddress<GM_ADR_MUSIC>,
     541},
    {43, "_GM_INIT_SYS_ADDR_INPUT", inputAddress, destroyAddress<GM_ADR_INPUT>, 543},
    {45, "_GM_INIT_SYS_ADDR_INPUTR", nullptr, nullptr, 545},
    {47, "_GM_INIT_SYS_ADDR_RENDER", _gmCreateRenderAddress, _gmDestroyRenderAddress, 547},
    {49, "_GM_INIT_SYS_ADDR_ANIMTEX", _gmfCreateAnimTex, _gmfDestroyAnimTex, 549},
    {51, "_GM_INIT_SYS_ADDR_VOLMNG", _gmfCreateVolumeManager, _gmfDestroyVolumeManager, 551},
    {53, "_GM_INIT_SYS_ADDR_ZERO", serviceAddress<GM_ADR_DEBUG_CAMERA, 80, _gmZeroProc>,
     destroyAddress<GM_ADR_DEBUG_CAMERA>, 553},
    {55, "_GM_INIT_SYS_ADDR_VISVOL", _gmfCreateVisVolumes, _gmfDestroyVisVolumes, 555},
    // The framework's end destroys GM_ADR_NETWORK with the remaining addresses;
    // its creation fails only when the network library does not start.
    {56, "_GM_INIT_SYS_ADDR_NETWORK", serviceAddress<GM_ADR_NETWORK, 18, gmnNetProc>, nullptr, 500},
    {59, "_GM_INIT_SYS_ADDR_USER", event<GM_EVENT_SYS_ADDR_USER>, eventTeardown<GM_EVENT_TERM_SYS_ADDR_USER>, 559},
    {63, "_GM_INIT_DBTEX", _gmfLoadDatabaseTextures, nullptr, 563},
    {65, "_GM_INIT_INTERFACE_DSK", _gmInterfaceClassStage<GM_ADR_DESKTOP>, nullptr, 565},
    {66, "_GM_INIT_INTERFACE_MSG", _gmInterfaceClassStage<GM_ADR_MESSAGES>, nullptr, 566},
    {67, "_GM_INIT_INTERFACE_CON", _gmInterfaceClassStage<GM_ADR_CONSOLE>, nullptr, 567},
    {68, "_GM_INIT_INTERFACE_SCN", _gmInterfaceClassStage<SSCN_CLASS>, nullptr, 568},
    {72, "_GM_INIT_INTERFACE_USER", event<GM_EVENT_INTERFACE_USER>, eventTeardown<GM_EVENT_TERM_INTERFACE_USER>,
     572},
    {76, "_GM_INIT_CLASSES_DUMMY", _gmfRegisterDummy, nullptr, 576},
    {77, "_GM_INIT_CLASSES_DYNAMIC", _gmfRegisterDynamic, nullptr, 577},
    {81, "_GM_INIT_CLASSES_USER", event<GM_EVENT_CLASSES_USER>, eventTeardown<GM_EVENT_TERM_CLASSES_USER>, 581},
    {85, "_GM_INIT_SHOW_WND", showMainWindow, hideMainWindow, 0},
    {86, "_GM_INIT_AFTER_SHOW", event<GM_EVENT_AFTER_SHOW>, nullptr, 586},
    {88, "_GM_INIT_HARDWARE", hardware, gmReleaseHardware, 588},
    {89, "_GM_INIT_HW_WAIT", hardwareWait, nullptr, 0},
    {91, "_GM_INIT_TEX_PRELOAD", _gmfPreloadTextures, nullptr, 591},
    {92, "_GM_INIT_REND_SYS", gmInitRenderSystem, gmTermRenderSystem, 592},
    {93, "_GM_INIT_REND_USER", event<GM_EVENT_REND_USER>, eventTeardown<GM_EVENT_TERM_REND_USER>, 593},
    {95, "_GM_INIT_USER1", user1, nullptr, 595},
    {97, "_GM_INIT_TEX_ALL", _gmfLoadAllTextures, nullptr, 597},
    {99, "_GM_INIT_SOUND_AL", nullptr, nullptr, 599},
    {101, "_GM_INIT_INIT_APP", initApp, initAppEnd, 601},
    {102, "_GM_INIT_SLIDER_CHANGE", sliderChange, nullptr, 0},
    {103, "_GM_INIT_CHECK_INI", checkIni, nullptr, 602},
    {105, "_GM_INIT_AUTOEXEC_GM", autoexecGm, nullptr, 605},
    {107, "_GM_INIT_DEBUG_GM", debugGm, nullptr, 0},
    {109, "_GM_INIT_DEBUGMAP", _gmfStartupMap, nullptr, 0},
    {GM_STAGE_LAST, "_GM_INIT_LAST", lastStage, nullptr, 0},
};

const gmSTAGE* g_table = kStages;
int32_t g_tableSize = static_cast<int32_t>(std::size(kStages));

const gmSTAGE* findStage(int32_t number) {
  for (int32_t i = 0; i < g_tableSize; ++i)
    if (g_table[i].number == number) return &g_table[i];
  return nullptr;
}

// One step: numbers without a stage are passed over in the same frame.
void startupStep() {
  int32_t pre = gmGameEvent(GM_EVENT_STAGE);
  if (pre == -1) return;
  if (pre == 0) {
    gmpDestroyAddress(GM_ADR_STARTUP, 0);
    return;
  }
  const gmSTAGE* stage = nullptr;
  while (g_stage <= GM_STAGE_LAST && !(stage = findStage(g_stage))) ++g_stage;
  if (!stage) {
    gmpDestroyAddress(GM_ADR_STARTUP, 0);
    return;
  }
  vekLogPrintf(8, "Start-up stage %i %s\n", static_cast<int>(stage->number), stage->name);
  int32_t rc = stage->action ? stage->action() : 1;
  if (rc == -1) return;
  if (rc == 0) {
    gmpDestroyAddress(GM_ADR_STARTUP, 0);
    return;
  }
  if (stage->number != GM_STAGE_LAST) ++g_stage;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmStartupProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      g_stage = 0;
      g_silent = false;
      g_failCode = 0;
      g_ownFailCode = 0;
      g_settingsError = 0;
      _gmResetGameEvents();
      gmpSetGMPIdle();  // the framework is idle during the start-up
      return 1;
    case GMP_TIMER: startupStep(); return 1;
    case GMP_DRAW: gmGameEvent(GM_EVENT_STARTUP_FRAME); return 1;
    case GMP_DESTROY:
      gmpClearGMPIdle();
      if (g_stage == GM_STAGE_LAST || g_silent) return 1;
      // The render device goes first, so the report can be seen.
      if (g_stage > GM_STAGE_HARDWARE) gmReleaseHardware();
      if (g_stage != 0) _gmStartupFail(g_stage, 0, 1);
      return 1;
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP: return 1;
    default: return 0;
  }
}

int32_t _gmStartupStage() { return g_stage; }

// Reported on the error channel and through the library. A quit signal is
// no failure: the stage it cut short (a dialog that waited) just ends.
void _gmStartupFail(int32_t stage, int32_t subCode, int32_t quit) {
  if (const int32_t signal = winQuitSignal()) {
    vekPrint("Start-up ended at stage %i by quit signal %i", static_cast<int>(stage), static_cast<int>(signal));
    if (quit) gmQuit();
    return;
  }
  g_failCode = g_ownFailCode ? g_ownFailCode : _gmStageFailCode(stage);
  vekError("Start-up failed at stage %i: code %i (%i)", static_cast<int>(stage), static_cast<int>(g_failCode),
           static_cast<int>(subCode));
  gmDllFailInit(g_failCode, subCode);
  if (quit) gmQuit();
}

void _gmStartupDestroySilently() {
  if (!gmpFindAddress(GM_ADR_STARTUP, 0)) return;
  g_silent = true;
  gmpDestroyAddress(GM_ADR_STARTUP, 0);
  g_silent = false;
}

void _gmStartupTeardown() {
  gmGameEvent(GM_EVENT_TERM_FIRST);
  for (int32_t n = g_stage - 1; n >= 1; --n)
    if (const gmSTAGE* s = findStage(n); s && s->teardown) s->teardown();
}

void _gmStartupSetTable(const gmSTAGE* stages, int32_t count) {
  g_table = stages ? stages : kStages;
  g_tableSize = stages ? count : static_cast<int32_t>(std::size(kStages));
}

int32_t _gmStageFailCode(int32_t number) {
  const gmSTAGE* s = findStage(number);
  return s && s->code ? s->code : 500;
}

int32_t _gmStartupFailCode() { return g_failCode; }
void _gmStartupSetFailCode(int32_t code) { g_ownFailCode = code; }

void gmSetSettingsError() { g_settingsError = 1; }
int32_t gmSettingsError() { return g_settingsError; }
void _gmResetSettingsError() { g_settingsError = 0; }
