// The render-state cache and the material states against the recording
// fake: only changes reach the device, the initial states, each blend mode
// and material flag set, the stage set-ups, texture filters and the option
// hooks.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/d3d8/tests/d3d8_devtest.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"

using d3d8test::DriverTest;

namespace {

// Runs the driver's state setters against a fake device that counts the calls it gets, and
// compares both the counts and the states the device ends up with. Each test starts with an open
// driver, brings some states to a known value, zeroes the counters, acts, and then reads back.
// Counters must be zeroed after the preparation, since opening and preparing send states too. The
// tests share the driver's global record, its state cache and the options of the current mode. The
// parameterised suites build on this fixture and feed it tables of cases, and the material tests
// add recording texture hooks.
class StateTest : public DriverTest {
 protected:
  // The base set-up has to run before the driver is opened. A fatal failure here makes googletest
  // skip the test body, so no test goes on with a device that did not open.
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_EQ(open(), 1);
  }
  uint64_t calls(uint32_t call) const { return device()->CallCount(call); }
  // Counts one render state by itself, so that other states sent by the same setter do not blur a
  // check. calls() counts a whole device entry point instead.
  uint64_t sets(uint32_t state) const { return device()->RenderStateSetCount(state); }
  // Request flags plus render options of the current mode.
  void setModeFlags(uint32_t flags) { d3d8SystemPtr->curMode->mode.curFlags = flags; }
};

// ---- Only changes reach the device ---------------------------------------------

TEST_F(StateTest, BlendModeTwiceSetsThreeStates) {
  // Opening the driver has already sent render states, which must not be part of the count below.
  device()->ResetCounters();
  d3d8SetBlendMode(D3D8_BLEND_ALPHA);
  d3d8SetBlendMode(D3D8_BLEND_ALPHA);
  // The first call sends the blend enable, the source factor and the destination factor. The
  // second finds all three in the cache; without it the count would be 6.
  EXPECT_EQ(calls(GFX8_CALL_SETRENDERSTATE), 3u);
}

TEST_F(StateTest, RenderStatesReachTheDeviceOnlyOnChange) {
  device()->ResetCounters();
  EXPECT_EQ(d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CW), 1);
  EXPECT_EQ(d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CW), 1);
  EXPECT_EQ(sets(GFX8_RS_CULLMODE), 1u);
  d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CCW);
  EXPECT_EQ(sets(GFX8_RS_CULLMODE), 2u);
  EXPECT_EQ(d3d8GetCachedRenderState(GFX8_RS_CULLMODE), uint32_t(GFX8_CULL_CCW));
  // Float states compare as floats: -0.0 is 0.0.
  d3d8SetRenderStateF(GFX8_RS_FOGDENSITY, 0.0f);
  // The two zeros differ in their bits (0x00000000 and 0x80000000), so a comparison of the raw
  // values would send this one as a second change.
  d3d8SetRenderStateF(GFX8_RS_FOGDENSITY, -0.0f);
  EXPECT_EQ(sets(GFX8_RS_FOGDENSITY), 1u);
  // A state the device refuses stays unknown, so the next request tries again.
  EXPECT_EQ(d3d8SetRenderState(GFX8_RS_COUNT, 1), 0);
  // Two cull mode changes and one fog density make 3; the refused state adds nothing to the count.
  EXPECT_EQ(calls(GFX8_CALL_SETRENDERSTATE), 3u);
}

TEST_F(StateTest, AFirstWhiteTextureFactorAfterOpenReachesTheDevice) {
  // 0xFFFFFFFF is also what an unknown entry was marked with: it must not
  // pass for a value the device already has.
  ASSERT_EQ(d3d8GetCachedRenderState(GFX8_RS_TEXTUREFACTOR), D3D8_CACHE_UNKNOWN);
  // Writes to the device behind the cache's back: the device now holds 0 while the entry stays
  // unknown. The white value read back below can then only come from the cached setter.
  device()->SetRenderState(GFX8_RS_TEXTUREFACTOR, 0);
  device()->ResetCounters();
  d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, 0xFFFFFFFFu);
  EXPECT_EQ(sets(GFX8_RS_TEXTUREFACTOR), 1u);
  EXPECT_EQ(renderState(GFX8_RS_TEXTUREFACTOR), 0xFFFFFFFFu);
  // The entry now counts as known although it holds 0xFFFFFFFF, so the repeat is held back and the
  // count stays at 1.
  d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, 0xFFFFFFFFu);
  EXPECT_EQ(sets(GFX8_RS_TEXTUREFACTOR), 1u);
}

TEST_F(StateTest, StageStatesTexturesStreamsFormatsAndIndicesReachTheDeviceOnlyOnChange) {
  gfx8Texture* texture = nullptr;
  gfx8VertexBuffer* vb = nullptr;
  gfx8IndexBuffer* ib = nullptr;
  ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &texture), GFX8_OK);
  ASSERT_EQ(device()->CreateVertexBuffer(256, 0, GFX8_FVF_XYZ, GFX8_POOL_MANAGED, &vb), GFX8_OK);
  ASSERT_EQ(device()->CreateIndexBuffer(64, 0, GFX8_FMT_INDEX16, GFX8_POOL_MANAGED, &ib), GFX8_OK);
  device()->ResetCounters();
  d3d8SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_ADD);
  d3d8SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_ADD);
  d3d8SetTextureStageStateF(0, GFX8_TSS_MIPMAPLODBIAS, -1.0f);
  d3d8SetTextureStageStateF(0, GFX8_TSS_MIPMAPLODBIAS, -1.0f);
  // One call for each distinct state. The integer setter on stage 1 and the float setter on stage
  // 0 both drop their repeat.
  EXPECT_EQ(calls(GFX8_CALL_SETTEXTURESTAGESTATE), 2u);

  d3d8SetTexture(0, texture);
  d3d8SetTexture(0, texture);
  d3d8SetTexture(0, nullptr);
  d3d8SetTexture(0, nullptr);
  // A null texture is a value like any other: unbinding is sent once, and the second null is
  // answered from the cache.
  EXPECT_EQ(calls(GFX8_CALL_SETTEXTURE), 2u);

  d3d8SetStreamSource(0, vb, 12);
  d3d8SetStreamSource(0, vb, 12);
  d3d8SetStreamSource(0, vb, 16);  // the stride is part of the cache
  EXPECT_EQ(calls(GFX8_CALL_SETSTREAMSOURCE), 2u);
  EXPECT_EQ(d3d8StateCache.stride[0], 16u);
  // The index one past the last cached stream is turned down with 0 rather than written past the
  // cache.
  EXPECT_EQ(d3d8SetStreamSource(D3D8_CACHE_STREAMS, vb, 16), 0);

  d3d8SetVertexShader(GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE);
  d3d8SetVertexShader(GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE);
  EXPECT_EQ(calls(GFX8_CALL_SETVERTEXSHADER), 1u);

  d3d8SetIndices(ib, 0);
  d3d8SetIndices(ib, 0);
  d3d8SetIndices(ib, 4);
  // The base index belongs to the entry as the stride does: the same buffer with 4 instead of 0 is
  // a change.
  EXPECT_EQ(calls(GFX8_CALL_SETINDICES), 2u);

  // Everything is unbound before it is released, so that neither the device slots nor the cache
  // still name a resource this test has given up.
  d3d8SetTexture(0, nullptr);
  d3d8SetStreamSource(0, nullptr, 0);
  d3d8SetIndices(nullptr, 0);
  texture->Release();
  vb->Release();
  ib->Release();
}

// A repeat is answered from the cache only while the entry still holds the
// value and a device is open: every way the entry can change sends the next
// request on, for every kind of cached entry alike.
TEST_F(StateTest, ARepeatReachesTheDeviceAfterEveryChangeOfItsEntry) {
  // Made again on the device of each case (a new device takes only its own).
  gfx8Texture* a = nullptr;
  gfx8Texture* b = nullptr;
  gfx8VertexBuffer* vb = nullptr;
  gfx8IndexBuffer* ib = nullptr;
  // Unbinds the slots the cases use, then drops the references. Setting the pointers to null lets
  // it run repeatedly, also before the first make(), when there is nothing to release.
  auto release = [&] {
    d3d8SetTexture(2, nullptr);
    d3d8SetStreamSource(0, nullptr, 0);
    d3d8SetIndices(nullptr, 0);
    for (gfx8Resource* r : std::initializer_list<gfx8Resource*>{a, b, vb, ib})
      if (r) r->Release();
    a = b = nullptr;
    vb = nullptr;
    ib = nullptr;
  };
  // Releases the resources of the case before and creates new ones on the device that is open now,
  // so every case starts with its slots unbound and its own buffers and textures.
  auto make = [&] {
    release();
    ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &a), GFX8_OK);
    ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &b), GFX8_OK);
    ASSERT_EQ(device()->CreateVertexBuffer(256, 0, GFX8_FVF_XYZ, GFX8_POOL_MANAGED, &vb), GFX8_OK);
    ASSERT_EQ(device()->CreateIndexBuffer(64, 0, GFX8_FMT_INDEX16, GFX8_POOL_MANAGED, &ib), GFX8_OK);
  };
  // Describes one kind of cached entry by the device call it leads to, a fixed request, and a way
  // to change the entry. All kinds can then go through the same table of changes.
  struct Kind {
    const char* name;
    uint32_t call;
    std::function<int()> request;     // the same request each time
    std::function<void()> otherwise;  // another value, through the public setters
    std::function<bool()> holds;      // the device holds the requested value (null: not readable)
  };
  // The lambdas capture the resource pointers by reference, so this table is built once and still
  // sees what make() creates for each case. The stage state is changed through d3d8SetStageColour,
  // which shows that a setter of several states updates the same entries as the single one.
  const Kind kinds[] = {
      {"renderState", GFX8_CALL_SETRENDERSTATE, [] { return d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CW); },
       [] { d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CCW); },
       [this] { return renderState(GFX8_RS_CULLMODE) == uint32_t(GFX8_CULL_CW); }},
      {"stageState", GFX8_CALL_SETTEXTURESTAGESTATE,
       [] { return d3d8SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_ADD); },
       [] { d3d8SetStageColour(1, GFX8_TOP_DISABLE); },
       [this] { return stageState(1, GFX8_TSS_COLOROP) == uint32_t(GFX8_TOP_ADD); }},
      {"texture", GFX8_CALL_SETTEXTURE, [&] { return d3d8SetTexture(2, a); }, [&] { d3d8SetTexture(2, b); },
       [&] {
         // GetTexture hands out a reference of its own, which has to be given back. Only the
         // address is compared afterwards, and the test still holds its own reference to a.
         gfx8BaseTexture* bound = nullptr;
         device()->GetTexture(2, &bound);
         if (bound) bound->Release();
         return bound == a;
       }},
      {"streamSource", GFX8_CALL_SETSTREAMSOURCE, [&] { return d3d8SetStreamSource(0, vb, 12); },
       [&] { d3d8SetStreamSource(0, vb, 16); }, nullptr},
      {"vertexFormat", GFX8_CALL_SETVERTEXSHADER,
       [] { return d3d8SetVertexShader(GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE); },
       [] { d3d8SetVertexShader(GFX8_FVF_XYZ); }, nullptr},
      {"indices", GFX8_CALL_SETINDICES, [&] { return d3d8SetIndices(ib, 0); }, [&] { d3d8SetIndices(ib, 4); },
       nullptr},
  };
  // Each row is something that may happen between two equal requests. Only the row that does
  // nothing may leave the repeat unsent; the others must cost exactly one device call.
  const struct {
    const char* name;
    std::function<void(const Kind&)> change;
    uint64_t sent;  // requests the repeat makes of the device
  } changes[] = {
      {"nothing", [](const Kind&) {}, 0},
      {"anotherValue", [](const Kind& k) { k.otherwise(); }, 1},
      {"cacheReset", [](const Kind&) { d3d8ResetStateCache(); }, 1},
      {"newDevice",
       [](const Kind&) {
         ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0), 1);
         ASSERT_EQ(d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0), 1);
       },
       1},
  };
  // Six kinds times four changes give 24 cases. In each, the first request puts the value into the
  // entry, the change follows, and the same request is made again.
  for (const Kind& k : kinds) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(k.name) + "/" + c.name);
      make();
      ASSERT_EQ(k.request(), 1);
      c.change(k);
      // Zeroed after the change, so that calls made by the change itself, such as the other value
      // being sent, are not counted as the repeat's.
      device()->ResetCounters();
      EXPECT_EQ(k.request(), 1);
      EXPECT_EQ(calls(k.call), c.sent);
      // Checked in the "nothing" case too: a repeat that was held back must still leave the right
      // value on the device.
      if (k.holds) {
        EXPECT_TRUE(k.holds());
      }
    }
  }
  // Without a device nothing is answered, though the cache held the value.
  ASSERT_EQ(d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CW), 1);
  // Both entries hold the very value asked for below, so a setter that looked at the cache before
  // the device would answer 1 and be caught.
  ASSERT_EQ(d3d8SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_ADD), 1);
  gfx8Device* open = d3d8SystemPtr->device;
  // The pointer is only taken out for a moment. The checks up to its return are EXPECTs, which
  // carry on after a failure, so it is put back in any case; release() below needs the device
  // again.
  d3d8SystemPtr->device = nullptr;
  EXPECT_EQ(d3d8SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_CW), 0);
  EXPECT_EQ(d3d8SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_ADD), 0);
  EXPECT_EQ(d3d8SetTexture(2, a), 0);
  EXPECT_EQ(d3d8SetStreamSource(0, vb, 12), 0);
  EXPECT_EQ(d3d8SetVertexShader(GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE), 0);
  EXPECT_EQ(d3d8SetIndices(ib, 0), 0);
  d3d8SystemPtr->device = open;
  // Stages past the cache, and NaN fog values (unequal to themselves), are
  // sent every time.
  device()->ResetCounters();
  d3d8SetTextureStageState(D3D8_CACHE_STAGES, GFX8_TSS_COLOROP, GFX8_TOP_ADD);
  d3d8SetTextureStageState(D3D8_CACHE_STAGES, GFX8_TSS_COLOROP, GFX8_TOP_ADD);
  EXPECT_EQ(calls(GFX8_CALL_SETTEXTURESTAGESTATE), 2u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  d3d8SetRenderStateF(GFX8_RS_FOGSTART, nan);
  d3d8SetRenderStateF(GFX8_RS_FOGSTART, nan);
  EXPECT_EQ(sets(GFX8_RS_FOGSTART), 2u);
  // Gives back the resources of the last case, which no further make() would release.
  release();
}

// A request of a filter state, even of the value the device has, means the
// filters were set otherwise than from the options: a switch back after a
// draw is then sent at once rather than held.
TEST_F(StateTest, ARepeatedFilterStateStillForgetsHowTheFiltersWereSet) {
  // A reference into the current mode, so each assignment below is what the options hook reads
  // next.
  uint32_t& flags = d3d8SystemPtr->curMode->mode.curFlags;
  // Clears just the linear option and keeps the other flags, so the two settings differ in nothing
  // else.
  const uint32_t plain = flags & ~RHW_OPT_LINEAR;
  // The first pass is the control, where the switch back is held until a draw. The second adds the
  // repeated request and expects the switch at once.
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "repeated" : "untouched");
    flags = plain;
    ASSERT_EQ(_d3d8TexOptionsHook(1), 1);
    flags = plain | RHW_OPT_LINEAR;
    ASSERT_EQ(_d3d8TexOptionsHook(1), 1);
    ASSERT_EQ(stageState(0, GFX8_TSS_MAGFILTER), uint32_t(GFX8_TEXF_LINEAR));
    // Counts as a draw made with the linear filter. The switch back that follows is the one that
    // may be held.
    d3d8BeforeDraw();
    // The device already has the linear filter, so this changes no value. Its effect is that the
    // driver no longer takes the filters as set by the options.
    if (repeat) d3d8SetTextureStageState(0, GFX8_TSS_MAGFILTER, GFX8_TEXF_LINEAR);
    flags = plain;
    ASSERT_EQ(_d3d8TexOptionsHook(1), 1);
    // Held: the device keeps the linear filter until the next draw.
    EXPECT_EQ(stageState(0, GFX8_TSS_MAGFILTER), uint32_t(repeat ? GFX8_TEXF_POINT : GFX8_TEXF_LINEAR));
    // The next draw sends what was held, so both passes end with the point filter: holding delays
    // a switch but never loses it.
    d3d8BeforeDraw();
    EXPECT_EQ(stageState(0, GFX8_TSS_MAGFILTER), uint32_t(GFX8_TEXF_POINT));
  }
}

TEST_F(StateTest, ANewDeviceStartsWithAnUnknownCache) {
  // Leaves the cache with values of the old device. If they outlived the close, the set-up of the
  // new device would skip depth writes as already on.
  d3d8SetDepthWrite(1);
  d3d8SetRenderState(GFX8_RS_AMBIENT, 0xFF404040u);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0), 1);
  // The old device had depth writes on: the new one hears of it all the same.
  EXPECT_EQ(sets(GFX8_RS_ZWRITEENABLE), 1u);
  // The set-up does not send the ambient colour, so after reopening its entry must be unknown
  // rather than hold the old device's value.
  EXPECT_EQ(d3d8GetCachedRenderState(GFX8_RS_AMBIENT), D3D8_CACHE_UNKNOWN);
  d3d8SetRenderState(GFX8_RS_AMBIENT, 0xFF404040u);
  EXPECT_EQ(sets(GFX8_RS_AMBIENT), 1u);
  d3d8SetDepthWrite(0);
  d3d8SetDepthWrite(1);
  // One from the set-up of the new device, one for off and one for on again.
  EXPECT_EQ(sets(GFX8_RS_ZWRITEENABLE), 3u);
}

TEST_F(StateTest, InitialStatesOfANewDevice) {
  // Again on the open device, to see what the set-up itself sends.
  device()->ResetCounters();
  d3d8InitRenderStates();
  // Float states travel as their bit patterns, so the fog distances are compared as such: 0.5 is
  // 0x3F000000 and 1.0 is 0x3F800000.
  const std::pair<uint32_t, uint32_t> expected[] = {
      {GFX8_RS_ZENABLE, GFX8_ZB_TRUE},
      {GFX8_RS_ZWRITEENABLE, 1},
      {GFX8_RS_ZFUNC, GFX8_CMP_LESSEQUAL},
      {GFX8_RS_SHADEMODE, GFX8_SHADE_GOURAUD},
      {GFX8_RS_ALPHAREF, 0},
      {GFX8_RS_ALPHATESTENABLE, 0},
      {GFX8_RS_ALPHAFUNC, GFX8_CMP_ALWAYS},
      {GFX8_RS_DITHERENABLE, 0},
      {GFX8_RS_FOGENABLE, 0},
      {GFX8_RS_FOGSTART, gfx8FloatBits(0.5f)},
      {GFX8_RS_FOGEND, gfx8FloatBits(1.0f)},
      {GFX8_RS_FOGCOLOR, 0xFFB5B5FFu},
      {GFX8_RS_CULLMODE, GFX8_CULL_NONE},
      {GFX8_RS_FILLMODE, GFX8_FILL_SOLID},
      {GFX8_RS_EDGEANTIALIAS, 0},
      {GFX8_RS_MULTISAMPLEANTIALIAS, 0},
      {GFX8_RS_LIGHTING, 0},
      {GFX8_RS_SPECULARENABLE, 0},
      {GFX8_RS_NORMALIZENORMALS, 0},
      {GFX8_RS_LOCALVIEWER, 0},
  };
  // Reads the device and not the cache, because a state sent directly, such as the fill mode, is
  // unknown to the cache although the device has it.
  for (const auto& [state, value] : expected) EXPECT_EQ(renderState(state), value) << "state " << state;
  // Culling and lighting went once directly and once through the cache; the
  // fill mode only directly, so the cache does not know it.
  EXPECT_EQ(sets(GFX8_RS_CULLMODE), 2u);
  EXPECT_EQ(sets(GFX8_RS_LIGHTING), 2u);
  EXPECT_EQ(sets(GFX8_RS_ZENABLE), 1u);
  EXPECT_EQ(sets(GFX8_RS_FILLMODE), 1u);
  EXPECT_EQ(d3d8GetCachedRenderState(GFX8_RS_FILLMODE), D3D8_CACHE_UNKNOWN);
  EXPECT_EQ(d3d8GetCachedRenderState(GFX8_RS_LIGHTING), 0u);
  EXPECT_EQ(d3d8StateCache.fvf, D3D8_FVF_NONE);
  // The set-up ran inside a scene of its own, which is over.
  EXPECT_EQ(calls(GFX8_CALL_BEGINSCENE), calls(GFX8_CALL_ENDSCENE));
}

// ---- Blend modes ----------------------------------------------------------------

struct BlendCase {
  int32_t mode;
  uint32_t srcCapsOff, destCapsOff;  // blend caps the adapter lacks
  uint32_t enable, src, dest;        // src/dest 99: left as they were
};

// Each row becomes a test of its own with a freshly opened driver.
class BlendModeTest : public StateTest, public ::testing::WithParamInterface<BlendCase> {};

// Marks a factor in a table row that the call must leave alone. It is never sent; the test
// replaces it with the factor it set beforehand.
constexpr uint32_t KEPT = 99;
// The capability mask has one bit for each blend factor, at the position of the factor's value: a
// factor of value 3 is bit 8.
constexpr uint32_t bit(uint32_t blend) { return 1u << blend; }

// The capabilities are cut down first, because the blend mode is chosen by what the adapter
// offers. Both factors start at values that no row expects as a result, so a factor left alone can
// be told from one that was set.
TEST_P(BlendModeTest, ModeGivesEnableAndFactors) {
  const BlendCase& c = GetParam();
  d3d8SystemPtr->curCaps->srcBlendCaps &= ~c.srcCapsOff;
  d3d8SystemPtr->curCaps->destBlendCaps &= ~c.destCapsOff;
  d3d8SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_INVDESTCOLOR);
  d3d8SetRenderState(GFX8_RS_DESTBLEND, GFX8_BLEND_DESTALPHA);
  d3d8SetBlendMode(c.mode);
  EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), c.enable);
  EXPECT_EQ(renderState(GFX8_RS_SRCBLEND), c.src == KEPT ? uint32_t(GFX8_BLEND_INVDESTCOLOR) : c.src);
  EXPECT_EQ(renderState(GFX8_RS_DESTBLEND), c.dest == KEPT ? uint32_t(GFX8_BLEND_DESTALPHA) : c.dest);
}

// Multiply falls back from zero/source colour to destination colour/zero when either factor is
// lacking. Both give the same product: 0.5 over 0.4 is 0.2 either way. With neither pair
// available, blending is switched on and the factors stay. Additive alpha without a destination
// factor of one falls back to the ordinary alpha pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendModeTest,
    ::testing::Values(
        BlendCase{D3D8_BLEND_OFF, 0, 0, 0, KEPT, KEPT},
        BlendCase{D3D8_BLEND_MULTIPLY, 0, 0, 1, GFX8_BLEND_ZERO, GFX8_BLEND_SRCCOLOR},
        BlendCase{D3D8_BLEND_MULTIPLY, bit(GFX8_BLEND_ZERO), 0, 1, GFX8_BLEND_DESTCOLOR, GFX8_BLEND_ZERO},
        BlendCase{D3D8_BLEND_MULTIPLY, 0, bit(GFX8_BLEND_SRCCOLOR), 1, GFX8_BLEND_DESTCOLOR, GFX8_BLEND_ZERO},
        BlendCase{D3D8_BLEND_MULTIPLY, bit(GFX8_BLEND_ZERO) | bit(GFX8_BLEND_DESTCOLOR), 0, 1, KEPT, KEPT},
        BlendCase{D3D8_BLEND_ALPHA, 0, 0, 1, GFX8_BLEND_SRCALPHA, GFX8_BLEND_INVSRCALPHA},
        BlendCase{D3D8_BLEND_ADDALPHA, 0, 0, 1, GFX8_BLEND_SRCALPHA, GFX8_BLEND_ONE},
        BlendCase{D3D8_BLEND_ADDALPHA, 0, bit(GFX8_BLEND_ONE), 1, GFX8_BLEND_SRCALPHA, GFX8_BLEND_INVSRCALPHA},
        BlendCase{D3D8_BLEND_DARKEN, 0, 0, 1, GFX8_BLEND_ZERO, GFX8_BLEND_INVSRCCOLOR},
        BlendCase{D3D8_BLEND_MULTIPLY2X, 0, 0, 1, GFX8_BLEND_DESTCOLOR, GFX8_BLEND_SRCCOLOR},
        BlendCase{D3D8_BLEND_ADD, 0, 0, 1, GFX8_BLEND_ONE, GFX8_BLEND_ONE}));

// A row gives the material flags and the blend states they lead to. In the row with RENDM_BLEND
// alone, enable serves only to choose the starting value, since that flag must leave the state
// alone.
struct MaterialBlendCase {
  uint32_t flags;
  uint32_t enable, src, dest;  // src/dest 99: left as they were
};

class MaterialBlendTest : public StateTest, public ::testing::WithParamInterface<MaterialBlendCase> {};

TEST_P(MaterialBlendTest, FlagsGiveTheBlendMode) {
  const MaterialBlendCase& c = GetParam();
  // Starts from the opposite of what the row names, so the switch has to be made by the call. For
  // RENDM_BLEND alone that means 0 before and still 0 after.
  d3d8SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1 - c.enable);
  d3d8SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_INVDESTCOLOR);
  d3d8SetRenderState(GFX8_RS_DESTBLEND, GFX8_BLEND_DESTALPHA);
  d3d8SetMaterialBlend(c.flags);
  EXPECT_EQ(renderState(GFX8_RS_SRCBLEND), c.src == KEPT ? uint32_t(GFX8_BLEND_INVDESTCOLOR) : c.src);
  EXPECT_EQ(renderState(GFX8_RS_DESTBLEND), c.dest == KEPT ? uint32_t(GFX8_BLEND_DESTALPHA) : c.dest);
  if (c.flags == RENDM_BLEND) {
    // 0x1 alone leaves blending as it was.
    EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), 1 - c.enable);
  } else {
    EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), c.enable);
  }
}

// Without RENDM_BLEND the other flags have no effect and blending is off. Where several are set,
// alpha wins over add and darken, and add and darken each win over multiply. The multiply flag
// uses the doubling pair, destination colour with source colour: 0.5 over 0.4 gives 0.2 + 0.2 =
// 0.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialBlendTest,
    ::testing::Values(
        MaterialBlendCase{0, 0, KEPT, KEPT}, MaterialBlendCase{RENDM_ALPHA | RENDM_ADD, 0, KEPT, KEPT},
        MaterialBlendCase{RENDM_BLEND, 1, KEPT, KEPT},
        MaterialBlendCase{RENDM_BLEND | RENDM_ALPHA, 1, GFX8_BLEND_SRCALPHA, GFX8_BLEND_INVSRCALPHA},
        MaterialBlendCase{RENDM_BLEND | RENDM_ALPHA | RENDM_ADD | RENDM_DARKEN, 1, GFX8_BLEND_SRCALPHA,
                          GFX8_BLEND_INVSRCALPHA},
        MaterialBlendCase{RENDM_BLEND | RENDM_ADD, 1, GFX8_BLEND_SRCALPHA, GFX8_BLEND_ONE},
        MaterialBlendCase{RENDM_BLEND | RENDM_ADD | RENDM_MULTIPLY, 1, GFX8_BLEND_SRCALPHA, GFX8_BLEND_ONE},
        MaterialBlendCase{RENDM_BLEND | RENDM_DARKEN, 1, GFX8_BLEND_ZERO, GFX8_BLEND_INVSRCCOLOR},
        MaterialBlendCase{RENDM_BLEND | RENDM_DARKEN | RENDM_MULTIPLY, 1, GFX8_BLEND_ZERO, GFX8_BLEND_INVSRCCOLOR},
        MaterialBlendCase{RENDM_BLEND | RENDM_MULTIPLY, 1, GFX8_BLEND_DESTCOLOR, GFX8_BLEND_SRCCOLOR}));

// ---- Stage set-ups ----------------------------------------------------------------

struct StageValue {
  // One state the device must hold after the set-up. States that a case does not list are not
  // checked.
  uint32_t stage, type, value;
};

// The inputs that decide a stage set-up, with its result: material flags, multi-texture switch,
// number of usable stages and mode options.
struct StagesCase {
  const char* name;
  uint32_t flags;
  int32_t multiTexture;
  int32_t stageCount;  // 0: the adapter's maximum
  // Option bits that the test adds to the window request, such as the one that allows light maps.
  uint32_t modeFlags;
  std::vector<StageValue> expected;
};

// Makes googletest show the case by name instead of dumping its bytes. It is found through the
// argument's type, so it has to stay in the same namespace as StagesCase.
void PrintTo(const StagesCase& c, std::ostream* os) { *os << c.name; }

// The rows show which set-ups need a second usable stage. Light map, detail and environment fall
// back to the plain stage 0 without one, while the forced light map and the second-texture flags
// use stage 1 even with multi-texture off. Detail takes the next free stage, 1 alone or 2 after a
// light map, and reads coordinate set 2 in both.
class StagesTest : public StateTest, public ::testing::WithParamInterface<StagesCase> {};

// Short names that let each table entry below read as stage, state and value on one line.
constexpr uint32_t TEX = GFX8_TA_TEXTURE, DIF = GFX8_TA_DIFFUSE, CUR = GFX8_TA_CURRENT, TFA = GFX8_TA_TFACTOR;
constexpr uint32_t COP = GFX8_TSS_COLOROP, CA1 = GFX8_TSS_COLORARG1, CA2 = GFX8_TSS_COLORARG2;
constexpr uint32_t AOP = GFX8_TSS_ALPHAOP, AA1 = GFX8_TSS_ALPHAARG1, AA2 = GFX8_TSS_ALPHAARG2;
constexpr uint32_t TCI = GFX8_TSS_TEXCOORDINDEX;
constexpr uint32_t DISABLE = GFX8_TOP_DISABLE, SEL1 = GFX8_TOP_SELECTARG1, MOD = GFX8_TOP_MODULATE;

TEST_P(StagesTest, FlagsGiveTheStageSetUp) {
  const StagesCase& c = GetParam();
  setModeFlags(RHW_REQ_WINDOW | c.modeFlags);
  d3d8SetMultiTexture(c.multiTexture);
  // Has to follow d3d8SetMultiTexture, which sets the stage count itself and would overwrite a
  // count given earlier.
  if (c.stageCount) d3d8SetStageCount(c.stageCount);
  // Stages 1-3 start busy, so that what the set-up leaves alone shows.
  for (uint32_t s = 1; s < 4; ++s) d3d8SetStageColour(s, GFX8_TOP_SUBTRACT, TEX, TEX);
  // The mode options, the multi-texture switch and the stage count are all in place by now, as the
  // set-up depends on them.
  d3d8SetMaterialStages(c.flags);
  for (const StageValue& v : c.expected)
    EXPECT_EQ(stageState(v.stage, v.type), v.value) << "stage " << v.stage << " state " << v.type;
}

// The light-map set-up turns stage 1 off and on again: repeated with nothing
// changed between, it sends nothing; after any stage change, a new mode or a
// reset cache it is made whole again.
TEST_F(StateTest, ARepeatedStageSetUpReachesTheDeviceOnlyAfterAChange) {
  // The light map needs both this option and multi-texture; with either missing, stage 1 would
  // stay off and the test would show nothing.
  setModeFlags(RHW_REQ_WINDOW | RHW_OPT_LIGHTMAPS);
  d3d8SetMultiTexture(1);
  d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
  ASSERT_EQ(stageState(1, COP), MOD);
  device()->ResetCounters();
  d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
  // Zero calls means the whole set-up was skipped. Filtering single states would not be enough,
  // since turning stage 1 off and on are two real changes.
  EXPECT_EQ(calls(GFX8_CALL_SETTEXTURESTAGESTATE), 0u);

  d3d8SetStageColour(1, GFX8_TOP_SUBTRACT, TEX, TEX);
  d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
  EXPECT_EQ(stageState(1, COP), MOD);
  // The disturbance set this argument to the texture, so finding the current colour here shows
  // that the arguments were made again along with the operation.
  EXPECT_EQ(stageState(1, CA2), CUR);

  setModeFlags(RHW_REQ_WINDOW);  // light maps off: stage 1 stays off
  d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
  EXPECT_EQ(stageState(1, COP), DISABLE);

  d3d8ResetStateCache();
  device()->ResetCounters();
  d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
  // The device already holds the right states, but the cache no longer knows it, so they are sent
  // again. How many calls that takes is left open.
  EXPECT_GT(calls(GFX8_CALL_SETTEXTURESTAGESTATE), 0u);
  EXPECT_EQ(stageState(1, COP), DISABLE);
  EXPECT_EQ(stageState(0, COP), MOD);
}

// Filters, addressing and the filter options are no part of a stage set-up
// (the fonts switch the linear filter around every text): after any of them
// the light-map set-up again sends nothing, where a rerun would switch
// stage 1 off and on.
TEST_F(StateTest, FiltersAddressingAndFilterOptionsLeaveAStageSetUpStanding) {
  // Changes that touch filters or addressing but not the way stages combine colours. The last row
  // only alters the option bits and calls no setter.
  const struct {
    const char* name;
    std::function<void()> change;
  } kChanges[] = {
      {"filters", [] { d3d8SetTextureFilters(1, 1, 1, 0); }},
      {"addressing", [] { d3d8SetTextureStageState(0, GFX8_TSS_ADDRESSU, GFX8_TADDRESS_CLAMP); }},
      {"linearOption", [this] { setModeFlags(RHW_REQ_WINDOW | RHW_OPT_LIGHTMAPS | RHW_OPT_LINEAR); }},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.name);
    // Forgets the set-up of the previous row, so that each row starts from one made whole.
    d3d8ResetStateCache();
    setModeFlags(RHW_REQ_WINDOW | RHW_OPT_LIGHTMAPS);
    d3d8SetMultiTexture(1);
    d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
    c.change();
    // The change itself may send stage states, which are not what is being counted.
    device()->ResetCounters();
    d3d8SetMaterialStages(D3D8_MAT_LIGHTMAP);
    EXPECT_EQ(calls(GFX8_CALL_SETTEXTURESTAGESTATE), 0u);
    EXPECT_EQ(stageState(1, COP), MOD);
  }
}

// The common first stage: texture times vertex colour, for colour and alpha alike, with coordinate
// set 0. Most textured cases add their further stages to it.
const std::vector<StageValue> kPlainStage0 = {{0, COP, MOD}, {0, CA1, TEX}, {0, CA2, DIF}, {0, AOP, MOD},
                                              {0, AA1, TEX}, {0, AA2, DIF}, {0, TCI, 0}};

// Takes the first list by value and appends to that copy, so the shared kPlainStage0 stays as it
// is.
std::vector<StageValue> with(std::vector<StageValue> a, const std::vector<StageValue>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, StagesTest,
    ::testing::Values(
        StagesCase{"untextured", D3D8_MAT_NOTEXTURE, 0, 0, 0,
                   {{0, COP, SEL1}, {0, CA1, DIF}, {0, AOP, SEL1}, {0, AA1, DIF}, {1, COP, DISABLE},
                    {1, AOP, DISABLE}, {2, COP, DISABLE}, {2, AOP, DISABLE}}},
        StagesCase{"untexturedFactor", D3D8_MAT_NOTEXTURE | RENDM_FACTOR_COLOR, 0, 0, 0,
                   {{0, COP, SEL1}, {0, CA1, TFA}, {0, AOP, SEL1}, {0, AA1, TFA}, {1, COP, DISABLE}}},
        StagesCase{"bump", D3D8_MAT_BUMP, 1, 0, 0,
                   {{0, COP, GFX8_TOP_DOTPRODUCT3}, {0, CA1, TEX}, {0, CA2, TFA}, {0, TCI, 0}, {0, AOP, DISABLE},
                    {0, AA1, TEX}, {0, AA2, DIF}, {1, COP, GFX8_TOP_ADDSIGNED}, {1, CA1, TEX}, {1, CA2, CUR},
                    {1, TCI, 0}, {1, AOP, DISABLE}, {2, COP, DISABLE}}},
        StagesCase{"multiplyColour", RENDM_MULTIPLY, 1, 0, 0,
                   {{0, COP, GFX8_TOP_MODULATEALPHA_ADDCOLOR}, {0, CA1, DIF}, {0, CA2, TEX}, {0, AOP, SEL1},
                    {0, AA1, DIF}, {1, COP, DISABLE}, {1, AOP, DISABLE}}},
        StagesCase{"textured", 0, 1, 0, 0, with(kPlainStage0, {{1, COP, DISABLE}, {1, AOP, DISABLE}})},
        StagesCase{"textureOnly", D3D8_MAT_TEXONLY, 0, 0, 0,
                   {{0, COP, SEL1}, {0, CA1, TEX}, {0, AOP, SEL1}, {0, AA1, TEX}, {1, COP, DISABLE}}},
        StagesCase{"textureFactor", RENDM_FACTOR_COLOR, 0, 0, 0,
                   {{0, COP, MOD}, {0, CA1, TEX}, {0, CA2, TFA}, {0, AOP, MOD}, {0, AA2, TFA}}},
        StagesCase{"lightMap", D3D8_MAT_LIGHTMAP, 1, 0, RHW_OPT_LIGHTMAPS,
                   with(kPlainStage0, {{1, COP, MOD}, {1, CA1, TEX}, {1, CA2, CUR}, {1, TCI, 1},
                                       {1, AOP, DISABLE}, {2, COP, DISABLE}})},
        StagesCase{"lightMapsOff", D3D8_MAT_LIGHTMAP, 1, 0, 0, with(kPlainStage0, {{1, COP, DISABLE}})},
        StagesCase{"lightMapSingleStage", D3D8_MAT_LIGHTMAP, 0, 0, RHW_OPT_LIGHTMAPS,
                   with(kPlainStage0, {{1, COP, DISABLE}})},
        StagesCase{"forcedLightMap", D3D8_MAT_FORCELIGHTMAP, 0, 0, 0,
                   with(kPlainStage0, {{1, COP, MOD}, {1, CA1, TEX}, {1, CA2, CUR}, {1, TCI, 1}})},
        StagesCase{"detail", D3D8_MAT_DETAIL, 1, 0, 0,
                   with(kPlainStage0, {{1, COP, GFX8_TOP_ADD}, {1, CA1, TEX}, {1, CA2, CUR}, {1, AOP, DISABLE},
                                       {1, TCI, 2}, {2, COP, DISABLE}})},
        StagesCase{"detailAfterLightMap", D3D8_MAT_DETAIL | D3D8_MAT_FORCELIGHTMAP, 1, 0, 0,
                   with(kPlainStage0, {{1, COP, MOD}, {1, TCI, 1}, {2, COP, GFX8_TOP_ADD}, {2, CA1, TEX},
                                       {2, CA2, CUR}, {2, AOP, DISABLE}, {2, TCI, 2}, {3, COP, DISABLE}})},
        StagesCase{"detailSingleStage", D3D8_MAT_DETAIL, 0, 0, 0,
                   with(kPlainStage0, {{1, COP, DISABLE}, {1, AOP, DISABLE}, {2, COP, DISABLE}})},
        StagesCase{"detailOneUsableStage", D3D8_MAT_DETAIL, 1, 1, 0, with(kPlainStage0, {{1, COP, DISABLE}})},
        StagesCase{"environment", D3D8_MAT_ENVMAP, 1, 0, 0,
                   with(kPlainStage0, {{1, COP, GFX8_TOP_MODULATEALPHA_ADDCOLOR}, {1, CA1, CUR}, {1, CA2, TEX},
                                       {1, AOP, DISABLE}})},
        StagesCase{"environmentSingleStage", D3D8_MAT_ENVMAP, 0, 0, 0, with(kPlainStage0, {{1, COP, DISABLE}})},
        StagesCase{"secondMultiplies", D3D8_MAT_SECONDMUL, 0, 0, 0,
                   with(kPlainStage0, {{1, TCI, 1}, {1, COP, MOD}, {1, CA1, TEX}, {1, CA2, CUR}, {1, AOP, MOD},
                                       {1, AA1, TEX}, {1, AA2, CUR}})},
        StagesCase{"secondAdds", D3D8_MAT_SECONDADD, 0, 0, 0,
                   with(kPlainStage0, {{1, COP, GFX8_TOP_ADD}, {1, CA1, TEX}, {1, CA2, CUR}, {1, AOP, DISABLE}})},
        StagesCase{"secondMultipliesBeforeAdds", D3D8_MAT_SECONDMUL | D3D8_MAT_SECONDADD, 0, 0, 0,
                   with(kPlainStage0, {{1, COP, MOD}, {1, AOP, MOD}})}),
    [](const ::testing::TestParamInfo<StagesCase>& p) { return std::string(p.param.name); });
// clang-format on

// ---- Filters and hooks ---------------------------------------------------------------

struct FilterCase {
  const char* name;
  // Filter capability bits to take from the adapter before the filters are chosen.
  uint32_t capsOff;
  // The first four are the arguments of d3d8SetTextureFilters in their order; the last is set
  // beforehand through d3d8SetMultiTexture.
  int32_t linear, mipmaps, mipFilter, anisotropic, multiTexture;
  uint32_t mag0, min0, mip0;
  uint32_t mag1, min1, mip1;  // 99: stage 1 untouched
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// The rows fix how the options combine. Anisotropy counts only with the linear option, and a
// missing capability lowers just the filter it belongs to. Filtering between levels needs mipmaps
// but not the linear option. On stage 1, mipmaps alone already give a linear filter between
// levels, where stage 0 uses the point filter.
class FilterTest : public StateTest, public ::testing::WithParamInterface<FilterCase> {};

constexpr uint32_t P = GFX8_TEXF_POINT, L = GFX8_TEXF_LINEAR, A = GFX8_TEXF_ANISOTROPIC, N = GFX8_TEXF_NONE;

TEST_P(FilterTest, OptionsAndCapsChooseTheFilters) {
  const FilterCase& c = GetParam();
  d3d8SystemPtr->curCaps->textureFilterCaps &= ~c.capsOff;
  d3d8SetMultiTexture(c.multiTexture);
  // Puts a marker on stage 1 that no row expects as a filter, so an untouched stage shows. A 99 in
  // the row is checked as this 77.
  for (uint32_t t : {GFX8_TSS_MAGFILTER, GFX8_TSS_MINFILTER, GFX8_TSS_MIPFILTER})
    d3d8SetTextureStageState(1, t, 77);
  d3d8SetTextureFilters(c.linear, c.mipmaps, c.mipFilter, c.anisotropic);
  EXPECT_EQ(stageState(0, GFX8_TSS_MAGFILTER), c.mag0);
  EXPECT_EQ(stageState(0, GFX8_TSS_MINFILTER), c.min0);
  EXPECT_EQ(stageState(0, GFX8_TSS_MIPFILTER), c.mip0);
  // The bias is the same in every case, even with mipmaps off. As a float state it is compared by
  // its bits, 0xBF800000 for -1.0.
  EXPECT_EQ(stageState(0, GFX8_TSS_MIPMAPLODBIAS), gfx8FloatBits(-1.0f));
  EXPECT_EQ(stageState(1, GFX8_TSS_MAGFILTER), c.mag1 == 99 ? 77u : c.mag1);
  EXPECT_EQ(stageState(1, GFX8_TSS_MINFILTER), c.min1 == 99 ? 77u : c.min1);
  EXPECT_EQ(stageState(1, GFX8_TSS_MIPFILTER), c.mip1 == 99 ? 77u : c.mip1);
  // Without multi-texture stage 1 is left alone, so there is no bias to expect there.
  if (c.multiTexture) {
    EXPECT_EQ(stageState(1, GFX8_TSS_MIPMAPLODBIAS), gfx8FloatBits(-1.0f));
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTest,
    ::testing::Values(
        FilterCase{"allOff", 0, 0, 0, 0, 0, 0, P, P, N, 99, 99, 99},
        FilterCase{"linearMipmaps", 0, 1, 1, 0, 0, 0, L, L, P, 99, 99, 99},
        FilterCase{"linearMipFilter", 0, 1, 1, 1, 0, 0, L, L, L, 99, 99, 99},
        FilterCase{"anisotropic", 0, 1, 0, 0, 1, 0, A, A, N, 99, 99, 99},
        FilterCase{"anisotropicMagnificationOnly", GFX8_FILTERCAPS_MINANISOTROPIC, 1, 0, 0, 1, 0, A, L, N, 99, 99,
                   99},
        FilterCase{"noLinearCaps", GFX8_FILTERCAPS_MAGLINEAR | GFX8_FILTERCAPS_MINLINEAR, 1, 0, 0, 0, 0, P, P, N,
                   99, 99, 99},
        FilterCase{"noMipLinearCap", GFX8_FILTERCAPS_MIPLINEAR, 1, 1, 1, 0, 0, L, L, P, 99, 99, 99},
        FilterCase{"anisotropyWithoutLinearOption", 0, 0, 1, 1, 1, 0, P, P, L, 99, 99, 99},
        FilterCase{"secondStageFiltersBetweenLevels", 0, 1, 1, 0, 0, 1, L, L, P, L, L, L},
        FilterCase{"secondStageWithoutMipmaps", 0, 1, 0, 1, 1, 1, A, A, N, A, A, N}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST_F(StateTest, TextureOptionsHookReadsTheModesOptions) {
  // The filters follow from these option bits and not from the hook's argument: it is called with
  // 0 here and with 1 below, and works alike.
  setModeFlags(RHW_REQ_WINDOW | RHW_OPT_LINEAR | RHW_OPT_MIPMAPS | RHW_OPT_MIPFILTER);
  EXPECT_EQ(_d3d8TexOptionsHook(0), 1);
  EXPECT_EQ(stageState(0, GFX8_TSS_MAGFILTER), L);
  EXPECT_EQ(stageState(0, GFX8_TSS_MIPFILTER), L);
  // Anisotropy without the linear option gives the point filter, and without mipmaps there is no
  // filter between levels. No draw lies between the two hook calls, and the new filters are on the
  // device at once, without d3d8BeforeDraw.
  setModeFlags(RHW_REQ_WINDOW | RHW_OPT_ANISOTROPY);
  EXPECT_EQ(_d3d8TexOptionsHook(1), 1);
  EXPECT_EQ(stageState(0, GFX8_TSS_MAGFILTER), P);
  EXPECT_EQ(stageState(0, GFX8_TSS_MIPFILTER), N);
}

TEST_F(StateTest, DepthAndMultiTextureHooks) {
  EXPECT_EQ(d3d8SetDepthTest(0), 1);
  // Switching the test off shows as a comparison that every pixel passes.
  EXPECT_EQ(renderState(GFX8_RS_ZFUNC), uint32_t(GFX8_CMP_ALWAYS));
  EXPECT_EQ(d3d8SetDepthTest(1), 1);
  EXPECT_EQ(renderState(GFX8_RS_ZFUNC), uint32_t(GFX8_CMP_LESSEQUAL));
  EXPECT_EQ(d3d8SetDepthWrite(0), 1);
  EXPECT_EQ(renderState(GFX8_RS_ZWRITEENABLE), 0u);
  EXPECT_EQ(d3d8SetMultiTexture(1), 1);
  EXPECT_EQ(d3d8SystemPtr->multiTexture, 1);
  // Multi-texture opens all the stages the adapter can use at once; switching it off below leaves
  // one.
  EXPECT_EQ(d3d8SystemPtr->stages, int32_t(d3d8SystemPtr->curAdapter->maxSimultaneousTextures));
  EXPECT_EQ(d3d8SetMultiTexture(0), 1);
  EXPECT_EQ(d3d8SystemPtr->stages, 1);
  // The count is taken as given although multi-texture is off, so the last of the two calls
  // decides.
  EXPECT_EQ(d3d8SetStageCount(3), 1);
  EXPECT_EQ(d3d8SystemPtr->stages, 3);
  // The driver record carries them.
  EXPECT_EQ(adapter->drv.hookDepthTest, d3d8SetDepthTest);
  EXPECT_EQ(adapter->drv.hookDepthWrite, d3d8SetDepthWrite);
  EXPECT_EQ(adapter->drv.hookMultiTex, d3d8SetMultiTexture);
  EXPECT_EQ(adapter->drv.hookTexOptions, _d3d8TexOptionsHook);
  EXPECT_EQ(adapter->drv.hookStageCount, d3d8SetStageCount);
}

// ---- Materials ----------------------------------------------------------------------

std::vector<txmTEXTURE*> bound, addressed;
// Keeps the textures in the order they are bound, which the tests compare as well. The lists are
// at namespace scope because a plain function has no object to keep them in.
int recordBind(txmTEXTURE* t) {
  bound.push_back(t);
  return 1;
}
int recordAddress(txmTEXTURE* t) {
  addressed.push_back(t);
  return 1;
}

// Runs whole materials through d3d8SetMaterial while recording hooks take the place of real
// texture binding. The textures are bare records, so what is tested is which of them are chosen
// and in what order.
class MaterialTest : public StateTest {
 protected:
  // The lists outlive a single test and have to be emptied here. All three textures are marked as
  // being in video memory, because one without that flag is not bound.
  void SetUp() override {
    StateTest::SetUp();
    bound.clear();
    addressed.clear();
    txmSetDriverHooks(recordBind, recordAddress);
    base.flags = lightMap.flags = environment.flags = TXM_SF_IN_VIDEO;
  }
  // The hooks are global, so they are taken out before the driver is torn down and do not reach
  // later tests.
  void TearDown() override {
    txmSetDriverHooks(nullptr, nullptr);
    StateTest::TearDown();
  }
  // Builds a zeroed material whose textures and roles run in parallel. The environment texture is
  // always filled in, so whether it gets bound depends on flags and options alone. The list must
  // not be longer than the material's arrays, since the copy does not check. The material points
  // at the fixture's own textures and is valid only as long as the test.
  rendMATERIAL material(uint32_t flags, std::vector<std::pair<txmTEXTURE*, int32_t>> textures) {
    rendMATERIAL m{};
    m.flags = flags;
    m.factor = 0x80FF0000u;
    m.textureCount = int32_t(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
      m.textures[i] = textures[i].first;
      m.roles[i] = textures[i].second;
    }
    m.envTexture = &environment;
    return m;
  }
  txmTEXTURE base{}, lightMap{}, environment{};
};

TEST_F(MaterialTest, UntexturedMaterialTakesItsBlendAndTheVertexColour) {
  // A value unlike the material's own 0x80FF0000, so that finding it unchanged below proves the
  // factor was not loaded.
  d3d8SetRenderState(GFX8_RS_TEXTUREFACTOR, 0x11111111u);
  rendMATERIAL m = material(RENDM_BLEND | RENDM_ALPHA | RENDM_FACTOR_COLOR, {});
  EXPECT_EQ(d3d8SetMaterial(&m), 1);
  EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(renderState(GFX8_RS_SRCBLEND), uint32_t(GFX8_BLEND_SRCALPHA));
  // The vertex colour is used although the material asks for the factor: without textures that
  // flag does not reach the stage set-up.
  EXPECT_EQ(stageState(0, GFX8_TSS_COLORARG1), DIF);
  EXPECT_EQ(renderState(GFX8_RS_TEXTUREFACTOR), 0x11111111u);
  EXPECT_TRUE(bound.empty());
}

TEST_F(MaterialTest, TexturedMaterialBindsItsBaseInVideoMemoryAndLoadsTheFactor) {
  rendMATERIAL m = material(RENDM_FACTOR_COLOR, {{&base, TXM_ROLE_BASE}});
  EXPECT_EQ(d3d8SetMaterial(&m), 1);
  EXPECT_EQ(bound, std::vector<txmTEXTURE*>{&base});
  EXPECT_EQ(addressed, std::vector<txmTEXTURE*>{&base});
  EXPECT_EQ(renderState(GFX8_RS_TEXTUREFACTOR), 0x80FF0000u);
  // The factor takes the place of the vertex colour as the second argument, so it must have been
  // loaded as well.
  EXPECT_EQ(stageState(0, GFX8_TSS_COLORARG2), TFA);
  EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), 0u);

  base.flags = 0;  // not in video memory: not bound
  bound.clear();
  EXPECT_EQ(d3d8SetMaterial(&m), 1);
  EXPECT_TRUE(bound.empty());
}

TEST_F(MaterialTest, LightMapIsBoundOnlyWithMultiTextureLightMapsAndItsFlag) {
  // The flag and the texture are both there, but multi-texture and the light-map option are still
  // off, so the first call binds only the base.
  rendMATERIAL m = material(D3D8_MAT_LIGHTMAP, {{&base, TXM_ROLE_BASE}, {&lightMap, TXM_ROLE_LIGHT}});
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, std::vector<txmTEXTURE*>{&base});
  bound.clear();
  d3d8SetMultiTexture(1);
  setModeFlags(RHW_REQ_WINDOW | RHW_OPT_LIGHTMAPS);
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, (std::vector<txmTEXTURE*>{&base, &lightMap}));
  EXPECT_EQ(stageState(1, GFX8_TSS_TEXCOORDINDEX), 1u);
  // A kept role record is used as it is.
  txmROLES kept{};
  // Holds the light map alone, while the material still lists the base too. Only the light map
  // being bound shows that the record replaces the material's own list and roles.
  kept.textures[0] = &lightMap;
  m.sorted = &kept;
  bound.clear();
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, std::vector<txmTEXTURE*>{&lightMap});
}

TEST_F(MaterialTest, EnvironmentTextureIsBoundOnlyWhenEnvironmentMapsAreOn) {
  rendMATERIAL m = material(D3D8_MAT_ENVMAP, {{&base, TXM_ROLE_BASE}});
  // With multi-texture on from the start, the first call lacks nothing but the environment-map
  // option.
  d3d8SetMultiTexture(1);
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, std::vector<txmTEXTURE*>{&base});
  setModeFlags(RHW_REQ_WINDOW | RHW_OPT_ENVMAPS);
  bound.clear();
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, (std::vector<txmTEXTURE*>{&base, &environment}));
  // Not with a light map, and not with a single usable stage.
  m.flags |= D3D8_MAT_LIGHTMAP;
  bound.clear();
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, std::vector<txmTEXTURE*>{&base});
  m.flags &= ~D3D8_MAT_LIGHTMAP;
  // The light-map flag is cleared again and multi-texture is still on, so it is the stage count
  // alone that keeps the environment texture out.
  d3d8SetStageCount(1);
  bound.clear();
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound, std::vector<txmTEXTURE*>{&base});
}

}  // namespace
