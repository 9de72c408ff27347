// The intro video: the state machine the start-up calls once a frame, the
// part table of "intro.ini", the player with its own gfx8 device and video
// window on the main window, the window hook (Esc skips a part, the player's
// events arrive as GM_INTRO_EVENT, the mouse goes to the menu cursor) and the
// main loop's frame wait that presents the pictures at their time.
// Depends on platform/media, platform/gfx8, the window layer and clock, the
// scripts, the settings store and the data paths.
#include "game/sound/gm_intro.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "game/gm_local.h"
#include "platform/gfx8/gfx8.h"
#include "platform/media/media.h"
#include "platform/win/winclock.h"
#include "platform/win/winwindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t INTRO_NAME_MAX = 32;  // introName, with the terminator
constexpr int32_t VOLUME_SCALE = 40;
constexpr int32_t VOLUME_SILENT_AT = -3999;
constexpr uint32_t PRESENT_STEP_MS = 5;      // the wait's pace between pictures
constexpr uint32_t FIRST_PICTURE_MS = 2000;  // the longest wait for the clip's first picture
constexpr double UNITS_PER_SECOND = 1.0e7;

struct Part {
  int64_t start;  // 100 ns
  int64_t stop;   // 100 ns, -1 to the end
};

// ---- state -----------------------------------------------------------------

int32_t g_state = 0;
Part g_parts[GM_INTRO_PARTS] = {};
int32_t g_partCount = 0;
int32_t g_part = 0;
bool g_active = false;  // the player exists
bool g_loaded = false;
bool g_ended = false;
int32_t g_mode = GM_INTRO_WINDOWED;
bool g_fullScreen = false;
bool g_fullNote = false;
int32_t g_savedLeft = 0, g_savedTop = 0;
mdPlayer* g_player = nullptr;
gfx8System* g_system = nullptr;
gfx8Device* g_device = nullptr;
mdVideoWindow* g_video = nullptr;
std::atomic<bool> g_pending{false};  // the player queued an event
gmINTROPLAYERFACTORY g_factory = nullptr;

// ---- internal functions ----------------------------------------------------

int32_t settingInt(const char* section, const char* key, int32_t fallback, bool* present = nullptr) {
  int32_t v = fallback;
  const bool there = vekCfgGetInt(VEKCFG_APP, section, key, &v) != 0;
  if (present) *present = there;
  return there ? v : fallback;
}

// The player's thread: only a flag; the frame wait posts the message.
void notifyIntro(void*) { g_pending = true; }

bool usableTime(float seconds) { return std::isfinite(seconds) && std::fabs(seconds) <= GM_INTRO_PART_MAX_S; }

bool readScript(char (&name)[INTRO_NAME_MAX]) {
  const scrpSCRIPT* script = gmcFindScript(GM_INTRO_SCRIPT);
  if (!script) return false;
  int32_t count = 0;
  if (scrpGetString(script, GM_INTRO_SECTION, "introName", INTRO_NAME_MAX, name) != 1 ||
      scrpGetInt(script, GM_INTRO_SECTION, "introNum", &count) != 1 || count <= 0)
    return false;
  g_partCount = std::min(count, GM_INTRO_PARTS);
  for (int32_t i = 0; i < g_partCount; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "part_%d", int(i + 1));
    float times[2] = {0.0f, 0.0f};
    // Times that are no position in a clip read as a missing part.
    const bool read = scrpGetFloatArray(script, GM_INTRO_SECTION, key, 2, times) == 2;
    if (!read || !usableTime(times[0]) || !usableTime(times[1])) times[0] = times[1] = 0.0f;
    g_parts[i].start = int64_t(double(times[0]) * UNITS_PER_SECOND);
    g_parts[i].stop = times[1] < 0.0f ? -1 : int64_t(double(times[1]) * UNITS_PER_SECOND);
  }
  g_part = 0;
  return true;
}

bool openDevice() {
  void* surface = winDrawingSurface(_gmMainWindow);
  if (!surface) return false;
  gfx8Imports imports{GFX8_IMPORTS_VERSION, nullptr, nullptr};
  g_system = gfx8CreateSystem(&imports);
  if (!g_system) return false;
  int32_t width = GM_INTRO_WIDTH, height = GM_INTRO_HEIGHT;
  winGetClientSize(_gmMainWindow, &width, &height);
  gfx8PresentParams params{};
  params.backBufferWidth = uint32_t(width);
  params.backBufferHeight = uint32_t(height);
  params.backBufferFormat = GFX8_FMT_X8R8G8B8;
  params.backBufferCount = 1;
  params.swapEffect = GFX8_SWAP_DISCARD;
  params.window = surface;
  params.windowed = 1;
  if (g_system->CreateDevice(0, GFX8_VP_HARDWARE, &params, &g_device) != GFX8_OK) return false;
  return mdCreateVideoWindow(g_player, g_device, &g_video) == MD_OK;
}

void closeDevice() {
  if (g_video) g_video->Release();
  g_video = nullptr;
  if (g_device) g_device->Release();
  g_device = nullptr;
  if (g_system) g_system->Release();
  g_system = nullptr;
}

// The first draw makes the device's shaders and the picture's texture, which
// takes a while on a slow driver: done on the clip's first picture before a
// part runs, so the part's clock does not run on past pictures never shown.
void drawFirstPicture() {
  const uint32_t start = winTimeMs();
  bool drew = false;
  while (g_video->Present(true, &drew) != MD_OK || !drew) {
    if (winTimeMs() - start >= FIRST_PICTURE_MS) return;
    winSleepUntilMs(winTimeMs() + PRESENT_STEP_MS);
  }
}

void placeWindowed() {
  winPlaceWindow(_gmMainWindow, g_savedLeft, g_savedTop, GM_INTRO_WIDTH, GM_INTRO_HEIGHT, 0);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmIntroInit(int32_t windowMode) {
  g_mode = windowMode;
  int32_t left = 0, top = 0;
  if (winGetPlacement(_gmMainWindow, &left, &top, nullptr, nullptr, nullptr)) {
    g_savedLeft = left;
    g_savedTop = top;
  }
  // Mode 2 (the video settings' choice) is not used by the game: in a window.
  if (windowMode != GM_INTRO_FULLSCREEN) g_mode = GM_INTRO_WINDOWED;
  // The main window is the video's: a full-screen intro never shows it as a
  // small window in a corner of the screen (gmIntroLoad covers the display).
  if (g_mode == GM_INTRO_WINDOWED) placeWindowed();
  g_player = g_factory ? g_factory() : mdCreatePlayer(mdPlayerSetup{});
  if (!g_player) return 0;
  g_player->SetNotify(notifyIntro, nullptr);
  g_ended = false;
  g_active = true;
  return 1;
}

int32_t gmIntroLoad(const char* file) {
  if (!g_player || !file) return 0;
  g_player->Stop();
  if (g_player->Open(file) != MD_OK) return 0;
  // Full screen before the first picture, so every picture fills the display.
  if (g_mode == GM_INTRO_FULLSCREEN && !gmIntroFullScreen(1)) return 0;
  int32_t width = 0, height = 0;
  if (!winGetClientSize(_gmMainWindow, &width, &height) || width <= 0 || height <= 0) return 0;
  winShowWindow(_gmMainWindow, 1);
  // A clip without pictures plays its sound alone.
  mdMediaInfo info;
  if (g_player->GetInfo(&info) != MD_OK) return 0;
  if (info.hasVideo && !g_video && !openDevice()) return 0;
  int32_t volume = (settingInt("Sound", "SoundBkVolume", 100) - 100) * VOLUME_SCALE;
  volume = std::min(volume, MD_VOLUME_MAX);
  if (volume <= VOLUME_SILENT_AT) volume = MD_VOLUME_MIN;
  if (g_player->SetVolume(volume) != MD_OK || g_player->SetPosition(0) != MD_OK) return 0;
  if (g_video) drawFirstPicture();
  g_loaded = true;
  g_ended = false;
  return 1;
}

int32_t gmIntroPlayPart(int64_t start, int64_t stop) {
  if (!g_loaded || !g_player) return 0;
  g_player->Stop();
  if (start < 0) start = 0;
  int64_t duration = 0;
  if (g_player->GetDuration(&duration) != MD_OK) duration = 0;
  const int64_t startMs = start / GM_INTRO_UNITS_PER_MS;
  // An unknown duration plays to the end rather than not at all.
  int64_t stopMs = duration > 0 ? duration : MD_POSITION_END;
  if (stop >= 0 && (duration <= 0 || stop / GM_INTRO_UNITS_PER_MS < duration))
    stopMs = stop / GM_INTRO_UNITS_PER_MS;
  if (g_player->SetPosition(startMs) != MD_OK || g_player->SetStopPosition(stopMs) != MD_OK ||
      g_player->Run() != MD_OK)
    return 0;
  g_ended = false;
  return 1;
}

void gmIntroRelease() {
  // A full-screen intro hands the window on as it is: the game's device places
  // it when it opens, and a small window meanwhile would show the last picture
  // in a corner of the screen.
  g_fullScreen = false;
  g_fullNote = false;
  closeDevice();
  if (g_player) {
    g_player->SetNotify(nullptr, nullptr);
    g_player->Stop();
    g_player->Release();
  }
  g_player = nullptr;
  g_loaded = false;
  g_active = false;
  g_pending = false;
}

void gmIntroEvents() {
  mdEvent e{};
  while (g_player && g_player->GetEvent(&e))
    if (e.code == MD_EVENT_COMPLETE) g_ended = true;
}

void gmIntroSkip() { g_ended = true; }
int32_t gmIntroEnded() { return g_ended ? 1 : 0; }

int32_t gmIntroFullScreen(int32_t remember) {
  if (g_fullScreen) return 1;
  if (!winPlaceWindow(_gmMainWindow, g_savedLeft, g_savedTop, GM_INTRO_WIDTH, GM_INTRO_HEIGHT, 1)) return 0;
  g_fullScreen = true;
  if (remember) g_fullNote = true;
  return 1;
}

int32_t gmIntroLeaveFullScreen(int32_t onlyRemembered) {
  if (onlyRemembered && !g_fullNote) return 1;
  placeWindowed();
  g_fullScreen = false;
  g_fullNote = false;
  return 1;
}

int32_t gmIntroIsActive() { return g_active ? 1 : 0; }

int32_t gmIntroWait(uint32_t deadlineMs) {
  if (!g_active) return 0;
  for (;;) {
    if (g_pending.exchange(false)) winPostMessage(_gmMainWindow, GM_INTRO_EVENT, 0, 0);
    bool drew = false;
    if (g_video && g_loaded) g_video->Present(false, &drew);
    const uint32_t now = winTimeMs();
    if (int32_t(now - deadlineMs) >= 0) return 1;
    const uint32_t left = deadlineMs - now;
    winSleepUntilMs(now + std::min(left, PRESENT_STEP_MS));
  }
}

int32_t gmIntroStep() {
  switch (g_state) {
    case 0:
      gmSetFrameLimit(GM_INTRO_FPS);
      g_state = 1;
      return -1;
    case 1: {
      bool present = false;
      if (settingInt(nullptr, "AutoRunIntro", 1, &present) == 0 && present) {
        g_state = GM_INTRO_LAST_STATE;
        return 1;
      }
      char name[INTRO_NAME_MAX] = "";
      g_state = 5;
      if (!readScript(name)) return -1;
      const int32_t mode =
          settingInt("Video", "VIDEO_RunInWindow", 0) == 0 ? GM_INTRO_FULLSCREEN : GM_INTRO_WINDOWED;
      if (gmIntroInit(mode) && gmIntroLoad(gmPathFindFile(GM_PATH_TRACK, name))) {
        vekLogPrintf(3, "Intro: %s, %d parts\n", name, int(g_partCount));
        g_state = 2;
      }
      return -1;
    }
    case 2: g_state = gmIntroPlayPart(g_parts[g_part].start, g_parts[g_part].stop) ? 3 : 4; return -1;
    case 3:
      // A frame that ran late waited for nothing: its events are read here.
      if (g_pending.exchange(false)) gmIntroEvents();
      if (g_ended) g_state = 4;
      return -1;
    case 4: g_state = ++g_part < g_partCount ? 2 : 5; return -1;
    case 5:
      gmIntroRelease();
      g_state = 6;
      return -1;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: ++g_state; return -1;
    case GM_INTRO_LAST_STATE: return 1;
    default: return 0;
  }
}

int32_t gmIntroWndHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (message == WIN_WM_KEYDOWN && wParam == WIN_VK_ESCAPE && g_active && (g_state == 2 || g_state == 3)) {
    gmIntroSkip();
    return 1;
  }
  // The menu cursor takes the window's mouse in window mode.
  if (message >= WIN_WM_MOUSEMOVE && message <= WIN_WM_RBUTTONUP) {
    gmWINMOUSE mouse{window, message, wParam, lParam};
    if (gmpFindAddress(GM_ADR_MENU_CURSOR, 0))
      gmpSendTo(GM_ADR_MENU_CURSOR, 0, GM_MSG_WINDOW_MOUSE, &mouse, nullptr);
    return 0;
  }
  if (message == GM_INTRO_EVENT && g_active) {
    gmIntroEvents();
    if (result) *result = 0;
    return 2;
  }
  return 0;
}

void _gmIntroSetPlayerFactory(gmINTROPLAYERFACTORY factory) { g_factory = factory; }
void _gmIntroReset() {
  gmIntroRelease();
  g_state = 0;
  g_partCount = g_part = 0;
  g_ended = g_fullScreen = g_fullNote = false;
}
int32_t _gmIntroState() { return g_state; }
int32_t _gmIntroPart() { return g_part; }
mdPlayer* _gmIntroPlayer() { return g_player; }
gfx8Device* _gmIntroDevice() { return g_device; }
int32_t _gmIntroReadScript(std::string* name) {
  char text[INTRO_NAME_MAX] = "";
  if (!readScript(text)) return 0;
  if (name) *name = text;
  return 1;
}
int32_t _gmIntroPartCount() { return g_partCount; }
int32_t _gmIntroPartTimes(int32_t index, int64_t* start, int64_t* stop) {
  if (index < 0 || index >= g_partCount) return 0;
  if (start) *start = g_parts[index].start;
  if (stop) *stop = g_parts[index].stop;
  return 1;
}
