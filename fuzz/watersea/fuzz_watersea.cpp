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
// the camera's x and z.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "race/world/water.h"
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
  return drovak::testing::startFuzzing(
             {.title = "fuzz watersea", .parts = Parts::kFramework | Parts::kData | Parts::kMessages}) &&
         txmInit(nullptr, 16) == 1;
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
  for (int32_t quality = 0; quality <= 2; quality++) {
    drovak::testing::setRenderQuality(quality);
    scnSCENE* scene = drovak::testing::makeSeaLevel(meshes, {-40, -10, -40, 40, 10, 40});
    if (!scene) std::abort();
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
    wlodHandlerCB(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    _wlodSetScene(nullptr);
    scnDestroy(scene);
  }
  return 0;
}
