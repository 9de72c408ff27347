// Cost of the gfx8 OpenGL layer: a frame of many small textured, lit objects
// drawn headless (SDL offscreen on Mesa llvmpipe unless a display is set).
// Reports frames per second and GL calls per frame, once with every state set
// before every object (no state cache above the layer) and once with only the
// changed states passed on (what the driver's state cache will do).

#include "platform/gfx8/gfx8.h"
#include "testing/gfx8device.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kObjects = 400;
constexpr uint32_t kTextures = 8;
// Must name the same fields as Vertex, whose size is also the stream stride: 24 bytes of position
// and normal, 4 of colour and 8 of texture coordinates, 36 in all.
constexpr uint32_t kFvf = GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE | gfx8FvfTex(1);

struct Vertex {
  float x, y, z, nx, ny, nz;
  uint32_t c;
  float u, v;
};

// Holds the device, its resources and a copy of the render states last sent. known marks the
// states sent at least once, so a first value of 0 isn't mistaken for one already set.
struct Scene : drovak::testing::Gfx8Device {
  gfx8VertexBuffer* vb = nullptr;
  gfx8IndexBuffer* ib = nullptr;
  gfx8Texture* textures[kTextures] = {};
  uint32_t rs[GFX8_RS_COUNT] = {};
  bool known[GFX8_RS_COUNT] = {};

  bool open() {
    if (!drovak::testing::openGfx8Device(this, 320, 240)) return false;
    // One cube shared by every object: 24 vertices, 36 indices.
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
      // Rotating the normal's components gives two axes perpendicular to it: (1, 0, 0) yields (0,
      // 0, 1) and (0, 1, 0).
      float ax[3] = {n[f][1], n[f][2], n[f][0]}, ay[3] = {n[f][2], n[f][0], n[f][1]};
      // Taken before the face's four vertices are added, so its indices start at them: the second
      // face has base 4 and gets 4, 5, 6, 4, 6, 7.
      uint16_t base = uint16_t(v.size());
      for (int k = 0; k < 4; ++k) {
        float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sv = k >= 2 ? 1.0f : -1.0f;
        v.push_back({n[f][0] + su * ax[0] + sv * ay[0], n[f][1] + su * ax[1] + sv * ay[1],
                     n[f][2] + su * ax[2] + sv * ay[2], n[f][0], n[f][1], n[f][2], 0xFFFFFFFF,
                     su > 0 ? 1.0f : 0.0f, sv > 0 ? 1.0f : 0.0f});
      }
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) idx.push_back(uint16_t(base + i));
    }
    device->CreateVertexBuffer(uint32_t(v.size() * sizeof(Vertex)), GFX8_USAGE_WRITEONLY, kFvf, GFX8_POOL_MANAGED,
                               &vb);
    device->CreateIndexBuffer(uint32_t(idx.size() * 2), GFX8_USAGE_WRITEONLY, GFX8_FMT_INDEX16, GFX8_POOL_MANAGED,
                              &ib);
    uint8_t* d = nullptr;
    vb->Lock(0, 0, &d, 0);
    std::memcpy(d, v.data(), v.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &d, 0);
    std::memcpy(d, idx.data(), idx.size() * 2);
    ib->Unlock();
    for (uint32_t t = 0; t < kTextures; ++t) {
      device->CreateTexture(64, 64, 0, 0, GFX8_FMT_R5G6B5, GFX8_POOL_MANAGED, &textures[t]);
      for (uint32_t l = 0; l < textures[t]->GetLevelCount(); ++l) {
        gfx8LockedRect lr{};
        gfx8SurfaceDesc desc{};
        textures[t]->GetLevelDesc(l, &desc);
        textures[t]->LockRect(l, &lr, nullptr, 0);
        for (uint32_t y = 0; y < desc.height; ++y)
          for (uint32_t x = 0; x < desc.width; ++x) {
            // Bit 8 of x ^ y gives a checker of 8-texel squares; in levels of 8 x 8 and below it
            // is never set, so these have one colour.
            uint16_t px = uint16_t(((x ^ y) & 8) ? 0xF800 >> (t % 3) : 0x07E0 + t);
            // Rows are stepped by the locked pitch, which may be wider than the texels of a row.
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 2, &px, 2);
          }
        textures[t]->UnlockRect(l);
      }
    }
    // The cotangent of half a radian, about 1.83; the x scale is 0.75 of it to match 240 / 320.
    const float ys = 1.0f / std::tan(0.5f);
    drovak::testing::setPerspective(device, ys * 0.75f, ys, 1.0f, 100.0f);
    drovak::testing::setWhiteLight(device, {0.3f, -0.5f, 0.8f});
    return true;
  }
  // The null checks let this run after an open() that failed early. The resources are released
  // before the device that made them.
  void close() {
    for (auto* t : textures)
      if (t) t->Release();
    if (vb) vb->Release();
    if (ib) ib->Release();
    drovak::testing::closeGfx8Device(this);
  }
  // The uncached mode records values too but sends each one regardless.
  void state(bool cached, uint32_t s, uint32_t v) {
    if (cached && known[s] && rs[s] == v) return;
    known[s] = true;
    rs[s] = v;
    device->SetRenderState(s, v);
  }
  void frame(bool cached, uint32_t n) {
    device->BeginScene();
    device->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    for (uint32_t i = 0; i < kObjects; ++i) {
      // Objects sorted by material, as a renderer does: long runs of equal states.
      uint32_t material = i * kTextures / kObjects;
      state(cached, GFX8_RS_LIGHTING, 1);
      state(cached, GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
      state(cached, GFX8_RS_CULLMODE, GFX8_CULL_CCW);
      // Only this state and the texture factor vary with the material. In a warm cached frame each
      // changes 8 times, so 16 state calls go out instead of 4000.
      state(cached, GFX8_RS_ALPHABLENDENABLE, material & 1);
      state(cached, GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
      state(cached, GFX8_RS_DESTBLEND, GFX8_BLEND_INVSRCALPHA);
      state(cached, GFX8_RS_FOGENABLE, 1);
      state(cached, GFX8_RS_FOGTABLEMODE, GFX8_FOG_EXP);
      state(cached, GFX8_RS_FOGDENSITY, gfx8FloatBits(0.02f));
      state(cached, GFX8_RS_TEXTUREFACTOR, 0xFF000000u | material * 0x101010u);
      // Binds at objects 0, 50, 100 and so on, 8 times a cached frame. The i == 0 test comes first
      // because i - 1 would wrap round.
      if (!cached || i == 0 || material != (i - 1) * kTextures / kObjects)
        device->SetTexture(0, textures[material]);
      float a = float(i + n) * 0.37f;
      gfx8Matrix w{};
      w.m[0][0] = w.m[1][1] = w.m[2][2] = 0.4f * std::cos(a);
      w.m[0][2] = 0.4f * std::sin(a);
      w.m[2][0] = -0.4f * std::sin(a);
      // The turn is about the y axis, so y keeps the plain scale instead of the cosine set above.
      w.m[1][1] = 0.4f;
      // The cast to int comes before the subtraction, which would wrap in unsigned. Object 45
      // lands at x = 5 - 10 = -5 and y = (2 - 10) * 0.7 = -5.6.
      w.m[3][0] = float(int(i % 20) - 10);
      w.m[3][1] = float(int(i / 20) - 10) * 0.7f;
      w.m[3][2] = 20.0f;
      w.m[3][3] = 1.0f;
      device->SetTransform(GFX8_TS_WORLD, &w);
      device->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, 24, 0, 12);
    }
    device->EndScene();
    device->Present();
  }
};

void _run(benchmark::State& st, bool cached) {
  Scene scene;
  if (!scene.open()) {
    st.SkipWithError("no OpenGL 3.3 core device");
    scene.close();
    return;
  }
  // This frame also fills the state copy, so the cached run is measured from its steady state.
  scene.frame(cached, 0);  // programs compiled, textures uploaded
  // Must follow the warm-up frame: the totals are divided by n, which counts the timed frames
  // alone.
  scene.device->ResetCounters();
  uint32_t n = 0;
  for (auto _ : st) scene.frame(cached, ++n);
  st.counters["fps"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  st.counters["gl_calls_per_frame"] = double(scene.device->NativeCallCount()) / double(n);
  st.counters["api_calls_per_frame"] =
      double(scene.device->CallCount(GFX8_CALL_SETRENDERSTATE) + scene.device->CallCount(GFX8_CALL_SETTEXTURE) +
             scene.device->CallCount(GFX8_CALL_SETTRANSFORM) +
             scene.device->CallCount(GFX8_CALL_DRAWINDEXEDPRIMITIVE)) /
      double(n);
  st.counters["objects"] = kObjects;
  scene.close();
}

void BM_ManyObjectsEveryState(benchmark::State& st) { _run(st, false); }
void BM_ManyObjectsChangedStatesOnly(benchmark::State& st) { _run(st, true); }

// Wall time, because a software rasterizer draws on threads of its own that the main thread's CPU
// time would leave out; the fps rate uses it too.
BENCHMARK(BM_ManyObjectsEveryState)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManyObjectsChangedStatesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
