// Cost of the particle pass: 1600 smoke and dust particles of two alpha
// emitters and a burst of 200 additive sparks, drawn at 800x600 headless
// (SDL offscreen on Mesa llvmpipe) through the particle renderer, the front
// end and the Direct3D 8 driver. Twice in the same run: as the driver takes
// them, quads of one state in a row as one batch, and beside it, as the
// baseline, through a front-end table that passes each quad on as a screen
// polygon of its own (one draw a particle). The program ends with the
// batched frame time over the baseline's and the bytes in which the two
// frames differ (none is the goal).

#include "bench/cpu_clock.h"
#include "bench/draw_calls.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/d3d8/d3d8.h"
#include "engine/part/part.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/imimage.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8.h"
#include "platform/gfx8/gfx8_pass.h"
#include "testing/camera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// ---- Types -----------------------------------------------------------------

constexpr uint32_t kWidth = 800, kHeight = 600;
constexpr float kNear = 1.0f, kFar = 200.0f;
constexpr uint32_t kClear = 0xFF406080;
constexpr int32_t kSmoke = 800, kSparks = 200;  // kSmoke each of the two alpha emitters

struct Figures {
  double msPerFrame = 0, cpuMsPerFrame = 0;  // best run; CPU: this thread's
  std::vector<uint8_t> frame;
};

// ---- State -----------------------------------------------------------------

Figures g_batched, g_oneByOne;

// ---- Internal functions ---------------------------------------------------------

int keep(partEMITTER*, partPARTICLE*, float*) { return 1; }

partEMITTER* emitter(uint32_t flags, float alpha, float red, float green, float blue, float half, int32_t count) {
  partEMITTER d{};
  d.flags = flags;
  d.drawFlags = PART_DRAW_NO_FADE;
  d.rate = 1;
  d.emissionTime = 1;
  d.updateCB = keep;
  d.cameraFilter = -1;
  d.alpha = alpha;
  d.red = red;
  d.green = green;
  d.blue = blue;
  d.halfWidth[0] = d.halfHeight[0] = half;
  return partCreateEmitter(&d, float(count) + 1.0f, 0);
}

// Particle i of n spread over the view at depths near..far, turned its own way.
void put(partEMITTER* e, int32_t i, float near, float far, float spread) {
  partPARTICLE p{};
  p.flags = PARTP_COMPLETE;
  const float a = float(i) * 2.39996f, r = spread * std::sqrt(float(i % 97) / 97.0f);
  const float z = near + (far - near) * float((i * 7919) % 1000) / 1000.0f;
  p.position = {r * std::cos(a) * z / 20.0f, r * std::sin(a) * z / 30.0f, z};
  p.lifetime = p.life = 1;
  p.angle = float(i % 60) - 30.0f;
  p.widthScale = p.heightScale = 1;
  partEmit(e, &p);
}

// Headless there is no program window: the device makes its own hidden one.
class HeadlessSystem final : public gfx8PassSystem {
 public:
  using gfx8PassSystem::gfx8PassSystem;
  gfx8Result CreateDevice(uint32_t a, uint32_t vp, gfx8PresentParams* params, gfx8Device** out) override {
    if (params) params->window = nullptr;
    return gfx8PassSystem::CreateDevice(a, vp, params, out);
  }
};

void logToStderr(void*, const char* line) { std::fputs(line, stderr); }

gfx8System* headlessSystem() {
  const gfx8Imports imports{GFX8_IMPORTS_VERSION, logToStderr, nullptr};
  gfx8System* s = gfx8CreateSystem(&imports);
  return s ? new HeadlessSystem(s) : nullptr;
}

class ParticleScene {
 public:
  bool open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    previousFactory_ = d3d8SetSystemFactory(headlessSystem);
    if (gmpInit(64, 16, 16, 256) != 1 || gmpInitClasses(8) != 1 || partInitClass(PART_CLASS, PART_PRIORITY) != 1)
      return why("no particle class");
    if (!txmInit(nullptr, 64) || !rendInit(1000) || !rendInitDeferred()) return why("no renderer");
    rhwRegisterDriverSource(d3d8GetDriverSource());
    if (!rhwInit() || !rhwSelectDriver(nullptr)) return why("no driver");
    rhwMODE* mode = rhwFindMode(nullptr, kWidth, kHeight, 32);
    if (!mode || !rhwRequestMode(mode, &window_, RHW_REQ_WINDOW) || !rhwInitHW()) return why("no device");
    rhwSetRenderFlags(RHW_OPT_LINEAR | RHW_OPT_DEPTHTEST, 1);
    // Half see-through, as the edges of smoke and dust textures are.
    const imPIXEL puff{1, 1, 1, 0.5f, 0};
    texture_ = txmCreateColorTexture("particle", 32, 32, 1, PXA_FMT_ARGB8888, 0, TXM_CF_NEW_SLOT, &puff);
    if (!texture_) return why("no texture");
    if (!txmLoadTexture(texture_, nullptr)) return why("texture not loaded");
    if (gmpBroadcast(GMP_INIT_APP, 0, GMPB_CLASSES | GMPB_NOADDRESS) != 1) return why("no particle renderer");
    emitters_[0] = emitter(0, 160, 200, 200, 200, 60, kSmoke);              // exhaust smoke
    emitters_[1] = emitter(0, 120, 180, 150, 100, 90, kSmoke);              // dust
    emitters_[2] = emitter(PART_ADDITIVE, 255, 255, 200, 80, 20, kSparks);  // a burst's sparks
    for (partEMITTER* e : emitters_)
      if (!e) return why("no emitter");
    for (int32_t i = 0; i < kSmoke; ++i) {
      put(emitters_[0], i, 5, 60, 12);
      put(emitters_[1], i + kSmoke, 8, 80, 16);
    }
    for (int32_t i = 0; i < kSparks; ++i) put(emitters_[2], i, 20, 24, 4);
    drovak::testing::cameraDownZ(&camera_, float(kWidth), float(kHeight), kNear, kFar);
    return true;
  }
  void close() {
    partKillAll();
    rhwTermHW();
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    partRendTerm();
    rendTermDeferred();
    rendTerm();
    txmTerm();
    gmpTerm();
    d3d8SetSystemFactory(previousFactory_);
  }
  void frame() {
    rhwBeginScene();
    rhwClearBackBuffer(1, 1, kClear);
    rendBeginFrame();
    rendBeginView(&camera_);
    for (partEMITTER* e : emitters_) partRendEmitter(&camera_, e);
    rendEndView();
    rendEndFrame();
    rhwEndScene();
    rhwSwapBuffers(0, 0);
  }
  // The frame drawn last, its pixels' bytes.
  static std::vector<uint8_t> grab() {
    std::vector<uint8_t> out;
    pxaPICTURE picture{};
    if (rhwGrabScreen(0, &picture) && picture.levels[0]) {
      const pxaHEADER& h = picture.header;
      out.assign(picture.levels[0], picture.levels[0] + size_t(h.width) * h.height * h.bytesPerPixel);
    }
    vekFree(picture.levels[0]);
    return out;
  }

 private:
  static bool why(const char* text) {
    std::fprintf(stderr, "part bench: %s\n", text);
    return false;
  }
  int window_ = 0;
  d3d8SYSTEMFACTORY previousFactory_ = nullptr;
  txmTEXTURE* texture_ = nullptr;
  partEMITTER* emitters_[3] = {};
  r3dCamera camera_{};
};

void BM_Particles(benchmark::State& st, bool batched) {
  ParticleScene scene;
  if (!scene.open()) {
    scene.close();
    st.SkipWithError("no headless device");
    return;
  }
  if (!batched) drovak::bench::DrawCalls::start();  // a table of its own: each quad a polygon
  Figures& out = batched ? g_batched : g_oneByOne;
  scene.frame();
  out.frame = ParticleScene::grab();
  uint64_t n = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = benchThreadSeconds();
  for (auto _ : st) {
    scene.frame();
    ++n;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpuMs = (benchThreadSeconds() - cpuStart) * 1000.0;
  if (!batched) drovak::bench::DrawCalls::stop();
  scene.close();
  if (n == 0) return;
  if (out.msPerFrame == 0 || ms / double(n) < out.msPerFrame) out.msPerFrame = ms / double(n);
  if (out.cpuMsPerFrame == 0 || cpuMs / double(n) < out.cpuMsPerFrame) out.cpuMsPerFrame = cpuMs / double(n);
  st.counters["fps"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  st.counters["particles"] = 2 * kSmoke + kSparks;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_Particles/batched", BM_Particles, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Particles/one_draw_each", BM_Particles, false)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_batched.msPerFrame > 0 && g_oneByOne.msPerFrame > 0) {
    size_t differ = g_batched.frame.size() == g_oneByOne.frame.size() ? 0 : g_batched.frame.size();
    for (size_t i = 0; i < std::min(g_batched.frame.size(), g_oneByOne.frame.size()); ++i)
      differ += g_batched.frame[i] != g_oneByOne.frame[i];
    std::printf("particle pass, %d particles, 800 x 600 (llvmpipe):\n", 2 * kSmoke + kSparks);
    std::printf("  one draw each (baseline): %7.3f ms a frame, %7.3f ms CPU of this thread\n",
                g_oneByOne.msPerFrame, g_oneByOne.cpuMsPerFrame);
    std::printf("  batched:                  %7.3f ms a frame, %7.3f ms CPU of this thread (%.2fx, %.2fx)\n",
                g_batched.msPerFrame, g_batched.cpuMsPerFrame, g_oneByOne.msPerFrame / g_batched.msPerFrame,
                g_oneByOne.cpuMsPerFrame / g_batched.cpuMsPerFrame);
    std::printf("  bytes of the frames that differ: %zu of %zu\n", differ, g_batched.frame.size());
  }
  return 0;
}
