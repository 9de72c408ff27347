// The antennas of the demo set: one slider file per car type, the demo car's
// antenna model with its three joints and its scrape channel, the scrape's
// tone, and the beach's low ceiling the antenna bends under.
// Depends on the slider writer of the shared library, the model database,
// the WAV writer and the data builder's mesh helpers.
#include "tools/mkdata/demodata_antenna.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "services/sound/wav/wav.h"
#include "tools/mkdata/demodata_sounds.h"
#include "tools/mkdata/mkdata_local.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kCarTypes = 3;
constexpr int32_t kRange = 1000;  // slider positions 0..1000

constexpr float kRodHalf = 0.003f;    // the rods' half thickness
constexpr float kMountHalf = 0.005f;  // the mount's half size
#define ANTENNA_TEXTURE "tire3_1"     // dark, and loaded with the car anyway

// The scrape's channel: heard without distance, as a player's own car's
// channels are; its one state loops while the antenna scrapes.
constexpr uint32_t kChannel2D = 0x4;
constexpr uint32_t kStateLoop = 0x20 | 0x400;  // loop, no restart while current
constexpr float kChannelMin = 1.0f, kChannelMax = 30.0f;
constexpr uint32_t kScrapeMs = 1000;

constexpr uint32_t kCeilingColour = 0xFF808080;
constexpr int32_t kConcrete = 5;  // the beach's concrete texture
constexpr float kPostHalf = 0.1f;

// ---- internal functions ----------------------------------------------------

bool writeScrape(const std::string& folder) {
  const uint16_t bits = 16;
  const sd8WaveFormat f = wavPcmFormat(DEMO_SOUND_RATE, 1, bits);
  const size_t frames = size_t(DEMO_SOUND_RATE) * kScrapeMs / 1000;
  std::vector<uint8_t> data;
  data.reserve(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double v = 0.5 * std::sin(2.0 * M_PI * double(DEMO_HZ_ANTENNA_SCRAPE) * double(i) / DEMO_SOUND_RATE);
    const auto s = static_cast<int16_t>(std::lround(32767.0 * v));
    data.push_back(static_cast<uint8_t>(s & 0xFF));
    data.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  const std::string path = folder + "/" DEMO_ANTENNA_SOUND ".wav";
  return wavWriteFile(path, f, data.data(), data.size()) == WAV_OK || mkdata::fail("cannot write " + path);
}

BBOX boxOf(const float (&b)[6]) { return {b[0], b[1], b[2], b[3], b[4], b[5]}; }

// Every mesh the level's collision grid names, by its number.
std::vector<modOBJECT*> gridMeshes(modOBJECT* level, const modCOLLISION* c) {
  std::set<int32_t> ids;
  for (int32_t i = 0; i < c->entryCount; ++i) ids.insert(c->entries[i]);
  std::vector<modOBJECT*> meshes;
  for (int32_t id : ids)
    if (modOBJECT* m = modFindID(level, id, MOD_MESH)) meshes.push_back(m);
  return meshes;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataWriteAntenna(const char* folder) {
  const std::string dir = mkdata::join(folder, DEMO_SLIDER_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (int32_t t = 1; t <= kCarTypes; ++t) {
    char section[32];
    std::snprintf(section, sizeof section, DEMO_ANTENNA_SECTION, static_cast<int>(t));
    std::vector<vekSlider> sliders;
    for (const demoANTENNA_KEY& k : DEMO_ANTENNA_TUNING)
      sliders.push_back(vekgMakeSlider(k.key, 0, 0, kRange, k.value, 0.0f, 0.0f, ""));
    const std::string path = mkdata::join(dir, (std::string(section) + ".ini").c_str());
    if (!vekgWriteSliderText(path.c_str(), sliders)) return mkdata::fail("cannot write " + path);
  }
  const std::string sounds = mkdata::join(folder, DEMO_SOUND_DIR);
  return mkdata::makeFolder(sounds) && writeScrape(sounds);
}

bool mkdataAddAntennaModel(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, DEMO_ANTENNA_MODEL, root);
  if (!m || !addTextures(m, {ANTENNA_TEXTURE})) return false;
  // Prototypes are made only of models marked for animation.
  m->exState |= MOD_MOD_STX_ANIMATION;
  const std::vector<Layer> dark = {{'BAS1', 0}};
  const float h = kMountHalf, r = kRodHalf, s = DEMO_ANTENNA_SEGMENT;
  modOBJECT* mount = makeMesh(boxSpec("AntennaMount", 0, {-h, -h, -h, h, h, h}, 0xFFFFFFFF, dark), m);
  if (!mount) return false;
  // At rest the joints stand one segment apart along the mount's x, which
  // the chain turns to the car's up.
  for (int32_t j = 1; j <= DEMO_ANTENNA_JOINTS; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, DEMO_ANTENNA_JOINT, static_cast<int>(j));
    modOBJECT* joint = makeMesh(boxSpec(name, j, {-s, -r, -r, 0, r, r}, 0xFFFFFFFF, dark), mount);
    if (!joint) return false;
    place(joint, {s * static_cast<float>(j), 0, 0}, 0);
  }
  modOBJECT* ch = named(MOD_SNDCHANNEL, DEMO_ANTENNA_CHANNEL, m);
  if (!ch) return false;
  ch->exState = kChannel2D;
  auto* c = reinterpret_cast<modSNDCHANNEL*>(ch);
  c->valueA = kChannelMax;
  c->valueB = kChannelMin;
  modOBJECT* state = named(MOD_SOUND, DEMO_ANTENNA_SOUND, ch);
  if (!state) return false;
  state->exState = kStateLoop;
  return true;
}

bool mkdataAddCeiling(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  modOBJECT* grid = level ? modFindID(level, 0, MOD_COLLISION | MODF_SHALLOW) : nullptr;
  if (!grid) return fail("the beach has no collision grid for the ceiling");
  const auto* c = reinterpret_cast<const modCOLLISION*>(grid);
  std::vector<modOBJECT*> colliders = gridMeshes(level, c);
  const modGRID cells = c->grid;
  // Level meshes are numbered without gaps: the ceiling's come last.
  int32_t id = modGetNObjects(level, MOD_MESH);
  const BBOX b = boxOf(DEMO_CEILING_BOX);
  modOBJECT* slab = makeMesh(boxSpec(DEMO_CEILING_MESH, id++, b, kCeilingColour, {{'BAS1', kConcrete}}), level);
  if (!slab) return false;
  const float midZ = (b.minz + b.maxz) * 0.5f;
  for (int32_t side = 0; side < 2; ++side) {
    const float x = side ? b.maxx + kPostHalf : b.minx - kPostHalf;
    char name[32];
    std::snprintf(name, sizeof name, DEMO_CEILING_POST, static_cast<int>(side + 1));
    if (!makeMesh(
            boxSpec(name, id++, {x - kPostHalf, 0, midZ - kPostHalf, x + kPostHalf, b.maxy, midZ + kPostHalf},
                    kCeilingColour, {{'BAS1', kConcrete}}),
            slab))
      return false;
  }
  // The grid again, the slab among its meshes.
  colliders.push_back(slab);
  modDetach(grid);
  modDestroy(grid);
  const BBOX box = {cells.min.x, cells.min.y, cells.min.z, cells.max.x, cells.max.y, cells.max.z};
  return makeCollision(level, colliders, box, cells.cellsX, cells.cellsZ) != nullptr;
}
