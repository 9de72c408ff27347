// Engine services: the stand-ins answer "none", an installed table replaces
// only the entries it sets, a wrong version restores the stand-ins, and the
// list of entries names every entry of the record, each set after any
// install.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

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

// The entries a table leaves null, and the number of entries listed.
std::vector<std::string> unset(const svcSERVICES& table, size_t* listed) {
  std::vector<std::string> names;
  *listed = 0;
#define SVC_TEST_CHECK(result, name, parameters, standIn) \
  ++*listed;                                              \
  if (!table.name) names.emplace_back(#name);
  SVC_ENTRIES(SVC_TEST_CHECK)
#undef SVC_TEST_CHECK
  return names;
}

TEST(EngineServices, EveryListedEntryIsSetAfterAnyInstall) {
  size_t listed = 0;
  svcSERVICES empty{};
  EXPECT_EQ(unset(empty, &listed).size(), listed);  // the walk sees a null entry
  EXPECT_EQ(listed, (sizeof(svcSERVICES) - offsetof(svcSERVICES, soundProtoHook)) / sizeof(void (*)()));
  empty.version = SVC_VERSION;
  ASSERT_EQ(svcInstall(&empty), 1);
  EXPECT_EQ(unset(*svcGet(), &listed), std::vector<std::string>{});
  EXPECT_EQ(svcInstall(nullptr), 0);
  EXPECT_EQ(unset(*svcGet(), &listed), std::vector<std::string>{});
}

}  // namespace
