// The viewport cameras: at most SVC_MAX_CAMERAS, made in index order so the
// first `count` slots are in use and the frame visits them in that order.
// Camera i follows the holder of focus channel 12 + i; the camera remembers
// the holder it last saw and the data given with it.
// Depends on the message framework's focus channels and the math camera.
#include "game/gm_local.h"

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/geometry/r3dgeo.h"

// ---- state -----------------------------------------------------------------

namespace {

gmCAMERA* g_cameras[SVC_MAX_CAMERAS] = {};
int32_t g_count = 0;

// ---- internal functions ----------------------------------------------------

bool isCamera(const gmCAMERA* camera) {
  return camera && camera->index >= 0 && camera->index < SVC_MAX_CAMERAS && g_cameras[camera->index] == camera;
}

}  // namespace

// ---- public functions ------------------------------------------------------

gmCAMERA* gmCameraCreate(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t index) {
  if (index < 0 || index >= SVC_MAX_CAMERAS) return nullptr;
  if (g_cameras[index]) return g_cameras[index];
  if (index > 0 && !g_cameras[index - 1]) return nullptr;
  r3dCamera* view = r3dCameraCreate();
  if (!view) return nullptr;
  r3dCameraSetViewport(view, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                       static_cast<float>(y1 - y0));
  auto* camera = static_cast<gmCAMERA*>(vekCalloc(1, sizeof(gmCAMERA)));
  if (camera) {
    camera->camera = *view;
    camera->index = index;
    g_cameras[index] = camera;
    g_count = index + 1;
  }
  r3dCameraDestroy(view);
  return camera;
}

int32_t gmCameraDestroy(gmCAMERA* camera) {
  if (!isCamera(camera)) return 0;
  const int32_t i = camera->index;
  if (i + 1 < SVC_MAX_CAMERAS && g_cameras[i + 1]) return 0;  // only the last can go
  g_cameras[i] = nullptr;
  vekFree(camera);
  g_count = i;
  return 1;
}

int32_t gmCameraGetCount() { return g_count; }

// The target is brought up to date on the way out: the frame sends to it
// through the engine's services, and a destroyed holder has left its channel.
gmCAMERA* gmCameraGet(int32_t index) {
  gmCAMERA* camera = index >= 0 && index < g_count ? g_cameras[index] : nullptr;
  if (camera) gmCameraGetTarget(camera, nullptr);
  return camera;
}

int32_t gmCameraSetTarget(gmCAMERA* camera, gmpADDRESS* address, intptr_t data) {
  if (!isCamera(camera) || !gmpSetFocus(address, GM_FOCUS_CAMERA + camera->index, data)) return 0;
  camera->target = address;
  camera->targetData = data;
  return 1;
}

gmpADDRESS* gmCameraGetTarget(gmCAMERA* camera, intptr_t* data) {
  if (!isCamera(camera)) {
    if (data) *data = 0;
    return nullptr;
  }
  gmpADDRESS* holder = gmpGetFocus(GM_FOCUS_CAMERA + camera->index);
  if (holder != camera->target) {
    // Given the channel by someone else: its data is not known here.
    camera->target = holder;
    camera->targetData = 0;
  }
  if (data) *data = camera->targetData;
  return holder;
}

gmCAMERA* gmCameraFindByInst(const scnINSTANCE* object) {
  if (!object) return nullptr;
  for (int32_t i = 0; i < g_count; ++i) {
    gmCAMERA* camera = g_cameras[i];
    if (camera && object->address && gmCameraGetTarget(camera, nullptr) == object->address) return camera;
  }
  return nullptr;
}
