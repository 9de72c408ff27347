// The static scene renderer: the '&SCN' handler, the per-camera view, the
// environment detail pass and the detail settings.
#include "engine/sscn/sscn.h"

#include <cstdio>
#include <iterator>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/d3d8/d3d8.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/shd/shd.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "math/geometry/r3dgeo.h"

namespace {

// ---- State ------------------------------------------------------------------

constexpr float kTiny = 1e-6f;
constexpr uint32_t kAllChanged = 0xFFFFFFFFu;
constexpr int32_t kClearDepth = 1;
constexpr uint32_t kClearColour = 1;

scnSCENE* gScene = nullptr;
gmpADDRESS* gFade = nullptr;
sscnDETAIL gDetail{};

// What the detail drawer needs of the view being drawn.
r3dV gEye{};
int32_t gViewport = 0;
// The switches read every frame, kept by the store's change count.
vekCFGKEPT gDetailerSwitch{}, gUseFogSwitch{}, gFogSwitch{};

// ---- Internal functions -----------------------------------------------------

bool settingOn(vekCFGKEPT* kept, const char* section, const char* key) {
  // A key that is absent or holds 0 both give false, so a switch nobody has set counts as off.
  int32_t v = 0;
  return vekCfgGetIntKept(kept, VEKCFG_APP, section, key, &v) && v != 0;
}

// Two store-0 floats of the root section, both or neither.
// The game registers the range keys as whole numbers; a float one set by
// hand is taken too. A key of neither kind counts as absent, unreported.
bool rangeKey(const char* key, float* out) { return vekCfgGetNumberIfPresent(VEKCFG_APP, nullptr, key, out) != 0; }

bool depthRange(const char* nearKey, const char* farKey) {
  float n = 0.0f, f = 0.0f;
  // Both keys are read before the range is set, so one key without its partner leaves the current
  // range as it was.
  if (!rangeKey(nearKey, &n) || !rangeKey(farKey, &f)) return false;
  rhwSetDepthRange(n, f);
  return true;
}

// Level 0 uses the bare key and level k appends k + 1, so level 2 of "Density" reads "Density3".
// The report names the bare key and the file text, which serves the message only, as the value
// comes from the session store. On failure out is left untouched.
bool detailKey(const char* key, int32_t level, const char* file, uint32_t* out) {
  char name[32];
  if (level == 0) std::snprintf(name, sizeof name, "%s", key);
  else std::snprintf(name, sizeof name, "%s%d", key, int(level + 1));
  int32_t v = 0;
  if (!vekCfgGetInt(VEKCFG_SESSION, "Detail", name, &v)) {
    vekError("rendRenderEnvirDetail: can't find '%s' key in settings file: %s", key, file);
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// Fills one level field by field and stops at the first absent key, so the fields after it keep
// their former values. The texture is looked up only while its slot is null, and its absence does
// not end the reading.
bool readLevel(int32_t k) {
  sscnDETAIL& d = gDetail;
  if (!d.textures[k]) {
    char name[32];
    if (k == 0) std::snprintf(name, sizeof name, "detailer");
    else std::snprintf(name, sizeof name, "detailer%d", int(k + 1));
    d.textures[k] = txmFind(name);
  }
  uint32_t v = 0;
  if (!detailKey("LODBias", k, "Detail.vek", &v)) return false;
  // Maps 0..100 onto -2..2: 25 gives 25 * 0.04 - 2 = -1. The value is unsigned here, so a stored
  // -1 becomes huge and ends at the upper limit, 2.
  d.lodBias[k] = v > 100 ? 2.0f : static_cast<float>(v) * 0.04f - 2.0f;
  if (!detailKey("Density", k, "Detail.ini", &v)) return false;
  const float e = v > 256 ? 1.0f : static_cast<float>(v) / 256.0f;
  // Density 64 gives e = 0.25, alpha 63 (0x3F) and grey 96 (0x60), packed as 0x3F606060. The casts
  // cut off fractions. As density rises the grey fades from 0x80 to 0.
  const auto alpha = static_cast<uint32_t>(e * 255.0f), grey = static_cast<uint32_t>((1.0f - e) * 128.0f);
  d.colours[k] = alpha << 24 | grey << 16 | grey << 8 | grey;
  if (!detailKey("Scale", k, "Detail.ini", &v)) return false;
  d.scales[k] = v > 100 ? 10.0f : static_cast<float>(v) * 0.1f;
  return true;
}

// Stands in the object draw slot while detailPass walks the level. The viewport test also keeps
// the shift below 32, beyond which it would be undefined. Distance is taken from the eye to the
// object's prism, not to its centre.
int detailDraw(objINSTANCE* obj, int32_t clip, int32_t, int32_t) {
  if (!obj || clip == 1 || gViewport < 0 || gViewport >= 32 || !(obj->layerMask & (1u << gViewport))) return 0;
  r3dV nearest;
  float dist = 0.0f;
  int32_t face = 0;
  r3dIntersectRayBPrizm(&gEye, &obj->prism, &nearest, &dist, &face);
  // While distObj is still 0 even a distance of 0 fails this test, so no detail is drawn before
  // the settings are read.
  if (dist <= gDetail.distObj - kTiny)
    d3d8rDrawEnvDetail(obj, gDetail.textures, gDetail.lodBias, gDetail.scales, gDetail.colours);
  return 0;  // the walk goes on
}

// Draws the level a second time with detailDraw in the object slot. The callback takes neither eye
// nor viewport, so both are stored before the walk. The whole driver table is saved and put back,
// otherwise later views would draw their objects through detailDraw.
void detailPass(const r3dCamera* camera, int32_t viewport, bool fog) {
  if (!settingOn(&gDetailerSwitch, "Video", "VIDEO_Detailer") || !gScene || !gScene->level) return;
  r3dMGetPos(&camera->matrix, &gEye);
  gViewport = viewport;
  // Fog is off for this pass only, and comes back at the end only if the view had it on.
  if (fog) rhwSetRenderFlags(RHW_OPT_FOG, 0);
  rendDRIVER saved;
  rendGetDriver(&saved);
  rendSetObjDrawCB(detailDraw);
  float bias = 0.0f;
  d3d8rEnvDetailBegin(0, &bias);
  int32_t clip = 0;
  rendRenderTree(gScene->level, &clip);
  d3d8rEnvDetailEnd(0, bias);
  rendSetDriver(&saved);
  if (fog) rhwSetRenderFlags(RHW_OPT_FOG, 1);
}

// Draws one viewport, with its camera index serving as the layer. Objects hooked to GMP_RENDER
// draw after the static level and before the deferred objects, and the overlay comes last so that
// it darkens them all.
void drawView(gmCAMERA* cam, int32_t i) {
  r3dCamera* camera = &cam->camera;
  // View 0 relies on the clear made before this handler runs; later ones clear just their own
  // rectangle.
  if (i > 0) {
    const auto x = static_cast<int32_t>(camera->viewportX), y = static_cast<int32_t>(camera->viewportY);
    rhwClear(kClearDepth, kClearColour, SSCN_CLEAR_COLOUR, x, y,
             static_cast<int32_t>(camera->viewportX + camera->viewportW),
             static_cast<int32_t>(camera->viewportY + camera->viewportH));
  }
  rendBeginView(camera);
  rendSetLayer(i);
  const bool fog =
      settingOn(&gUseFogSwitch, nullptr, "VIDEO_UseFog") && settingOn(&gFogSwitch, "Video", "VIDEO_Fog");
  rhwSetRenderFlags(RHW_OPT_FOG, fog ? 1 : 0);
  rendRenderStatic(gScene);
  detailPass(camera, i, fog);
  // The marks are wiped before the broadcast, so its receivers find no instance still flagged as
  // drawn.
  for (scnINSTANCE* o = scnGetNextInst(gScene, nullptr); o; o = scnGetNextInst(gScene, o)) o->flags &= ~SCNF_DRAWN;
  gmpBroadcast(GMP_RENDER, cam, GMPB_PRIORITY);
  // Deferred objects and the overlay are drawn without writing depth.
  rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 0);
  rendFlushDeferred();
  // Only the top byte of the fade colour counts: 0x80000000 gives alpha 0x80 and a black rectangle
  // of that strength, while 0x00FFFFFF draws nothing.
  const uint32_t alpha = gFade ? gmpGetColor(gFade) >> 24 : 0;
  if (alpha != 0) {
    const r2dRECT screen{0.0f, 0.0f, 1.0f, 1.0f};
    r2dDrawRect(&screen, alpha << 24, R2D_ALPHA);
  }
  rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 1);
  rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 0);
  rhwSetRenderFlags(RHW_OPT_FOG, 0);
  rendEndView();
  // Depth writing is left on for the next view's level.
  rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 1);
}

// Shadow sources are gathered once and shared by every view, then dropped. A null camera is
// skipped without shifting the layer numbers of those after it.
void drawAll() {
  shdGatherSources(gScene);
  const svcSERVICES* s = svcGet();
  const int32_t n = s->cameraGetCount();
  for (int32_t i = 0; i < n; ++i)
    if (gmCAMERA* cam = s->cameraGet(i)) drawView(cam, i);
  shdDropAllSources();
}

// The depth range is set first and stays set even when the shadow code fails and the answer is 0.
// The result of the detail reading is ignored, so an absent detail key does not stop the map from
// loading.
int32_t mapSetUp() {
  depthRange("REND_ZMin", "REND_ZMax");
  if (!shdInitMap(gScene)) return 0;
  if (gScene && gScene->level) {
    // Everything is marked changed first so that the update prepares the whole tree rather than
    // parts of it.
    rendObjMarkChangedTree(gScene->level, kAllChanged);
    rendUpdateObjTree(gScene->level);
  }
  rendRenderEnvirDetail();
  return 1;
}

// Undoes mapSetUp. Without both Std keys the map's depth range stays in force.
void mapEnd() {
  shdTermMap();
  depthRange("REND_ZMinStd", "REND_ZMaxStd");
  if (gScene && gScene->level) rendReleaseObjTree(gScene->level);
}

int32_t classProc(uint32_t message) {
  switch (message) {
    case GMP_INIT_APP: return shdInit() ? 1 : 0;
    case GMP_TERM_APP: shdTerm(); return 1;
    case GM_RELOAD_PARAMS: rendRenderEnvirDetail(); return 1;
    case GMP_INIT_MAP:
    case GMP_TERM_MAP:
    case GMP_DESTROY:
    case GMP_SET_USERDATA:
    case GMP_TIMER_CLASS:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- Public functions -------------------------------------------------------------

void sscnSetScene(scnSCENE* scene) { gScene = scene; }

void sscnSetFadeAddress(gmpADDRESS* address) { gFade = address; }

const sscnDETAIL* sscnGetDetail() { return &gDetail; }

// Reads level 0, then DistObj, then levels 1 to 5. A gap in a higher level therefore still leaves
// a fresh distance, while a gap in level 0 leaves the old one.
int rendRenderEnvirDetail() {
  if (!readLevel(0)) return 0;
  uint32_t v = 0;
  if (!detailKey("DistObj", 0, "Detail.vek", &v)) return 0;
  // Stored in tenths: 250 means 25, and anything above 1000 is held at 100.
  gDetail.distObj = v > 1000 ? 100.0f : static_cast<float>(v) * 0.1f;
  for (int32_t k = 1; k < SSCN_DETAIL_LEVELS; ++k)
    if (!readLevel(k)) return 0;
  return 1;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kSceneQuiet[] = {GMP_TIMER,  GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t sscnProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (!self) return classProc(message);
  switch (message) {
    case GMP_CREATE: {
      gmpSetQuietMessages(sscnProc, kSceneQuiet, static_cast<int32_t>(std::size(kSceneQuiet)));
      const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
      gmpSetRect(self, &whole);
      return 1;
    }
    case GMP_DRAW_ITEM: drawAll(); return 1;
    case GMP_INIT_MAP: return mapSetUp();
    case GMP_TERM_MAP: mapEnd(); return 1;
    case GM_INSTANCE_GONE: {
      scnINSTANCE* o = GM_INSTANCE_GONE.read(param);
      if (o && o->tree) rendReleaseObjTree(o->tree);
      // Only a message without a sender resets the fade. It is stopped before the colour is
      // zeroed, so a running fade cannot go on changing it.
      if (!sender && gFade) {
        gmpStopFades(gFade);
        gmpSetColor(gFade, 0);
      }
      return 1;
    }
    case GM_RELOAD_PARAMS: rendRenderEnvirDetail(); return 1;
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_DESTROY:
    case GMP_SET_USERDATA:
    case GMP_TIMER_CLASS:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}
