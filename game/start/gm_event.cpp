// The game events: the one table through which the generic start-up and
// shutdown reach this game's own set-up, each row a module's own call.
// Depends on the framework and the message framework.
#include "game/start/gm_start_local.h"

#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/sound/gm_intro.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t GM_ICON_ID = 101;
// The message framework's sizes.
constexpr int32_t GM_GMP_ADDRESSES = 1000;
constexpr int32_t GM_GMP_POSTED = 500;
constexpr int32_t GM_GMP_TIMERS = 500;
constexpr int32_t GM_GMP_INLINE_BYTES = 150;
constexpr int32_t GM_GMP_CLASSES = 50;
// The last stage runs 17 frames: the interface loads on the 14th, the
// start-up ends on the 17th.
constexpr int32_t GM_LAST_LOAD_CALL = 14;
constexpr int32_t GM_LAST_END_CALL = 17;
// The renderer's object records and the texture manager's slots.
constexpr int32_t GM_REND_OBJECTS = 2000;
constexpr int32_t GM_TXM_SLOTS = 500;

int32_t g_lastStageCalls = 0;

// ---- internal functions ----------------------------------------------------

int32_t preInit() {
  _gmIconId = GM_ICON_ID;
  // The allocator here has no small-block heap to switch off.
  return 1;
}

int32_t vekInitEvent() { return vekInit("Drovak"); }

int32_t readConfig() {
  gmcReadSettings(GM_SETTINGS_FILE);  // a missing or damaged file is no failure
  return gmcSetDefaultSettings();
}

int32_t createGmp() {
  gmUI().applyVideoQuality();
  if (!gmpInit(GM_GMP_ADDRESSES, GM_GMP_POSTED, GM_GMP_TIMERS, GM_GMP_INLINE_BYTES)) return 0;
  if (!gmpInitClasses(GM_GMP_CLASSES)) return 0;
  gmInstallMessageProcessors();
  return 1;
}

int32_t notHandled() { return 1; }

int32_t showSplash() {
  gmcSetDefaultChat();
  return 1;
}

int32_t scriptUser() {
  gmRegisterScriptConsts();
  return 1;
}

// Texture failures are reported through the shared library.
int32_t renderInit() {
  return rendInit(GM_REND_OBJECTS) && rendInitDeferred() && txmInit(_gmfTextureFailCB, GM_TXM_SLOTS) ? 1 : 0;
}

int32_t hwDriver() {
  if (!gmHardwareDialog() || !gmHardwareDialogWrite()) return 0;
  // The display the player chose in the options holds from start to start.
  gmUsePlayerDisplay();
  gmsSoundInitDevice();
  return 2;  // the core then shows the library's hardware choice
}

int32_t classesUser() { return gmRegisterWorldClasses() && gmFaceLoadAll() && gmPlayerLoadAll() ? 1 : 0; }

int32_t afterShow() { return gmcIsDevMode() ? 1 : gmIntroStep(); }

int32_t user1() {
  gmcApplyInput(1);
  return 1;
}

int32_t lastStage() {
  const int32_t calls = ++g_lastStageCalls;
  if (calls == GM_LAST_LOAD_CALL) {
    // Without its interface the game would run with no menu at all.
    if (!gmUI().loadInterface()) {
      _gmStartupSetFailCode(GM_FAIL_INTERFACE);
      return 0;
    }
    gmStartupPictureFree();
    if (!gmcIsDevMode()) gmsStartMusic();
    return -1;
  }
  if (calls != GM_LAST_END_CALL) return -1;
  // The frames after the free drew the picture again: its last textures go
  // with the start-up.
  gmStartupPictureFree();
  gmShowFirstScreen();
  return 1;
}

int32_t startupFrame() {
  gmStartupPictureDraw(g_lastStageCalls);
  return 1;
}

int32_t termSound() {
  gmFreeSceneObjects();
  gmsSoundTerm();
  return 1;
}

int32_t termRender() {
  rendTerm();
  rendTermDeferred();
  txmTerm();
  return 1;
}

int32_t termSysAddrUser() {
  gmDestroySystemAddresses();
  return 1;
}

int32_t termInterfaceUser() {
  gmUI().unloadInterface();
  return 1;
}

int32_t termClassesUser() {
  gmFaceReset();
  gmPlayerFreeAll();
  return 1;
}

int32_t termRendUser() {
  gmTermRaceInterface();
  return 1;
}

int32_t termFirst() {
  // A close during the intro: its player and device go before the window;
  // one in the start-up's last frames leaves the start-up picture's textures.
  gmIntroRelease();
  gmStartupPictureFree();
  gmcSaveBindings();
  // The screens go first, while the textures, fonts and models their
  // controls hold still exist (a window closed over the menus leaves them
  // open); none may refuse.
  while (gmpDIALOG* top = gmpGetTopDialog())
    if (!gmpPopDialog(top, 1, 1, 0)) break;
  return 1;
}

using EventFn = int32_t (*)();

// Indexed by event number; null rows are numbers the core never calls.
constexpr EventFn kEvents[GM_EVENT_COUNT] = {
    preInit,                  // 0 GM_EVENT_PRE_INIT
    vekInitEvent,             // 1 GM_EVENT_VEK_INIT
    readConfig,               // 2 GM_EVENT_READ_CONFIG
    createGmp,                // 3 GM_EVENT_CREATE_GMP
    notHandled,               // 4 GM_EVENT_INIT_LANGUAGE: the core runs the language set-up
    notHandled,               // 5 GM_EVENT_STAGE
    showSplash,               // 6 GM_EVENT_SHOW_SPLASH
    scriptUser,               // 7 GM_EVENT_SCRIPT_USER
    notHandled,               // 8 GM_EVENT_SOUND_INIT
    renderInit,               // 9 GM_EVENT_RENDER_INIT
    hwDriver,                 // 10 GM_EVENT_HWDRIVER
    gmCreateSystemAddresses,  // 11 GM_EVENT_SYS_ADDR_USER
    gmRegisterUIClasses,      // 12 GM_EVENT_INTERFACE_USER
    nullptr,                  // 13
    classesUser,              // 14 GM_EVENT_CLASSES_USER
    afterShow,                // 15 GM_EVENT_AFTER_SHOW
    gmInitRaceInterface,      // 16 GM_EVENT_REND_USER
    user1,                    // 17 GM_EVENT_USER1
    lastStage,                // 18 GM_EVENT_LAST
    startupFrame,             // 19 GM_EVENT_STARTUP_FRAME
    nullptr,                  // 20
    notHandled,               // 21 GM_EVENT_TERM_SCRIPT_USER
    termSound,                // 22 GM_EVENT_TERM_SOUND
    termRender,               // 23 GM_EVENT_TERM_RENDER
    termSysAddrUser,          // 24 GM_EVENT_TERM_SYS_ADDR_USER
    termInterfaceUser,        // 25 GM_EVENT_TERM_INTERFACE_USER
    termClassesUser,          // 26 GM_EVENT_TERM_CLASSES_USER
    termRendUser,             // 27 GM_EVENT_TERM_REND_USER
    termFirst,                // 28 GM_EVENT_TERM_FIRST
};

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmGameEvent(int32_t event) {
  if (event < 0 || event >= GM_EVENT_COUNT || !kEvents[event]) return 0;
  return kEvents[event]();
}

void _gmResetGameEvents() { g_lastStageCalls = 0; }

namespace {

bool protoInUse(const scnSCENE* scene, const scnPROTO* proto) {
  for (const scnINSTANCE* o = scene->firstLive; o; o = o->next)
    if (o->proto == proto) return true;
  return false;
}

}  // namespace

// Event 22: the scene's objects and prototypes go while the sound manager
// still runs, so their hooks release their sounds. A persistent object stays
// with its prototype for the scene's own end, which takes the objects first.
void gmFreeSceneObjects() {
  auto* scene = static_cast<scnSCENE*>(_gmScene);
  if (!scene) return;
  scnDestroyAllInst(scene);
  for (int32_t i = 0; i < SCN_MAX_PROTOS; ++i) {
    scnPROTO* proto = &scene->protos[i];
    if (proto->magic == SCN_PROTO_MAGIC && !protoInUse(scene, proto)) scnFreeProto(scene, proto);
  }
}
