// The sole prints of walking people: one ground decal every TimeDelay
// seconds, left and right in turn, while the person walks on a stretch of
// its path whose state leaves prints; the glare service fades and drops them.
// Depends on the engine's glare sprites and textures and the settings stores.
#include "race/world/creatures/creatures_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/flare/flare.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "math/r3d.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kHundredth = 0.01f;
constexpr float kLife = 30.0f;
constexpr float kFadeIn = 0.2f;
constexpr float kFadeOut = 10.0f;
constexpr float kAlpha = 255.0f;
constexpr float kGreyTop = 128.0f;

// Texture coordinates of the four corners, left foot and right foot.
constexpr float kUVLeft[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
constexpr float kUVRight[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

// ---- internal functions ----------------------------------------------------

void mapSole(rendWVERTEX* quad, rendMATERIAL* material, const float (&uv)[4][2]) {
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t a = quad[i].color >> 24;
    const auto grey = static_cast<uint32_t>((1.0f - static_cast<float>(a) / 255.0f) * kGreyTop);
    quad[i].color = a << 24 | grey << 16 | grey << 8 | grey;
    quad[i].u = uv[i][0];
    quad[i].v = uv[i][1];
  }
  if (material) material->flags = (material->flags | RENDM_MULTIPLY) & ~RENDM_ALPHA;
}

void readTuning(peopSOLE_TUNING* tuning) {
  const struct {
    const char* key;
    float* value;
  } keys[] = {{PEOP_SOLE_KEY_DELAY, &tuning->timeDelay},
              {PEOP_SOLE_KEY_SHIFT_X, &tuning->shiftX},
              {PEOP_SOLE_KEY_SHIFT_Y, &tuning->shiftY},
              {PEOP_SOLE_KEY_SIZE, &tuning->size}};
  for (const auto& k : keys) {
    int32_t v = 0;
    if (vekCfgGetIntIfPresent(VEKCFG_SESSION, PEOP_SOLE_SECTION, k.key, &v))
      *k.value = static_cast<float>(v) * kHundredth;
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

int32_t _peopleStatePrints(int32_t state) { return state == 1 || state == 2 || state == 3 || state == 5 ? 1 : 0; }

void _peopleSoleLeft(void*, rendWVERTEX* quad, rendMATERIAL* material) { mapSole(quad, material, kUVLeft); }

void _peopleSoleRight(void*, rendWVERTEX* quad, rendMATERIAL* material) { mapSole(quad, material, kUVRight); }

// ---- public functions ------------------------------------------------------

int32_t peopleInitSoles(const scnINSTANCE* person, peopSOLES** out) {
  if (!out) return 0;
  *out = nullptr;
  int32_t on = 1;
  if (vekCfgGetIntIfPresent(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY, &on) && on == 0) return 1;
  if (person && person->proto && std::strcmp(person->proto->name, PEOP_SOLE_NO_PRINTS_PROTO) == 0) return 1;
  auto* soles = static_cast<peopSOLES*>(vekCalloc(1, sizeof(peopSOLES)));
  if (!soles) return 0;
  soles->texture = txmFind(PEOP_TEX_SOLE);
  if (!soles->texture) {
    vekError("people: texture %s not found", PEOP_TEX_SOLE);
    vekFree(soles);
    return 0;
  }
  readTuning(&soles->tuning);
  *out = soles;
  return 1;
}

void peopleFreeSoles(peopSOLES** soles) {
  if (!soles) return;
  vekFree(*soles);
  *soles = nullptr;
}

int32_t peopleStepSoles(peopSOLES* soles, const r3dM* placement, uint32_t requests, int32_t pathState, float dt) {
  if (!soles || !placement) return 0;
  soles->countdown -= dt;
  if (soles->countdown > 0.0f || requests != PEOP_REQ_WALK || !_peopleStatePrints(pathState)) return 0;
  r3dV pos, x, z;
  r3dMGetPos(placement, &pos);
  r3dMGetXAxis(placement, &x);
  r3dMGetZAxis(placement, &z);
  const float side = soles->left ? -1.0f : 1.0f;
  const r3dV at{pos.x + side * soles->tuning.shiftX * x.x,
                pos.y + side * soles->tuning.shiftX * x.y + soles->tuning.shiftY,
                pos.z + side * soles->tuning.shiftX * x.z};
  r3dV direction{-z.x, 0.0f, -z.z};
  if (!r3dVNormalize(&direction)) direction = {0.0f, 0.0f, 1.0f};
  // The glare service's quads face against the direction they are seen
  // along: a print on the ground is seen looking down.
  const r3dV seen{0.0f, -1.0f, 0.0f};
  const int32_t made =
      flareAddShine(&at, &seen, soles->tuning.size, &direction, kAlpha, soles->texture,
                    soles->left ? _peopleSoleLeft : _peopleSoleRight, kLife, kFadeIn, kFadeOut, nullptr);
  soles->countdown = soles->tuning.timeDelay;
  soles->left = !soles->left;
  return made;
}
