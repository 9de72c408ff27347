// Object submission and culling: the view test of one node, the tree walk
// with its clip state, scene objects with their distance and volume tests,
// the static level, and the light-map brightness at a point of a face.
#include <cmath>
#include <cstring>

#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend_local.h"
#include "engine/scn/scn.h"
#include "engine/shd/shd.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"

namespace {

// ---- Internal functions ----------------------------------------------------

// Scene-object culling distances are given for a 640 x 480 screen.
constexpr float kPerWidth = 0.0015625f;
constexpr float kPerHeight = 0.0020833334f;
constexpr uint32_t kInstUpdateParts = SCND_MATRICES | SCND_POSE | SCND_SKIN;

r3dV cameraPos(const r3dCamera* cam) { return r3dV{cam->matrix.m[12], cam->matrix.m[13], cam->matrix.m[14]}; }

float distSq(const r3dV& a, const r3dV& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

int walkNode(objINSTANCE* node, int32_t clip);

int walkChildCB(objINSTANCE* child, void* user) { return walkNode(child, *static_cast<int32_t*>(user)); }

// 0 when the walk was stopped.
int walkNode(objINSTANCE* node, int32_t clip) {
  int r = rendCullObj(node, &clip);
  node->clipState = clip;
  if (r == REND_VISIBLE) {
    if (node->preDraw) node->preDraw(node, node->preDrawUser);
    if (node->faceCount <= 0) {
    } else if (node->renderFlags & OBJ_RF_BLENDED) {
      _rendDeferObj(node, 0, node->faceCount);
    } else {
      r = rendDrawObj(node, clip, 0, node->faceCount);
    }
  }
  if (r == REND_STOP) return 0;
  if (r == REND_SKIP_TREE) return 1;
  return objForAllVisibleChild(node, walkChildCB, &clip);
}

// The view test of the node's volume against the renderer's own frustum,
// kept on the node: the level is tested twice a view (its draw and its detail
// pass). The box and prism tests read only the frustum and the volume, so the
// kept answer stands while the frustum and the numbers read are the same.
int keptVolumeTest(const r3dCamera* camera, objINSTANCE* o) {
  if (!o->parent && o->faceCount <= 0) return 0;
  constexpr uint32_t kBox = 1, kPrism = 2;
  uint32_t kind = kBox;
  float key[10];
  size_t size = 6 * sizeof(float);
  if (g_rend.drv.type == REND_TYPE_PRISM && (o->flags & OBJ_HAS_PRISM)) {
    kind = kPrism;
    const BPRIZM& p = o->prism;
    for (int i = 0; i < 4; ++i) {
      key[2 * i] = p.c[i].x;
      key[2 * i + 1] = p.c[i].y;
    }
    key[8] = p.ymin;
    key[9] = p.ymax;
    size = 10 * sizeof(float);
  } else if (g_rend.drv.type == REND_TYPE_BOX || g_rend.drv.type == REND_TYPE_PRISM) {
    const BBOX& b = o->box;
    const float box[6] = {b.minx, b.miny, b.minz, b.maxx, b.maxy, b.maxz};
    std::memcpy(key, box, sizeof box);
  } else {
    return rendTestObjVolume(camera, &g_rend.frustum, o);
  }
  if (o->cullFrustum == g_rendFrustumNumber && o->cullKind == kind && std::memcmp(o->cullVolume, key, size) == 0)
    return o->cullAnswer;
  const int v = rendTestObjVolume(camera, &g_rend.frustum, o);
  o->cullFrustum = g_rendFrustumNumber;
  o->cullKind = kind;
  o->cullAnswer = v;
  std::memcpy(o->cullVolume, key, size);
  return v;
}

// Clip state of a scene object from the type of its current volume; volumes
// without a frustum test give 0, so that the walk tests every node.
int32_t instClip(const scnINSTANCE* inst, const r3dCamera* cam, const r3dFrustum* fr) {
  const scnBVOL& v = inst->curVol;
  switch (v.type) {
    case SCNV_BOX: return r3dFrustumTestBBox(cam, fr, &v.shape.box);
    case SCNV_PRISM: return r3dFrustumTestBPrizm(cam, fr, &v.shape.prism);
    case SCNV_SPHERE: return r3dCameraCullSphere(cam, fr, &v.centre, v.radius);
    case SCNV_OBOX: return r3dFrustumTestOBox(cam, fr, &v.shape.obox);
    default: return 0;
  }
}

// The light-map picture's pixel under (u, v), clamped to the picture.
float sampleBrightness(const pxaPICTURE* pic, float u, float v) {
  const int32_t w = static_cast<int32_t>(pic->header.width);
  const int32_t h = static_cast<int32_t>(pic->header.height);
  if (w <= 0 || h <= 0) return 0.0f;
  auto clampPixel = [](float f, int32_t size) {
    if (!(f >= 0.0f)) return 0;
    if (f >= static_cast<float>(size - 1)) return size - 1;
    return static_cast<int32_t>(f);
  };
  imPIXEL px{};
  pxaGetImPixel(pic, clampPixel(u * static_cast<float>(w), w), clampPixel(v * static_cast<float>(h), h), 0, &px);
  return (px.r + px.g + px.b) * 0.33333334f;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

int rendCullObj(objINSTANCE* object, int32_t* clip) {
  if (!g_rend.initialised || !g_rend.frameOpen || !g_rend.viewOpen) return REND_OUTSIDE;
  return rendCullObjCamera(g_rend.camera, &g_rend.frustum, object, clip, g_rend.layer);
}

int rendCullObjCamera(const r3dCamera* camera, const r3dFrustum* frustum, objINSTANCE* object, int32_t* clip,
                      int32_t layer) {
  if (!camera || !frustum || !object) return REND_OUTSIDE;
  if (object->flags & (OBJ_DISABLED | OBJ_NO_RENDER)) return REND_SKIP_TREE;
  if (object->flags & OBJ_CHILDREN_ONLY) return REND_OUTSIDE;
  if (layer >= 0 && (layer >= 32 || !(object->layerMask & (1u << layer)))) return REND_SKIP_TREE;
  if (g_rend.drv.objPreTest) {
    const int r = g_rend.drv.objPreTest(object, 0, object->faceCount);
    if (r) return r;
  }
  // The scene object as a whole has passed its distance and volume tests.
  if (object->owner) return REND_VISIBLE;
  const BBOX& b = object->box;
  const r3dV centre{(b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2, (b.minz + b.maxz) / 2};
  if (camera->farDist * camera->farDist < distSq(centre, cameraPos(camera))) return REND_OUTSIDE;
  if (clip && *clip == -1) return REND_VISIBLE;
  const int v =
      frustum == &g_rend.frustum ? keptVolumeTest(camera, object) : rendTestObjVolume(camera, frustum, object);
  if (clip) *clip = v;
  return v == 1 ? REND_SKIP_TREE : REND_VISIBLE;
}

int rendTestObjVolume(const r3dCamera* camera, const r3dFrustum* frustum, const objINSTANCE* object) {
  if (!object->parent && object->faceCount <= 0) return 0;
  switch (g_rend.drv.type) {
    case REND_TYPE_BOX: return r3dFrustumTestBBox(camera, frustum, &object->box);
    case REND_TYPE_PRISM:
      if (object->flags & OBJ_HAS_PRISM) return r3dFrustumTestBPrizm(camera, frustum, &object->prism);
      return r3dFrustumTestBBox(camera, frustum, &object->box);
    case REND_TYPE_SPHERE:
      return r3dCameraCullSphere(camera, frustum, &object->sphere.centre, object->sphere.radius) == 1 ? 1 : 0;
    default: return 0;
  }
}

void rendRenderObj(objINSTANCE* object, int32_t* clip) {
  int32_t own = 0;
  if (!clip) clip = &own;
  if (rendCullObj(object, clip)) return;
  if (!object->driverData) rendObjMarkChanged(object, 0xffffffffu);
  if (object->faceCount > 0) rendDrawObj(object, *clip, 0, object->faceCount);
}

int rendDrawObj(objINSTANCE* object, int32_t clip, int32_t first, int32_t count) {
  if (!object) return 0;
  if ((object->renderFlags & OBJ_RF_BLENDED) && !rendTestFlags(REND_F_DEFERRED)) {
    _rendDeferObj(object, 0, object->faceCount);
    return 1;
  }
  shdMarkReceiver(object);
  if (!object->driverData) rendObjMarkChanged(object, 0xffffffffu);
  rendUpdateObj(object);
  const rendDRIVER& d = g_rend.drv;
  if (d.objPreDraw) {
    const int r = d.objPreDraw(object, first, count);
    if (r) return r;
  }
  if (d.objDraw) {
    const int r = d.objDraw(object, clip, first, count);
    if (r) return r;
  }
  return d.objPostDraw ? d.objPostDraw(object, first, count) : 0;
}

int rendRenderTree(objINSTANCE* object, int32_t* clip) {
  if (!object) return 1;
  const int r = walkNode(object, clip ? *clip : 0);
  if (clip) *clip = object->clipState;
  return r;
}

int rendRenderInst(scnINSTANCE* object, const int32_t* clip) {
  if (!object || (object->flags & (SCNF_HIDDEN | SCNF_DISABLED)) || !object->tree) return 1;
  r3dCamera* cam = g_rend.camera;
  if (!cam) return 1;
  const r3dV eye = cameraPos(cam);
  if (!(object->flags & SCNF_NODISTCULL)) {
    const float factor = std::fmin(cam->viewportW * kPerWidth, cam->viewportH * kPerHeight);
    const r3dV at{object->placement.m[12], object->placement.m[13], object->placement.m[14]};
    if (object->cullDist * factor < std::sqrt(distSq(at, eye))) return 1;
  }
  object->flags |= SCNF_DRAWN;
  scnUpdate(object, SCND_CURVOL);
  int32_t state = clip ? *clip : instClip(object, cam, &g_rend.frustum);
  if (state == 1) return 1;
  if (object->preRenderCB) object->preRenderCB(object, cam, object->preRenderUser);
  scnUpdate(object, kInstUpdateParts);
  if (cam->farDist < std::sqrt(distSq(object->curVol.centre, eye))) return 1;
  rendBeginObjects();
  if (!g_rend.drv.instFilter || g_rend.drv.instFilter(object)) {
    object->tree->flags |= OBJ_DRAWN;
    rendUpdateObjTree(object->tree);
    rendRenderTree(object->tree, &state);
  }
  rendEndObjects();
  return 1;
}

int rendRenderStatic(scnSCENE* scene) {
  if (!scene || !scene->level) return 0;
  scene->level->flags |= OBJ_DRAWN;
  rendUpdateObjTree(scene->level);
  int32_t clip = 0;
  return rendRenderTree(scene->level, &clip);
}

int rendGetLightMapColor(const objINSTANCE* object, int32_t face, const r3dV* point, float* out) {
  static vekCFGKEPT kept{};  // asked many times a frame
  int32_t lightMaps = 1;
  if (vekCfgGetIntKept(&kept, VEKCFG_APP, "Video", "VIDEO_LightMaps", &lightMaps) && lightMaps == 0) return 0;
  if (!object || !point || !out || face < 0 || face >= object->faceCount || !object->faces) return 0;
  const objFACE& f = object->faces[face];
  if (f.vertexCount < 3 || !f.vertices || !f.textures || !f.roles || !f.uvs) return 0;
  // Light map 1 is the last texture of its role, as the role sort takes it;
  // its place in the face's texture list picks the coordinate index. Only
  // that role is looked for: the cars ask a few times a frame each.
  int32_t layer = -1;
  for (int32_t i = 0; i < f.layerCount; ++i)
    if (f.roles[i] == TXM_ROLE_LIGHT) layer = i;
  if (layer < 0 || layer >= f.infoCount) return 0;
  const txmTEXTURE* map = f.textures[layer];
  if (!map) return 0;
  // The source goes with its upload unless kept; a light map's kept copy
  // stays.
  const pxaPICTURE* pic = map->source ? map->source : map->copy;
  if (!pic) return 0;
  r3dV v[3];
  r2dV uv[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t vi = f.vertices[i];
    const int32_t ti = f.uvs[i * f.infoCount + layer];
    if (!object->vertices || vi >= object->vertexCount || !object->uvs || ti >= object->uvCount) return 0;
    v[i] = object->vertices[vi];
    uv[i] = object->uvs[ti];
  }
  const r3dV a{v[0].x - v[2].x, v[0].y - v[2].y, v[0].z - v[2].z};
  const r3dV b{v[1].x - v[2].x, v[1].y - v[2].y, v[1].z - v[2].z};
  const r3dV p{point->x - v[2].x, point->y - v[2].y, point->z - v[2].z};
  float s = 0, t = 0;
  r3dVDecompose(&a, &b, &p, &s, &t);
  const float r = 1.0f - s - t;
  *out = sampleBrightness(pic, s * uv[0].x + t * uv[1].x + r * uv[2].x, s * uv[0].y + t * uv[1].y + r * uv[2].y);
  return 1;
}
