// Opens arbitrary bytes as media and decodes them to the end as fast as they
// go, then plays them again on OpenAL's loopback device, whose mix the
// target pulls, so that the clock is the sound heard and then the wall
// clock, with a seek half way. Nothing may read past the input, hang or
// crash; a refusal or a failed seek has a text; what opens is within the
// size limits, its pictures are whole, and the clock never runs back nor
// past the duration.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/media.h"
#include "platform/sound8/sound8.h"

namespace {

constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kStepFrames = 441;  // 10 ms of mix
constexpr int kSteps = 48;             // of the sound device's pass

struct Waiter {
  std::mutex lock;
  std::condition_variable cv;
  static void notify(void* context) {
    auto* w = static_cast<Waiter*>(context);
    std::lock_guard<std::mutex> guard(w->lock);
    w->cv.notify_all();
  }
};

// The loopback device, open for the whole run (one device at a time).
sd8System* g_card = nullptr;
sd8Device* g_device = nullptr;

void checkPicture(mdPlayer* player, mdVideoFrame* frame) {
  if (player->GetVideoFrame(frame) != MD_OK) return;
  if (frame->width == 0 || frame->height == 0 || frame->width > MD_MAX_PICTURE_EDGE ||
      frame->height > MD_MAX_PICTURE_EDGE || frame->pixels.size() != size_t{frame->width} * frame->height)
    __builtin_trap();
}

void checkEvent(mdPlayer* player, const mdEvent& event) {
  if (event.code != MD_EVENT_COMPLETE) __builtin_trap();  // a stray event
  if (event.result != MD_OK && player->LastError().empty()) __builtin_trap();
}

// The next event within 2 s of real time.
bool nextEvent(mdPlayer* player, mdEvent* event) {
  for (int i = 0; i < 2000; i++) {
    if (player->GetEvent(event)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The media on the sound device's clock for a few steps of mix, a seek half
// way among them: the clock stays within the duration and moves only
// forward, but at the seek and at the end, which comes back to where the
// data ended and stays there.
void playOnTheCard(const uint8_t* data, size_t size) {
  mdPlayer* player = mdCreatePlayer(mdPlayerSetup{});
  if (player->OpenMemory(data, size) != MD_OK) {
    player->Release();
    return;
  }
  int64_t duration = 0, last = 0;
  bool ended = false;
  player->GetDuration(&duration);
  player->Run();
  std::vector<float> mix(kStepFrames * 2);
  mdVideoFrame frame;
  mdEvent event{};
  for (int step = 0; step < kSteps; step++) {
    if (step == kSteps / 2) {
      if (player->SetPosition(duration / 2) != MD_OK && player->LastError().empty()) __builtin_trap();
      player->GetPosition(&last);
      ended = false;
    }
    int64_t at = 0;
    if (player->GetPosition(&at) != MD_OK || at < 0 || (duration > 0 && at > duration)) __builtin_trap();
    if (ended && at != last) __builtin_trap();
    if (at < last) {
      if (!nextEvent(player, &event)) __builtin_trap();
      checkEvent(player, event);
      ended = true;
      int64_t end = 0;
      if (player->GetPosition(&end) != MD_OK || end != at) __builtin_trap();
    }
    last = at;
    checkPicture(player, &frame);
    while (player->GetEvent(&event)) {
      checkEvent(player, event);
      ended = true;
      player->GetPosition(&last);
    }
    if (sd8LoopbackRender(g_card, mix.data(), kStepFrames) != SD8_OK) __builtin_trap();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  player->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_card = sd8CreateLoopbackSystem(kMixRate);
  if (!g_card || g_card->CreateDevice(nullptr, &g_device) != SD8_OK || !sd8SharedContextCurrent())
    __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* bytes = size ? data : reinterpret_cast<const uint8_t*>("");
  mdPlayerSetup setup;
  setup.freeRun = true;
  setup.audioOut = false;
  mdPlayer* player = mdCreatePlayer(setup);
  Waiter waiter;
  player->SetNotify(Waiter::notify, &waiter);
  if (player->OpenMemory(bytes, size) != MD_OK) {
    if (player->LastError().empty()) __builtin_trap();
    player->Release();
    return 0;
  }
  mdMediaInfo info;
  if (player->GetInfo(&info) != MD_OK || (!info.hasAudio && !info.hasVideo) ||
      (info.hasAudio && (info.channels == 0 || info.channels > MD_MAX_CHANNELS)) ||
      (info.hasVideo && (info.width > MD_MAX_PICTURE_EDGE || info.height > MD_MAX_PICTURE_EDGE)))
    __builtin_trap();
  player->Run();
  mdVideoFrame frame;
  mdEvent event{};
  bool ended = false;
  {
    std::unique_lock<std::mutex> guard(waiter.lock);
    ended = waiter.cv.wait_for(guard, std::chrono::seconds(8), [&] { return player->GetEvent(&event); });
  }
  checkPicture(player, &frame);
  if (!ended) __builtin_trap();  // a hang
  checkEvent(player, event);
  player->Release();
  playOnTheCard(bytes, size);
  return 0;
}
