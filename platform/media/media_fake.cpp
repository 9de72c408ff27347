// Recording media player: files and durations from the setup, positions
// moved only by mdFakeAdvance, each call logged.
// Depends on media.h and the standard library.
#include "platform/media/media.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>

// ---- Types -----------------------------------------------------------------

namespace {

// Plays a scripted media list without decoding, threads or a clock. Open finds a path in the
// setup, the control calls change the public state record, and advance moves the position until
// end() is reached and complete queues an event. The completed_ flag links them: once set, advance
// does nothing until a seek, Open or Close clears it. Open, OpenMemory, Run, Pause, Stop and the
// setters of position, stop position and volume log a line before they check anything, so refused
// calls show up too. Nothing is locked, and notify runs on the thread that called advance or
// complete.
class FakePlayer final : public mdPlayer {
 public:
  explicit FakePlayer(const mdFakeSetup& setup) : setup_(setup) {}

  void Release() override { delete this; }
  mdResult Open(const char* path) override;
  mdResult OpenMemory(const uint8_t* data, size_t size) override;
  void Close() override;
  bool IsOpen() override { return open_ != nullptr; }
  mdResult GetInfo(mdMediaInfo* info) override;
  mdResult Run() override;
  mdResult Pause() override;
  mdResult Stop() override;
  mdState GetState() override { return state.state; }
  mdResult GetDuration(int64_t* ms) override;
  mdResult GetPosition(int64_t* ms) override;
  mdResult SetPosition(int64_t ms) override;
  mdResult SetStopPosition(int64_t ms) override;
  mdResult GetStopPosition(int64_t* ms) override;
  mdResult SetVolume(int32_t volume) override;
  mdResult GetVolume(int32_t* volume) override;
  void SetNotify(void (*notify)(void* context), void* context) override;
  bool GetEvent(mdEvent* event) override;
  mdResult GetVideoFrame(mdVideoFrame* out) override;
  std::string LastError() override { return error_; }

  // The implicit this counts as argument 1, so the format is 2 and its values start at 3.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int64_t end() const;
  void complete(mdResult result);
  void advance(int64_t ms);

  mdFakeState state;
  std::vector<std::string> lines;

 private:
  mdFakeSetup setup_;
  // Points into setup_.media, the player's own copy; that list must not change while a file is
  // open.
  const mdFakeMedia* open_ = nullptr;
  bool completed_ = false;
  std::deque<mdEvent> events_;
  void (*notify_)(void*) = nullptr;
  void* notifyContext_ = nullptr;
  std::string error_;
};

// ---- Internal functions ----------------------------------------------------

FakePlayer* fakeOf(mdPlayer* player) { return dynamic_cast<FakePlayer*>(player); }

// Text beyond 511 characters is cut; vsnprintf still ends the line with a zero.
void FakePlayer::log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  lines.push_back(line);
}

// Where playback completes.
int64_t FakePlayer::end() const {
  int64_t duration = open_ ? open_->durationMs : 0;
  return state.stopMs == MD_POSITION_END ? duration : std::min(state.stopMs, duration);
}

// Checks neither state nor completed_, so each call posts one event. Notify comes last, so that a
// callback already finds the event queued and the count raised.
void FakePlayer::complete(mdResult result) {
  completed_ = true;
  state.completions++;
  events_.push_back({MD_EVENT_COMPLETE, result});
  if (notify_) notify_(notifyContext_);
}

void FakePlayer::advance(int64_t ms) {
  if (!open_ || state.state != MD_STATE_RUNNING || completed_ || ms <= 0) return;
  // The position never passes the end: from 4900, a step of 200 with the end at 5000 lands on 5000
  // and completes.
  state.positionMs = std::min(state.positionMs + ms, end());
  if (state.positionMs >= end()) complete(MD_OK);
}

// ---- Player ----------------------------------------------------------------

mdResult FakePlayer::Open(const char* path) {
  log("Open %s", path ? path : "(null)");
  Close();
  if (!path) return MD_ERR_INVALIDPARAM;
  for (const mdFakeMedia& media : setup_.media) {
    if (media.path == path) {
      open_ = &media;
      state.path = media.path;
      return MD_OK;
    }
  }
  error_ = std::string("cannot open ") + path;
  return MD_ERR_NOTFOUND;
}

mdResult FakePlayer::OpenMemory(const uint8_t*, size_t size) {
  log("OpenMemory %zu", size);
  Close();
  error_ = "the fake opens no memory";
  return MD_ERR_UNSUPPORTED;
}

// Volume, log, error text and the completions count are kept; the count thus runs over all files
// opened.
void FakePlayer::Close() {
  open_ = nullptr;
  completed_ = false;
  events_.clear();
  state.path.clear();
  state.state = MD_STATE_STOPPED;
  state.positionMs = 0;
  state.stopMs = MD_POSITION_END;
}

mdResult FakePlayer::GetInfo(mdMediaInfo* info) {
  if (!info) return MD_ERR_INVALIDPARAM;
  if (!open_) return MD_ERR_INVALIDCALL;
  *info = mdMediaInfo{};
  info->durationMs = open_->durationMs;
  // Sound is reported for each file, even one with video; the picture size stays 0 without video.
  info->hasAudio = true;
  info->channels = 2;
  info->sampleRate = 44100;
  info->hasVideo = open_->hasVideo;
  if (open_->hasVideo) info->width = 320, info->height = 240;
  return MD_OK;
}

mdResult FakePlayer::Run() {
  log("Run");
  if (!open_) return MD_ERR_INVALIDCALL;
  // A scripted failure leaves the state as it was.
  if (setup_.runResult != MD_OK) return setup_.runResult;
  state.state = MD_STATE_RUNNING;
  return MD_OK;
}

mdResult FakePlayer::Pause() {
  log("Pause");
  if (!open_) return MD_ERR_INVALIDCALL;
  state.state = MD_STATE_PAUSED;
  return MD_OK;
}

// The position stays. After a completion, an event not yet taken stays too, and the player remains
// completed.
mdResult FakePlayer::Stop() {
  log("Stop");
  if (!open_) return MD_ERR_INVALIDCALL;
  state.state = MD_STATE_STOPPED;
  if (!completed_) events_.clear();  // as the real one's seek in place
  return MD_OK;
}

mdResult FakePlayer::GetDuration(int64_t* ms) {
  if (!ms) return MD_ERR_INVALIDPARAM;
  if (!open_) return MD_ERR_INVALIDCALL;
  *ms = open_->durationMs;
  return MD_OK;
}

mdResult FakePlayer::GetPosition(int64_t* ms) {
  if (!ms) return MD_ERR_INVALIDPARAM;
  if (!open_) return MD_ERR_INVALIDCALL;
  *ms = state.positionMs;
  return MD_OK;
}

mdResult FakePlayer::SetPosition(int64_t ms) {
  log("SetPosition %lld", static_cast<long long>(ms));
  if (!open_) return MD_ERR_INVALIDCALL;
  // Clamped to the duration, not to the stop position: with a duration of 5000, 7000 becomes 5000
  // and -5 becomes 0.
  state.positionMs = std::clamp<int64_t>(ms, 0, open_->durationMs);
  // Lets advance move again, and complete a second time.
  completed_ = false;
  events_.clear();
  return MD_OK;
}

// A stop beyond the duration is stored as given, and end() caps it when used. A completed player
// stays completed until a seek.
mdResult FakePlayer::SetStopPosition(int64_t ms) {
  log("SetStopPosition %lld", static_cast<long long>(ms));
  if (!open_) return MD_ERR_INVALIDCALL;
  if (ms < 0 && ms != MD_POSITION_END) return MD_ERR_INVALIDPARAM;
  state.stopMs = ms;
  if (!completed_) events_.clear();
  return MD_OK;
}

mdResult FakePlayer::GetStopPosition(int64_t* ms) {
  if (!ms) return MD_ERR_INVALIDPARAM;
  if (!open_) return MD_ERR_INVALIDCALL;
  *ms = state.stopMs;
  return MD_OK;
}

// Works with nothing open, unlike the position calls.
mdResult FakePlayer::SetVolume(int32_t volume) {
  log("SetVolume %d", volume);
  if (volume < MD_VOLUME_MIN || volume > MD_VOLUME_MAX) return MD_ERR_INVALIDPARAM;
  state.volume = volume;
  return MD_OK;
}

mdResult FakePlayer::GetVolume(int32_t* volume) {
  if (!volume) return MD_ERR_INVALIDPARAM;
  *volume = state.volume;
  return MD_OK;
}

void FakePlayer::SetNotify(void (*notify)(void*), void* context) {
  notify_ = notify;
  notifyContext_ = context;
}

// Oldest first; a null event takes nothing from the queue.
bool FakePlayer::GetEvent(mdEvent* event) {
  if (!event || events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

mdResult FakePlayer::GetVideoFrame(mdVideoFrame*) { return MD_ERR_INVALIDCALL; }

}  // namespace

// ---- Public functions ------------------------------------------------------

mdPlayer* mdCreateFakePlayer(const mdFakeSetup& setup) { return new FakePlayer(setup); }

// Points into the player, so it follows later calls and dies with Release.
const mdFakeState* mdFakeStateOf(mdPlayer* player) {
  FakePlayer* fake = fakeOf(player);
  return fake ? &fake->state : nullptr;
}

std::vector<std::string>* mdFakeLog(mdPlayer* player) {
  FakePlayer* fake = fakeOf(player);
  return fake ? &fake->lines : nullptr;
}

void mdFakeAdvance(mdPlayer* player, int64_t ms) {
  if (FakePlayer* fake = fakeOf(player)) fake->advance(ms);
}

// Posts in any state, even when nothing is open or a completion was already posted.
void mdFakeComplete(mdPlayer* player, mdResult result) {
  if (FakePlayer* fake = fakeOf(player)) fake->complete(result);
}
