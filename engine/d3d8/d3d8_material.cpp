// Material states: the initial states of a new device, the front end's
// material flags turned into blend modes and texture-stage set-ups, a whole
// material applied (its textures, texture factor and stages), texture
// filters from the render options and the adapter's filter caps, and the
// depth-test, depth-write and multi-texture option hooks. Every state goes
// through the cache of d3d8_state.cpp.

#include <algorithm>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/txm/txm.h"

// ---- State -------------------------------------------------------------------

bool d3d8FiltersHeld = false;
bool d3d8FiltersDrawn = false;

// ---- Internal functions ----------------------------------------------------

namespace {

// The filter options the stage filters were last set from.
struct FilterKey {
  bool linear, mipmaps, mipFilter, anisotropic;
  bool operator==(const FilterKey&) const = default;
};

// The options the device's stage filters were last set from and the ones
// before them (a switch back to those may be held); unknown when any filter
// state was set otherwise since, or the cache or the stages were reset.
struct Filters {
  FilterKey now, before;
  bool known, beforeKnown;
} gFilters{};

// The switch back held while d3d8FiltersHeld, and the device it is owed to.
FilterKey gHeldKey{};
const gfx8Device* gHeldDevice = nullptr;

constexpr uint32_t TEX = GFX8_TA_TEXTURE;
constexpr uint32_t DIF = GFX8_TA_DIFFUSE;
constexpr uint32_t CUR = GFX8_TA_CURRENT;
constexpr uint32_t TFA = GFX8_TA_TFACTOR;

uint32_t modeFlags() { return d3d8CurrentModeFlags(); }

// The render options a material or stage set-up reads; the filter options,
// which the fonts switch around each text, are not among them.
constexpr uint32_t kSetUpOptions = RHW_OPT_LIGHTMAPS | RHW_OPT_ENVMAPS;
uint32_t setUpOptions() { return modeFlags() & kSetUpOptions; }

bool multiTexture() { return d3d8SystemPtr && d3d8SystemPtr->multiTexture; }

int32_t usableStages() { return multiTexture() ? d3d8SystemPtr->stages : 1; }

const gfx8Caps* adapterCaps() { return d3d8SystemPtr ? d3d8SystemPtr->curCaps : nullptr; }

uint32_t blendBit(uint32_t blend) { return 1u << blend; }

// A filter state for sendFilters. Any request of a filter state makes the
// full setter forget how the filters were set (and send a held switch, of
// which there is none during a send); the send sets that record again when
// it ends, so a value the cache already holds is left there.
void filterState(uint32_t stage, uint32_t type, uint32_t value) {
  if (!d3d8StageStateHeld(stage, type, value)) d3d8SetTextureStageState(stage, type, value);
}

// The stage filters of the options and the adapter's filter caps.
void sendFilters(const FilterKey& key) {
  const Filters was = gFilters;
  const uint32_t failures = d3d8StateCache.stageFailures;
  const int32_t linear = key.linear, mipmaps = key.mipmaps, mipFilter = key.mipFilter,
                anisotropic = key.anisotropic;
  const gfx8Caps* caps = adapterCaps();
  const uint32_t fc = caps ? caps->textureFilterCaps : 0;
  auto choose = [&](uint32_t anisoCap, uint32_t linearCap) -> uint32_t {
    if (anisotropic && (fc & anisoCap)) return GFX8_TEXF_ANISOTROPIC;
    return (fc & linearCap) ? GFX8_TEXF_LINEAR : GFX8_TEXF_POINT;
  };
  const uint32_t mag = choose(GFX8_FILTERCAPS_MAGANISOTROPIC, GFX8_FILTERCAPS_MAGLINEAR);
  const uint32_t min = choose(GFX8_FILTERCAPS_MINANISOTROPIC, GFX8_FILTERCAPS_MINLINEAR);
  const uint32_t mip = (mipFilter && (fc & GFX8_FILTERCAPS_MIPLINEAR)) ? GFX8_TEXF_LINEAR : GFX8_TEXF_POINT;

  filterState(0, GFX8_TSS_MAGFILTER, linear ? mag : GFX8_TEXF_POINT);
  filterState(0, GFX8_TSS_MINFILTER, linear ? min : GFX8_TEXF_POINT);
  filterState(0, GFX8_TSS_MIPFILTER, mipmaps ? mip : GFX8_TEXF_NONE);
  if (multiTexture()) {
    // Stage 1 filters between mip levels whatever the option says.
    filterState(1, GFX8_TSS_MAGFILTER, linear ? mag : GFX8_TEXF_POINT);
    filterState(1, GFX8_TSS_MINFILTER, linear ? min : GFX8_TEXF_POINT);
    filterState(1, GFX8_TSS_MIPFILTER, mipmaps ? GFX8_TEXF_LINEAR : GFX8_TEXF_NONE);
  }
  const uint32_t bias = gfx8FloatBits(-1.0f);
  filterState(0, GFX8_TSS_MIPMAPLODBIAS, bias);
  if (multiTexture()) filterState(1, GFX8_TSS_MIPMAPLODBIAS, bias);

  gFilters.before = was.now;
  gFilters.beforeKnown = was.known;
  gFilters.now = key;
  // A refused state leaves the device's filters unknown.
  gFilters.known = d3d8SystemPtr && d3d8SystemPtr->device && d3d8StateCache.stageFailures == failures;
  d3d8FiltersDrawn = false;
}

void texCoords(uint32_t stage, uint32_t set) { d3d8SetTextureStageState(stage, GFX8_TSS_TEXCOORDINDEX, set); }

void disableStage(uint32_t stage) {
  d3d8SetStageColour(stage, GFX8_TOP_DISABLE);
  d3d8SetStageAlpha(stage, GFX8_TOP_DISABLE);
}

// Binding through the texture manager's hooks: only a texture already in
// video memory is bound, and addressed only when binding worked.
void hookBind(txmTEXTURE* texture) {
  if (!texture || !(texture->flags & TXM_SF_IN_VIDEO)) return;
  txmBINDHOOK bind = txmGetBindHook();
  txmADDRHOOK address = txmGetAddressingHook();
  if (bind && bind(texture) && address) address(texture);
}

// What the last stage set-up depended on. The same set-up again, with no
// stage operation changed or any stage state refused since, would leave
// every stage as it is, yet still switch some off and on again on the
// device: it is skipped.
struct StagesKey {
  uint32_t flags, mode;
  int32_t stages;
  bool multi;
  uint32_t epoch, failures;
  bool operator==(const StagesKey&) const = default;
};
StagesKey gLastStages{};
bool gLastStagesValid = false;

StagesKey stagesKey(uint32_t flags) {
  return StagesKey{flags,
                   setUpOptions(),
                   usableStages(),
                   multiTexture(),
                   d3d8StateCache.stageOpEpoch,
                   d3d8StateCache.stageFailures};
}

// What a whole material's set-up depended on. The same material again, bound
// through the driver's own hooks, with its textures as they were (flags,
// names, device textures, this frame's accounting) and no material state set
// or refused since, would set every state to what it holds: it is skipped.
struct MaterialKey {
  uint32_t flags, factor;
  int32_t count;
  txmTEXTURE* textures[REND_MATERIAL_TEXTURES];
  int32_t roles[REND_MATERIAL_TEXTURES];
  uint32_t textureFlags[REND_MATERIAL_TEXTURES];
  txmTEXTURE* env;
  uint32_t envFlags, whiteFlags;
  uint32_t mode;
  int32_t stages, multi;
  const gfx8Device* device;
  const gfx8Caps* caps;
  txmBINDHOOK bind;
  txmADDRHOOK address;
  uint32_t names, generation, frame;
};

// Keys equal from texture `from` on (0: whole keys); textures past the count
// are never read.
bool sameKey(const MaterialKey& a, const MaterialKey& b, int32_t from) {
  if (a.flags != b.flags || a.factor != b.factor || a.count != b.count || a.env != b.env ||
      a.envFlags != b.envFlags || a.whiteFlags != b.whiteFlags || a.mode != b.mode || a.stages != b.stages ||
      a.multi != b.multi || a.device != b.device || a.caps != b.caps || a.bind != b.bind ||
      a.address != b.address || a.names != b.names || a.generation != b.generation || a.frame != b.frame)
    return false;
  for (int32_t i = from; i < a.count; ++i)
    if (a.textures[i] != b.textures[i] || a.roles[i] != b.roles[i] || a.textureFlags[i] != b.textureFlags[i])
      return false;
  return true;
}
MaterialKey gLastMaterial{};
uint32_t gLastMaterialEpoch = 0;
bool gLastMaterialValid = false;

// The textures and roles last sorted, and their sort: kept while a material
// brings the same.
struct SortedRoles {
  int32_t count = -1;  // none sorted yet
  txmTEXTURE* textures[REND_MATERIAL_TEXTURES];
  int32_t roles[REND_MATERIAL_TEXTURES];
  txmROLES sorted;
};
SortedRoles gSorted{};

const txmROLES* sortedRoles(int32_t count, txmTEXTURE* const* textures, const int32_t* roles) {
  SortedRoles& s = gSorted;
  if (s.count == count && std::equal(textures, textures + count, s.textures) &&
      std::equal(roles, roles + count, s.roles))
    return &s.sorted;
  txmSortMaterialTextures(count, textures, roles, &s.sorted);
  s.count = count;
  std::copy(textures, textures + count, s.textures);
  std::copy(roles, roles + count, s.roles);
  return &s.sorted;
}

// "white", found again only when a name was taken or freed.
txmFOUND gWhite{};

txmTEXTURE* white() { return txmFindKept(&gWhite, "white"); }

MaterialKey materialKey(const rendMATERIAL& m) {
  MaterialKey k;
  k.flags = m.flags;
  k.factor = m.factor;
  k.count = std::clamp(m.textureCount, 0, REND_MATERIAL_TEXTURES);
  for (int32_t i = 0; i < k.count; ++i) {
    k.textures[i] = m.textures[i];
    k.roles[i] = m.roles[i];
    k.textureFlags[i] = m.textures[i] ? m.textures[i]->flags : 0;
  }
  k.env = m.envTexture;
  k.envFlags = m.envTexture ? m.envTexture->flags : 0;
  const txmTEXTURE* w = white();
  k.whiteFlags = w ? w->flags : 0;
  k.mode = setUpOptions();
  k.stages = usableStages();
  k.multi = multiTexture() ? 1 : 0;
  k.device = d3d8SystemPtr ? d3d8SystemPtr->device : nullptr;
  k.caps = adapterCaps();
  k.bind = txmGetBindHook();
  k.address = txmGetAddressingHook();
  k.names = txmNameEpoch();
  k.generation = txmD3D8State.generation;
  k.frame = txmD3D8State.frame;
  return k;
}

// Bound straight to the device with nothing reported: uploaded, flat.
bool plainTexture(const txmTEXTURE* t) {
  return !t || (txmD3D8GetHWData(t) && (t->flags & TXM_D3D8_LOADED) && !(t->flags & TXM_D3D8_CUBE));
}

// A set-up worth keeping: on a device, through the driver's own binding, of
// plain textures, roles sorted here, nothing refused.
bool keepable(const rendMATERIAL& m, const MaterialKey& k, uint32_t refusals) {
  if (!k.device || m.sorted || d3d8StateCache.refusals != refusals) return false;
  if (k.bind != _txmD3D8SetSourceAuto || k.address != _txmD3D8SetAddressCB) return false;
  for (int32_t i = 0; i < k.count; ++i)
    if (!plainTexture(k.textures[i])) return false;
  return plainTexture(k.env) && plainTexture(gWhite.texture);
}

// One base texture bound on stage 0 by the driver's hook, the rest as the
// kept material: binding the new base alone leaves what the whole set-up
// would (every other state it sets is unchanged and still held).
bool onlyBaseDiffers(const MaterialKey& k, const MaterialKey& last) {
  constexpr uint32_t kElsewhere = TXM_D3D8_STAGE1_MULTI | TXM_D3D8_STAGE1_TWO | TXM_D3D8_CUBE;
  if (k.count != 1 || k.roles[0] != TXM_ROLE_BASE || !k.textures[0] || (k.textureFlags[0] & kElsewhere))
    return false;
  return last.roles[0] == TXM_ROLE_BASE && sameKey(k, last, 1);
}

bool lightMapsWanted(uint32_t flags) {
  return (flags & D3D8_MAT_FORCELIGHTMAP) ||
         (multiTexture() && (flags & D3D8_MAT_LIGHTMAP) && (modeFlags() & RHW_OPT_LIGHTMAPS));
}

}  // namespace

// ---- Public functions --------------------------------------------------------

void d3d8InitRenderStates() {
  gfx8Device* dev = d3d8SystemPtr ? d3d8SystemPtr->device : nullptr;
  d3d8BeginScene();
  d3d8ResetStateCache();
  d3d8SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
  d3d8SetRenderState(GFX8_RS_ZWRITEENABLE, 1);
  d3d8SetRenderState(GFX8_RS_ZFUNC, GFX8_CMP_LESSEQUAL);
  d3d8SetRenderState(GFX8_RS_SHADEMODE, GFX8_SHADE_GOURAUD);
  d3d8SetRenderState(GFX8_RS_ALPHAREF, 0);
  d3d8SetRenderState(GFX8_RS_ALPHATESTENABLE, 0);
  d3d8SetRenderState(GFX8_RS_ALPHAFUNC, GFX8_CMP_ALWAYS);
  d3d8SetRenderState(GFX8_RS_DITHERENABLE, 0);
  d3d8SetRenderState(GFX8_RS_FOGENABLE, 0);
  d3d8SetRenderStateF(GFX8_RS_FOGSTART, 0.5f);
  d3d8SetRenderStateF(GFX8_RS_FOGEND, 1.0f);
  d3d8SetRenderState(GFX8_RS_FOGCOLOR, 0xFFB5B5FFu);
  if (dev) {
    // Set directly, past the cache, so their entries stay unknown; the
    // culling and lighting entries are then made known through the cache.
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE));
    d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE);
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_FILLMODE, GFX8_FILL_SOLID));
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_EDGEANTIALIAS, 0));
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_MULTISAMPLEANTIALIAS, 0));
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_LIGHTING, 0));
    d3d8SetRenderState(GFX8_RS_LIGHTING, 0);
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_SPECULARENABLE, 0));
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_NORMALIZENORMALS, 0));
    D3D8_CHECK(dev->SetRenderState(GFX8_RS_LOCALVIEWER, 0));
  }
  d3d8EndScene();
}

void d3d8SetMaterialBlend(uint32_t flags) {
  if (!(flags & RENDM_BLEND)) d3d8SetBlendMode(D3D8_BLEND_OFF);
  else if (flags & RENDM_ALPHA) d3d8SetBlendMode(D3D8_BLEND_ALPHA);
  else if (flags & RENDM_ADD) d3d8SetBlendMode(D3D8_BLEND_ADDALPHA);
  else if (flags & RENDM_DARKEN) d3d8SetBlendMode(D3D8_BLEND_DARKEN);
  else if (flags & RENDM_MULTIPLY) d3d8SetBlendMode(D3D8_BLEND_MULTIPLY2X);
  // 0x1 alone: blending stays as it was.
}

void d3d8SetBlendMode(int32_t mode) {
  if (mode == D3D8_BLEND_OFF) {
    d3d8SetRenderState(GFX8_RS_ALPHABLENDENABLE, 0);
    return;
  }
  d3d8SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1);
  const gfx8Caps* caps = adapterCaps();
  uint32_t src = caps ? caps->srcBlendCaps : 0, dest = caps ? caps->destBlendCaps : 0;
  auto factors = [](uint32_t s, uint32_t d) {
    d3d8SetRenderState(GFX8_RS_SRCBLEND, s);
    d3d8SetRenderState(GFX8_RS_DESTBLEND, d);
  };
  switch (mode) {
    case D3D8_BLEND_MULTIPLY:
      if ((src & blendBit(GFX8_BLEND_ZERO)) && (dest & blendBit(GFX8_BLEND_SRCCOLOR)))
        factors(GFX8_BLEND_ZERO, GFX8_BLEND_SRCCOLOR);
      else if ((src & blendBit(GFX8_BLEND_DESTCOLOR)) && (dest & blendBit(GFX8_BLEND_ZERO)))
        factors(GFX8_BLEND_DESTCOLOR, GFX8_BLEND_ZERO);
      break;
    case D3D8_BLEND_ALPHA: factors(GFX8_BLEND_SRCALPHA, GFX8_BLEND_INVSRCALPHA); break;
    case D3D8_BLEND_ADDALPHA:
      factors(GFX8_BLEND_SRCALPHA, (dest & blendBit(GFX8_BLEND_ONE)) ? GFX8_BLEND_ONE : GFX8_BLEND_INVSRCALPHA);
      break;
    case D3D8_BLEND_DARKEN: factors(GFX8_BLEND_ZERO, GFX8_BLEND_INVSRCCOLOR); break;
    case D3D8_BLEND_MULTIPLY2X: factors(GFX8_BLEND_DESTCOLOR, GFX8_BLEND_SRCCOLOR); break;
    case D3D8_BLEND_ADD: factors(GFX8_BLEND_ONE, GFX8_BLEND_ONE); break;
    default: break;
  }
}

namespace {

void setStages(uint32_t flags) {
  disableStage(2);
  disableStage(1);
  texCoords(0, 0);
  const uint32_t vertexColour = (flags & RENDM_FACTOR_COLOR) ? TFA : DIF;

  if (flags & D3D8_MAT_NOTEXTURE) {
    d3d8SetStageColour(0, GFX8_TOP_SELECTARG1, vertexColour);
    d3d8SetStageAlpha(0, GFX8_TOP_SELECTARG1, vertexColour);
    disableStage(1);
    return;
  }
  if (flags & D3D8_MAT_BUMP) {
    d3d8SetStageColour(0, GFX8_TOP_DOTPRODUCT3, TEX, TFA);
    texCoords(0, 0);
    d3d8SetStageAlpha(0, GFX8_TOP_DISABLE, TEX, DIF);
    d3d8SetStageColour(1, GFX8_TOP_ADDSIGNED, TEX, CUR);
    texCoords(1, 0);
    return;
  }
  if (flags & RENDM_MULTIPLY) {
    d3d8SetStageColour(0, GFX8_TOP_MODULATEALPHA_ADDCOLOR, DIF, TEX);
    texCoords(0, 0);
    d3d8SetStageAlpha(0, GFX8_TOP_SELECTARG1, DIF);
    disableStage(1);
    return;
  }

  // The textured case.
  uint32_t next = 1;
  if (lightMapsWanted(flags)) {
    d3d8SetStageColour(1, GFX8_TOP_MODULATE, TEX, CUR);
    texCoords(1, 1);
    next = 2;
  } else {
    disableStage(1);
  }
  const uint32_t usable = uint32_t(usableStages());
  if ((flags & D3D8_MAT_DETAIL) && next < usable) {
    d3d8SetStageColour(next, GFX8_TOP_ADD, TEX, CUR);
    d3d8SetStageAlpha(next, GFX8_TOP_DISABLE);
    texCoords(next, 2);
    d3d8SetStageColour(next + 1, GFX8_TOP_DISABLE);
  }
  if ((flags & D3D8_MAT_ENVMAP) && next < usable)
    d3d8SetStageColour(next, GFX8_TOP_MODULATEALPHA_ADDCOLOR, CUR, TEX);
  if (flags & D3D8_MAT_TEXONLY) {
    d3d8SetStageColour(0, GFX8_TOP_SELECTARG1, TEX);
    d3d8SetStageAlpha(0, GFX8_TOP_SELECTARG1, TEX);
  } else {
    d3d8SetStageColour(0, GFX8_TOP_MODULATE, TEX, vertexColour);
    d3d8SetStageAlpha(0, GFX8_TOP_MODULATE, TEX, vertexColour);
  }
  if (flags & D3D8_MAT_SECONDMUL) {
    texCoords(1, 1);
    d3d8SetStageColour(1, GFX8_TOP_MODULATE, TEX, CUR);
    d3d8SetStageAlpha(1, GFX8_TOP_MODULATE, TEX, CUR);
  } else if (flags & D3D8_MAT_SECONDADD) {
    d3d8SetStageColour(1, GFX8_TOP_ADD, TEX, CUR);
    d3d8SetStageAlpha(1, GFX8_TOP_DISABLE);
  }
}

}  // namespace

void d3d8SetMaterialStages(uint32_t flags) {
  const bool device = d3d8SystemPtr && d3d8SystemPtr->device;
  const StagesKey before = stagesKey(flags);
  if (device && gLastStagesValid && before == gLastStages) return;
  setStages(flags);
  gLastStages = stagesKey(flags);
  gLastStagesValid = device && gLastStages.failures == before.failures;
}

namespace {

void applyMaterial(const rendMATERIAL* material, const MaterialKey& key) {
  const uint32_t flags = material->flags;
  if (material->textureCount <= 0) {
    d3d8SetMaterialBlend(flags);
    d3d8SetMaterialStages(D3D8_MAT_NOTEXTURE);
    return;
  }
  const txmROLES* roles = material->sorted ? material->sorted : sortedRoles(key.count, key.textures, key.roles);
  d3d8SetMaterialBlend(flags);
  txmTEXTURE* base1 = roles->textures[0];
  txmTEXTURE* base2 = roles->textures[1];
  txmTEXTURE* lightMap = roles->textures[4];
  hookBind(base1);
  if (base2) {
    _txmD3D8SetSource(base2, 1);
    _txmD3D8SetAddress(base2, 1);
  } else if (lightMap) {
    if (multiTexture() && (modeFlags() & RHW_OPT_LIGHTMAPS) && (flags & D3D8_MAT_LIGHTMAP)) hookBind(lightMap);
  } else {
    _txmD3D8SetSource(white(), 1);
  }
  if (multiTexture() && usableStages() >= 2 && (flags & D3D8_MAT_ENVMAP) && !(flags & D3D8_MAT_LIGHTMAP) &&
      (modeFlags() & RHW_OPT_ENVMAPS))
    hookBind(material->envTexture);
  if (flags & RENDM_FACTOR_COLOR) d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, material->factor);
  d3d8SetMaterialStages(flags);
}

}  // namespace

int d3d8SetMaterial(const rendMATERIAL* material) {
  if (!material) return 0;
  const MaterialKey key = materialKey(*material);
  const bool unchanged = gLastMaterialValid && gLastMaterialEpoch == d3d8StateCache.materialEpoch;
  if (unchanged && sameKey(key, gLastMaterial, 0)) return 1;
  const uint32_t refusals = d3d8StateCache.refusals;
  if (unchanged && onlyBaseDiffers(key, gLastMaterial)) hookBind(material->textures[0]);
  else applyMaterial(material, key);
  gLastMaterial = key;
  gLastMaterialEpoch = d3d8StateCache.materialEpoch;
  gLastMaterialValid = keepable(*material, key, refusals);
  return 1;
}

void d3d8SetTextureFilters(int32_t linear, int32_t mipmaps, int32_t mipFilter, int32_t anisotropic) {
  d3d8UseFilters();
  sendFilters(FilterKey{linear != 0, mipmaps != 0, mipFilter != 0, anisotropic != 0});
}

void _d3d8SendHeldFilters() {
  d3d8FiltersHeld = false;
  if (d3d8SystemPtr && d3d8SystemPtr->device == gHeldDevice) sendFilters(gHeldKey);
}

void _d3d8ForgetFilters() {
  if (d3d8FiltersHeld) _d3d8SendHeldFilters();
  gFilters.known = gFilters.beforeKnown = false;
}

int32_t _d3d8TexOptionsHook(int32_t) {
  const uint32_t mode = modeFlags();
  const FilterKey key{(mode & RHW_OPT_LINEAR) != 0, (mode & RHW_OPT_MIPMAPS) != 0, (mode & RHW_OPT_MIPFILTER) != 0,
                      (mode & RHW_OPT_ANISOTROPY) != 0};
  if (d3d8FiltersHeld) {
    // Switched again to what the device still has: nothing is owed.
    if (key == gFilters.now) {
      d3d8FiltersHeld = false;
      return 1;
    }
    _d3d8SendHeldFilters();
  }
  const gfx8Device* dev = d3d8SystemPtr ? d3d8SystemPtr->device : nullptr;
  if (gFilters.known && gFilters.beforeKnown && d3d8FiltersDrawn && key == gFilters.before && dev) {
    // A switch back after a draw (a text's filter around its quads): held
    // until the filters are next used, where a switch on again cancels it.
    d3d8FiltersHeld = true;
    gHeldKey = key;
    gHeldDevice = dev;
    return 1;
  }
  sendFilters(key);
  return 1;
}

int32_t d3d8SetDepthTest(int32_t on) {
  d3d8SetRenderState(GFX8_RS_ZFUNC, on ? GFX8_CMP_LESSEQUAL : GFX8_CMP_ALWAYS);
  return 1;
}

int32_t d3d8SetDepthWrite(int32_t on) {
  d3d8SetRenderState(GFX8_RS_ZWRITEENABLE, on ? 1 : 0);
  return 1;
}

int32_t d3d8SetMultiTexture(int32_t on) {
  if (!d3d8SystemPtr) return 1;
  _d3d8ForgetFilters();  // the second stage's filters come and go with it
  d3d8SystemPtr->multiTexture = on;
  const d3d8ADAPTER* adapter = d3d8SystemPtr->curAdapter;
  d3d8SystemPtr->stages = (on && adapter) ? adapter->maxSimultaneousTextures : 1;
  return 1;
}

int32_t d3d8SetStageCount(int32_t count) {
  if (d3d8SystemPtr) d3d8SystemPtr->stages = count;
  return 1;
}
