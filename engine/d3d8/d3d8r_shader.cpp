// Draw routines of material shaders: one per combination of texture roles
// (two base layers mixed by an alpha mask with their fog passes, base with
// light map or environment map, face colours, a second layer added or
// multiplied, an alpha mask, untextured). Each sets the stages and blending of
// one pass and says whether another pass follows; the object draw draws the
// shader's primitives after each answer that is not "stop".
// Depends on the state cache, the texture side's stage binding and fog.

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/d3d8r_local.h"

// ---- State -----------------------------------------------------------------

namespace {

// Fog tricks of the routine being drawn; one shader is drawn at a time.
struct FogTrick {
  bool colourChanged = false;  // the fog colour was changed by the first pass
  uint32_t savedColour = 0;
  uint32_t passColour = 0;   // remembered by the black-fog pass
  bool switchedOff = false;  // fog was switched off for the shader
  int32_t previous = 0;      // fog state before it was switched off
};
FogTrick gFog;

}  // namespace

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr uint32_t kRfBlended = 0x1;
constexpr uint32_t kRfNoFog = 0x20;
constexpr uint32_t kRfFactor = 0x100;
constexpr uint32_t kStagesTwoLayers = 0x21000;  // light map stage forced on for the alpha mask
constexpr uint32_t kStagesBase = 0x1720;
constexpr uint32_t kStagesEnv = 0x5720;
constexpr uint32_t kStagesMask = 0x700;
constexpr uint32_t kTexHasAlpha = 0x4;

enum { kTexBase1 = 0, kTexBase2 = 1, kTexLight = 4, kTexAlpha1 = 8 };
enum { kIdxBase1 = 0, kIdxBase2 = 1, kIdxAlpha1 = 4, kIdxLight = 8 };

txmTEXTURE* tex(const d3d8rSHADERDATA* d, int slot) { return d->roles.textures[slot]; }

// Coordinate set of a role (set 0 when the role is absent).
void coords(uint32_t stage, const d3d8rSHADERDATA* d, int indexSlot) {
  int32_t set = d->roles.indices[indexSlot];
  d3d8SetTextureStageState(stage, GFX8_TSS_TEXCOORDINDEX, set < 0 ? 0u : uint32_t(set));
}

void envCoords(uint32_t stage, const d3d8rSHADERDATA* d) {
  d3d8SetTextureStageState(stage, GFX8_TSS_TEXCOORDINDEX, d->envWord | GFX8_TCI_CAMERASPACEREFLECTIONVECTOR);
}

bool envPass(const d3d8rSHADERDATA* d) { return d->envTexture && _d3d8rEnvMapsOn(); }

void disableStage1() {
  _d3d8rColourOp(1, GFX8_TOP_DISABLE, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
  _d3d8rAlphaOp(1, GFX8_TOP_DISABLE, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
}

uint32_t fogColour() {
  uint32_t c = d3d8GetCachedRenderState(GFX8_RS_FOGCOLOR);
  if (c == D3D8_CACHE_UNKNOWN && d3d8SystemPtr && d3d8SystemPtr->device)
    d3d8SystemPtr->device->GetRenderState(GFX8_RS_FOGCOLOR, &c);
  return c;
}

void fogOn(uint32_t colour) {
  d3d8SetRenderState(GFX8_RS_FOGENABLE, 1);
  d3d8SetRenderState(GFX8_RS_FOGCOLOR, colour);
}

void switchFogOff() {
  gFog.previous = d3d8rToggleFog(0);
  gFog.switchedOff = true;
}

// The base routine's fog rule: objects that ask for it are drawn without fog.
void baseFog(uint32_t flags) {
  gFog.switchedOff = false;
  if ((flags & kRfNoFog) && d3d8rGetFog()) switchFogOff();
}

void blendAndFactor(uint32_t flags, uint32_t colour) {
  d3d8SetMaterialBlend(flags);
  if (flags & kRfFactor) d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, colour);
}

}  // namespace

// ---- Two layers -------------------------------------------------------------------

int _d3d8rDrawTwoLayers(int32_t pass, uint32_t flags, uint32_t, d3d8rSHADERDATA* d) {
  const bool light = tex(d, kTexLight) && _d3d8rLightMapsOn();
  switch (pass) {
    case 0:
      gFog = FogTrick{};
      if (d3d8rGetFog()) {
        if (!light) {
          // Both layers add up under fog: each gets half the fog colour.
          gFog.savedColour = fogColour();
          gFog.colourChanged = true;
          fogOn((gFog.savedColour >> 1) & 0x7F7F7F7F);
        } else {
          switchFogOff();
        }
      }
      _d3d8rBind(tex(d, kTexBase1), 0);
      _d3d8rBind(tex(d, kTexAlpha1), 1);
      d3d8SetMaterialStages(kStagesTwoLayers);
      d3d8SetBlendMode(D3D8_BLEND_OFF);
      coords(0, d, kIdxBase1);
      coords(1, d, kIdxAlpha1);
      return tex(d, kTexBase2) ? D3D8R_PASS_MORE : D3D8R_PASS_LAST;
    case 1:
      if (!tex(d, kTexBase2)) return D3D8R_PASS_STOP;
      _d3d8rBind(tex(d, kTexBase2), 0);
      _d3d8rBind(tex(d, kTexAlpha1), 1);
      d3d8SetMaterialStages(kStagesTwoLayers);
      _d3d8rColourOp(1, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE | GFX8_TA_COMPLEMENT, GFX8_TA_CURRENT);
      d3d8SetBlendMode(D3D8_BLEND_ADD);
      coords(0, d, kIdxBase2);
      coords(1, d, kIdxAlpha1);
      return envPass(d) || light ? D3D8R_PASS_MORE : D3D8R_PASS_LAST;
    case 2:
      if (!tex(d, kTexLight)) return D3D8R_PASS_STOP;
      d3d8SetMaterialStages(0);
      disableStage1();
      d3d8SetBlendMode(D3D8_BLEND_MULTIPLY);
      _d3d8rBind(tex(d, kTexLight), 0);
      coords(0, d, kIdxLight);
      return !(flags & kRfBlended) && gFog.switchedOff ? D3D8R_PASS_MORE : D3D8R_PASS_LAST;
    case 3:
      // Fog by two more passes: multiply by the fog factor (white under black fog)...
      gFog.passColour = fogColour();
      fogOn(0xFF000000);
      d3d8SetMaterialStages(0);
      disableStage1();
      d3d8SetBlendMode(D3D8_BLEND_MULTIPLY);
      _d3d8rBind(_d3d8rWhite(), 0);
      return D3D8R_PASS_MORE;
    case 4:
      // ...then add the fog colour where the fog is (black under the fog colour).
      fogOn(gFog.passColour);
      d3d8SetMaterialStages(0);
      disableStage1();
      d3d8SetBlendMode(D3D8_BLEND_ADD);
      _d3d8rBind(_d3d8rBlack(), 0);
      return D3D8R_PASS_LAST;
    default: return D3D8R_PASS_STOP;
  }
}

void _d3d8rEndTwoLayers(int32_t, d3d8rSHADERDATA*) {
  if (gFog.colourChanged) fogOn(gFog.savedColour);
  if (gFog.switchedOff) d3d8rToggleFog(gFog.previous);
  gFog = FogTrick{};
}

// ---- Base, environment, face colour ---------------------------------------------

int _d3d8rDrawBase(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* d) {
  txmTEXTURE* base = tex(d, kTexBase1);
  if (pass == 1) {
    if (!d->envTexture) return D3D8R_PASS_STOP;
    // The environment pass: the reflection added by the alpha of the
    // environment colour, or of the base texture when it has alpha.
    d3d8SetBlendMode(D3D8_BLEND_ADDALPHA);
    _d3d8rColourOp(0, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
    if (base && (base->flags & kTexHasAlpha)) {
      _d3d8rBind(base, 0);
      coords(0, d, kIdxBase1);
      _d3d8rAlphaOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
    } else {
      d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, d->colour);
      _d3d8rAlphaOp(0, GFX8_TOP_MODULATE, GFX8_TA_TFACTOR, GFX8_TA_DIFFUSE);
    }
    _d3d8rColourOp(1, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
    _d3d8rAlphaOp(1, GFX8_TOP_SELECTARG1, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
    _d3d8rBind(d->envTexture, 1);
    envCoords(1, d);
    return D3D8R_PASS_LAST;
  }
  if (pass != 0) return D3D8R_PASS_STOP;
  txmTEXTURE* light = tex(d, kTexLight);
  uint32_t stageFlags = flags;
  bool envAdd = false;
  _d3d8rBind(base ? base : _d3d8rWhite(), 0);
  if (light) {
    _d3d8rBind(light, 1);
    stageFlags |= D3D8_MAT_LIGHTMAP;
  } else if (envPass(d)) {
    stageFlags |= D3D8_MAT_ENVMAP;
    envAdd = true;
  }
  baseFog(flags);
  blendAndFactor(stageFlags, colour);
  if (envAdd) {
    d3d8SetMaterialStages(stageFlags & kStagesEnv);
    if (!base || !(base->flags & kTexHasAlpha)) {
      d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, d->colour);
      _d3d8rAlphaOp(0, GFX8_TOP_SELECTARG1, GFX8_TA_TFACTOR, GFX8_TA_DIFFUSE);
      _d3d8rAlphaOp(1, GFX8_TOP_SELECTARG1, GFX8_TA_DIFFUSE, GFX8_TA_CURRENT);
    }
    _d3d8rBind(d->envTexture, 1);
    coords(0, d, kIdxBase1);
    envCoords(1, d);
    return D3D8R_PASS_LAST;
  }
  d3d8SetMaterialStages(stageFlags & kStagesBase);
  coords(0, d, kIdxBase1);
  if (light) coords(1, d, kIdxLight);
  return envPass(d) ? D3D8R_PASS_MORE : D3D8R_PASS_LAST;
}

int _d3d8rDrawFaceColor(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* d) {
  if (pass != 0) return D3D8R_PASS_STOP;
  txmTEXTURE* base = tex(d, kTexBase1);
  baseFog(flags);
  if (d->envTexture) {
    _d3d8rBind(base ? base : _d3d8rWhite(), 0);
    blendAndFactor(flags | D3D8_MAT_ENVMAP, colour);
    d3d8SetMaterialStages((flags | D3D8_MAT_ENVMAP) & kStagesEnv);
    d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, (d->colour & 0xFF000000) | (colour & 0x00FFFFFF));
    _d3d8rBind(d->envTexture, 1);
    coords(0, d, kIdxBase1);
    envCoords(1, d);
    if (!_d3d8rEnvMapsOn()) return D3D8R_PASS_LAST;
    _d3d8rNoteOnce(1, "d3d8r: face-coloured shaders with an environment map are not drawn");
    return D3D8R_PASS_STOP;
  }
  // The object colour times the face colours, then the texture.
  _d3d8rBind(_d3d8rWhite(), 0);
  _d3d8rBind(base, 1);
  blendAndFactor(flags, colour);
  d3d8SetMaterialStages(flags & kStagesBase);
  _d3d8rColourOp(0, GFX8_TOP_MODULATE, GFX8_TA_TFACTOR, GFX8_TA_DIFFUSE);
  _d3d8rAlphaOp(0, GFX8_TOP_MODULATE, GFX8_TA_TFACTOR, GFX8_TA_DIFFUSE);
  _d3d8rColourOp(1, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
  _d3d8rAlphaOp(1, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
  coords(1, d, kIdxBase1);
  return D3D8R_PASS_LAST;
}

void _d3d8rEndAlphaTest(int32_t, d3d8rSHADERDATA*) {
  if (!gFog.switchedOff) return;
  d3d8SetRenderState(GFX8_RS_FOGENABLE, 1);
  d3d8rToggleFog(gFog.previous);
  gFog.switchedOff = false;
}

// ---- Second layers and alpha mask -------------------------------------------------

int _d3d8rDrawSecondModulate(int32_t pass, uint32_t flags, uint32_t, d3d8rSHADERDATA* d) {
  if (pass != 0) return D3D8R_PASS_STOP;
  _d3d8rBind(tex(d, kTexBase1), 0);
  _d3d8rBind(tex(d, kTexBase2), 1);
  d3d8SetMaterialStages(flags & kStagesBase);
  d3d8SetMaterialBlend(flags);
  _d3d8rColourOp(1, GFX8_TOP_MODULATE, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
  _d3d8rAlphaOp(1, GFX8_TOP_MODULATE, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
  coords(0, d, kIdxBase1);
  coords(1, d, kIdxBase2);
  return D3D8R_PASS_LAST;
}

int _d3d8rDrawSecondAdd(int32_t pass, uint32_t, uint32_t, d3d8rSHADERDATA* d) {
  if (pass == 0) {
    _d3d8rBind(tex(d, kTexBase1), 0);
    coords(0, d, kIdxBase1);
    _d3d8rColourOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
    _d3d8rAlphaOp(0, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
    disableStage1();
    d3d8SetBlendMode(D3D8_BLEND_OFF);
    return D3D8R_PASS_MORE;
  }
  if (pass != 1) return D3D8R_PASS_STOP;
  // The second layer on the first one's coordinates, weighted by the vertex alpha.
  _d3d8rBind(tex(d, kTexBase2), 0);
  coords(0, d, kIdxBase1);
  _d3d8rColourOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE | GFX8_TA_ALPHAREPLICATE);
  _d3d8rAlphaOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE | GFX8_TA_ALPHAREPLICATE);
  d3d8SetBlendMode(D3D8_BLEND_ADD);
  return D3D8R_PASS_LAST;
}

int _d3d8rDrawAlphaMask(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* d) {
  if (pass == 0) {
    _d3d8rBind(tex(d, kTexBase1), 0);
    _d3d8rBind(tex(d, kTexAlpha1), 1);
    coords(0, d, kIdxBase1);
    coords(1, d, kIdxAlpha1);
    blendAndFactor(flags, colour);
    d3d8SetMaterialStages(flags & kStagesMask);
    _d3d8rColourOp(1, GFX8_TOP_SELECTARG1, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
    _d3d8rAlphaOp(1, GFX8_TOP_MODULATE, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
    d3d8SetTextureStageState(1, GFX8_TSS_TEXCOORDINDEX, 1);
    return envPass(d) ? D3D8R_PASS_MORE : D3D8R_PASS_LAST;
  }
  if (pass != 1 || !d->envTexture) return D3D8R_PASS_STOP;
  d3d8SetBlendMode(D3D8_BLEND_ADDALPHA);
  _d3d8rBind(d->envTexture, 0);
  envCoords(0, d);
  _d3d8rBind(tex(d, kTexAlpha1), 1);
  coords(1, d, kIdxAlpha1);
  d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, d->colour);
  _d3d8rColourOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR);
  _d3d8rAlphaOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR);
  _d3d8rColourOp(1, GFX8_TOP_MODULATE, GFX8_TA_DIFFUSE, GFX8_TA_CURRENT);
  _d3d8rAlphaOp(1, GFX8_TOP_MODULATE, GFX8_TA_DIFFUSE, GFX8_TA_TEXTURE);
  return D3D8R_PASS_LAST;
}

// ---- Untextured, environment detail, nothing ------------------------------------------

int _d3d8rDrawUntextured(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA*) {
  if (pass != 0) return D3D8R_PASS_STOP;
  d3d8SetBlendMode(D3D8_BLEND_ALPHA);
  uint32_t arg = GFX8_TA_DIFFUSE;
  if (flags & kRfFactor) {
    d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, colour);
    arg = GFX8_TA_TFACTOR;
  }
  _d3d8rColourOp(0, GFX8_TOP_SELECTARG1, arg, GFX8_TA_DIFFUSE);
  _d3d8rAlphaOp(0, GFX8_TOP_SELECTARG1, arg, GFX8_TA_DIFFUSE);
  disableStage1();
  return D3D8R_PASS_LAST;
}

int _d3d8rDrawEnvDetail(int32_t, uint32_t, uint32_t, d3d8rSHADERDATA*) {
  // The driver keeps no environment detail texture, so these shaders are not drawn.
  _d3d8rNoteOnce(2, "d3d8r: shaders of the environment detail routine are not drawn");
  return D3D8R_PASS_STOP;
}

void _d3d8rEndEnvDetail(int32_t, d3d8rSHADERDATA*) {
  uint32_t mode = d3d8SystemPtr && d3d8SystemPtr->curMode ? d3d8SystemPtr->curMode->mode.curFlags : 0;
  d3d8SetTextureFilters((mode & RHW_OPT_LINEAR) != 0, (mode & RHW_OPT_MIPMAPS) != 0,
                        (mode & RHW_OPT_MIPFILTER) != 0, 0);
}

int _d3d8rDrawNothing(int32_t, uint32_t, uint32_t, d3d8rSHADERDATA*) { return D3D8R_PASS_STOP; }
