// Map loading: the address 'GLOA' 0 runs the loading stages from a table,
// one per frame, so that the loading screen is drawn and the network kept
// alive. A map is a model of the database or a map file; the loader reads
// it, makes its prototypes, scripts, static geometry, per-face collision
// and instances, tells the classes, and on any failure reports the stage's
// code through the shared library and unloads: back to the console in
// developer mode, else to the main menu after a box with the failure's text.
// Depends on the message framework, the model database and its processing,
// the engine's scene, conversion and texture manager, and the game's
// prototypes, instances and level hooks.
#include "game/map/gm_map_local.h"

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "modeldb/meshedit/modpmesh.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"
#include "platform/win/winpath.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

// ---- state -----------------------------------------------------------------

namespace {

// State bit of the nodes of the map still to be taken by a stage.
constexpr uint32_t kPending = 0x2000;
// A 'MODL' with this ExState bit is the level itself, not a prototype.
constexpr uint32_t kLevelModel = 0x01;
// State bit of a node whose children are still in the file image.
constexpr uint32_t kInImage = MOD_ST_IMAGE;
// Texture flags of the map's own textures (the pair of SCAN_TEX).
constexpr uint32_t kMapTextureFlags = 0x80;
constexpr int32_t kLoadPriority = 15;
#define GM_LEVEL_AUTOEXEC "Autoexec.gm"

gmfLOADER g_loader{};
int32_t g_lastFailure = 0;
int32_t g_mapLoaded = 0;
int32_t g_silent = 0;
int32_t g_quitting = 0;  // the load ends for a quit: no report, no unload of its own
gmfSTAGEHOOK g_stageHook = nullptr;

// ---- internal functions ----------------------------------------------------

scnSCENE* scene() { return static_cast<scnSCENE*>(_gmScene); }
gmpADDRESS* loader() { return gmpFindAddress(GM_ADR_LOAD, 0); }

bool isMapFile(const char* map) {
  const char* dot = std::strrchr(map, '.');
  const char* slash = std::strrchr(map, '/');
  const char* back = std::strrchr(map, '\\');
  if (!dot || (slash && slash > dot) || (back && back > dot)) return false;
  return strcasecmp(dot + 1, GM_MAP_EXT) == 0;
}

// A level hook as a stage: -1 again, 0 fail, anything else next.
template <int32_t Step>
int32_t hook() {
  g_loader.hookResult = gmfLevelHook(Step);
  return g_loader.hookResult == -1 ? -1 : g_loader.hookResult != 0 ? 1 : 0;
}

int32_t waitStartup() {
  if (gmpFindAddress(GM_ADR_STARTUP, 0)) return -1;
  vekPrint("Loading map %s...", g_loader.mapFile);
  return 1;
}

int32_t soundOff() {
  gmsSoundPause(1);
  return 1;
}

int32_t debugOff() {
  gmDevSwitch = 0;
  return 1;
}

int32_t startClose() { return gmfUnloadScene(GM_UNLOAD_PREVIOUS) ? 1 : 0; }

int32_t waitClose() { return gmpFindAddress(GM_ADR_UNLOAD, 0) ? -1 : 1; }

// A map of the database, or a map file found as named or in the scene paths.
int32_t analyze() {
  g_mapLoaded = 1;
  if (!isMapFile(g_loader.mapFile)) {
    g_loader.staticModel = gmfLoadModel(nullptr, g_loader.mapFile);
    if (!g_loader.staticModel) {
      vekError("Map %s not found in database. Loading aborted", g_loader.mapFile);
      return 0;
    }
    return 1;
  }
  if (!winExists(g_loader.mapFile) || winIsDirectory(g_loader.mapFile)) {
    const char* found = gmPathFindFile(GM_PATH_SCENE, g_loader.mapFile);
    if (!found) {
      vekError("Error finding file %s", g_loader.mapFile);
      return 0;
    }
    vekStrCopy(g_loader.mapFile, sizeof g_loader.mapFile, found);
  }
  tioHANDLE* previous = tioGetHandle();
  // Held whole in memory, the map's meshes decode on the loader's threads.
  tioHANDLE* file = tioInitFile(g_loader.mapFile, TIO_READ | TIO_WHOLE);
  if (!file) {
    vekError("Error opening file %s", g_loader.mapFile);
    return 0;
  }
  tioSetHandle(file);
  g_loader.fileRoot = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tiohTermHandle(file);
  tioSetHandle(previous);
  if (!g_loader.fileRoot) {
    vekError("Error loading file %s (file is damaged or has wrong version)", g_loader.mapFile);
    return 0;
  }
  g_loader.staticModel = gmfLoadModel(g_loader.fileRoot, nullptr);
  if (!g_loader.staticModel) {
    modDestroy(g_loader.fileRoot);
    g_loader.fileRoot = nullptr;
    vekError("Static model is not found in file %s. Loading aborted", g_loader.mapFile);
    return 0;
  }
  return 1;
}

int32_t setupModel() {
  modOBJECT* model = g_loader.staticModel;
  modpMeshSetTexPtr(model, 3);
  modpMeshSetWeightRef(model);
  modpTRSCalcLTM(model);
  modSetStateYes(g_loader.fileRoot ? g_loader.fileRoot : model, kPending, MOD_ALL);
  return 1;
}

// The level's own command script: each line to the command handlers.
int32_t levelAutoexec() {
  modOBJECT* node = modFindName(g_loader.staticModel, GM_LEVEL_AUTOEXEC, MOD_SCRIPT, 0);
  if (!node) {
    vekPrint(GM_LEVEL_AUTOEXEC " level script not found");
    return 1;
  }
  const auto* script = reinterpret_cast<const modSCRIPT*>(node);
  const size_t length = script->text ? strnlen(script->text, script->length) : 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h =
      script->text && length ? tioInitMemory(script->text, static_cast<int32_t>(length), TIO_READ) : nullptr;
  if (!h) {
    vekError("Can't initialize " GM_LEVEL_AUTOEXEC " level script");
    return 0;
  }
  tioSetHandle(h);
  while (tiohReadLine(h)) {
    std::string text = tiohCurPointer(h);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) continue;
    if (gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, text.c_str(), GMPB_STOP))
      vekPrint("Unknown command %s", text.c_str());
  }
  tiohTermHandle(h);
  tioSetHandle(previous);
  return 1;
}

int32_t scanTextures() { return gmfCreateNodeTextures(g_loader.staticModel, 0, kMapTextureFlags); }

// The next node of the kind below root still marked pending, its mark cleared.
modOBJECT* takePending(modOBJECT* root, uint32_t kind) {
  modOBJECT* node = modFindState(root, kPending, kind);
  if (node) node->state &= ~kPending;
  return node;
}

// The prototypes of a map file, one a frame.
int32_t prototypes() {
  if (!g_loader.fileRoot) return 1;
  modOBJECT* model = takePending(g_loader.fileRoot, MOD_MODEL);
  if (!model) return 1;
  if (model->exState & kLevelModel) return -1;
  if (!gmfFindProtoName(g_loader.fileRoot, scene(), model->name)) {
    vekError("Error loading model %s", model->name);
    return 0;
  }
  return -1;
}

// The prototypes the level's instances name, one instance a frame.
int32_t collectInstances() {
  modOBJECT* node = takePending(g_loader.staticModel, MOD_INSTANCE);
  if (!node) return 1;
  if (!gmfFindProtoName(nullptr, scene(), reinterpret_cast<modINSTANCE*>(node)->name1)) {
    vekError("Error loading instance %s", node->name);
    return 0;
  }
  return -1;
}

// The level's message scripts: script nodes below the level and its folders.
int32_t compileMapScripts(modOBJECT* parent) {
  for (modOBJECT* node = modGetNextChild(parent, nullptr); node; node = modGetNextChild(parent, node)) {
    if (node->kind == MOD_FOLDER && !compileMapScripts(node)) return 0;
    if (node->kind != MOD_SCRIPT || (node->exState & MOD_SCRI_STX_NOCOMPILE)) continue;
    scrpSCRIPT* script = mod2CompileScript(node, node->name);
    if (!script) {
      vekError("Error compiling map script %s", node->name);
      return 0;
    }
    gmcAddScript(script, 1);
  }
  return 1;
}
int32_t scripts() { return compileMapScripts(g_loader.staticModel); }

int32_t convertEnv() { return mod2ConvertStatic(g_loader.staticModel, scene()) ? 1 : 0; }

int32_t prepareEnv() {
  vekMessage("Preparing environment...");
  if (scnSCENE* s = scene(); s && s->level) {
    objUpdateWorldMatrix(s->level);
    objUpdateFaceNormals(s->level);
  }
  return 1;
}

// The per-face collision file beside a map file, or of a database map's
// name in the per-face collision paths.
int32_t convertLocalCdt() {
  scnSCENE* s = scene();
  if (_gmfHasPerFace(s->grid)) {
    vekError("CDTF information is found in QV file");
    return 1;
  }
  vekMessage("Loading external CDTF information...");
  std::string name = g_loader.mapFile;
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  name += "." GM_CDTF_EXT;
  if (!isMapFile(g_loader.mapFile)) {
    const char* found = gmPathFindFile(GM_PATH_CDTF, name.c_str());
    if (!found) {
      vekPrint("Loading CDTF: %s", name.c_str());
      vekError("Unable to find CDT Per Face collision info...");
      return 1;
    }
    name = found;
  }
  return _gmfLoadCdtf(s, name.c_str());
}

// A broadcast of the loader; the address that refuses it is named.
template <typename T>
int32_t broadcast(gmpMSG<T> message, std::type_identity_t<T>* record, uint32_t flags) {
  uint32_t refusedBy = 0;
  int32_t refusedNumber = 0;
  if (gmpBroadcastEx(message, record, flags, loader(), &refusedBy, &refusedNumber)) return 1;
  char id[5];
  vekError("Message %u refused by %s %i", static_cast<unsigned>(message.number), gmpID2Str(refusedBy, id),
           static_cast<int>(refusedNumber));
  return 0;
}

int32_t sendInitMap() { return broadcast(GMP_INIT_MAP, &g_loader, GMPB_CLASSES); }

int32_t userInitMap() {
  g_loader.hookResult = gmfLevelHook(5);
  return g_loader.hookResult == 1 ? 1 : 0;
}

int32_t checkSettings() {
  if (!gmSettingsError()) return 1;
  vekPrint("An error occured during vek_setup processing");
  return 0;
}

// A game instance for every instance node of the level.
int loadInstance(modOBJECT* node, void* failed) {
  scnPLACEMENT placement;
  if (!mod2MakeInstDesc(node, &placement)) {
    vekMessage("Can't convert instance %s to savedata", node->name);
    return 1;
  }
  const auto* inst = reinterpret_cast<const modINSTANCE*>(node);
  if (!gmCreateInstance(scene(), inst->name2, inst->name1, &placement, 0)) {
    vekError("gmCreateInstance(): FALSE. Can't prepare instance %s", node->name);
    *static_cast<bool*>(failed) = true;
    return 0;
  }
  return 1;
}
int32_t loadInstances() {
  bool failed = false;
  modWalk(g_loader.staticModel, MOD_INSTANCE, loadInstance, &failed);
  return failed ? 0 : 1;
}

// The texture manager reports each failure through its callback.
int32_t loadTextures() { return txmLoadAll(nullptr, 0) == 0 ? 1 : 0; }

int32_t sendInit() {
  const int32_t rc = broadcast(GMP_INIT, nullptr, GMPB_PRIORITY);
  if (gmsSoundIsOn() && snmLoadAllSounds() > 0) vekError("snmLoadAll() - some sounds are not loaded");
  return rc;
}

int32_t lastStage() {
  gmpDestroyAddress(GM_ADR_LOAD, 0);
  return 1;
}

constexpr gmLOADSTAGE kStages[] = {
    {0, "FIRST", nullptr, 0},
    {1, "WAIT_STARTUP", waitStartup, 0},
    {2, "SOUNDOFF", soundOff, 0},
    {5, "USER_BEFORE", hook<0>, 705},
    {7, "SHOW_SPLASH", hook<1>, 707},
    {10, "DEBUGOFF", debugOff, 0},
    {12, "START_CLOSE", startClose, 712},
    {13, "WAIT_CLOSE", waitClose, 0},
    {15, "ANALYZE", analyze, 715},
    {17, "SETUP_MODEL", setupModel, 717},
    {19, "LEVEL_AUTOEXEC", levelAutoexec, 0},
    {23, "USER_AFTER_LOAD", hook<3>, 719},
    {24, "SCAN_TEX", scanTextures, 720},
    {26, "PROTOTYPES", prototypes, 722},
    {28, "COLLECT_INST", collectInstances, 724},
    {30, "SCRIPTS", scripts, 726},
    {33, "CONVERT_ENV", convertEnv, 728},
    {34, "PREPARE_ENV", prepareEnv, 729},
    {35, "CONVERT_LOCALCDT", convertLocalCdt, 730},
    {38, "USER_PREPARE_ENV", hook<4>, 733},
    {40, "SEND_INIT_MAP", sendInitMap, 735},
    {41, "USER_INIT_MAP", userInitMap, 736},
    {42, "CHECK_SETTINGS", checkSettings, 737},
    {43, "LOAD_INST", loadInstances, 738},
    {44, "LOAD_TEXTURES", loadTextures, 739},
    {47, "SEND_INIT", sendInit, 742},
    {50, "HIDESPLASH", hook<6>, 745},
    {GM_LOAD_LAST_STAGE, "LAST", lastStage, 0},
};

const gmLOADSTAGE* findStage(int32_t number) {
  for (const gmLOADSTAGE& s : kStages)
    if (s.number == number) return &s;
  return nullptr;
}

// A database map below the database root is put back as the node alone,
// so the next load reads its children again from the database file; a map
// file goes whole, and so do the external model files. Only a database read
// as an image can give the children again, so a database read whole keeps
// its map. The prototypes made from nodes that go (or may go) stay in the
// scene without them; a later load that finds one gives it that load's
// nodes again (gmfFindProtoName).
void releaseTree() {
  modOBJECT* db = modGetDBRoot();
  if (scnSCENE* s = scene(); s && s->protos)
    for (int32_t i = 0; i < SCN_MAX_PROTOS; ++i) {
      scnPROTO& p = s->protos[i];
      if (p.magic != SCN_PROTO_MAGIC || !p.model) continue;
      const bool stays = db && modIsHierarchy(p.model, db) &&
                         !(g_loader.staticModel && modIsHierarchy(p.model, g_loader.staticModel));
      if (!stays) p.model = nullptr;
    }
  if (g_loader.fileRoot) {
    modDestroy(g_loader.fileRoot);
  } else if (modOBJECT* model = g_loader.staticModel) {
    modOBJECT* root = modGetDBRoot();
    modOBJECT* desc = model->parent;
    while (desc && desc->kind != MOD_DESCR) desc = desc->parent;
    if (root && desc == root && root->file) {
      if (modOBJECT* copy = modDuplicate(model)) {
        copy->file = root->file;
        copy->fileOffset = model->fileOffset;
        copy->state = (copy->state & ~kInImage) | (root->state & kInImage);
        modAttach(copy, root);
        modDestroy(modDetach(model));
      }
    }
  }
  modDropExtFiles(-1, 0);
  g_loader.fileRoot = nullptr;
  g_loader.staticModel = nullptr;
}

// The report of a failed load: the stage's code through the shared library.
// A player (no developer mode) never sees the console: the text goes to a
// box too, and the unload returns to the main menu.
void reportFailure(int32_t stage) {
  char line[64];
  std::snprintf(line, sizeof line, "Error loading map (error code %i)", static_cast<int>(stage));
  vekPrint("%s", line);
  g_lastFailure = _gmfLoadFailCode(stage);
  const char* text = gmDllFailLoad(g_lastFailure);
  if (text) vekPrint("%s", text);
  if (!gmcIsDevMode()) vekErrorBox("%s", text && text[0] ? text : line);
}

void loadStep() {
  const int32_t number = g_loader.stage;
  if (number >= 1 && number < GM_LOAD_LAST_STAGE) {
    const int32_t net = gmfLevelHook(2);
    if (net == -1) return;
    if (net == 0) {
      gmpDestroyAddress(GM_ADR_LOAD, 0);
      return;
    }
  }
  const gmLOADSTAGE* stage = findStage(number);
  if (stage) vekLogPrintf(8, "Map stage %i %s\n", static_cast<int>(number), stage->name);
  const int32_t rc = stage && stage->action ? stage->action() : 1;
  if (g_stageHook) g_stageHook(number, stage ? stage->name : "", rc);
  if (rc == -1 || number == GM_LOAD_LAST_STAGE) return;
  if (rc == 0) {
    gmpDestroyAddress(GM_ADR_LOAD, 0);
    return;
  }
  ++g_loader.stage;
}

// Names from scripts and commands stay inside the data folders.
bool nameIsSafe(const char* map) {
  if (std::strstr(map, "..")) return false;
  return !(map[0] == '/' || map[0] == '\\' || (map[0] && map[1] == ':'));
}

int loadScene(const char* map, const char* entryPoint) {
  if (!map) return 0;
  if (loader()) {
    vekError("Can't load map %s: (previous loading is not completed)", map);
    return 0;
  }
  if (!map[0] || std::strlen(map) >= sizeof g_loader.mapFile) {
    vekError("Can't load map %s: (the name is empty or too long)", map);
    return 0;
  }
  // The names may be the record's own (gmfGetMapName): copied before it is cleared.
  const std::string name = map;
  const std::string entry = entryPoint && entryPoint[0] ? entryPoint : GM_DEFAULT_ENTRY;
  g_loader = gmfLOADER{};
  vekStrCopy(g_loader.mapFile, sizeof g_loader.mapFile, name.c_str());
  vekStrCopy(g_loader.entryPoint, sizeof g_loader.entryPoint, entry.c_str());
  return gmpCreateAddress(GM_ADR_LOAD, 0, GMPA_SYSTEM | GMPA_ENABLED, _gmfLoadProc, 0, kLoadPriority) ? 1 : 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmfLoadProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      // The load owns the idle counter: whatever held it lets go.
      while (gmpIsGMPIdle()) gmpClearGMPIdle();
      gmpSetGMPIdle();
      g_loader.stage = 0;
      g_lastFailure = 0;
      return 1;
    case GMP_TIMER: loadStep(); return 1;
    case GMP_DRAW: gmfLevelHook(9); return 1;
    case GMP_DESTROY:
      if (g_silent) {
        releaseTree();
        gmpClearGMPIdle();
        return 1;
      }
      gmUI().desktopSet(gmpFindAddress(GM_ADR_DESKTOP, GM_DESKTOP_NUMBER), nullptr, nullptr, 0);
      releaseTree();
      gmpClearGMPIdle();
      if (g_loader.stage == GM_LOAD_LAST_STAGE) {
        gmfLevelHook(7);
        vekPrint("Loading complete");
      } else {
        gmfLevelHook(8);
        if (!g_quitting) {
          reportFailure(g_loader.stage);
          gmfUnloadScene(gmcIsDevMode() ? GM_UNLOAD_CONSOLE : GM_UNLOAD_MAIN_MENU);
        }
      }
      gmsSoundPause(0);
      return 1;
    default: return _gmfMapBroadcast(message);
  }
}

int gmfLoadScene(const char* map, const char* entryPoint) {
  if (map && !nameIsSafe(map)) {
    vekError("Can't load map %s: (the name leaves the data folders)", map);
    return 0;
  }
  return loadScene(map, entryPoint);
}

// The start-up map is the user's own: -map may name a file of the
// configuration folder by its full name.
int32_t _gmfStartupMap() {
  const char* map = gmcStartupMap();
  if (map && map[0] && !loader()) loadScene(map, nullptr);
  return 1;
}

const gmfLOADER* gmfGetLoader() { return &g_loader; }

int32_t gmfGetLoadProgress() { return g_loader.stage * 100 / GM_LOAD_LAST_STAGE; }

const char* gmfGetMapName() { return g_loader.mapFile; }

const gmLOADSTAGE* _gmfLoadStages(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kStages));
  return kStages;
}

int32_t _gmfLoadFailCode(int32_t stage) {
  const gmLOADSTAGE* s = findStage(stage);
  return s && s->code ? s->code : GM_LOAD_FAIL_CODE;
}

int32_t _gmfLastLoadFailure() { return g_lastFailure; }

int32_t _gmfMapLoaded() { return g_mapLoaded; }

void _gmfSetMapLoaded(int32_t loaded) { g_mapLoaded = loaded; }

void _gmfDestroySilently() {
  g_silent = 1;
  gmpDestroyAddress(GM_ADR_LOAD, 0);
  gmpDestroyAddress(GM_ADR_UNLOAD, 0);
  g_silent = 0;
}

int32_t _gmfSilent() { return g_silent; }

void _gmfEndLoadForQuit() {
  g_quitting = 1;
  gmpDestroyAddress(GM_ADR_LOAD, 0);
  g_quitting = 0;
}

void gmfSetStageHook(gmfSTAGEHOOK hook) { g_stageHook = hook; }

int32_t _gmfMapBroadcast(uint32_t message) {
  return message == GMP_INIT_MAP || message == GMP_INIT || message == GMP_TERM_MAP || message == GMP_TERM ? 1 : 0;
}
