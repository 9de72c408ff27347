// The water manager 'WTRL' 0: builds every kind of water of a level at its
// load, runs them on the network race clock from the frame's broadcasts,
// keeps the level-has-water flag and the water collision list, whose objects
// the water-only height query sees.
// Depends on the game manager (system addresses, cameras, the scene, the
// settings), the race clock, the engine (textures, render objects) and the
// water query of the world's per-face helpers.
#include "race/world/water/water.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/ofl/ofl.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "modeldb/mod.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"

#include <cstring>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// Level names that hold water besides those holding "beach".
constexpr const char* kWaterLevels[] = {"country_1", "country_3"};
#define WLOD_BEACH_TAG "beach"

struct Manager {
  // Created by setUpLevel and deleted by tearDownLevel, null in between, so most handlers test it
  // to learn whether a level is loaded. The address's user data holds the same pointer.
  WaterList* list = nullptr;
  // Follows from the level's name alone, not from how many water objects were built.
  int32_t hasWater = 0;
  // Set by the first late update of a level. Until then GMP_TIMER leaves the objects alone, and at
  // quality 0 it also marks that the single update has been done.
  int32_t firstUpdate = 0;
  float clock = 0.0f;
  float step = 0.0f;
  txmTEXTURE* textures[3] = {};
  std::string levelName;
  // The water collision list: static numbers and a flag per static object.
  std::vector<int32_t> cdt;
  int32_t cdtCount = 0;
  // Indexed by static number, 1 for a member of the list, so the filter needs no search through
  // cdt.
  std::vector<int32_t> cdtFlags;
  std::vector<objINSTANCE*> queried;  // what the water query's list holds of ours
  // Both vectors are sized for the loaded scene; while this is 0 the list stays empty and the
  // filter refuses to work.
  int32_t cdtReady = 0;
  wlodMODULES modules{};
  scnSCENE* scene = nullptr;  // a test's scene instead of the game's
};

Manager g;

}  // namespace

// ---- internal functions ----------------------------------------------------

namespace {

bool idle() { return gmpIsGMPIdle() != 0; }

// The common gate of update, culling, drawing and parameter reload: an object marked unusable or
// without pieces is passed over.
bool usable(const WaterObject& o) { return !o.unusable && !o.pieces.empty(); }

// Takes out of the water query's list what the last rebuild put in (others
// may have listed water of their own).
void forgetQueryList() {
  for (objINSTANCE* o : g.queried) objWaterRemove(o);
  g.queried.clear();
}

// The static numbers of the displayed sea pieces, then the streams'; the
// query list of the world is fed the same objects.
void rebuildCollisionList() {
  g.cdtCount = 0;
  // Comes before the ready test, so our objects leave the query list even when nothing new can be
  // built.
  forgetQueryList();
  if (!g.cdtReady) return;
  scnSCENE* scene = _wlodScene();
  const int32_t statics = static_cast<int32_t>(g.cdtFlags.size());
  int32_t total = 0;
  if (g.list)
    for (const WaterObject& o : g.list->objects) total += static_cast<int32_t>(o.display.size());
  int32_t streams = 0;
  // With a null buffer the call only asks how many numbers the streams would deliver.
  if (g.modules.streamCollectCDT) g.modules.streamCollectCDT(nullptr, &streams);
  // g.cdt has one slot per static object and is not grown here, so the sum must stay below that
  // size. With 100 statics, 60 displayed pieces and 39 stream numbers go on, while 40 stream
  // numbers leave the list empty.
  if (total + streams >= statics) return;
  int32_t n = 0;
  if (g.list)
    for (const WaterObject& o : g.list->objects)
      for (int32_t d : o.display) {
        // Display entries are indices into the object's own pieces, not static numbers; a piece
        // without a render object has nothing to collide with.
        if (d < 0 || d >= static_cast<int32_t>(o.pieces.size()) || !o.pieces[d].object) continue;
        const int32_t id = o.pieces[d].staticNumber;
        if (id >= 0 && id < statics) g.cdt[n++] = id;
      }
  if (g.modules.streamCollectCDT) {
    // Goes in as the free slots behind the sea numbers and comes back as the number written, which
    // is why it is added to n.
    int32_t room = statics - n;
    if (g.modules.streamCollectCDT(g.cdt.data() + n, &room)) n += room;
  }
  g.cdtCount = n;
  std::fill(g.cdtFlags.begin(), g.cdtFlags.end(), 0);
  for (int32_t i = 0; i < n; i++) {
    g.cdtFlags[g.cdt[i]] = 1;
    // Only objects that objWaterAdd accepted are remembered, so that forgetQueryList removes just
    // our own entries.
    if (scene && scene->statics && g.cdt[i] < scene->staticCount && objWaterAdd(scene->statics[g.cdt[i]]))
      g.queried.push_back(scene->statics[g.cdt[i]]);
  }
}

void freeCollisionList() {
  g.cdt.clear();
  g.cdtFlags.clear();
  g.cdtCount = 0;
  g.cdtReady = 0;
  forgetQueryList();
}

// The positions of the viewport cameras, three floats each.
std::vector<float> cameraPositions() {
  const int32_t count = gmCameraGetCount();
  std::vector<float> positions;
  for (int32_t c = 0; c < count; c++) {
    const gmCAMERA* camera = gmCameraGet(c);
    if (!camera) continue;
    // Elements 12 to 14 of the matrix are its translation.
    const float* m = camera->camera.matrix.m;
    positions.insert(positions.end(), {m[12], m[13], m[14]});
  }
  return positions;
}

// Returns 0 as soon as a texture or a required part fails. What was built by then stays in g and
// is released by the next tearDownLevel, which the handler also runs before each set-up.
int32_t setUpLevel(gmpADDRESS* self, const gmMAPRECORD* map) {
  static const char* const kNames[3] = {WLOD_TEX_FOAM, WLOD_TEX_SEA, WLOD_TEX_ALPHA};
  for (int32_t i = 0; i < 3; i++) {
    const txmCREATE create{kNames[i], 0, 0};
    g.textures[i] = txmCreateTexture(&create);
    if (!g.textures[i]) return 0;
  }
  modOBJECT* root = svcMapRoot(map);
  g.levelName = root ? root->name : "";
  g.list = new WaterList;
  if (self) gmpSetUserData(self, reinterpret_cast<vekPtrInt>(g.list));
  vekPrint("Process waterStream...");
  if (g.modules.streamInit && !g.modules.streamInit(map)) return 0;
  vekPrint("Process waterLOD...");
  // The list is still empty up to here; the wave, coast and sound modules are handed it
  // afterwards, so they must stay behind this call.
  if (!wlodInit(map, g.list)) return 0;
  if (g.modules.waveInit && !g.modules.waveInit(map, g.list)) return 0;
  vekPrint("Process waterCoast...");
  if (g.modules.coastInit && !g.modules.coastInit(g.list, map)) return 0;
  vekPrint("Process waterFall...");
  if (g.modules.fallInit && !g.modules.fallInit(map)) return 0;
  if (g.modules.soundInit) g.modules.soundInit(g.list, map);
  vekPrint("Process waterCDT...");
  scnSCENE* scene = _wlodScene();
  const int32_t statics = scene ? scene->staticCount : 0;
  // Sized once per level by the scene's static count; the rebuilds write in place and rely on that
  // size.
  g.cdt.assign(static_cast<size_t>(statics), 0);
  g.cdtFlags.assign(static_cast<size_t>(statics), 0);
  g.cdtCount = 0;
  g.cdtReady = 1;
  g.firstUpdate = 0;
  g.hasWater = wlodIsWaterLevel(g.levelName.c_str());
  if (g.hasWater) vekPrint("this level (%s) contains water", g.levelName.c_str());
  else vekPrint("this level (%s) doesn't contain water", g.levelName.c_str());
  return 1;
}

// Also runs before a level is set up, so it has to cope with a null list and with a set-up that
// stopped halfway.
void tearDownLevel(gmpADDRESS* self) {
  g.hasWater = 0;
  freeCollisionList();
  if (g.modules.soundTerm) g.modules.soundTerm(g.list);
  if (g.modules.waveTerm) g.modules.waveTerm();
  if (g.modules.coastTerm) g.modules.coastTerm();
  if (g.modules.streamTerm) g.modules.streamTerm();
  if (g.modules.fallTerm) g.modules.fallTerm();
  // The modules are ended first, since the sound module is still given the list; the objects go
  // before the list that holds them.
  if (g.list) wlodFreeObjects(g.list);
  delete g.list;
  g.list = nullptr;
  if (self) gmpSetUserData(self, 0);
  g.firstUpdate = 0;
}

void lateUpdate() {
  if (idle() || !g.list) return;
  const int32_t quality = wlodRenderQuality();
  // At quality 0 the sea is updated once per level and then stays as it is; at other qualities it
  // is updated each frame.
  if (!g.firstUpdate || quality != 0) {
    g.firstUpdate = 1;
    const std::vector<float> positions = cameraPositions();
    const auto cameras = static_cast<int32_t>(positions.size() / 3);
    for (WaterObject& o : g.list->objects) {
      if (!usable(o)) continue;
      // Done on an object's first update rather than at load, because it needs the camera
      // positions. The step of 1 lasts until the next GMP_TIMER replaces it.
      if (!o.initialised) {
        wlodReadParams(o.section.c_str(), &o.params);
        if (quality == 0) o.params.alphaRadius = o.params.distFoamBlendMax;
        wlodComputeVertexParams(&o);
        o.step = 1.0f;
        wlodUpdateObject(&o, cameras, positions.data(), 1);
        wlodUpdateObject(&o, cameras, positions.data(), 1);
        o.initialised = 1;
      }
      wlodUpdateObject(&o, cameras, positions.data(), 0);
    }
  }
  rebuildCollisionList();
  if (g.modules.waveUpdateAll) g.modules.waveUpdateAll(g.step);
  if (g.modules.streamUpdateAll) g.modules.streamUpdateAll(g.step);
  if (g.modules.coastUpdateAll) g.modules.coastUpdateAll(g.step);
  if (g.modules.fallUpdateAll) g.modules.fallUpdateAll(g.step);
  if (g.modules.soundUpdate) g.modules.soundUpdate(g.list, g.step);
  // Sent last, so the cars' effects meet the water as this frame has left it.
  gmpBroadcastClass(CAR_CLASS_ID, GM_CAR_EFFECTS.number, 0, 0);
}

void afterCamera(gmCAMERA* camera) {
  if (idle() || !g.list) return;
  if (!camera) {
    vekError("wlodHandlerCB: ERROR: Inconsistent camera found skip GMP_AFTER_CAMERA_CHANGE");
    return;
  }
  // Built once per camera and shared by all objects.
  r3dFrustum frustum{};
  r3dFrustumFromCamera(&camera->camera, &frustum);
  for (WaterObject& o : g.list->objects)
    if (usable(o)) wlodCullObject(&o, &camera->camera, &frustum);
}

// Has no idle test, unlike the updates, so water is still drawn while they are halted.
void render(gmCAMERA* camera) {
  if (!g.list) return;
  if (!camera) {
    vekError("wlodHandlerCB: ERROR: Inconsistent camera found skip GMP_RENDER");
    return;
  }
  if (g.modules.waveRender) g.modules.waveRender(camera);
  if (g.modules.fallRender) g.modules.fallRender(camera);
  if (g.modules.streamRender) g.modules.streamRender(camera);
  for (WaterObject& o : g.list->objects)
    if (usable(o)) wlodRenderObject(&o, camera);
  if (g.modules.coastRender) g.modules.coastRender(camera);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t wlodHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  // System messages are answered here and never reach the switch.
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_TIMER_CLASS: {
      const float clock = netAnimClockGet();
      // A clock going from 12.50 to 12.52 gives a step of 0.02. GMP_TIMER then copies it into the
      // objects, and lateUpdate passes it to the modules.
      g.step = clock - g.clock;
      g.clock = clock;
      return 1;
    }
    case GMP_TIMER:
      if (idle() || !g.list || !g.firstUpdate) return 1;
      for (WaterObject& o : g.list->objects)
        if (usable(o)) {
          // Clears the last frame's visibility before the camera messages cull again.
          wlodResetVisibility(&o);
          o.step = g.step;
        }
      return 1;
    case GMP_AFTER_CAMERA_CHANGE.number: afterCamera(GMP_AFTER_CAMERA_CHANGE.read(param)); return 1;
    case GMP_RENDER.number: render(GMP_RENDER.read(param)); return 1;
    case GMP_INIT_APP:
      for (const char* name : {"wlodsound", "WLOD_RenderBSphere", "WLOD_RenderBPrizm"})
        gmdAddDebugVar(name, nullptr, 0);
      g.firstUpdate = 0;
      return 1;
    case GMP_TERM_APP: g.firstUpdate = 0; return 1;
    case GMP_INIT_MAP.number: tearDownLevel(self); return setUpLevel(self, GMP_INIT_MAP.read(param));
    case GMP_TERM_MAP: tearDownLevel(self); return 1;
    case GMP_INIT:
      if (g.list && g.modules.aiEmuInit) g.modules.aiEmuInit(self, g.list);
      return 1;
    case GMP_TERM:
      if (g.list && g.modules.aiEmuTerm) g.modules.aiEmuTerm(self);
      return 1;
    case GM_RELOAD_PARAMS.number:
      if (idle() || !g.list) return 1;
      for (WaterObject& o : g.list->objects)
        if (usable(o) && wlodReadParams(o.section.c_str(), &o.params)) wlodComputeVertexParams(&o);
      return 1;
    case GM_FRAME_TICK3.number: lateUpdate(); return 1;
    default: return 1;
  }
}

void wlodInstall() {
  gmSetClassProc(GM_ADR_WATER, wlodHandlerCB);
  // The cars ask whether the loaded level has water.
  gmWORLDSERVICES services{};
  services.version = GM_WORLD_VERSION;
  services.levelHasWater = wlodLevelHasWater;
  gmInstallWorld(&services);
}

// The table is copied, and null empties it; each hook is tested before its call. Set it before a
// level loads, since init and term both go through the table current at that moment.
void wlodSetModules(const wlodMODULES* modules) { g.modules = modules ? *modules : wlodMODULES{}; }

int32_t wlodLevelHasWater() { return g.hasWater; }
WaterList* wlodGetList() { return g.list; }
float wlodGetClock() { return g.clock; }
float wlodGetTimeStep() { return g.step; }
const char* wlodLevelName() { return g.levelName.c_str(); }

// Quality starts at 0, so a read that stores nothing counts as quality 0.
int32_t wlodRenderQuality() {
  // Read every frame: its record is kept.
  static vekCFGKEPT kept{};
  int32_t quality = 0;
  vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, WLOD_VIDEO_SECTION, WLOD_VIDEO_QUALITY, &quality);
  return quality;
}

// Affects only the members of the last rebuild, by clearing or setting their no-collision flag.
void wlodCDTEnable(int32_t enable) {
  scnSCENE* scene = _wlodScene();
  if (!scene || !scene->statics) return;
  for (int32_t i = 0; i < g.cdtCount; i++) {
    const int32_t m = g.cdt[i];
    if (m < 0 || m >= scene->staticCount || !scene->statics[m]) continue;
    if (enable) scene->statics[m]->flags &= ~WLOD_STATE_NO_CDT;
    else scene->statics[m]->flags |= WLOD_STATE_NO_CDT;
  }
}

// Compacts the list in place, keeping the order: objects 4, 7, 9 with flags on 4 and 9 become 4, 9
// with count 2. Returns 0 and leaves the list untouched when there is no collision list.
int32_t wlodCDTFilter(OFL* list) {
  if (!list || !g.cdtReady) return 0;
  const auto statics = static_cast<int32_t>(g.cdtFlags.size());
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; i++) {
    const int32_t m = list->objects[i];
    if (m < 0 || m >= statics || !g.cdtFlags[m]) continue;
    list->objects[kept] = m;
    // The optional per-object arrays move along with their object. As kept never exceeds i, no
    // unread entry is overwritten.
    if (list->runCounts) list->runCounts[kept] = list->runCounts[i];
    if (list->runStarts) list->runStarts[kept] = list->runStarts[i];
    if (list->faceBits) list->faceBits[kept] = list->faceBits[i];
    if (list->faceLists) list->faceLists[kept] = list->faceLists[i];
    if (list->faceListCounts) list->faceListCounts[kept] = list->faceListCounts[i];
    kept++;
  }
  list->count = kept;
  return 1;
}

int32_t wlodIsWaterLevel(const char* name) {
  if (!name) return 0;
  // The tag may stand anywhere in the name, whereas the listed names must match in full:
  // "old_beach_2" counts, "country_10" does not.
  if (std::strstr(name, WLOD_BEACH_TAG)) return 1;
  for (const char* level : kWaterLevels)
    if (std::strcmp(name, level) == 0) return 1;
  return 0;
}

scnSCENE* _wlodScene() { return g.scene ? g.scene : gmGetScene(); }
// Null returns to the game's scene. Set it before the level loads, because the collision arrays
// take their size from the scene of that moment.
void _wlodSetScene(scnSCENE* scene) { g.scene = scene; }

int32_t wlodCDTCount() { return g.cdtCount; }
// Only the first wlodCDTCount() entries are valid, and the next late update rewrites them.
const int32_t* wlodCDTObjects() { return g.cdt.data(); }
