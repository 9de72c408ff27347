// Object draw of the driver: a prepared render object is drawn shader by
// shader, each through the passes of the draw routine chosen for it when the
// object was prepared; the selection, recolouring and release of those
// routine records; the primitives of one shader's pass.
// Depends on the object manager's prepared pools and the state cache.

#include <cstring>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8r_local.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// Draws a prepared object shader by shader, running each through the pass loop of a routine record
// kept in the shader's driver pointer. Selection sorts the textures of the shader's first face by
// role, picks a draw and end pair from them and stores it with its data in two pool blocks. The
// object draw sets streams and world matrix once, then for each pass calls the record's draw
// routine and, unless that stops, its primitive routine. Selection has to come before recolouring
// or drawing, and release gives both blocks back so that a shader can be selected again.
constexpr uint32_t kRfBlended = 0x1;
constexpr uint32_t kRfKeepDepthWrite = 0x40;
constexpr uint32_t kRfFaceColour = 0x100;
constexpr uint32_t kRfAlphaTestEnd = 0x20;
constexpr uint32_t kRfEnvironment = 0x4000;
constexpr uint32_t kRfSecondModulate = 0x1000000;
constexpr uint32_t kExColourToEnv = 0x20;
constexpr uint32_t kEnvWord = 3;

// Role slots of txmROLES: textures by role, coordinate indices by role.
constexpr int kTexBase1 = 0, kTexBase2 = 1, kTexLight = 4, kTexAlpha1 = 8;

// Null means either a bad index or a shader with no record yet; callers treat the two alike.
d3d8rMATSHADER* record(const objINSTANCE* obj, int32_t shader) {
  if (!obj || !obj->shaders || shader < 0 || shader >= obj->shaderCount) return nullptr;
  return static_cast<d3d8rMATSHADER*>(obj->shaders[shader].driver);
}

// The first face of the first packet stands for the whole shader. The object and shader index are
// not checked here, so the caller must have done it.
const objFACE* shaderFace(const objINSTANCE* obj, int32_t shader) {
  const objSHADER& sh = obj->shaders[shader];
  if (!obj->packets || sh.firstPacket < 0 || sh.firstPacket >= obj->packetCount) return nullptr;
  int32_t face = objRenderPacketGetFace(&obj->packets[sh.firstPacket]);
  if (face < 0 || face >= obj->faceCount || !obj->faces) return nullptr;
  return &obj->faces[face];
}

struct Routine {
  d3d8rDRAWCB draw;
  d3d8rENDCB end;
};

// The draw routine of a shader by the textures it has, checked in order;
// draw null: the shader is not drawn at all.
Routine chooseRoutine(const objINSTANCE* obj, const txmROLES& roles) {
  const uint32_t rf = obj->renderFlags;
  const bool base1 = roles.textures[kTexBase1], base2 = roles.textures[kTexBase2];
  const bool light = roles.textures[kTexLight], alpha1 = roles.textures[kTexAlpha1];
  d3d8rENDCB alphaEnd = (rf & kRfAlphaTestEnd) ? _d3d8rEndAlphaTest : nullptr;
  // This flag wins over whatever textures the shader has.
  if (rf & D3D8R_RF_ENVDETAIL) return {_d3d8rDrawEnvDetail, _d3d8rEndEnvDetail};
  // With neither base nor light texture, only a shader whose role count is zero gets a routine;
  // one with just an alpha mask, say, gets a null draw.
  if (!base1 && !light) return {roles.count == 0 ? _d3d8rDrawUntextured : nullptr, nullptr};
  if (!base1) return {_d3d8rDrawBase, alphaEnd};
  if (base2 && alpha1) return {_d3d8rDrawTwoLayers, _d3d8rEndTwoLayers};
  if (base2 && light) {
    _d3d8rNoteOnce(0, "d3d8r: shaders with two base layers and a light map but no alpha mask are not drawn");
    // Unlike a null draw, this routine still gives the shader a record, so selection succeeds.
    return {_d3d8rDrawNothing, nullptr};
  }
  // Neither a light map nor an alpha mask can be present here, as both cases returned above.
  if (base2) return {(rf & kRfSecondModulate) ? _d3d8rDrawSecondModulate : _d3d8rDrawSecondAdd, nullptr};
  if (alpha1) return {_d3d8rDrawAlphaMask, nullptr};
  if (!light && obj->faceColors && (rf & kRfFaceColour)) return {_d3d8rDrawFaceColor, alphaEnd};
  return {_d3d8rDrawBase, alphaEnd};
}

}  // namespace

void _d3d8rObjectDepthWrite(const objINSTANCE* obj) {
  // Flags 0x1 turn depth writing off; 0x41 and 0x40 both leave it on.
  bool off = (obj->renderFlags & kRfBlended) && !(obj->renderFlags & kRfKeepDepthWrite);
  d3d8SetDepthWrite(off ? 0 : 1);
}

// Stops at the first failure and leaves the state set so far in place, so callers must not draw
// after false.
bool _d3d8rSetObjectStreams(objINSTANCE* obj) {
  const d3d8rPREPAREPOOL* pool = d3d8rObjGetPrepared(obj);
  if (!pool || !pool->format || !d3d8SystemPtr) return false;
  if (!d3d8SetStreamSource(0, pool->vb, pool->format->size)) return false;
  if (!d3d8SetVertexShader(pool->format->fvf)) return false;
  // The base vertex is added to each index by the device, so the pool's indices count from the
  // object's own first vertex. A pool without an index buffer is drawn unindexed.
  if (pool->ib && !d3d8SetIndices(pool->ib, uint32_t(pool->baseVertex))) return false;
  gfx8Matrix world;
  std::memcpy(world.m, obj->world.m, sizeof world.m);
  if (!_d3d8rCacheTransform(GFX8_TS_WORLD, &world)) return false;
  if (d3d8SystemPtr->world) *d3d8SystemPtr->world = world;
  return true;
}

// ---- Object draw --------------------------------------------------------------

int d3d8rDrawObject(objINSTANCE* obj, int32_t, int32_t, int32_t) {
  const d3d8rPREPAREPOOL* pool = d3d8rObjGetPrepared(obj);
  if (!pool || !pool->format) return 0;
  // The format can refuse the object here, before any render state has been touched.
  if (pool->format->check && !pool->format->check(obj)) return 0;
  const uint32_t mode = d3d8SystemPtr && d3d8SystemPtr->curMode ? d3d8SystemPtr->curMode->mode.curFlags : 0;
  d3d8SetRenderState(GFX8_RS_CULLMODE, rendTestFlags(REND_F_CULL) ? GFX8_CULL_CW : GFX8_CULL_NONE);
  d3d8SetRenderState(GFX8_RS_ZBIAS, (mode & RHW_OPT_WIREFRAME) ? 4 : 0);
  _d3d8rObjectDepthWrite(obj);
  if (!_d3d8rSetObjectStreams(obj)) return 0;

  for (int32_t i = 0; i < obj->shaderCount; ++i) {
    d3d8rMATSHADER* rec = record(obj, i);
    if (!rec || !rec->draw) continue;
    int32_t pass = 0;
    int r;
    do {
      uint32_t flags = obj->renderFlags;
      // Masks a local copy, so the object keeps its flag for when the mode allows environment maps
      // again.
      if (!(mode & RHW_OPT_ENVMAPS)) flags &= ~kRfEnvironment;
      r = rec->draw(pass, flags, obj->color, rec->data);
      // A stop leaves before drawing; "more" draws and asks again; any other result draws once and
      // ends the loop. If pass 0 answers "more" and pass 1 stops, one pass is drawn and the end
      // routine receives 1.
      if (r == D3D8R_PASS_STOP) break;
      rec->pass(obj, i);
      ++pass;
    } while (r == D3D8R_PASS_MORE);
    // Runs even when the very first pass stopped, then with a pass count of 0.
    if (rec->end) rec->end(pass, rec->data);
  }
  d3d8rSetTransform(GFX8_TS_TEXTURE0, nullptr);
  // Must follow the shader loop: the effects replace the world transform and switch depth writing
  // off.
  d3d8rDrawObjEffects(obj);
  return 0;
}

// Prepares only objects that have no pool yet; the object draw returns without drawing when there
// is none.
int d3d8rPreDrawObject(objINSTANCE* obj, int32_t, int32_t) {
  if (obj && !d3d8rObjGetPrepared(obj)) _d3d8rObjUpdateCB(obj, D3D8R_CHG_ALL);
  return 0;
}

int _d3d8rDrawShaderPrims(objINSTANCE* obj, int32_t shader) {
  const d3d8rPREPAREPOOL* pool = d3d8rObjGetPrepared(obj);
  if (!pool || !d3d8SystemPtr || !d3d8SystemPtr->device) return 0;
  // Both counts are tested because the shader indexes the pool's table and, for indexed fans, the
  // object's as well.
  if (shader < 0 || shader >= pool->shaderCount || shader >= obj->shaderCount) return 1;
  gfx8Device* dev = d3d8SystemPtr->device;
  const d3d8rPOOLSHADER& sh = pool->shaders[shader];
  const bool indexed = pool->ib != nullptr;
  d3d8BeforeDraw();
  switch (sh.primitive) {
    case D3D8R_PRIM_LIST:
      // The start is an index position with an index buffer and a vertex position without one. A
      // count of 36 gives 12 triangles.
      if (indexed)
        D3D8_CHECK(dev->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, uint32_t(obj->vertexCount),
                                             uint32_t(sh.first), uint32_t(sh.count / 3)));
      else D3D8_CHECK(dev->DrawPrimitive(GFX8_PT_TRIANGLELIST, uint32_t(sh.first), uint32_t(sh.count / 3)));
      d3d8rState.triangles += uint32_t(sh.count / 3);
      break;
    case D3D8R_PRIM_STRIP:
      vekError(indexed ? "D3D8R_OBJ_PPOOL_TRIANGLESTRIPE: ERROR: do not supported"
                       : "D3D8R_OBJ_PPOOL_TRIANGLEFAN: ERROR: do not supported since objRenderPacket");
      break;
    case D3D8R_PRIM_FANS: {
      // Here the shader's fans are stored as one triangle list, so a single call draws them and
      // the runs are not read.
      if (!indexed && sh.oneList > 0) {
        const auto n = uint32_t(sh.oneList);
        D3D8_CHECK(dev->DrawPrimitive(GFX8_PT_TRIANGLELIST, uint32_t(sh.first), n / 3));
        d3d8rState.triangles += n / 3;
        break;
      }
      if (!indexed) {
        // The runs written with the vertices: no face is read here.
        int32_t count = 0;
        const d3d8rDRAWRUN* runs = d3d8rObjPoolRuns(pool, shader, &count);
        auto at = uint32_t(sh.first);
        for (int32_t r = 0; r < count; ++r) {
          const uint32_t kind = runs[r] & D3D8R_RUN_KIND, n = runs[r] & D3D8R_RUN_VERTICES;
          if (kind == D3D8R_RUN_LIST) {
            D3D8_CHECK(dev->DrawPrimitive(GFX8_PT_TRIANGLELIST, at, n / 3));
            d3d8rState.triangles += n / 3;
          }
          // Runs lie back to back, so the position moves by vertices, not triangles: a 12-vertex
          // list at 100 draws 4 triangles and the next run starts at 112.
          at += n;
        }
        break;
      }
      vekError("D3D8R_OBJ_PPOOL_TRIANGLEFAN: ERROR: do not supported since renderPacket");
      const objSHADER& s = obj->shaders[shader];
      int32_t at = sh.first, used = 0;
      for (int32_t p = s.firstPacket; p < s.firstPacket + s.packetCount && p < obj->packetCount; ++p) {
        const objPACKET& packet = obj->packets[p];
        for (int32_t f = packet.first; f < packet.first + packet.count && f < obj->faceCount; ++f) {
          // Ends the draw once the shader's share of the index buffer is used up, whatever faces
          // remain.
          if (used >= sh.count) return 1;
          int32_t n = obj->faces[f].vertexCount;
          // Skipped without moving the position, so the index buffer must hold nothing for such
          // faces.
          if (n < 3) continue;
          // A fan of n vertices makes n - 2 triangles: a six-sided face draws 4 and moves on by 6
          // indices.
          D3D8_CHECK(dev->DrawIndexedPrimitive(GFX8_PT_TRIANGLEFAN, 0, uint32_t(obj->vertexCount), uint32_t(at),
                                               uint32_t(n - 2)));
          d3d8rState.triangles += uint32_t(n - 2);
          at += n;
          used += n;
        }
      }
      break;
    }
    default: break;
  }
  return 1;
}

// ---- Shader selection ------------------------------------------------------------

int _d3d8rShaderSelect(objINSTANCE* obj, int32_t shader) {
  d3d8rSTATE& st = d3d8rState;
  if (!obj || !obj->shaders || shader < 0 || shader >= obj->shaderCount) return 0;
  // Overwriting the pointer would lose both pool blocks of the old record, so the shader has to be
  // released first.
  if (record(obj, shader)) {
    vekError("_d3d8rShaderSelect: ERROR: matShader already selected for object %s, shader = %d", obj->name,
             shader);
    return 0;
  }
  auto* rec = static_cast<d3d8rMATSHADER*>(vekPoolCalloc(st.heapMatShader, 1));
  if (!rec) return 0;
  d3d8rSHADERDATA roles{};
  const objFACE* face = shaderFace(obj, shader);
  if (face) txmSortMaterialTextures(face->layerCount, face->textures, face->roles, &roles.roles);
  else txmSortMaterialTextures(0, nullptr, nullptr, &roles.roles);
  // Needs both the object's flag and the global switch. The object's own map is preferred to the
  // default, and its colour is copied, so later colour changes must be passed on separately.
  if ((obj->flags & D3D8R_OBJ_ENVMAP) && _d3d8rEnvMapsOn()) {
    roles.envTexture = obj->envTexture ? obj->envTexture : st.defaultEnv;
    roles.colour = obj->color;
    roles.envWord = kEnvWord;
  }
  Routine routine = chooseRoutine(obj, roles.roles);
  // The driver pointer is still null at this point, so the object draw will skip this shader.
  if (!routine.draw) {
    vekPoolFree(st.heapMatShader, rec);
    return 0;
  }
  auto* data = static_cast<d3d8rSHADERDATA*>(vekPoolAlloc(st.heapShaderData, 1));
  if (!data) {
    vekPoolFree(st.heapMatShader, rec);
    return 0;
  }
  *data = roles;
  *rec = d3d8rMATSHADER{routine.draw, routine.end, _d3d8rDrawShaderPrims, data};
  // Stored last, so a failed allocation leaves the shader unselected rather than half set up.
  obj->shaders[shader].driver = rec;
  return 1;
}

int _d3d8rShaderChangeObjColor(objINSTANCE* obj, int32_t shader) {
  d3d8rMATSHADER* rec = record(obj, shader);
  if (!rec) {
    vekError("_d3d8rShaderChangeObjColor: ERROR: matShader has not been allocated");
    return 0;
  }
  if (!rec->data) {
    vekError("_d3d8rShaderChangeObjColor: ERROR: matShaderData has not been allocated");
    return 0;
  }
  // Otherwise the stored colour stays as it was and the call still reports success.
  if ((obj->exFlags & kExColourToEnv) && (obj->flags & D3D8R_OBJ_ENVMAP) && _d3d8rEnvMapsOn())
    rec->data->colour = obj->color;
  return 1;
}

// Can be repeated: a shader without a record counts as released.
int _d3d8rShaderRelease(objINSTANCE* obj, int32_t shader) {
  d3d8rMATSHADER* rec = record(obj, shader);
  if (!rec) return 1;
  // The data goes first, because its pointer is read from the record.
  if (rec->data) vekPoolFree(d3d8rState.heapShaderData, rec->data);
  vekPoolFree(d3d8rState.heapMatShader, rec);
  obj->shaders[shader].driver = nullptr;
  return 1;
}
