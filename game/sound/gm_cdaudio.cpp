// The CD audio service 'GSCD': the handler posts numbered commands to a
// queue; the CD thread owns the drive (a folder of "trackNN.*" files), the
// media player that plays them and every CD state, and carries the commands
// out in order, with a timer that notices a disc put in or taken out and a
// track that ended. Tracks follow a shuffled order made by the fixed
// recurrence from seed 13, so every order for one track count is the same.
// Depends on platform/media's player, the platform path layer, the settings
// store and data paths (main thread), the message framework.
#include "game/sound/gm_cdaudio.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/gm_local.h"
#include "game/objects/gm_objects.h"
#include "platform/media/media.h"
#include "platform/win/wincrash.h"
#include "platform/win/winpath.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// The thread's own commands beside the posted ones.
constexpr uint32_t CMD_TIMER = 1;
constexpr uint32_t CMD_NOTIFY = 2;  // the player posted an event
// Handled by the thread's loop before carryOut. The three numbers share one range with the GMS_CD_
// commands, so none of those may use them.
constexpr uint32_t CMD_QUIT = 3;

// As endMs it means play to the end of the file. Being below any start, it also fails the toMs >
// fromMs test in playFrom, which then sets no stop position.
constexpr int64_t END_OF_TRACK = -1;
// A stopped track counts as played out when its position is within this distance of the end.
constexpr int64_t NEAR_END_MS = 1000;

// record is set for GMS_CD_REQUEST alone. Once push succeeds the queue owns it, and carryOut or
// the thread's shutdown frees it; if push fails it stays with the caller.
struct Command {
  uint32_t message;
  intptr_t value;
  gmsCDREQUEST* record;
};

// Everything the CD thread owns.
struct Cd {
  std::string folder;
  std::vector<std::string> files;  // files[n - 1] plays track n
  mdPlayer* player = nullptr;
  // -1 without a disc; scanDisc does not leave a 0 here.
  int32_t trackCount = -1;
  int32_t state = GMS_CD_NO_DISC;
  // Lets the timer start or continue tracks by itself. Posted commands work without it.
  bool autoOn = false;
  // Set once a request was accepted. Play, stop, pause and resume do nothing without it.
  bool request = false;
  // The track asked for. It differs from loadedTrack while a new request waits to be played.
  int32_t track = -1;
  int64_t startMs = 0;
  float length = -1.0f;
  int64_t endMs = END_OF_TRACK;
  int32_t endMode = GMS_CD_END_STOP;
  int64_t pauseMs = 0;
  // Tells resume which way to go: reopen the file at pauseMs, or just run the paused player.
  bool systemPause = false;
  std::vector<int32_t> order;
  size_t readPos = 0;
  bool newOrder = true;
  int32_t loadedTrack = -1;
  bool finished = false;  // the player completed its part
};

// ---- state -----------------------------------------------------------------

// Main thread.
bool g_disabled = true;
std::thread g_thread;
gmsCDPLAYERFACTORY g_factory = nullptr;

// The queue and the start hand-shake.
std::mutex g_queueMutex;
// Serves two waits: the thread's wait for commands and the wait of start() for the thread's
// answer.
std::condition_variable g_queueCv;
std::condition_variable g_idleCv;
std::deque<Command> g_queue;
bool g_window = false;  // the thread takes commands
// A command is carried out without the lock, so an empty queue alone does not mean that the thread
// is idle.
bool g_busy = false;
bool g_openDone = false;
bool g_opened = false;
// 0 or less turns the timer off; the thread then wakes for commands alone.
int32_t g_timerMs = GMS_CD_TIMER_MS;

// Read by the tests once the thread is idle.
Cd* g_cd = nullptr;

// ---- internal functions ----------------------------------------------------

uint32_t shuffleNext(uint32_t* x) {
  *x = *x * 214013u + 2531011u;
  // The unsigned arithmetic wraps at 32 bits on purpose, and 15 of the upper bits are the result.
  // From x = 13 the next x is 5313180, which gives 81.
  return (*x >> 16) & 0x7FFF;
}

bool readableFile(const std::string& path) {
  // Opening the file proves that it can be read, and fstat on the open descriptor looks at that
  // same file.
  const int fd = winOpen(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

// "trackNN.<anything>", NN 01..99, without case.
int32_t trackNumber(const std::string& name) {
  // Eight characters is the shortest match, "track01.". "Track07.ogg" gives 7; 0 stands for no
  // match, and "track00." gives it too. The casts are needed because isdigit is undefined for
  // negative char values.
  if (name.size() < 8 || strncasecmp(name.c_str(), "track", 5) != 0) return 0;
  if (!std::isdigit(static_cast<unsigned char>(name[5])) || !std::isdigit(static_cast<unsigned char>(name[6])) ||
      name[7] != '.')
    return 0;
  return (name[5] - '0') * 10 + (name[6] - '0');
}

// The disc: tracks 1..n, each a regular readable file, up to the first gap.
void scanDisc(Cd& cd) {
  cd.files.clear();
  std::vector<winDIRENTRY> entries;
  if (cd.folder.empty() || !winListDir(cd.folder.c_str(), &entries)) {
    cd.trackCount = -1;
    return;
  }
  // Indexed by track number, slot 0 unused. It has to reach 99, the largest number trackNumber can
  // give.
  std::vector<std::string> byNumber(GMS_CD_MAX_TRACKS + 1);
  for (const winDIRENTRY& e : entries) {
    const int32_t n = e.directory ? 0 : trackNumber(e.name);
    // The first readable file of a number wins. An unreadable one leaves the slot empty, so
    // another file with the same number can still fill it.
    if (n < 1 || !byNumber[n].empty()) continue;
    const std::string path = cd.folder + "/" + e.name;
    if (readableFile(path)) byNumber[n] = path;
  }
  // Files 1, 2 and 4 give a disc of two tracks.
  for (int32_t n = 1; n <= GMS_CD_MAX_TRACKS && !byNumber[n].empty(); ++n) cd.files.push_back(byNumber[n]);
  cd.trackCount = cd.files.empty() ? -1 : int32_t(cd.files.size());
}

// Reads the folder again on each call, so files and trackCount may change here and a track number
// from before has to be checked again.
bool discPresent(Cd& cd) {
  scanDisc(cd);
  return cd.trackCount > 0;
}

// What the drive does now.
int32_t driveMode(Cd& cd) {
  if (cd.trackCount <= 0 || !cd.player || cd.loadedTrack < 0)
    return cd.trackCount > 0 ? GMS_CD_STOPPED : GMS_CD_NO_DISC;
  switch (cd.player->GetState()) {
    // A player that reached its end still reports running; finished turns that into stopped.
    case MD_STATE_RUNNING: return cd.finished ? GMS_CD_STOPPED : GMS_CD_PLAYING;
    case MD_STATE_PAUSED: return GMS_CD_PAUSED;
    default: return GMS_CD_STOPPED;
  }
}

// A system pause stops the player, so the drive alone would report stopped. The paused state is
// therefore kept until the drive plays or the disc is gone.
void refresh(Cd& cd) {
  const int32_t mode = driveMode(cd);
  cd.state = mode == GMS_CD_STOPPED && cd.state == GMS_CD_PAUSED ? GMS_CD_PAUSED : mode;
}

// Only the thread itself posts while it runs, and the main thread.
bool push(const Command& c) {
  {
    // The window is tested under the same lock that closes it at shutdown, so a command is either
    // queued in time to be handled or freed, or refused.
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (!g_window) return false;
    g_queue.push_back(c);
  }
  g_queueCv.notify_all();
  return true;
}

void post(uint32_t message, intptr_t value = 0) {
  if (!g_disabled) push({message, value, nullptr});
}

// Called by the player. It only queues a command, so the events are read on the CD thread and the
// Cd state needs no lock.
void notifyCd(void*) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (!g_window) return;
  g_queue.push_back({CMD_NOTIFY, 0, nullptr});
  g_queueCv.notify_all();
}

int32_t nextShuffled(Cd& cd) {
  const int32_t n = cd.trackCount;
  if (n <= 0) return 1;
  // A disc with another track count makes the old order useless. When an order is used up, the
  // next one for the same count is the same again.
  if (cd.newOrder || cd.readPos >= cd.order.size() || cd.order.size() != size_t(n)) {
    cd.order.resize(size_t(n));
    gmsCDShuffleOrder(n, cd.order.data());
    cd.readPos = 0;
    cd.newOrder = false;
  }
  return cd.order[cd.readPos++];
}

void setRequest(Cd& cd, int32_t track, float start, float length, int32_t endMode) {
  refresh(cd);
  if (cd.state == GMS_CD_NO_DISC || !discPresent(cd)) return;
  // Negative takes the next shuffled track, 0 means the first, and a number past the end means the
  // last track.
  if (track < 0) track = nextShuffled(cd);
  else if (track == 0) track = 1;
  else if (track > cd.trackCount) track = cd.trackCount;
  cd.endMode = endMode;
  // Positions in whole seconds, as the drive counts them.
  const int64_t startMs = std::isfinite(start) && start > 0 ? int64_t(start) * 1000 : 0;
  // Start 30.7 with length 10.9 plays from 30000 to 40000 ms. A length below 0.0001, such as -1,
  // keeps the end of the track. The negated comparison lets NaN into the branch, where the request
  // is refused.
  int64_t endMs = END_OF_TRACK;
  if (!(length < 0.0001f)) {
    if (!std::isfinite(length)) return;
    endMs = startMs + int64_t(length) * 1000;
  }
  if (!readableFile(cd.files[size_t(track - 1)])) return;
  cd.track = track;
  cd.startMs = startMs;
  cd.length = length;
  cd.endMs = endMs;
  cd.request = true;
}

// The file must be open before positions can be set, and both are set before Run so that nothing
// outside the part is heard. A failed Open clears loadedTrack, so driveMode no longer asks the
// player.
bool playFrom(Cd& cd, int32_t track, int64_t fromMs, int64_t toMs) {
  if (track < 1 || track > int32_t(cd.files.size()) || !cd.player) return false;
  if (cd.player->Open(cd.files[size_t(track - 1)].c_str()) != MD_OK) {
    cd.loadedTrack = -1;
    return false;
  }
  cd.loadedTrack = track;
  cd.finished = false;
  if (cd.player->SetPosition(fromMs) != MD_OK) return false;
  if (cd.player->SetStopPosition(toMs > fromMs ? toMs : MD_POSITION_END) != MD_OK) return false;
  return cd.player->Run() == MD_OK;
}

// Starts at the beginning of the requested part, even when that track is playing or paused; resume
// is the call that continues.
void play(Cd& cd) {
  refresh(cd);
  if (cd.state == GMS_CD_NO_DISC || !cd.request) return;
  if (playFrom(cd, cd.track, cd.startMs, cd.endMs)) cd.state = GMS_CD_PLAYING;
}

// The request is kept, so a later play starts the same part again.
void stop(Cd& cd) {
  refresh(cd);
  if (cd.state != GMS_CD_PLAYING || !cd.request) return;
  if (cd.player->Stop() == MD_OK) cd.state = GMS_CD_STOPPED;
}

void pause(Cd& cd, bool system) {
  cd.systemPause = system;
  refresh(cd);
  if (cd.state != GMS_CD_PLAYING || !cd.request) return;
  // A system pause notes the position and stops the player; resume opens the file again. The
  // position is cut to whole seconds: 83456 becomes 83000. The other kind of pause leaves the file
  // open in the player.
  if (system) {
    int64_t position = 0;
    if (cd.player->GetPosition(&position) != MD_OK) return;
    // A newer request may have changed track without playing it. Resume has to go on with the one
    // that was heard.
    cd.track = cd.loadedTrack;
    cd.pauseMs = position / 1000 * 1000;
    if (cd.player->Stop() == MD_OK) cd.state = GMS_CD_PAUSED;
  } else if (cd.player->Pause() == MD_OK) {
    cd.state = GMS_CD_PAUSED;
  }
}

void resume(Cd& cd) {
  refresh(cd);
  if (cd.state != GMS_CD_PAUSED || !cd.request) return;
  const bool ok = cd.systemPause ? playFrom(cd, cd.track, cd.pauseMs, cd.endMs) : cd.player->Run() == MD_OK;
  if (ok) cd.state = GMS_CD_PLAYING;
}

// A request the thread posts to itself, then plays.
void postSelf(Cd& cd, int32_t track, int32_t endMode) {
  // Goes through the queue so that setRequest checks the disc and the track number again, after
  // any commands already waiting. Start and length of the last request are taken over.
  auto* r = static_cast<gmsCDREQUEST*>(vekCalloc(1, sizeof(gmsCDREQUEST)));
  if (!r) return;
  *r = {track, float(cd.startMs / 1000), cd.length, endMode};
  if (!push({GMS_CD_REQUEST, 0, r})) {
    vekFree(r);
    return;
  }
  // Needs no check: the window is closed by this same thread, so it is still open if the first
  // push succeeded.
  push({GMS_CD_PLAY, 0, nullptr});
}

// A part played to its end goes on as its end mode says.
void continueAfterPlay(Cd& cd) {
  switch (cd.endMode) {
    case GMS_CD_END_STOP:
      if (cd.player) cd.player->Stop();
      cd.state = GMS_CD_STOPPED;
      break;
    case GMS_CD_END_REPEAT: postSelf(cd, cd.track, GMS_CD_END_REPEAT); break;
    case GMS_CD_END_NEXT: {
      int32_t next = cd.track + 1;
      // setRequest turns 0 into track 1, so after track 5 of 5 the first one follows.
      if (next > cd.trackCount) next = 0;
      postSelf(cd, next, GMS_CD_END_NEXT);
      break;
    }
    case GMS_CD_END_SHUFFLE: postSelf(cd, -1, GMS_CD_END_SHUFFLE); break;
    default: break;
  }
}

void playerEvents(Cd& cd) {
  mdEvent e{};
  // One notification may stand for several events, so the queue of the player is emptied. Events
  // other than completion are dropped.
  while (cd.player && cd.player->GetEvent(&e)) {
    if (e.code != MD_EVENT_COMPLETE) continue;
    cd.finished = true;
    if (e.result != MD_OK) {
      cd.request = false;
      cd.state = GMS_CD_NO_DISC;
    } else {
      continueAfterPlay(cd);
    }
  }
}

// Looks at the disc first, since a removed one ends the request. After that it makes up for a
// missed track end, starts a request not yet loaded or, with no request, begins a shuffled run;
// these three need autoOn.
void timer(Cd& cd) {
  if (!discPresent(cd)) {
    cd.request = false;
    cd.state = GMS_CD_NO_DISC;
    return;
  }
  refresh(cd);
  if (cd.request && cd.state == GMS_CD_STOPPED) {
    int64_t position = 0, duration = 0;
    if (cd.loadedTrack < 0 || cd.player->GetPosition(&position) != MD_OK) return;
    if (cd.loadedTrack == cd.track) {
      // Without a set end the track's duration counts: at 180000 ms a position from 179000 on is
      // taken as played out.
      int64_t end = cd.endMs;
      if (end == END_OF_TRACK && cd.player->GetDuration(&duration) == MD_OK) end = duration;
      if (position >= end - NEAR_END_MS && cd.autoOn) continueAfterPlay(cd);
    } else if (cd.autoOn) {
      postSelf(cd, cd.track, cd.endMode);
    }
  } else if (!cd.request && cd.autoOn && cd.state == GMS_CD_STOPPED) {
    // A disc just put in starts at the head of its order.
    cd.newOrder = true;
    postSelf(cd, -1, GMS_CD_END_SHUFFLE);
  }
}

void volume(Cd& cd, intptr_t percent) {
  if (!cd.player) return;
  // The result is 2000 * log10 of the fraction: 100 percent gives 0 and 50 percent gives -602.
  // Zero is handled apart because its logarithm is minus infinity.
  const double p = double(percent < 0 ? 0 : percent > 100 ? 100 : percent) * 0.01;
  const int32_t v = p <= 0.0 ? MD_VOLUME_MIN : int32_t(std::lround(2000.0 * std::log10(p)));
  cd.player->SetVolume(v < MD_VOLUME_MIN ? MD_VOLUME_MIN : v);
}

// Runs on the CD thread with the queue unlocked, since postSelf locks it again.
void carryOut(Cd& cd, const Command& c) {
  switch (c.message) {
    case GMS_CD_REQUEST:
      if (c.record) setRequest(cd, c.record->track, c.record->start, c.record->length, c.record->endMode);
      // Freed whether the request was accepted or refused; setRequest copies the values it needs.
      vekFree(c.record);
      break;
    case GMS_CD_PLAY: play(cd); break;
    case GMS_CD_STOP: stop(cd); break;
    case GMS_CD_PAUSE: pause(cd, c.value != 0); break;
    case GMS_CD_RESUME: resume(cd); break;
    case GMS_CD_AUTO: cd.autoOn = c.value != 0; break;
    case GMS_CD_VOLUME: volume(cd, c.value); break;
    case CMD_TIMER: timer(cd); break;
    case CMD_NOTIFY: playerEvents(cd); break;
    default: break;
  }
}

// The answer and the window are set under one lock, so commands are accepted as soon as start()
// sees a successful opening.
void opened(bool ok) {
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_openDone = true;
    g_opened = ok;
    g_window = ok;
  }
  g_queueCv.notify_all();
}

void cdThread(std::string folder, gmsCDPLAYERFACTORY factory) {
  winCrashThreadBegin();  // the crash handler's own stack in this thread too
  Cd cd;
  cd.folder = std::move(folder);
  // No drive: the folder of the data path is missing.
  if (cd.folder.empty() || !winIsDirectory(cd.folder.c_str())) {
    opened(false);
    return;
  }
  mdPlayerSetup setup;
  cd.player = factory ? factory() : mdCreatePlayer(setup);
  if (!cd.player) {
    opened(false);
    return;
  }
  cd.player->SetNotify(notifyCd, nullptr);
  if (discPresent(cd)) cd.state = GMS_CD_STOPPED;
  // Points to a local of this thread. It is set before the opening is reported and cleared before
  // the thread returns.
  g_cd = &cd;
  opened(true);
  std::unique_lock<std::mutex> lock(g_queueMutex);
  for (;;) {
    if (g_queue.empty()) {
      g_idleCv.notify_all();
      if (g_timerMs > 0) {
        // The timer command comes when the queue stayed empty for the whole time, so each posted
        // command starts the wait anew.
        if (!g_queueCv.wait_for(lock, std::chrono::milliseconds(g_timerMs), [] { return !g_queue.empty(); }))
          g_queue.push_back({CMD_TIMER, 0, nullptr});
      } else {
        g_queueCv.wait(lock, [] { return !g_queue.empty(); });
      }
    }
    const Command c = g_queue.front();
    g_queue.pop_front();
    // Leaves the loop with the lock still held, as the clean-up below expects.
    if (c.message == CMD_QUIT) break;
    g_busy = true;
    lock.unlock();
    carryOut(cd, c);
    lock.lock();
    g_busy = false;
  }
  // Closing the window and emptying the queue under one lock keeps a late command from leaving its
  // record behind.
  g_window = false;
  for (const Command& c : g_queue) vekFree(c.record);
  g_queue.clear();
  g_cd = nullptr;
  lock.unlock();
  g_idleCv.notify_all();
  // The notification is detached after the unlock and before the player is stopped, because
  // notifyCd takes the queue lock.
  cd.player->SetNotify(nullptr, nullptr);
  cd.player->Stop();
  cd.player->Release();
}

// 0 is returned only if the thread cannot be created. A setting of 0 or a missing drive gives 1
// with the service left disabled, and the post functions then do nothing.
int32_t start() {
  int32_t init = 1;
  if (vekCfgGetInt(VEKCFG_APP, nullptr, "SNDCD_Init", &init) && init == 0) return 1;
  const char* folder = gmPathGet(GMS_CD_PATH_TYPE, 0, 0);
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    // Reset before the thread starts, otherwise the wait below could take the answer of an earlier
    // start.
    g_openDone = g_opened = g_window = false;
    g_queue.clear();
  }
  try {
    g_thread = std::thread(cdThread, std::string(folder ? folder : ""), g_factory);
  } catch (...) {
    return 0;
  }
  bool ok = false;
  {
    std::unique_lock<std::mutex> lock(g_queueMutex);
    g_queueCv.wait(lock, [] { return g_openDone; });
    ok = g_opened;
  }
  // A thread that reported failure is returning by itself, but it still has to be joined before
  // g_thread can be assigned again.
  if (!ok) g_thread.join();
  g_disabled = !ok;
  return 1;
}

void end() {
  if (g_disabled) return;
  // Queued behind the commands already posted, so those are carried out first; the ones they post
  // themselves are thrown away.
  push({CMD_QUIT, 0, nullptr});
  if (g_thread.joinable()) g_thread.join();
  g_disabled = true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmsCDShuffleOrder(int32_t count, int32_t* out) {
  if (count <= 0 || !out) return;
  uint32_t x = GMS_CD_SHUFFLE_SEED;
  for (int32_t i = 0; i < count; ++i) out[i] = i + 1;
  // Each place swaps with itself or a later one, so every track appears once. With four tracks and
  // a first value of 81, r is 81 % 4 = 1 and the order begins 2, 1.
  for (int32_t i = 0; i < count - 1; ++i) {
    const int32_t r = int32_t(shuffleNext(&x) % uint32_t(count - i));
    if (r != 0) std::swap(out[i], out[i + r]);
  }
}

void gmsCDPostRequest(int32_t track, float start, float length, int32_t endMode, int32_t play) {
  if (g_disabled) return;
  auto* r = static_cast<gmsCDREQUEST*>(vekCalloc(1, sizeof(gmsCDREQUEST)));
  if (!r) return;
  *r = {track, start, length, endMode};
  if (!push({GMS_CD_REQUEST, 0, r})) {
    vekFree(r);
    return;
  }
  // Has to follow the request, because play uses whatever request was accepted last.
  if (play) post(GMS_CD_PLAY);
}
void gmsCDPostPlay() { post(GMS_CD_PLAY); }
void gmsCDPostStop() { post(GMS_CD_STOP); }
void gmsCDPostPause(int32_t system) { post(GMS_CD_PAUSE, system ? 1 : 0); }
void gmsCDPostResume() { post(GMS_CD_RESUME); }
void gmsCDPostAuto(int32_t on) { post(GMS_CD_AUTO, on ? 1 : 0); }
void gmsCDRequestShuffled(int32_t play) { gmsCDPostRequest(-1, 0.0f, -1.0f, GMS_CD_END_SHUFFLE, play); }

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kCDQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmsCDHandler(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(gmsCDHandler, kCDQuiet, static_cast<int32_t>(std::size(kCDQuiet)));
      return start();
    case GMP_DESTROY: end(); return 1;
    case GMP_SYSTEM_STOP:
      // Auto goes off before the pause and comes back after the resume, so the timer cannot start
      // a track in between.
      gmsCDPostAuto(0);
      gmsCDPostPause(1);
      return 1;
    case GMP_SYSTEM_RESUME:
      gmsCDPostResume();
      gmsCDPostAuto(1);
      return 1;
    // Chooses a track without playing it. A later play starts it, or the timer once auto is on.
    case GMP_INIT_MAP: gmsCDRequestShuffled(0); return 1;
    case GMP_TERM_MAP:
      gmsCDPostAuto(0);
      gmsCDPostStop();
      return 1;
    case GM_PAUSE: {
      const gmPAUSE* p = GM_PAUSE.read(param);
      if (!p) return 1;
      if (p->paused) {
        gmsCDPostAuto(0);
        gmsCDPostPause(0);
      } else {
        // After this kind of pause the request starts from its beginning instead of going on where
        // it stopped.
        if (p->kind == GM_PAUSE_HUD) gmsCDPostPlay();
        else gmsCDPostResume();
        gmsCDPostAuto(1);
      }
      return 1;
    }
    case GMP_TIMER:
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

// Takes effect at the next GMP_CREATE, when start() hands the factory to the thread.
void _gmsCDSetPlayerFactory(gmsCDPLAYERFACTORY factory) { g_factory = factory; }
// A wait already running keeps its old time; the new one counts from the next wait.
void _gmsCDSetTimerMs(int32_t ms) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_timerMs = ms;
}
void _gmsCDTick() { post(CMD_TIMER); }
int32_t _gmsCDEnabled() { return g_disabled ? 0 : 1; }
// Answers 1 when idle or when the thread takes no commands, 0 on timeout. Commands the thread
// posts to itself are queued before g_busy falls, so they are waited for too.
int32_t _gmsCDWaitIdle(int32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(g_queueMutex);
  return g_idleCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [] { return !g_window || (g_queue.empty() && !g_busy); })
             ? 1
             : 0;
}
mdPlayer* _gmsCDPlayer() { return g_cd ? g_cd->player : nullptr; }
int32_t _gmsCDState() { return g_cd ? g_cd->state : GMS_CD_NO_DISC; }
// The track in the player, which may differ from the one last requested.
int32_t _gmsCDTrack() { return g_cd ? g_cd->loadedTrack : -1; }
