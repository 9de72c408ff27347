// The FFmpeg player. Open probes the media on the caller's thread and checks
// its sizes; a decoding thread then demultiplexes into a queue a stream,
// decodes sound ahead into a streaming OpenAL source (or drops it, keeping a
// wall clock) and pictures into a short queue it shows from as they fall due.
// The clock is the sound heard while an OpenAL source plays it; once every
// sound was heard it goes on as the wall clock, so pictures that outlast the
// sound still come and end; without OpenAL it is the wall clock, in free run
// what was decoded. A clean end is the end of what was decoded (a cut file
// ends where its data does, whatever its header said). Seeks run on the
// caller's thread under the source lock, which the thread holds for each
// step, so that a failed seek is the caller's answer; every change of
// position bumps a generation, so that what was decoded for the old one goes.
// Depends on FFmpeg 5.1 (libavformat, libavcodec, libswresample, libswscale),
// OpenAL Soft and sound8's shared context.
#include "platform/media/media.h"

#include "platform/media/media_local.h"
#include "platform/sound8/sound8.h"
#include "platform/win/wincrash.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

// ---- Types -----------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAlBuffers = 8;                       // queued on the source at most
constexpr int64_t kAlChunkMs = 40;                  // least sound a buffer holds
constexpr size_t kVideoAhead = 4;                   // pictures decoded ahead
constexpr size_t kPacketBytes = 64 << 20;           // demultiplexed but not decoded
constexpr int64_t kWallAheadMs = 300;               // sound decoded ahead without OpenAL
constexpr int64_t kTimeLimitMs = int64_t{1} << 40;  // beyond any real media
constexpr int64_t kPictureMaxMs = 1000;             // the longest a last picture shows
constexpr uint32_t kIoBlock = 32768;
constexpr int kScaleAlign = 64;  // bytes: the scaler's rows and spare block

struct MemoryInput {
  std::vector<uint8_t> bytes;
  int64_t position = 0;
};

class Player final : public mdPlayer {
 public:
  explicit Player(const mdPlayerSetup& setup) : setup_(setup) {}
  ~Player() { Close(); }

  void Release() override { delete this; }
  mdResult Open(const char* path) override;
  mdResult OpenMemory(const uint8_t* data, size_t size) override;
  void Close() override;
  bool IsOpen() override;
  mdResult GetInfo(mdMediaInfo* info) override;
  mdResult Run() override;
  mdResult Pause() override;
  mdResult Stop() override;
  mdState GetState() override;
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
  std::string LastError() override;

 private:
  struct Picture {
    int64_t timeMs;
    uint32_t width, height;
    std::vector<uint32_t> pixels;
  };
  static constexpr int64_t kUnknownMs = -1;

  mdResult openSource(const char* path, MemoryInput* memory);
  mdResult fail(mdResult result, const std::string& text);
  void freeSource();
  // Locked helpers (mutex_ held).
  int64_t endLocked() const;
  int64_t stopLocked() const;
  int64_t positionLocked();
  void serviceAlLocked();
  bool soundClockLocked() const;
  void showDueLocked(int64_t now);
  mdResult seekLocked(int64_t ms);
  void completeLocked(mdResult result);
  // Thread side, or a seek's (sourceMutex_ held).
  void threadMain();
  int seekSource(int64_t ms);
  int receive(AVCodecContext* codec, std::deque<AVPacket*>* queue, bool* flushed);
  int64_t showMsOf(int64_t duration) const;
  int demuxOne(bool soundDone, bool pictureDone);
  mdResult takeSound(uint64_t generation);
  mdResult takePicture(uint64_t generation);
  void queueSound(bool last);

  mdPlayerSetup setup_;
  // Lock order: sourceMutex_, then mutex_. The thread holds sourceMutex_
  // for a step of decoding, a seek for its whole change; a seeker waiting
  // for it is counted, and the thread lets it in before its next step.
  std::mutex sourceMutex_;
  std::atomic<int> seekers_{0};
  std::unique_lock<std::mutex> lockSource();
  std::mutex mutex_;
  std::condition_variable wake_;

  // Shared under mutex_.
  bool open_ = false;
  mdMediaInfo info_;
  mdState state_ = MD_STATE_STOPPED;
  int64_t stopMs_ = MD_POSITION_END;
  int32_t volume_ = 0;
  uint64_t generation_ = 0;  // bumped by each change of position
  int64_t baseMs_ = 0;       // media time where the clock started counting
  int64_t seekMs_ = 0;       // the position last sought
  bool completed_ = false;
  int64_t completedMs_ = 0;
  mdResult failure_ = MD_OK;  // the fault decoding stopped at, for the end's event
  int64_t wallMs_ = 0;        // running time counted before runStart_
  Clock::time_point runStart_;
  // End of what was decoded: the sound's last sample, a picture's time and
  // how long it shows (the free run's clock, a clean end's position).
  int64_t decodedMs_ = 0;
  bool audioDone_ = false, videoDone_ = false;
  bool soundHeard_ = false;  // OpenAL played every sound: the wall clock goes on
  int64_t heardMs_ = 0;      // the sound clock's last reading, which it never goes below
  std::deque<mdEvent> events_;
  void (*notify_)(void*) = nullptr;
  void* notifyContext_ = nullptr;
  std::deque<Picture> pictures_;
  Picture shown_;
  uint64_t shownSerial_ = 0;
  std::string error_;
  bool quit_ = false;
  // OpenAL (under mutex_ as well).
  bool al_ = false;
  ALCcontext* alContext_ = nullptr;
  ALuint source_ = 0;
  ALuint buffers_[kAlBuffers] = {};
  std::vector<ALuint> freeBuffers_;
  std::deque<uint32_t> queuedFrames_;  // frames of each queued buffer, in order
  int64_t playedFrames_ = 0;
  // Frames queued since the last change of position. The sound clock counts
  // these, not the stream's stamps, so the sound heard ends at seekMs_ plus
  // them however the stamps ran.
  int64_t keptFrames_ = 0;

  // Source: set up by Open, then the thread's alone until Close.
  std::thread thread_;
  MemoryInput* memory_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  int audio_ = -1, video_ = -1;
  AVCodecContext* audioCodec_ = nullptr;
  AVCodecContext* videoCodec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerFormat_ = -1, resamplerRate_ = 0;
  AVChannelLayout resamplerLayout_{};
  SwsContext* scaler_ = nullptr;
  uint8_t* scaled_ = nullptr;  // the scaler's rows, av_fast_malloc'd
  unsigned scaledBytes_ = 0;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::deque<AVPacket*> audioPackets_, videoPackets_;
  size_t packetBytes_ = 0;
  bool demuxEnd_ = false, audioFlushed_ = false, videoFlushed_ = false;
  int64_t startUs_ = 0;
  int64_t pictureMs_ = 0;   // a picture's time on screen when its packet does not say
  int64_t sourceAtMs_ = 0;  // where the demuxer stands, nothing read since; else kUnknownMs
  // End of the picture packets sent to the decoder: a packet that repeats
  // the last picture decodes to nothing, yet the pictures last to its end.
  int64_t pictureReadMs_ = 0;
  uint32_t outChannels_ = 0, outRate_ = 0;
  std::vector<int16_t> sound_;  // converted, not yet queued on OpenAL
  int64_t soundNext_ = 0;       // sample number of the next converted frame
  int64_t soundNextMs_ = 0;     // and its time
};

// ---- Internal functions ----------------------------------------------------

int readMemory(void* opaque, uint8_t* buf, int size) {
  auto* memory = static_cast<MemoryInput*>(opaque);
  int64_t left = static_cast<int64_t>(memory->bytes.size()) - memory->position;
  if (left <= 0 || size <= 0) return AVERROR_EOF;
  int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buf, memory->bytes.data() + memory->position, static_cast<size_t>(n));
  memory->position += n;
  return n;
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
  auto* memory = static_cast<MemoryInput*>(opaque);
  int64_t size = static_cast<int64_t>(memory->bytes.size());
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size;
  int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? memory->position : whence == SEEK_END ? size : -1;
  if (from < 0 || offset < -size || offset > size) return -1;
  int64_t to = from + offset;
  if (to < 0 || to > size) return -1;
  memory->position = to;
  return to;
}

std::string avText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A stream time stamp in ms from the media's start, kept in a sane range.
int64_t msOf(int64_t ts, AVRational base, int64_t startUs) {
  if (ts == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0) return AV_NOPTS_VALUE;
  int64_t us = av_rescale_q(ts, base, AVRational{1, 1000000});
  us = std::clamp<int64_t>(us, -kTimeLimitMs * 1000, kTimeLimitMs * 1000);
  return (us - startUs) / 1000;
}

// ---- Player: opening -------------------------------------------------------

mdResult Player::fail(mdResult result, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  error_ = text;
  return result;
}

mdResult Player::Open(const char* path) {
  Close();
  if (!path || !*path) return fail(MD_ERR_INVALIDPARAM, "no file name");
  return openSource(path, nullptr);
}

mdResult Player::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  if (!data || size == 0) return fail(MD_ERR_INVALIDPARAM, "no media data");
  auto* memory = new MemoryInput;
  memory->bytes.assign(data, data + size);
  return openSource(nullptr, memory);
}

mdResult Player::openSource(const char* path, MemoryInput* memory) {
  // The message is made before freeSource, which frees what it may name.
  auto bail = [this](mdResult result, const std::string& text) {
    freeSource();
    return fail(result, text);
  };
  memory_ = memory;
  format_ = avformat_alloc_context();
  if (!format_) return bail(MD_ERR_OUTOFMEMORY, "out of memory");
  if (memory) {
    auto* block = static_cast<uint8_t*>(av_malloc(kIoBlock));
    io_ = block ? avio_alloc_context(block, kIoBlock, 0, memory, readMemory, nullptr, seekMemory) : nullptr;
    if (!io_) {
      av_free(block);
      freeSource();
      return fail(MD_ERR_OUTOFMEMORY, "out of memory");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  std::string name = path ? path : "memory";
  int r = avformat_open_input(&format_, path ? path : "", nullptr, nullptr);
  if (r < 0) {
    format_ = nullptr;  // freed by avformat_open_input
    freeSource();
    bool missing = r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR);
    return fail(missing ? MD_ERR_NOTFOUND : MD_ERR_BADDATA, name + ": " + avText(r));
  }
  r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) return bail(MD_ERR_BADDATA, name + ": " + avText(r));

  mdMediaInfo info;
  for (unsigned i = 0; i < format_->nb_streams; i++) {
    AVStream* stream = format_->streams[i];
    AVCodecParameters* par = stream->codecpar;
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0) continue;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && audio_ < 0) {
      if (!mdSoundFits(par->ch_layout.nb_channels, par->sample_rate))
        return bail(MD_ERR_TOOLARGE, name + ": sound of " + std::to_string(par->ch_layout.nb_channels) +
                                         " channels at " + std::to_string(par->sample_rate) + " Hz");
      audio_ = static_cast<int>(i);
      info.hasAudio = true;
      info.channels = static_cast<uint32_t>(par->ch_layout.nb_channels);
      info.sampleRate = static_cast<uint32_t>(par->sample_rate);
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && video_ < 0 &&
               !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      if (!mdPictureFits(par->width, par->height))
        return bail(MD_ERR_TOOLARGE,
                    name + ": picture of " + std::to_string(par->width) + " x " + std::to_string(par->height));
      video_ = static_cast<int>(i);
      info.hasVideo = true;
      AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                         : stream->r_frame_rate;
      if (rate.num > 0 && rate.den > 0)
        pictureMs_ = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 0, kPictureMaxMs);
      info.width = static_cast<uint32_t>(par->width);
      info.height = static_cast<uint32_t>(par->height);
    }
  }
  if (audio_ < 0 && video_ < 0) return bail(MD_ERR_BADDATA, name + ": no sound or picture");

  for (int index : {audio_, video_}) {
    if (index < 0) continue;
    AVCodecParameters* par = format_->streams[index]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) return bail(MD_ERR_UNSUPPORTED, name + ": no decoder");
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec) return bail(MD_ERR_OUTOFMEMORY, "out of memory");
    (index == audio_ ? audioCodec_ : videoCodec_) = codec;
    codec->thread_count = 1;
    r = avcodec_parameters_to_context(codec, par);
    if (r >= 0) r = avcodec_open2(codec, decoder, nullptr);
    if (r < 0) return bail(MD_ERR_BADDATA, name + ": " + avText(r));
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) return bail(MD_ERR_OUTOFMEMORY, "out of memory");

  startUs_ = format_->start_time != AV_NOPTS_VALUE ? std::clamp<int64_t>(format_->start_time, 0, kTimeLimitMs) : 0;
  int64_t durationUs = format_->duration;
  if (durationUs == AV_NOPTS_VALUE || durationUs <= 0) {
    durationUs = 0;
    for (int index : {audio_, video_}) {
      if (index < 0) continue;
      AVStream* stream = format_->streams[index];
      int64_t ms = msOf(stream->duration, stream->time_base, 0);
      if (ms != AV_NOPTS_VALUE) durationUs = std::max(durationUs, ms * 1000);
    }
  }
  info.durationMs = std::clamp<int64_t>(durationUs / 1000, 0, kTimeLimitMs);
  if (info.hasAudio) {
    outChannels_ = info.channels == 1 ? 1 : 2;
    outRate_ = info.sampleRate;
  }

  std::lock_guard<std::mutex> lock(mutex_);
  info_ = info;
  open_ = true;
  state_ = MD_STATE_STOPPED;
  stopMs_ = MD_POSITION_END;
  generation_++;
  baseMs_ = seekMs_ = decodedMs_ = wallMs_ = heardMs_ = 0;
  keptFrames_ = 0;
  completed_ = soundHeard_ = false;
  failure_ = MD_OK;
  sourceAtMs_ = 0;
  audioDone_ = !info.hasAudio;
  videoDone_ = !info.hasVideo;
  shown_ = Picture{};
  error_.clear();
  quit_ = false;
  soundNextMs_ = soundNext_ = pictureReadMs_ = 0;
  if (info.hasAudio && setup_.audioOut && !setup_.freeRun && sd8SharedContextCurrent()) {
    alGetError();
    alContext_ = alcGetCurrentContext();
    alGenSources(1, &source_);
    if (alGetError() == AL_NO_ERROR) {
      alGenBuffers(kAlBuffers, buffers_);
      if (alGetError() == AL_NO_ERROR) {
        al_ = true;
        freeBuffers_.assign(buffers_, buffers_ + kAlBuffers);
        alSourcef(source_, AL_GAIN, mdGainOf(volume_));
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
      } else {
        alDeleteSources(1, &source_);
        source_ = 0;
      }
    }
  }
  thread_ = std::thread([this] { threadMain(); });
  return MD_OK;
}

void Player::freeSource() {
  for (auto* queue : {&audioPackets_, &videoPackets_}) {
    for (AVPacket* packet : *queue) av_packet_free(&packet);
    queue->clear();
  }
  packetBytes_ = 0;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_freep(&scaled_);
  scaledBytes_ = 0;
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerLayout_);
  resamplerFormat_ = -1;
  resamplerRate_ = 0;
  avcodec_free_context(&audioCodec_);
  avcodec_free_context(&videoCodec_);
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  delete memory_;
  memory_ = nullptr;
  audio_ = video_ = -1;
  demuxEnd_ = audioFlushed_ = videoFlushed_ = false;
  pictureMs_ = 0;
  sound_.clear();
}

void Player::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (al_) {
    // The context may be gone with its sound8 device; then so are the names.
    if (alcGetCurrentContext() == alContext_) {
      alSourceStop(source_);
      alSourcei(source_, AL_BUFFER, 0);
      alDeleteSources(1, &source_);
      alDeleteBuffers(kAlBuffers, buffers_);
    }
    al_ = false;
    source_ = 0;
    freeBuffers_.clear();
    queuedFrames_.clear();
    playedFrames_ = 0;
  }
  freeSource();
  open_ = false;
  info_ = mdMediaInfo{};
  state_ = MD_STATE_STOPPED;
  events_.clear();
  pictures_.clear();
  shown_ = Picture{};
}

// ---- Player: clock and control (mutex_ held) -------------------------------

// The source for a seek (before mutex_), ahead of the thread's next step.
std::unique_lock<std::mutex> Player::lockSource() {
  seekers_++;
  std::unique_lock<std::mutex> source(sourceMutex_);
  seekers_--;
  return source;
}

int64_t Player::endLocked() const {
  if (stopMs_ == MD_POSITION_END || (info_.durationMs > 0 && stopMs_ > info_.durationMs)) return info_.durationMs;
  return stopMs_;
}

// The stop position set within the media, else -1: decoding then runs to
// the data's own end, whatever the duration said.
int64_t Player::stopLocked() const {
  if (stopMs_ == MD_POSITION_END || (info_.durationMs > 0 && stopMs_ >= info_.durationMs)) return -1;
  return stopMs_;
}

// Moves OpenAL's played buffers to the free list and restarts a source
// that ran dry while it should play.
void Player::serviceAlLocked() {
  if (!al_) return;
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !queuedFrames_.empty()) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    freeBuffers_.push_back(buffer);
    playedFrames_ += queuedFrames_.front();
    queuedFrames_.pop_front();
  }
  ALint playing = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &playing);
  // A stopped source counts every buffer queued on it as played: rewound,
  // new buffers wait to be heard.
  if (playing == AL_STOPPED && queuedFrames_.empty()) {
    alSourceRewind(source_);
    playing = AL_INITIAL;
  }
  if (state_ == MD_STATE_RUNNING && !completed_ && playing != AL_PLAYING && !queuedFrames_.empty())
    alSourcePlay(source_);
}

// The clock follows the sound while OpenAL has sound of this position to
// play; then the wall clock.
bool Player::soundClockLocked() const { return al_ && !soundHeard_; }

int64_t Player::positionLocked() {
  if (completed_) return completedMs_;
  if (soundClockLocked()) {
    serviceAlLocked();
    if (audioDone_ && queuedFrames_.empty() && sound_.empty()) {
      // Every sound was heard: the pictures may go on, on the wall clock
      // from here (a clip whose sound ends first would stand still).
      if (outRate_ > 0) baseMs_ += playedFrames_ * 1000 / outRate_;
      playedFrames_ = 0;
      wallMs_ = 0;
      runStart_ = Clock::now();
      soundHeard_ = true;
    }
  }
  int64_t ms = baseMs_;
  if (setup_.freeRun) {
    ms = decodedMs_;
  } else if (soundClockLocked()) {
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    if (outRate_ > 0) ms += (playedFrames_ + std::max(offset, 0)) * 1000 / outRate_;
    // The offset and the buffers played are read apart while the mixer
    // runs: a source that stops between them reads 0 for a moment.
    ms = std::max(ms, heardMs_);
    heardMs_ = ms;
  } else {
    int64_t running = wallMs_;
    if (state_ == MD_STATE_RUNNING)
      running += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - runStart_).count();
    ms += running;
  }
  // With everything decoded the clock stops at its end, where the end
  // (and its position) comes.
  if (audioDone_ && videoDone_) ms = std::min(ms, std::max(decodedMs_, baseMs_));
  int64_t end = endLocked();
  if (end > 0) ms = std::min(ms, end);
  return std::max<int64_t>(ms, 0);
}

// Pictures due at now become the one shown (the first at once); the queue
// then holds only pictures to come, so decoding goes on whether or not a
// window asks for them.
void Player::showDueLocked(int64_t now) {
  bool taken = false;
  while (!pictures_.empty() && (pictures_.front().timeMs <= now || shown_.pixels.empty())) {
    shown_ = std::move(pictures_.front());
    pictures_.pop_front();
    shownSerial_++;
    taken = true;
  }
  if (taken) wake_.notify_all();
}

// Everything decoded ahead goes and the source moves to ms (sourceMutex_
// held too). A source that cannot seek is left holding at the position it
// had, with nothing more to play until a seek succeeds.
mdResult Player::seekLocked(int64_t ms) {
  const int64_t was = positionLocked();
  generation_++;
  seekMs_ = baseMs_ = heardMs_ = ms;
  keptFrames_ = 0;
  completed_ = soundHeard_ = false;
  failure_ = MD_OK;
  wallMs_ = 0;
  runStart_ = Clock::now();
  decodedMs_ = ms;
  audioDone_ = !info_.hasAudio;
  videoDone_ = !info_.hasVideo;
  pictures_.clear();
  events_.clear();  // a completion not yet taken was the old position's
  if (al_) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);  // unqueues every buffer
    freeBuffers_.assign(buffers_, buffers_ + kAlBuffers);
    queuedFrames_.clear();
    playedFrames_ = 0;
  }
  int r = seekSource(ms);
  if (r < 0) {
    error_ = "seek to " + std::to_string(ms) + " ms failed: " + avText(r);
    audioDone_ = videoDone_ = true;
    completed_ = true;  // no event: the caller has the answer
    completedMs_ = was;
    return MD_ERR_BADDATA;
  }
  wake_.notify_all();
  return MD_OK;
}

// The end is that of what was decoded, within the stop position (or the
// duration): a cut file's real end, not what its header said.
void Player::completeLocked(mdResult result) {
  completedMs_ = endLocked() > 0 ? std::min(endLocked(), decodedMs_) : decodedMs_;
  completed_ = true;
  if (al_) alSourceStop(source_);
  events_.push_back({MD_EVENT_COMPLETE, result});
}

bool Player::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

mdResult Player::GetInfo(mdMediaInfo* info) {
  if (!info) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  *info = info_;
  return MD_OK;
}

mdResult Player::Run() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  if (state_ != MD_STATE_RUNNING) runStart_ = Clock::now();
  state_ = MD_STATE_RUNNING;
  serviceAlLocked();
  wake_.notify_all();
  return MD_OK;
}

mdResult Player::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  if (state_ == MD_STATE_RUNNING && !soundClockLocked())
    wallMs_ += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - runStart_).count();
  state_ = MD_STATE_PAUSED;
  if (al_) alSourcePause(source_);
  return MD_OK;
}

mdResult Player::Stop() {
  std::unique_lock<std::mutex> source = lockSource();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  int64_t at = positionLocked();
  bool wasCompleted = completed_;
  state_ = MD_STATE_STOPPED;
  return wasCompleted ? MD_OK : seekLocked(at);
}

mdState Player::GetState() {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

mdResult Player::GetDuration(int64_t* ms) {
  if (!ms) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  *ms = info_.durationMs;
  return MD_OK;
}

mdResult Player::GetPosition(int64_t* ms) {
  if (!ms) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  *ms = positionLocked();
  return MD_OK;
}

mdResult Player::SetPosition(int64_t ms) {
  std::unique_lock<std::mutex> source = lockSource();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  int64_t limit = info_.durationMs > 0 ? info_.durationMs : kTimeLimitMs;
  return seekLocked(std::clamp<int64_t>(ms, 0, limit));
}

mdResult Player::SetStopPosition(int64_t ms) {
  std::unique_lock<std::mutex> source = lockSource();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  if (ms < 0 && ms != MD_POSITION_END) return MD_ERR_INVALIDPARAM;
  stopMs_ = std::min(ms, kTimeLimitMs);
  // What was decoded ahead may lie past the new stop.
  return completed_ ? MD_OK : seekLocked(positionLocked());
}

mdResult Player::GetStopPosition(int64_t* ms) {
  if (!ms) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return MD_ERR_INVALIDCALL;
  *ms = stopMs_;
  return MD_OK;
}

mdResult Player::SetVolume(int32_t volume) {
  if (volume < MD_VOLUME_MIN || volume > MD_VOLUME_MAX) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = volume;
  if (al_) alSourcef(source_, AL_GAIN, mdGainOf(volume));
  return MD_OK;
}

mdResult Player::GetVolume(int32_t* volume) {
  if (!volume) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  *volume = volume_;
  return MD_OK;
}

void Player::SetNotify(void (*notify)(void*), void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  notify_ = notify;
  notifyContext_ = context;
}

bool Player::GetEvent(mdEvent* event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!event || events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

mdResult Player::GetVideoFrame(mdVideoFrame* out) {
  if (!out) return MD_ERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || !info_.hasVideo) return MD_ERR_INVALIDCALL;
  showDueLocked(positionLocked());
  if (shown_.pixels.empty()) return MD_ERR_INVALIDCALL;
  if (out->serial != shownSerial_) {
    out->width = shown_.width;
    out->height = shown_.height;
    out->timeMs = shown_.timeMs;
    out->pixels = shown_.pixels;
    out->serial = shownSerial_;
  }
  return MD_OK;
}

std::string Player::LastError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

// ---- Player: the decoding thread -------------------------------------------

// Drops what was read ahead and moves the demuxer: 0 or an FFmpeg error.
// A demuxer still where the target is, nothing read since, is not asked:
// some cannot seek at all, and the start needs none.
int Player::seekSource(int64_t ms) {
  for (auto* queue : {&audioPackets_, &videoPackets_}) {
    for (AVPacket* packet : *queue) av_packet_free(&packet);
    queue->clear();
  }
  packetBytes_ = 0;
  if (audioCodec_) avcodec_flush_buffers(audioCodec_);
  if (videoCodec_) avcodec_flush_buffers(videoCodec_);
  demuxEnd_ = audioFlushed_ = videoFlushed_ = false;
  sound_.clear();
  soundNextMs_ = ms;
  soundNext_ = ms * outRate_ / 1000;
  pictureReadMs_ = ms;
  if (sourceAtMs_ == ms) return 0;
  int64_t target = av_rescale(ms, AV_TIME_BASE, 1000) + startUs_;
  int r = avformat_seek_file(format_, -1, INT64_MIN, target, target, AVSEEK_FLAG_BACKWARD);
  sourceAtMs_ = r < 0 ? kUnknownMs : ms;
  return r < 0 ? r : 0;
}

// How long a picture of a duration in the picture stream's time base shows;
// the frame rate's when it does not say.
int64_t Player::showMsOf(int64_t duration) const {
  const AVRational base = format_->streams[video_]->time_base;
  if (duration <= 0 || base.num <= 0 || base.den <= 0) return pictureMs_;
  return std::clamp<int64_t>(av_rescale_q(duration, base, AVRational{1, 1000}), 0, kPictureMaxMs);
}

// 1: a frame in frame_; 0: no packet yet; -1: the stream ended; else an
// FFmpeg error.
int Player::receive(AVCodecContext* codec, std::deque<AVPacket*>* queue, bool* flushed) {
  for (;;) {
    int r = avcodec_receive_frame(codec, frame_);
    if (r == 0) return 1;
    if (r == AVERROR_EOF) return -1;
    if (r != AVERROR(EAGAIN)) return r < -1 ? r : AVERROR_INVALIDDATA;
    if (!queue->empty()) {
      AVPacket* packet = queue->front();
      queue->pop_front();
      packetBytes_ -= static_cast<size_t>(packet->size);
      if (codec == videoCodec_) {
        const AVStream* stream = format_->streams[video_];
        int64_t ms = msOf(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, stream->time_base, startUs_);
        if (ms != AV_NOPTS_VALUE) pictureReadMs_ = std::max(pictureReadMs_, ms + showMsOf(packet->duration));
      }
      r = avcodec_send_packet(codec, packet);
      av_packet_free(&packet);
      if (r < 0 && r != AVERROR(EAGAIN)) return r < -1 ? r : AVERROR_INVALIDDATA;
      continue;
    }
    if (demuxEnd_ && !*flushed) {
      *flushed = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    return 0;
  }
}

// Reads one packet into its stream's queue: 0, or an FFmpeg error.
int Player::demuxOne(bool soundDone, bool pictureDone) {
  sourceAtMs_ = kUnknownMs;
  int r = av_read_frame(format_, packet_);
  if (r == AVERROR_EOF) {
    demuxEnd_ = true;
    return 0;
  }
  if (r < 0) return r;
  // A stream that ended at the stop position takes no more packets.
  std::deque<AVPacket*>* queue = packet_->stream_index == audio_ && !soundDone     ? &audioPackets_
                                 : packet_->stream_index == video_ && !pictureDone ? &videoPackets_
                                                                                   : nullptr;
  if (!queue) {
    av_packet_unref(packet_);
    return 0;
  }
  if (packetBytes_ + static_cast<size_t>(packet_->size) > kPacketBytes) {
    av_packet_unref(packet_);
    return AVERROR_INVALIDDATA;  // one stream starves while the other floods
  }
  AVPacket* copy = av_packet_clone(packet_);
  av_packet_unref(packet_);
  if (!copy) return AVERROR(ENOMEM);
  packetBytes_ += static_cast<size_t>(copy->size);
  queue->push_back(copy);
  return 0;
}

// Hands converted sound to OpenAL (mutex_ held); last: whatever is left.
void Player::queueSound(bool last) {
  size_t frames = sound_.size() / outChannels_;
  if (frames == 0 || (!last && static_cast<int64_t>(frames) * 1000 < kAlChunkMs * outRate_)) return;
  serviceAlLocked();
  if (freeBuffers_.empty()) return;
  ALuint buffer = freeBuffers_.back();
  freeBuffers_.pop_back();
  alBufferData(buffer, outChannels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, sound_.data(),
               static_cast<ALsizei>(sound_.size() * sizeof(int16_t)), static_cast<ALsizei>(outRate_));
  alSourceQueueBuffers(source_, 1, &buffer);
  queuedFrames_.push_back(static_cast<uint32_t>(frames));
  sound_.clear();
  if (state_ == MD_STATE_RUNNING && !completed_) {
    ALint playing = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &playing);
    if (playing != AL_PLAYING) alSourcePlay(source_);
  }
}

// Converts the sound frame in frame_, trims it to the seek target and the
// stop, and passes it on.
mdResult Player::takeSound(uint64_t generation) {
  const AVFrame* f = frame_;
  if (!mdSoundFits(f->ch_layout.nb_channels, f->sample_rate) || f->nb_samples < 0) return MD_ERR_TOOLARGE;
  if (static_cast<uint32_t>(f->sample_rate) != outRate_) return MD_ERR_BADDATA;  // the clock counts at one rate
  if (!resampler_ || resamplerFormat_ != f->format || resamplerRate_ != f->sample_rate ||
      av_channel_layout_compare(&resamplerLayout_, &f->ch_layout) != 0) {
    swr_free(&resampler_);
    av_channel_layout_uninit(&resamplerLayout_);
    AVChannelLayout out{};
    av_channel_layout_default(&out, static_cast<int>(outChannels_));
    int r = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, f->sample_rate,
                                const_cast<AVChannelLayout*>(&f->ch_layout),
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (r < 0 || swr_init(resampler_) < 0) return MD_ERR_BADDATA;
    if (av_channel_layout_copy(&resamplerLayout_, &f->ch_layout) < 0) return MD_ERR_OUTOFMEMORY;
    resamplerFormat_ = f->format;
    resamplerRate_ = f->sample_rate;
  }
  int room = swr_get_out_samples(resampler_, f->nb_samples);
  if (room < 0) return MD_ERR_BADDATA;
  std::vector<int16_t> out(static_cast<size_t>(room) * outChannels_);
  auto* outData = reinterpret_cast<uint8_t*>(out.data());
  int got = swr_convert(resampler_, &outData, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  if (got < 0) return MD_ERR_BADDATA;
  out.resize(static_cast<size_t>(got) * outChannels_);

  AVStream* stream = format_->streams[audio_];
  // Counted in samples, so that a seek and a stop cut at the exact sample.
  int64_t rate = outRate_;
  int64_t start = soundNext_;
  int64_t ts = f->best_effort_timestamp;
  if (ts != AV_NOPTS_VALUE && stream->time_base.num > 0 && stream->time_base.den > 0) {
    int64_t us = std::clamp<int64_t>(av_rescale_q(ts, stream->time_base, AVRational{1, 1000000}),
                                     -kTimeLimitMs * 1000, kTimeLimitMs * 1000);
    start = av_rescale(us - startUs_, rate, 1000000);
  }
  int64_t first = 0, count = got;
  std::unique_lock<std::mutex> lock(mutex_);
  if (generation != generation_) return MD_OK;
  // Sound before the seek target is skipped, sound from the stop on ends it.
  int64_t target = seekMs_ * rate / 1000;
  if (start < target) first = std::min<int64_t>(count, target - start);
  int64_t end = stopLocked();
  bool ends = false;
  if (end >= 0 && start + count >= end * rate / 1000) {
    count = std::clamp<int64_t>(end * rate / 1000 - start, first, count);
    ends = true;
  }
  soundNext_ = start + got;
  soundNextMs_ = soundNext_ * 1000 / rate;
  decodedMs_ = std::max(decodedMs_, std::min(soundNextMs_, end >= 0 ? end : soundNextMs_));
  const int16_t* kept = out.data() + first * outChannels_;
  uint32_t keptFrames = static_cast<uint32_t>(count - first);
  if (al_ && keptFrames > 0) {
    // Stamps that lag the samples would end the clip before its sound is
    // heard, and the clock would step back to them.
    keptFrames_ += keptFrames;
    const int64_t heardEnd = seekMs_ + keptFrames_ * 1000 / rate;
    decodedMs_ = std::max(decodedMs_, end >= 0 ? std::min(heardEnd, end) : heardEnd);
    sound_.insert(sound_.end(), kept, kept + static_cast<size_t>(keptFrames) * outChannels_);
    queueSound(false);
  }
  if (ends) {
    audioDone_ = true;
    if (al_) queueSound(true);
  }
  lock.unlock();
  if (setup_.tap && keptFrames > 0) setup_.tap(setup_.tapContext, kept, keptFrames, outChannels_, outRate_);
  return MD_OK;
}

// Scales the picture in frame_ to 0xAARRGGBB words and queues it.
mdResult Player::takePicture(uint64_t generation) {
  const AVFrame* f = frame_;
  if (!mdPictureFits(f->width, f->height)) return MD_ERR_TOOLARGE;
  AVStream* stream = format_->streams[video_];
  int64_t timeMs = msOf(f->best_effort_timestamp, stream->time_base, startUs_);
  int64_t showMs = showMsOf(f->pkt_duration);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) return MD_OK;
    if (timeMs == AV_NOPTS_VALUE) timeMs = pictures_.empty() ? seekMs_ : pictures_.back().timeMs;
    int64_t end = stopLocked();
    if (end >= 0 && timeMs >= end) {
      videoDone_ = true;
      return MD_OK;
    }
  }
  scaler_ = sws_getCachedContext(scaler_, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                 f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler_) return MD_ERR_BADDATA;
  // The scaler writes whole blocks of pixels, past a row's end and past the
  // last row of a picture packed tight: it scales into rows of a multiple
  // of kScaleAlign bytes with a spare block after them, then the rows are
  // copied out.
  const int stride = (f->width * 4 + kScaleAlign - 1) / kScaleAlign * kScaleAlign;
  av_fast_malloc(&scaled_, &scaledBytes_,
                 static_cast<size_t>(stride) * static_cast<size_t>(f->height) + kScaleAlign);
  if (!scaled_) return MD_ERR_OUTOFMEMORY;
  uint8_t* planes[4] = {scaled_, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  if (sws_scale(scaler_, f->data, f->linesize, 0, f->height, planes, strides) != f->height) return MD_ERR_BADDATA;
  Picture picture{timeMs, static_cast<uint32_t>(f->width), static_cast<uint32_t>(f->height), {}};
  picture.pixels.resize(static_cast<size_t>(f->width) * static_cast<size_t>(f->height));
  for (int y = 0; y < f->height; y++)
    std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(f->width),
                scaled_ + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(f->width) * 4);
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation != generation_) return MD_OK;
  // Pictures before the seek target only keep the last of them.
  if (!pictures_.empty() && pictures_.back().timeMs < seekMs_ && timeMs <= seekMs_) pictures_.pop_back();
  int64_t end = stopLocked();
  decodedMs_ = std::max(decodedMs_, end >= 0 ? std::min(timeMs + showMs, end) : timeMs + showMs);
  if (setup_.freeRun && pictures_.size() >= kVideoAhead) pictures_.pop_front();  // nobody waits for them
  pictures_.push_back(std::move(picture));
  return MD_OK;
}

void Player::threadMain() {
  winCrashThreadBegin();  // the crash handler's own stack in this thread too
  uint64_t generation = 0;
  for (;;) {
    bool notify = false;
    bool wantSound = false, wantPicture = false, soundDone = false, pictureDone = false;
    // Held through the step: a seek waits for it, and one made before it is
    // seen whole (its generation with it). A waiting seeker goes first.
    while (seekers_.load() > 0) std::this_thread::yield();
    std::unique_lock<std::mutex> source(sourceMutex_);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (quit_) return;
      generation = generation_;
      serviceAlLocked();
      if (al_ && audioDone_ && !sound_.empty()) queueSound(true);
      soundDone = audioDone_;
      pictureDone = videoDone_;
      if (!completed_) {
        int64_t now = positionLocked();
        if (info_.hasVideo) showDueLocked(now);
        // Under the sound clock the end waits for the sound to be heard;
        // then (or on the wall clock) for the clock to pass what was decoded.
        bool due = setup_.freeRun || (!soundClockLocked() &&
                                      now >= std::min(decodedMs_, endLocked() > 0 ? endLocked() : decodedMs_));
        if (audioDone_ && videoDone_ && due && state_ == MD_STATE_RUNNING) {
          completeLocked(failure_);
          notify = true;
        }
        bool freeRun = setup_.freeRun && state_ == MD_STATE_RUNNING;
        if (!audioDone_) {
          if (setup_.freeRun) wantSound = freeRun;
          else if (al_) wantSound = !freeBuffers_.empty();
          else wantSound = soundNextMs_ < now + kWallAheadMs || (endLocked() > 0 && now >= endLocked());
        }
        if (!videoDone_) wantPicture = setup_.freeRun ? freeRun : pictures_.size() < kVideoAhead;
      }
      if (notify) {
        auto call = notify_;
        void* context = notifyContext_;
        lock.unlock();
        source.unlock();
        if (call) call(context);
        continue;
      }
      if (!wantSound && !wantPicture) {
        source.unlock();
        wake_.wait_for(lock, std::chrono::milliseconds(5));
        continue;
      }
    }

    // One step: a frame of the stream that needs one, else a packet.
    mdResult result = MD_OK;
    int got = 0;
    if (wantSound) {
      got = receive(audioCodec_, &audioPackets_, &audioFlushed_);
      if (got == 1) result = takeSound(generation);
      else if (got == -1) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) {
          audioDone_ = true;
          if (al_) queueSound(true);
        }
      }
      if (got == 1 || got == -1) {
        av_frame_unref(frame_);
        wantPicture = false;
      }
    }
    if (result == MD_OK && got >= 0 && wantPicture && !(wantSound && got != 0)) {
      got = receive(videoCodec_, &videoPackets_, &videoFlushed_);
      if (got == 1) result = takePicture(generation);
      else if (got == -1) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) {
          videoDone_ = true;
          int64_t end = stopLocked();
          decodedMs_ = std::max(decodedMs_, end >= 0 ? std::min(pictureReadMs_, end) : pictureReadMs_);
        }
      }
      if (got == 1 || got == -1) av_frame_unref(frame_);
    }
    if (result == MD_OK && got == 0) {
      if (demuxEnd_) {
        // Nothing more will come for a stream its decoder still waits on.
        got = AVERROR_INVALIDDATA;
      } else {
        got = demuxOne(soundDone, pictureDone);
      }
    }
    if (result == MD_OK && got < -1) result = got == AVERROR(ENOMEM) ? MD_ERR_OUTOFMEMORY : MD_ERR_BADDATA;
    if (result != MD_OK) {
      // Decoding stops here; what was decoded before the fault still plays,
      // and the end it comes to carries the fault.
      std::lock_guard<std::mutex> lock(mutex_);
      if (generation == generation_ && !completed_ && failure_ == MD_OK) {
        error_ = std::string("decoding failed: ") + mdResultText(result);
        failure_ = result;
        audioDone_ = videoDone_ = true;
        if (al_) queueSound(true);
      }
    }
  }
}

}  // namespace

// ---- Public functions ------------------------------------------------------

mdPlayer* mdCreatePlayer(const mdPlayerSetup& setup) {
  mdQuietLibraries();
  return new Player(setup);
}
