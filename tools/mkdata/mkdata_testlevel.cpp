// The flat test level of the cars: ground, a ramp, a wall, a sand patch, a
// water pool and the car markers, at the toy car's scale, with the car's
// prototypes copied in so that the level alone makes its cars. Meshes are in
// world coordinates, as the beach's; the per-face collision file is made
// from the level in memory. It is also the demo race map: the checkpoints
// and gates of a loop around the wall, the arrows' posts and the scene
// scripts of the start and the finish.
#include "core/framework/vek.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace mkdata;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr uint32_t kColourGround = DEMO_COLOUR_RAMP;
const std::vector<Layer> kSand = {{'BAS1', 0}}, kConcrete = {{'BAS1', 1}}, kRock = {{'BAS1', 2}},
                         kSea = {{'BAS1', 3}};

// The loop, driven from the start line: each checkpoint, then its gates.
const std::vector<demoRACE_POINT> kLoop = {
    {"cp_1", 0, -4.5f},      {"cp_1_1", 2.5f, -1}, {"cp_1_2", 2.5f, 5},      {"cp_2", 9.5f, 6},
    {"cp_2_1", 9.5f, 10.5f}, {"cp_3", 0, 10.5f},   {"cp_3_1", -9.5f, 10.5f}, {"cp_3_2", -10, 5},
    {"cp_4", -10, -8},       {"cp_4_1", -9, -10},  {"cp_4_2", 0, -10},       {"cp_4_3", 0, -7.5f},
};
// Each checkpoint's post stands off the road, beside its marker.
const r2dV kPostShift[DEMO_RACE_CHECKPOINTS] = {{-2, 0}, {1.8f, 0}, {0, 1.2f}, {-1.7f, 0}};
constexpr float kPostHalf = 0.05f, kPostHeight = 0.4f;

// The countdown: held until the race is ready, then the camera on the
// player's car, which takes the player's controls, and three, two, one, go.
std::string countdownScript() {
  char text[256];
  std::snprintf(text, sizeof text,
                "0 Block GMP_INIT\n"
                "0 CameraFollow $Active\n"
                "0 SetFocus $Active\n"
                "%g Show3\n%g Show2\n%g Show1\n%g StartRace\n",
                double(DEMO_COUNTDOWN_START), double(DEMO_COUNTDOWN_START + 1), double(DEMO_COUNTDOWN_START + 2),
                double(DEMO_COUNTDOWN_RACE));
  return text;
}

// The scene scripts: the entries, a restart (the race is set up already), the
// finish table and the championship's last win.
bool addSceneScripts(modOBJECT* level) {
  const std::string countdown = countdownScript();
  const std::string again = countdown.substr(countdown.find('\n') + 1);
  char finish[128];
  std::snprintf(finish, sizeof finish, "0 ShowTable\n%g CloseMap\n", double(DEMO_FINISH_CLOSE));
  char win[160];
  std::snprintf(win, sizeof win, "0 ShowWin\n3 HideWin\n3 ShowTable\n%g CloseMap\n",
                double(3 + DEMO_FINISH_CLOSE));
  const std::pair<const char*, std::string> scripts[] = {
      {DEMO_SCRIPT_RACE_ENTRY, countdown}, {GM_DEFAULT_ENTRY, countdown},     {GM_SCRIPT_RACE_AGAIN, again},
      {GM_SCRIPT_LEVEL_FINISH, finish},    {GM_SCRIPT_CHAMPIONSHIP_WIN, win},
  };
  for (const auto& [name, text] : scripts) {
    modOBJECT* node = makeScript(name, text, level);
    if (!node) return false;
    node->exState |= DROVAK_SCENE_SCRIPT_STATE | MOD_SCRI_STX_NOCOMPILE;
  }
  return true;
}

// The checkpoint folder: each checkpoint marker below it, each gate marker
// below its checkpoint's, at the ground's height.
bool addCheckpoints(modOBJECT* level) {
  modOBJECT* folder = named(MOD_FOLDER, DEMO_RACE_FOLDER, level);
  if (!folder || !modAddKey(folder, "width", DEMO_RACE_WIDTH) || !modAddKey(folder, "height", DEMO_RACE_HEIGHT) ||
      !modAddKey(folder, "expand", DEMO_RACE_EXPAND))
    return false;
  modOBJECT* checkpoint = nullptr;
  for (const demoRACE_POINT& p : kLoop) {
    const bool isGate = std::strchr(p.name + 3, '_') != nullptr;
    modOBJECT* m = named(MOD_MARKER, p.name, isGate ? checkpoint : folder);
    if (!m) return false;
    place(m, {p.x, 0, p.z}, 0);
    if (!isGate) checkpoint = m;
  }
  return true;
}

// The arrows' posts: thin boxes that the cars pass through.
bool addPosts(modOBJECT* level) {
  int32_t n = 0;
  for (const demoRACE_POINT& p : kLoop) {
    if (std::strchr(p.name + 3, '_')) continue;
    if (n >= DEMO_RACE_CHECKPOINTS) return false;  // a post for each checkpoint
    const float x = p.x + kPostShift[n].x, z = p.z + kPostShift[n].y;
    const BBOX box{x - kPostHalf, 0, z - kPostHalf, x + kPostHalf, kPostHeight, z + kPostHalf};
    const std::string name = demoRacePostName(n + 1);
    if (!makeMesh(boxSpec(name.c_str(), DEMO_RACE_ID_POST + n, box, DEMO_COLOUR_PAINT, kConcrete), level))
      return false;
    ++n;
  }
  return true;
}

bool isTile(int32_t x, int32_t z, float tx, float tz) {
  const float x0 = -DEMO_TEST_HALF + float(x) * DEMO_TEST_TILE, z0 = -DEMO_TEST_HALF + float(z) * DEMO_TEST_TILE;
  return x0 == tx && z0 == tz;
}

// The ground's tiles seen from above, all but the sand's and the pool's.
MeshSpec groundSpec() {
  MeshSpec s{DEMO_TEST_GROUND, DEMO_TEST_ID_GROUND, {}, {}, {}, kColourGround, kConcrete};
  const int32_t n = DEMO_TEST_TILES;
  for (int32_t z = 0; z <= n; ++z)
    for (int32_t x = 0; x <= n; ++x) {
      s.verts.push_back(
          {-DEMO_TEST_HALF + float(x) * DEMO_TEST_TILE, 0, -DEMO_TEST_HALF + float(z) * DEMO_TEST_TILE});
      s.uvs.push_back({float(x), float(z)});
    }
  const auto row = static_cast<uint32_t>(n + 1);
  for (int32_t z = 0; z < n; ++z)
    for (int32_t x = 0; x < n; ++x) {
      if (isTile(x, z, DEMO_TEST_SAND_X, DEMO_TEST_SAND_Z) || isTile(x, z, DEMO_TEST_POOL_X, DEMO_TEST_POOL_Z))
        continue;
      const auto a = static_cast<uint32_t>(z) * row + static_cast<uint32_t>(x);
      s.faces.push_back({a, a + row, a + row + 1, a + 1});  // counter-clockwise seen from +y
    }
  return s;
}

MeshSpec tileSpec(const char* name, int32_t id, float x0, float z0, float y, const std::vector<Layer>& layers) {
  const float x1 = x0 + DEMO_TEST_TILE, z1 = z0 + DEMO_TEST_TILE;
  const r3dV q[4] = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
  return quadSpec(name, id, q, 2, kColourGround, layers);
}

// The pool's basin: a floor inset 1 m, sloping sides up to the ground.
MeshSpec poolSpec() {
  MeshSpec s{DEMO_TEST_POOL, DEMO_TEST_ID_POOL, {}, {}, {}, DEMO_COLOUR_SEA, kSand};
  const float x0 = DEMO_TEST_POOL_X, z0 = DEMO_TEST_POOL_Z, x1 = x0 + DEMO_TEST_TILE, z1 = z0 + DEMO_TEST_TILE;
  const float d = -DEMO_TEST_POOL_DEPTH;
  const r3dV outer[4] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
  const r3dV inner[4] = {{x0 + 1, d, z0 + 1}, {x0 + 1, d, z1 - 1}, {x1 - 1, d, z1 - 1}, {x1 - 1, d, z0 + 1}};
  for (const r3dV& v : outer) s.verts.push_back(v);
  for (const r3dV& v : inner) s.verts.push_back(v);
  for (const r3dV& v : s.verts) s.uvs.push_back({(v.x - x0) / DEMO_TEST_TILE, (v.z - z0) / DEMO_TEST_TILE});
  s.faces.push_back({4, 5, 6, 7});
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t n = (k + 1) % 4;
    s.faces.push_back({k, n, 4 + n, 4 + k});
  }
  return s;
}

// The sand's material: the surface flags as its first argument.
bool addSandMaterial(modOBJECT* level) {
  modOBJECT* m = named(MOD_MAT_SHADER, DEMO_TEST_SAND, level);
  if (!m) return false;
  m->id = DEMO_TEST_SAND_MATERIAL;
  auto* s = reinterpret_cast<modMATSHADER*>(m);
  s->code = DEMO_TEST_SURFACE_CODE;
  s->argCount = 1;
  s->args = static_cast<modSHADERARG*>(vekCalloc(1, sizeof(modSHADERARG)));
  if (!s->args) return false;
  s->args[0].value = DEMO_TEST_SAND_FLAGS;
  return true;
}

modOBJECT* makeTestLevel(modOBJECT* root) {
  modOBJECT* lv = named(MOD_MODEL, DEMO_TEST_MODEL, root);
  if (!lv) return nullptr;
  lv->exState = 0x01;
  if (!addTextures(lv, {DEMO_TEX_SAND, DEMO_TEX_CONCRETE, DEMO_TEX_ROCK, DEMO_TEX_SEA}) || !addSandMaterial(lv))
    return nullptr;
  modOBJECT* ground = makeMesh(groundSpec(), lv);
  if (!ground) return nullptr;
  MeshSpec sand = tileSpec(DEMO_TEST_SAND, DEMO_TEST_ID_SAND, DEMO_TEST_SAND_X, DEMO_TEST_SAND_Z, 0, kSand);
  sand.colour = DEMO_COLOUR_GROUND;
  sand.tag = DEMO_TEST_SAND_MATERIAL;
  const r3dV ramp[4] = {{-1, 0, DEMO_TEST_RAMP_Z0},
                        {-1, DEMO_TEST_RAMP_TOP, DEMO_TEST_RAMP_Z1},
                        {1, DEMO_TEST_RAMP_TOP, DEMO_TEST_RAMP_Z1},
                        {1, 0, DEMO_TEST_RAMP_Z0}};
  const BBOX wall{-6, 0, DEMO_TEST_WALL_Z, 6, DEMO_TEST_WALL_HEIGHT, DEMO_TEST_WALL_Z + 0.3f};
  std::vector<modOBJECT*> colliders = {ground};
  for (const MeshSpec& s :
       {quadSpec(DEMO_TEST_RAMP, DEMO_TEST_ID_RAMP, ramp, 1, DEMO_COLOUR_RAMP, kConcrete),
        boxSpec(DEMO_TEST_WALL, DEMO_TEST_ID_WALL, wall, DEMO_COLOUR_WALL, kRock), sand, poolSpec()}) {
    modOBJECT* node = makeMesh(s, ground);
    if (!node) return nullptr;
    colliders.push_back(node);
  }
  const float x0 = DEMO_TEST_POOL_X, z0 = DEMO_TEST_POOL_Z, y = DEMO_TEST_WATER_Y;
  const r3dV water[4] = {{x0, y, z0},
                         {x0, y, z0 + DEMO_TEST_TILE},
                         {x0 + DEMO_TEST_TILE, y, z0 + DEMO_TEST_TILE},
                         {x0 + DEMO_TEST_TILE, y, z0}};
  const float h = DEMO_TEST_HALF;
  if (!makeMesh(quadSpec(DEMO_TEST_WATER, DEMO_TEST_ID_WATER, water, 2, DEMO_COLOUR_SEA, kSea), lv) ||
      !makeCollision(lv, colliders, {-h, -1, -h, h, 2, h}, DEMO_TEST_TILES, DEMO_TEST_TILES))
    return nullptr;
  struct Marker {
    const char* name;
    float x;
  } markers[] = {{DEMO_TEST_PLAYER, 0}, {DEMO_TEST_AI1, -1}, {DEMO_TEST_AI2, 1}};
  for (const Marker& m : markers) {
    modOBJECT* inst = named(MOD_INSTANCE, m.name, lv);
    if (!inst) return nullptr;
    place(inst, {m.x, 0, DEMO_TEST_START_Z}, 0);
    std::strncpy(reinterpret_cast<modINSTANCE*>(inst)->name1, DEMO_CAR_MODEL, MOD_TEXT_MAX - 1);
  }
  if (!addCheckpoints(lv) || !addPosts(lv) || !addSceneScripts(lv)) return nullptr;
  return lv;
}

// The car's model and detail prototypes, moved from the car's database.
bool copyCarPrototypes(const std::string& dir, modOBJECT* root) {
  modOBJECT* car = modbLoadPath(join(dir, DEMO_CAR_DB).c_str());
  if (!car) return false;
  int32_t moved = 0;
  while (modOBJECT* model = modFindObject(car, MOD_MODEL | MODF_SHALLOW)) {
    modDetach(model);
    modAttach(model, root);
    ++moved;
  }
  modDestroy(car);
  return moved > 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

const std::vector<demoRACE_POINT>& demoRaceLoop() { return kLoop; }

std::string demoRacePostName(int32_t n) { return "Post_ACP" + std::to_string(n) + "_cp"; }

bool mkdataWriteTestLevel(const char* folder) {
  const std::string dir = join(folder, DEMO_MODEL_DIR);
  const bool ownDatabase = _modFindKind(MOD_MESH) == nullptr;
  if (ownDatabase && !modInit()) return fail("the model database did not start");
  modOBJECT* root = makeFolder(dir) ? named(MOD_EMPTY, DEMO_TEST_ROOT, nullptr) : nullptr;
  modOBJECT* level = root ? makeTestLevel(root) : nullptr;
  bool ok = level && copyCarPrototypes(dir, root);
  if (!ok) {
    fail("cannot build the flat test level");
  } else {
    const std::string path = join(dir, DEMO_TEST_CDTF);
    ok = writeQV(join(dir, DEMO_TEST_DB), root) && mkdataWriteCdtf(path.c_str(), mkdataLevelCdtf(level));
    if (!ok) fail("cannot write the flat test level");
  }
  if (root) modDestroy(root);
  if (ownDatabase) modTerm();
  return ok;
}
