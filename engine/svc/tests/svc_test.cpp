// Engine services: the stand-ins answer "none", an installed table replaces
// only the entries it sets, and a wrong version restores the stand-ins.
#include <gtest/gtest.h>

#include "engine/svc/svc.h"

namespace {

int32_t twoCameras() { return 2; }
float wide() { return 16.0f / 9.0f; }

TEST(EngineServices, StandInsAnswerNone) {
  ASSERT_EQ(svcInstall(nullptr), 0);
  const svcSERVICES* s = svcGet();
  EXPECT_EQ(s->soundProtoHook(nullptr, 2), 1);
  EXPECT_EQ(s->channelPlay(nullptr, 0), 0);
  EXPECT_EQ(s->createInstance(nullptr), 0);
  EXPECT_EQ(s->instCreateCB(nullptr, 0), 1);
  EXPECT_EQ(s->instDestroyCB(nullptr, 0), 1);
  EXPECT_FLOAT_EQ(s->getScreenAspect(), 1.3333334f);
  EXPECT_EQ(s->cameraGetCount(), 0);
  EXPECT_EQ(s->cameraGet(0), nullptr);
  EXPECT_EQ(s->getPlayerInst(0), nullptr);
  EXPECT_EQ(s->addKeySequence("abc", nullptr), 0);
}

TEST(EngineServices, InstalledEntriesReplaceOnlyTheirOwn) {
  svcSERVICES t{};
  t.version = SVC_VERSION;
  t.cameraGetCount = twoCameras;
  t.getScreenAspect = wide;
  ASSERT_EQ(svcInstall(&t), 1);
  EXPECT_EQ(svcGet()->cameraGetCount(), 2);
  EXPECT_FLOAT_EQ(svcGet()->getScreenAspect(), 16.0f / 9.0f);
  EXPECT_EQ(svcGet()->cameraGet(1), nullptr);  // still the stand-in

  t.version = SVC_VERSION + 1;
  EXPECT_EQ(svcInstall(&t), 0);
  EXPECT_EQ(svcGet()->cameraGetCount(), 0);
  svcInstall(nullptr);
}

}  // namespace
