// The flat test level of the cars: ground, a ramp, a wall, a sand patch, a
// water pool, at the toy car's scale, with the car's prototypes copied in so
// that the level alone makes its cars. Meshes are in world coordinates, as
// the beach's; the per-face collision file is made from the level in memory.
// It is also a demo race map (mkdata_race.cpp adds the race), and like the
// beach it has the sun marker and a light map over its ground.
#include "core/framework/vek.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "race/world/collisions/ocol.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>
#include <vector>

using namespace mkdata;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr uint32_t kColourGround = DEMO_COLOUR_RAMP;
const std::vector<Layer> kSand = {{'BAS1', 0}}, kConcrete = {{'BAS1', 1}}, kRock = {{'BAS1', 2}},
                         kSea = {{'BAS1', 3}}, kLitConcrete = {{'BAS1', 1}, {'LM_1', 4}};

bool isTile(int32_t x, int32_t z, float tx, float tz) {
  const float x0 = -DEMO_TEST_HALF + float(x) * DEMO_TEST_TILE, z0 = -DEMO_TEST_HALF + float(z) * DEMO_TEST_TILE;
  return x0 == tx && z0 == tz;
}

// The ground's tiles seen from above, all but the sand's and the pool's.
// Both layers span the whole ground once, the light map as on the beach (u
// along +x, v along -z); the concrete is flat, so it shows the same.
MeshSpec groundSpec() {
  MeshSpec s{DEMO_TEST_GROUND, DEMO_TEST_ID_GROUND, {}, {}, {}, kColourGround, kLitConcrete};
  const int32_t n = DEMO_TEST_TILES;
  for (int32_t z = 0; z <= n; ++z)
    for (int32_t x = 0; x <= n; ++x) {
      s.verts.push_back(
          {-DEMO_TEST_HALF + float(x) * DEMO_TEST_TILE, 0, -DEMO_TEST_HALF + float(z) * DEMO_TEST_TILE});
      s.uvs.push_back({float(x) / float(n), float(n - z) / float(n)});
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
  s->code = OBJ_SURFACE_SHADER;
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
  if (!addTextures(lv, {DEMO_TEX_SAND, DEMO_TEX_CONCRETE, DEMO_TEX_ROCK, DEMO_TEX_SEA, DEMO_TEX_LIGHTMAP}) ||
      !addSandMaterial(lv))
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
  if (!addRace(lv, DEMO_MAP_TEST, kConcrete) || !addSun(lv)) return nullptr;
  return lv;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataWriteTestLevel(const char* folder) {
  const std::string dir = join(folder, DEMO_MODEL_DIR);
  const bool ownDatabase = _modFindKind(MOD_MESH) == nullptr;
  if (ownDatabase && !modInit()) return fail("the model database did not start");
  modOBJECT* root = makeFolder(dir) ? named(MOD_EMPTY, DEMO_TEST_ROOT, nullptr) : nullptr;
  modOBJECT* level = root ? makeTestLevel(root) : nullptr;
  bool ok = level && addRaceHud(root) && copyCarPrototypes(dir, root);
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
