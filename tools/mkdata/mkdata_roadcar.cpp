// The demo data module of the beach's road cars: the prototypes "Trailer",
// "Hammer" and "Btr" with the objects the road cars look for, their
// placements, the headlight zone, the two routes, the textures, the tuning
// sections and the channels and wheel shadow of the game database.
#include "gamelib/vekgdata.h"
#include "math/dynamics/r3ddyn.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_roadcar.h"
#include "tools/mkdata/demodata_sounds.h"
#include "tools/mkdata/mkdata_local.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kColourBody = 0xFF2060C0;
constexpr uint32_t kColourCarrier = 0xFF506030;
constexpr uint32_t kColourWheel = 0xFF181818;
// The trailer's textures: the base names its faces carry, then the ones the
// script's keys bind over them.
constexpr const char* kTrailerTextures[] = {
    RDCR_TEX_MASHINERIA,       RDCR_TEX_TRAILER,          RDCR_TEX_BOX,
    DEMO_ROADCAR_LIGHT_V,      RDCR_TEX_MASHINERIA "_01", RDCR_TEX_TRAILER "_01",
    RDCR_TEX_MASHINERIA "_02", RDCR_TEX_TRAILER "_02",    RDCR_TEX_BOX "_01",
    RDCR_TEX_BOX "_02"};
constexpr uint32_t kTrailerColours[] = {0xFF606060, 0xFFC03020, 0xFF806040, 0,          0xFF707070,
                                        0xFF2040C0, 0xFF505050, 0xFF20A040, 0xFF907050, 0xFFA0A0A0};
constexpr int32_t kTexMashineria = 0, kTexTrailer = 1, kTexBox = 2, kTexLight = 3;

struct Wheel {
  const char* name;
  float x, z;
};

// ---- internal functions ----------------------------------------------------

modOBJECT* model(modOBJECT* root, const char* kind, const std::vector<const char*>& textures) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, kind, root);
  if (!m || !addTextures(m, textures)) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;  // every prototype of a map carries it
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_ROADCAR_CLASS);
  return m;
}

// A wheel: a box around its node's origin, placed at (x, r, z); the steered
// kinds' wheels turned a quarter so that their Z is the axle, the carrier's
// left ones turned half round.
bool wheel(modOBJECT* m, const Wheel& w, int32_t id, float radius, float yaw) {
  const float t = radius * 0.4f;
  const BBOX b =
      yaw == 90.0f ? BBOX{-radius, -radius, -t, radius, radius, t} : BBOX{-t, -radius, -radius, t, radius, radius};
  modOBJECT* n = mkdata::makeMesh(mkdata::boxSpec(w.name, id, b, kColourWheel, {}), m);
  if (!n) return false;
  mkdata::place(n, {w.x, radius, w.z}, yaw);
  return true;
}

// A headlight facing +z at (x, y, z): a quad whose UVs cover the model's
// half of the light texture (v 0..0.5 or u 0.5..1).
bool headlight(modOBJECT* m, const char* name, int32_t id, const r3dV& at, bool alongV, int32_t texRef) {
  const float h = 0.06f;
  mkdata::MeshSpec s{name, id, {}, {}, {{0, 1, 2, 3}}, 0xFFFFFFFF, {{'BAS1', texRef}}};
  s.verts = {{at.x - h, at.y - h, at.z},
             {at.x + h, at.y - h, at.z},
             {at.x + h, at.y + h, at.z},
             {at.x - h, at.y + h, at.z}};
  if (alongV) s.uvs = {{0, 0.5f}, {1, 0.5f}, {1, 0}, {0, 0}};
  else s.uvs = {{0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}};
  return mkdata::makeMesh(s, m) != nullptr;
}

// A lorry with its trailer: cab and chassis "cube1", a cargo box, four
// wheels, two headlights with the lit half of their texture showing.
modOBJECT* makeTrailer(modOBJECT* root) {
  using namespace mkdata;
  std::vector<const char*> textures(std::begin(kTrailerTextures), std::end(kTrailerTextures));
  modOBJECT* m = model(root, RDCR_KIND_TRAILER, textures);
  if (!m) return nullptr;
  if (!makeMesh(
          boxSpec("cube1", 0, {-0.3f, 0.12f, -0.8f, 0.3f, 0.5f, 0.8f}, kColourBody, {{'BAS1', kTexMashineria}}),
          m) ||
      !makeMesh(boxSpec("Cab", 1, {-0.3f, 0.5f, 0.45f, 0.3f, 0.75f, 0.8f}, kColourBody, {{'BAS1', kTexTrailer}}),
                m) ||
      !makeMesh(boxSpec("Cargo", 2, {-0.28f, 0.5f, -0.78f, 0.28f, 0.9f, 0.4f}, kColourBody, {{'BAS1', kTexBox}}),
                m))
    return nullptr;
  const Wheel wheels[4] = {
      {"cube2", 0.3f, 0.55f}, {"cube5", -0.3f, 0.55f}, {"cube3", 0.3f, -0.55f}, {"cube4", -0.3f, -0.55f}};
  for (int32_t i = 0; i < 4; ++i)
    if (!wheel(m, wheels[i], 3 + i, 0.15f, 90.0f)) return nullptr;
  if (!headlight(m, "fara01_body", 7, {0.2f, 0.35f, 0.81f}, true, kTexLight) ||
      !headlight(m, "fara02_body", 8, {-0.2f, 0.35f, 0.81f}, true, kTexLight))
    return nullptr;
  return m;
}

// A jeep: its body "Box00", four wheels, headlights along u showing the dark half.
modOBJECT* makeHammer(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = model(root, RDCR_KIND_HAMMER, {DEMO_ROADCAR_LIGHT_U});
  if (!m || !makeMesh(boxSpec("Box00", 0, {-0.28f, 0.12f, -0.5f, 0.28f, 0.45f, 0.5f}, kColourBody, {}), m))
    return nullptr;
  const Wheel wheels[4] = {
      {"Box01", 0.28f, 0.32f}, {"Box02", -0.28f, 0.32f}, {"Box03", 0.28f, -0.32f}, {"Box04", -0.28f, -0.32f}};
  for (int32_t i = 0; i < 4; ++i)
    if (!wheel(m, wheels[i], 1 + i, 0.13f, 90.0f)) return nullptr;
  if (!headlight(m, "Fara01_body", 5, {0.18f, 0.32f, 0.51f}, false, 0) ||
      !headlight(m, "Fara02_body", 6, {-0.18f, 0.32f, 0.51f}, false, 0))
    return nullptr;
  return m;
}

// The armoured carrier: its hull "cube1", eight wheels (the first four on
// the left), the gun tower "Cylinder02_1" on top.
modOBJECT* makeBtr(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = model(root, RDCR_KIND_BTR, {});
  if (!m || !makeMesh(boxSpec("cube1", 0, {-0.32f, 0.12f, -0.75f, 0.32f, 0.5f, 0.75f}, kColourCarrier, {}), m))
    return nullptr;
  const Wheel wheels[8] = {{"cyl1_3", -0.32f, 0.55f}, {"cyl1_1", -0.32f, 0.18f}, {"cyl1_2", -0.32f, -0.18f},
                           {"cyl1", -0.32f, -0.55f},  {"cyl2", 0.32f, 0.55f},    {"cyl3", 0.32f, 0.18f},
                           {"cyl4", 0.32f, -0.18f},   {"cyl5", 0.32f, -0.55f}};
  for (int32_t i = 0; i < 8; ++i)
    if (!wheel(m, wheels[i], 1 + i, 0.13f, i < 4 ? 180.0f : 0.0f)) return nullptr;
  modOBJECT* tower =
      makeMesh(boxSpec("Cylinder02_1", 9, {-0.15f, 0.0f, -0.4f, 0.15f, 0.15f, 0.15f}, kColourCarrier, {}), m);
  if (!tower) return nullptr;
  place(tower, {0.0f, 0.5f, 0.0f}, 0.0f);
  return m;
}

modOBJECT* placeInstance(modOBJECT* level, const char* name, const char* proto, const r3dV& at, float yaw) {
  modOBJECT* n = mkdata::named(MOD_INSTANCE, name, level);
  if (!n) return nullptr;
  mkdata::place(n, at, yaw);
  std::strncpy(reinterpret_cast<modINSTANCE*>(n)->name1, proto, MOD_TEXT_MAX - 1);
  return n;
}

// A route: straight from (x0, z0) to (x1, z1) on the ground plane at height
// DEMO_ROADCAR_Y, a key a second, flat and unsteered but for a gentle swerve
// in the middle; the last key twice (playback never blends toward a track's
// last key).
bool writeRoute(const std::string& dir, const char* way, float x0, float z0, float x1, float z1, float time) {
  const int32_t keys = static_cast<int32_t>(time) + 1;
  const float length = std::hypot(x1 - x0, z1 - z0);
  const float dx = (x1 - x0) / length, dz = (z1 - z0) / length;
  std::vector<float> times, values;
  for (int32_t i = 0; i <= keys; ++i) {
    const int32_t at = i < keys ? i : keys - 1;
    const float f = static_cast<float>(at) / time;
    const float steer = (at == keys / 2 - 1) ? 0.3f : (at == keys / 2 + 1) ? -0.3f : 0.0f;
    times.push_back(static_cast<float>(at));
    const float v[RDCR_CHANNELS] = {
        x0 + (x1 - x0) * f, DEMO_ROADCAR_Y, z0 + (z1 - z0) * f, dx, 0.0f, dz, steer, 0.0f};
    values.insert(values.end(), v, v + RDCR_CHANNELS);
  }
  char name[128];
  std::snprintf(name, sizeof name, RDCR_TRACK_FILE, DEMO_LEVEL_MODEL, way);
  const std::string path = mkdata::join(dir, name);
  return prfTrackSave(path.c_str(), RDCR_TRACK_NAME, RDCR_CHANNELS, keys + 1, times.data(), values.data(), time) ==
             1 ||
         mkdata::fail("cannot write " + path);
}

template <size_t N>
bool writeTuning(const std::string& dir, const std::string& section, const demoTUNING_KEY (&keys)[N]) {
  return mkdata::writeSliderSection(dir, section.c_str(), keys, N, 10000, "");
}

// The light textures: the lit half bright.
mkdata::Paint lightPaint(bool alongV) {
  return [alongV](float u, float v) {
    const bool lit = alongV ? v < 0.5f : u < 0.5f;
    return mkdata::flatPaint(lit ? DEMO_ROADCAR_LIT : DEMO_ROADCAR_DARK)(u, v);
  };
}

// The game database: the two channels and the wheel shadow's texture (its
// picture the bursts' module writes), asked for at start-up.
bool addMainNodes(const std::string& out, modOBJECT* root) {
  using namespace mkdata;
  const struct {
    const char* name;
    std::vector<const char*> sounds;  // state 0: engine; 1: horn
  } channels[] = {{RDCR_CHANNEL, {DEMO_SOUND_MOTOR_DRIVE, DEMO_SOUND_CONTROL}},
                  {RDCR_CHANNEL_SLOW, {DEMO_SOUND_MOTOR_DRIVE}}};
  for (const auto& c : channels) {
    modOBJECT* ch = named(MOD_SNDCHANNEL, c.name, root);
    if (!ch) return false;
    auto* s = reinterpret_cast<modSNDCHANNEL*>(ch);
    vekStrCopy(s->name, MOD_TEXT_MAX, c.name);
    s->valueA = 20.0f;  // farthest heard
    s->valueB = 2.0f;   // full loudness within
    for (const char* sound : c.sounds)
      if (!named(MOD_SOUND, sound, ch)) return false;
  }
  modOBJECT* node = modCreate(MOD_GLBTEXTURE);
  if (!node) return false;
  modSetName(node, RDCR_TEX_WHEEL_SHADOW);
  modAttach(node, root);
  const std::string file = join(join(out, DEMO_TEXTURE_DIR), RDCR_TEX_WHEEL_SHADOW) + ".pxa";
  return (reinterpret_cast<modGLBTEXTURE*>(node)->picture = pxaLoadPicture(file.c_str())) != nullptr;
}

}  // namespace

// ---- public functions ------------------------------------------------------

namespace mkdata {

bool addRoadcars(modOBJECT* root) {
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  if (!level || !makeTrailer(root) || !makeHammer(root) || !makeBtr(root)) return false;
  const r3dV start{-DEMO_ROADCAR_HALF, 0.0f, DEMO_ROADCAR_FORW_Z};
  modOBJECT* trailer = placeInstance(level, DEMO_ROADCAR_TRAILER, RDCR_KIND_TRAILER, start, 90.0f);
  if (!trailer || !placeInstance(level, DEMO_ROADCAR_HAMMER, RDCR_KIND_HAMMER, start, 90.0f) ||
      !placeInstance(level, DEMO_ROADCAR_BTR, RDCR_KIND_BTR, start, 90.0f))
    return false;
  const std::string keys = "Section Keys \"" RDCR_MODEL_SECTION "\"\n  " RDCR_MODEL_KEY_BODY " (Int) = " +
                           std::to_string(DEMO_ROADCAR_BODY) +
                           "\n  " RDCR_MODEL_KEY_BOX " (Int) = " + std::to_string(DEMO_ROADCAR_BOX) + "\nEnd\n";
  if (!makeScript("TrailerModel", keys, trailer)) return false;
  modOBJECT* zone = named(MOD_VOLUME, DEMO_ROADCAR_ZONE, level);
  if (!zone) return false;
  zone->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(zone);
  v->type = MOD_VOL_BOX;
  const float* b = DEMO_ROADCAR_ZONE_BOX;
  v->box = BBOX{b[0], b[1], b[2], b[3], b[4], b[5]};
  return true;
}

bool writeRoadcars(const std::string& out) {
  const std::string profiles = join(out, DEMO_PROFILES_DIR);
  const std::string textures = join(out, DEMO_TEXTURE_DIR);
  const std::string settings = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(profiles) || !makeFolder(textures) || !makeFolder(settings)) return false;
  if (!writeRoute(profiles, RDCR_FORWARD, -DEMO_ROADCAR_HALF, DEMO_ROADCAR_FORW_Z, DEMO_ROADCAR_HALF,
                  DEMO_ROADCAR_FORW_Z, DEMO_ROADCAR_TIME) ||
      !writeRoute(profiles, RDCR_BACK, DEMO_ROADCAR_CROSS_X, DEMO_ROADCAR_CROSS_Z0, DEMO_ROADCAR_CROSS_X,
                  DEMO_ROADCAR_CROSS_Z1, DEMO_ROADCAR_CROSS_TIME))
    return false;
  for (size_t i = 0; i < std::size(kTrailerTextures); ++i)
    if (static_cast<int32_t>(i) != kTexLight &&
        !writePicture(textures, kTrailerTextures[i],
                      makePicture(PXA_FMT_ARGB8888, 8, flatPaint(kTrailerColours[i]))))
      return false;
  if (!writePicture(textures, DEMO_ROADCAR_LIGHT_V, makePicture(PXA_FMT_ARGB8888, 8, lightPaint(true))) ||
      !writePicture(textures, DEMO_ROADCAR_LIGHT_U, makePicture(PXA_FMT_ARGB8888, 8, lightPaint(false))))
    return false;
  if (!writeTuning(settings, std::string("rdc_") + DEMO_LEVEL_MODEL, DEMO_ROADCAR_LEVEL) ||
      !writeTuning(settings, RDCR_SECTION, DEMO_ROADCAR))
    return false;
  const std::string mainPath = join(join(out, DEMO_MODEL_DIR), DEMO_MAIN_DB);
  modOBJECT* main = modbLoadPath(mainPath.c_str());
  if (!main) return fail("cannot read " + mainPath);
  const bool ok = addMainNodes(out, main) && writeQV(mainPath, main);
  modDestroy(main);
  return ok || fail("cannot add the road cars' nodes to " + mainPath);
}

}  // namespace mkdata
