// The interface manager 'G_IF' 0: the texture list of the two interface
// files and its swap between the menus and a race, the menus' sounds, the
// car preview sets, the sweeps' motion and the chat records from the
// network.
// Depends on the game manager (settings, scene, texture flags, network
// registration), the texture manager, the scene, the renderer's change
// marks, the model database and the camera of the geometry library.
#include "ui/frame/ui_interface.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/proc/modp.h"
#include "ui/chat/ui_chat.h"
#include "ui/draw/ui_draw.h"
#include "ui/sound/ui_sound.h"

#include <strings.h>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

#define GMR_DATA_SETTING "DataLocation"
#define GMR_INTERFACE_FILE "Interface.qv"
#define GMR_RACE_TEXTURE_FILE "RaceTextures.qv"
#define GMR_SNCH_IN_RACE "MenuIngameSound"
#define GMR_PREVIEW_PROTO "Car%d"
#define GMR_PREVIEW_CAMERA "CarPreview%d"

constexpr int32_t kDataLocationMax = 256;  // 255 characters and a zero
constexpr float kPreviewFovV = 60.0f;
constexpr float kPreviewAspect = 0.75f;
constexpr uint32_t kPreviewDirty = 5;
constexpr float kMiddleCarShift = 0.03f;  // the middle car of a set, along z
constexpr int kMoveRelative = 2;

char g_interfacePath[MOD_EXT_PATH_MAX] = {};
char g_raceTexturePath[MOD_EXT_PATH_MAX] = {};
// Filled once by the scan at GMP_INIT_APP; the switches between menus and race walk the first
// g_textureCount entries and change the slots, not the list.
gmrTEXENTRY g_textures[GMR_TEX_MAX] = {};
int32_t g_textureCount = 0;

// ---- internal functions ----------------------------------------------------

// "1" in any case.
bool keySet(const modOBJECT* node, const char* key) {
  // A missing key and any value other than "1" both count as not set.
  int found = 0;
  const char* value = modFindKey(node, key, &found);
  return found && value && strcasecmp(value, "1") == 0;
}

// The model file "<DataLocation>/<name>" found in the model paths and read;
// its found path into `path`. Null after the error.
modOBJECT* loadInterfaceFile(const char* location, const char* name, char* path) {
  // The 32 extra bytes hold the slash and the file name: 255 + 1 + 15 characters for the longer
  // name, plus the zero, make 272 of 288.
  char wanted[kDataLocationMax + 32];
  std::snprintf(wanted, sizeof wanted, "%s/%s", location, name);
  const char* found = _modFindExtFile_Path(wanted);
  if (!found) {
    vekError("%s can't be found", wanted);
    return nullptr;
  }
  // Kept in the caller's buffer because gmrLoadInterface reads the interface file again from this
  // path.
  vekStrCopy(path, MOD_EXT_PATH_MAX, found);
  modOBJECT* root = modbLoadPath(path);
  if (!root) vekError("%s can't be load", path);
  return root;
}

// The children of a file's root through the scan; 0 when one stopped it.
int32_t scanChildren(modOBJECT* root, int32_t kind) {
  // The root itself is not scanned; its children start with the file's kind, which their own keys
  // may override.
  for (modOBJECT* child = modGetNextChild(root, nullptr); child; child = modGetNextChild(root, child))
    if (!_gmrScanInterfaceTex(child, &kind)) return 0;
  return 1;
}

// Drops the hardware texture but keeps the slot, so include can bring it back later.
void exclude(txmTEXTURE* slot) {
  txmDeleteHW(slot);
  slot->loadFlags |= TXM_LF_EXCLUDED;
}

bool include(txmTEXTURE* slot) {
  // The exclusion is lifted before the load, undoing what exclude set.
  slot->loadFlags &= ~TXM_LF_EXCLUDED;
  return txmLoadTexture(slot, nullptr) != 0;
}

// A protected texture's picture from its file, handed to the slot as a copy.
bool giveProtectedPicture(txmTEXTURE* slot) {
  const char* file = txmFindFile(slot->name, nullptr);
  pxaPICTURE* picture = file ? pxaLoadPicture(file) : nullptr;
  if (!picture) return false;
  // The slot works on its own copy, so the loaded picture is destroyed here whether or not the
  // call succeeded.
  const bool ok = txmSetTextureImage(slot, picture, 1) != 0;
  pxaDestroyImage(picture);
  return ok;
}

bool loadMenuTexture(const gmrTEXENTRY& e) {
  // Menu side of the swap: in-race textures go out, all other kinds come in. A protected one needs
  // its picture set before include loads it.
  switch (e.kind) {
    case GMR_TEX_PROTECTED: return giveProtectedPicture(e.slot) && include(e.slot);
    case GMR_TEX_INRACE: exclude(e.slot); return true;
    default: return include(e.slot);
  }
}

bool loadRaceTexture(const gmrTEXENTRY& e) {
  // Race side of the swap, the mirror of loadMenuTexture: in-race textures come in, GMR_TEX_ALWAYS
  // stays as the menus left it, the rest go out.
  switch (e.kind) {
    case GMR_TEX_PROTECTED:
      // The picture is taken from the slot as well, so the next menu load has to read it from its
      // file again.
      txmSetTextureImage(e.slot, nullptr, 0);
      exclude(e.slot);
      return true;
    case GMR_TEX_ALWAYS: return true;
    case GMR_TEX_INRACE: return include(e.slot);
    default: exclude(e.slot); return true;
  }
}

// Instance i of every set that misses it, from the scene's prototype.
void makePreviewCars() {
  scnSCENE* scene = gmGetScene();
  if (!scene) return;
  for (int32_t i = 0; i < UI_PREVIEW_CARS; ++i) {
    char name[16];
    // Prototype names count from 1: index 0 looks for "Car1".
    std::snprintf(name, sizeof name, GMR_PREVIEW_PROTO, static_cast<int>(i + 1));
    for (auto& set : gmrPreviewCars) {
      // Filled places are kept, so a repeated load just completes the sets; a car whose prototype
      // is absent stays null and is tried again next time.
      if (set[i]) continue;
      scnPROTO* proto = scnFindProtoName(scene, name);
      scnINSTANCE* car = proto ? scnCreateInstProto(scene, proto, nullptr) : nullptr;
      if (!car) continue;
      set[i] = car;
      if (car->tree && objAllocVertexNormals(car->tree)) objCalcVertexNormals(car->tree);
      scnUpdate(car, kPreviewDirty);
      rendBeginObjects();
      rendObjMarkChangedTree(car->tree, ~0u);
      rendEndObjects();
      // Index 1 is "Car2", the middle car; the move is relative to where the instance was created.
      if (i == 1) scnSetPos(car, 0.0f, 0.0f, kMiddleCarShift, kMoveRelative);
    }
  }
}

void makePreviewCameras() {
  modOBJECT* root = modGetDBRoot();
  for (int32_t i = 0; i < UI_PREVIEW_CARS; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, GMR_PREVIEW_CAMERA, static_cast<int>(i + 1));
    for (auto& set : gmrPreviewCams) {
      // Existing cameras are kept. A new one with no matching node in the database stays as
      // r3dCameraCreate made it.
      if (set[i] || !(set[i] = r3dCameraCreate())) continue;
      const modOBJECT* node = root ? modFindName(root, name, MOD_CAMERA, 0) : nullptr;
      if (!node) continue;
      const auto* camera = reinterpret_cast<const modCAMERA*>(node);
      r3dCameraSetFOVV(set[i], kPreviewFovV, kPreviewAspect);
      r3dCameraSetPosition(set[i], camera->pos.x, camera->pos.y, camera->pos.z);
      r3dCameraSetDir(set[i], &camera->dir);
    }
  }
}

// Destroys the preview cars and cameras and clears each pointer, so makePreviewCars and
// makePreviewCameras build them anew at the next menu load.
void freePreviews() {
  scnSCENE* scene = gmGetScene();
  for (auto& set : gmrPreviewCars)
    for (scnINSTANCE*& car : set) {
      if (car && scene) scnDestroyInst(scene, car);
      car = nullptr;
    }
  for (auto& set : gmrPreviewCams)
    for (r3dCamera*& camera : set) {
      if (camera) r3dCameraDestroy(camera);
      camera = nullptr;
    }
}

// The scene frees the instances with the map.
void forgetPreviewCars() {
  // Clears the pointers without destroying anything, otherwise a later freePreviews would destroy
  // the instances a second time. The cameras do not belong to the scene and stay.
  for (auto& set : gmrPreviewCars)
    for (scnINSTANCE*& car : set) car = nullptr;
}

// Moves both positions of a sweep by velocity times elapsed time: a velocity of 0.5 over a step of
// 0.02 adds 0.01. No limit is applied here.
void moveSweeps(float step) {
  for (gmrSWEEP& s : gmrSweeps) {
    s.pos.x += s.vel.x * step;
    s.pos.y += s.vel.y * step;
    s.pixPos.x += s.pixVel.x * step;
    s.pixPos.y += s.pixVel.y * step;
  }
}

// The model database is searched first and the map's own tree just when that finds nothing. With
// neither, a null node is handed on.
void makeInRaceChannel(const gmMAPRECORD* map) {
  const char* name = GMR_SNCH_IN_RACE;
  modOBJECT* node = nullptr;
  if (modOBJECT* root = modGetDBRoot()) node = modFindName(root, name, MOD_SNDCHANNEL, 0);
  // A map file carries its own set.
  if (modOBJECT* mapRoot = svcMapRoot(map); !node && mapRoot) node = modFindName(mapRoot, name, MOD_SNDCHANNEL, 0);
  _gmrMakeInRaceChannel(node);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmrScanInterfaceTex(modOBJECT* node, const int32_t* given) {
  // Adds a texture node to the list and then descends into its children. A 0 from any depth stops
  // the whole scan and, through gmrInitInterfaceFiles, fails GMP_INIT_APP.
  if (!node) return 1;
  if (node->kind == MOD_GLBTEXTURE) {
    int32_t kind = given ? *given : GMR_TEX_PLAIN;
    // Later keys override earlier ones and the inherited kind: a node with both AlwaysLoad and
    // InRace set to "1" ends up GMR_TEX_INRACE.
    if (keySet(node, "AlwaysLoad")) kind = GMR_TEX_ALWAYS;
    if (keySet(node, "Protected")) kind = GMR_TEX_PROTECTED;
    if (keySet(node, "InRace")) kind = GMR_TEX_INRACE;
    if (g_textureCount >= GMR_TEX_MAX) {
      vekError("_gmrScanInterfaceTex(): Too many textures in list");
      return 0;
    }
    uint32_t stateFlags = 0;
    // Starts out excluded, since the choice of what to load belongs to the later switch between
    // menus and race.
    uint32_t loadFlags = TXM_LF_EXCLUDED;
    gmfTexLoadFlags(node, &stateFlags, &loadFlags);
    const txmCREATE create{node->name, stateFlags, loadFlags};
    txmTEXTURE* slot = txmCreateTexture(&create);
    if (!slot) {
      vekError("_gmrScanInterfaceTex(): Can't create texture %s", node->name);
      return 0;
    }
    // Written before the count goes up: if a step below fails, the entry stays outside the valid
    // range.
    g_textures[g_textureCount] = {slot, kind};
    if (!gmfTexModeFlags(node, slot)) return 0;
    const pxaPICTURE* picture = reinterpret_cast<const modGLBTEXTURE*>(node)->picture;
    if (picture && !txmSetTextureImage(slot, picture, 1)) {
      vekError("_gmrScanInterfaceTex(): Can't set the picture of texture %s", node->name);
      return 0;
    }
    ++g_textureCount;
  }
  // Children inherit the kind this node was given, not the one its own keys chose: under a plain
  // parent marked Protected, an unmarked child is still plain.
  const int32_t kind = given ? *given : GMR_TEX_PLAIN;
  for (modOBJECT* child = modGetNextChild(node, nullptr); child; child = modGetNextChild(node, child))
    if (!_gmrScanInterfaceTex(child, &kind)) return 0;
  return 1;
}

// Builds the texture list from both files. Both must load before either is scanned, so a missing
// race file leaves the list empty, and the interface tree is destroyed on that path.
int32_t gmrInitInterfaceFiles() {
  char location[kDataLocationMax] = {};
  if (!vekCfgGetString(VEKCFG_APP, nullptr, GMR_DATA_SETTING, location, sizeof location)) {
    vekError("gmrInitInterfaceFiles(): no setting %s", GMR_DATA_SETTING);
    return 0;
  }
  modOBJECT* interface = loadInterfaceFile(location, GMR_INTERFACE_FILE, g_interfacePath);
  if (!interface) return 0;
  modOBJECT* race = loadInterfaceFile(location, GMR_RACE_TEXTURE_FILE, g_raceTexturePath);
  if (!race) {
    modDestroy(interface);
    return 0;
  }
  // The race file is scanned after the interface file has succeeded; its textures default to
  // GMR_TEX_INRACE.
  const int32_t ok = scanChildren(interface, GMR_TEX_PLAIN) && scanChildren(race, GMR_TEX_INRACE) ? 1 : 0;
  // The trees can go now: the list holds texture slots, and the pictures were handed over as
  // copies.
  modDestroy(interface);
  modDestroy(race);
  return ok;
}

// Brings the interface in for the menus. A texture that fails is logged and the loop goes on, so
// channels, sounds and previews are still made; the result reports just the textures.
int32_t gmrLoadInterface() {
  modOBJECT* tree = g_interfacePath[0] ? modbLoadPath(g_interfacePath) : nullptr;
  if (!tree) vekError("%s can't be load", g_interfacePath[0] ? g_interfacePath : GMR_INTERFACE_FILE);
  int32_t result = 1;
  for (int32_t i = 0; i < g_textureCount; ++i) {
    const gmrTEXENTRY& e = g_textures[i];
    // A slot with an empty name is passed over and does not count as a failure.
    if (!e.slot->name[0] || loadMenuTexture(e)) continue;
    vekError("gmrLoadInterface(): Texture file %s not found", e.slot->name);
    result = 0;
  }
  _gmrMakeMenuChannels(tree);
  _gmrSound().loadAllSounds();
  makePreviewCars();
  makePreviewCameras();
  // Destroyed last, because the menu channels are made from this tree.
  if (tree) modDestroy(tree);
  vekLogPrintf(0, "gmrLoadInterface(): complete\n");
  return result;
}

// The counterpart of gmrLoadInterface for entering a race, also used at GMP_TERM_APP. It too
// carries on past a failed texture and returns 0 at the end.
int32_t gmrUnloadInterface() {
  int32_t result = 1;
  for (int32_t i = 0; i < g_textureCount; ++i) {
    const gmrTEXENTRY& e = g_textures[i];
    if (!e.slot->name[0] || loadRaceTexture(e)) continue;
    vekError("gmrUnloadInterface(): Texture file %s not found", e.slot->name);
    result = 0;
  }
  _gmrDeleteMenuChannels();
  _gmrSound().unloadAllSounds();
  freePreviews();
  return result;
}

int32_t gmrGetTexCount() { return g_textureCount; }

// Null for an index outside the list; the entry stays owned by the list.
const gmrTEXENTRY* gmrGetTexEntry(int32_t n) { return n >= 0 && n < g_textureCount ? &g_textures[n] : nullptr; }

int32_t gmrInterfaceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  // Messages the framework handles itself are answered here and never reach the switch.
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    // Registers this manager for network chat records, which then arrive as GMR_NET_CHAT;
    // GMP_DESTROY undoes it.
    case GMP_CREATE: gmNet().gmnRegisterMsg(GM_NET_ID_CHAT, GMR_NET_CHAT, self); return 1;
    case GMP_DESTROY: gmNet().gmnUnregisterMsg(self); return 1;
    case GMP_TIMER: moveSweeps(gmpElapsedTime); return 1;
    case GMP_INIT_APP: return gmrInitInterfaceFiles();
    case GMP_TERM_APP:
      // Has to run before the count is reset, since its loop goes up to g_textureCount.
      gmrUnloadInterface();
      g_textureCount = 0;
      return 1;
    case GMP_INIT_MAP: makeInRaceChannel(GMP_INIT_MAP.read(param)); return 1;
    case GMP_TERM_MAP:
      // The cars must be forgotten with the map that holds them; the next gmrLoadInterface then
      // makes new ones.
      forgetPreviewCars();
      _gmrDeleteInRaceChannel();
      return 1;
    case GMR_NET_CHAT: gmrChatReceive(GMR_NET_CHAT.read(param)); return 1;
    default: return 1;
  }
}
