// media: the media player beneath the music, CD and intro services. A player
// opens one file (or a memory copy of one), decodes it on its own thread and
// plays its sound as an OpenAL stream on the device sound8 opened; it runs,
// pauses, stops, seeks in ms, plays up to a stop position and then posts a
// completion event. A video window draws the player's current video frame
// over a gfx8 device's viewport when the main loop asks. A recording fake
// player answers the same interface for tests, and the encoder writes FLAC,
// Ogg Vorbis and Ogg Theora files for the demo data.
// Depends on platform/gfx8's face; FFmpeg, OpenAL and sound8's shared context
// inside the module, nothing of the project above platform/.
// Errors: calls answer an mdResult (MD_OK or a code, never an exception); a
// player keeps the text of its last failure (LastError). Media files are
// outside data: a picture above 4096 x 4096 or sound above 8 channels is
// refused at open; a decode error ends decoding there: what was decoded
// before it still plays, and the completion that follows carries the error.
// A seek the media cannot make is the caller's error.
// Ownership: Release frees a player or video window; a video window goes
// before its player and its device, a player before the sound8 device it
// plays into. The encoder writes to a temporary name, then renames.
// Threads: a player locks itself, so it may be called from any thread (one
// caller at a time is the services' rule, not a need); its notify callback
// runs on the player's own thread with no lock of the player held; Open,
// Close and Release wait for that thread, so they must not be called while
// holding a lock the callback takes; a seek waits for the decoding step in
// progress. A video window is used on the thread of its gfx8 device only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class gfx8Device;

// ---- Results ---------------------------------------------------------------

enum mdResult : int32_t {
  MD_OK = 0,
  MD_ERR_INVALIDPARAM = 1,
  MD_ERR_INVALIDCALL = 2,  // nothing open, or not now
  MD_ERR_NOTFOUND = 3,     // the file cannot be opened
  MD_ERR_BADDATA = 4,      // not a media file we can read, or damaged
  MD_ERR_TOOLARGE = 5,     // a size beyond the limits below
  MD_ERR_UNSUPPORTED = 6,  // no decoder or encoder for it
  MD_ERR_OUTOFMEMORY = 7,
  MD_ERR_GENERIC = 8,
};
const char* mdResultText(int32_t result);  // never null

// ---- Limits ----------------------------------------------------------------

constexpr uint32_t MD_MAX_PICTURE_EDGE = 4096;  // width and height of a video
constexpr uint32_t MD_MAX_CHANNELS = 8;         // channels of a sound stream

// ---- Records ---------------------------------------------------------------

enum mdState : int32_t { MD_STATE_STOPPED = 0, MD_STATE_PAUSED = 1, MD_STATE_RUNNING = 2 };

// Positions are ms from the start of the media. MD_POSITION_END as a stop
// position plays to the end of the media.
constexpr int64_t MD_POSITION_END = -1;

// Volume in hundredths of a decibel.
constexpr int32_t MD_VOLUME_MIN = -10000;  // silent
constexpr int32_t MD_VOLUME_MAX = 0;

// What the player posts. MD_EVENT_COMPLETE: playback reached the stop
// position or the end of the data, or what was decoded before a decode
// error (result then names the error); the state stays running, as after a
// clean end, so a seek and a run go on.
enum mdEventCode : int32_t { MD_EVENT_COMPLETE = 1 };
struct mdEvent {
  int32_t code;    // mdEventCode
  int32_t result;  // MD_OK for a clean end, else the error that ended it
};

struct mdMediaInfo {
  int64_t durationMs = 0;  // 0 when the media does not say
  bool hasAudio = false, hasVideo = false;
  uint32_t channels = 0, sampleRate = 0;  // of the sound stream
  uint32_t width = 0, height = 0;         // of the picture
};

// One decoded picture, 0xAARRGGBB words, top row first.
struct mdVideoFrame {
  uint32_t width = 0, height = 0;
  int64_t timeMs = 0;   // its time stamp
  uint64_t serial = 0;  // grows with each new frame shown; 0: none yet
  std::vector<uint32_t> pixels;
};

// The sound the player hands to OpenAL, seen by a tap: 16-bit interleaved
// frames, one or two channels (more are mixed down to two) at the media's
// rate, in playing order from the position the player started or seeked to.
typedef void (*mdAudioTap)(void* context, const int16_t* samples, uint32_t frames, uint32_t channels,
                           uint32_t rate);

struct mdPlayerSetup {
  // Play the sound into sound8's shared OpenAL context when one is current:
  // the clock is then the sound heard, and once all of it was heard the
  // wall clock, so pictures that outlast the sound go on to their end (else,
  // or when false, the sound is decoded and dropped, and the clock is the
  // wall clock).
  bool audioOut = true;
  // Decode as fast as the data allows, the clock being what is decoded, not
  // what is heard (tests and fuzzing; no sound is played).
  bool freeRun = false;
  mdAudioTap tap = nullptr;
  void* tapContext = nullptr;
};

// ---- Player ----------------------------------------------------------------

class mdPlayer {
 public:
  virtual void Release() = 0;

  // Opens a file or a copy of size bytes in memory; closes what was open
  // first. The player is then stopped at 0, to the end, volume kept.
  virtual mdResult Open(const char* path) = 0;
  virtual mdResult OpenMemory(const uint8_t* data, size_t size) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  virtual mdResult GetInfo(mdMediaInfo* info) = 0;

  // Run plays from the position; Pause holds it with the sound kept; Stop
  // holds it too and drops what was decoded ahead. The position survives
  // all three.
  virtual mdResult Run() = 0;
  virtual mdResult Pause() = 0;
  virtual mdResult Stop() = 0;
  virtual mdState GetState() = 0;

  // The duration is the media's word (a cut file's header may say more than
  // there is); once completed, the position is where the data really ended.
  virtual mdResult GetDuration(int64_t* ms) = 0;
  virtual mdResult GetPosition(int64_t* ms) = 0;
  // Moves the position (clamped to the media); a running player plays on
  // from there, a completed one starts again. A seek the media cannot make
  // answers MD_ERR_BADDATA (LastError says why) and leaves the player at the
  // position it had with nothing to play, and no event, until a seek
  // succeeds. Stop and SetStopPosition seek too and answer the same way.
  // A seek drops a completion not yet taken: it was the old position's.
  virtual mdResult SetPosition(int64_t ms) = 0;
  // Where playback completes: a ms position or MD_POSITION_END.
  virtual mdResult SetStopPosition(int64_t ms) = 0;
  virtual mdResult GetStopPosition(int64_t* ms) = 0;

  // MD_VOLUME_MIN..MD_VOLUME_MAX, else MD_ERR_INVALIDPARAM.
  virtual mdResult SetVolume(int32_t volume) = 0;
  virtual mdResult GetVolume(int32_t* volume) = 0;

  // Events: notify is called (player's thread, no lock held) each time an
  // event is queued; it should only wake whoever drains them. GetEvent takes
  // the oldest without waiting: false when there is none.
  virtual void SetNotify(void (*notify)(void* context), void* context) = 0;
  virtual bool GetEvent(mdEvent* event) = 0;

  // The picture due at the position; MD_ERR_INVALIDCALL without video or
  // before the first picture. Pixels are copied only when out->serial differs
  // from the current frame's.
  virtual mdResult GetVideoFrame(mdVideoFrame* out) = 0;

  // The text of the last failure ("" when none), e.g. why a file was refused.
  virtual std::string LastError() = 0;

 protected:
  ~mdPlayer() = default;
};

// The FFmpeg player; null only when out of memory.
mdPlayer* mdCreatePlayer(const mdPlayerSetup& setup);

// ---- Video window ----------------------------------------------------------

// Draws the player's picture stretched over the device's viewport.
class mdVideoWindow {
 public:
  virtual void Release() = 0;
  // When the picture due differs from the one drawn last (or force is set):
  // draws it and presents the device; *drew tells whether it did. Between
  // pictures it touches nothing, so it can be called at any rate.
  virtual mdResult Present(bool force, bool* drew) = 0;

 protected:
  ~mdVideoWindow() = default;
};

// On the device's thread; the player and device are lent, not owned.
mdResult mdCreateVideoWindow(mdPlayer* player, gfx8Device* device, mdVideoWindow** out);

// ---- Fake player -----------------------------------------------------------

// A recording stand-in for tests: files are the names the setup lists, each
// with a scripted duration; the position moves only by mdFakeAdvance. It
// decodes nothing: no sound, and GetVideoFrame answers MD_ERR_INVALIDCALL.
struct mdFakeMedia {
  std::string path;
  int64_t durationMs = 0;
  bool hasVideo = false;
};
struct mdFakeSetup {
  std::vector<mdFakeMedia> media;  // Open of any other name: MD_ERR_NOTFOUND
  mdResult runResult = MD_OK;      // answer of Run when a file is open
};

struct mdFakeState {
  std::string path;  // "" when nothing is open
  mdState state = MD_STATE_STOPPED;
  int64_t positionMs = 0, stopMs = MD_POSITION_END;
  int32_t volume = 0;
  int32_t completions = 0;  // events posted
};

mdPlayer* mdCreateFakePlayer(const mdFakeSetup& setup);
// The fake's record; null when the player is no fake.
const mdFakeState* mdFakeStateOf(mdPlayer* player);
// Every call so far, one line each ("Open music\\a.ogg", "SetVolume -800");
// cleared by the test. Null when the player is no fake.
std::vector<std::string>* mdFakeLog(mdPlayer* player);
// Moves a running fake's position on by ms; reaching the stop position (or
// the duration) completes it (as the real one does: once, state kept).
void mdFakeAdvance(mdPlayer* player, int64_t ms);
// Posts a completion now (result MD_OK or an error), as a decode error or the
// end would.
void mdFakeComplete(mdPlayer* player, mdResult result);

// ---- Encoder ---------------------------------------------------------------

enum mdAudioCodec : int32_t {
  MD_AUDIO_FLAC = 0,    // lossless, a ".flac" file
  MD_AUDIO_VORBIS = 1,  // an Ogg Vorbis file
};

// 16-bit interleaved sound.
struct mdPcm {
  const int16_t* samples = nullptr;
  size_t frames = 0;
  uint32_t channels = 0;  // 1..MD_MAX_CHANNELS
  uint32_t rate = 0;      // 8000..192000 Hz
};

// Pictures of one size, 0xAARRGGBB words, top row first, each frame
// width x height words after the previous one.
struct mdPictures {
  const uint32_t* pixels = nullptr;
  uint32_t count = 0;
  uint32_t width = 0, height = 0;  // even, 16..MD_MAX_PICTURE_EDGE
  uint32_t fps = 0;                // 1..120
};

// Writes an audio file of one codec. error (may be null) gets the reason.
mdResult mdEncodeAudio(const char* path, mdAudioCodec codec, const mdPcm& pcm, std::string* error);
// Writes an Ogg Theora video, with a Vorbis sound track when pcm.frames > 0.
mdResult mdEncodeVideo(const char* path, const mdPictures& pictures, const mdPcm& pcm, std::string* error);
