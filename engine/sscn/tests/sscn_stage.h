// Shared set-up of the static scene renderer's tests: the object renderer's
// rig (recording fake or headless OpenGL device), the 2D layer, the message
// framework with the '&SCN' address, viewport cameras handed to the engine
// through the services table, a level of coloured quads built with
// testing/level.h, a screen-fade address and settings written in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/d3d8/tests/d3d8r_rig.h"
#include "engine/scn/scn.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "testing/framework.h"

namespace sscntest {

constexpr uint32_t kProbeClass = 'PROB';
constexpr uint32_t kFadeClass = 'FADE';

// One quad of the level: its corners' x and y range at depth z, its colour
// and its layer mask.
struct Quad {
  float x0, y0, x1, y1, z;
  uint32_t colour;
  uint32_t layers = 0xFFFFFFFFu;
};

class Stage : public ::testing::Test {
 protected:
  // Opens the rig on the fake or the OpenGL device, with the address and
  // the level; false when the device cannot be had.
  bool open(bool gl, const std::vector<Quad>& quads);
  void TearDown() override;

  // Viewport camera i over the pixels x, y, w, h, at the origin looking down +z.
  void camera(int32_t i, float x, float y, float w, float h);
  // A store-0 integer of the root section (section null) or of a section.
  static void setApp(const char* section, const char* key, int32_t value);
  static void setSession(const char* section, const char* key, int32_t value);
  // One frame: begin, clear, the address draws its item, end and read back.
  void frame(uint32_t clear = 0xFF000000u);

  drovak::testing::Framework framework;
  d3d8rtest::Rig rig;
  scnSCENE* scene = nullptr;
  gmpADDRESS* self = nullptr;
  gmpADDRESS* fade = nullptr;
  gmpADDRESS* probe = nullptr;
};

// What the probe address saw on each GMP_RENDER: the camera, the layer and
// whether any scene object was still marked as drawn.
struct RenderSeen {
  gmCAMERA* camera;
  int32_t layer;
  bool drawnLeft;
};
extern std::vector<RenderSeen> g_seen;
// Called by the probe on GMP_RENDER after it noted what it saw (the image
// test draws its text here); null: nothing.
extern void (*g_onRender)(gmCAMERA* camera);

}  // namespace sscntest
