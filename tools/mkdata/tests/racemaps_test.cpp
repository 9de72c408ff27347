// Contract test of the demo race maps, the beach, the flat test level and the sea shore:
// mkdataWriteAll writes the set once, each map is read back with the model
// reader and every name the race set-up, the referee, the checkpoint arrows,
// the scene script player, the sun and the renderer ask of it is found (car
// markers and prototypes, checkpoints and gates, posts, scene scripts, the
// sun marker, the ground's light map), its loop is drivable and its
// per-face collision file matches it; the race HUD's direction arrow and
// in-race sounds are at its root, and its tracks' map pictures show it
// through their calibration. On the beach the line from the chase
// camera at the start to the sun is clear, as the sun's own sight test finds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/flare/flare.h"
#include "engine/mod2/mod2.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/proc/modp.h"
#include "race/race_trackmaps.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"

namespace {

std::string g_out;

// A footprint on the ground that the road keeps clear of.
struct Box {
  const char* what;
  float x0, z0, x1, z1;
};

// What each map's loop is checked against.
struct Layout {
  const char* cdtf;
  const char* ground;  // the mesh under the light map; null: no light map
  float half;          // the drivable ground: |x|, |z| up to this
  std::vector<Box> obstacles;
  float minLap, maxLap;    // metres
  float insideX, insideZ;  // a point the loop goes round
  uint32_t insideRgb;      // what the map pictures show there
  float wetX, wetZ;        // a point of water
  float dryX, dryZ;        // one of bare ground
};

// The beach's solids (demodata.h and the builder place them), with the
// windmill's sails, which sweep 4 m around their hub, and the gate's leaf
// turning 3 m about its hinge.
const Layout kBeach = {
    DEMO_LEVEL_CDTF,
    DEMO_MESH_GROUND,
    DEMO_GROUND_HALF,
    {{"wall", -DEMO_WALL_Z, -DEMO_WALL_Z - 0.1f, DEMO_WALL_Z, -DEMO_WALL_Z + 0.1f},
     {"ramp", -12, 0, -6, 6},
     {"box", 5, -3, 7, -1},
     {"hut", -16, -16, -12, -12},
     {"windmill", DEMO_WINDMILL_X - 2, DEMO_WINDMILL_Z - 5, DEMO_WINDMILL_X + 2, DEMO_WINDMILL_Z + 5},
     {"gate", DEMO_GATE_X - 0.3f, DEMO_GATE_Z - 3.2f, DEMO_GATE_X + 3.2f, DEMO_GATE_Z + 3.2f}},
    60,
    100,
    6,  // the box
    -2,
    DEMO_COLOUR_MAP_SOLID,
    DEMO_GROUND_HALF + 5,  // the sea beside the beach
    0,
    2 - DEMO_GROUND_HALF,  // the far corner
    DEMO_GROUND_HALF - 2,
};
const Layout kTest = {
    DEMO_TEST_CDTF,
    DEMO_TEST_GROUND,
    DEMO_TEST_HALF,
    {{"wall", -6, DEMO_TEST_WALL_Z, 6, DEMO_TEST_WALL_Z + 0.3f},
     {"pool", DEMO_TEST_POOL_X, DEMO_TEST_POOL_Z, DEMO_TEST_POOL_X + DEMO_TEST_TILE,
      DEMO_TEST_POOL_Z + DEMO_TEST_TILE},
     {"sand", DEMO_TEST_SAND_X, DEMO_TEST_SAND_Z, DEMO_TEST_SAND_X + DEMO_TEST_TILE,
      DEMO_TEST_SAND_Z + DEMO_TEST_TILE},
     {"ramp", -1, DEMO_TEST_RAMP_Z0, 1, DEMO_TEST_RAMP_Z1}},
    40,
    1000,
    0,  // the wall
    DEMO_TEST_WALL_Z + 0.15f,
    DEMO_COLOUR_MAP_SOLID,
    DEMO_TEST_POOL_X + DEMO_TEST_TILE / 2,
    DEMO_TEST_POOL_Z + DEMO_TEST_TILE / 2,
    DEMO_TEST_SAND_X + DEMO_TEST_TILE / 2,
    DEMO_TEST_SAND_Z + DEMO_TEST_TILE / 2,
};
// The sea shore: the sea is all it goes round the side of; it has no light map.
const Layout kShore = {
    DEMO_SHORE_CDTF,
    nullptr,
    DEMO_TEST_HALF,
    {{"sea", DEMO_SEA_X0, DEMO_SEA_Z0, DEMO_SEA_X1, DEMO_SEA_Z1}},
    50,
    100,
    4,  // the middle of the ground
    0,
    DEMO_COLOUR_MAP_GROUND,
    (DEMO_SEA_X0 + DEMO_SEA_X1) / 2,
    0,
    4,
    0,
};
const Layout& layoutOf(int32_t map) {
  return map == DEMO_MAP_BEACH ? kBeach : map == DEMO_MAP_SEA ? kShore : kTest;
}

// The race map a track loads: its own, else the flat test level.
int32_t mapOfTrack(int32_t track) {
  for (int32_t m = 0; m < DEMO_RACE_MAPS; ++m)
    if (demoRaceMap(m).track == track) return m;
  return DEMO_MAP_TEST;
}

struct Loaded {
  modOBJECT* root = nullptr;
  modOBJECT* level = nullptr;
};
Loaded g_maps[DEMO_RACE_MAPS];

// The set, written once, and both maps read back.
class Maps : public ::testing::Environment {
 public:
  void SetUp() override {
    g_out = drovak::testing::scratchPath("racemaps");
    using drovak::testing::Parts;
    ASSERT_TRUE(
        framework.start({.title = "racemaps test", .parts = Parts::kFramework | Parts::kData | Parts::kModels}))
        << framework.failure();
    ASSERT_TRUE(mkdataWriteAll(g_out.c_str()));
    for (int32_t i = 0; i < DEMO_RACE_MAPS; ++i) {
      const demoRACE_MAP& m = demoRaceMap(i);
      g_maps[i].root = modbLoadPath((g_out + "/" DEMO_MODEL_DIR "/" + m.db).c_str());
      ASSERT_NE(g_maps[i].root, nullptr) << m.db;
      g_maps[i].level = modFindName(g_maps[i].root, m.model, MOD_MODEL, 0);
      ASSERT_NE(g_maps[i].level, nullptr) << m.model;
    }
  }
  void TearDown() override {
    for (Loaded& l : g_maps)
      if (l.root) modDestroy(l.root);
    framework.stop();
  }

 private:
  drovak::testing::Framework framework;
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Maps);

class RaceMap : public ::testing::TestWithParam<int32_t> {
 protected:
  const demoRACE_MAP& map() const { return demoRaceMap(GetParam()); }
  modOBJECT* root() const { return g_maps[GetParam()].root; }
  modOBJECT* level() const { return g_maps[GetParam()].level; }
};

std::string mapName(const ::testing::TestParamInfo<int32_t>& info) {
  return info.param == DEMO_MAP_BEACH ? "Beach" : info.param == DEMO_MAP_SEA ? "SeaShore" : "FlatTestLevel";
}

float keyOf(const modOBJECT* node, const char* key) {
  int found = 0;
  const char* value = modFindKey(node, key, &found);
  EXPECT_TRUE(found && value) << node->name << "/" << key;
  return found && value ? std::strtof(value, nullptr) : -1.0f;
}

bool isCheckpoint(const demoRACE_POINT& p) { return std::strchr(p.name + 3, '_') == nullptr; }

// The heading of a turn about +y: 0 faces +z.
r2dV headingOf(float yawDegrees) {
  const float a = yawDegrees * R3D_DEG2RAD;
  return {std::sin(a), std::cos(a)};
}

// ---- Cars ------------------------------------------------------------------------

// The player's marker where the map starts, turned its way, an AI car 1 m to
// each side across the heading; the car's prototypes in the map's database.
TEST_P(RaceMap, CarMarkersOfTheCarsPrototype) {
  const r2dV ahead = headingOf(map().startYaw);
  const struct {
    const char* name;
    float side;
  } markers[] = {{DEMO_RACE_PLAYER, 0}, {DEMO_RACE_AI1, -1}, {DEMO_RACE_AI2, 1}};
  for (const auto& k : markers) {
    modOBJECT* n = modFindName(level(), k.name, MOD_INSTANCE, 0);
    ASSERT_NE(n, nullptr) << k.name;
    const auto* inst = reinterpret_cast<const modINSTANCE*>(n);
    EXPECT_STREQ(inst->name1, DEMO_CAR_MODEL);
    const float dx = inst->trs.pos.x - map().startX, dz = inst->trs.pos.z - map().startZ;
    EXPECT_NEAR(std::hypot(dx, dz), std::fabs(k.side), 1e-5f) << k.name;
    EXPECT_NEAR(dx * ahead.x + dz * ahead.y, 0.0f, 1e-5f) << k.name << " is not beside the player's";
    r3dV pos{}, dir{};
    ASSERT_EQ(_modpTRSGetPosDir(n, &pos, &dir), 1);
    EXPECT_NEAR(dir.x, ahead.x, 1e-5f) << k.name;
    EXPECT_NEAR(dir.z, ahead.y, 1e-5f) << k.name;
  }
  modOBJECT* car = modFindName(root(), DEMO_CAR_MODEL, MOD_MODEL, 0);
  ASSERT_NE(car, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(car)->className, DEMO_CAR_CLASS);
  for (int i = 1; i <= 3; ++i) {
    const std::string lod = "Car1LOD" + std::to_string(i);
    EXPECT_NE(modFindName(root(), lod.c_str(), MOD_MODEL, 0), nullptr) << lod;
  }
}

// ---- Checkpoints --------------------------------------------------------------------

// Checkpoints cp_1..cp_4 in the folder, each gate marker below its
// checkpoint's, where the loop puts them; the folder's keys size the gates.
TEST_P(RaceMap, CheckpointsAndGatesOfTheLoop) {
  modOBJECT* folder = modFindName(level(), DEMO_RACE_FOLDER, MOD_FOLDER, 0);
  ASSERT_NE(folder, nullptr);
  EXPECT_FLOAT_EQ(keyOf(folder, "width"), std::strtof(DEMO_RACE_WIDTH, nullptr));
  EXPECT_FLOAT_EQ(keyOf(folder, "height"), std::strtof(DEMO_RACE_HEIGHT, nullptr));
  EXPECT_FLOAT_EQ(keyOf(folder, "expand"), std::strtof(DEMO_RACE_EXPAND, nullptr));
  modOBJECT* checkpoint = nullptr;
  int32_t checkpoints = 0;
  for (const demoRACE_POINT& p : map().loop) {
    modOBJECT* m = modFindName(isCheckpoint(p) ? folder : checkpoint, p.name, MOD_MARKER, 0);
    ASSERT_NE(m, nullptr) << p.name;
    if (isCheckpoint(p)) {
      EXPECT_EQ(m->parent, folder) << p.name;
      EXPECT_EQ(std::string(p.name), "cp_" + std::to_string(++checkpoints));
      checkpoint = m;
    } else {
      EXPECT_EQ(m->parent, checkpoint) << p.name;
      EXPECT_EQ(std::strncmp(p.name, checkpoint->name, std::strlen(checkpoint->name)), 0) << p.name;
    }
    const modTRS* t = modGetTRS(m);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->pos.x, p.x) << p.name;
    EXPECT_FLOAT_EQ(t->pos.y, 0.0f) << p.name;
    EXPECT_FLOAT_EQ(t->pos.z, p.z) << p.name;
  }
  EXPECT_EQ(checkpoints, DEMO_RACE_CHECKPOINTS);
  EXPECT_EQ(modFindName(folder, "cp_5", MOD_MARKER, 0), nullptr);  // the ring ends at the last
}

// The loop is drivable: on the ground, clear of every obstacle by half the
// road's width, a lap of the map's length, round the point inside it; the
// start line lies on the player's line a little ahead of its marker.
TEST_P(RaceMap, LoopStaysOnTheGroundClearOfTheObstacles) {
  const Layout& l = layoutOf(GetParam());
  const std::vector<demoRACE_POINT>& loop = map().loop;
  const float road = std::strtof(DEMO_RACE_WIDTH, nullptr) * 0.5f;  // the middle of the road, either side
  const float edge = l.half - road;
  float length = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const demoRACE_POINT& a = loop[i];
    const demoRACE_POINT& b = loop[(i + 1) % loop.size()];
    length += std::hypot(b.x - a.x, b.z - a.z);
    for (int s = 0; s <= 100; ++s) {
      const float x = a.x + (b.x - a.x) * float(s) / 100, z = a.z + (b.z - a.z) * float(s) / 100;
      EXPECT_TRUE(std::fabs(x) <= edge && std::fabs(z) <= edge) << a.name << " " << x << "," << z;
      for (const Box& o : l.obstacles)
        EXPECT_FALSE(x > o.x0 - road && x < o.x1 + road && z > o.z0 - road && z < o.z1 + road)
            << a.name << " crosses the " << o.what;
    }
  }
  EXPECT_GT(length, l.minLap);
  EXPECT_LT(length, l.maxLap);
  // Round the inside point: the ray from it toward +x crosses the loop an odd
  // number of times.
  int32_t crossings = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const demoRACE_POINT& a = loop[i];
    const demoRACE_POINT& b = loop[(i + 1) % loop.size()];
    if ((a.z <= l.insideZ) != (b.z <= l.insideZ) &&
        a.x + (l.insideZ - a.z) * (b.x - a.x) / (b.z - a.z) > l.insideX)
      ++crossings;
  }
  EXPECT_EQ(crossings % 2, 1);
  const r2dV ahead = headingOf(map().startYaw);
  const float dx = loop[0].x - map().startX, dz = loop[0].z - map().startZ;
  EXPECT_NEAR(dx * ahead.y - dz * ahead.x, 0.0f, 1e-5f) << "the start line is off the player's line";
  EXPECT_GT(dx * ahead.x + dz * ahead.y, 0.0f);
  EXPECT_LT(dx * ahead.x + dz * ahead.y, 2.0f);
}

// One post per checkpoint named with its "_ACP<n>_" token, a mesh that does
// not collide, off the road.
TEST_P(RaceMap, ArrowPostsCarryTheCheckpointTokens) {
  auto* c = reinterpret_cast<modCOLLISION*>(modFindID(level(), 0, MOD_COLLISION | MODF_SHALLOW));
  ASSERT_NE(c, nullptr);
  const float road = std::strtof(DEMO_RACE_WIDTH, nullptr) * 0.5f;
  std::vector<const demoRACE_POINT*> checkpoints;
  for (const demoRACE_POINT& p : map().loop)
    if (isCheckpoint(p)) checkpoints.push_back(&p);
  ASSERT_EQ(checkpoints.size(), size_t(DEMO_RACE_CHECKPOINTS));
  for (int32_t n = 1; n <= DEMO_RACE_CHECKPOINTS; ++n) {
    const std::string name = demoRacePostName(n);
    EXPECT_NE(name.find("_ACP" + std::to_string(n) + "_"), std::string::npos) << name;
    modOBJECT* post = modFindName(level(), name.c_str(), MOD_MESH, 0);
    ASSERT_NE(post, nullptr) << name;
    EXPECT_EQ(post->id, map().firstPost + n - 1);
    for (int32_t e = 0; e < c->entryCount; ++e) EXPECT_NE(c->entries[e] & 0xFF, post->id) << name;
    const BBOX& b = reinterpret_cast<const modMESH*>(post)->box;
    const demoRACE_POINT& cp = *checkpoints[size_t(n - 1)];
    EXPECT_GT(std::hypot((b.minx + b.maxx) / 2 - cp.x, (b.minz + b.maxz) / 2 - cp.z), road) << name;
  }
}

// ---- Scripts ---------------------------------------------------------------------

// The scene scripts: marked for the scene script player, never compiled as
// message scripts; the entries count down and start the race (the demo's
// marked a demo, without the player's controls), the finish shows the finish
// screen and leaves the map to its end button.
TEST_P(RaceMap, SceneScriptsOfTheStartAndTheFinish) {
  struct Case {
    const char* name;
    std::vector<const char*> words;  // in this order
  } cases[] = {
      {DEMO_SCRIPT_RACE_ENTRY,
       {"Block GMP_INIT", "CameraFollow $Active", "SetFocus $Active", "Show3", "Show2", "Show1", "StartRace"}},
      {GM_DEFAULT_ENTRY, {"Block GMP_INIT", "CameraFollow $Active", "Show3", "StartRace"}},
      {DEMO_SCRIPT_DEMO_ENTRY, {"Block GMP_INIT", "EnterDemo", "CameraFollow $Active", "Show3", "StartRace"}},
      {GM_SCRIPT_RACE_AGAIN, {"CameraFollow $Active", "Show3", "Show2", "Show1", "StartRace"}},
      {GM_SCRIPT_LEVEL_FINISH, {"ShowTable"}},
      {GM_SCRIPT_CHAMPIONSHIP_WIN, {"ShowWin", "ShowTable"}},
      // The network race: this machine synchronised, held until the timed start.
      {DEMO_SCRIPT_NET_ENTRY,
       {"Block GMP_INIT", "CameraFollow $Active", "SetFocus $Active", "Block GMP_RENDER", "ShowSync",
        "Block Syncronize", "Show3", "Show2", "Show1", "NetStartRace"}},
  };
  for (const Case& k : cases) {
    modOBJECT* n = modFindName(level(), k.name, MOD_SCRIPT, 0);
    ASSERT_NE(n, nullptr) << k.name;
    EXPECT_EQ(n->exState & (DROVAK_SCENE_SCRIPT_STATE | MOD_SCRI_STX_NOCOMPILE),
              DROVAK_SCENE_SCRIPT_STATE | MOD_SCRI_STX_NOCOMPILE)
        << k.name;
    const auto* s = reinterpret_cast<const modSCRIPT*>(n);
    ASSERT_NE(s->text, nullptr);
    const std::string text(s->text, s->length);
    size_t at = 0;
    for (const char* w : k.words) {
      at = text.find(w, at);
      ASSERT_NE(at, std::string::npos) << k.name << ": " << w;
    }
    EXPECT_EQ(text.find("CloseMap"), std::string::npos) << k.name;
  }
  // The demo hands no car the player's controls.
  modOBJECT* demo = modFindName(level(), DEMO_SCRIPT_DEMO_ENTRY, MOD_SCRIPT, 0);
  ASSERT_NE(demo, nullptr);
  const auto* d = reinterpret_cast<const modSCRIPT*>(demo);
  EXPECT_EQ(std::string(d->text, d->length).find("SetFocus"), std::string::npos);
  // The countdown: a second apart, the race a second after the last number
  // (in the network race, seconds after the synchronised start).
  for (const auto& [name, start] : {std::pair<const char*, const char*>{DEMO_SCRIPT_RACE_ENTRY, "StartRace"},
                                    {DEMO_SCRIPT_NET_ENTRY, "NetStartRace"}}) {
    modOBJECT* entry = modFindName(level(), name, MOD_SCRIPT, 0);
    ASSERT_NE(entry, nullptr) << name;
    const auto* s = reinterpret_cast<const modSCRIPT*>(entry);
    const std::string text(s->text, s->length);
    for (const auto& [word, time] : {std::pair<const char*, float>{"Show3", DEMO_COUNTDOWN_START},
                                     {"Show2", DEMO_COUNTDOWN_START + 1},
                                     {"Show1", DEMO_COUNTDOWN_START + 2},
                                     {start, DEMO_COUNTDOWN_RACE}}) {
      const size_t at = text.find(std::string(" ") + word + "\n");
      ASSERT_NE(at, std::string::npos) << name << ": " << word;
      const size_t line = text.rfind('\n', at) + 1;
      EXPECT_FLOAT_EQ(std::strtof(text.c_str() + line, nullptr), time) << name << ": " << word;
    }
  }
}

// ---- Sun, light map, collision ------------------------------------------------------

// The sun's marker where the sun stands; the ground's faces under the light
// map, which spans the ground once, u along +x and v along -z.
TEST_P(RaceMap, SunMarkerAndTheGroundsLightMap) {
  modOBJECT* sun = modFindName(level(), DEMO_SUN_MARKER, MOD_MARKER, 0);
  ASSERT_NE(sun, nullptr);
  const modTRS* t = modGetTRS(sun);
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->pos.x, DEMO_SUN_X);
  EXPECT_FLOAT_EQ(t->pos.y, DEMO_SUN_Y);
  EXPECT_FLOAT_EQ(t->pos.z, DEMO_SUN_Z);
  if (!layoutOf(GetParam()).ground) return;
  const auto* ground =
      reinterpret_cast<const modMESH*>(modFindName(level(), layoutOf(GetParam()).ground, MOD_MESH, 0));
  ASSERT_NE(ground, nullptr);
  ASSERT_GT(ground->faceCount, 0);
  const BBOX& b = ground->box;
  for (int32_t f = 0; f < ground->faceCount; ++f) {
    const modFACE& face = ground->faces[f];
    const modINFOTYPE* lm = nullptr;
    for (int32_t l = 0; l < face.infoCount; ++l)
      if (face.info[l].code == static_cast<uint32_t>('LM_1')) lm = &face.info[l];
    ASSERT_NE(lm, nullptr) << "face " << f;
    modOBJECT* texture = modFindID(level(), lm->texRef, MOD_GLBTEXTURE | MODF_SHALLOW);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name, DEMO_TEX_LIGHTMAP);
    for (int32_t k = 0; k < face.cornerCount; ++k) {
      const r3dV& v = ground->verts[face.vertIndex[k]];
      const r2dV& uv = ground->uvs[lm->uvIndex[k]];
      EXPECT_NEAR(uv.x, (v.x - b.minx) / (b.maxx - b.minx), 1e-5f) << "face " << f;
      EXPECT_NEAR(uv.y, (b.maxz - v.z) / (b.maxz - b.minz), 1e-5f) << "face " << f;
    }
  }
}

uint32_t u32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// The per-face collision file beside the map follows its collision grid: one
// bitmap per entry, each as long as its mesh's faces need, nothing after.
TEST_P(RaceMap, CollisionFileFollowsTheLevelsGrid) {
  auto* c = reinterpret_cast<modCOLLISION*>(modFindID(level(), 0, MOD_COLLISION | MODF_SHALLOW));
  ASSERT_NE(c, nullptr);
  std::ifstream in(g_out + "/" DEMO_MODEL_DIR "/" + layoutOf(GetParam()).cdtf, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), size_t(GM_CDTF_HEADER_SIZE));
  EXPECT_EQ(u32(bytes, 0), GM_CDTF_MAGIC);
  ASSERT_EQ(u32(bytes, 16), uint32_t(c->entryCount));
  int64_t at = GM_CDTF_HEADER_SIZE;
  for (int32_t e = 0; e < c->entryCount; ++e) {
    modOBJECT* mesh = modFindID(level(), c->entries[e], MOD_MESH);
    ASSERT_NE(mesh, nullptr) << "entry " << e;
    at = gmCdtfPad(at + gmCdtfBitmapBytes(reinterpret_cast<modMESH*>(mesh)->faceCount));
  }
  EXPECT_EQ(at, int64_t(bytes.size()));
}

// ---- The race HUD's ------------------------------------------------------------------

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

// The direction arrow: a prototype at the database's root (every root model
// but the level becomes one at map load), its head the root part, its shaft
// below it, pointing along +z, both converted; through the game's own
// conversion both parts are marked as drawn in their object's colour (the
// cockpit's progress colour reaches the frame only so), opaque and white
// until coloured; the in-race menu's sound set of five entries.
TEST_P(RaceMap, DirectionArrowAndTheInRaceMenusSounds) {
  modOBJECT* arrow = modFindName(root(), DEMO_PROTO_ARROW, MOD_MODEL, 0);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->parent, root());
  modOBJECT* head = modGetNextChild(arrow, nullptr);
  while (head && head->kind != MOD_MESH) head = modGetNextChild(arrow, head);
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->name, "extru9");
  modOBJECT* shaft = modFindName(head, "extru9_3", MOD_MESH, 0);
  ASSERT_NE(shaft, nullptr);
  EXPECT_EQ(shaft->parent, head);
  const BBOX& h = reinterpret_cast<modMESH*>(head)->box;
  const BBOX& t = reinterpret_cast<modMESH*>(shaft)->box;
  EXPECT_FLOAT_EQ(h.maxz, DEMO_ARROW_LENGTH / 2);   // the tip ahead
  EXPECT_FLOAT_EQ(t.minz, -DEMO_ARROW_LENGTH / 2);  // the tail behind
  EXPECT_FLOAT_EQ(h.maxx - h.minx, DEMO_ARROW_WIDTH);
  EXPECT_LT(t.maxx - t.minx, DEMO_ARROW_WIDTH);

  ASSERT_EQ(txmInit(nullptr, 64), 1);
  ASSERT_EQ(txmAddPath((g_out + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);
  scnSCENE* scene = scnCreate();
  ASSERT_NE(scene, nullptr);
  mod2SetOptions(MOD2_OPT_GAME);
  mod2SetConvertCallback(gmfMeshConvertHook);
  mod2ResetErrorCount();
  scnPROTO* p = mod2MakeProto(arrow, scene, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mod2GetErrorCount(), 0);
  EXPECT_STREQ(p->tree->name, "extru9");
  EXPECT_NE(objFindName(p->tree, "extru9_3"), nullptr);
  for (const char* part : {"extru9", "extru9_3"}) {
    const objINSTANCE* o = objFindName(p->tree, part);
    ASSERT_NE(o, nullptr) << part;
    EXPECT_NE(o->renderFlags & OBJ_RF_CHANGED, 0u) << part;
    EXPECT_EQ(o->color, 0xFFFFFFFFu) << part;
  }
  scnDestroy(scene);
  mod2SetConvertCallback(nullptr);
  mod2SetOptions(0);
  txmTerm();

  modOBJECT* sounds = modFindName(root(), "MenuIngameSound", MOD_SNDCHANNEL, 0);
  ASSERT_NE(sounds, nullptr);
  EXPECT_STREQ(reinterpret_cast<modSNDCHANNEL*>(sounds)->name, "MenuIngameSound");
  int32_t entries = 0;
  for (modOBJECT* c = modGetNextChild(sounds, nullptr); c; c = modGetNextChild(sounds, c))
    entries += c->kind == MOD_SOUND;
  EXPECT_EQ(entries, 5);
}

// The pixel of a track's map picture at a world point, through the track's
// calibration pairs as the mini-map projects: d = X - W0 = a (W1 - W0) +
// b (W2 - W0), the map point M0 + a (M1 - M0) + b (M2 - M0); false off the picture.
bool mapPixelAt(const pxaPICTURE* p, const raceTRACK_MAP& t, float x, float z, uint32_t* rgb, float* u = nullptr,
                float* v = nullptr) {
  const float e1x = t.world[1][0] - t.world[0][0], e1z = t.world[1][1] - t.world[0][1];
  const float e2x = t.world[2][0] - t.world[0][0], e2z = t.world[2][1] - t.world[0][1];
  const float dx = x - t.world[0][0], dz = z - t.world[0][1];
  const float det = e1x * e2z - e2x * e1z;
  const float a = (dx * e2z - e2x * dz) / det, b = (e1x * dz - dx * e1z) / det;
  float m[2];
  for (int i = 0; i < 2; ++i)
    m[i] =
        (t.map[0][i] + a * (t.map[1][i] - t.map[0][i]) + b * (t.map[2][i] - t.map[0][i])) / RACE_TRACK_MAP_TEXELS;
  if (u) *u = m[0];
  if (v) *v = m[1];
  const auto side = static_cast<int32_t>(p->header.width);
  const auto px = static_cast<int32_t>(std::floor(m[0] * side)),
             py = static_cast<int32_t>(std::floor(m[1] * side));
  if (px < 0 || py < 0 || px >= side || py >= side) return false;
  imPIXEL c{};
  pxaGetImPixel(p, px, py, 0, &c);
  const auto byte = [](float f) { return static_cast<uint32_t>(std::lround(f * 255.0f)); };
  *rgb = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
  return true;
}

// Every track loading this map has its picture, and through the track's
// pairs the picture shows the map as it is: road under the player's start and
// every checkpoint, a solid under the point the loop goes round, water, and
// the outside beyond the ground; the mini-map's window around the start
// (167 of 512 texels across, the followed car's mark in its middle) lies
// wholly on the picture.
TEST_P(RaceMap, MapPicturesFollowTheTracksCalibration) {
  const Layout& l = layoutOf(GetParam());
  int32_t tracks = 0;
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    if (mapOfTrack(track) != GetParam()) continue;
    ++tracks;
    char name[32];
    std::snprintf(name, sizeof name, RACE_TRACK_MAP_TEXTURE, static_cast<int>(track + 1));
    pxaPICTURE* p = pxaLoadPicture((g_out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa").c_str());
    ASSERT_NE(p, nullptr) << name;
    const raceTRACK_MAP& t = RACE_TRACK_MAPS[track];
    struct Probe {
      const char* what;
      float x, z;
      uint32_t rgb;
    };
    std::vector<Probe> probes = {{"start", map().startX, map().startZ, DEMO_COLOUR_MAP_ROAD},
                                 {"inside", l.insideX, l.insideZ, l.insideRgb},
                                 {"water", l.wetX, l.wetZ, DEMO_COLOUR_MAP_WATER},
                                 {"beyond", 0, -(l.half + 5), DEMO_COLOUR_MAP_OUTSIDE},
                                 {"ground", l.dryX, l.dryZ, DEMO_COLOUR_MAP_GROUND}};
    for (const demoRACE_POINT& c : map().loop)
      if (isCheckpoint(c)) probes.push_back({c.name, c.x, c.z, DEMO_COLOUR_MAP_ROAD});
    for (const Probe& probe : probes) {
      uint32_t rgb = 0;
      ASSERT_TRUE(mapPixelAt(p, t, probe.x, probe.z, &rgb)) << name << " " << probe.what;
      EXPECT_EQ(rgb, probe.rgb) << name << " " << probe.what << ": " << std::hex << rgb;
    }
    uint32_t rgb = 0;
    float u = 0, v = 0;
    ASSERT_TRUE(mapPixelAt(p, t, map().startX, map().startZ, &rgb, &u, &v));
    const float hx = (160 - 83.5f) / 512, hy = (159 - 83.5f) / 512;
    EXPECT_TRUE(u - hx >= 0 && u + hx <= 1 && v - hy >= 0 && v + hy <= 1) << name << " " << u << " " << v;
    pxaDestroyImage(p);
  }
  EXPECT_EQ(tracks, GetParam() == DEMO_MAP_TEST ? GM_TRACK_COUNT - (DEMO_RACE_MAPS - 1) : 1);
}

INSTANTIATE_TEST_SUITE_P(DemoMaps, RaceMap, ::testing::Values(DEMO_MAP_BEACH, DEMO_MAP_TEST, DEMO_MAP_SEA),
                         mapName);

// ---- The beach's start ---------------------------------------------------------------

// The chase camera behind the player's car at the start (about a metre back
// and 0.4 m up) looks toward -z at the wall, and the sun's sight test (the
// level's static geometry) finds the line to the sun clear: the sun shows
// beside the wall, over the ramp.
TEST(BeachStart, FacesTheWallAndSeesTheSun) {
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  const r2dV ahead = headingOf(beach.startYaw);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-6f);
  EXPECT_NEAR(ahead.y, -1.0f, 1e-6f);
  const r3dV eye{beach.startX - ahead.x, 0.4f, beach.startZ - ahead.y};
  // The wall's face lies ahead, across the view's middle.
  EXPECT_LT(-DEMO_WALL_Z, eye.z);
  EXPECT_LT(-DEMO_WALL_Z, eye.x);
  EXPECT_GT(DEMO_WALL_Z, eye.x);
  // The sun is ahead, within 35 degrees of the view's axis.
  const r3dV sun{DEMO_SUN_X, DEMO_SUN_Y, DEMO_SUN_Z};
  EXPECT_LT(std::fabs(std::atan2(sun.x - eye.x, eye.z - sun.z)), 35.0f * R3D_DEG2RAD);
  ASSERT_EQ(txmInit(nullptr, 64), 1);
  ASSERT_EQ(txmAddPath((g_out + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);
  ASSERT_EQ(visInit(), 1);
  scnSCENE* scene = scnCreate();
  ASSERT_NE(scene, nullptr);
  mod2SetOptions(MOD2_OPT_GAME);
  mod2SetConvertCallback(keepObject);
  ASSERT_EQ(mod2ConvertStatic(g_maps[DEMO_MAP_BEACH].level, scene), 1);
  EXPECT_EQ(visIsVisible(scene, &eye, &sun, nullptr, nullptr, 0, FLARE_SIGHT_FLAGS, nullptr), 1);
  // The test sees the wall: from low in front of its right half the line
  // to the sun runs into it.
  const r3dV low{5, 0.4f, -DEMO_WALL_Z + 2};
  EXPECT_EQ(visIsVisible(scene, &low, &sun, nullptr, nullptr, 0, FLARE_SIGHT_FLAGS, nullptr), 0);
  scnFreeLevel(scene);
  scnDestroy(scene);
  mod2SetConvertCallback(nullptr);
  mod2SetOptions(0);
  visTerm();
  txmTerm();
}

}  // namespace
