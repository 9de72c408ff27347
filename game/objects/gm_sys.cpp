// The game's system address 'GSYS' 0: game-wide work of every frame (race
// clock, animated level objects, frame statistics, objects that left the
// level) and of every map (the world's per-map preparations, the race clock,
// AI emulation and collision pairs), the pause, the race restart and the
// developer's collision display.
// Depends on the message framework, the scene and the renderer's lines; the
// world, network and interface parts it drives are stand-ins until they land.
#include "game/objects/gm_objects_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/part/part.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/raceui/gm_raceui.h"
#include "platform/win/winwindow.h"

#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

// Messages of the race and the render address that 'GSYS' answers.

constexpr uint32_t RACE_FLAG_CHECK_OUTSIDE = 0x10;
constexpr float OUTSIDE_MARGIN = 100.0f;
constexpr int32_t MENU_INPUT = GM_INPUT_MENUS, RACE_INPUT = GM_INPUT_RACE;
constexpr uint32_t LINE_COLOR = 0xFFFFFFFFu;
// The messages panel's alignment flags of the two statistics lines.
constexpr uint32_t FPS_LINE_FLAGS = 0x410000, MEMORY_LINE_FLAGS = 0x110000;

int32_t g_collisionDisplay = 0;
gmSYSSTATS g_stats{};
float g_polygons = 0;  // drawn since the last derivation; nothing counts them yet

// ---- internal functions ----------------------------------------------------

scnSCENE* scene() { return static_cast<scnSCENE*>(_gmScene); }

void showStatistics() {
  gmpADDRESS* panel = gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER);
  if (!panel) return;
  int32_t show = 0;
  if (!vekCfgGetInt(VEKCFG_APP, nullptr, "ShowFPS", &show) || !show) return;
  // The three frame sections are not measured: they and their sum print 0.
  const double none = 0.0;
  gmUI().messagesPost(panel, FPS_LINE_FLAGS, "FPS:%5.1f TRS:%4.1f+%4.1f+%4.1f=%4.1fms P/S:%6.1fK ",
                      double(g_stats.framesPerSecond), none, none, none, none,
                      double(g_stats.polysPerSecond) / 1000.0);
  gmUI().messagesPost(panel, MEMORY_LINE_FLAGS, "P/F:%4.1fK VVM:%5.2fM(%5.2fM) T/F:%5.2fM",
                      double(g_stats.polysPerFrame) / 1000.0, none, none, none);
  gmUI().messagesPrintAt(panel, 0, -1, LINE_COLOR, "             TVM:%5.2fM(%5.2fM)", none, none);
}

void gatherStatistics() {
  g_stats.time += gmpElapsedTime;
  ++g_stats.frames;
  if (g_stats.time <= 1.0f) return;
  g_stats.framesPerSecond = static_cast<float>(g_stats.frames) / g_stats.time;
  g_stats.polysPerSecond = g_polygons / g_stats.time;
  g_stats.polysPerFrame = g_polygons / static_cast<float>(g_stats.frames);
  g_stats.time = 0;
  g_stats.frames = 0;
  g_polygons = 0;
}

bool outside(const BBOX& box, const r3dV& p) {
  return p.x < box.minx - OUTSIDE_MARGIN || p.x > box.maxx + OUTSIDE_MARGIN || p.y < box.miny - OUTSIDE_MARGIN ||
         p.y > box.maxy + OUTSIDE_MARGIN || p.z < box.minz - OUTSIDE_MARGIN || p.z > box.maxz + OUTSIDE_MARGIN;
}

// An active object that left the level goes; a local player's car that did
// ends the map.
void removeStrays(gmpADDRESS* self) {
  scnSCENE* sc = scene();
  if (!sc || !sc->level || (sc->level->flags & OBJ_BOX_INVALID)) return;
  const BBOX box = sc->level->box;
  for (scnINSTANCE* o = sc->firstLive; o; o = o->next) {
    if (!(o->layers & GM_INST_ACTIVE) || !o->address) continue;
    r3dV pos;
    r3dMGetPos(&o->placement, &pos);
    if (!outside(box, pos)) continue;
    if (o == gmGetPlayerInst(0) || o == gmGetPlayerInst(1)) {
      gmUI().consolePrintf(gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER),
                           "Run time error: active instance outside scene");
      gmfUnloadScene(GM_UNLOAD_CONSOLE);
      return;
    }
    // Posted: the object goes next frame, not under this walk.
    gmpPostMessage(o->address, GMP_TERM, 0, 0, self);
  }
}

int32_t frame(gmpADDRESS* self) {
  if (!gmpIsGMPIdle()) {
    gmWorld().animUpdateRadars(gmpElapsedTime);
    gmWorld().animUpdateSubmarines(gmpElapsedTime);
  }
  gmRace().clockUpdate(gmpElapsedTime);
  showStatistics();
  gatherStatistics();
  if (gmRaceFlags & RACE_FLAG_CHECK_OUTSIDE) removeStrays(self);
  return 1;
}

// The edges of every face of a static collision mesh, in world space.
void drawCollision(r3dCamera* camera) {
  scnSCENE* sc = scene();
  if (!sc || !sc->level || !sc->statics) return;
  const int32_t meshes = sc->collisionMeshCount < sc->staticCount ? sc->collisionMeshCount : sc->staticCount;
  for (int32_t m = 0; m < meshes; ++m) {
    objINSTANCE* node = sc->statics[m];
    if (!node || (node->flags & (OBJ_HIDDEN | OBJ_ZERO_SCALE)) || !node->faces || !node->vertices) continue;
    for (int32_t f = 0; f < node->faceCount; ++f) {
      const objFACE& face = node->faces[f];
      if (!face.vertices) continue;
      for (int32_t k = 0; k < face.vertexCount; ++k) {
        const uint16_t i = face.vertices[k], j = face.vertices[(k + 1) % face.vertexCount];
        if (i >= node->vertexCount || j >= node->vertexCount) continue;
        r3dV a, b;
        r3dMTransformPoint(&node->vertices[i], &a, &node->world);
        r3dMTransformPoint(&node->vertices[j], &b, &node->world);
        rendDrawLine3D(camera, &a, &b, LINE_COLOR);
      }
    }
  }
}

int32_t initMap() {
  gmWorld().animSetupTraces();
  gmWorld().animSetupFlora();
  gmWorld().animSetupHatchSmoke();
  gmWorld().animSetupRadars();
  gmWorld().animSetupSubmarines();
  return gmWorld().objFaceCacheCreate() ? 1 : 0;
}

int32_t termMap() {
  gmWorld().animResetRadars();
  gmWorld().animResetSubmarines();
  gmWorld().objFaceCacheFree();
  return 1;
}

int32_t initRace(gmpADDRESS* self) {
  gmRace().clockStart();
  if (!_gmIsNetworkRace()) gmRace().clockReset();
  gmCars().aiEmuRegister(self);
  return gmWorld().ocolInit() ? 1 : 0;
}

int32_t termRace(gmpADDRESS* self) {
  gmCars().aiEmuUnregister(self);
  gmRace().clockStop();
  gmWorld().ocolReset();
  return 1;
}

int32_t raceAgain() {
  gmScriptRun(GM_SCRIPT_RACE_AGAIN);
  snmChannelStopAll();
  partKillAll();
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmBroadcastPause(int32_t paused, int32_t kind) {
  gmPAUSE pause{paused ? 1 : 0, kind};
  return gmpBroadcast(GM_PAUSE, &pause, 0);
}

int32_t _gmSysCollisionDisplay() { return g_collisionDisplay; }
void _gmSysToggleCollisionDisplay(const char*) { g_collisionDisplay = !g_collisionDisplay; }
const gmSYSSTATS* _gmSysStats() { return &g_stats; }
void _gmSysReset() {
  g_collisionDisplay = 0;
  g_stats = gmSYSSTATS{};
  g_polygons = 0;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kSysQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t _gmSysProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(_gmSysProc, kSysQuiet, static_cast<int32_t>(std::size(kSysQuiet)));
      gmdAddDebugVar("spy", nullptr, 0);
      return 1;
    case GMP_TIMER: return frame(self);
    case GMP_SYSTEM_STOP: winMinimizeWindow(_gmMainWindow, 1); return 1;
    case GMP_SYSTEM_RESUME: winMinimizeWindow(_gmMainWindow, 0); return 1;
    case GMP_DESTROY:
    case GMP_TIMER_CLASS:
    case GMP_TERM_APP: return 1;
    case GMP_RENDER:
      if (gmCAMERA* camera = GMP_RENDER.read(param); g_collisionDisplay && camera) drawCollision(&camera->camera);
      return 1;
    case GMP_INIT_APP:
      if (gmcIsDevMode()) gmdAddKeySequence("constr", _gmSysToggleCollisionDisplay);
      return 1;
    case GMP_INIT_MAP: return initMap();
    case GMP_TERM_MAP: return termMap();
    case GMP_INIT: return initRace(self);
    case GMP_TERM: return termRace(self);
    case GM_INSTANCE_GONE: gmWorld().ocolOnInstanceGone(GM_INSTANCE_GONE.read(param)); return 1;
    case GM_PAUSE:
      if (const gmPAUSE* pause = GM_PAUSE.read(param)) gmcApplyInput(pause->paused ? MENU_INPUT : RACE_INPUT);
      return 1;
    case GM_RACE_START:
      // The race runs whoever made the framework idle.
      while (gmpIsGMPIdle()) gmpClearGMPIdle();
      return 1;
    case GM_SERVER_PACKET: gmRace().clockReceive(GM_SERVER_PACKET.read(param)); return 1;
    // The options' display settings hold in the menus too.
    case GM_MSG_REOPEN_DEVICE:
      gmUsePlayerDisplay();
      gmInitHardware(1);
      return 1;
    case GM_RACE_RESTART: return raceAgain();
    case GM_NET_RACE_START:
      if (_gmIsNetworkRace()) gmRace().clockReset();
      return 1;
    default: return 0;
  }
}
