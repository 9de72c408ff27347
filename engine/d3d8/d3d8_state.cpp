// The render-state cache: every render state, stage state, texture, stream,
// index buffer and vertex format the driver sets goes through here, so the
// device hears only of real changes (the material states on top of it are in
// d3d8_material.cpp).

#include <cstring>

#include "engine/d3d8/d3d8_dev_local.h"

// ---- State -----------------------------------------------------------------

d3d8STATECACHE d3d8StateCache;

namespace {

// ---- Internal functions ----------------------------------------------------

gfx8Device* device() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

// The operations, their arguments and the coordinate set: the states a
// stage set-up writes (d3d8SetMaterialStages), so the only ones whose change
// can undo one.
bool isStageOpState(uint32_t type) { return type <= GFX8_TSS_TEXCOORDINDEX; }

// Float states compare as floats (0.0 equals -0.0).
bool sameValue(uint32_t cached, uint32_t value, bool isFloat) {
  // Two bit patterns can count as one value here: 0x00000000 and 0x80000000 both read as zero, so
  // going from one to the other sends nothing. A NaN never equals itself, so it is sent again on
  // every request.
  return isFloat ? gfx8BitsFloat(cached) == gfx8BitsFloat(value) : cached == value;
}

}  // namespace

// ---- Public functions: cache -------------------------------------------------

void d3d8ResetStateCache() {
  _d3d8ForgetFilters();
  // These four counters outlive the wipe of the record below. Starting them again from zero could
  // repeat a number that somebody kept from before the reset, and old set-ups would then look
  // current.
  const uint32_t epoch = d3d8StateCache.stageOpEpoch, failures = d3d8StateCache.stageFailures;
  const uint32_t materialEpoch = d3d8StateCache.materialEpoch, refusals = d3d8StateCache.refusals;
  d3d8StateCache = d3d8STATECACHE{};
  // The vertex format has no known flag of its own; this value stands for "not known" and makes
  // the next format request reach the device.
  d3d8StateCache.fvf = D3D8_FVF_NONE;
  // Both epochs move on by one, so a set-up remembered under the old number no longer counts as
  // being on the device. The failure counts carry over unchanged, since a reset is not a refusal.
  d3d8StateCache.stageOpEpoch = epoch + 1;
  d3d8StateCache.stageFailures = failures;
  d3d8StateCache.materialEpoch = materialEpoch + 1;
  d3d8StateCache.refusals = refusals;
}

// Answers 1 when the device already holds the value or has accepted it, and 0 without a device,
// for a state out of range or on a refusal.
int _d3d8SetRenderState(uint32_t state, uint32_t value) {
  gfx8Device* dev = device();
  if (!dev || state >= GFX8_RS_COUNT) return 0;
  uint32_t& cached = d3d8StateCache.renderState[state];
  if (d3d8StateCache.renderKnown[state] && sameValue(cached, value, d3d8IsFloatRenderState(state))) return 1;
  // The entry is dropped before the call and marked known only after success. A refused value
  // therefore leaves the state unknown, and the next request goes to the device even if it repeats
  // the old value.
  d3d8StateCache.renderKnown[state] = false;
  ++d3d8StateCache.materialEpoch;
  if (D3D8_CHECK(dev->SetRenderState(state, value))) {
    ++d3d8StateCache.refusals;
    return 0;
  }
  cached = value;
  d3d8StateCache.renderKnown[state] = true;
  return 1;
}

int d3d8SetRenderStateF(uint32_t state, float value) { return d3d8SetRenderState(state, gfx8FloatBits(value)); }

// Answers like the render-state setter, but keeps finer books: the material epoch moves for states
// other than filters, the stage-op epoch only for those isStageOpState names, and a refusal counts
// both as a stage failure and as a general one.
int _d3d8SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  gfx8Device* dev = device();
  if (!dev || type >= GFX8_TSS_COUNT) return 0;
  const bool material = !d3d8IsFilterStageState(type);
  if (!material) _d3d8ForgetFilters();  // the filters' own sender marks them known again after
  const bool op = isStageOpState(type);
  // Stages past the cache have no entry to compare with, so every call goes to the device and
  // moves the epochs, even when the value is the same as last time.
  if (stage >= uint32_t(D3D8_CACHE_STAGES)) {
    if (op) ++d3d8StateCache.stageOpEpoch;
    if (material) ++d3d8StateCache.materialEpoch;
    if (D3D8_CHECK(dev->SetTextureStageState(stage, type, value)) == 0) return 1;
    ++d3d8StateCache.stageFailures;
    ++d3d8StateCache.refusals;
    return 0;
  }
  uint32_t& cached = d3d8StateCache.stageState[stage][type];
  if (d3d8StateCache.stageKnown[stage][type] && sameValue(cached, value, type == GFX8_TSS_MIPMAPLODBIAS)) return 1;
  // The epochs move only after the comparison above, so a repeated value leaves remembered set-ups
  // valid. They move before the device call, so a refused change invalidates them as well.
  if (op) ++d3d8StateCache.stageOpEpoch;
  if (material) ++d3d8StateCache.materialEpoch;
  d3d8StateCache.stageKnown[stage][type] = false;
  if (D3D8_CHECK(dev->SetTextureStageState(stage, type, value))) {
    ++d3d8StateCache.stageFailures;
    ++d3d8StateCache.refusals;
    return 0;
  }
  cached = value;
  d3d8StateCache.stageKnown[stage][type] = true;
  return 1;
}

int d3d8SetTextureStageStateF(uint32_t stage, uint32_t type, float value) {
  return d3d8SetTextureStageState(stage, type, gfx8FloatBits(value));
}

// Textures are compared by address alone. One that is about to be freed has to leave the cache
// first (_txmD3D8Unbind), or a new texture at the same address would pass for already bound.
int _d3d8SetTexture(uint32_t stage, gfx8BaseTexture* texture) {
  gfx8Device* dev = device();
  if (!dev) return 0;
  if (stage < uint32_t(D3D8_CACHE_STAGES) && d3d8StateCache.textureKnown[stage] &&
      d3d8StateCache.texture[stage] == texture)
    return 1;
  ++d3d8StateCache.materialEpoch;
  if (stage >= uint32_t(D3D8_CACHE_STAGES)) {
    if (D3D8_CHECK(dev->SetTexture(stage, texture)) == 0) return 1;
    ++d3d8StateCache.refusals;
    return 0;
  }
  d3d8StateCache.textureKnown[stage] = false;
  if (D3D8_CHECK(dev->SetTexture(stage, texture))) {
    ++d3d8StateCache.refusals;
    return 0;
  }
  d3d8StateCache.texture[stage] = texture;
  d3d8StateCache.textureKnown[stage] = true;
  return 1;
}

// Buffer and stride both have to match: the same buffer with another stride is sent again. Unlike
// texture stages, streams past the cache are refused. Neither an epoch nor the refusal count moves
// here.
int _d3d8SetStreamSource(uint32_t stream, gfx8VertexBuffer* buffer, uint32_t stride) {
  gfx8Device* dev = device();
  if (!dev || stream >= uint32_t(D3D8_CACHE_STREAMS)) return 0;
  bool same = d3d8StateCache.streamKnown[stream] && d3d8StateCache.stream[stream] == buffer &&
              d3d8StateCache.stride[stream] == stride;
  if (same) return 1;
  d3d8StateCache.streamKnown[stream] = false;
  if (D3D8_CHECK(dev->SetStreamSource(stream, buffer, stride))) return 0;
  d3d8StateCache.stream[stream] = buffer;
  d3d8StateCache.stride[stream] = stride;
  d3d8StateCache.streamKnown[stream] = true;
  return 1;
}

int _d3d8SetVertexShader(uint32_t fvf) {
  gfx8Device* dev = device();
  if (!dev) return 0;
  // A request for D3D8_FVF_NONE never counts as a repeat, because that value in the cache means
  // the format is unknown.
  if (d3d8StateCache.fvf == fvf && fvf != D3D8_FVF_NONE) return 1;
  d3d8StateCache.fvf = D3D8_FVF_NONE;
  if (D3D8_CHECK(dev->SetVertexShader(fvf))) return 0;
  d3d8StateCache.fvf = fvf;
  return 1;
}

// The base vertex is part of the comparison: the same buffer with base 0 and then base 100 makes
// two device calls.
int _d3d8SetIndices(gfx8IndexBuffer* buffer, uint32_t baseVertex) {
  gfx8Device* dev = device();
  if (!dev) return 0;
  if (d3d8StateCache.indicesKnown && d3d8StateCache.indices == buffer && d3d8StateCache.baseVertex == baseVertex)
    return 1;
  d3d8StateCache.indicesKnown = false;
  if (D3D8_CHECK(dev->SetIndices(buffer, baseVertex))) return 0;
  d3d8StateCache.indices = buffer;
  d3d8StateCache.baseVertex = baseVertex;
  d3d8StateCache.indicesKnown = true;
  return 1;
}

namespace {

// Relies on the two argument states following their operation directly in the state numbering. An
// argument of D3D8_ARG_NONE is not sent and keeps what the stage had. A refusal does not stop the
// later sets, but makes the answer 0.
int stageOp(uint32_t stage, uint32_t opType, uint32_t op, uint32_t arg1, uint32_t arg2) {
  int ok = d3d8SetTextureStageState(stage, opType, op);
  if (arg1 != D3D8_ARG_NONE) ok &= d3d8SetTextureStageState(stage, opType + 1, arg1);
  if (arg2 != D3D8_ARG_NONE) ok &= d3d8SetTextureStageState(stage, opType + 2, arg2);
  return ok;
}

}  // namespace

int d3d8SetStageColour(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
  return stageOp(stage, GFX8_TSS_COLOROP, op, arg1, arg2);
}

int d3d8SetStageAlpha(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
  return stageOp(stage, GFX8_TSS_ALPHAOP, op, arg1, arg2);
}

uint32_t d3d8GetCachedRenderState(uint32_t state) {
  if (state >= GFX8_RS_COUNT || !d3d8StateCache.renderKnown[state]) return D3D8_CACHE_UNKNOWN;
  return d3d8StateCache.renderState[state];
}

uint32_t d3d8GetCachedStageState(uint32_t stage, uint32_t type) {
  // Runs ahead of the lookup, so the answer below reflects whatever it changes in the filter
  // entries.
  if (d3d8IsFilterStageState(type)) d3d8UseFilters();
  if (stage >= uint32_t(D3D8_CACHE_STAGES) || type >= GFX8_TSS_COUNT || !d3d8StateCache.stageKnown[stage][type])
    return D3D8_CACHE_UNKNOWN;
  return d3d8StateCache.stageState[stage][type];
}
