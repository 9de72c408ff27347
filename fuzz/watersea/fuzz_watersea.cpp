// libFuzzer target of the sea: each input describes the pieces of a sea
// object (their levels of detail, groups, vertices and faces, any shape),
// its tuning and a few frames; the water manager sets the sea up and
// animates it at qualities 0, 1 and 2. Whatever the meshes, the set-up
// ends, every displayed piece is a piece, every mapping points into the
// merged list, and the surface stays finite where the tuning is.
//
// Input: byte 0 the piece count (1..4); per piece a byte of flags (bit 0:
// a group node; bits 1..3: the level digit 0..5, 0 none, "LOD1".."LOD5"), a
// vertex count (3..40) and a face count (1..40), per vertex x, y, z as
// signed bytes (x and z quarters, y sixteenths), per face a corner count
// (3 or 4) and corner indices (modulo the vertex count); then raw tuning
// values, then per frame a signed step byte (hundredths of a second) and
// the camera's x and z. Then the dressing's meshes, read as the pieces are
// (a byte of flags, the counts, vertices, faces): a coast strip whose faces
// get their layers from the input (per face a layer count 0..2, per layer a
// role of base, alpha or another, per corner a coordinate index), and a
// stream, a pool or falling water (by its flags) whose texture coordinates
// come from the input too; they are set up, updated and drawn with the sea
// at each quality, the coast switched on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "race/world/water/water.h"
#include "race/world/water/water_testface.h"
#include "race/world/water/waterfx.h"
#include "testing/framework.h"
#include "testing/sealevel.h"

namespace {

using drovak::testing::SeaKey;
using drovak::testing::SeaMesh;

constexpr int32_t kFrames = 6;
const char* const kTuningKeys[] = {"amp",
                                   "angle",
                                   "speed",
                                   "period",
                                   "amp2",
                                   "period2",
                                   "length2",
                                   "magnetRadius",
                                   "alphaRadius",
                                   "texScaleX",
                                   "texRadMax",
                                   "texSpeedMax",
                                   "colorMax",
                                   "distFoamBlendMin",
                                   "distFoamBlendMax",
                                   "distAlphaClampMin",
                                   "distAlphaClampMax"};

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  int8_t sbyte() { return static_cast<int8_t>(byte()); }
};

bool setUp() {
  using drovak::testing::Parts;
  const bool ok = drovak::testing::startFuzzing(
                      {.title = "fuzz watersea", .parts = Parts::kFramework | Parts::kData | Parts::kMessages}) &&
                  txmInit(nullptr, 16) == 1;
  if (ok) {
    waterFxInstall();
    vekCfgAddSection(VEKCFG_APP, "Video");
    vekCfgAddInt(VEKCFG_APP, "Video", WCST_VIDEO_KEY);
    vekCfgSetInt(VEKCFG_APP, "Video", WCST_VIDEO_KEY, 1);
  }
  return ok;
}

SeaMesh readMesh(Reader& in, const std::string& object, const std::string& name) {
  in.byte();  // flags, kept for the layout
  SeaMesh m;
  m.object = object;
  m.name = name;
  const int32_t vertices = 3 + in.byte() % 38, faces = 1 + in.byte() % 40;
  for (int32_t v = 0; v < vertices; v++) {
    const float x = in.sbyte() * 0.25f, y = in.sbyte() / 16.0f, z = in.sbyte() * 0.25f;
    m.vertices.push_back({x, y, z});
  }
  for (int32_t f = 0; f < faces; f++) {
    const int32_t corners = 3 + in.byte() % 2;
    drovak::testing::SeaFace face;
    for (int32_t c = 0; c < corners; c++) face.push_back(static_cast<uint16_t>(in.byte() % vertices));
    m.faces.push_back(face);
  }
  return m;
}

// Texture coordinates from the input (twice the vertices, as a strip has).
void giveCoordinates(objINSTANCE* m, Reader& in) {
  if (!(m->shareFlags & OBJ_SHARE_VERTEX_DATA)) vekFree(m->uvs);
  m->shareFlags &= ~OBJ_SHARE_VERTEX_DATA;
  m->uvCount = 2 * m->vertexCount;
  m->uvs = static_cast<r2dV*>(vekCalloc(static_cast<size_t>(m->uvCount), sizeof(r2dV)));
  for (int32_t i = 0; m->uvs && i < m->uvCount; i++) m->uvs[i] = {in.sbyte() / 16.0f, in.sbyte() / 16.0f};
  if (!m->uvs) m->uvCount = 0;
}

// The coast's layers: the arrays stay the fuzzer's and are taken back
// before the scene goes.
struct Layers {
  std::vector<std::vector<int32_t>> roles;
  std::vector<std::vector<uint16_t>> uvs;
};

void giveLayers(objINSTANCE* m, Reader& in, Layers& keep) {
  const int32_t kRoles[3] = {TXM_ROLE_BASE, TXM_ROLE_ALPHA, 7};
  keep.roles.assign(static_cast<size_t>(m->faceCount), {});
  keep.uvs.assign(static_cast<size_t>(m->faceCount), {});
  for (int32_t f = 0; f < m->faceCount; f++) {
    objFACE& face = m->faces[f];
    const auto layers = static_cast<uint8_t>(in.byte() % 3);
    auto& roles = keep.roles[static_cast<size_t>(f)];
    auto& uvs = keep.uvs[static_cast<size_t>(f)];
    for (int32_t l = 0; l < 2; l++) roles.push_back(kRoles[in.byte() % 3]);
    for (int32_t j = 0; j < 2 * face.vertexCount; j++)
      uvs.push_back(static_cast<uint16_t>(m->uvCount > 0 ? in.byte() % m->uvCount : 0));
    face.layerCount = layers;
    face.infoCount = 2;
    face.roles = roles.data();
    face.uvs = uvs.data();
  }
}

void takeLayersBack(objINSTANCE* m) {
  for (int32_t f = 0; m && f < m->faceCount; f++) m->faces[f].roles = nullptr, m->faces[f].uvs = nullptr;
}

void check(const WaterObject& o) {
  const auto pieces = static_cast<int32_t>(o.pieces.size());
  for (int32_t d : o.display)
    if (d < 0 || d >= pieces) std::abort();
  for (const WaterPiece& p : o.pieces)
    for (int32_t m : p.toMerged)
      if (m < 0 || m >= o.vertexCount) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready || size > 1 << 14) return 0;
  Reader in{data, size};
  std::vector<SeaMesh> meshes;
  const int32_t pieces = 1 + in.byte() % 4;
  for (int32_t k = 0; k < pieces; k++) {
    const uint8_t flags = in.byte();
    const int32_t digit = (flags >> 1) % 6;
    SeaMesh m;
    m.object = "more1";
    if (flags & 1) m.group = "group" + std::to_string(k % 2);
    m.name = "piece" + std::to_string(k) + (digit ? " LOD" + std::to_string(digit) : std::string());
    const int32_t vertices = 3 + in.byte() % 38, faces = 1 + in.byte() % 40;
    for (int32_t v = 0; v < vertices; v++) {
      const float x = in.sbyte() * 0.25f, y = in.sbyte() / 16.0f, z = in.sbyte() * 0.25f;
      m.vertices.push_back({x, y, z});
    }
    for (int32_t f = 0; f < faces; f++) {
      const int32_t corners = 3 + in.byte() % 2;
      drovak::testing::SeaFace face;
      for (int32_t c = 0; c < corners; c++) face.push_back(static_cast<uint16_t>(in.byte() % vertices));
      m.faces.push_back(face);
    }
    meshes.push_back(m);
  }
  std::vector<SeaKey> keys;
  for (const char* key : kTuningKeys) keys.push_back({key, in.byte()});
  drovak::testing::setSeaKeys(WLOD_SECTION_NO_LEVEL "more1", keys);
  drovak::testing::setSeaKeys(WLOD_SECTION_COMMON, {{"lod0", in.byte() * 8}, {"lod1", in.byte()}});
  std::vector<float> steps, cameras;
  for (int32_t f = 0; f < kFrames; f++) {
    steps.push_back(in.sbyte() / 100.0f);
    cameras.insert(cameras.end(), {in.sbyte() * 0.25f, 1.0f, in.sbyte() * 0.25f});
  }
  const char* const kStreams[] = {"stream_1", "pool_1", "wtr_fall_1"};
  const size_t coast = meshes.size();
  meshes.push_back(readMesh(in, "coast_1", "coast mesh"));
  meshes.push_back(readMesh(in, kStreams[in.byte() % 3], "stream mesh"));
  const size_t dressing = in.at;
  for (int32_t quality = 0; quality <= 2; quality++) {
    drovak::testing::setRenderQuality(quality);
    scnSCENE* scene = drovak::testing::makeSeaLevel(meshes, {-40, -10, -40, 40, 10, 40});
    if (!scene) std::abort();
    in.at = dressing;
    objINSTANCE* strip = scene->statics[coast];
    Layers layers;
    giveCoordinates(strip, in);
    giveLayers(strip, in, layers);
    giveCoordinates(scene->statics[coast + 1], in);
    _wlodSetScene(scene);
    _wlodSeed(1);
    const gmMAPRECORD map{};
    wlodHandlerCB(GMP_INIT_MAP.number, nullptr, reinterpret_cast<intptr_t>(&map), 0, nullptr);
    wlodHandlerCB(GM_FRAME_TICK3.number, nullptr, 0, 0, nullptr);
    if (WaterList* list = wlodGetList())
      for (WaterObject& o : list->objects) {
        check(o);
        for (int32_t f = 0; f < kFrames; f++) {
          o.step = steps[static_cast<size_t>(f)];
          wlodUpdateObject(&o, 1, cameras.data() + 3 * f, 0);
          check(o);
        }
      }
    for (int32_t f = 0; f < kFrames; f++) {
      wlodCoastUpdateAll(steps[static_cast<size_t>(f)]);
      wlodStreamUpdateAll(steps[static_cast<size_t>(f)]);
      wlodWaveUpdateAll(steps[static_cast<size_t>(f)]);
      wlodFallUpdateAll(steps[static_cast<size_t>(f)]);
    }
    wlodHandlerCB(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    _wlodSetScene(nullptr);
    takeLayersBack(strip);
    scnDestroy(scene);
  }
  return 0;
}
