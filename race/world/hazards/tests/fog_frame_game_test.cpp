// The fog on the game's own frames: the program in-process and headless on
// the OpenGL device (Mesa's llvmpipe), -dev -map of the beach with a fixed
// step, the HUD's overlays off. During the countdown the car stands on its
// marker and the chase camera stands still behind it. The beach's fog zone
// is entered with its own script, as the volume manager hands it on: half a
// second later a point of the sand at a known depth shows the sand blended
// with the fog's colour by exp(-density x depth).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/messages/scripts/scrp.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/vvol/vvol.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "platform/input8/input8.h"
#include "race/world/hazards/hazards_local.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using namespace r3dval;

constexpr int32_t kStepMs = 20;
constexpr int32_t kSettle = 25;  // frames on the marker: the chase camera in place
constexpr int32_t kFogIn = 35;   // 0.7 s: past the 0.5 s blend
constexpr int32_t kGiveUp = 600;
// The probe ahead and to the left of the car: open sand in the chase
// camera's view.
constexpr float kFogAhead = 7.0f, kFogSide = -2.6f;

struct Probe {
  bool taken = false;
  uint32_t pixel = 0;
  float depth = 0.0f;  // the point's depth in the view
  std::string where;
};

struct Seen {
  int32_t frames = 0;
  int32_t ready = -1;
  bool closed = false;
  r3dV fog{};
  Probe clear, fogged;
  scrpSCRIPT* zone = nullptr;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void look(const r3dV& at, Probe* p) {
  gmFRAME frame;
  const gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmdReadFrame(&frame)) return;
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&camera->camera, &at, &view, &screen)) {
    p->where = "off the frame";
    return;
  }
  const auto x = std::clamp(static_cast<int32_t>(screen.x), 0, frame.width - 1);
  const auto y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
  p->pixel = frame.at(x, y);
  p->depth = view.z;
  p->where = std::to_string(x) + "," + std::to_string(y);
  p->taken = true;
}

// The beach's fog zone's script, compiled as the volume manager does.
scrpSCRIPT* zoneScript() {
  modOBJECT* node = nullptr;
  if (vmngFindVolumes(FOG_ZONE_PREFIX, 1, &node) != 1 || !node) return nullptr;
  auto* text = reinterpret_cast<modSCRIPT*>(modFindObject(node, MOD_SCRIPT));
  return text ? scrpConvertText("FogScript", text->text, static_cast<int32_t>(text->length)) : nullptr;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  gmCAMERA* camera = gmCameraGet(0);
  if (!camera || !gmGetPlayerInst(0)) return;
  if (s.ready < 0) {
    s.ready = s.frames;
    drovak::testing::hideRaceOverlays();
  }
  const int32_t t = s.frames - s.ready;
  if (t == kSettle) {
    const r3dV eye = row(camera->camera.matrix, 3);
    r3dV ahead = row(camera->camera.matrix, 2);
    ahead.y = 0;
    normalize(ahead);
    const r3dV right = V(-ahead.z, 0, ahead.x);
    s.fog = add(add(eye, mul(ahead, kFogAhead)), mul(right, kFogSide));
    s.fog.y = 0.0f;
    look(s.fog, &s.clear);
    s.zone = zoneScript();
    if (!s.zone) return end();
    gmpSendTo(GM_ADR_FOG, 0, GM_FOG_ENTER, s.zone, nullptr);
  }
  if (t == kSettle + kFogIn) {
    look(s.fog, &s.fogged);
    gmpSendTo(GM_ADR_FOG, 0, GM_FOG_LEAVE, nullptr, nullptr);
    end();
  }
}

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue

TEST(FogFrame, TheFogZoneBlendsTheSandByItsDepth) {
  drovak::testing::GameRun run = drovak::testing::runGame(
      {"fogframe", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  if (g_seen.zone) scrpDestroy(g_seen.zone);
  ASSERT_EQ(run.rc, 0) << run.log;
  ASSERT_GE(g_seen.ready, 0) << "no car";
  ASSERT_TRUE(g_seen.clear.taken && g_seen.fogged.taken) << g_seen.clear.where << " " << g_seen.fogged.where;
  // The level's own fog is clear air; the zone's density over the point's
  // depth leaves f = exp(-density x depth) of the sand, the rest fog colour.
  const float f = std::exp(-DEMO_FOG_DENSITY * g_seen.fogged.depth);
  EXPECT_GT(g_seen.fogged.depth, 5.0f);
  for (int i = 0; i < 3; ++i) {
    const float fogColour = static_cast<float>(DEMO_FOG_COLOR >> (16 - 8 * i) & 0xFF);
    const float want = f * static_cast<float>(channel(g_seen.clear.pixel, i)) + (1.0f - f) * fogColour;
    EXPECT_NEAR(channel(g_seen.fogged.pixel, i), want, 12.0f)
        << i << ": " << std::hex << g_seen.clear.pixel << " -> " << g_seen.fogged.pixel << std::dec << " depth "
        << g_seen.fogged.depth << " at " << g_seen.fogged.where;
  }
}

}  // namespace
