// Contract test of the loading screen's and the start-up's pictures: the
// demo set written once by mkdataWriteAll, every picture the loading screen
// asks for on each track and every picture of the start-up, by the names
// the game itself lists, found by the texture manager's search and read by
// the picture reader; the desktop flat in its colour and each logo a disc of
// its colour on black, as the frame probes of the game tests expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "modeldb/pictures/pxa.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kTextureSlots = 16;

uint32_t rgbAt(const pxaPICTURE* p, float u, float v) {
  imPIXEL px{};
  pxaGetImPixel(p, int32_t(u * float(p->header.width)), int32_t(v * float(p->header.height)), 0, &px);
  auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(px.r) << 16 | byte(px.g) << 8 | byte(px.b);
}

}  // namespace

TEST(DemoDesktop, EveryPictureOfTheLoadingScreenAndTheStartUpIsThere) {
  Framework framework;
  ASSERT_TRUE(framework.start({.title = "demo desktop test",
                               .parts = Parts::kFramework | Parts::kData | Parts::kModels,
                               .reports = Channels::kErrors}))
      << framework.failure();
  const std::string out = scratchPath("demodata");
  ASSERT_TRUE(mkdataWriteAll(out.c_str()));
  ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
  ASSERT_EQ(txmAddPath((out + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);

  std::vector<std::string> names = gmStartupPictureNames();
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    for (const std::string& name : gmfLoadingScreenPictures(track)) names.push_back(name);
  ASSERT_EQ(names.size(), 4u + 6u * GM_TRACK_COUNT);
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    const char* file = txmFindFile(name.c_str(), nullptr);
    pxaPICTURE* p = file ? pxaLoadPicture(file) : nullptr;
    if (!p || p->header.width == 0 || p->header.height == 0) missing.push_back(name);
    pxaDestroyImage(p);
  }
  EXPECT_TRUE(missing.empty()) << "missing or unreadable: " << ::testing::PrintToString(missing);

  // The colours the frame probes add up.
  const std::string dir = out + "/" DEMO_TEXTURE_DIR "/";
  pxaPICTURE* desktop = pxaLoadPicture((dir + DROVAK_PICTURE_DESKTOP ".pxa").c_str());
  ASSERT_NE(desktop, nullptr);
  for (const float at : {0.05f, 0.5f, 0.95f}) EXPECT_EQ(rgbAt(desktop, at, 1.0f - at), DEMO_DESKTOP_COLOUR);
  pxaDestroyImage(desktop);
  const char* const logos[3] = {DROVAK_PICTURE_LOGO, DROVAK_PICTURE_LOGO_LEFT, DROVAK_PICTURE_LOGO_RIGHT};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(logos[i]);
    pxaPICTURE* logo = pxaLoadPicture((dir + logos[i] + ".pxa").c_str());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(rgbAt(logo, 0.5f, 0.5f), DEMO_LOGO_COLOURS[i]);
    EXPECT_EQ(rgbAt(logo, 0.02f, 0.02f), 0u) << "a corner adds nothing";
    pxaDestroyImage(logo);
  }
  txmTerm();
}
