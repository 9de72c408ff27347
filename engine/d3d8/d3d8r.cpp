// Object renderer of the driver: set-up and teardown, the front end's driver
// table, the two dynamic vertex buffers of immediate primitives, views
// (look-at, projection, viewport, depth transform), fog, the transform cache,
// render targets and the screen and world polygons and lines.
// Depends on the state cache and device of d3d8_dev_local.h, the object
// manager (buffers of prepared objects) and the texture side (stage binding).

#include <cstring>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/d3d8r_local.h"

// ---- State -----------------------------------------------------------------

d3d8rSTATE d3d8rState = {};

namespace {

// _d3d8rDynDraw applies the same vertex limit to both buffers, so each size must hold
// D3D8R_DYN_VERTICES vertices of its own stride. Change a vertex layout or the limit and these
// must follow.
constexpr uint32_t kScreenBytes = 90000;
constexpr uint32_t kWorldBytes = 120000;
constexpr int32_t kHeapBlock = 2000;
constexpr int32_t kHeapGrowth = 1000;
constexpr uint32_t kMatNoDepth = 0x200000;      // screen polygons drawn without depth
constexpr uint32_t kMatDepthOffset = 0x100000;  // screen depth plus the material's offset
// Also sets the size of the stack buffer in d3d8rDrawScreenQuads: 128 quads of 6 vertices are 768.
constexpr int32_t kQuadRun = 128;               // screen quads a list draws at most

// Looked up on first use and kept. Both are forgotten at hardware set-up and teardown, so a
// pointer from an earlier device session is not used again.
txmTEXTURE* gWhite = nullptr;
txmTEXTURE* gBlack = nullptr;
// One bit for each key, hence the limit of 64 keys.
uint64_t gNotes = 0;  // keys already logged by _d3d8rNoteOnce

}  // namespace

// ---- Internal functions ----------------------------------------------------

namespace {

gfx8Device* dev() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

// Without a current mode the result is 0, so the options tested against it read as off.
uint32_t modeFlags() {
  return d3d8SystemPtr && d3d8SystemPtr->curMode ? d3d8SystemPtr->curMode->mode.curFlags : 0;
}

// A plain copy of the numbers: both matrix types must keep the same element order, with the
// translation in elements 12 to 14.
gfx8Matrix toGfx(const r3dM& m) {
  gfx8Matrix g;
  std::memcpy(g.m, m.m, sizeof g.m);
  return g;
}

gfx8Matrix identity() {
  gfx8Matrix g{};
  for (int i = 0; i < 4; ++i) g.m[i][i] = 1.0f;
  return g;
}

// Sets a transform unless the cache already holds the same matrix.
int cacheTransform(uint32_t kind, const gfx8Matrix& m) {
  // While the identity flag is set the stored matrix is not compared and the new one is sent. The
  // flag is cleared here even if the new matrix happens to be the identity.
  d3d8rSTATE& s = d3d8rState;
  if (kind >= GFX8_TS_COUNT || !dev()) return 0;
  if (!s.transformIdentity[kind] && std::memcmp(&s.transform[kind], &m, sizeof m) == 0) return 1;
  s.transform[kind] = m;
  s.transformIdentity[kind] = false;
  return D3D8_CHECK(dev()->SetTransform(kind, &m)) == 0;
}

void wholeViewport() {
  if (!dev() || !d3d8SystemPtr) return;
  // backBufferDesc is rewritten when a render target is selected, so this covers the target in use
  // and not necessarily the screen.
  const gfx8SurfaceDesc& bb = d3d8SystemPtr->backBufferDesc;
  gfx8Viewport vp{0, 0, bb.width, bb.height, 0.0f, 1.0f};
  D3D8_CHECK(dev()->SetViewport(&vp));
}

// Screen depth of a front-end vertex: without depth at the front, else the
// view's depth transform of its camera depth.
void convertDepth(rendVERTEX* v, const rendMATERIAL* material) {
  uint32_t flags = material ? material->flags : 0;
  if (flags & kMatNoDepth) {
    v->z = 0.0f;
    v->rhw = 0.99999f;
    return;
  }
  // depthA and depthB come from d3d8rBeginView. With near 1 and far 101 both are 1.01: a depth of
  // 1 gives 1.01 - 1.01 = 0, and a depth of 101 gives 1.01 - 0.01 = 1. Outside a view they are 1
  // and 0, so the result is 1 for any finite depth other than 0.
  float z = v->z;
  float zd = z;
  if (flags & kMatDepthOffset) {
    float offset;
    std::memcpy(&offset, &material->driver[0], sizeof offset);
    // The offset moves the depth test alone. rhw below still uses the unshifted depth, so
    // perspective-correct texturing does not change.
    zd += offset;
  }
  v->rhw = 1.0f / z;
  v->z = d3d8rState.depthA - d3d8rState.depthB / zd;
}

// The result is copied byte for byte into the vertex buffer, so the field order has to agree with
// D3D8R_SCREEN_FVF.
d3d8rSCREENVERTEX screenVertex(const rendVERTEX& v) {
  return d3d8rSCREENVERTEX{v.x, v.y, v.z, v.rhw, v.color, {{v.u, v.v}, {v.extra[0], v.extra[1]}}};
}

// With one pair the second texture coordinates stay zero.
d3d8rWORLDVERTEX worldVertex(const rendWVERTEX& v, int pairs) {
  d3d8rWORLDVERTEX w{v.x, v.y, v.z, v.color, {}};
  w.uv[0][0] = v.u;
  w.uv[0][1] = v.v;
  if (pairs > 1) {
    w.uv[1][0] = v.extra[0];
    w.uv[1][1] = v.extra[1];
  }
  return w;
}

// World polygon as a fan through the world buffer with a cull mode while it draws.
int worldFan(int32_t count, const rendWVERTEX* vertices, int pairs, uint32_t cull) {
  // The upper limit protects the stack array below; fewer than three vertices make no triangle.
  if (count < 3 || count > REND_CLIP_MAX || !vertices) return 0;
  d3d8rWORLDVERTEX buf[REND_CLIP_MAX];
  for (int32_t i = 0; i < count; ++i) buf[i] = worldVertex(vertices[i], pairs);
  // A null matrix means identity: these vertices are already in world space.
  d3d8rSetTransform(GFX8_TS_WORLD, nullptr);
  d3d8SetRenderState(GFX8_RS_ZBIAS, 8);
  d3d8SetRenderState(GFX8_RS_CULLMODE, cull);
  // A fan of n vertices is n - 2 triangles, so 5 vertices draw 3.
  bool ok = _d3d8rDynDraw(true, buf, uint32_t(count), GFX8_PT_TRIANGLEFAN, uint32_t(count - 2), 0);
  // Culling is left at counter-clockwise whatever it was before the call, and the depth bias set
  // above stays as it is.
  d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CCW);
  ++d3d8rState.polygons;
  return ok ? 1 : 0;
}

// Front-end slots that do nothing.
int softTriNone(int32_t, const rendVERTEX*, const rendMATERIAL*) { return 0; }
int postDrawNone(objINSTANCE*, int32_t, int32_t) { return 0; }
void viewNone() {}

// Surfaces of a holder are shared with the device or their texture, so
// references may stay after ours: released without the release check.
void releaseHolder(d3d8rHOLDER* h) {
  // Frees the surfaces but not the holder, which the callers free themselves. The pointers are
  // cleared, so a second call on the same holder does nothing.
  if (!h) return;
  for (gfx8Surface** s : {&h->colour, &h->depth}) {
    if (*s) (*s)->Release();
    *s = nullptr;
  }
}

}  // namespace

bool _d3d8rDynDraw(bool world, const void* vertices, uint32_t count, uint32_t primitive, uint32_t primitives,
                   uint32_t extraLockFlags) {
  // Uses the buffer as a ring. Draws append behind one another without waiting for the device, and
  // when the space runs out the whole buffer is discarded and filling starts again at 0. The write
  // position is a reference into the shared state, so it carries over from one draw to the next.
  d3d8rSTATE& s = d3d8rState;
  gfx8VertexBuffer* vb = world ? s.worldVB : s.screenVB;
  uint32_t& pos = world ? s.worldPos : s.screenPos;
  const uint32_t stride = world ? sizeof(d3d8rWORLDVERTEX) : sizeof(d3d8rSCREENVERTEX);
  if (!vb || !dev() || count == 0 || count > D3D8R_DYN_VERTICES) return false;
  // This flag promises the device that vertices of earlier draws are left alone. It holds because
  // pos only moves forward until a discard.
  uint32_t flags = GFX8_LOCK_NOOVERWRITE;
  // Reaching the limit exactly also restarts, so a position equal to D3D8R_DYN_VERTICES forces a
  // discard on the next draw. Set-up and d3d8rBeginFrame rely on that.
  if (pos + count >= D3D8R_DYN_VERTICES) {
    flags = GFX8_LOCK_DISCARD;
    pos = 0;
  }
  uint8_t* p = nullptr;
  gfx8Result r = vb->Lock(pos * stride, count * stride, &p, flags | extraLockFlags);
  // If the flagged lock is refused, a plain lock is tried at the same position before giving up.
  if (r != GFX8_OK) r = vb->Lock(pos * stride, count * stride, &p, 0);
  if (D3D8_CHECK(r)) return false;
  std::memcpy(p, vertices, size_t(count) * stride);
  if (D3D8_CHECK(vb->Unlock())) return false;
  if (!d3d8SetStreamSource(0, vb, stride)) return false;
  if (!d3d8SetVertexShader(world ? D3D8R_WORLD_FVF : D3D8R_SCREEN_FVF)) return false;
  d3d8BeforeDraw();
  bool ok = D3D8_CHECK(dev()->DrawPrimitive(primitive, pos, primitives)) == 0;
  // Advances even when the draw failed, since the range has been written.
  pos += count;
  return ok;
}

// A failed search is not remembered: while the result is null, the next call looks again.
txmTEXTURE* _d3d8rWhite() {
  if (!gWhite) gWhite = txmFind("white");
  return gWhite;
}

txmTEXTURE* _d3d8rBlack() {
  if (!gBlack) gBlack = txmFind("black");
  return gBlack;
}

void _d3d8rBind(txmTEXTURE* texture, uint32_t stage) {
  // A null texture leaves the stage with whatever it had; it does not unbind.
  if (!texture) return;
  _txmD3D8SetSource(texture, int32_t(stage));
  _txmD3D8SetAddress(texture, int32_t(stage));
}

void _d3d8rColourOp(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
  d3d8SetStageColour(stage, op, arg1, arg2);
}

void _d3d8rAlphaOp(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
  d3d8SetStageAlpha(stage, op, arg1, arg2);
}

bool _d3d8rLightMapsOn() { return (modeFlags() & RHW_OPT_LIGHTMAPS) != 0; }
bool _d3d8rEnvMapsOn() { return (modeFlags() & RHW_OPT_ENVMAPS) != 0; }

void _d3d8rNoteOnce(int key, const char* text) {
  // Keys outside 0 to 63 are dropped without a message, because shifting a 64-bit value further is
  // undefined.
  if (key < 0 || key >= 64 || (gNotes & (uint64_t(1) << key))) return;
  gNotes |= uint64_t(1) << key;
  vekLogPrintf(1, "%s\n", text);
}

// ---- Set-up and teardown -------------------------------------------------------

int d3d8rInit() {
  if (!d3d8rObjMngInit()) return 0;
  d3d8rSTATE& s = d3d8rState;
  s.heapMatShader = vekPoolCreate(sizeof(d3d8rMATSHADER), kHeapBlock, kHeapGrowth);
  s.heapShaderData = vekPoolCreate(sizeof(d3d8rSHADERDATA), kHeapBlock, kHeapGrowth);
  // Either both pools exist or neither does. A half-finished set-up is undone here, the object
  // manager included, so a failed call leaves nothing to tear down.
  if (!s.heapMatShader || !s.heapShaderData) {
    if (s.heapMatShader) vekPoolDestroy(s.heapMatShader);
    if (s.heapShaderData) vekPoolDestroy(s.heapShaderData);
    s.heapMatShader = s.heapShaderData = nullptr;
    d3d8rObjMngTerm();
    return 0;
  }
  return 1;
}

void d3d8rTerm() {
  d3d8rSTATE& s = d3d8rState;
  // A heap that still holds records stays: destroying it would leave objects
  // pointing into freed blocks.
  if (s.heapMatShader) {
    if (vekPoolDestroy(s.heapMatShader)) s.heapMatShader = nullptr;
    else
      vekError(
          "d3d8rObjDrawTerm: ERROR: Can't destroy HEAP for pHeapObjMaterialShader\nthere is still exist some "
          "objects...");
  }
  if (s.heapShaderData) {
    if (vekPoolDestroy(s.heapShaderData)) s.heapShaderData = nullptr;
    else
      vekError(
          "d3d8rObjDrawTerm: ERROR: Can't destroy HEAP for pHeapObjFaceTexParsed\nthere is still exist some "
          "objects...");
  }
  d3d8rObjMngTerm();
}

// Needs an open device. An early return keeps what was made so far in the state record, where
// d3d8rTermHw looks for it.
int d3d8rInitHw() {
  d3d8rSTATE& s = d3d8rState;
  if (!dev()) return 0;
  d3d8rInstallCallbacks();
  if (D3D8_CHECK(dev()->CreateVertexBuffer(kScreenBytes, GFX8_USAGE_WRITEONLY | GFX8_USAGE_DYNAMIC,
                                           D3D8R_SCREEN_FVF, GFX8_POOL_DEFAULT, &s.screenVB)))
    return 0;
  if (D3D8_CHECK(dev()->CreateVertexBuffer(kWorldBytes, GFX8_USAGE_WRITEONLY | GFX8_USAGE_DYNAMIC, D3D8R_WORLD_FVF,
                                           GFX8_POOL_DEFAULT, &s.worldVB)))
    return 0;
  // Starts at the limit, so the first draw into each buffer begins with a discard.
  s.screenPos = s.worldPos = D3D8R_DYN_VERTICES;
  s.holder = static_cast<d3d8rHOLDER*>(vekCalloc(1, sizeof(d3d8rHOLDER)));
  if (!s.holder) return 0;
  gfx8Surface* target = nullptr;
  if (D3D8_CHECK(dev()->GetRenderTarget(&target))) return 0;
  // Records the size of the current target, on which wholeViewport depends.
  int ok = D3D8_CHECK(target->GetDesc(&d3d8SystemPtr->backBufferDesc)) == 0;
  target->Release();  // the device keeps its own reference: no release check
  if (!ok) return 0;
  // Marks the cached transforms as identity without sending them, so this relies on the device
  // starting out with identity matrices.
  for (uint32_t k = 0; k < GFX8_TS_COUNT; ++k) {
    s.transformIdentity[k] = true;
    s.transform[k] = identity();
  }
  s.depthA = 1.0f;
  s.depthB = 0.0f;
  gWhite = gBlack = nullptr;
  return _d3d8rObjMngInitHW();
}

void d3d8rTermHw() {
  d3d8rSTATE& s = d3d8rState;
  vekLogPrintf(8, "In d3d8rTermHw()\n");
  d3d8rObjMngTermHw();
  vekLogPrintf(8, "In d3d8rObjDrawTermHw()\n");
  vekLogPrintf(8, "Out of d3d8rObjMngTermHw()\n");
  // The device keeps a reference to its stream: leave it first, so the
  // release check sees the last reference go.
  if (dev() && (s.screenVB || s.worldVB)) d3d8SetStreamSource(0, nullptr, 0);
  // Both buffers are in the default pool, and Direct3D refuses a reset while such resources are
  // alive.
  if (s.screenVB) D3D8_RELEASE(s.screenVB);
  if (s.worldVB) D3D8_RELEASE(s.worldVB);
  s.screenPos = s.worldPos = D3D8R_DYN_VERTICES;
  // Drops the saved back buffer surfaces if a texture target was still selected.
  releaseHolder(s.holder);
  vekFree(s.holder);
  s.holder = nullptr;
  s.camera = nullptr;
  gWhite = gBlack = nullptr;
  vekLogPrintf(8, "d3d8rTermHw(): performs device reset\n");
  vekLogPrintf(8, "Out d3d8rTermHw()\n");
}

void d3d8rSetDefaultEnvTexture(txmTEXTURE* texture) { d3d8rState.defaultEnv = texture; }

// Called from d3d8rInitHw once the device exists. The do-nothing functions fill the slots this
// driver has no work for.
int d3d8rInstallCallbacks() {
  rendSetSoftTriCB(softTriNone);
  rendSetObjUpdateCB(_d3d8rObjUpdateCB);
  rendSetObjReleaseCB(_d3d8rObjReleaseCB);
  rendSetObjShareCB(_d3d8rObjShareCB);
  rendSetObjDrawCB(d3d8rDrawObject);
  rendSetObjPreDrawCB(d3d8rPreDrawObject);
  rendSetObjPostDrawCB(postDrawNone);
  rendSetBeginViewCB(d3d8rBeginView);
  // The view-end slots in slot order, so the viewport is reset only after
  // the transparent queues are flushed.
  rendSetViewDoneCB(d3d8rEndView);
  rendSetPreFlushCB(viewNone);
  rendSetPostFlushCB(d3d8rResetViewport);
  rendSetScreenLineCB(d3d8rDrawScreenLine);
  rendSetWorldLineCB(d3d8rDrawWorldLine);
  rendSetScreenPolyCB(d3d8rDrawScreenPoly);
  // The polygon function is passed together with the quad list function, so the front end has both
  // ways to draw a quad.
  rendSetScreenQuadsCB(d3d8rDrawScreenPoly, d3d8rDrawScreenQuads);
  rendSetWorldPolyCB(d3d8rDrawWorldPoly);
  rendSetWorldPoly2CB(d3d8rDrawWorldPolyMasked);
  rendSetBlendCB(d3d8SetMaterialBlend);
  rendSetMaterialCB(d3d8SetMaterial);
  rendSetFlushCB(d3d8rFlush);
  rendSetRenderTargetCB(d3d8rRenderTarget);
  rendSetShaderCB(_d3d8rShaderCB);
  rendSetObjBatchCB(_d3d8rObjBatchCB);
  // Set past the cache, as at device open: no cached state holds the fill mode.
  if (dev())
    dev()->SetRenderState(GFX8_RS_FILLMODE,
                          (modeFlags() & RHW_OPT_WIREFRAME) ? GFX8_FILL_WIREFRAME : GFX8_FILL_SOLID);
  return 1;
}

// ---- Frames and views ------------------------------------------------------------

int d3d8rBeginFrame() {
  // The write positions go back to the limit, so the frame's first draw into each buffer discards
  // the old contents.
  d3d8rSTATE& s = d3d8rState;
  s.screenPos = s.worldPos = D3D8R_DYN_VERTICES;
  s.triangles = s.polygons = s.projections = s.viewTriangles = s.viewPolygons = 0;
  wholeViewport();
  s.depthA = 1.0f;
  s.depthB = 0.0f;
  return 1;
}

void d3d8rBeginView(r3dCamera* camera) {
  d3d8rSTATE& s = d3d8rState;
  if (!camera || !dev()) return;
  // Moves the counts since the last view into the running totals before they are cleared.
  // d3d8rGetStats adds the two parts together again.
  s.viewTriangles += s.triangles;
  s.viewPolygons += s.polygons;
  s.triangles = s.polygons = 0;

  // The camera matrix holds the up vector in elements 4 to 6, the viewing direction in 8 to 10 and
  // the position in 12 to 14. The look-at point is one step along the direction.
  const float* m = camera->matrix.m;
  r3dV eye{m[12], m[13], m[14]};
  r3dV at{eye.x + m[8], eye.y + m[9], eye.z + m[10]};
  r3dV up{m[4], m[5], m[6]};
  r3dM view = r3dMIdentity, proj = r3dMIdentity;
  r3dMLookAtLH(&eye, &at, &up, &view);
  if (camera->flags & 1) {
    // The negative aspect mirrors x: the camera's frame is right-handed.
    r3dMPerspectiveFovLH(camera->fovV, -(camera->windowW / camera->windowH), camera->nearDist, camera->farDist,
                         &proj);
  } else {
    r3dMOrthoLH(camera->windowW, camera->windowH, camera->nearDist, camera->farDist, &proj);
  }
  gfx8Matrix gv = toGfx(view), gp = toGfx(proj);
  if (d3d8SystemPtr->projection) *d3d8SystemPtr->projection = gp;
  if (d3d8SystemPtr->view) *d3d8SystemPtr->view = gv;
  if (d3d8SystemPtr->world) *d3d8SystemPtr->world = identity();
  // These go through the cache, so a view with an unchanged camera need not send its matrices
  // again.
  cacheTransform(GFX8_TS_VIEW, gv);
  cacheTransform(GFX8_TS_PROJECTION, gp);
  camera->projection = proj;

  gfx8Viewport vp{uint32_t(camera->viewportX),
                  uint32_t(camera->viewportY),
                  uint32_t(camera->viewportW),
                  uint32_t(camera->viewportH),
                  0.0f,
                  1.0f};
  // A refused viewport ends the call early: the current camera and the depth transform then stay
  // as they were.
  if (D3D8_CHECK(dev()->SetViewport(&vp))) return;
  r3dM screen = r3dMIdentity;
  // Maps the range -1 to 1 to pixels and turns y round, since screen rows count downwards. In a
  // 640 by 480 viewport at 0, 0 the point (0.5, 0.5) lands at x = 0.5 * 320 + 320 = 480 and y =
  // -0.5 * 240 + 240 = 120.
  screen.m[0] = camera->viewportW / 2;
  screen.m[5] = -camera->viewportH / 2;
  screen.m[12] = camera->viewportX + camera->viewportW / 2;
  screen.m[13] = camera->viewportY + camera->viewportH / 2;
  camera->screenMatrix = screen;

  // Packs a direction component from -1 to 1 into a colour byte: -1 becomes 1, 0 becomes 128 and 1
  // becomes 255. The viewing direction thus reaches the texture stages as the constant factor.
  auto channel = [](float d) { return uint32_t(int32_t(127.0f * d + 128.0f)) & 0xFF; };
  d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, channel(m[8]) << 16 | channel(m[9]) << 8 | channel(m[10]));
  d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CW);
  s.camera = camera;
  float n = camera->nearDist, f = camera->farDist;
  // Chosen so that depthA - depthB / z is 0 at the near plane and 1 at the far plane, which puts
  // screen primitives on the same depth scale as projected ones. convertDepth applies it.
  s.depthA = f / (f - n);
  s.depthB = f * n / (f - n);
}

void d3d8rEndView() {
  d3d8rState.camera = nullptr;
  d3d8rResetViewport();
}

void d3d8rResetViewport() {
  wholeViewport();
  d3d8rState.depthA = 1.0f;
  // With 1 and 0 the camera distance drops out, and screen primitives drawn outside a view land at
  // the far end of the depth range.
  d3d8rState.depthB = 0.0f;
}

int d3d8rFlush() {
  if (!dev()) return 0;
  // Ends the scene and opens another. If the device is not ready the function returns 0 with no
  // scene open.
  d3d8EndScene();
  if (!d3d8IsDeviceReady()) return 0;
  return d3d8BeginScene();
}

void d3d8rGetStats(uint32_t* triangles, uint32_t* polygons) {
  if (triangles) *triangles = d3d8rState.viewTriangles + d3d8rState.triangles;
  if (polygons) *polygons = d3d8rState.viewPolygons + d3d8rState.polygons;
}

// ---- Fog and transforms ---------------------------------------------------------

int d3d8rSetFog(uint32_t colour, float start, float end, float density) {
  d3d8rSTATE& s = d3d8rState;
  d3d8SetRenderState(GFX8_RS_FOGCOLOR, colour);
  // Keeps 0 <= start <= end: a start of -5 with an end of -10 is stored as 0 and 0. The distances
  // and the density are only stored here and reach the device when d3d8rToggleFog turns fog on;
  // the colour is set at once.
  if (start < 0.0f) start = 0.0f;
  if (end < start) end = start;
  s.fogStart = start;
  s.fogEnd = end;
  s.fogDensity = density;
  return 1;
}

int32_t d3d8rToggleFog(int32_t on) {
  d3d8rSTATE& s = d3d8rState;
  // The old setting is returned so that a caller can put it back later.
  int32_t previous = s.fogOn;
  // If the mode has the fog option off, a request to turn fog on is stored as 0.
  s.fogOn = (modeFlags() & RHW_OPT_FOG) ? on : 0;
  uint32_t raster = d3d8SystemPtr && d3d8SystemPtr->curCaps ? d3d8SystemPtr->curCaps->rasterCaps : 0;
  if (!(raster & (GFX8_RASTER_FOGVERTEX | GFX8_RASTER_FOGTABLE))) {
    vekError("d3d8rToggleFog: ERROR: fog mode not supported by D3D, must be filtered on init!");
    return 0;
  }
  if (!dev()) return previous;
  d3d8SetRenderState(GFX8_RS_FOGENABLE, s.fogOn ? 1 : 0);
  if (s.fogOn) {
    d3d8SetRenderStateF(GFX8_RS_FOGSTART, s.fogStart);
    d3d8SetRenderStateF(GFX8_RS_FOGEND, s.fogEnd);
    d3d8SetRenderStateF(GFX8_RS_FOGDENSITY, s.fogDensity);
    // Once more past the cache, as the driver always did.
    dev()->SetRenderState(GFX8_RS_FOGSTART, gfx8FloatBits(s.fogStart));
    dev()->SetRenderState(GFX8_RS_FOGEND, gfx8FloatBits(s.fogEnd));
    dev()->SetRenderState(GFX8_RS_FOGDENSITY, gfx8FloatBits(s.fogDensity));
    // Table fog is preferred to vertex fog, and the other kind is switched off so that one alone
    // applies. Range-based fog belongs to vertex fog and is therefore cleared for the table. Both
    // branches use the exponential formula, in which density sets the fall-off.
    if (raster & GFX8_RASTER_FOGTABLE) {
      d3d8SetRenderState(GFX8_RS_FOGVERTEXMODE, GFX8_FOG_NONE);
      d3d8SetRenderState(GFX8_RS_FOGTABLEMODE, GFX8_FOG_EXP);
      d3d8SetRenderState(GFX8_RS_RANGEFOGENABLE, 0);
    } else {
      d3d8SetRenderState(GFX8_RS_FOGVERTEXMODE, GFX8_FOG_EXP);
      d3d8SetRenderState(GFX8_RS_FOGTABLEMODE, GFX8_FOG_NONE);
      d3d8SetRenderState(GFX8_RS_RANGEFOGENABLE, (raster & GFX8_RASTER_FOGRANGE) ? 1 : 0);
    }
  }
  return previous;
}

int32_t d3d8rGetFog() { return d3d8rState.fogOn; }

int d3d8rSetTransform(uint32_t kind, const gfx8Matrix* m) {
  d3d8rSTATE& s = d3d8rState;
  if (kind >= GFX8_TS_COUNT || !dev()) return 0;
  if (!m) {
    // Repeated requests for identity cost nothing, which matters because the world polygon and
    // line functions make one per call.
    if (s.transformIdentity[kind]) return 1;
    s.transform[kind] = identity();
    s.transformIdentity[kind] = true;
    return D3D8_CHECK(dev()->SetTransform(kind, &s.transform[kind])) == 0;
  }
  // A given matrix is sent even when it equals the stored one; _d3d8rCacheTransform is the variant
  // that compares first.
  s.transform[kind] = *m;
  s.transformIdentity[kind] = false;
  return D3D8_CHECK(dev()->SetTransform(kind, m)) == 0;
}

// Null is an error here, unlike in d3d8rSetTransform, where it stands for identity.
int _d3d8rCacheTransform(uint32_t kind, const gfx8Matrix* m) { return m ? cacheTransform(kind, *m) : 0; }

// ---- Render targets ----------------------------------------------------------------

int d3d8rRenderTarget(int32_t operation, rendRENDERTARGET* target) {
  d3d8rSTATE& s = d3d8rState;
  if (!dev()) return 0;
  switch (operation) {
    case REND_RT_CREATE: {
      if (!target || !target->texture || !(target->texture->flags & TXM_D3D8_RENDERTARGET)) return 0;
      auto* h = static_cast<d3d8rHOLDER*>(vekCalloc(1, sizeof(d3d8rHOLDER)));
      if (!h) return 0;
      // A depth of 16 gets a 16-bit buffer; other values get 32 bits.
      uint32_t format = target->depth == 16 ? GFX8_FMT_D16 : GFX8_FMT_D32;
      if (D3D8_CHECK(dev()->CreateDepthStencilSurface(uint32_t(target->width), uint32_t(target->height), format,
                                                      &h->depth))) {
        vekFree(h);
        return 0;
      }
      // This surface carries a reference of its own, which releaseHolder gives back when the
      // target is destroyed.
      h->colour = _txmD3D8GetSurface(target->texture);
      if (!h->colour) {
        releaseHolder(h);
        vekFree(h);
        return 0;
      }
      target->holder = h;
      target->flags |= REND_RT_CREATED;
      return 1;
    }
    case REND_RT_DESTROY: {
      if (!target) return 1;
      auto* h = static_cast<d3d8rHOLDER*>(target->holder);
      releaseHolder(h);
      vekFree(h);
      target->holder = nullptr;
      target->flags &= ~REND_RT_CREATED;
      return 1;
    }
    case REND_RT_SELECT: {
      // A null target means going back to the back buffer, whose surfaces are kept in s.holder
      // while a texture target is selected.
      d3d8rHOLDER* h = target ? static_cast<d3d8rHOLDER*>(target->holder) : s.holder;
      if (target && !(target->flags & REND_RT_CREATED)) return 0;
      if (!h || (target && (!h->colour || !h->depth))) return 0;
      // Saved once, on leaving the back buffer. Going from one texture target straight to another
      // finds colour already set and keeps the saved surfaces.
      if (target && s.holder && !s.holder->colour) {
        // Keep the back buffer to switch back to it.
        if (D3D8_CHECK(dev()->GetRenderTarget(&s.holder->colour))) return 0;
        if (D3D8_CHECK(dev()->GetDepthStencilSurface(&s.holder->depth))) return 0;
      }
      // Reached with a null colour when the back buffer is asked for although no texture target
      // was selected: there is nothing to restore, and the result is 0.
      if (!h->colour) return 0;
      if (D3D8_CHECK(dev()->SetRenderTarget(h->colour, h->depth))) return 0;
      // From here on wholeViewport covers the newly selected target.
      D3D8_CHECK(h->colour->GetDesc(&d3d8SystemPtr->backBufferDesc));
      if (target) {
        // Selecting a texture target wipes its colour and depth, so earlier contents do not
        // survive a second selection.
        D3D8_CHECK(dev()->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, 0, 1.0f, 0));
      } else {
        // Letting go of the saved surfaces also clears the pointers, so the next switch to a
        // texture target saves them afresh.
        releaseHolder(s.holder);
      }
      return 1;
    }
    default: return 1;
  }
}

// ---- Primitives ----------------------------------------------------------------------

int d3d8rDrawWorldPoly(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL*) {
  return worldFan(count, vertices, 1, GFX8_CULL_CW);
}

int d3d8rDrawWorldPolyMasked(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material) {
  if (material) {
    // Only the textures are bound, without their addressing modes, which _d3d8rBind would set as
    // well.
    if (material->textureCount > 0) _txmD3D8SetSource(material->textures[0], 0);
    if (material->textureCount > 1) _txmD3D8SetSource(material->textures[1], 1);
  }
  _d3d8rColourOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
  _d3d8rAlphaOp(0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE);
  d3d8SetTextureStageState(0, GFX8_TSS_TEXCOORDINDEX, 0);
  // Stage 1 passes the colour of stage 0 through and multiplies the alpha by the second texture's.
  // With texture alpha 0.5, vertex alpha 1 and mask alpha 0.5 the result is 0.25.
  _d3d8rColourOp(1, GFX8_TOP_SELECTARG1, GFX8_TA_CURRENT, GFX8_TA_CURRENT);
  _d3d8rAlphaOp(1, GFX8_TOP_MODULATE, GFX8_TA_CURRENT, GFX8_TA_TEXTURE);
  d3d8SetTextureStageState(1, GFX8_TSS_TEXCOORDINDEX, 1);
  // Two coordinate pairs are needed because stage 1 reads set 1. Without culling the polygon shows
  // from both sides.
  return worldFan(count, vertices, 2, GFX8_CULL_NONE);
}

int d3d8rDrawWorldLine(const rendWVERTEX* a, const rendWVERTEX* b, const rendMATERIAL*) {
  if (!a || !b) return 0;
  d3d8rWORLDVERTEX buf[2] = {worldVertex(*a, 1), worldVertex(*b, 1)};
  d3d8rSetTransform(GFX8_TS_WORLD, nullptr);
  return _d3d8rDynDraw(true, buf, 2, GFX8_PT_LINELIST, 1, 0) ? 1 : 0;
}

int d3d8rDrawScreenLine(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material) {
  if (!a || !b) return 0;
  // Works on copies, because convertDepth overwrites z and the caller's vertices are const.
  rendVERTEX v[2] = {*a, *b};
  convertDepth(&v[0], material);
  convertDepth(&v[1], material);
  d3d8rSCREENVERTEX buf[2] = {screenVertex(v[0]), screenVertex(v[1])};
  return _d3d8rDynDraw(false, buf, 2, GFX8_PT_LINELIST, 1, GFX8_LOCK_NOSYSLOCK) ? 1 : 0;
}

int d3d8rDrawScreenPoly(int32_t count, rendVERTEX* vertices, const rendMATERIAL* material) {
  if (count < 3 || count > REND_CLIP_MAX || !vertices) return 0;
  d3d8rSCREENVERTEX buf[REND_CLIP_MAX];
  for (int32_t i = 0; i < count; ++i) {
    // Converts the caller's vertices in place: afterwards they hold screen depth, and passing the
    // same array again would convert it a second time.
    convertDepth(&vertices[i], material);
    buf[i] = screenVertex(vertices[i]);
  }
  // Polygons drawn without depth get no bias; the others get 3.
  d3d8SetRenderState(GFX8_RS_ZBIAS, material && (material->flags & kMatNoDepth) ? 0 : 3);
  return d3d8rDrawScreenFan(count, buf);
}

int d3d8rDrawScreenQuads(int32_t quads, const rendVERTEX* vertices, const rendMATERIAL* material) {
  if (quads < 1 || !vertices) return 0;
  // Each quad's fan (0 1 2 3) becomes the triangles 0 1 2 and 0 2 3.
  static constexpr int32_t kListCorner[6] = {0, 1, 2, 0, 2, 3};
  d3d8rSCREENVERTEX buf[kQuadRun * 6];
  d3d8SetRenderState(GFX8_RS_ZBIAS, material && (material->flags & kMatNoDepth) ? 0 : 3);
  int ok = 1;
  // Splits long lists to fit the buffer: 300 quads go out as runs of 128, 128 and 44.
  for (int32_t first = 0; first < quads; first += kQuadRun) {
    const int32_t run = quads - first < kQuadRun ? quads - first : kQuadRun;
    for (int32_t q = 0; q < run; ++q) {
      d3d8rSCREENVERTEX corner[4];
      for (int32_t i = 0; i < 4; ++i) {
        // Quads lie four vertices apart, so with first at 128 and q at 2 the corners are vertices
        // 520 to 523. The copy leaves the caller's array unconverted, unlike d3d8rDrawScreenPoly.
        rendVERTEX v = vertices[4 * (first + q) + i];
        convertDepth(&v, material);
        corner[i] = screenVertex(v);
      }
      for (int32_t i = 0; i < 6; ++i) buf[6 * q + i] = corner[kListCorner[i]];
    }
    // A failed run turns the result to 0, but the runs after it are still drawn.
    ok &= d3d8rDrawScreenList(run, buf);
  }
  return ok;
}
