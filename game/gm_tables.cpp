// The tables of calls up: each starts as its defaults, the game's answers
// without the layer above, and takes the entries installed over them.
// Depends on the framework's error channel.
#include "game/gm_local.h"

#include <cstdarg>
#include <cstdio>

// ---- internal functions ----------------------------------------------------

namespace {

// The game without the interface (its own tests): nothing to load, the
// video switches as the settings hold them, screens framed by the default
// dialog procedure alone (the main menu an empty dialog; GM_UI_ENTRIES names
// them), no layout, no corner caption or frame line, no progress bar, no skin
// textures, no time texts, no chat, no console, desktop or messages panel, no
// interface font, no cockpit, no finish screen.
int32_t noResources() { return 1; }
int32_t noLayout(gmpADDRESS*, const char*, const char*) { return 0; }
void keepVideoSwitches() {}
void noCornerCaption(int32_t) {}
void noFrame(const r2dRECT*, int32_t, int32_t) {}
gmpADDRESS* noProgressBar() { return nullptr; }
void noProgressPos(gmpADDRESS*, int32_t) {}
int32_t noProgressRange(gmpADDRESS*, int32_t, int32_t, int32_t) { return 0; }
int32_t noSkins(int32_t, int32_t, txmTEXTURE** first, txmTEXTURE** second) {
  if (first) *first = nullptr;
  if (second) *second = nullptr;
  return 0;
}
void noTimeText(float, int32_t, char* text, int32_t size) {
  if (text && size > 0) text[0] = 0;
}
// No chat: the in-race console takes any settings and no line is posted.
int32_t noChatRect(gmpADDRESS* console, const gmpRECT*) { return console ? 1 : 0; }
int32_t noChatSetup(gmpADDRESS* console, int32_t, fontFONT* font, uint32_t, int32_t, int32_t, uint32_t, float,
                    int32_t) {
  return console && font ? 1 : 0;
}
void noChatPost(int32_t, int32_t, const char*, int32_t) {}
void noRaceText(int32_t, const char*, const char*) {}
// No console: its lines go to the print channel.
void consoleToPrint(gmpADDRESS*, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof text, format, args);
  va_end(args);
  vekPrint("%s", text);
}
// No desktop or messages panel: nothing shows.
int32_t noDesktop(gmpADDRESS*, const char*, const char*, uint32_t) { return 1; }
void noMessagesPost(gmpADDRESS*, uint32_t, const char*, ...) {}
int32_t noMessagesPrintAt(gmpADDRESS*, int32_t, int32_t, uint32_t, const char*, ...) { return 0; }
void noMessageLine(int32_t, const char*) {}
// No interface font: the loading screen writes nothing.
fontFONT* noInterfaceFont() { return nullptr; }
// No texts used as formats to check.
void noLanguageCheck(vekSTRTABLE*) {}

// Without the interface no box opens.
int32_t noMessageBox(gmpDIALOG*, int32_t, int32_t, int32_t, int32_t) { return 0; }

// No cockpit: nothing shows what the race and the scripts tell it, and its
// instruments take no values.
void noCockpitTimer() {}
void noCockpitMessage(int32_t, int32_t, float, float, int32_t) {}
void noCockpitRaceList(const raceCAR_INFO*, int32_t) {}
void noCockpitStanding(const raceCAR_INFO*, int32_t) {}
void noCockpitLapTime(int32_t, float) {}
void noCockpitWrongWay(int32_t, int32_t) {}
void noGauges(int32_t, float, float, float, float) {}
void noOvertaking(int32_t, float) {}
// Without the interface no profile keeps a record.
void noBestLap(scnINSTANCE*, float) {}

// Without the finish screen the results go nowhere.
void noFinishResults(const raceCAR_INFO*, int32_t) {}

#define GM_TABLE_DEFAULT(result, name, parameters, standIn) table.name = standIn;

gmUISERVICES uiStandIns() {
  gmUISERVICES table{};
  table.version = GM_UI_VERSION;
  GM_UI_ENTRIES(GM_TABLE_DEFAULT)
  return table;
}

gmUISERVICES& ui() {
  static gmUISERVICES table = uiStandIns();
  return table;
}

// Without the world: a map without a face cache, world collisions, surface
// kinds, water or bullet smoke.
int32_t noFaceCache() { return 1; }
void noFaceCacheFree() {}
int32_t noCollisions() { return 1; }
int32_t noInstanceGone(scnINSTANCE*) { return 1; }
void noCollisionFrame(float) {}
int32_t noSurface(const cdtRESULT*) { return 0; }
int32_t noWater(const r3dV*, r3dV*, float*, float* depth) {
  if (depth) *depth = 0.0f;
  return 0;
}
int32_t notUnderWater(const r3dV*, float* depth) {
  if (depth) *depth = 0.0f;
  return 0;
}
void* noSmokeEmitter(scnINSTANCE*) { return nullptr; }
int32_t noLevelWater() { return 0; }
void noSmoke(void*) {}
// Without the world's animated objects: a level without any.
int32_t noAnimObjects() { return 1; }
void noAnimStep(float) {}
void noAnimReset() {}

gmWORLDSERVICES worldStandIns() {
  gmWORLDSERVICES table{};
  table.version = GM_WORLD_VERSION;
  GM_WORLD_ENTRIES(GM_TABLE_DEFAULT)
  return table;
}

gmWORLDSERVICES& world() {
  static gmWORLDSERVICES table = worldStandIns();
  return table;
}

// The game without the cars (its own tests): no reset zones, nothing for the
// AI emulation to check.
int32_t noResetZones(modOBJECT*) { return 1; }
void noZonesToEnd() {}
void noAIEmuChecks(gmpADDRESS*) {}

gmCARSERVICES carStandIns() {
  gmCARSERVICES table{};
  table.version = GM_CARS_VERSION;
  GM_CARS_ENTRIES(GM_TABLE_DEFAULT)
  return table;
}

gmCARSERVICES& cars() {
  static gmCARSERVICES table = carStandIns();
  return table;
}

// The game without the race module: a map without a race.
void noStatPacket(const gmSERVERITEM*) {}
int32_t raceTableBuilt() { return 1; }
void noClockChange() {}
void noClockStep(float) {}
int32_t noCarInfo(scnINSTANCE*, int32_t*, float*, float*, float*, int32_t*) { return 0; }
void noCarLap(scnINSTANCE*, int32_t) {}
float noCarSpeed(scnINSTANCE*) { return 0.0f; }
int32_t noGates() { return 0; }
int32_t noGate(int32_t, r3dV*, r3dV*) { return 0; }
int32_t noLastGate(scnINSTANCE*) { return -1; }
void noResetFlag(scnINSTANCE*) {}
int32_t noCarGap(scnINSTANCE*, float*) { return 0; }
int32_t noCarTexts(scnINSTANCE*, int32_t, int32_t) { return 0; }
float noClock() { return 0.0f; }
void noCarInfoPack(scnINSTANCE*, uint8_t* info) {
  if (!info) return;
  info[0] = info[1] = 0;
  info[2] &= 0xC0;
}
int32_t noCarInfoApply(scnINSTANCE*, const uint8_t*) { return 0; }
int32_t noNetBestLap(scnINSTANCE*, float) { return 0; }
int32_t bareMoney(double amount, char* buffer, int32_t size) {
  if (!buffer || size < 1) return 0;
  const int n = std::snprintf(buffer, static_cast<size_t>(size), "%.0f", amount);
  return n >= 0 && n < size ? 1 : 0;
}

gmRACESERVICES raceStandIns() {
  gmRACESERVICES table{};
  table.version = GM_RACE_VERSION;
  GM_RACE_ENTRIES(GM_TABLE_DEFAULT)
  return table;
}

#undef GM_TABLE_DEFAULT

gmRACESERVICES& race() {
  static gmRACESERVICES table = raceStandIns();
  return table;
}

bool sameVersion(const char* name, uint32_t version, uint32_t expected) {
  if (version == expected) return true;
  vekError("%s: a table of version %u, not %u", name, static_cast<unsigned>(version),
           static_cast<unsigned>(expected));
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

#define GM_TAKE(result, name, parameters, standIn) \
  if (services->name) table.name = services->name;

int32_t gmInstallUI(const gmUISERVICES* services) {
  gmUISERVICES& table = ui();
  if (!services) {
    table = uiStandIns();
    return 1;
  }
  if (!sameVersion("gmInstallUI", services->version, GM_UI_VERSION)) return 0;
  GM_UI_ENTRIES(GM_TAKE)
  return 1;
}

const gmUISERVICES& gmUI() { return ui(); }

int32_t gmInstallWorld(const gmWORLDSERVICES* services) {
  gmWORLDSERVICES& table = world();
  if (!services) {
    table = worldStandIns();
    return 1;
  }
  if (!sameVersion("gmInstallWorld", services->version, GM_WORLD_VERSION)) return 0;
  GM_WORLD_ENTRIES(GM_TAKE)
  return 1;
}

const gmWORLDSERVICES& gmWorld() { return world(); }

int32_t gmInstallCars(const gmCARSERVICES* services) {
  gmCARSERVICES& table = cars();
  if (!services) {
    table = carStandIns();
    return 1;
  }
  if (!sameVersion("gmInstallCars", services->version, GM_CARS_VERSION)) return 0;
  GM_CARS_ENTRIES(GM_TAKE)
  return 1;
}

const gmCARSERVICES& gmCars() { return cars(); }

int32_t gmInstallRace(const gmRACESERVICES* services) {
  gmRACESERVICES& table = race();
  if (!services) {
    table = raceStandIns();
    return 1;
  }
  if (!sameVersion("gmInstallRace", services->version, GM_RACE_VERSION)) return 0;
  GM_RACE_ENTRIES(GM_TAKE)
  return 1;
}

const gmRACESERVICES& gmRace() { return race(); }

#undef GM_TAKE
