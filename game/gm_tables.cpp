// The tables of calls up: each starts as its stand-ins and takes the entries
// installed over them.
// Depends on the framework's error channel.
#include "game/gm_local.h"

#include <cstdarg>

// ---- internal functions ----------------------------------------------------

namespace {

// The game without the interface (its own tests): nothing to load, the
// video switches as the settings hold them, screens framed by the default
// dialog procedure alone (the main menu an empty dialog), no layout, no
// corner caption or frame line, no progress bar, no skin textures, no time texts, no chat, no
// console, desktop or messages panel, no interface font, no cockpit instruments.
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

// No instruments: their control answers as an empty one and takes no values.
void noGauges(int32_t, float, float, float, float) {}
void noOvertaking(int32_t, float) {}

// The game without the cars (its own tests): no reset zones, nothing for the
// AI emulation to check.
int32_t noResetZones(modOBJECT*) { return 1; }
void noZonesToEnd() {}
void noAIEmuChecks(gmpADDRESS*) {}

// Without the interface no box opens.
int32_t noMessageBox(gmpDIALOG*, int32_t, int32_t, int32_t, int32_t) { return 0; }

// No cockpit: nothing shows what the race and the scripts tell it.
void noCockpitTimer() {}
void noCockpitMessage(int32_t, int32_t, float, float, int32_t) {}
void noCockpitRaceList(const raceCAR_INFO*, int32_t) {}
void noCockpitStanding(const raceCAR_INFO*, int32_t) {}
void noCockpitLapTime(int32_t, float) {}
void noCockpitWrongWay(int32_t, int32_t) {}
// Without the interface no profile keeps a record.
void noBestLap(scnINSTANCE*, float) {}

gmUISERVICES uiStandIns() {
  gmUISERVICES table{};
  table.version = GM_UI_VERSION;
  table.loadInterface = noResources;
  table.unloadInterface = noResources;
  table.applyVideoQuality = keepVideoSwitches;
  table.drawCornerCaption = noCornerCaption;
  table.drawFrame = noFrame;
  table.getProgressBar = noProgressBar;
  table.progressSetPos = noProgressPos;
  table.progressSetRange = noProgressRange;
  table.menuFrameProc = gmDefDialogProc;
  table.scrMainMenu = gmDefDialogProc;
  table.inRaceFrameProc = gmDefDialogProc;
  table.scrRoot = gmDefDialogProc;
  table.scrRaceHud = gmDefDialogProc;
  table.scrChampionshipWon = gmDefDialogProc;
  table.scrWinNotice = gmDefDialogProc;
  table.scrMultiplayer = gmDefDialogProc;
  table.scrNetServer = gmDefDialogProc;
  table.scrNetClient = gmDefDialogProc;
  table.scrLobby = gmDefDialogProc;
  table.scrTwoPlayers = gmDefDialogProc;
  table.scrNetFinish = gmDefDialogProc;
  table.layoutControl = noLayout;
  table.messageBox = noMessageBox;
  table.findSkinTextures = noSkins;
  table.timeToText = noTimeText;
  table.chatConsoleSetRect = noChatRect;
  table.chatConsoleSetup = noChatSetup;
  table.chatPost = noChatPost;
  table.postRaceText = noRaceText;
  table.consolePrintf = consoleToPrint;
  table.desktopSet = noDesktop;
  table.messagesPost = noMessagesPost;
  table.messagesPrintAt = noMessagesPrintAt;
  table.messageLine = noMessageLine;
  table.getInterfaceFont = noInterfaceFont;
  table.languageChanged = noLanguageCheck;
  table.splitCockpitProc = _gmStandInClassProc;
  table.cockpitSetGauges = noGauges;
  table.cockpitSetOvertaking = noOvertaking;
  table.cockpitRestartTimer = noCockpitTimer;
  table.cockpitShowMessage = noCockpitMessage;
  table.cockpitSetRaceList = noCockpitRaceList;
  table.cockpitSetStanding = noCockpitStanding;
  table.cockpitShowLapTime = noCockpitLapTime;
  table.cockpitSetWrongWay = noCockpitWrongWay;
  table.profileUpdateBestLap = noBestLap;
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
  table.objFaceCacheCreate = noFaceCache;
  table.objFaceCacheFree = noFaceCacheFree;
  table.ocolInit = noCollisions;
  table.ocolReset = noCollisions;
  table.ocolOnInstanceGone = noInstanceGone;
  table.ocolFrame = noCollisionFrame;
  table.objIsUnderWater = notUnderWater;
  table.surfaceKind = noSurface;
  table.waterHeight = noWater;
  table.bmngMakeSmokeEmitter = noSmokeEmitter;
  table.bmngStartSmoke = noSmoke;
  table.bmngStopSmoke = noSmoke;
  table.levelHasWater = noLevelWater;
  table.animSetupTraces = noAnimObjects;
  table.animSetupFlora = noAnimObjects;
  table.animSetupHatchSmoke = noAnimObjects;
  table.animSetupRadars = noAnimObjects;
  table.animSetupSubmarines = noAnimObjects;
  table.animUpdateRadars = noAnimStep;
  table.animUpdateSubmarines = noAnimStep;
  table.animResetRadars = noAnimReset;
  table.animResetSubmarines = noAnimReset;
  return table;
}

gmWORLDSERVICES& world() {
  static gmWORLDSERVICES table = worldStandIns();
  return table;
}

gmCARSERVICES carStandIns() {
  gmCARSERVICES table{};
  table.version = GM_CARS_VERSION;
  table.resetInitZones = noResetZones;
  table.resetTermZones = noZonesToEnd;
  table.aiEmuRegister = noAIEmuChecks;
  table.aiEmuUnregister = noAIEmuChecks;
  return table;
}

gmCARSERVICES& cars() {
  static gmCARSERVICES table = carStandIns();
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

#define GM_TAKE(entry) \
  if (services->entry) table.entry = services->entry

int32_t gmInstallUI(const gmUISERVICES* services) {
  gmUISERVICES& table = ui();
  if (!services) {
    table = uiStandIns();
    return 1;
  }
  if (!sameVersion("gmInstallUI", services->version, GM_UI_VERSION)) return 0;
  GM_TAKE(loadInterface);
  GM_TAKE(unloadInterface);
  GM_TAKE(applyVideoQuality);
  GM_TAKE(menuFrameProc);
  GM_TAKE(scrMainMenu);
  GM_TAKE(scrSingleRace);
  GM_TAKE(scrTimeTrial);
  GM_TAKE(scrChampionship);
  GM_TAKE(scrChampionshipWon);
  GM_TAKE(scrMultiplayer);
  GM_TAKE(scrNetServer);
  GM_TAKE(scrNetClient);
  GM_TAKE(scrLobby);
  GM_TAKE(scrTwoPlayers);
  GM_TAKE(scrRoot);
  GM_TAKE(scrRaceHud);
  GM_TAKE(inRaceFrameProc);
  GM_TAKE(scrFinish);
  GM_TAKE(scrNetFinish);
  GM_TAKE(scrWinNotice);
  GM_TAKE(splitCockpitProc);
  GM_TAKE(consolePrintf);
  GM_TAKE(desktopSet);
  GM_TAKE(messagesPost);
  GM_TAKE(messagesPrintAt);
  GM_TAKE(drawFrame);
  GM_TAKE(drawCornerCaption);
  GM_TAKE(getInterfaceFont);
  GM_TAKE(messageBox);
  GM_TAKE(getProgressBar);
  GM_TAKE(progressSetPos);
  GM_TAKE(progressSetRange);
  GM_TAKE(layoutControl);
  GM_TAKE(chatConsoleSetRect);
  GM_TAKE(chatConsoleSetup);
  GM_TAKE(cockpitRestartTimer);
  GM_TAKE(cockpitShowMessage);
  GM_TAKE(cockpitSetRaceList);
  GM_TAKE(cockpitSetStanding);
  GM_TAKE(cockpitSetGauges);
  GM_TAKE(cockpitSetOvertaking);
  GM_TAKE(cockpitShowLapTime);
  GM_TAKE(cockpitSetWrongWay);
  GM_TAKE(finishSetResults);
  GM_TAKE(profileUpdateBestLap);
  GM_TAKE(chatPost);
  GM_TAKE(messageLine);
  GM_TAKE(findSkinTextures);
  GM_TAKE(timeToText);
  GM_TAKE(postRaceText);
  GM_TAKE(languageChanged);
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
  GM_TAKE(animSetupTraces);
  GM_TAKE(animSetupFlora);
  GM_TAKE(animSetupHatchSmoke);
  GM_TAKE(animSetupRadars);
  GM_TAKE(animSetupSubmarines);
  GM_TAKE(animUpdateRadars);
  GM_TAKE(animUpdateSubmarines);
  GM_TAKE(animResetRadars);
  GM_TAKE(animResetSubmarines);
  GM_TAKE(objFaceCacheCreate);
  GM_TAKE(objFaceCacheFree);
  GM_TAKE(ocolInit);
  GM_TAKE(ocolReset);
  GM_TAKE(ocolOnInstanceGone);
  GM_TAKE(ocolFrame);
  GM_TAKE(bmngMakeSmokeEmitter);
  GM_TAKE(bmngStartSmoke);
  GM_TAKE(bmngStopSmoke);
  GM_TAKE(objIsUnderWater);
  GM_TAKE(surfaceKind);
  GM_TAKE(waterHeight);
  GM_TAKE(levelHasWater);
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
  GM_TAKE(resetInitZones);
  GM_TAKE(resetTermZones);
  GM_TAKE(aiEmuRegister);
  GM_TAKE(aiEmuUnregister);
  return 1;
}

const gmCARSERVICES& gmCars() { return cars(); }

#undef GM_TAKE
