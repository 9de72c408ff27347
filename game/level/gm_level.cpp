// The level hooks: what this game does around every map load and unload
// (display mode and input between menus and race, the loading screen with
// the track's pictures and a progress bar, the network session check, the
// level's scene script, the menus after a race), the first screen after the
// start-up, the check of a race selection and the console command Map2Pl.
// Depends on the message framework, the settings store, the texture manager
// and 2D drawing, the map loader's record, the race settings and the
// interface, sound, input and profile services.
#include "game/level/gm_level_local.h"

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/raceui/gm_raceui.h"
#include "modeldb/mod.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstring>
#include <iterator>

// ---- types -----------------------------------------------------------------

namespace {

enum ScreenKind : int32_t {
  SCREEN_DESKTOP = 0,
  SCREEN_LARGE_SHOT = 1,
  SCREEN_FRAME = 2,
  SCREEN_SHOT = 3,
  SCREEN_PROGRESS = 4,
  SCREEN_TRACK_NAME = 5,
  SCREEN_LOADING_TEXT = 6,
  SCREEN_END = 7,
};

struct ScreenEntry {
  ScreenKind kind;
  r2dRECT rect;  // fractions of the screen
  txmTEXTURE* texture;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t GM_SCREEN_ENTRIES = 12;
constexpr std::array<ScreenEntry, GM_SCREEN_ENTRIES> kScreen = {{
    {SCREEN_DESKTOP, {0.0f, 0.0f, 1.0f, 1.0f}, nullptr},
    {SCREEN_LARGE_SHOT, {0.2f, 0.0f, 0.84f, 0.8533f}, nullptr},
    {SCREEN_FRAME, {0.0538f, 0.0f, 0.9337f, 0.09f}, nullptr},
    {SCREEN_FRAME, {0.0538f, 0.0f, 0.9337f, 0.7583f}, nullptr},
    {SCREEN_SHOT, {0.0025f, 0.05f, 0.3225f, 0.4767f}, nullptr},
    {SCREEN_SHOT, {0.6775f, 0.05f, 0.9975f, 0.4767f}, nullptr},
    {SCREEN_SHOT, {0.0025f, 0.365f, 0.3225f, 0.7917f}, nullptr},
    {SCREEN_SHOT, {0.6775f, 0.365f, 0.9975f, 0.7917f}, nullptr},
    {SCREEN_PROGRESS, {0.0413f, 0.9117f, 0.9588f, 0.955f}, nullptr},
    {SCREEN_TRACK_NAME, {0.0f, 0.0f, 1.0f, 0.7467f}, nullptr},
    {SCREEN_LOADING_TEXT, {0.0f, 0.0f, 1.0f, 0.9033f}, nullptr},
    {SCREEN_END, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr},
}};
constexpr int32_t GM_SCREEN_PROGRESS_ENTRY = 8;

constexpr uint32_t GM_TXM_SCREEN_FLAGS = 3;
constexpr uint32_t GM_TXM_SCREEN_CREATE = TXM_CF_NEW_SLOT;
constexpr uint32_t GM_TEXT_FLAGS = 0x210001;
constexpr uint32_t GM_WHITE = 0xFFFFFFFF;
constexpr int32_t GM_FRAME_COLOR = -1;
constexpr int32_t GM_FRAME_THICKNESS = 2;
constexpr int32_t GM_RETURN_DONE = 5;
constexpr int32_t GM_MAP_WORD_MAX = GM_MAP_NAME_MAX - 1;

std::array<ScreenEntry, GM_SCREEN_ENTRIES> g_screen = kScreen;
// The map loader's calls; tests replace them.
const gmfLOADERCALLS kLoaderCalls = {gmfGetLoader, gmfLoadScene, gmfGetLoadProgress, gmfGetMapName};
gmfLOADERCALLS g_loader = kLoaderCalls;
int32_t g_progress = 0;
int32_t g_returnCounter = 0;
int32_t g_raceDisplay = 0;
int32_t g_splashCalls = 0;
// The menu dialog hook 7 pushed, known by its address so that a dialog
// closed by someone else is not touched.
gmpDIALOG* g_menuDialog = nullptr;
gmpADDRESS* g_menuSelf = nullptr;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* console() { return gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER); }

// The track (0..9) whose map name is the given name, without case; -1 none.
int32_t trackOfMap(const char* map) {
  if (!map) return -1;
  char name[GM_TRACK_NAME_MAX];
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    if (gmGetTrackInfo(track, nullptr, name, nullptr, nullptr, nullptr) && strcasecmp(name, map) == 0)
      return track;
  return -1;
}

// A picture that does not load leaves its entry without a texture: the
// driver binds only textures in video memory, so drawing a failed one would
// show whatever texture was bound last (the font's page). The slot goes too,
// so that the map's texture load does not fail over a missing picture.
void loadScreenTexture(ScreenEntry& entry, const char* name) {
  const txmCREATE create{name, GM_TXM_SCREEN_FLAGS, GM_TXM_SCREEN_CREATE};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (texture && txmLoadTexture(texture, nullptr)) {
    entry.texture = texture;
    return;
  }
  vekWarning("The loading screen's picture %s is not loaded", name);
  if (texture) txmDestroyTexture(texture);
}

// The picture of a table entry for a track into `name`; false for entries
// without one. Shots are numbered in table order from `*shot`.
bool screenPicture(const ScreenEntry& entry, int32_t track, int32_t* shot, char* name) {
  switch (entry.kind) {
    case SCREEN_DESKTOP: vekStrCopy(name, GM_TRACK_NAME_MAX, DROVAK_PICTURE_DESKTOP); return true;
    case SCREEN_LARGE_SHOT: return gmGetTrackShotName(track, -1, name) != 0;
    case SCREEN_SHOT: return gmGetTrackShotName(track, (*shot)++, name) != 0;
    default: return false;
  }
}

void loadScreenTextures() {
  const int32_t track = gmGetCurTrack();
  int32_t shot = 0;
  char name[GM_TRACK_NAME_MAX];
  for (ScreenEntry& entry : g_screen) {
    if (entry.kind == SCREEN_END) break;
    if (screenPicture(entry, track, &shot, name) && !entry.texture) loadScreenTexture(entry, name);
  }
}

void enableProgressBar(int32_t on) {
  if (gmpADDRESS* bar = gmUI().getProgressBar()) gmpEnableAddress(bar, on);
}

void freeScreen() {
  for (ScreenEntry& entry : g_screen)
    if (entry.texture) {
      txmDestroyTexture(entry.texture);
      entry.texture = nullptr;
    }
  enableProgressBar(0);
}

void drawText(const char* text, const r2dRECT& rect) {
  fontFONT* font = gmUI().getInterfaceFont();
  if (!font || !text) return;
  r2dRECT pixels{};
  r2dToScreenRect(&rect, &pixels);
  fontDrawText(font, text, &pixels, GM_TEXT_FLAGS, GM_WHITE);
}

void drawScreen() {
  gmpADDRESS* bar = gmUI().getProgressBar();
  gmUI().progressSetPos(bar, g_progress);
  if (!g_screen[0].texture) return;
  const bool barShown = bar && (bar->flags & GMPA_ENABLED);
  char name[GM_TRACK_NAME_MAX];
  for (const ScreenEntry& entry : g_screen) {
    switch (entry.kind) {
      case SCREEN_DESKTOP: r2dDrawTexRect(&entry.rect, entry.texture, GM_WHITE, 0, nullptr); break;
      case SCREEN_LARGE_SHOT:
      case SCREEN_SHOT:
        if (entry.texture) r2dDrawTexRect(&entry.rect, entry.texture, GM_WHITE, R2D_ADDITIVE, nullptr);
        break;
      case SCREEN_FRAME: gmUI().drawFrame(&entry.rect, GM_FRAME_COLOR, GM_FRAME_THICKNESS); break;
      case SCREEN_TRACK_NAME:
        if (gmGetTrackInfo(gmGetCurTrack(), name, nullptr, nullptr, nullptr, nullptr)) drawText(name, entry.rect);
        break;
      case SCREEN_LOADING_TEXT:
        if (barShown) drawText(_vekGetString(vekCurTable, DROVAK_TEXT_LOADING), entry.rect);
        break;
      case SCREEN_PROGRESS:
      case SCREEN_END: break;
    }
    if (entry.kind == SCREEN_END) break;
  }
}

int32_t beforeLoad() {
  if (gmHardwareIsAcquiring()) return -1;
  gmRaceFlags &= ~GM_RACE_FLAG_DEMO;
  g_splashCalls = 0;
  gmUI().unloadInterface();
  const int32_t mode = gmGetGameMode();
  snmSet3DEnabled(mode != GM_MODE_SPLIT && mode != GM_MODE_SPLIT_LAG);
  const int32_t track = trackOfMap(g_loader.getMapName());
  if (track >= 0 && track != gmGetCurTrack()) {
    vekPrint("Map codes diff: changed from %i to %i", static_cast<int>(gmGetCurTrack()), static_cast<int>(track));
    gmSetCurTrack(track);
  }
  gmInputSetProperty(GM_INPUT_EXCLUSIVE, 1);
  return 1;
}

// The first call switches to the race display mode; the later ones wait for
// the device and show the loading screen.
int32_t showSplash() {
  if (g_splashCalls++ == 0) {
    gmUsePlayerDisplay();
    gmInitHardware(0);
    g_raceDisplay = 1;
    return -1;
  }
  if (gmHardwareIsAcquiring()) return -1;
  if (gmcIsDevMode()) return 1;
  loadScreenTextures();
  if (gmpADDRESS* bar = gmUI().getProgressBar()) {
    const r2dRECT& r = kScreen[GM_SCREEN_PROGRESS_ENTRY].rect;
    const gmpRECT rect{r.left, r.top, r.right, r.bottom};
    gmpSetRect(bar, &rect);
    gmpEnableAddress(bar, 1);
  }
  return 1;
}

// A network game that lost its session fails the load.
int32_t networkCheck() {
  const int32_t mode = gmGetGameMode();
  if (!gmIsNetMode(mode) || gmNet().gmnIsSessionActive()) {
    if (!gmcIsDevMode()) g_progress = g_loader.getProgress();
    return 1;
  }
  gmpADDRESS* con = console();
  gmUI().consolePrintf(con, "%s", "");
  gmUI().consolePrintf(con, "%s", "================================");
  gmUI().consolePrintf(con, "%s", "Session was terminated by server");
  gmUI().consolePrintf(con, "%s", "================================");
  return 0;
}

int32_t afterLoad() {
  const gmfLOADER* loader = g_loader.getLoader();
  modOBJECT* model = loader ? loader->staticModel : nullptr;
  if (model && gmcQuietInt("Video", "RenderQual", 1) == 0) gmfStripDetailTextures(model);
  const int32_t track = trackOfMap(model ? model->name : nullptr);
  if (track < 0) {
    vekError("Map is not compatible with level list");
  } else if (track != gmGetCurTrack()) {
    vekError("Map codes diff: changed from %i to %i", static_cast<int>(gmGetCurTrack()), static_cast<int>(track));
    gmSetCurTrack(track);
  }
  const int32_t sent = gmpSendTo(GM_ADR_SCENE_SCRIPT, 0, GM_MSG_SCRIPT_MAP, model, nullptr);
  const int32_t started = gmScriptRun(loader ? loader->entryPoint : nullptr);
  return sent && started ? 1 : 0;
}

void pushMenuDialog(gmpDIALOG* dialog) {
  g_menuDialog = dialog;
  g_menuSelf = dialog ? dialog->self : nullptr;
}

int32_t loaded() {
  gmInputSetProperty(GM_INPUT_EXCLUSIVE, 0);
  freeScreen();
  gmRaceFlags |= GM_RACE_FLAG_RUNNING;
  pushMenuDialog(gmpPushDialog(gmUI().scrRaceHud, 0, GM_PUSH_HUD));
  return 1;
}

// The exclusive input of hook 0 ends with the load either way: the menus
// that come back after a failure need the mouse as much as after a race.
int32_t loadFailed() {
  gmInputSetProperty(GM_INPUT_EXCLUSIVE, 0);
  freeScreen();
  gmRaceFlags &= ~(GM_RACE_FLAG_GHOSTS | GM_RACE_FLAG_100);
  return 1;
}

bool menuDialogAlive() { return gmpIsDialog(g_menuDialog) && g_menuSelf && g_menuDialog->self == g_menuSelf; }

int32_t unloadStart() {
  g_returnCounter = 0;
  if (menuDialogAlive()) gmpPopDialog(g_menuDialog, 0, 1, 0);
  pushMenuDialog(nullptr);
  gmRaceFlags &= ~(GM_RACE_FLAG_10 | GM_RACE_FLAG_RUNNING);
  return 1;
}

int32_t unloadDraw() {
  if (!gmcIsDevMode() && !gmpFindAddress(GM_ADR_LOAD, 0) && g_returnCounter >= 2)
    gmUI().drawCornerCaption(DROVAK_TEXT_UNLOADING);
  return 1;
}

int32_t unloadEnd() {
  if (gmpFindAddress(GM_ADR_LOAD, 0)) return 1;
  snmSet3DEnabled(1);
  return gmUI().loadInterface() ? 1 : 0;
}

gmpDIALOG* pushMainMenu() {
  return gmpPushDialog(gmUI().menuFrameProc, gmScreenPushParam(gmUI().scrMainMenu), GM_PUSH_MENU);
}

int32_t withMenusFlag(void (*push)()) {
  gmRaceFlags |= GM_RACE_FLAG_MENUS;
  push();
  gmRaceFlags &= ~GM_RACE_FLAG_MENUS;
  return 1;
}

void showPage(gmpDIALOG* menu, gmpPROC page) {
  if (menu && menu->self) gmpSend(menu->self, GM_MSG_SHOW_PAGE, page, nullptr);
}

// A screen over the page, in a menu frame of its own as the menus open one:
// a screen procedure draws and takes its keys only inside the frame.
void pushScreen(gmpPROC screen) { gmpPushDialog(gmUI().menuFrameProc, gmScreenPushParam(screen), GM_PUSH_MENU); }

// Copies the next blank-separated word (cut to size - 1) and moves past it;
// false when none is left.
bool nextWord(const char*& text, char* out, size_t size) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (!*text) return false;
  size_t n = 0;
  for (; *text && !std::isspace(static_cast<unsigned char>(*text)); ++text)
    if (n + 1 < size) out[n++] = *text;
  out[n] = '\0';
  return true;
}

int32_t map2Pl(const char* text) {
  char word[GM_MAP_NAME_MAX];
  if (!text || !nextWord(text, word, sizeof word) || strcasecmp(word, "Map2Pl") != 0) return 1;
  if (!gmcIsDevMode()) {
    vekWarning("Not available");
    return 0;
  }
  char map[GM_MAP_WORD_MAX + 1];
  if (!nextWord(text, map, sizeof map)) {
    vekError("Missing map name");
    return 0;
  }
  nextWord(text, word, sizeof word);  // a third word is allowed and not used
  gmSetGameMode(GM_MODE_SPLIT);
  if (!g_loader.loadScene(map, GM_MAP2PL_ENTRY)) vekError("gmfLoadScene(%s) failed", map);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmfLevelHook(int32_t step) {
  switch (step) {
    case 0: return beforeLoad();
    case 1: return showSplash();
    case 2: return networkCheck();
    case 3: return afterLoad();
    case 4: return 1;
    case 5: return gmpSendTo(GM_ADR_RACE, 0, GM_RACE_SETUP, 0, nullptr) ? 1 : 0;
    case 6: enableProgressBar(0); return 1;
    case 7: return loaded();
    case 8: return loadFailed();
    case 9: drawScreen(); return 1;
    case 10: return unloadStart();
    case 11: return gmfMapStartStep();
    case 12: return unloadDraw();
    case 14: return unloadEnd();
    case 15: return withMenusFlag([] { pushMainMenu(); });
    case 16: return withMenusFlag(gmfReturnToMenus);
    default: return 0;
  }
}

int32_t gmfMapStartStep() {
  if (gmpFindAddress(GM_ADR_LOAD, 0)) return 1;
  switch (g_returnCounter) {
    case 0: g_returnCounter = 1; return -1;
    case 1:
      // Back in the menus the player's display holds, as in the race.
      if (g_raceDisplay) {
        g_raceDisplay = 0;
        gmUsePlayerDisplay();
        gmInitHardware(0);
      }
      g_returnCounter = 2;
      return -1;
    case 2:
      if (!gmHardwareIsAcquiring()) g_returnCounter = 3;
      return -1;
    case 3: g_returnCounter = 4; return -1;
    case 4:
      txmLoadAll(nullptr, 0);
      g_returnCounter = GM_RETURN_DONE;
      return -1;
    default: return 1;
  }
}

// In developer mode the console comes first, and the menus only from the
// console; until the console is built a developer start without a map shows
// the main menu too, so that there is something to see and a way out.
void gmShowFirstScreen() {
  if (gmcIsDevMode()) {
    vekPrint("Initialization complete");
    if (gmcStartupMap()[0]) return;
  }
  pushMainMenu();
}

void gmfReturnToMenus() {
  gmpDIALOG* menu = pushMainMenu();
  switch (gmGetGameMode()) {
    case GM_MODE_SINGLE: showPage(menu, gmUI().scrSingleRace); break;
    case GM_MODE_OWN_GHOST:
    case GM_MODE_GHOSTS:
      if (const gmPLAYER* player = gmPlayerGetCurrent()) gmSetCurCar(gmPlayerGetCar(player));
      showPage(menu, gmUI().scrTimeTrial);
      break;
    case GM_MODE_CHAMP_PRACTICE: showPage(menu, gmUI().scrChampionship); break;
    case GM_MODE_CHAMP:
      showPage(menu,
               gmPlayerChampionshipWon(gmPlayerGetCurrent()) ? gmUI().scrChampionshipWon : gmUI().scrChampionship);
      break;
    case GM_MODE_NET_SERVER:
    case GM_MODE_NET_CLIENT:
      showPage(menu, gmUI().scrMultiplayer);
      pushScreen(gmIsNetHost() ? gmUI().scrNetServer : gmUI().scrNetClient);
      pushScreen(gmUI().scrLobby);
      break;
    case GM_MODE_SPLIT:
    case GM_MODE_SPLIT_LAG:
      showPage(menu, gmUI().scrMultiplayer);
      pushScreen(gmUI().scrTwoPlayers);
      break;
    default: break;
  }
}

int32_t gmfVerifyRace() {
  const gmPLAYER* player = gmPlayerGetCurrent();
  if (!player) return 0;
  const int32_t track = gmGetCurTrack(), laps = gmGetNLaps(), mode = gmGetGameMode(), car = gmGetCurCar();
  if (track < 0 || track >= GM_TRACK_COUNT) return vekError("Gm_file verify race: incorrect race id"), 0;
  if (!gmPlayerIsTrackOpen(player, track)) return vekError("Gm_file verify race: track is closed"), 0;
  if (laps < GM_LAPS_MIN || laps > GM_LAPS_MAX) return vekError("Gm_file verify race: incorrect nLaps"), 0;
  if ((mode == GM_MODE_CHAMP_PRACTICE && laps != 3) || (mode == GM_MODE_CHAMP && laps != 5))
    return vekError("GM_RACE_TYPE_CHAMP NLaps error: %i", static_cast<int>(laps)), 0;
  if (mode != GM_MODE_SINGLE && mode != GM_MODE_OWN_GHOST && mode != GM_MODE_GHOSTS &&
      mode != GM_MODE_CHAMP_PRACTICE && mode != GM_MODE_CHAMP && mode != GM_MODE_NET_SERVER)
    return vekError("Gm_file verify race: incorrect race type"), 0;
  if (car < 0 || car >= GM_CAR_COUNT) return vekError("Wrong car code: %i", static_cast<int>(car)), 0;
  if (mode != GM_MODE_OWN_GHOST && mode != GM_MODE_GHOSTS && !gmPlayerIsCarEnabled(player, car))
    return vekError("Car is not enabled: %i", static_cast<int>(car)), 0;
  return 1;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kMap2PlQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t _gmMap2PlCmd(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_COMMAND) return map2Pl(GMP_COMMAND.read(param));
  if (message == GMP_CREATE)
    gmpSetQuietMessages(_gmMap2PlCmd, kMap2PlQuiet, static_cast<int32_t>(std::size(kMap2PlQuiet)));
  const bool accepted = (message >= GMP_CREATE && message <= GMP_TIMER) || message == GMP_TIMER_CLASS ||
                        (message >= GMP_INIT_APP && message <= GMP_TERM);
  return accepted ? 1 : 0;
}

std::vector<std::string> gmfLoadingScreenPictures(int32_t track) {
  std::vector<std::string> names;
  int32_t shot = 0;
  char name[GM_TRACK_NAME_MAX];
  for (const ScreenEntry& entry : kScreen)
    if (entry.kind != SCREEN_END && screenPicture(entry, track, &shot, name)) names.emplace_back(name);
  return names;
}

void _gmfResetLevelHooks() {
  freeScreen();
  g_screen = kScreen;
  g_progress = 0;
  g_returnCounter = 0;
  g_raceDisplay = 0;
  g_splashCalls = 0;
  pushMenuDialog(nullptr);
}
void _gmfSetLoaderCalls(const gmfLOADERCALLS* calls) { g_loader = calls ? *calls : kLoaderCalls; }
int32_t _gmfShownProgress() { return g_progress; }
int32_t _gmfReturnCounter() { return g_returnCounter; }
int32_t _gmfRaceDisplay() { return g_raceDisplay; }
gmpDIALOG* _gmfMenuDialog() { return g_menuDialog; }
gmpDIALOG* gmfGetRaceHud() { return menuDialogAlive() ? g_menuDialog : nullptr; }
void gmfSetRaceHud(gmpDIALOG* dialog) { pushMenuDialog(dialog); }
int32_t gmfIsDemoRace() { return (gmRaceFlags & GM_RACE_FLAG_DEMO) ? 1 : 0; }
