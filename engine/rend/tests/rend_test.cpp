// Front end: the driver table, frame and view protocol, material and blend,
// lights and the change marks of objects, against a recording driver.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/rend/tests/rendtest.h"
#include "engine/shd/shd.h"

using namespace rendtest;

namespace {

using FrontEnd = RendFixture;

std::vector<std::string> g_particleCalls;

// Written over a vertex full of stale words, a screen vertex keeps only its
// position, colour and first coordinate set: every other word is zero.
TEST(ScreenVertex, SetsItsFiveWordsAndZeroesTheRest) {
  rendVERTEX v;
  // The 0xA5 fill makes any word the call skips differ from the zeroed reference below, and memcmp
  // catches it whichever field it belongs to.
  std::memset(&v, 0xA5, sizeof v);
  rendScreenVertex(&v, 1.5f, -2.0f, 0x80FF0000u, 0.25f, 0.75f);
  rendVERTEX want{};
  want.x = 1.5f;
  want.y = -2.0f;
  want.color = 0x80FF0000u;
  want.u = 0.25f;
  want.v = 0.75f;
  EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0);
}

// A zeroed table replaces the one the fixture installed, so no recording slot is left to reach.
// The calls must still report success and track the camera: it is &cam inside the view and null
// once the frame has ended.
TEST_F(FrontEnd, WithoutADriverFramesAndViewsRunAndDrawNothing) {
  rendDRIVER empty{};
  rendSetDriver(&empty);
  objINSTANCE* o = makeNode(r3dV{0, 0, 10});
  roots.push_back(o);
  rendVERTEX v[3]{};
  rendMATERIAL m{};
  EXPECT_EQ(rendBeginFrame(), 1);
  rendBeginView(&cam);
  EXPECT_EQ(rendGetCamera(), &cam);
  int32_t clip = 0;
  rendRenderObj(o, &clip);
  EXPECT_EQ(rendRenderPolyCompat(3, v, &m), 1);
  rendEndView();
  rendEndFrame();
  EXPECT_EQ(rendGetCamera(), nullptr);
  EXPECT_TRUE(rec().calls.empty());
}

// Slot 11, the screen queue, the world queues, the particles, slot 12, slot 10.
TEST_F(FrontEnd, EndViewRunsTheFlushesInSlotOrder) {
  // Passing true adds the world polygon slot and the second world callback, which the fixture's
  // own install leaves out; s16 and poly2 below come from them.
  installRecordingDriver(true);
  rendPARTICLEHOOKS hooks{[](r3dCamera*) { rec().calls.emplace_back("pbegin"); },
                          [] { rec().calls.emplace_back("pflush"); }};
  rendSetParticleHooks(&hooks);
  beginView();
  rendMATERIAL glass{};
  // With these flags the polygons are queued, not drawn on submission: s15, s16 and poly2 enter
  // the log only after s11, each right after an s18 for its material.
  glass.flags = RENDM_TRANSPARENT | RENDM_BLEND | RENDM_CURRENT;
  rendVERTEX sv[3]{};
  rendWVERTEX wv[3]{};
  ASSERT_EQ(rendRenderPolyCompat(3, sv, &glass), 1);
  ASSERT_EQ(rendRenderWorldPoly(3, wv, &glass), 1);
  ASSERT_EQ(rendRenderWorldPoly2(3, wv, &glass), 1);
  endView();
  const std::vector<std::string> want = {"s9",  "pbegin", "s11",   "s18",    "s15", "s18",
                                         "s16", "s18",    "poly2", "pflush", "s12", "s10"};
  EXPECT_EQ(rec().calls, want);
  // Emptied: a second view draws nothing of them.
  rec().calls.clear();
  beginView();
  endView();
  EXPECT_EQ(countCalls("s15") + countCalls("s16") + countCalls("poly2"), 0);
}

TEST_F(FrontEnd, BlendReachesTheDriverOnlyOnChange) {
  rendMATERIAL m{};
  m.flags = RENDM_BLEND | RENDM_ALPHA | 0x100;
  rendSetMaterial(&m);
  // These flags are already current through rendSetMaterial, so slot 17 must stay silent; the
  // switch to additive below must reach it exactly once.
  rendSetBlend(m.flags);
  EXPECT_EQ(countCalls("s17"), 0);
  rendSetBlend(RENDM_BLEND | RENDM_ADD);
  EXPECT_EQ(countCalls("s17"), 1);
  // Alpha replaced by additive; the other bits stay.
  EXPECT_EQ(rendGetMaterial()->flags, RENDM_BLEND | RENDM_ADD | 0x100u);
}

TEST_F(FrontEnd, SavedTableRestoresSlotsTypeAndFlags) {
  rendDRIVER saved;
  rendGetDriver(&saved);
  rendSetFlags(0x4 | REND_F_DEFERRED);
  rendSetDriverType(REND_TYPE_SPHERE);
  rendSetObjDrawCB(nullptr);
  rendSetDriver(&saved);
  // SetUp left just REND_F_CULL set. Reading through the wide mask 0xffff shows that the flags
  // added above are gone, not merely that the cull flag is back.
  EXPECT_EQ(rendTestFlags(0xffff), static_cast<uint32_t>(REND_F_CULL));
  rendGetDriver(&saved);
  EXPECT_EQ(saved.type, REND_TYPE_PRISM);
  EXPECT_NE(saved.objDraw, nullptr);
}

TEST_F(FrontEnd, ForwardingCallsReachTheirSlots) {
  rendLIGHT light{};
  rendSetLight(0, &light);
  rendEnableLight(-1, 1);
  rendSetAmbient(0xff202020u);
  rendFlush();
  rendBeginObjects();
  rendEndObjects();
  const std::vector<std::string> want = {"s22", "s23", "s24", "s19", "s25begin", "s25end"};
  EXPECT_EQ(rec().calls, want);
}

// The flags and mask go into a fresh object; the two lists are what the shader callback and the
// update slot must then have received, empty meaning no call.
struct UpdateCase {
  uint32_t flags;
  uint32_t mask;
  std::vector<int32_t> shaderCodes;
  std::vector<uint32_t> updateMasks;
};

// Shader and colour bits turn into shader codes and are taken out of the mask: REND_CHANGE_SHADERS
// | 0x4 gives the select and select-done codes, and slot 2 sees 0x4. When nothing remains, as with
// REND_CHANGE_COLOR alone, slot 2 is not called.
TEST_F(FrontEnd, UpdateObjPassesTheChangeMaskOn) {
  const UpdateCase cases[] = {
      {0, 0x11, {}, {}},  // not marked changed: no slot, the mask is cleared
      {OBJ_CHANGED, 0x11, {}, {0x11}},
      {OBJ_CHANGED, REND_CHANGE_SHADERS | 0x4, {REND_SHADER_SELECT, REND_SHADER_SELECT_DONE}, {0x4}},
      {OBJ_CHANGED, REND_CHANGE_COLOR, {REND_SHADER_COLOR}, {}},
      {OBJ_CHANGED, REND_CHANGE_COLOR | 0x1, {REND_SHADER_COLOR}, {0x1}},
  };
  for (const UpdateCase& c : cases) {
    rec() = Recorder{};
    objINSTANCE* o = objCreate();
    o->flags = c.flags;
    o->changeMask = c.mask;
    EXPECT_EQ(rendUpdateObj(o), 1);
    EXPECT_EQ(rec().shaderCodes, c.shaderCodes) << std::hex << c.mask;
    EXPECT_EQ(rec().updateMasks, c.updateMasks) << std::hex << c.mask;
    EXPECT_EQ(o->changeMask, 0u);
    EXPECT_EQ(o->flags & OBJ_CHANGED, 0u);
    objDestroy(o);
  }
}

TEST_F(FrontEnd, MarkReleaseAndShare) {
  objINSTANCE* a = objCreate();
  objINSTANCE* b = objCreate();
  objAttach(a, b);
  roots.push_back(a);
  rendObjMarkChangedTree(a, 0x8);
  EXPECT_EQ(b->flags & OBJ_CHANGED, OBJ_CHANGED);
  EXPECT_EQ(b->changeMask, 0x8u);
  rendUpdateObjTree(a);
  EXPECT_EQ(rec().updateMasks, (std::vector<uint32_t>{0x8, 0x8}));
  EXPECT_EQ(rendReleaseObj(a), 1);
  EXPECT_EQ(rec().shaderCodes.back(), REND_SHADER_RELEASE);
  // The 7 is the recording slot's own answer handed back; once the share callback is cleared
  // below, the same call answers 1.
  EXPECT_EQ(rendShareObjData(a, b, 1), 7);
  rendSetObjShareCB(nullptr);
  rendSetObjReleaseCB(nullptr);
  rendSetShaderCB(nullptr);
  EXPECT_EQ(rendShareObjData(a, b, 1), 1);
  EXPECT_NE(rendReleaseObj(a), 0);
}

TEST_F(FrontEnd, BeginFrameResetsTheShadowReceivers) {
  ASSERT_EQ(shdInit() >= 0, true);
  rendBeginFrame();
  EXPECT_EQ(shdGetReceiverCount(), 0);
  rendEndFrame();
}

// The fixture has already run rendInit(64) and installed the recording table, so a size of 8 and a
// null objDraw show that initialising again replaces both.
TEST_F(FrontEnd, InitFailsOnlyForTheWorkBuffer) {
  EXPECT_EQ(rendInit(-1), 0);
  EXPECT_EQ(rendInit(8), 1);
  int32_t n = 0;
  EXPECT_NE(rendGetWorkBuffer(&n), nullptr);
  EXPECT_EQ(n, 8);
  rendDRIVER d;
  rendGetDriver(&d);
  EXPECT_EQ(d.objDraw, nullptr);
  EXPECT_EQ(d.type, REND_TYPE_PRISM);
}

}  // namespace
