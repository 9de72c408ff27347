// The demo beach map with the sea: a flat ground around a basin holding the
// sea "more1" (a piece in two levels of detail and a piece in " (body)"
// naming) inside its "water_box", the flat test level's race and cars; the
// same beach as the sea shore's race map, raced along the shore; the sea's
// foam and alpha pictures (its own is the demo's "sea") and its tuning
// sections.
// Depends on the model database, the picture writer and the slider files.
#include "core/framework/vek.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/water/water.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>
#include <vector>

using namespace mkdata;

// ---- state -----------------------------------------------------------------

namespace {

// Textures of the level by their 'GLTX' IDs.
const std::vector<Layer> kSand = {{'BAS1', 0}}, kConcrete = {{'BAS1', 1}}, kSea = {{'BAS1', 2}};

}  // namespace

// ---- internal functions ----------------------------------------------------

namespace {

bool inSea(float x, float z) { return x >= DEMO_SEA_X0 && x < DEMO_SEA_X1 && z >= DEMO_SEA_Z0 && z < DEMO_SEA_Z1; }

// The ground's tiles but the basin's.
MeshSpec groundSpec() {
  MeshSpec s{DEMO_WATER_GROUND, DEMO_WATER_ID_GROUND, {}, {}, {}, DEMO_COLOUR_RAMP, kConcrete};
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
      if (inSea(-DEMO_TEST_HALF + float(x) * DEMO_TEST_TILE, -DEMO_TEST_HALF + float(z) * DEMO_TEST_TILE))
        continue;
      const auto a = static_cast<uint32_t>(z) * row + static_cast<uint32_t>(x);
      s.faces.push_back({a, a + row, a + row + 1, a + 1});  // counter-clockwise seen from +y
    }
  return s;
}

// The basin: a floor inset 1 m, sloping sides up to the ground.
MeshSpec basinSpec() {
  MeshSpec s{DEMO_WATER_BASIN, DEMO_WATER_ID_BASIN, {}, {}, {}, DEMO_COLOUR_SEA, kSand};
  const float x0 = DEMO_SEA_X0, z0 = DEMO_SEA_Z0, x1 = DEMO_SEA_X1, z1 = DEMO_SEA_Z1, d = -DEMO_SEA_DEPTH;
  const r3dV outer[4] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
  const r3dV inner[4] = {{x0 + 1, d, z0 + 1}, {x0 + 1, d, z1 - 1}, {x1 - 1, d, z1 - 1}, {x1 - 1, d, z0 + 1}};
  for (const r3dV& v : outer) s.verts.push_back(v);
  for (const r3dV& v : inner) s.verts.push_back(v);
  for (const r3dV& v : s.verts) s.uvs.push_back({v.x, v.z});
  s.faces.push_back({4, 5, 6, 7});
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t n = (k + 1) % 4;
    s.faces.push_back({k, n, 4 + n, 4 + k});
  }
  return s;
}

// A grid of cells x cells quads over x0..x1, z0..z1 at the sea's height.
MeshSpec seaSpec(const char* name, int32_t id, float x0, float x1, int32_t cells) {
  MeshSpec s{name, id, {}, {}, {}, DEMO_COLOUR_SEA, kSea};
  for (int32_t z = 0; z <= cells; ++z)
    for (int32_t x = 0; x <= cells; ++x) {
      const float px = x0 + (x1 - x0) * float(x) / float(cells);
      const float pz = DEMO_SEA_Z0 + (DEMO_SEA_Z1 - DEMO_SEA_Z0) * float(z) / float(cells);
      s.verts.push_back({px, DEMO_SEA_Y, pz});
      s.uvs.push_back({px, pz});
    }
  const auto row = static_cast<uint32_t>(cells + 1);
  for (int32_t z = 0; z < cells; ++z)
    for (int32_t x = 0; x < cells; ++x) {
      const auto a = static_cast<uint32_t>(z) * row + static_cast<uint32_t>(x);
      s.faces.push_back({a, a + row, a + row + 1, a + 1});
    }
  return s;
}

// A node that only groups: a mesh of one vertex and no face.
modOBJECT* group(const char* name, int32_t id, modOBJECT* parent, float x) {
  MeshSpec s{name, id, {{x, DEMO_SEA_Y, 0}}, {{0, 0}}, {}, DEMO_COLOUR_SEA, kSea};
  return makeMesh(s, parent);
}

bool makeSea(modOBJECT* lv) {
  modOBJECT* more = group(DEMO_SEA_OBJECT, DEMO_WATER_ID_GROUPS, lv, DEMO_SEA_X0);
  modOBJECT* a = more ? group(DEMO_SEA_A, DEMO_WATER_ID_GROUPS + 1, more, DEMO_SEA_X0) : nullptr;
  modOBJECT* b = more ? group(DEMO_SEA_B_LOD1, DEMO_WATER_ID_GROUPS + 2, more, DEMO_SEA_XM) : nullptr;
  if (!a || !b) return false;
  if (!makeMesh(seaSpec(DEMO_SEA_A_LOD1, DEMO_WATER_ID_SEA_A1, DEMO_SEA_X0, DEMO_SEA_XM, DEMO_SEA_A1_CELLS), a) ||
      !makeMesh(seaSpec(DEMO_SEA_A_LOD2, DEMO_WATER_ID_SEA_A2, DEMO_SEA_X0, DEMO_SEA_XM, DEMO_SEA_A2_CELLS), a) ||
      !makeMesh(seaSpec(DEMO_SEA_B_BODY, DEMO_WATER_ID_SEA_B1, DEMO_SEA_XM, DEMO_SEA_X1, DEMO_SEA_B1_CELLS), b))
    return false;
  auto* box = reinterpret_cast<modVOLUME*>(named(MOD_VOLUME, WLOD_WATER_BOX, lv));
  if (!box) return false;
  box->type = MOD_VOL_BOX;
  box->box = BBOX{DEMO_SEA_X0, -1.0f, DEMO_SEA_Z0, DEMO_SEA_X1, 1.0f, DEMO_SEA_Z1};
  return true;
}

// ---- The other water objects ------------------------------------------------------
// Coast, streams, falls, waves and splashes are added to the level here.
bool addWaterEffects(modOBJECT* lv) { return mkdataAddWaterFx(lv); }

// The level with the race of a race map's layout.
modOBJECT* makeWaterLevel(modOBJECT* root, const char* model, int32_t race) {
  modOBJECT* lv = named(MOD_MODEL, model, root);
  if (!lv) return nullptr;
  lv->exState = 0x01;
  if (!addTextures(lv, {DEMO_TEX_SAND, DEMO_TEX_CONCRETE, WLOD_TEX_SEA, WLOD_TEX_FOAM, WLOD_TEX_ALPHA}))
    return nullptr;
  modOBJECT* ground = makeMesh(groundSpec(), lv);
  modOBJECT* basin = ground ? makeMesh(basinSpec(), ground) : nullptr;
  if (!basin || !makeSea(lv) || !addWaterEffects(lv)) return nullptr;
  const float h = DEMO_TEST_HALF;
  if (!makeCollision(lv, {ground, basin}, {-h, -1, -h, h, 2, h}, DEMO_TEST_TILES, DEMO_TEST_TILES)) return nullptr;
  if (!addRace(lv, race, kConcrete) || !addSun(lv)) return nullptr;
  return lv;
}

template <size_t N>
bool writeSliders(const std::string& dir, const char* section, const demoWATER_KEY (&keys)[N]) {
  return mkdata::writeSliderSection(dir, section, keys, N, 1000, "");
}

bool writeWaterFiles(const std::string& out) {
  const std::string textures = join(out, DEMO_TEXTURE_DIR), settings = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(textures) || !makeFolder(settings)) return false;
  const struct {
    const char* name;
    uint32_t colour;
  } pictures[] = {{WLOD_TEX_FOAM, DEMO_COLOUR_FOAM}, {WLOD_TEX_ALPHA, DEMO_COLOUR_SEA_ALPHA}};
  for (const auto& p : pictures)
    if (!writePicture(textures, p.name, makePicture(PXA_FMT_ARGB8888, 8, flatPaint(p.colour)))) return false;
  return writeSliders(settings, DEMO_SEA_SECTION, DEMO_SEA_TUNING) &&
         writeSliders(settings, DEMO_SHORE_SEA_SECTION, DEMO_SEA_TUNING) &&
         writeSliders(settings, WLOD_SECTION_COMMON, DEMO_SEA_COMMON) && mkdataWriteWaterFxFiles(out.c_str());
}

// One map file below a root of its own: the level of the model's name with
// a race map's race, its collision file.
bool writeWaterMap(const std::string& dir, const char* file, const char* cdtf, const char* rootName,
                   const char* model, int32_t race) {
  modOBJECT* root = named(MOD_EMPTY, rootName, nullptr);
  modOBJECT* level = root ? makeWaterLevel(root, model, race) : nullptr;
  bool ok = level && addRaceHud(root) && copyCarPrototypes(dir, root);
  if (!ok) {
    fail(std::string("cannot build the demo map ") + file);
  } else {
    const std::string path = join(dir, cdtf);
    ok = writeQV(join(dir, file), root) && mkdataWriteCdtf(path.c_str(), mkdataLevelCdtf(level));
    if (!ok) fail(std::string("cannot write the demo map ") + file);
  }
  if (root) modDestroy(root);
  return ok;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataWriteWater(const char* folder) {
  const std::string dir = join(folder, DEMO_MODEL_DIR);
  const bool ownDatabase = _modFindKind(MOD_MESH) == nullptr;
  if (ownDatabase && !modInit()) return fail("the model database did not start");
  // The beach with the sea raced round the flat test level's loop, which
  // crosses the sea (the water's own tests use it), and the sea shore's.
  const bool ok =
      makeFolder(dir) &&
      writeWaterMap(dir, DEMO_WATER_DB, DEMO_WATER_CDTF, DEMO_WATER_ROOT, DEMO_WATER_MODEL, DEMO_MAP_TEST) &&
      writeWaterMap(dir, DEMO_SHORE_DB, DEMO_SHORE_CDTF, DEMO_SHORE_MODEL, DEMO_SHORE_MODEL, DEMO_MAP_SEA) &&
      writeWaterFiles(folder);
  if (ownDatabase) modTerm();
  return ok;
}
