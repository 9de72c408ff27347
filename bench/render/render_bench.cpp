// Cost of the renderer: 300 textured, lit, fogged cubes, one in five
// see-through, drawn at 800x600 headless (SDL offscreen on Mesa llvmpipe)
// through the front end, the render hardware manager and the Direct3D 8
// driver, once as meshes of triangles and once of quads; beside it the same
// scene drawn straight on gfx8 passing on only the states that change: the
// floor the driver's state cache can come down to. Each reports frames per
// second, gfx8 and GL calls per frame and the share of the screen covered; the
// program ends with the renderer's frame time over the floor's (best of the
// repetitions, by the wall clock and by this thread's CPU time, which holds
// all the renderer adds: the rasterizer's work is the same) and the pixels in
// which their frames differ.

#include "bench/cpu_clock.h"
#include "core/framework/vek.h"
#include "engine/d3d8/d3d8.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/imimage.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8.h"
#include "platform/gfx8/gfx8_pass.h"
#include "testing/camera.h"
#include "testing/gfx8device.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- Types -----------------------------------------------------------------

constexpr int32_t kColumns = 20, kRows = 15, kObjects = kColumns * kRows;
constexpr int32_t kGlassEvery = 5;  // object i is see-through when i % kGlassEvery == 2
constexpr int32_t kTextures = 8;
constexpr uint32_t kWidth = 800, kHeight = 600;
constexpr float kNear = 1.0f, kFar = 200.0f;
constexpr uint32_t kClear = 0xFF203040, kFogColour = 0xFF8090A0, kAmbient = 0xFF404040;
constexpr float kFogDensity = 0.02f;
constexpr uint32_t kOpaqueColour = 0xFFFFFFFF, kGlassColour = 0x80FFFFFF;
constexpr uint32_t kGlassRenderFlags = 0x3;  // blended, by the vertex alpha
constexpr uint32_t kOptions =
    RHW_OPT_MULTISTAGE | RHW_OPT_FOG | RHW_OPT_HWLIGHTS | RHW_OPT_LINEAR | RHW_OPT_DEPTHTEST | RHW_OPT_DEPTHWRITE;

struct CubeVertex {
  r3dV p, n;
  r2dV uv;
};

// One object of the scene, in drawing order.
struct Placement {
  r3dM world;
  int32_t texture;
  bool glass;
};

// What one benchmark measured, for the closing comparison.
struct Figures {
  double msPerFrame = 0;     // wall clock, best run
  double cpuMsPerFrame = 0;  // this thread's CPU, best run: the rasterizer's threads are not in it
  double gfx8Calls = 0, glCalls = 0;
  std::vector<uint32_t> frame;  // the first frame drawn
};

// ---- State -----------------------------------------------------------------

Figures g_renderer[2], g_floor;  // renderer: meshes of triangles, of quads
gfx8Device* g_device = nullptr;  // the device the driver opened, seen through the factory below

// ---- Internal functions: the scene ------------------------------------------

// 24 vertices, four a face, counter-clockwise about the outward normal.
std::array<CubeVertex, 24> cube(float half) {
  std::array<CubeVertex, 24> out{};
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    // ax across the face, ay = n x ax: (ax, ay, n) turn the right way round.
    const float ax[3] = {n[f][1], n[f][2], n[f][0]};
    const float ay[3] = {n[f][1] * ax[2] - n[f][2] * ax[1], n[f][2] * ax[0] - n[f][0] * ax[2],
                         n[f][0] * ax[1] - n[f][1] * ax[0]};
    for (int k = 0; k < 4; ++k) {
      const float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sv = k >= 2 ? 1.0f : -1.0f;
      CubeVertex& v = out[size_t(f * 4 + k)];
      v.p = {half * (n[f][0] + su * ax[0] + sv * ay[0]), half * (n[f][1] + su * ax[1] + sv * ay[1]),
             half * (n[f][2] + su * ax[2] + sv * ay[2])};
      v.n = {n[f][0], n[f][1], n[f][2]};
      v.uv = {su > 0 ? 1.0f : 0.0f, sv > 0 ? 1.0f : 0.0f};
    }
  }
  return out;
}

// A grid of cubes 40 to 56 units ahead, rows by depth, each turned and tilted its own way;
// materials in runs, as a scene sorted by material hands them over.
Placement placement(int32_t i) {
  Placement p{};
  const float a = float(i) * 0.37f, t = 0.5f + float(i % 3) * 0.2f;
  const float c = std::cos(a), s = std::sin(a), ct = std::cos(t), st = std::sin(t);
  const float rows[3][3] = {{c, s * st, -s * ct}, {0, ct, st}, {s, -c * st, c * ct}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) p.world.m[r * 4 + k] = rows[r][k];
  p.world.m[12] = (float(i % kColumns) - 9.5f) * 3.0f;
  p.world.m[13] = (float(i / kColumns) - 7.0f) * 3.0f;
  p.world.m[14] = 40.0f + float(i / kColumns % 5) * 4.0f;
  p.world.m[15] = 1.0f;
  p.texture = i * kTextures / kObjects;
  p.glass = i % kGlassEvery == 2;
  return p;
}

uint32_t textureColour(int32_t t) { return 0xFF000000u | uint32_t(0x402000 + t * 0x1F1810) % 0xFFFFFF; }

// The back buffer, 0xRRGGBB words, top row first; empty when it cannot be read.
std::vector<uint32_t> readFrame(gfx8Device* d) {
  std::vector<uint32_t> out = drovak::testing::readBackBuffer(d, kWidth, kHeight);
  for (uint32_t& pixel : out) pixel &= 0xFFFFFF;
  return out;
}

// The share of the frame not left at the clear colour, in percent.
double coverage(const std::vector<uint32_t>& frame) {
  if (frame.empty()) return 0;
  const auto clear = std::count(frame.begin(), frame.end(), kClear & 0xFFFFFF);
  return 100.0 * double(frame.size() - size_t(clear)) / double(frame.size());
}

// Pixels of two frames apart by more than a rounding step in some channel.
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 4) {
        ++n;
        break;
      }
  return n;
}

uint64_t allCalls(const gfx8Device* d) {
  uint64_t n = 0;
  for (uint32_t c = 0; c < GFX8_CALL_COUNT; ++c) n += d->CallCount(c);
  return n;
}

// Warms up (programs compiled, textures uploaded), measures the frames, and
// reports the counters of the measured frames.
template <typename Frame>
void measure(benchmark::State& st, gfx8Device* d, Figures* out, Frame frame) {
  frame();
  out->frame = readFrame(d);
  d->ResetCounters();
  uint64_t n = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = benchThreadSeconds();
  for (auto _ : st) {
    frame();
    ++n;
  }
  if (n == 0) return;
  // The best run of several repetitions: others build and test on this machine too.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / double(n);
  const double cpuMs = (benchThreadSeconds() - cpuStart) * 1000.0 / double(n);
  if (out->msPerFrame == 0 || ms < out->msPerFrame) out->msPerFrame = ms;
  if (out->cpuMsPerFrame == 0 || cpuMs < out->cpuMsPerFrame) out->cpuMsPerFrame = cpuMs;
  out->gfx8Calls = double(allCalls(d)) / double(n);
  out->glCalls = double(d->NativeCallCount()) / double(n);
  st.counters["fps"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  st.counters["gfx8_calls_per_frame"] = out->gfx8Calls;
  st.counters["gl_calls_per_frame"] = out->glCalls;
  st.counters["draws_per_frame"] =
      double(d->CallCount(GFX8_CALL_DRAWPRIMITIVE) + d->CallCount(GFX8_CALL_DRAWINDEXEDPRIMITIVE)) / double(n);
  st.counters["states_per_frame"] =
      double(d->CallCount(GFX8_CALL_SETRENDERSTATE) + d->CallCount(GFX8_CALL_SETTEXTURESTAGESTATE)) / double(n);
  st.counters["covered_pct"] = coverage(out->frame);
  st.counters["objects"] = kObjects;
}

// ---- Internal functions: through the renderer ---------------------------------

// The OpenGL system, passed through, so the benchmark can count the calls
// made on the device the driver opens.
class WatchedSystem final : public gfx8PassSystem {
 public:
  using gfx8PassSystem::gfx8PassSystem;
  // Headless there is no program window: the device makes its own hidden one.
  gfx8Result CreateDevice(uint32_t a, uint32_t vp, gfx8PresentParams* params, gfx8Device** out) override {
    if (params) params->window = nullptr;
    const gfx8Result r = gfx8PassSystem::CreateDevice(a, vp, params, out);
    if (r == GFX8_OK && out) g_device = *out;
    return r;
  }
};

void logToStderr(void*, const char* line) { std::fputs(line, stderr); }

gfx8System* watchedSystem() {
  const gfx8Imports imports{GFX8_IMPORTS_VERSION, logToStderr, nullptr};
  gfx8System* s = gfx8CreateSystem(&imports);
  return s ? new WatchedSystem(s) : nullptr;
}

template <typename T>
T* owned(const T* from, size_t n) {
  T* p = static_cast<T*>(vekCalloc(n + 1, sizeof(T)));
  std::copy(from, from + n, p);
  return p;
}

// The cube's faces as corner lists: six quads, or each quad split in two
// triangles (what the floor draws).
std::vector<uint16_t> cubeCorners(int32_t corners) {
  std::vector<uint16_t> out;
  for (uint16_t f = 0; f < 6; ++f)
    for (uint16_t k : corners == 4 ? std::vector<uint16_t>{0, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2, 0, 2, 3})
      out.push_back(uint16_t(f * 4 + k));
  return out;
}

// A cube node built as a model converter builds one: faces of `corners`
// corners on one texture layer, vertex and face normals, world box and
// prism, packets and shaders, its driver data made.
objINSTANCE* cubeNode(const Placement& at, txmTEXTURE* texture, int32_t corners) {
  const std::array<CubeVertex, 24> v = cube(1.0f);
  const std::vector<uint16_t> pool = cubeCorners(corners);
  const int32_t faces = int32_t(pool.size()) / corners;
  objINSTANCE* n = objCreate();
  std::snprintf(n->name, OBJ_NAME_SIZE, "cube");
  std::vector<r3dV> positions, normals, faceNormals;
  std::vector<r2dV> uvs;
  for (const CubeVertex& c : v) {
    positions.push_back(c.p);
    normals.push_back(c.n);
    uvs.push_back(c.uv);
  }
  for (int32_t f = 0; f < faces; ++f) faceNormals.push_back(v[pool[size_t(f * corners)]].n);
  const std::vector<uint32_t> colours(24, at.glass ? kGlassColour : kOpaqueColour);
  const std::vector<txmTEXTURE*> textures(size_t(faces), texture);
  const std::vector<int32_t> roles(size_t(faces), TXM_ROLE_BASE);
  n->vertexCount = 24;
  n->vertices = owned(positions.data(), 24);
  n->vertexNormals = owned(normals.data(), 24);
  n->vertexColors = owned(colours.data(), 24);
  n->uvCount = 24;
  n->uvs = owned(uvs.data(), 24);
  n->faceCount = faces;
  n->faceVertexTotal = int32_t(pool.size());
  n->layerTotal = faces;
  n->faceUvTotal = int32_t(pool.size());
  n->faceVertexPool = owned(pool.data(), pool.size());
  n->faceUvPool = owned(pool.data(), pool.size());
  n->texturePool = owned(textures.data(), textures.size());
  n->rolePool = owned(roles.data(), roles.size());
  n->faceNormals = owned(faceNormals.data(), faceNormals.size());
  n->faces = static_cast<objFACE*>(vekCalloc(size_t(faces) + 1, sizeof(objFACE)));
  for (int32_t f = 0; f < faces; ++f) {
    objFACE& face = n->faces[f];
    face.vertexCount = uint8_t(corners);
    face.layerCount = 1;
    face.infoCount = 1;
    face.vertices = n->faceVertexPool + f * corners;
    face.uvs = n->faceUvPool + f * corners;
    face.textures = n->texturePool + f;
    face.roles = n->rolePool + f;
  }
  n->flags |= OBJ_LIT;
  n->renderFlags = at.glass ? kGlassRenderFlags : 0;
  n->local = n->world = at.world;
  n->layerMask = 0xFFFFFFFFu;
  objCalcBoxTree(n);
  objCalcBPrizm(n, &n->prism);
  n->flags |= OBJ_HAS_PRISM;
  objBuildRenderPackets(n, 0);
  objBuildShaderList(n);
  rendObjMarkChanged(n, 0xFFFFFFFFu);
  rendUpdateObj(n);
  return n;
}

class RendererScene {
 public:
  // Meshes of triangles (corners 3) or of quads (corners 4).
  bool open(int32_t corners) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    previousFactory_ = d3d8SetSystemFactory(watchedSystem);
    opened_ = true;
    if (!txmInit(nullptr, 64) || !rendInit(1000) || !rendInitDeferred()) return false;
    rhwRegisterDriverSource(d3d8GetDriverSource());
    if (!rhwInit() || !rhwSelectDriver(nullptr)) return why("no driver");
    rhwMODE* mode = rhwFindMode(nullptr, kWidth, kHeight, 32);
    if (!mode) return why("no 800x600 mode");
    if (!rhwRequestMode(mode, &window_, RHW_REQ_WINDOW) || !rhwInitHW() || !g_device)
      return why("the device did not open");
    // Fog values first: switching fog on hands the kept ones to the device.
    rhwSetFog(kFogColour, 0.0f, kFar, kFogDensity);
    rhwSetRenderFlags(kOptions, 1);

    for (int32_t t = 0; t < kTextures; ++t) {
      const uint32_t c = textureColour(t);
      const imPIXEL px{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                       1.0f, 0};
      char name[16];
      std::snprintf(name, sizeof name, "bench%d", t);
      textures_[t] = txmCreateColorTexture(name, 64, 64, 1, PXA_FMT_RGB888, 0, TXM_CF_NEW_SLOT, &px);
      if (!textures_[t] || !txmLoadTexture(textures_[t], nullptr)) return why("no texture");
    }
    root_ = objCreate();
    root_->flags |= OBJ_CHILDREN_ONLY;
    for (int32_t i = 0; i < kObjects; ++i) {
      const Placement p = placement(i);
      objAttach(root_, cubeNode(p, textures_[p.texture], corners));
    }

    drovak::testing::cameraDownZ(&camera_, float(kWidth), float(kHeight), kNear, kFar);

    light_.type = REND_LIGHT_DIRECTIONAL;
    light_.diffuse = 0xFFFFFFFF;
    light_.direction = {0.3f, -0.5f, 0.8f};
    return true;
  }

  void close() {
    if (!opened_) return;
    if (root_) {
      rendReleaseObjTree(root_);
      objDestroy(root_);
      root_ = nullptr;
    }
    for (txmTEXTURE*& t : textures_)
      if (t) {
        txmDestroyTexture(t);
        t = nullptr;
      }
    rhwTermHW();
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    rendTermDeferred();
    rendTerm();
    txmTerm();
    d3d8SetSystemFactory(previousFactory_);
    g_device = nullptr;
    opened_ = false;
  }

  void frame() {
    rhwBeginScene();
    rhwClearBackBuffer(1, 1, kClear);
    rendBeginFrame();
    rendBeginView(&camera_);
    rendSetAmbient(kAmbient);
    rendSetLight(0, &light_);
    rendEnableLight(0, 1);
    rendEnableLight(-1, 1);
    int32_t clip = 0;
    rendRenderTree(root_, &clip);
    rendFlushDeferred();
    rendEndView();
    rendEndFrame();
    rhwEndScene();
    rhwSwapBuffers(0, 0);
  }

 private:
  static bool why(const char* text) {
    std::fprintf(stderr, "render bench: %s\n", text);
    return false;
  }

  bool opened_ = false;
  int window_ = 0;
  d3d8SYSTEMFACTORY previousFactory_ = nullptr;
  txmTEXTURE* textures_[kTextures] = {};
  objINSTANCE* root_ = nullptr;
  r3dCamera camera_{};
  rendLIGHT light_{};
};

// ---- Internal functions: the floor, straight on gfx8 ----------------------------

struct FloorVertex {
  float x, y, z, nx, ny, nz;
  uint32_t c;
  float u, v;
};
constexpr uint32_t kFloorFvf = GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE | gfx8FvfTex(1);

class FloorScene : public drovak::testing::Gfx8Device {
 public:
  bool open() {
    if (!drovak::testing::openGfx8Device(this, kWidth, kHeight)) return false;
    // The cube twice, opaque then see-through, and its 36 indices for each.
    const std::array<CubeVertex, 24> v = cube(1.0f);
    std::vector<FloorVertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t colour : {kOpaqueColour, kGlassColour})
      for (const CubeVertex& c : v)
        vertices.push_back({c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, colour, c.uv.x, c.uv.y});
    for (uint16_t base : {0, 24})
      for (uint16_t k : cubeCorners(3)) indices.push_back(uint16_t(base + k));
    if (device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(FloorVertex)), GFX8_USAGE_WRITEONLY,
                                   kFloorFvf, GFX8_POOL_MANAGED, &vb_) != GFX8_OK ||
        device->CreateIndexBuffer(uint32_t(indices.size() * 2), GFX8_USAGE_WRITEONLY, GFX8_FMT_INDEX16,
                                  GFX8_POOL_MANAGED, &ib_) != GFX8_OK)
      return false;
    uint8_t* d = nullptr;
    vb_->Lock(0, 0, &d, 0);
    std::memcpy(d, vertices.data(), vertices.size() * sizeof(FloorVertex));
    vb_->Unlock();
    ib_->Lock(0, 0, &d, 0);
    std::memcpy(d, indices.data(), indices.size() * 2);
    ib_->Unlock();
    for (int32_t t = 0; t < kTextures; ++t) {
      if (device->CreateTexture(64, 64, 1, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_MANAGED, &textures_[t]) != GFX8_OK)
        return false;
      gfx8LockedRect lr{};
      textures_[t]->LockRect(0, &lr, nullptr, 0);
      for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = textureColour(t);
      textures_[t]->UnlockRect(0);
    }
    for (int32_t i = 0; i < kObjects; ++i) objects_.push_back(placement(i));
    // See-through objects last, farthest first, as the front end sorts them.
    std::stable_partition(objects_.begin(), objects_.end(), [](const Placement& p) { return !p.glass; });
    auto far = [](const Placement& p) {
      return p.world.m[12] * p.world.m[12] + p.world.m[13] * p.world.m[13] + p.world.m[14] * p.world.m[14];
    };
    auto glass = std::find_if(objects_.begin(), objects_.end(), [](const Placement& p) { return p.glass; });
    std::stable_sort(glass, objects_.end(),
                     [&](const Placement& a, const Placement& b) { return far(a) > far(b); });

    // 90 degrees across.
    drovak::testing::setPerspective(device, 1.0f, float(kWidth) / float(kHeight), kNear, kFar);
    gfx8Matrix view{};
    view.m[0][0] = -1.0f;  // the renderer's camera frame
    view.m[1][1] = view.m[2][2] = view.m[3][3] = 1.0f;
    device->SetTransform(GFX8_TS_VIEW, &view);
    drovak::testing::setWhiteLight(device, {0.3f, -0.5f, 0.8f});
    device->SetTextureStageState(0, GFX8_TSS_MAGFILTER, GFX8_TEXF_LINEAR);
    device->SetTextureStageState(0, GFX8_TSS_MINFILTER, GFX8_TEXF_LINEAR);
    device->SetTextureStageState(0, GFX8_TSS_ALPHAOP, GFX8_TOP_MODULATE);
    return true;
  }

  void close() {
    for (gfx8Texture*& t : textures_)
      if (t) {
        t->Release();
        t = nullptr;
      }
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    vb_ = nullptr;
    ib_ = nullptr;
    drovak::testing::closeGfx8Device(this);
  }

  void frame() {
    device->BeginScene();
    device->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, kClear, 1.0f, 0);
    state(GFX8_RS_LIGHTING, 1);
    state(GFX8_RS_AMBIENT, kAmbient);
    state(GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
    state(GFX8_RS_CULLMODE, GFX8_CULL_CW);
    state(GFX8_RS_FOGENABLE, 1);
    state(GFX8_RS_FOGCOLOR, kFogColour);
    state(GFX8_RS_FOGTABLEMODE, GFX8_FOG_EXP);
    state(GFX8_RS_FOGDENSITY, gfx8FloatBits(kFogDensity));
    state(GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
    state(GFX8_RS_DESTBLEND, GFX8_BLEND_INVSRCALPHA);
    if (!streams_) {
      device->SetVertexShader(kFloorFvf);
      device->SetStreamSource(0, vb_, sizeof(FloorVertex));
      device->SetIndices(ib_, 0);
      streams_ = true;
    }
    for (const Placement& p : objects_) {
      state(GFX8_RS_ALPHABLENDENABLE, p.glass);
      state(GFX8_RS_ZWRITEENABLE, !p.glass);
      if (texture_ != p.texture) device->SetTexture(0, textures_[p.texture]);
      texture_ = p.texture;
      gfx8Matrix w;
      std::memcpy(w.m, p.world.m, sizeof w.m);
      device->SetTransform(GFX8_TS_WORLD, &w);
      device->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, 48, p.glass ? 36 : 0, 12);
    }
    device->EndScene();
    device->Present();
  }

 private:
  void state(uint32_t s, uint32_t v) {
    if (known_[s] && rs_[s] == v) return;
    known_[s] = true;
    rs_[s] = v;
    device->SetRenderState(s, v);
  }

  gfx8VertexBuffer* vb_ = nullptr;
  gfx8IndexBuffer* ib_ = nullptr;
  gfx8Texture* textures_[kTextures] = {};
  std::vector<Placement> objects_;
  uint32_t rs_[GFX8_RS_COUNT] = {};
  bool known_[GFX8_RS_COUNT] = {};
  int32_t texture_ = -1;
  bool streams_ = false;
};

// ---- Benchmarks ------------------------------------------------------------------

// Argument: corners of the meshes' faces, 3 or 4.
void BM_RendererFrontEndAndDriver(benchmark::State& st) {
  const int32_t corners = int32_t(st.range(0));
  RendererScene scene;
  if (!scene.open(corners)) {
    st.SkipWithError("the renderer did not open on a headless OpenGL 3.3 device");
    scene.close();
    return;
  }
  measure(st, g_device, &g_renderer[corners - 3], [&] { scene.frame(); });
  scene.close();
}

void BM_FloorStraightOnGfx8(benchmark::State& st) {
  FloorScene scene;
  if (!scene.open()) {
    st.SkipWithError("no headless OpenGL 3.3 device");
    scene.close();
    return;
  }
  measure(st, scene.device, &g_floor, [&] { scene.frame(); });
  scene.close();
}

BENCHMARK(BM_RendererFrontEndAndDriver)
    ->ArgName("corners")
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FloorStraightOnGfx8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int32_t corners : {3, 4}) {
    const Figures& r = g_renderer[corners - 3];
    const Figures& f = g_floor;
    if (r.msPerFrame <= 0 || f.msPerFrame <= 0 || r.cpuMsPerFrame <= 0 || f.cpuMsPerFrame <= 0) continue;
    std::printf(
        "faces of %d corners: renderer %.2f ms a frame (%.2f ms on this thread), %.0f gfx8 calls, %.0f GL "
        "calls; floor %.2f ms (%.2f ms), %.0f, %.0f; renderer/floor %.2f (%.2f on this thread); the frames "
        "differ in %zu of %u pixels\n",
        corners, r.msPerFrame, r.cpuMsPerFrame, r.gfx8Calls, r.glCalls, f.msPerFrame, f.cpuMsPerFrame, f.gfx8Calls,
        f.glCalls, r.msPerFrame / f.msPerFrame, r.cpuMsPerFrame / f.cpuMsPerFrame, differing(r.frame, f.frame),
        kWidth * kHeight);
  }
  return 0;
}
