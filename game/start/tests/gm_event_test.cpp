// Two game events on their own: the start-up picture of event 19 drawn on
// the recording 2D driver from pictures of a texture folder of the test's
// (from the last stage's 12th call, outside developer mode: the desktop
// plain, the three logos added, each over its rectangle with its own
// texture; a missing picture reported once and left out; the textures gone
// with the free), and the scene's objects and prototypes freed by the
// shutdown's event 22 while the sound hook is still there to hear it.
#include "game/gm_local.h"

#include "core/framework/vekapp.h"
#include "engine/r2d/r2d.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config_testface.h"
#include "game/gamedata.h"
#include "testing/fontpage.h"
#include "testing/framework.h"
#include "testing/rendrec.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using drovak::testing::Framework;
using drovak::testing::Parts;
using drovak::testing::RendCall;
using drovak::testing::RendQuad;
using drovak::testing::RendRecorder;

constexpr int32_t kTextureSlots = 32;
constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kFirstCall = 12;  // the last stage's call the picture shows from

class StartupPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start(
        {.parts = Parts::kFramework | Parts::kData, .reports = drovak::testing::Channels::kWarnings}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
    folder = drovak::testing::scratchDir(
        "startpic/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ASSERT_EQ(txmAddPath(folder.c_str(), 1), 1);
    r2dInit(kWidth, kHeight);
  }
  void TearDown() override {
    gmStartupPictureFree();
    _gmcResetOptions();
    r2dTerm();
    txmTerm();
    framework.stop();
  }

  void writePictures(const std::string& missing = "") {
    for (const std::string& name : gmStartupPictureNames()) {
      if (name == missing) continue;
      pxaPICTURE* p = drovak::testing::makeBlankPicture(4);
      ASSERT_TRUE(p);
      EXPECT_EQ(pxaWriteFile((folder + "/" + name + ".pxa").c_str(), p), 1);
      pxaDestroyImage(p);
    }
  }

  std::vector<RendQuad> draw(int32_t call) {
    rec.calls.clear();
    gmStartupPictureDraw(call);
    return rec.texturedQuads();
  }

  Framework framework;
  RendRecorder rec;
  std::string folder;
};

}  // namespace

// The desktop over the whole screen, the game's logo in the middle and the
// two company logos in the upper corners, from the 12th call on.
TEST_F(StartupPicture, DrawnInTheLastFramesOfTheStartUp) {
  writePictures();
  const std::vector<std::string> names = gmStartupPictureNames();
  ASSERT_EQ(names, (std::vector<std::string>{DROVAK_PICTURE_DESKTOP, DROVAK_PICTURE_LOGO, DROVAK_PICTURE_LOGO_LEFT,
                                             DROVAK_PICTURE_LOGO_RIGHT}));
  EXPECT_TRUE(draw(kFirstCall - 1).empty());
  EXPECT_EQ(txmFind(DROVAK_PICTURE_DESKTOP), nullptr) << "nothing loaded before its frames";
  const std::vector<RendQuad> quads = draw(kFirstCall);
  const float rects[4][4] = {{0.0f, 0.0f, 1.0f, 1.0f},
                             {0.16f, 0.04f, 0.8f, 0.893f},
                             {0.031f, 0.012f, 0.191f, 0.225f},
                             {0.809f, 0.012f, 0.969f, 0.225f}};
  ASSERT_EQ(quads.size(), 4u);
  for (size_t i = 0; i < quads.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(quads[i].texture, names[i]);
    EXPECT_EQ(quads[i].additive, i > 0);
    EXPECT_NEAR(quads[i].left, rects[i][0] * kWidth, 0.01f);
    EXPECT_NEAR(quads[i].top, rects[i][1] * kHeight, 0.01f);
    EXPECT_NEAR(quads[i].right, rects[i][2] * kWidth, 0.01f);
    EXPECT_NEAR(quads[i].bottom, rects[i][3] * kHeight, 0.01f);
  }
  // The next frames draw the same textures; the free takes them.
  EXPECT_EQ(draw(kFirstCall + 1).size(), 4u);
  gmStartupPictureFree();
  for (const std::string& name : names) EXPECT_EQ(txmFind(name.c_str()), nullptr) << name;
}

// Developer mode shows no start-up picture.
TEST_F(StartupPicture, NotInDeveloperMode) {
  writePictures();
  VEKCommandLine cl;
  cl.Parse("-dev");
  ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
  ASSERT_EQ(gmcIsDevMode(), 1);
  EXPECT_TRUE(draw(kFirstCall + 2).empty());
  EXPECT_EQ(txmFind(DROVAK_PICTURE_DESKTOP), nullptr);
}

// A picture that does not load is reported once, not drawn (nor any other
// texture in its place) and leaves no slot; the others draw.
TEST_F(StartupPicture, AMissingPictureIsLeftOut) {
  writePictures(DROVAK_PICTURE_LOGO_LEFT);
  for (int32_t call = kFirstCall; call < kFirstCall + 3; ++call) {
    const std::vector<RendQuad> quads = draw(call);
    ASSERT_EQ(quads.size(), 3u);
    for (const RendQuad& q : quads) EXPECT_NE(q.texture, DROVAK_PICTURE_LOGO_LEFT);
  }
  EXPECT_EQ(txmFind(DROVAK_PICTURE_LOGO_LEFT), nullptr);
  int32_t reported = 0;
  for (const std::string& w : framework.reports.warnings) reported += w.find(DROVAK_PICTURE_LOGO_LEFT) != w.npos;
  EXPECT_EQ(reported, 1);
}

// ---- the scene at shutdown ---------------------------------------------------

namespace {

std::vector<std::string> g_hooked;

int32_t recordHook(void* record, int32_t code) {
  if (code == SCN_HOOK_PROTO_FREE) g_hooked.push_back(std::string("free ") + static_cast<scnPROTO*>(record)->name);
  if (code == SCN_HOOK_INST_DESTROY) g_hooked.emplace_back("destroy object");
  return 1;
}

}  // namespace

// Event 22's first half: every object destroyed, then every prototype freed,
// each through the hook; an object made persistent stays, and so does its
// prototype, for the scene's own end, which takes the objects first.
TEST(SceneAtShutdown, ObjectsThenPrototypesAreFreed) {
  for (const bool persistent : {false, true}) {
    SCOPED_TRACE(persistent ? "the first object persistent" : "plain objects");
    g_hooked.clear();
    scnSCENE* scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    void* const previousScene = _gmScene;
    const scnHOOK previousHook = scnProtoHook;
    _gmScene = scene;
    scnProtoHook = recordHook;
    for (const char* name : {"a", "b"}) {
      scnPROTO* proto = scnAllocProto(scene);
      ASSERT_NE(proto, nullptr);
      vekStrCopy(proto->name, sizeof proto->name, name);
      scnINSTANCE* object = scnCreateInstProto(scene, proto, nullptr);
      ASSERT_NE(object, nullptr);
      if (persistent && name[0] == 'a') object->flags |= SCNF_PERSISTENT;
    }
    gmFreeSceneObjects();
    int32_t protos = 0;
    for (int32_t i = 0; i < SCN_MAX_PROTOS; ++i) protos += scene->protos[i].magic == SCN_PROTO_MAGIC;
    if (persistent) {
      ASSERT_NE(scene->firstLive, nullptr);
      EXPECT_EQ(scene->firstLive->next, nullptr);
      EXPECT_STREQ(scene->firstLive->proto->name, "a");
      EXPECT_EQ(protos, 1);
      EXPECT_EQ(g_hooked, (std::vector<std::string>{"destroy object", "free b"}));
    } else {
      EXPECT_EQ(scene->firstLive, nullptr);
      EXPECT_EQ(protos, 0);
      EXPECT_EQ(g_hooked, (std::vector<std::string>{"destroy object", "destroy object", "free a", "free b"}));
    }
    scnProtoHook = previousHook;
    _gmScene = previousScene;
    scnDestroy(scene);
  }
  // Without a scene there is nothing to free.
  ASSERT_EQ(_gmScene, nullptr);
  gmFreeSceneObjects();
}
