// Fans behind the front end's polygon slots, and the extra drawing done over
// objects: the shadow projections on receiving faces, the environment detail
// layers of the static scene and the two-texture blend of a car's dirt.
// Depends on the shadow system (the sources reaching each face), the object
// draw's stream set-up and the state cache.

#include <algorithm>
#include <cstring>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/d3d8r_local.h"
#include "engine/shd/shd.h"

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr int32_t kFaceSources = 29;  // projections drawn on one face
// Vertices of one run of projections: whole triangles within a dynamic buffer.
constexpr int32_t kRunVertices = int32_t(D3D8R_DYN_VERTICES / 3 * 3) - 3;
constexpr int32_t kDetailLevels = 6;
constexpr uint32_t kMatProjection = 0x5;        // additive blending, one texture
constexpr uint32_t kMatProjectionLit = 0x1005;  // the face's texture with the projection as light map

gfx8Device* dev() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

// Detail level of a base texture (1..6, 0 = none), kept by the level's
// set-up in the first of the manager's free words.
int32_t detailLevel(const txmTEXTURE* t) { return t ? int32_t(t->words[0]) : 0; }

uint32_t scaleColour(uint32_t c, float k) {
  auto ch = [&](int shift) { return uint32_t(float((c >> shift) & 0xFF) * k) & 0xFF; };
  return (c & 0xFF000000) | ch(16) << 16 | ch(8) << 8 | ch(0);
}

float stageBias() {
  uint32_t bits = d3d8GetCachedStageState(0, GFX8_TSS_MIPMAPLODBIAS);
  if (bits == D3D8_CACHE_UNKNOWN && dev()) dev()->GetTextureStageState(0, GFX8_TSS_MIPMAPLODBIAS, &bits);
  return gfx8BitsFloat(bits);
}

// World vertices drawn a little in front of what lies under them.
bool worldDraw(const d3d8rWORLDVERTEX* vertices, uint32_t count, uint32_t primitive, uint32_t primitives) {
  const uint32_t before = d3d8GetCachedRenderState(GFX8_RS_ZBIAS);
  d3d8SetRenderState(GFX8_RS_ZBIAS, 4);
  bool ok = _d3d8rDynDraw(true, vertices, count, primitive, primitives, 0);
  if (before == 0) d3d8SetRenderState(GFX8_RS_ZBIAS, 0);
  return ok;
}

void applyProjectionMaterial(int32_t kind, const shdSOURCE* src, const objFACE& face) {
  rendMATERIAL m{};
  if (kind == SHD_KIND_WHITE) {
    m.flags = kMatProjection;
    m.textureCount = 1;
    m.textures[0] = shdGetTexture(SHD_TEX_WHITE);
    m.roles[0] = TXM_ROLE_BASE;
    d3d8SetMaterial(&m);
  } else if (kind == SHD_KIND_WHITE_INV) {
    txmTEXTURE* inv = shdGetTexture(SHD_TEX_WHITE_INV);
    m.flags = kMatProjectionLit;
    m.textureCount = 2;
    m.textures[0] = face.layerCount > 0 ? face.textures[0] : nullptr;
    m.roles[0] = TXM_ROLE_BASE;
    m.textures[1] = inv;
    m.roles[1] = TXM_ROLE_LIGHT;
    // Raised for the call only, so the texture side treats it like a target.
    uint32_t saved = inv ? inv->flags : 0;
    if (inv) inv->flags |= TXM_D3D8_RENDERTARGET;
    d3d8SetMaterial(&m);
    if (inv) inv->flags = saved;
  } else if (kind == SHD_KIND_OWN) {
    d3d8SetBlendMode(D3D8_BLEND_DARKEN);
    d3d8SetMaterialStages(0);
    txmTEXTURE* t = src->texture ? src->texture : shdGetTexture(SHD_TEX_DEFAULT);
    if (!t) _txmD3D8SetSourceAuto(nullptr);
    else if ((t->flags & TXM_SF_IN_VIDEO) && _txmD3D8SetSourceAuto(t)) _txmD3D8SetAddressCB(t);
    d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, 0xFFFFFFFF);
    _d3d8rAlphaOp(0, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
  }
}

// Projections waiting to be drawn: consecutive ones of the same source (and,
// for the lit kind, the same face texture) share one state and one draw, so
// a receiver under one shadow costs one draw instead of one per face. The
// draw order is kept, so the blend sees the same sequence as fan by fan.
struct ProjectionRun {
  const shdSOURCE* source = nullptr;
  const objFACE* face = nullptr;  // the first face of the run: its texture for the lit kind
  int32_t fans = 0;
  int32_t count = 0;  // vertices, as triangles
  d3d8rWORLDVERTEX fan[R3D_POLY_MAX];
  int32_t fanCount = 0;  // the first fan as it came, drawn alone when the run has one
  d3d8rWORLDVERTEX v[kRunVertices];
};

ProjectionRun g_run;

void flushProjections() {
  ProjectionRun& r = g_run;
  if (r.fans > 0 && r.source) {
    applyProjectionMaterial(r.source->kind, r.source, *r.face);
    if (r.fans == 1) d3d8rDrawWorldFan(r.fanCount, r.fan);
    else worldDraw(r.v, uint32_t(r.count), GFX8_PT_TRIANGLELIST, uint32_t(r.count / 3));
  }
  r.source = nullptr;
  r.face = nullptr;
  r.fans = 0;
  r.count = 0;
}

bool sameState(const ProjectionRun& r, const shdSOURCE* src, const objFACE& face) {
  if (r.source != src) return false;
  if (src->kind != SHD_KIND_WHITE_INV) return true;
  txmTEXTURE* a = r.face->layerCount > 0 ? r.face->textures[0] : nullptr;
  txmTEXTURE* b = face.layerCount > 0 ? face.textures[0] : nullptr;
  return a == b;
}

// Adds one projected fan to the run, drawing the run first when its state differs or it is full.
void addProjection(const shdSOURCE* src, const objFACE& face, int32_t n, const d3d8rWORLDVERTEX* fan) {
  ProjectionRun& r = g_run;
  const int32_t triangles = 3 * (n - 2);
  if (r.fans > 0 && (!sameState(r, src, face) || r.count + triangles > kRunVertices)) flushProjections();
  if (r.fans == 0) {
    r.source = src;
    r.face = &face;
    std::memcpy(r.fan, fan, sizeof(d3d8rWORLDVERTEX) * size_t(n));
    r.fanCount = n;
  }
  for (int32_t j = 1; j + 1 < n; ++j) {
    r.v[r.count++] = fan[0];
    r.v[r.count++] = fan[j];
    r.v[r.count++] = fan[j + 1];
  }
  ++r.fans;
}

// Queues the projections of the sources reaching one face; `tested`: the
// face is known to be in reach of a source.
void faceProjections(objINSTANCE* obj, int32_t f, bool tested) {
  const objFACE& face = obj->faces[f];
  const int32_t n = face.vertexCount;
  r3dPOLY poly;
  if (!shdFacePoly(obj, f, &poly)) return;
  // Most faces lie beyond every shadow: they are turned away before the
  // normal is made and the sources are tried.
  if (!tested && !shdFaceInReach(obj, &poly, obj->faceNormals ? &obj->faceNormals[f] : nullptr)) return;
  r3dV normal;
  if (obj->faceNormals) {
    normal = obj->faceNormals[f];
  } else {
    r3dV a{poly.v[1].x - poly.v[0].x, poly.v[1].y - poly.v[0].y, poly.v[1].z - poly.v[0].z};
    r3dV b{poly.v[2].x - poly.v[0].x, poly.v[2].y - poly.v[0].y, poly.v[2].z - poly.v[0].z};
    r3dVCross(&a, &b, &normal);
    r3dVNormalize(&normal);
  }
  shdFACESOURCE found[kFaceSources];
  int32_t count = 0;
  while (count < kFaceSources && shdNextFaceSource(obj, 0, &poly, &normal, &found[count], count == 0)) ++count;
  for (int32_t i = count - 1; i >= 0; --i) {
    const shdSOURCE* src = shdGetSource(found[i].source);
    if (!src) continue;
    const uint32_t colour = scaleColour(src->color, found[i].intensity);
    const float* m = src->matrix.m;
    d3d8rWORLDVERTEX v[R3D_POLY_MAX];
    for (int32_t j = 0; j < n; ++j) {
      v[j] = d3d8rWORLDVERTEX{poly.v[j].x, poly.v[j].y, poly.v[j].z, colour, {}};
      float u = found[i].uv[j].x, w = found[i].uv[j].y;
      float pu = u * m[0] + w * m[4] + m[12], pv = u * m[1] + w * m[5] + m[13];
      int pair = 0;
      if (src->kind == SHD_KIND_WHITE_INV) {
        // The face's own coordinates come first, under its texture.
        if (face.layerCount > 0 && face.uvs && obj->uvs) {
          uint16_t ui = face.uvs[j * face.infoCount];
          if (ui < obj->uvCount) {
            v[j].uv[0][0] = obj->uvs[ui].x;
            v[j].uv[0][1] = obj->uvs[ui].y;
          }
        }
        pair = 1;
      }
      v[j].uv[pair][0] = pu;
      v[j].uv[pair][1] = pv;
    }
    ++d3d8rState.projections;
    addProjection(src, face, n, v);
  }
}

}  // namespace

// ---- Fans ----------------------------------------------------------------------

int d3d8rDrawScreenFan(int32_t count, const d3d8rSCREENVERTEX* vertices) {
  if (count < 3 || !vertices) return 0;
  d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE);
  bool ok = _d3d8rDynDraw(false, vertices, uint32_t(count), GFX8_PT_TRIANGLEFAN, uint32_t(count - 2), 0);
  ++d3d8rState.polygons;
  return ok ? 1 : 0;
}

int d3d8rDrawScreenList(int32_t quads, const d3d8rSCREENVERTEX* vertices) {
  if (quads < 1 || !vertices) return 0;
  d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE);
  bool ok = _d3d8rDynDraw(false, vertices, uint32_t(quads) * 6, GFX8_PT_TRIANGLELIST, uint32_t(quads) * 2, 0);
  d3d8rState.polygons += uint32_t(quads);
  return ok ? 1 : 0;
}

int d3d8rDrawWorldFan(int32_t count, const d3d8rWORLDVERTEX* vertices) {
  if (count < 3 || !vertices) return 0;
  return worldDraw(vertices, uint32_t(count), GFX8_PT_TRIANGLEFAN, uint32_t(count - 2)) ? 1 : 0;
}

// ---- Shadow projections ----------------------------------------------------------

void d3d8rDrawObjEffects(objINSTANCE* obj) {
  if (!obj || !(obj->flags & OBJ_SHADOW_RECEIVER) || !obj->faces || !obj->vertices) return;
  d3d8SetRenderState(GFX8_RS_ZBIAS, 3);
  d3d8SetDepthWrite(0);
  int32_t fog = d3d8rToggleFog(0);
  // The projected faces are built in world space.
  d3d8rSetTransform(GFX8_TS_WORLD, nullptr);
  // Blocks of faces all beyond every shadow are passed by whole, and in the
  // others each face's kept bounds are tried: the faces left are the ones
  // the face test passes, in order, as without blocks.
  const int32_t blocks = shdReceiverBlocks(obj);
  if (blocks == 0) {
    for (int32_t f = 0; f < obj->faceCount; ++f) faceProjections(obj, f, false);
  } else {
    for (int32_t b = 0; b < blocks; ++b) {
      if (!shdBlockInReach(obj, b)) continue;
      const int32_t end = std::min(obj->faceCount, (b + 1) * SHD_BLOCK_FACES);
      for (int32_t f = b * SHD_BLOCK_FACES; f < end; ++f)
        if (shdKeptFaceInReach(obj, f)) faceProjections(obj, f, true);
    }
  }
  flushProjections();
  d3d8rToggleFog(fog);
}

// ---- Environment detail -------------------------------------------------------------

int d3d8rEnvDetailBegin(uint32_t, float* lodBias) {
  if (!lodBias) return 0;
  d3d8SetRenderState(GFX8_RS_CULLMODE, rendTestFlags(REND_F_CULL) ? GFX8_CULL_CW : GFX8_CULL_NONE);
  d3d8SetRenderState(GFX8_RS_ZBIAS, 0);
  d3d8SetDepthWrite(0);
  *lodBias = stageBias();
  d3d8SetBlendMode(D3D8_BLEND_MULTIPLY2X);
  d3d8SetMaterialStages(0);
  _d3d8rColourOp(0, GFX8_TOP_MODULATEALPHA_ADDCOLOR, GFX8_TA_TFACTOR, GFX8_TA_TEXTURE);
  _d3d8rAlphaOp(0, GFX8_TOP_DISABLE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
  _d3d8rColourOp(1, GFX8_TOP_DISABLE, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
  _d3d8rAlphaOp(1, GFX8_TOP_DISABLE, GFX8_TA_TEXTURE, GFX8_TA_CURRENT);
  // The level scale of D3DTS_TEXTURE0 applies only with a transformed pair.
  d3d8SetTextureStageState(0, GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_COUNT2);
  return 1;
}

int d3d8rDrawEnvDetail(objINSTANCE* obj, txmTEXTURE* const* textures, const float* lodBias, const float* scales,
                       const uint32_t* colours) {
  if (!obj || !textures || !lodBias || !scales || !colours || !_d3d8rSetObjectStreams(obj)) return 0;
  for (int32_t i = 0; i < obj->shaderCount; ++i) {
    auto* rec = static_cast<d3d8rMATSHADER*>(obj->shaders[i].driver);
    if (!rec || !rec->data) continue;
    int32_t level = detailLevel(rec->data->roles.textures[0]);
    int32_t second = detailLevel(rec->data->roles.textures[1]);
    if (second != 0 && second < level) level = second;
    if (level < 1 || level > kDetailLevels) continue;
    const int32_t k = level - 1;
    gfx8Matrix scale{};
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = scales[k];
    scale.m[3][3] = 1.0f;
    _d3d8rCacheTransform(GFX8_TS_TEXTURE0, &scale);
    _d3d8rBind(textures[k], 0);
    d3d8SetTextureStageStateF(0, GFX8_TSS_MIPMAPLODBIAS, lodBias[k]);
    d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, colours[k]);
    _d3d8rDrawShaderPrims(obj, i);
  }
  return 1;
}

int d3d8rEnvDetailEnd(uint32_t, float lodBias) {
  d3d8SetTextureStageStateF(0, GFX8_TSS_MIPMAPLODBIAS, lodBias);
  d3d8SetTextureStageState(0, GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_DISABLE);
  d3d8rSetTransform(GFX8_TS_TEXTURE0, nullptr);
  return 1;
}

// ---- Dirt blend ------------------------------------------------------------------------

void d3d8rDrawObjTexBlend(objINSTANCE* obj, txmTEXTURE* faceTexture, txmTEXTURE* a, txmTEXTURE* b, float factor) {
  if (!obj || !obj->shaders || !_d3d8rSetObjectStreams(obj)) return;
  _d3d8rObjectDepthWrite(obj);
  d3d8SetRenderState(GFX8_RS_ZBIAS, 0);
  d3d8rSetTransform(GFX8_TS_TEXTURE1, nullptr);
  d3d8SetTextureStageState(1, GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_COUNT2);
  d3d8SetTextureStageState(1, GFX8_TSS_TEXCOORDINDEX, 0);
  rendMATERIAL m{};
  m.flags = RENDM_BLEND | RENDM_ALPHA;
  m.textureCount = 2;
  m.textures[0] = a;
  m.roles[0] = TXM_ROLE_BASE;
  m.textures[1] = b;
  m.roles[1] = TXM_ROLE_BASE + 1;
  d3d8SetMaterial(&m);
  _d3d8rBind(a, 0);
  _d3d8rBind(b, 1);
  float f = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
  uint32_t byte = uint32_t(f * 255.0f) & 0xFF;
  d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, byte * 0x01010101u);
  _d3d8rColourOp(1, GFX8_TOP_BLENDFACTORALPHA, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
  _d3d8rAlphaOp(1, GFX8_TOP_BLENDFACTORALPHA, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
  for (int32_t i = 0; i < obj->shaderCount; ++i) {
    const objSHADER& s = obj->shaders[i];
    if (s.firstPacket < 0 || s.firstPacket >= obj->packetCount) continue;
    int32_t face = objRenderPacketGetFace(&obj->packets[s.firstPacket]);
    if (face < 0 || face >= obj->faceCount) continue;
    const objFACE& fc = obj->faces[face];
    if (fc.layerCount > 0 && fc.textures && fc.textures[0] == faceTexture) _d3d8rDrawShaderPrims(obj, i);
  }
}
