// Opens arbitrary bytes as media and decodes them to the end as fast as they
// go. Nothing may read past the input, hang or crash; a refusal has a text;
// what opens is within the size limits, and its pictures are whole.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/media/media.h"

namespace {

struct Waiter {
  std::mutex lock;
  std::condition_variable cv;
  static void notify(void* context) {
    auto* w = static_cast<Waiter*>(context);
    std::lock_guard<std::mutex> guard(w->lock);
    w->cv.notify_all();
  }
};

void checkPicture(mdPlayer* player, mdVideoFrame* frame) {
  if (player->GetVideoFrame(frame) != MD_OK) return;
  if (frame->width == 0 || frame->height == 0 || frame->width > MD_MAX_PICTURE_EDGE ||
      frame->height > MD_MAX_PICTURE_EDGE || frame->pixels.size() != size_t{frame->width} * frame->height)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mdPlayerSetup setup;
  setup.freeRun = true;
  setup.audioOut = false;
  mdPlayer* player = mdCreatePlayer(setup);
  Waiter waiter;
  player->SetNotify(Waiter::notify, &waiter);
  if (player->OpenMemory(size ? data : reinterpret_cast<const uint8_t*>(""), size) != MD_OK) {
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
  if (!ended || event.code != MD_EVENT_COMPLETE) __builtin_trap();  // a hang, or a stray event
  if (event.result != MD_OK && player->LastError().empty()) __builtin_trap();
  player->Release();
  return 0;
}
