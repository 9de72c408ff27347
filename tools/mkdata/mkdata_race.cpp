// What makes a demo level a race map, for both levels: the car markers and
// the car's prototypes, the checkpoint folder with the loop's markers, the
// arrows' posts, the scene scripts of the start and the finish, and the sun
// marker; and at each map's database root what the race HUD asks of a map,
// the direction arrow and the in-race menu's sound set. Each map's loop and
// posts are laid out here, beside the obstacles they keep clear of (the
// levels' own modules place those).
#include "core/framework/vek.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/mkdata_local.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/twoplayer/ui_twoplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// The test level's loop around its wall, clear of the pool and the sand.
const std::vector<demoRACE_POINT> kTestLoop = {
    {"cp_1", 0, -4.5f},      {"cp_1_1", 2.5f, -1}, {"cp_1_2", 2.5f, 5},      {"cp_2", 9.5f, 6},
    {"cp_2_1", 9.5f, 10.5f}, {"cp_3", 0, 10.5f},   {"cp_3_1", -9.5f, 10.5f}, {"cp_3_2", -10, 5},
    {"cp_4", -10, -8},       {"cp_4_1", -9, -10},  {"cp_4_2", 0, -10},       {"cp_4_3", 0, -7.5f},
};

// The beach's loop: down past the ramp's side (x -6), along the wall (z -10)
// in front of the box (z -3), up between the box (x 7) and the gate (x 12),
// across behind the start and down to it again. The corners are cut so that
// no bend turns more than half a right angle.
const std::vector<demoRACE_POINT> kBeachLoop = {
    {"cp_1", -3.5f, 12.5f}, {"cp_1_1", -3.5f, -4.5f}, {"cp_1_2", -2, -6}, {"cp_2", 3, -6},
    {"cp_2_1", 8, -6},      {"cp_2_2", 9.5f, -4.5f},  {"cp_3", 9.5f, 5},  {"cp_3_1", 9.5f, 15.5f},
    {"cp_3_2", 8, 17},      {"cp_4", 3, 17},          {"cp_4_1", -2, 17}, {"cp_4_2", -3.5f, 15.5f},
};

// The sea shore's loop: up beside the sea (the coast strip and the splash
// spot on the left), across the top above the pool, down past the waterfall
// and back across the stream. Its corners are cut as the beach's.
constexpr float kWest = DEMO_SHORE_WEST, kEast = DEMO_SHORE_EAST, kSouth = DEMO_SHORE_SOUTH,
                kNorth = DEMO_SHORE_NORTH, kCut = 1.5f;
const std::vector<demoRACE_POINT> kShoreLoop = {
    {"cp_1", kWest, DEMO_SHORE_START_Z + 1.5f},
    {"cp_1_1", kWest, kNorth - kCut},
    {"cp_1_2", kWest + kCut, kNorth},
    {"cp_2", 4, kNorth},
    {"cp_2_1", kEast - kCut, kNorth},
    {"cp_2_2", kEast, kNorth - kCut},
    {"cp_3", kEast, 0},
    {"cp_3_1", kEast, kSouth + kCut},
    {"cp_3_2", kEast - kCut, kSouth},
    {"cp_4", 2, kSouth},
    {"cp_4_1", kWest + kCut, kSouth},
    {"cp_4_2", kWest, kSouth + kCut},
};

const demoRACE_MAP kMaps[DEMO_RACE_MAPS] = {
    {DEMO_LEVEL_DB, DEMO_LEVEL_MODEL, 0, DEMO_BEACH_START_X, DEMO_BEACH_START_Z, DEMO_BEACH_START_YAW,
     DEMO_LEVEL_MESHES, kBeachLoop},
    {DEMO_TEST_DB, DEMO_TEST_MODEL, 1, 0, DEMO_TEST_START_Z, 0, DEMO_TEST_ID_WATER + 1, kTestLoop},
    {DEMO_SHORE_DB, DEMO_SHORE_MODEL, 2, DEMO_SHORE_START_X, DEMO_SHORE_START_Z, DEMO_SHORE_START_YAW,
     DEMO_SHORE_FIRST_POST, kShoreLoop},
};

// Where each checkpoint's post stands off the road, from its marker.
const r2dV kPostShift[DEMO_RACE_MAPS][DEMO_RACE_CHECKPOINTS] = {
    {{2, 0}, {0, -2}, {-2, 0}, {0, 2}},
    {{-2, 0}, {1.8f, 0}, {0, 1.2f}, {-1.7f, 0}},
    {{2, 0}, {0, -2}, {-2, 0}, {0, 2}},
};
constexpr float kAiSide = 1.0f;  // the AI cars' markers beside the player's

static_assert(std::string_view(DEMO_SCRIPT_2PL_ENTRY) == UI_TWOPLAYERS_ENTRY);

// ---- internal functions ----------------------------------------------------

bool isGate(const demoRACE_POINT& p) { return std::strchr(p.name + 3, '_') != nullptr; }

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

// The network race's entry: the synchronisation, held until the synchronised
// start (which starts the race clocks), then the same countdown. The wait's
// notice goes up once the map is drawn, over the race HUD that came with the
// load: the synchronised start takes down the dialog on top.
std::string netEntryScript() {
  char text[320];
  std::snprintf(text, sizeof text,
                "0 Block GMP_INIT\n"
                "0 CameraFollow $Active\n"
                "0 SetFocus $Active\n"
                "0 Block GMP_RENDER\n"
                "0 ShowSync\n"
                "0 Block Syncronize\n"
                "%g Show3\n%g Show2\n%g Show1\n%g NetStartRace\n",
                double(DEMO_COUNTDOWN_START), double(DEMO_COUNTDOWN_START + 1), double(DEMO_COUNTDOWN_START + 2),
                double(DEMO_COUNTDOWN_RACE));
  return text;
}

// The split-screen race's entry: each viewport follows its player's car,
// which takes that player's controls; then the countdown.
std::string twoPlayerEntryScript() {
  char text[320];
  std::snprintf(text, sizeof text,
                "0 Block GMP_INIT\n"
                "0 CameraFollow $Active\n"
                "0 CameraFollow2 $Active$2\n"
                "0 SetFocus $Active\n"
                "0 SetFocus2 $Active$2\n"
                "%g Show3\n%g Show2\n%g Show1\n%g StartRace\n",
                double(DEMO_COUNTDOWN_START), double(DEMO_COUNTDOWN_START + 1), double(DEMO_COUNTDOWN_START + 2),
                double(DEMO_COUNTDOWN_RACE));
  return text;
}

// The scene scripts: the entries (the race's, the demo's, and the
// championship's last track, the same countdown), a restart (the race is set
// up already), the finish table and the championship's last win.
bool addSceneScripts(modOBJECT* level) {
  using mkdata::makeScript;
  const std::string countdown = countdownScript();
  const std::string again = countdown.substr(countdown.find('\n') + 1);
  // The finish screen's end button closes the map, after it wrote the race
  // into the profile.
  const std::string finish = "0 ShowTable\n";
  const std::string win = "0 ShowWin\n3 HideWin\n3 ShowTable\n";
  // The demo: marked a demo, no car under the player's controls.
  const std::string demo = "0 Block GMP_INIT\n0 EnterDemo\n0 CameraFollow $Active\n" +
                           again.substr(again.find("\n", again.find("SetFocus")) + 1);
  const std::pair<const char*, std::string> scripts[] = {
      {DEMO_SCRIPT_RACE_ENTRY, countdown},
      {UI_ENTRY_CHAMPIONSHIP, countdown},
      {GM_DEFAULT_ENTRY, countdown},
      {GM_SCRIPT_RACE_AGAIN, again},
      {DEMO_SCRIPT_DEMO_ENTRY, demo},
      {GM_SCRIPT_LEVEL_FINISH, finish},
      {GM_SCRIPT_CHAMPIONSHIP_WIN, win},
      {DEMO_SCRIPT_NET_ENTRY, netEntryScript()},
      {DEMO_SCRIPT_2PL_ENTRY, twoPlayerEntryScript()},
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
bool addCheckpoints(modOBJECT* level, const std::vector<demoRACE_POINT>& loop) {
  modOBJECT* folder = mkdata::named(MOD_FOLDER, DEMO_RACE_FOLDER, level);
  if (!folder || !modAddKey(folder, "width", DEMO_RACE_WIDTH) || !modAddKey(folder, "height", DEMO_RACE_HEIGHT) ||
      !modAddKey(folder, "expand", DEMO_RACE_EXPAND))
    return false;
  modOBJECT* checkpoint = nullptr;
  for (const demoRACE_POINT& p : loop) {
    if (isGate(p) && !checkpoint) return false;  // the loop starts with a checkpoint
    modOBJECT* m = mkdata::named(MOD_MARKER, p.name, isGate(p) ? checkpoint : folder);
    if (!m) return false;
    mkdata::place(m, {p.x, 0, p.z}, 0);
    if (!isGate(p)) checkpoint = m;
  }
  return true;
}

// The arrows' posts: thin boxes that the cars pass through.
bool addPosts(modOBJECT* level, int32_t map, const std::vector<mkdata::Layer>& layers) {
  const demoRACE_MAP& m = kMaps[map];
  for (int32_t n = 1; n <= DEMO_RACE_CHECKPOINTS; ++n) {
    float x = 0, z = 0;
    if (!demoRacePostAt(map, n, &x, &z)) return false;  // a post for each checkpoint
    constexpr float h = DEMO_RACE_POST_HALF;
    const BBOX box{x - h, 0, z - h, x + h, DEMO_RACE_POST_HEIGHT, z + h};
    const std::string name = demoRacePostName(n);
    if (!mkdata::makeMesh(mkdata::boxSpec(name.c_str(), m.firstPost + n - 1, box, DEMO_COLOUR_PAINT, layers),
                          level))
      return false;
  }
  return true;
}

// The player's marker and an AI car's to each side, across the start's heading.
bool addCarMarkers(modOBJECT* level, const demoRACE_MAP& m) {
  const float yaw = m.startYaw * R3D_DEG2RAD;
  const float sideX = std::cos(yaw) * kAiSide, sideZ = -std::sin(yaw) * kAiSide;
  const struct {
    const char* name;
    float side;
  } markers[] = {{DEMO_RACE_PLAYER, 0}, {DEMO_RACE_AI1, -1}, {DEMO_RACE_AI2, 1}};
  for (const auto& k : markers) {
    modOBJECT* inst = mkdata::named(MOD_INSTANCE, k.name, level);
    if (!inst) return false;
    mkdata::place(inst, {m.startX + k.side * sideX, 0, m.startZ + k.side * sideZ}, m.startYaw);
    std::strncpy(reinterpret_cast<modINSTANCE*>(inst)->name1, DEMO_CAR_MODEL, MOD_TEXT_MAX - 1);
  }
  return true;
}

// The arrow's head: a triangular slab, its tip at +z, its base across z = 0.
mkdata::MeshSpec arrowHeadSpec() {
  constexpr float t = 0.05f, half = DEMO_ARROW_WIDTH / 2, tip = DEMO_ARROW_LENGTH / 2;
  // The outline in the turn of the faces seen from above: tip, right, left.
  const r2dV outline[3] = {{0, tip}, {half, 0}, {-half, 0}};
  mkdata::MeshSpec s{DEMO_ARROW_HEAD, 0, {}, {}, {}, DEMO_COLOUR_PAINT, {{'BAS1', 0}}};
  const auto face = [&s](std::initializer_list<r3dV> corners) {
    std::vector<uint32_t> f;
    for (const r3dV& c : corners) {
      f.push_back(static_cast<uint32_t>(s.verts.size()));
      s.verts.push_back(c);
      s.uvs.push_back({c.x + 0.5f, 0.5f - c.z});
    }
    s.faces.push_back(f);
  };
  face({{outline[0].x, t, outline[0].y}, {outline[1].x, t, outline[1].y}, {outline[2].x, t, outline[2].y}});
  face({{outline[0].x, -t, outline[0].y}, {outline[2].x, -t, outline[2].y}, {outline[1].x, -t, outline[1].y}});
  for (int k = 0; k < 3; ++k) {
    const r2dV p = outline[k], q = outline[(k + 1) % 3];
    face({{p.x, -t, p.y}, {q.x, -t, q.y}, {q.x, t, q.y}, {p.x, t, p.y}});
  }
  return s;
}

// The direction arrow's prototype: the head as the root part, the shaft
// behind it below it, both white for the cockpit's colour. The renderer
// draws an object in its own colour only when its render flags say the
// colour is set, which the blended transparency mode gives: both parts are
// blended (opaque at the paint's full alpha).
bool addArrow(modOBJECT* root) {
  modOBJECT* m = mkdata::named(MOD_MODEL, DEMO_PROTO_ARROW, root);
  if (!m || !mkdata::addTextures(m, {DEMO_TEX_PAINT})) return false;
  m->exState |= MOD_MOD_STX_ANIMATION;  // what makes a model a prototype
  modOBJECT* head = mkdata::makeMesh(arrowHeadSpec(), m);
  constexpr float tail = -DEMO_ARROW_LENGTH / 2, overlap = 0.02f;
  const BBOX shaft{-0.12f, -0.04f, tail, 0.12f, 0.04f, overlap};
  modOBJECT* body =
      head ? mkdata::makeMesh(mkdata::boxSpec(DEMO_ARROW_SHAFT, 1, shaft, DEMO_COLOUR_PAINT, {{'BAS1', 0}}), head)
           : nullptr;
  if (!body) return false;
  head->exState |= mkdata::kMeshBlended;
  body->exState |= mkdata::kMeshBlended;
  return true;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool addRace(modOBJECT* level, int32_t map, const std::vector<Layer>& postLayers) {
  if (map < 0 || map >= DEMO_RACE_MAPS) return false;
  const demoRACE_MAP& m = kMaps[map];
  return addCarMarkers(level, m) && addCheckpoints(level, m.loop) && addPosts(level, map, postLayers) &&
         addSceneScripts(level) && (map != DEMO_MAP_BEACH || addResetZone(level));
}

bool addRaceHud(modOBJECT* root) {
  return addArrow(root) && addSoundSet(root, DEMO_SNCH_IN_RACE, DEMO_IN_RACE_SOUNDS);
}

bool addSun(modOBJECT* level) {
  modOBJECT* sun = named(MOD_MARKER, DEMO_SUN_MARKER, level);
  if (!sun) return false;
  place(sun, {DEMO_SUN_X, DEMO_SUN_Y, DEMO_SUN_Z}, 0);
  return true;
}

bool copyCarPrototypes(const std::string& dir, modOBJECT* root) {
  modOBJECT* car = modbLoadPath(join(dir, DEMO_CAR_DB).c_str());
  if (!car) return fail("cannot read " + join(dir, DEMO_CAR_DB) + ", which the race maps copy");
  // The cars of the other types come from the game's database when a race
  // makes one: a map's load makes a prototype of every model it holds.
  std::vector<std::string> others;
  for (int32_t type = 1; type < DEMO_CAR_TYPES; ++type)
    for (int32_t lod = 0; lod <= 3; ++lod) others.push_back(demoCarModel(type, lod));
  int32_t moved = 0;
  std::vector<modOBJECT*> models;
  for (modOBJECT* n = modGetNextChild(car, nullptr); n; n = modGetNextChild(car, n))
    if (n->kind == MOD_MODEL && std::find(others.begin(), others.end(), n->name) == others.end())
      models.push_back(n);
  for (modOBJECT* model : models) {
    modDetach(model);
    modAttach(model, root);
    ++moved;
  }
  modDestroy(car);
  return moved > 0;
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

const demoRACE_MAP& demoRaceMap(int32_t map) { return kMaps[map >= 0 && map < DEMO_RACE_MAPS ? map : 0]; }

std::string demoRacePostName(int32_t n) { return "Post_ACP" + std::to_string(n) + "_cp"; }

bool demoRacePostAt(int32_t map, int32_t n, float* x, float* z) {
  if (map < 0 || map >= DEMO_RACE_MAPS || n < 1 || n > DEMO_RACE_CHECKPOINTS || !x || !z) return false;
  int32_t k = 0;
  for (const demoRACE_POINT& p : kMaps[map].loop) {
    if (isGate(p) || ++k < n) continue;
    *x = p.x + kPostShift[map][n - 1].x;
    *z = p.z + kPostShift[map][n - 1].y;
    return true;
  }
  return false;
}
