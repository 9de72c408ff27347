// The music player 'GSMP' over one media player: the track list of the
// "TrackMP" command, the single track of a race and the style play lists of
// the menus, the volume rule, and the monitor thread that applies a track's
// end action. The monitor waits on a condition variable for the player's
// completion notice; one mutex serialises it with the main thread and is
// never held while waiting or inside the player's callback. A start that
// fails, or a track that ends at once, is given up for GMS_MP_RETRY_MS and
// then tried again by the monitor: applied at once, the end action of a
// file without sound would reopen it as fast as it ends.
// Depends on platform/media's player, the settings store (main thread only),
// the data paths, the command addresses and the platform path layer.
#include "game/sound/gm_music.h"

#include "core/dataio/tfs.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/gm_local.h"
#include "game/objects/gm_objects.h"
#include "platform/media/media.h"
#include "platform/win/winclock.h"
#include "platform/win/wincrash.h"
#include "platform/win/winpath.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

// ---- types -----------------------------------------------------------------

namespace {

#define GMS_SECTION "Sound"
#define GMS_TRACK_COMMAND "TrackMP"
constexpr int32_t COMMAND_PRIORITY = 10;
constexpr int32_t PICK_STEPS = 10000;
constexpr int32_t PICK_LIMIT = 32;    // a list longer than this picks entry 0
constexpr int32_t MENU_LOWER = 20;    // the menus' music is this much lower
constexpr int32_t VOLUME_SCALE = 40;  // hundredths of dB per volume step
constexpr int32_t VOLUME_SILENT_AT = -3999;
constexpr int32_t SNDTRACK_MAX = 260;

struct Track {
  char path[GMS_MP_PATH_MAX];
  int32_t style;
};

struct Current {
  std::string file;
  int64_t start = -1;
  int64_t configuredStart = -1;
  int64_t stop = -1;
  int32_t endAction = GMS_MP_END_STOP;
};

// ---- state -----------------------------------------------------------------

// The player's state: main thread and monitor, under g_mutex.
std::mutex g_mutex;
bool g_inited = false;
int32_t g_flags = 0;
bool g_dummy = false;
bool g_musicOff = false;
int32_t g_map = 0;
Track g_tracks[GMS_MP_TRACKS];
bool g_played[GMS_MP_TRACKS];
int32_t g_count = 0;
Current g_cur;
int32_t g_mode = -1;
int32_t g_style = -2;
int32_t g_lastStyle = -2;
int32_t g_volume = 0;
mdPlayer* g_player = nullptr;
std::string g_loaded;         // the file the player holds
int32_t g_loadedEnd = 0;      // its end action, handed to the monitor
int32_t g_settingStyle = -1;  // Sound/Snd_Style as the main thread last saw it
uint32_t g_random = 1;        // the generator of the picks
gmsMPPLAYERFACTORY g_factory = nullptr;
std::string g_tried;       // the file last given to the player, opened or not
uint32_t g_startedAt = 0;  // winTimeMs when the playing track started
bool g_retry = false;      // given up: the monitor tries again at g_retryAt
uint32_t g_retryAt = 0;
bool g_retryTold = false;  // the log said so, since a track last played through

// The monitor's notice: its own small lock, so the player's callback never
// waits for the player's state.
std::mutex g_noticeMutex;
std::condition_variable g_notice;
std::condition_variable g_handledCv;
bool g_noticed = false;
bool g_stopMonitor = false;
uint64_t g_posted = 0;
uint64_t g_handled = 0;
std::thread g_monitor;

int32_t g_commandNumber = -1;

// ---- internal functions ----------------------------------------------------

// The project's recurrence, own state: the monitor picks too.
int32_t nextRandom() {
  g_random = g_random * 214013u + 2531011u;
  return int32_t((g_random >> 16) & 0x7FFF);
}

bool settingInt(const char* section, const char* key, int32_t* out) {
  return vekCfgGetInt(VEKCFG_APP, section, key, out) != 0;
}

int32_t readStyleSetting() {
  int32_t style = -1;
  if (!settingInt(GMS_SECTION, "Snd_Style", &style)) style = -1;
  g_settingStyle = style;
  return style;
}

bool ready() {
  return (g_flags & (GMS_MP_GRAPH | GMS_MP_SOURCE | GMS_MP_RENDERED)) ==
         (GMS_MP_GRAPH | GMS_MP_SOURCE | GMS_MP_RENDERED);
}

void setRunState(int32_t flag) { g_flags = (g_flags & ~(GMS_MP_RUNNING | GMS_MP_STOPPED | GMS_MP_PAUSED)) | flag; }

// The file given up for now, tried again after GMS_MP_RETRY_MS; the log
// says so once in a row of failures.
void giveUpLocked(const char* why) {
  if (g_tried.empty()) return;  // nothing was ever chosen
  g_retry = true;
  g_retryAt = winTimeMs() + GMS_MP_RETRY_MS;
  if (g_retryTold) return;
  g_retryTold = true;
  vekLogPrintf(3, "music: %s %s; trying again in %u s\n", g_tried.c_str(), why, unsigned(GMS_MP_RETRY_MS / 1000));
}

int32_t runLocked() {
  if (g_dummy) {
    setRunState(GMS_MP_RUNNING);
    return 1;
  }
  if (g_musicOff || !g_player) return 0;
  if (!ready() || g_player->Run() != MD_OK) {
    giveUpLocked("cannot be played");
    return 0;
  }
  // A track resumed from a pause started before it.
  if (!(g_flags & (GMS_MP_RUNNING | GMS_MP_PAUSED))) g_startedAt = winTimeMs();
  setRunState(GMS_MP_RUNNING);
  g_retry = false;
  return 1;
}

int32_t stopLocked() {
  if (g_dummy) {
    setRunState(GMS_MP_STOPPED);
    return 1;
  }
  if (!ready() || !g_player || g_player->Stop() != MD_OK) return 0;
  setRunState(GMS_MP_STOPPED);
  return 1;
}

int32_t pauseLocked() {
  if (g_dummy) {
    setRunState(GMS_MP_PAUSED);
    return 1;
  }
  if (!ready() || !g_player || g_player->Pause() != MD_OK) return 0;
  setRunState(GMS_MP_PAUSED);
  return 1;
}

int32_t volumeLocked(int32_t volume) {
  g_volume = volume;
  if (g_dummy) return 1;
  if (!g_player) return 0;
  int32_t v = volume;
  if (g_mode == GMS_MP_MODE_STYLE && !g_map) v -= MENU_LOWER;
  int32_t hundredths = v * VOLUME_SCALE;
  if (hundredths > MD_VOLUME_MAX) hundredths = MD_VOLUME_MAX;
  if (hundredths <= VOLUME_SILENT_AT) hundredths = MD_VOLUME_MIN;
  return g_player->SetVolume(hundredths) == MD_OK ? 1 : 0;
}

// Stale completions of the previous file must not end the new one.
void dropEvents() {
  mdEvent e{};
  while (g_player && g_player->GetEvent(&e)) {
  }
}

int32_t buildLocked(const std::string& file, int64_t start, int64_t configuredStart, int64_t stop,
                    int32_t endAction) {
  if (file.empty() || !(g_flags & GMS_MP_GRAPH)) return 0;
  if (g_dummy) {
    g_flags |= GMS_MP_SOURCE | GMS_MP_RENDERED;
    g_loaded = file;
    g_loadedEnd = endAction;
    return 1;
  }
  if ((g_flags & GMS_MP_SOURCE) && (g_flags & (GMS_MP_RUNNING | GMS_MP_PAUSED))) g_player->Stop();
  g_flags &= ~(GMS_MP_SOURCE | GMS_MP_RENDERED | GMS_MP_RUNNING | GMS_MP_PAUSED | GMS_MP_STOPPED);
  g_loaded.clear();
  g_tried = file;
  if (g_player->Open(file.c_str()) != MD_OK) {
    if (!g_retryTold) vekLogPrintf(3, "music: cannot open %s: %s\n", file.c_str(), g_player->LastError().c_str());
    return 0;
  }
  dropEvents();
  g_flags |= GMS_MP_SOURCE | GMS_MP_RENDERED;
  g_loaded = file;
  const int64_t from = start >= 0 ? start : configuredStart >= 0 ? configuredStart : 0;
  int64_t duration = 0;
  if (g_player->GetDuration(&duration) != MD_OK) duration = 0;
  const int64_t to = stop >= 0 && (duration <= 0 || stop < duration) ? stop : MD_POSITION_END;
  if (g_player->SetPosition(from) != MD_OK || g_player->SetStopPosition(to) != MD_OK) g_flags &= ~GMS_MP_RENDERED;
  g_loadedEnd = endAction;
  volumeLocked(g_volume);
  return (g_flags & GMS_MP_RENDERED) ? 1 : 0;
}

// A track of the style, not played in this round; -1 picks 0 or 1 at random.
int32_t pickLocked(int32_t style) {
  if (g_count <= 0 || g_count > PICK_LIMIT) return 0;
  if (style == -1) style = nextRandom() % 2;
  int32_t result = 0;
  if (g_count > 1) {
    bool any = false;
    for (int32_t i = 0; i < g_count; ++i) any = any || g_tracks[i].style == style;
    if (any) {
      int32_t j = nextRandom() % g_count, walked = 0;
      result = -1;
      for (int32_t step = 0; step < PICK_STEPS && result < 0; ++step) {
        if (g_tracks[j].style == style && !g_played[j]) {
          result = j;
          break;
        }
        j = (j + 1) % g_count;
        if (++walked == g_count) {
          walked = 0;
          for (int32_t i = 0; i < g_count; ++i)
            if (g_tracks[i].style == style) g_played[i] = false;
        }
      }
      if (result < 0) result = 0;
    }
  }
  g_played[result] = true;
  return result;
}

int32_t playStyleLocked(int32_t style) {
  g_style = style;
  int32_t s = style;
  if (style == -1) s = g_lastStyle == 0 || g_lastStyle == 1 ? 1 - g_lastStyle : nextRandom() % 2;
  g_lastStyle = s;
  if (g_dummy) return buildLocked("music", -1, -1, -1, GMS_MP_END_NEXT);
  if (g_count <= 0) return 0;
  const int32_t i = pickLocked(s);
  return buildLocked(g_tracks[i].path, -1, -1, -1, GMS_MP_END_NEXT);
}

int32_t selectLocked(int32_t index, int64_t start, int64_t stop, int32_t endAction, int32_t style) {
  if (g_dummy) return 1;
  int32_t i = index;
  if (index == -1 || (index >= 0 && index < PICK_LIMIT && endAction == GMS_MP_END_NEXT)) {
    if (g_count <= 0) return 0;
    i = pickLocked(style);
  } else if (index < 0 || index >= g_count) {
    return 0;
  }
  g_cur.file = g_tracks[i].path;
  g_cur.start = start;
  g_cur.configuredStart = start;
  g_cur.stop = stop;
  g_cur.endAction = endAction;
  return 1;
}

// The monitor passes the style it read from the cache: the store is the
// main thread's, and already holds that style.
int32_t setModeLocked(int32_t mode, int32_t run, int32_t style, bool fromMonitor) {
  if (g_dummy) return 1;
  if (mode != g_mode || mode == GMS_MP_MODE_TRACK || style != g_style) {
    if (!fromMonitor) vekCfgSetInt(VEKCFG_APP, GMS_SECTION, "Snd_Style", style);
    g_settingStyle = style;
    if (mode == GMS_MP_MODE_TRACK) {
      buildLocked(g_cur.file, g_cur.start, g_cur.configuredStart, g_cur.stop, g_cur.endAction);
      g_style = -2;
    } else if (mode == GMS_MP_MODE_STYLE) {
      int64_t position = 0;
      if (g_mode == GMS_MP_MODE_TRACK && (g_flags & GMS_MP_RUNNING) && g_player &&
          g_player->GetPosition(&position) == MD_OK)
        g_cur.start = position;
      playStyleLocked(style);
    }
    g_mode = mode;
    if (run && !g_musicOff) runLocked();
    volumeLocked(g_volume);
  } else if (run && !g_musicOff) {
    runLocked();
  }
  return 1;
}

// The next track: of the race's selection or the menus' style list.
void nextLocked() {
  const int32_t style = g_settingStyle;
  if (g_mode == GMS_MP_MODE_TRACK) selectLocked(-1, g_cur.configuredStart, g_cur.stop, g_cur.endAction, style);
  else if (g_mode == GMS_MP_MODE_STYLE) playStyleLocked(style);
  setModeLocked(g_mode, 1, style, true);
}

void completedLocked(mdResult result) {
  const bool quick = winTimeMs() - g_startedAt < GMS_MP_QUICK_END_MS;
  if (!quick) g_retryTold = false;  // it played: a later failure is news
  if (g_loadedEnd == GMS_MP_END_STOP) {
    stopLocked();
  } else if (quick && (g_loadedEnd == GMS_MP_END_REPEAT || g_loadedEnd == GMS_MP_END_NEXT)) {
    stopLocked();
    giveUpLocked(result == MD_OK ? "ended at once" : "failed at once");
  } else if (g_loadedEnd == GMS_MP_END_REPEAT) {
    if (g_player && g_player->SetPosition(0) == MD_OK) g_startedAt = winTimeMs();
    else giveUpLocked("cannot start again");
  } else if (g_loadedEnd == GMS_MP_END_NEXT) {
    nextLocked();
  }
}

// The monitor's try of a given-up track, once it is due: the race's track
// again, or the next one of the menus' list (which may be another).
void retryLocked() {
  if (!g_retry || g_musicOff || (g_flags & GMS_MP_PAUSED) || int32_t(winTimeMs() - g_retryAt) < 0) return;
  g_retry = false;
  if (g_mode == GMS_MP_MODE_TRACK && g_cur.endAction != GMS_MP_END_NEXT)
    setModeLocked(GMS_MP_MODE_TRACK, 1, g_settingStyle, true);
  else if (g_mode == GMS_MP_MODE_TRACK || g_mode == GMS_MP_MODE_STYLE) nextLocked();
}

// The player's thread: wake the monitor, nothing else.
void notifyMonitor(void*) {
  {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_noticed = true;
    ++g_posted;
  }
  g_notice.notify_all();
}

void monitorMain() {
  winCrashThreadBegin();  // the crash handler's own stack in this thread too
  for (;;) {
    uint64_t posted = 0;
    {
      std::unique_lock<std::mutex> lock(g_noticeMutex);
      g_notice.wait_for(lock, std::chrono::milliseconds(GMS_MP_MONITOR_WAIT_MS),
                        [] { return g_noticed || g_stopMonitor; });
      if (g_stopMonitor) return;
      g_noticed = false;
      posted = g_posted;
    }
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      mdEvent e{};
      while (g_player && g_player->GetEvent(&e))
        if (e.code == MD_EVENT_COMPLETE && !g_musicOff) completedLocked(mdResult(e.result));
      retryLocked();
    }
    {
      std::lock_guard<std::mutex> lock(g_noticeMutex);
      g_handled = posted;
    }
    g_handledCv.notify_all();
  }
}

void startMonitor() {
  {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_stopMonitor = false;
    g_noticed = false;
  }
  g_monitor = std::thread(monitorMain);
}

void stopMonitor() {
  if (!g_monitor.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_stopMonitor = true;
  }
  g_notice.notify_all();
  g_monitor.join();
  std::lock_guard<std::mutex> lock(g_noticeMutex);
  g_handled = g_posted;
  g_handledCv.notify_all();
}

bool readableFile(const char* path) {
  const int fd = winOpen(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

// The words of a command line; the reader is the program's one line reader.
class Words {
 public:
  explicit Words(const char* line) { tfsCmdlInit(line); }
  ~Words() { tfsCmdlTerm(); }
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  bool next(char* word, int size) { return tfsCmdlReadString(word, size, 1) > 0; }
};

int32_t trackCommand(const char* line) {
  gmsTRACKLINE t{};
  switch (gmsMPParseTrackLine(line, &t)) {
    case GMS_TRACK_NOT_MINE: return 1;
    case GMS_TRACK_MISSING: vekError("Missing parameters"); return 0;
    case GMS_TRACK_BAD_KIND: vekError("Undefined parameter: %s", t.kind); return 0;
    case GMS_TRACK_OK: break;
  }
  if (!t.map && strcasecmp(t.end, "stop") != 0 && strcasecmp(t.end, "cycle") != 0)
    vekWarning("Undefined parameter: %s", t.end);
  const char* path = gmPathFindFile(GM_PATH_TRACK, t.file);
  // The dummy player takes no track and that is no error.
  if (!path || (t.map && gmsMPAddTrack(path, t.style) < 0)) vekError("Can't find: %s", t.file);
  return 0;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kCommandQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t commandProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_COMMAND) return trackCommand(GMP_COMMAND.read(param));
  const bool accepted = (message >= GMP_CREATE && message <= GMP_TIMER) || message == GMP_TIMER_CLASS ||
                        (message >= GMP_INIT_APP && message <= GMP_TERM);
  return accepted ? 1 : 0;
}

void createCommand() {
  gmpSetQuietMessages(commandProc, kCommandQuiet, static_cast<int32_t>(std::size(kCommandQuiet)));
  const int32_t number = gmpGetFreeNmb(GM_CLASS_COMMAND);
  g_commandNumber =
      gmpCreateAddress(GM_CLASS_COMMAND, number, GMPA_SYSTEM, commandProc, 0, COMMAND_PRIORITY) ? number : -1;
}

void destroyCommand() {
  if (g_commandNumber >= 0 && gmpFindAddress(GM_CLASS_COMMAND, g_commandNumber))
    gmpDestroyAddress(GM_CLASS_COMMAND, g_commandNumber);
  g_commandNumber = -1;
}

int32_t endActionOf(const char* word) {
  if (std::strcmp(word, "Random1") == 0) return GMS_MP_END_REPEAT;
  if (std::strcmp(word, "Random2") == 0) return GMS_MP_END_STOP;
  return GMS_MP_END_NEXT;  // "Random" and anything else
}

}  // namespace

// ---- public functions ------------------------------------------------------

gmsTRACKPARSE gmsMPParseTrackLine(const char* line, gmsTRACKLINE* out) {
  *out = gmsTRACKLINE{};
  if (!line) return GMS_TRACK_NOT_MINE;
  Words words(line);
  char first[sizeof out->kind];
  if (!words.next(first, int(sizeof first)) || strcasecmp(first, GMS_TRACK_COMMAND) != 0)
    return GMS_TRACK_NOT_MINE;
  char style[sizeof out->kind];
  if (!words.next(out->kind, int(sizeof out->kind)) || !words.next(out->file, int(sizeof out->file)) ||
      !words.next(out->end, int(sizeof out->end)) || !words.next(style, int(sizeof style)))
    return GMS_TRACK_MISSING;
  char* end = nullptr;
  const long v = std::strtol(style, &end, 10);
  out->style = end != style && v >= INT32_MIN && v <= INT32_MAX ? int32_t(v) : 0;
  if (strcasecmp(out->kind, "map") == 0) out->map = 1;
  else if (strcasecmp(out->kind, "menu") == 0) out->map = 0;
  else return GMS_TRACK_BAD_KIND;
  return GMS_TRACK_OK;
}

int32_t gmsMPInit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_inited) return 1;
  g_inited = true;
  int32_t init = 1;
  g_dummy = settingInt(nullptr, "SNDMP_Init", &init) && init == 0;
  g_musicOff = false;
  g_flags = 0;
  g_random = winTimeMs();  // a new order each run
  if (g_dummy) {
    g_flags = GMS_MP_GRAPH;
    return 1;
  }
  g_player = g_factory ? g_factory() : mdCreatePlayer(mdPlayerSetup{});
  if (!g_player) return 0;
  g_player->SetNotify(notifyMonitor, nullptr);
  g_player->SetVolume(MD_VOLUME_MAX);
  g_flags = GMS_MP_GRAPH;
  return 1;
}

void gmsMPTerm() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_player) {
    g_player->SetNotify(nullptr, nullptr);
    g_player->Release();
  }
  g_player = nullptr;
  g_loaded.clear();
  g_flags = 0;
  g_dummy = false;
  g_inited = false;
  g_mode = -1;
  g_style = g_lastStyle = -2;
  g_cur = Current{};
  g_tried.clear();
  g_retry = g_retryTold = false;
}

int32_t gmsMPAddTrack(const char* path, int32_t style) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_dummy) return 0;
  if (g_count >= GMS_MP_TRACKS || !path || std::strlen(path) >= size_t(GMS_MP_PATH_MAX) || !readableFile(path))
    return -1;
  const std::string real = winResolvePath(path);
  if (real.size() >= size_t(GMS_MP_PATH_MAX)) return -1;
  std::memcpy(g_tracks[g_count].path, real.c_str(), real.size() + 1);
  g_tracks[g_count].style = style;
  g_played[g_count] = false;
  ++g_count;
  return 1;
}

int32_t gmsMPSelect(int32_t index, int64_t startMs, int64_t stopMs, int32_t endAction, int32_t style) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return selectLocked(index, startMs, stopMs, endAction, style);
}

int32_t gmsMPSetMode(int32_t mode, int32_t run, int32_t style) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_retry = false;  // a new choice; a failure of it gives up again
  return setModeLocked(mode, run, style, false);
}

int32_t gmsMPPlayStyle(int32_t style) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return playStyleLocked(style);
}

int32_t gmsMPRun() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return runLocked();
}

int32_t gmsMPStop() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_retry = false;
  return stopLocked();
}

int32_t gmsMPPause() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return pauseLocked();
}

int32_t gmsMPSetVolume(int32_t volume) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return volumeLocked(volume);
}

int32_t gmsMPApplySettings() {
  readStyleSetting();
  int32_t use = 1;
  if (settingInt(GMS_SECTION, "Use_BkSound", &use)) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_musicOff = use == 0;
    if (g_musicOff) {
      g_retry = false;
      stopLocked();
    } else {
      runLocked();
    }
  }
  int32_t volume = 100;
  if (settingInt(GMS_SECTION, "SoundBkVolume", &volume)) gmsMPSetVolume(volume - 100);
  return 1;
}

int32_t gmsMPClear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cur = Current{};
  g_retry = false;
  g_tried.clear();
  if (!(g_flags & GMS_MP_GRAPH)) return 0;
  if (g_player) g_player->Close();
  g_loaded.clear();
  g_flags &= ~(GMS_MP_SOURCE | GMS_MP_RENDERED | GMS_MP_RUNNING | GMS_MP_PAUSED | GMS_MP_STOPPED);
  return 1;
}

void gmsStartMusic() {
  gmsMPSetMode(GMS_MP_MODE_STYLE, 1, readStyleSetting());
  const std::string playing = _gmsMPLoadedPath();
  vekLogPrintf(3, "Music: %s%s\n", playing.empty() ? "none" : playing.c_str(),
               _gmsMPFlags() & GMS_MP_RUNNING ? "" : " (not running)");
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kMusicQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmsMPProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(gmsMPProc, kMusicQuiet, static_cast<int32_t>(std::size(kMusicQuiet)));
      gmsMPInit();
      readStyleSetting();
      if (!g_dummy && g_player) startMonitor();
      createCommand();
      return 1;
    case GMP_DESTROY:
      destroyCommand();
      if (!g_dummy) {
        stopMonitor();
        gmsMPClear();
      }
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_count = 0;
      }
      gmsMPTerm();
      return 1;
    case GMP_SYSTEM_STOP:
      if (!g_dummy) gmsMPStop();
      return 1;
    case GMP_SYSTEM_RESUME:
      if (!g_dummy) gmsMPRun();
      return 1;
    case GMP_INIT_MAP: {
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_map = 1;
      }
      if (g_dummy) return 1;
      char track[SNDTRACK_MAX] = "";
      const int32_t end = vekCfgGetString(VEKCFG_APP, nullptr, "SNDTrack", track, sizeof track)
                              ? endActionOf(track)
                              : GMS_MP_END_NEXT;
      gmsMPSelect(-1, -1, -1, end, readStyleSetting());
      return 1;
    }
    case GMP_TERM_MAP:
      if (!g_dummy) gmsMPStop();
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_map = 0;
      }
      vekCfgSetString(VEKCFG_APP, nullptr, "SNDTrack", "");
      return 1;
    case GM_PAUSE: {
      const gmPAUSE* p = GM_PAUSE.read(param);
      if (g_dummy || !p) return 1;
      if (p->paused) gmsMPPause();
      else if (p->kind == GM_PAUSE_HUD) gmsMPRun();
      else gmsMPSetMode(GMS_MP_MODE_TRACK, 1, readStyleSetting());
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

void _gmsMPSetPlayerFactory(gmsMPPLAYERFACTORY factory) { g_factory = factory; }
mdPlayer* _gmsMPPlayer() { return g_player; }
int32_t _gmsMPFlags() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_flags;
}
int32_t _gmsMPMode() { return g_mode; }
int32_t _gmsMPTrackCount() { return g_count; }
const char* _gmsMPTrackPath(int32_t index) {
  return index >= 0 && index < g_count ? g_tracks[index].path : nullptr;
}
std::string _gmsMPLoadedPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_loaded;
}
std::string _gmsMPCurrentPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_cur.file;
}
void _gmsMPSeed(uint32_t seed) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_random = seed;
}
int32_t _gmsMPWaitIdle(int32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(g_noticeMutex);
  return g_handledCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_handled >= g_posted; })
             ? 1
             : 0;
}
int32_t _gmsMPPoke(int32_t timeoutMs) {
  notifyMonitor(nullptr);
  return _gmsMPWaitIdle(timeoutMs);
}
