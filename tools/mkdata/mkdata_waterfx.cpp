// The water's dressing on the demo beach map with the sea: a coast strip
// along the sea's east shore, a stream, a pool, a falling-water sheet with
// its waterfall marker, a wave spot in the sea and a splash spot on the
// shore; their pictures and tuning sections; the water's sound channels.
// Depends on the model database, the picture writer and the slider files.
#include "tools/mkdata/demodata_waterfx.h"

#include <iterator>
#include <string>
#include <vector>

#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "services/sound/snm.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/mkdata_local.h"

using namespace mkdata;

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kAlphaLayer = 'ALP1';
constexpr uint32_t kWhite = 0xFFFFFFFFu;

struct Key {
  const char* key;
  int32_t value;
};
struct Section {
  std::string name;
  std::vector<Key> keys;
};

// The waterfall's tuning, a section per level name of the beach with the sea.
std::vector<Key> fallKeys() {
  return {{"LenX", 100},
          {"LenY", 100},
          {"OffsetX", 100},
          {"OffsetY", 100},
          {"TLenX", 80},
          {"TLenY", 80},
          {"TOffsetX_1", 300},
          {"TOffsetX_2", 280},
          {"TOffsetX_3", 320},
          {"TOffsetY_1", 100},
          {"TOffsetY_2", 110},
          {"TOffsetY_3", 90},
          {"TwistSpeed_1", 20},
          {"TwistSpeed_2", 30},
          {"TwistSpeed_3", 25},
          {"LenZNear", DEMO_FX_FALL_LEN_Z_NEAR},
          {"LenZFar", 100},
          {"OffsetZ", DEMO_FX_FALL_OFFSET_Z},
          {"Alpha", DEMO_FX_FALL_ALPHA},
          {"FogAlpha", 50},
          {"TwistAlpha_1", 40},
          {"TwistAlpha_2", 40},
          {"TwistAlpha_3", 40}};
}

std::vector<Section> sections() {
  return {
      {WCST_SECTION,
       {{"HeightOn", 150},
        {"HeightOff", 100},
        {"ScrollVel", 10},
        {"AlphaMin", 200},
        {"AlphaMax", 40},
        {"ActiveRad", 30}}},
      {std::string(WLOD_SECTION_PREFIX) + DEMO_WATER_ROOT + WFALL_SECTION_SUFFIX, fallKeys()},
      {std::string(WLOD_SECTION_PREFIX) + DEMO_SHORE_MODEL + WFALL_SECTION_SUFFIX, fallKeys()},
      {WSTR_SECTION, {{"ScrollVel", 50}, {"Noise", 10}, {"PoolNoiseLen", 20}, {"PoolNoiseFreq", 100}}},
      {WWAV_SECTION_SPOT, {{"TimeLong", 300}, {"TimeShort", 150}, {"Angle", 20}, {"Len", 100}, {"ActiveRad", 40}}},
      {WWAV_SECTION_WAVE,
       {{"TimeLifeLong", 300},
        {"TimeLifeShort", 150},
        {"TimeLifeShortDisp", 50},
        {"Len", 40},
        {"Height", 20},
        {"DHeight", 100},
        {"AnimSpeed", 100},
        {"AnimWait", 10},
        {"IncTime", 20},
        {"DecTime", 70}}},
      {WSPL_SECTION,
       {{"ColorR", 255},
        {"ColorG", 255},
        {"ColorB", 255},
        {"ColorA", 200},
        {"DX", 3},
        {"DY", 3},
        {"TimeLife", 80},
        {"TimeLifeDisp", 20},
        {"EmitLife", 30},
        {"Intensity", 40},
        {"SplashLen", 20},
        {"AngleSpan", 30},
        {"VelLen", 150},
        {"VelLenDisp", 50},
        {"VelAttenuation", 30},
        {"Scale", 20},
        {"TimeScale", 50},
        {"AlphaAttenuation", 50}}},
      {WSPL_SECTION_MNG, {{"TimeDelay", 200}, {"TimeDelayDisp", 100}, {"Radius", 30}, {"ActiveRad", 3000}}},
  };
}

struct Picture {
  const char* name;
  uint32_t colour;
};
constexpr Picture kPictures[] = {{DEMO_FX_TEX_COAST, 0xFF5A4A30u},    {WFALL_TEXTURE_BASE, 0x80FFFFFFu},
                                 {WFALL_TEXTURE_TWIST, 0x60FFFFFFu},  {WFALL_TEXTURE_HAZE, kWhite},
                                 {WWAV_TEXTURE, DEMO_FX_WAVE_COLOUR}, {WWAV_TEXTURE_ALPHA, DEMO_FX_WAVE_MASK}};
static_assert(std::size(kPictures) == DEMO_FX_PICTURES);

// ---- internal functions ----------------------------------------------------

// The next free 'GLTX' ID of the level.
int32_t nextTexture(modOBJECT* level) {
  int32_t next = 0;
  for (modOBJECT* c = level->child; c; c = c->next == level->child ? nullptr : c->next)
    if (c->kind == MOD_GLBTEXTURE && c->id >= next) next = c->id + 1;
  return next;
}

// A grid of cols x rows quads from (x0, z0) to (x1, z1) at height y, u = x, v = z.
MeshSpec grid(const char* name, int32_t id, float x0, float z0, float x1, float z1, float y, int32_t cols,
              int32_t rows, const std::vector<Layer>& layers) {
  MeshSpec s{name, id, {}, {}, {}, kWhite, layers};
  for (int32_t r = 0; r <= rows; ++r)
    for (int32_t c = 0; c <= cols; ++c) {
      const float x = x0 + (x1 - x0) * float(c) / float(cols), z = z0 + (z1 - z0) * float(r) / float(rows);
      s.verts.push_back({x, y, z});
      s.uvs.push_back({x, z});
    }
  const auto row = uint32_t(cols + 1);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      const uint32_t a = uint32_t(r) * row + uint32_t(c);
      s.faces.push_back({a, a + row, a + row + 1, a + 1});
    }
  return s;
}

// The strip's base coordinates run along it (u 0..1 over z) in the first
// block; the alpha layer's are a second block after them.
bool makeCoast(modOBJECT* level, int32_t base, int32_t alpha) {
  MeshSpec s = grid(DEMO_FX_COAST, DEMO_FX_ID_FIRST, DEMO_FX_COAST_X0, DEMO_SEA_Z0, DEMO_FX_COAST_X1, DEMO_SEA_Z1,
                    DEMO_FX_LIFT * 0.5f, 1, DEMO_FX_COAST_CELLS, {{'BAS1', base}, {kAlphaLayer, alpha}});
  const size_t n = s.verts.size();
  for (size_t v = 0; v < n; ++v)
    s.uvs[v] = {(s.verts[v].z - DEMO_SEA_Z0) / (DEMO_SEA_Z1 - DEMO_SEA_Z0), s.verts[v].x - DEMO_FX_COAST_X0};
  for (size_t v = 0; v < n; ++v) s.uvs.push_back({0.5f, s.verts[v].x - DEMO_FX_COAST_X0});
  modOBJECT* node = makeMesh(s, level);
  if (!node) return false;
  auto* m = reinterpret_cast<modMESH*>(node);
  for (int32_t f = 0; f < m->faceCount; ++f)
    for (int32_t j = 0; j < m->faces[f].cornerCount; ++j) m->faces[f].info[1].uvIndex[j] += uint32_t(n);
  return true;
}

// A 'GLTX' texture of the level: the one of that name, else a new one with the next free ID.
int32_t texture(modOBJECT* level, const char* name) {
  if (modOBJECT* t = modFindName(level, name, MOD_GLBTEXTURE, 0)) return t->id;
  const int32_t id = nextTexture(level);
  modOBJECT* t = named(MOD_GLBTEXTURE, name, level);
  if (!t) return -1;
  t->id = id;
  return id;
}

bool marker(modOBJECT* level, const char* name, const r3dV& at) {
  modOBJECT* m = named(MOD_MARKER, name, level);
  if (!m) return false;
  place(m, at, 0);
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataAddWaterFx(modOBJECT* level) {
  if (!level) return false;
  // Every picture the dressing draws is a texture of the level, found by name.
  for (const Picture& p : kPictures)
    if (texture(level, p.name) < 0) return false;
  const int32_t coast = texture(level, DEMO_FX_TEX_COAST), fall = texture(level, WFALL_TEXTURE_BASE),
                alpha = texture(level, WLOD_TEX_ALPHA);
  if (alpha < 0) return false;
  const float y = DEMO_FX_LIFT, h = DEMO_TEST_HALF;
  const std::vector<Layer> flowing = {{'BAS1', coast}};
  const int32_t id = DEMO_FX_ID_FIRST + 1;
  if (!makeCoast(level, coast, alpha) ||
      !makeMesh(grid(DEMO_FX_STREAM, id, 4.0f, -h + 2.0f, 5.0f, -2.0f, y, 1, 4, flowing), level) ||
      !makeMesh(grid(DEMO_FX_POOL, id + 1, 6.0f, 6.0f, 9.0f, 9.0f, y, 2, 2, flowing), level))
    return false;
  // The falling water: a sheet standing across x, 2 m high.
  MeshSpec sheet{DEMO_FX_FALL, id + 2, {}, {}, {}, kWhite, {{'BAS1', fall}}};
  sheet.verts = {{DEMO_FX_FALL_X - 0.5f, 0, DEMO_FX_FALL_Z},
                 {DEMO_FX_FALL_X - 0.5f, DEMO_FX_FALL_HEIGHT, DEMO_FX_FALL_Z},
                 {DEMO_FX_FALL_X + 0.5f, DEMO_FX_FALL_HEIGHT, DEMO_FX_FALL_Z},
                 {DEMO_FX_FALL_X + 0.5f, 0, DEMO_FX_FALL_Z}};
  sheet.uvs = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  sheet.faces = {{0, 1, 2, 3}};
  return makeMesh(sheet, level) &&
         marker(level, DEMO_FX_FALL_MARKER, {DEMO_FX_FALL_X, DEMO_FX_FALL_HEIGHT * 0.5f, DEMO_FX_FALL_Z}) &&
         marker(level, DEMO_FX_WAVE_MARKER, {DEMO_FX_WAVE_X, DEMO_SEA_Y, 0}) &&
         marker(level, DEMO_FX_SPLASH_MARKER, {DEMO_FX_SPLASH_X, 0, DEMO_FX_SPLASH_Z});
}

bool mkdataAddWaterChannels(modOBJECT* root) {
  static_assert(std::size(DEMO_WATER_CHANNELS) == 3);
  for (const DemoWaterChannel& c : DEMO_WATER_CHANNELS)
    if (!channelNode(c.name, 0, c.minDist, c.maxDist, root,
                     {{c.sound, SNM_NODE_SND_NO_RESTART | (c.loops ? SNM_NODE_SND_LOOP : 0)}}))
      return false;
  return true;
}

bool mkdataWriteWaterFxFiles(const char* folder) {
  const std::string textures = join(folder, DEMO_TEXTURE_DIR), settings = join(folder, DEMO_SLIDER_DIR);
  if (!makeFolder(textures) || !makeFolder(settings)) return false;
  for (const Picture& p : kPictures)
    if (!writePicture(textures, p.name, makePicture(PXA_FMT_ARGB8888, 8, flatPaint(p.colour)))) return false;
  const std::vector<Section> list = sections();
  if (list.size() != DEMO_FX_SECTIONS) return fail("the dressing's sections miscounted");
  for (const Section& s : list) {
    std::vector<vekSlider> sliders;
    for (const Key& k : s.keys) sliders.push_back(vekgMakeSlider(k.key, 0, 0, 1000, k.value, 0.0f, 0.0f, ""));
    const std::string path = join(settings, (s.name + ".ini").c_str());
    if (!vekgWriteSliderText(path.c_str(), sliders)) return fail("cannot write " + path);
  }
  return true;
}
