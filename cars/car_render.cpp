// What the car draw adds to the plain scene-object draw: the tree of the
// detail level chosen for the camera placed where the car is, a directional
// car light around it that follows the car's light level, environment-map
// colours by class that fade with distance, an environment texture transform
// that rolls with the car's motion, the dirt layer blended over the body, and
// the blob shadow under the cars of local players.
// Depends on the renderer front end (lights, the object draw, the driver
// table), the 3D driver (the stage-1 transform, the two-texture blend draw),
// the shadow sources, the scene and the settings; the tuning and the effects
// of the cars module.
#include "cars/car_local.h"

#include "core/framework/vekcfg.h"
#include "engine/d3d8/d3d8.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/shd/shd.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

// The shadow texture's turn against the car's heading, by car type.
constexpr float kShadowAngle[CAR_TYPE_COUNT] = {90.0f, 90.0f, 90.0f};
// A blob shadow darkens by its texture alone.
constexpr uint32_t kShadowColour = 0xFFFFFFFFu;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr uint32_t kGreyStep = 0x010101u;
constexpr uint32_t kAllChanged = 0xFFFFFFFFu;
constexpr float kFullByte = 255.0f;
constexpr float kTinyRange = 1e-6f;
// Degrees of environment roll per unit the car moves along its length.
constexpr float kEnvRollRate = 20.0f;
// The dirt pass draws the body with every colour channel full.
constexpr uint32_t kDirtBodyColour = 0xFFFFFFFFu;

// The intensity record all cars share; refilled before each tree is drawn.
carENV_INTENSITY g_intensity{};
// The car whose dirt layer the swapped object draw is drawing.
const carRENDER_STATE* g_dirtOf = nullptr;
// The light's direction for the angles it was made from.
struct LightDirection {
  bool made;
  float azimuth, elevation;
  r3dV direction;
};
LightDirection g_light{};
// The video switches read every frame, kept by the store's change count.
vekCFGKEPT g_shadowSwitch{}, g_lightSwitch{}, g_envMapSwitch{}, g_dirtSwitch{};

// ---- internal functions ----------------------------------------------------

bool videoOn(vekCFGKEPT* kept, const char* key) {
  int32_t v = 0;
  return vekCfgGetIntKept(kept, VEKCFG_APP, "Video", key, &v) && v != 0;
}

int32_t typeIndex(const carCAR_DATA* car) {
  return car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : carTYPE_OVERKILL;
}

scnINSTANCE* treeOf(carCAR_DATA* car, int32_t level) {
  return level < 0 ? car->gameObject : level < CAR_LOD_COUNT ? car->lodInst[level] : nullptr;
}

// The level of this camera's viewport, or the car's smallest without one.
int32_t levelFor(const gmCAMERA* camera, const carCAR_DATA* car) {
  if (!camera || camera->index < 0 || camera->index >= CAR_MAX_CAMERAS) return car->lod;
  return car->lodPerCamera[camera->index];
}

// 1 up to the first switch distance, 0 beyond the second, linear between.
float distanceFade(const gmCAMERA* camera, const carCAR_DATA* car) {
  const float* m = camera->camera.matrix.m;
  const r3dV& p = car->body.position;
  const float dx = m[12] - p.x, dy = m[13] - p.y, dz = m[14] - p.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float d1 = carGetRenderParams()->lodDist[0], d2 = carGetRenderParams()->lodDist[1];
  if (d < d1) return 1.0f;
  if (d > d2 || d2 - d1 < kTinyRange) return 0.0f;
  return 1.0f - (d - d1) / (d2 - d1);
}

// Rounded into 0..255.
uint32_t roundByte(float v) {
  if (!(v > 0.0f)) return 0;
  const float r = std::floor(v + 0.5f);
  return r >= kFullByte ? 255u : static_cast<uint32_t>(r);
}

// Truncated into 0..255.
uint32_t truncByte(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= kFullByte ? 255u : static_cast<uint32_t>(v);
}

// The "CarEnvMap" bytes times c.
void fillIntensity(float c, carENV_INTENSITY* out) {
  const carRENDER_PARAMS* p = carGetRenderParams();
  out->colour[CAR_ENV_BODY - 1] = truncByte(p->envMapBody * c) << 24 | kWhite;
  out->colour[CAR_ENV_GRE1 - 1] = truncByte(p->envMapGRE1 * c) << 24 | kWhite;
  out->colour[CAR_ENV_GRE2 - 1] = truncByte(p->envMapGRE2 * c) << 24 | kWhite;
  out->colour[CAR_ENV_UPGRADES - 1] = truncByte(p->envMapUpgrades * c) * 0x01010101u;
}

// World Z turned about Y by the azimuth, then toward world up by the elevation.
r3dV turnedLight(float azimuth, float elevation) {
  const r3dV z = {0.0f, 0.0f, 1.0f}, up = {0.0f, 1.0f, 0.0f};
  r3dM turn;
  r3dMSetRotY(&turn, azimuth);
  r3dV across;
  r3dMTransformDir(&z, &across, &turn);
  r3dV dir = across;
  r3dVRotateToward(&across, &up, elevation, &dir);
  r3dVNormalize(&dir);
  return dir;
}

// The light's direction, made again only when the tuning's angles change:
// every car asks for it at every draw.
r3dV lightDirection(const carRENDER_PARAMS* p) {
  if (!g_light.made || std::memcmp(&g_light.azimuth, &p->angleAzimuth, sizeof(float)) != 0 ||
      std::memcmp(&g_light.elevation, &p->angleElevation, sizeof(float)) != 0) {
    g_light.azimuth = p->angleAzimuth;
    g_light.elevation = p->angleElevation;
    g_light.direction = turnedLight(p->angleAzimuth, p->angleElevation);
    g_light.made = true;
  }
  return g_light.direction;
}

// A body of the environment class of car bodies, drawn with its environment layer.
void markBody(objINSTANCE* body) {
  body->exFlags = (body->exFlags & ~CAR_ENV_CLASS_MASK) | static_cast<uint32_t>(CAR_ENV_BODY);
  body->flags |= CAR_ENV_OBJECT;
  body->renderFlags |= CAR_ENV_RENDER;
  rendObjMarkChanged(body, kAllChanged);
}

static_assert(sizeof(carRENDER_STATE::envColours[0]) == sizeof(carENV_INTENSITY));

// `every`: each node is marked changed; otherwise the colours are those given
// last time to this tree, and a node still showing its colour keeps it (an
// unmarked write, as the dirt pass makes, leaves another colour behind).
struct EnvPass {
  const carENV_INTENSITY* intensity;
  bool every;
};

// Hidden nodes too: the upgrade parts of the other levels wait hidden.
int applyEnv(objINSTANCE* node, void* user) {
  const auto* pass = static_cast<const EnvPass*>(user);
  if (node->flags & CAR_ENV_OBJECT) {
    const uint32_t envClass = node->exFlags & CAR_ENV_CLASS_MASK;
    if (envClass >= 1 && envClass <= static_cast<uint32_t>(CAR_ENV_CLASSES)) {
      const uint32_t colour = pass->intensity->colour[envClass - 1];
      if (pass->every || node->color != colour) {
        node->color = colour;
        rendObjMarkChanged(node, REND_CHANGE_COLOR);
      }
    }
  }
  objForAllChild(node, applyEnv, user);
  return 1;
}

gfx8Matrix toGfx(const r3dM& m) {
  gfx8Matrix g;
  static_assert(sizeof g.m == sizeof m.m);
  std::memcpy(g.m, m.m, sizeof g.m);
  return g;
}

// The environment map's coordinates turned with the car's heading and
// rolled by how far it moved along its length since the last draw.
void rollEnvironment(carCAR_DATA* car) {
  scnINSTANCE* own = car->gameObject;
  const r3dV at = car->body.position, was = car->render.previousPosition;
  const r3dV moved = {at.x - was.x, at.y - was.y, at.z - was.z};
  r3dV z;
  r3dMGetZAxis(&own->placement, &z);
  r3dVNormalize(&z);
  car->render.envRoll -= r3dVDot(&moved, &z) * kEnvRollRate;
  const r3dV worldX = {1.0f, 0.0f, 0.0f};
  car->render.envHeading = r3dVAngleXZ(&worldX, &z);
  r3dM heading, roll, m;
  r3dMSetRotY(&heading, car->render.envHeading);
  r3dMSetRotX(&roll, car->render.envRoll);
  r3dMMultiply(&heading, &roll, &m);
  car->render.previousPosition = at;
  const gfx8Matrix g = toGfx(m);
  d3d8rSetTransform(GFX8_TS_TEXTURE1, &g);
}

// The object draw while the dirt pass runs: the skin's faces once more, the
// two dirt textures blended by the stored weight, then those of skin B.
int drawDirt(objINSTANCE* body, int32_t, int32_t, int32_t) {
  const carRENDER_STATE* r = g_dirtOf;
  if (!r) return 0;
  const float weight = static_cast<float>(r->dirtBlend) / kFullByte;
  d3d8rDrawObjTexBlend(body, r->dirtSkinA, r->dirtA[0], r->dirtA[1], weight);
  if (r->dirtB[0] && r->dirtSkinB) d3d8rDrawObjTexBlend(body, r->dirtSkinB, r->dirtB[0], r->dirtB[1], weight);
  return 0;
}

}  // namespace

// ---- public functions of the module ----------------------------------------

void carApplyEnvClasses(objINSTANCE* tree, const carENV_INTENSITY* intensity) {
  EnvPass pass{intensity, true};
  if (tree && intensity) applyEnv(tree, &pass);
}

int32_t carRenderInitChar(carCAR_DATA* car) {
  car->render = carRENDER_STATE{};
  fillIntensity(1.0f, &g_intensity);
  for (int32_t level = -1; level < CAR_LOD_COUNT; ++level) {
    scnINSTANCE* object = treeOf(car, level);
    if (!object || !object->tree) continue;
    objINSTANCE* body = carFindBody(object->tree);
    car->render.bodies[level + 1] = body;
    // The lower levels' bodies keep no environment layer.
    if (body && level <= 0) markBody(body);
    carApplyEnvClasses(object->tree, &g_intensity);
  }
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) car->render.shadowTextures[t] = txmFind(CAR_SHADOW_TEXTURES[t]);
  return 1;
}

void carRenderShadow(carCAR_DATA* car) {
  scnINSTANCE* object = car->gameObject;
  if (!object || !videoOn(&g_shadowSwitch, "VIDEO_CarShadow") || !carIsLocalPlayer(car)) return;
  scnUpdate(object, SCND_MATRICES);
  r3dV pos, x, z;
  r3dMGetPos(&object->placement, &pos);
  r3dMGetXAxis(&object->placement, &x);
  r3dMGetZAxis(&object->placement, &z);
  const r3dV up = {0.0f, 1.0f, 0.0f}, worldX = {1.0f, 0.0f, 0.0f};
  r3dV across;
  r3dVCross(&up, &x, &across);
  car->render.shadowHeading = r3dVAngleXZ(&worldX, &across);
  const int32_t type = typeIndex(car);
  // Turned about the texture's middle.
  r3dM m;
  r3dMSetRotZ(&m, kShadowAngle[type] - car->render.shadowHeading);
  r3dMTranslate(&m, 0.5f, 0.5f, 0.0f, R3D_GLOBAL);
  r3dMTranslate(&m, -0.5f, -0.5f, 0.0f, R3D_LOCAL);
  const carRENDER_PARAMS* p = carGetRenderParams();
  r3dVNormalize(&z);
  const r3dV at = {pos.x + z.x * p->shadowShift[type], pos.y + z.y * p->shadowShift[type],
                   pos.z + z.z * p->shadowShift[type]};
  shdAddSource(nullptr, &at, p->shadowSize[type], kShadowColour, SHD_KIND_OWN, 0, car->render.shadowTextures[type],
               &m);
}

void carRenderLight(gmCAMERA* camera, carCAR_DATA* car, int32_t level, int32_t on) {
  if (on && (level > 0 || !videoOn(&g_lightSwitch, "VIDEO_Light"))) on = 0;
  if (on) {
    const carRENDER_PARAMS* p = carGetRenderParams();
    const float light = car->lightLevel;
    float ambient = static_cast<float>(p->ambientI) * light;
    float direct = static_cast<float>(p->directI) * light;
    // Far away the car fades into the level's own flat light.
    if (level == 0 && camera) {
      const float u = distanceFade(camera, car);
      ambient = kFullByte + u * (ambient - kFullByte);
      direct *= u;
    }
    rendSetAmbient(kOpaque | roundByte(ambient) * kGreyStep);
    rendLIGHT sun{};
    sun.type = REND_LIGHT_DIRECTIONAL;
    sun.diffuse = kOpaque | roundByte(direct) * kGreyStep;
    sun.direction = lightDirection(p);
    rendSetLight(0, &sun);
  }
  rendEnableLight(0, on);
  rendEnableLight(-1, on);
}

void carRenderEnvLevel(gmCAMERA* camera, carCAR_DATA* car, scnINSTANCE* tree, int32_t level) {
  if (!tree || !videoOn(&g_envMapSwitch, "VIDEO_EnvMap") || level > 0) return;
  float c = car->lightLevel;
  if (level == 0 && camera) c *= distanceFade(camera, car);
  fillIntensity(c, &g_intensity);
  const int32_t slot = level + 1;
  if (slot < 0 || !tree->tree) {
    carApplyEnvClasses(tree->tree, &g_intensity);
    return;
  }
  carRENDER_STATE& r = car->render;
  EnvPass pass{&g_intensity, r.envTree[slot] != tree->tree || std::memcmp(r.envColours[slot], g_intensity.colour,
                                                                          sizeof g_intensity.colour) != 0};
  applyEnv(tree->tree, &pass);
  r.envTree[slot] = tree->tree;
  std::memcpy(r.envColours[slot], g_intensity.colour, sizeof g_intensity.colour);
}

void carRenderBlendDirt(carCAR_DATA* car, txmTEXTURE* skinA, txmTEXTURE* a0, txmTEXTURE* a1, txmTEXTURE* skinB,
                        txmTEXTURE* b0, txmTEXTURE* b1, float blend) {
  if (!car || !skinA || !a0 || !a1) return;
  // The weight of the first of the pair, as the driver's texture factor takes it.
  const auto byte = static_cast<uint8_t>(255u - (truncByte(blend * kFullByte) & 0xFFu));
  carRENDER_STATE& r = car->render;
  if (r.dirtBlend == byte && r.dirtSkinA == skinA && r.dirtA[0] == a0 && r.dirtA[1] == a1 &&
      r.dirtSkinB == skinB && r.dirtB[0] == b0 && r.dirtB[1] == b1)
    return;
  r.dirtBlend = byte;
  r.dirtSkinA = skinA;
  r.dirtA[0] = a0;
  r.dirtA[1] = a1;
  r.dirtSkinB = skinB;
  r.dirtB[0] = b0;
  r.dirtB[1] = b1;
  r.dirtChanged = 1;
}

void carRenderDirt(gmCAMERA* camera, carCAR_DATA* car) {
  if (!car->gameObject || !videoOn(&g_dirtSwitch, CAR_SFX_DIRT_SWITCH)) return;
  if (!car->render.dirtA[0] || !car->render.dirtA[1]) return;
  // The tree drawn for this camera must have passed the renderer's distance
  // cull this frame: the own object or the detail level standing in for it.
  const int32_t level = levelFor(camera, car);
  if (level < -1 || level >= CAR_LOD_COUNT) return;
  const scnINSTANCE* tree = treeOf(car, level);
  if (!tree || !(tree->flags & SCNF_DRAWN)) return;
  objINSTANCE* body = car->render.bodies[level + 1];
  if (!body) return;
  body->color = kDirtBodyColour;
  rendDRIVER saved{};
  rendGetDriver(&saved);
  g_dirtOf = &car->render;
  rendSetObjDrawCB(drawDirt);
  int32_t clip = 0;
  rendRenderObj(body, &clip);
  rendSetDriver(&saved);
  g_dirtOf = nullptr;
}

void carRender(gmCAMERA* camera, carCAR_DATA* car) {
  scnINSTANCE* own = car->gameObject;
  // A hidden car is hidden at every level.
  if (!own || (own->flags & (SCNF_HIDDEN | SCNF_DISABLED))) return;
  const int32_t level = levelFor(camera, car);
  scnINSTANCE* tree = treeOf(car, level);
  if (!tree) return;
  carSFXDraw(car, camera);
  const bool rolled = videoOn(&g_envMapSwitch, "VIDEO_EnvMap");
  if (rolled) rollEnvironment(car);
  if (tree != own) scnSetMatrix(tree, &own->placement, R3D_SET);
  carAnimateParts(car, level);
  carRenderEnvLevel(camera, car, tree, level);
  carRenderLight(camera, car, level, 1);
  rendRenderInst(tree, nullptr);
  carAntennaDraw(car, camera ? &camera->camera : nullptr);
  carRenderLight(camera, car, level, 0);
  if (rolled) d3d8rSetTransform(GFX8_TS_TEXTURE1, nullptr);
  carRenderDirt(camera, car);
}
