// A media player that passes every call on to a real one, for tests that
// watch or hook a few calls: derive and override those.
// Depends on platform/media alone.
// Errors: the real player's answers, unchanged.
// Ownership: it owns the real player it was given and releases it with itself.
// Threads: as the real player.
#pragma once

#include <string>

#include "platform/media/media.h"

namespace drovak::testing {

class ForwardPlayer : public mdPlayer {
 public:
  explicit ForwardPlayer(mdPlayer* real) : real_(real) {}
  void Release() override {
    real_->Release();
    delete this;
  }
  mdResult Open(const char* path) override { return real_->Open(path); }
  mdResult OpenMemory(const uint8_t* data, size_t size) override { return real_->OpenMemory(data, size); }
  void Close() override { real_->Close(); }
  bool IsOpen() override { return real_->IsOpen(); }
  mdResult GetInfo(mdMediaInfo* info) override { return real_->GetInfo(info); }
  mdResult Run() override { return real_->Run(); }
  mdResult Pause() override { return real_->Pause(); }
  mdResult Stop() override { return real_->Stop(); }
  mdState GetState() override { return real_->GetState(); }
  mdResult GetDuration(int64_t* ms) override { return real_->GetDuration(ms); }
  mdResult GetPosition(int64_t* ms) override { return real_->GetPosition(ms); }
  mdResult SetPosition(int64_t ms) override { return real_->SetPosition(ms); }
  mdResult SetStopPosition(int64_t ms) override { return real_->SetStopPosition(ms); }
  mdResult GetStopPosition(int64_t* ms) override { return real_->GetStopPosition(ms); }
  mdResult SetVolume(int32_t volume) override { return real_->SetVolume(volume); }
  mdResult GetVolume(int32_t* volume) override { return real_->GetVolume(volume); }
  void SetNotify(void (*notify)(void*), void* context) override { real_->SetNotify(notify, context); }
  bool GetEvent(mdEvent* event) override { return real_->GetEvent(event); }
  mdResult GetVideoFrame(mdVideoFrame* out) override { return real_->GetVideoFrame(out); }
  std::string LastError() override { return real_->LastError(); }

 protected:
  virtual ~ForwardPlayer() = default;

 private:
  mdPlayer* real_;
};

}  // namespace drovak::testing
