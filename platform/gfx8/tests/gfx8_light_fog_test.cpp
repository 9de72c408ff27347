// Image tests of gfx8 lighting and fog: directional, point and spot lights on
// a known normal with the attenuation and cone rules of the renderer's
// original device, the vertex colour as the lit colour, and vertex and table
// fog (linear and exponential) at a known depth.

#include "platform/gfx8/tests/gfx8_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Gfx8LightFog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(h.device, nullptr) << "no headless OpenGL 3.3 core device";
    gfx8Matrix proj = gfx8TestPerspective(1.0f, 1.0f, 1.0f, 100.0f);
    h.device->SetTransform(GFX8_TS_PROJECTION, &proj);
  }
  // A screen-filling wall at eye depth z whose normal points back at the
  // viewer; lighting is per vertex, so a fan puts a vertex on the centre pixel.
  gfx8Result wall(float z, uint32_t colour, float nx = 0, float ny = 0, float nz = -1) {
    gfx8TestVertex q[6];
    const float p[6][2] = {{0, 0}, {-30, -30}, {30, -30}, {30, 30}, {-30, 30}, {-30, -30}};
    for (int i = 0; i < 6; ++i) q[i] = {p[i][0], p[i][1], z, nx, ny, nz, colour, 0, 0};
    return h.draw(GFX8_TEST_VERTEX_FVF, q, sizeof(gfx8TestVertex), 6, GFX8_PT_TRIANGLEFAN, 4);
  }
  uint32_t centre(float z, uint32_t colour, float nx = 0, float ny = 0, float nz = -1) {
    h.clear(0xFF000000);
    EXPECT_EQ(wall(z, colour, nx, ny, nz), GFX8_OK);
    h.grab();
    return h.at(32, 32) & 0xFFFFFF;
  }
  void light(uint32_t index, const gfx8Light& l) {
    ASSERT_EQ(h.device->SetLight(index, &l), GFX8_OK);
    ASSERT_EQ(h.device->LightEnable(index, 1), GFX8_OK);
  }
  static gfx8Light directional(float x, float y, float z) {
    gfx8Light l{};
    l.type = GFX8_LIGHT_DIRECTIONAL;
    l.diffuse = {1, 1, 1, 1};
    l.direction = {x, y, z};
    return l;
  }
  static uint32_t grey(float v) { return 0x010101u * uint32_t(std::lround(std::fmin(v, 1.0f) * 255.0f)); }
  gfx8Harness& h = gfx8Harness::sharedOrEmpty();
};

TEST_F(Gfx8LightFog, DirectionalLightFollowsTheCosine) {
  h.device->SetRenderState(GFX8_RS_LIGHTING, 1);
  // Light travelling into the screen at 60 degrees off the normal: N.L = 0.5.
  light(0, directional(std::sin(1.0471976f), 0, std::cos(1.0471976f)));
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), grey(0.5f), 2);
  // Head on: full; from behind: nothing.
  light(0, directional(0, 0, 1));
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0xFFFFFFu, 1);
  light(0, directional(0, 0, -1));
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0u, 0);
}

TEST_F(Gfx8LightFog, VertexColourIsTheLitColourAndAmbientAdds) {
  h.device->SetRenderState(GFX8_RS_LIGHTING, 1);
  light(0, directional(0, 0, 1));
  EXPECT_COLOUR(centre(10, 0xFF804020), 0x804020u, 1);
  // Ambient multiplies the material's ambient colour (not the vertex colour).
  gfx8Material m{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  h.device->SetMaterial(&m);
  h.device->SetRenderState(GFX8_RS_AMBIENT, 0xFF404040);
  light(0, directional(0, 0, -1));  // facing away: ambient only
  EXPECT_COLOUR(centre(10, 0xFF804020), 0x202020u, 1);
  // Without the vertex colour as source the material diffuse is lit.
  h.device->SetRenderState(GFX8_RS_COLORVERTEX, 0);
  h.device->SetRenderState(GFX8_RS_AMBIENT, 0);
  light(0, directional(0, 0, 1));
  EXPECT_COLOUR(centre(10, 0xFF804020), 0xFFFFFFu, 1);
}

TEST_F(Gfx8LightFog, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
  h.device->SetRenderState(GFX8_RS_LIGHTING, 1);
  gfx8Light l{};
  l.type = GFX8_LIGHT_POINT;
  l.diffuse = {1, 1, 1, 1};
  l.position = {0, 0, 6};  // 4 in front of the wall at z = 10
  l.range = 50;
  struct Case {
    float a0, a1, a2, expected;
  };
  const Case cases[] = {{1, 0, 0, 1.0f}, {0, 0.5f, 0, 0.5f}, {0, 0, 0.125f, 0.5f}, {1, 0.25f, 0, 0.5f}};
  for (const Case& c : cases) {
    l.attenuation0 = c.a0;
    l.attenuation1 = c.a1;
    l.attenuation2 = c.a2;
    light(0, l);
    EXPECT_COLOUR(centre(10, 0xFFFFFFFF), grey(c.expected), 2) << c.a0 << " " << c.a1 << " " << c.a2;
  }
  l.range = 3.9f;
  light(0, l);
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0u, 0);
}

TEST_F(Gfx8LightFog, SpotLightConeHasFullInsideAndNothingOutside) {
  h.device->SetRenderState(GFX8_RS_LIGHTING, 1);
  gfx8Light l{};
  l.type = GFX8_LIGHT_SPOT;
  l.diffuse = {1, 1, 1, 1};
  l.position = {0, 0, 6};
  l.range = 50;
  l.attenuation0 = 1;
  l.falloff = 1;
  l.theta = 0.4f;
  l.phi = 0.8f;
  l.direction = {0, 0, 1};  // straight at the wall centre
  light(0, l);
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0xFFFFFFu, 1);
  l.direction = {std::sin(0.6f), 0, std::cos(0.6f)};  // centre 0.6 rad off: outside phi/2
  light(0, l);
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0u, 0);
}

TEST_F(Gfx8LightFog, LightsOffByDefaultLeaveOnlyAmbient) {
  h.device->SetRenderState(GFX8_RS_LIGHTING, 1);
  h.device->SetRenderState(GFX8_RS_AMBIENT, 0xFF808080);
  gfx8Material m{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  h.device->SetMaterial(&m);
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0x808080u, 1);
}

struct FogCase {
  const char* name;
  uint32_t table, vertex;
  float start, end, density;
  float factor;  // share of the object's colour left at eye depth 10
};

class Gfx8Fog : public Gfx8LightFog, public ::testing::WithParamInterface<FogCase> {};

TEST_P(Gfx8Fog, FogAtAKnownDepth) {
  const FogCase& c = GetParam();
  h.device->SetRenderState(GFX8_RS_FOGENABLE, 1);
  h.device->SetRenderState(GFX8_RS_FOGCOLOR, 0x0000FF);
  h.device->SetRenderState(GFX8_RS_FOGTABLEMODE, c.table);
  h.device->SetRenderState(GFX8_RS_FOGVERTEXMODE, c.vertex);
  h.device->SetRenderState(GFX8_RS_FOGSTART, gfx8FloatBits(c.start));
  h.device->SetRenderState(GFX8_RS_FOGEND, gfx8FloatBits(c.end));
  h.device->SetRenderState(GFX8_RS_FOGDENSITY, gfx8FloatBits(c.density));
  uint32_t expected = gfx8TestArgb(255, int(std::lround(255 * c.factor)), int(std::lround(255 * c.factor)),
                                   int(std::lround(255 * c.factor + 255 * (1 - c.factor))));
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), expected & 0xFFFFFF, 2) << c.name;
  // Pre-transformed vertices at w = 1/rhw = 10 get the same table fog.
  if (c.table != GFX8_FOG_NONE) {
    h.clear(0xFF000000);
    gfx8TestRhw q[4] = {{0, 0, 0.5f, 0.1f, 0xFFFFFFFF, 0, 0},
                        {64, 0, 0.5f, 0.1f, 0xFFFFFFFF, 0, 0},
                        {64, 64, 0.5f, 0.1f, 0xFFFFFFFF, 0, 0},
                        {0, 64, 0.5f, 0.1f, 0xFFFFFFFF, 0, 0}};
    h.draw(GFX8_TEST_RHW_FVF, q, sizeof(gfx8TestRhw), 4, GFX8_PT_TRIANGLEFAN, 2);
    h.grab();
    EXPECT_COLOUR(h.at(32, 32) & 0xFFFFFF, expected & 0xFFFFFF, 2) << c.name << " pre-transformed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Gfx8Fog,
    ::testing::Values(FogCase{"table_linear", GFX8_FOG_LINEAR, GFX8_FOG_NONE, 0, 20, 0, 0.5f},
                      FogCase{"table_linear_near", GFX8_FOG_LINEAR, GFX8_FOG_NONE, 5, 45, 0, 0.875f},
                      FogCase{"table_exp", GFX8_FOG_EXP, GFX8_FOG_NONE, 0, 0, 0.1f, 0.36787944f},
                      FogCase{"table_exp2", GFX8_FOG_EXP2, GFX8_FOG_NONE, 0, 0, 0.1f, 0.36787944f},
                      FogCase{"vertex_linear", GFX8_FOG_NONE, GFX8_FOG_LINEAR, 0, 20, 0, 0.5f},
                      FogCase{"vertex_exp", GFX8_FOG_NONE, GFX8_FOG_EXP, 0, 0, 0.05f, 0.60653066f}),
    [](const ::testing::TestParamInfo<FogCase>& i) { return std::string(i.param.name); });

TEST_F(Gfx8LightFog, LinearFogWithStartAtEndIsAStep) {
  // No range to fade over: nearer than the end stays clear, the end itself is fog.
  h.device->SetRenderState(GFX8_RS_FOGENABLE, 1);
  h.device->SetRenderState(GFX8_RS_FOGCOLOR, 0x0000FF);
  h.device->SetRenderState(GFX8_RS_FOGSTART, gfx8FloatBits(10));
  h.device->SetRenderState(GFX8_RS_FOGEND, gfx8FloatBits(10));
  for (bool table : {true, false}) {
    h.device->SetRenderState(GFX8_RS_FOGTABLEMODE, table ? GFX8_FOG_LINEAR : GFX8_FOG_NONE);
    h.device->SetRenderState(GFX8_RS_FOGVERTEXMODE, table ? GFX8_FOG_NONE : GFX8_FOG_LINEAR);
    EXPECT_COLOUR(centre(5, 0xFFFFFFFF), 0xFFFFFFu, 1) << table;
    EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0x0000FFu, 1) << table;
  }
}

TEST_F(Gfx8LightFog, FogOffLeavesTheColour) {
  h.device->SetRenderState(GFX8_RS_FOGTABLEMODE, GFX8_FOG_LINEAR);
  h.device->SetRenderState(GFX8_RS_FOGCOLOR, 0x0000FF);
  EXPECT_COLOUR(centre(10, 0xFFFFFFFF), 0xFFFFFFu, 0);
}

}  // namespace
