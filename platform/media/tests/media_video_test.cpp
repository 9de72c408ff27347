// The media player's pictures: a Theora clip of flat colours, played on the
// loopback device's clock, shows each colour at its time through the video
// window on the OpenGL gfx8 device; position, duration, pause, stop, seeks,
// the stop position and a single completion.
#include "platform/media/media.h"

#include "platform/gfx8/gfx8.h"
#include "platform/media/tests/media_rig.h"
#include "testing/gfx8device.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace media_rig;

bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
  return true;
}

// The Theora clip through the loopback clock and the video window: each
// half second's colour at its time, position and duration, pause holds the
// clock, stop keeps the place, a seek shows the colour there, and the end
// completes once.
TEST(MediaTest, TheoraClipShowsEachColourAtItsTime) {
  const std::string path = writeClip();
  Loopback loop;
  ASSERT_NE(loop.device, nullptr);
  drovak::testing::Gfx8Device gfx;
  ASSERT_TRUE(drovak::testing::openGfx8Device(&gfx, 160, 120));
  mdPlayer* player = mdCreatePlayer(mdPlayerSetup{});
  Waiter waiter;
  player->SetNotify(Waiter::notify, &waiter);
  ASSERT_EQ(player->Open(path.c_str()), MD_OK) << player->LastError();
  mdMediaInfo info;
  ASSERT_EQ(player->GetInfo(&info), MD_OK);
  EXPECT_TRUE(info.hasVideo && info.hasAudio);
  EXPECT_EQ(info.width, kClipWidth);
  EXPECT_EQ(info.height, kClipHeight);
  EXPECT_NEAR(static_cast<double>(info.durationMs), 2000, 60);
  mdVideoWindow* window = nullptr;
  ASSERT_EQ(mdCreateVideoWindow(player, gfx.device, &window), MD_OK);

  // The colour the window shows at its centre and a corner.
  auto shown = [&](uint32_t* centre, uint32_t* corner) {
    bool drew = false;
    ASSERT_EQ(window->Present(true, &drew), MD_OK);
    ASSERT_TRUE(drew);
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(gfx.device->ReadDisplayedFrame(&pixels, &w, &h), GFX8_OK);
    ASSERT_EQ(pixels.size(), size_t{w} * h);
    *centre = pixels[size_t{h / 2} * w + w / 2];
    *corner = pixels[size_t{2} * w + 2];
  };

  ASSERT_EQ(player->Run(), MD_OK);
  for (int part = 0; part < 3; part++) {
    SCOPED_TRACE(part);
    loop.playUntil(player, 250 + 500 * part);
    uint32_t centre = 0, corner = 0;
    shown(&centre, &corner);
    EXPECT_TRUE(near(centre, kClipColours[part])) << std::hex << centre;
    EXPECT_TRUE(near(corner, kClipColours[part])) << std::hex << corner;  // the whole viewport
  }
  // Asked again without a new picture due, the window draws nothing.
  bool drew = true;
  EXPECT_EQ(window->Present(false, &drew), MD_OK);
  EXPECT_FALSE(drew);

  ASSERT_EQ(player->Pause(), MD_OK);
  EXPECT_EQ(player->GetState(), MD_STATE_PAUSED);
  int64_t held = 0, later = 0;
  player->GetPosition(&held);
  std::vector<float> mix(441 * 2 * 20);
  ASSERT_EQ(sd8LoopbackRender(loop.system, mix.data(), 441 * 20), SD8_OK);
  player->GetPosition(&later);
  EXPECT_EQ(later, held);

  ASSERT_EQ(player->Stop(), MD_OK);
  EXPECT_EQ(player->GetState(), MD_STATE_STOPPED);
  player->GetPosition(&later);
  EXPECT_EQ(later, held);

  // Back to the red part: a seek from the stopped state, then on.
  ASSERT_EQ(player->SetPosition(300), MD_OK);
  ASSERT_EQ(player->Run(), MD_OK);
  loop.playUntil(player, 350);
  uint32_t centre = 0, corner = 0;
  shown(&centre, &corner);
  EXPECT_TRUE(near(centre, kClipColours[0])) << std::hex << centre;

  ASSERT_EQ(player->SetPosition(1700), MD_OK);
  loop.playUntil(player, 1750);
  shown(&centre, &corner);
  EXPECT_TRUE(near(centre, kClipColours[3])) << std::hex << centre;

  mdEvent event{};
  loop.playToEvent(player, &event);
  EXPECT_EQ(event.code, MD_EVENT_COMPLETE);
  EXPECT_EQ(event.result, MD_OK);
  ASSERT_EQ(sd8LoopbackRender(loop.system, mix.data(), 441 * 20), SD8_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(player->GetEvent(&event));
  EXPECT_EQ(player->GetState(), MD_STATE_RUNNING);

  // A stop position ends the next run there.
  ASSERT_EQ(player->SetPosition(0), MD_OK);
  ASSERT_EQ(player->SetStopPosition(600), MD_OK);
  loop.playToEvent(player, &event);
  EXPECT_EQ(event.result, MD_OK);
  int64_t at = 0;
  player->GetPosition(&at);
  EXPECT_EQ(at, 600);

  window->Release();
  player->Release();
  drovak::testing::closeGfx8Device(&gfx);
}

}  // namespace
