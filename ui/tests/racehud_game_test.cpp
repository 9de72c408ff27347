// The race HUD in the game, on its own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the beach with
// a fixed step. During the map's countdown a frame the game reads back is
// probed where the cockpit draws the place and lap pictures, the left dial's
// face and the mini-map's window, all placed by the layout keys the demo
// data writes, read through the game's layout store; the race HUD holds the
// static scene, the sky shows beside the pictures and the menu cursor is not
// drawn (the race input mode). The same frame is saved as a screenshot and
// read back. A few frames later the overlays are off for one look and back
// on: where the pictures are clear and around the dials' discs the HUD's
// frame shows the scene as the bare one does. The HUD's texts are legible
// there and again paused after the drive (a look without the overlays
// beside it): the race clock, the lap number and the dials' numbers one
// glyph a character with gaps between their strokes, the standings' times
// one glyph a character inside their panel, clear of its frame; the lap
// counter reads lap 0 on the countdown and 1 past the start line. Once the
// race runs the closed-loop driver takes the car to the first checkpoint
// after the start: the direction arrow shows red while the checkpoint is
// near and green once it is passed (the progress colour on the frame, not
// only in the arrow's record); then the car brakes and stands. The in-race
// keys' pause key pauses (the pause picture, the menu cursor back) and
// resumes; their Esc opens the in-race menu, where Tab and Enter choose
// race again: the race clock starts from 0 again. After the restart's
// countdown the overlays are switched off and every HUD probe must fail on
// that frame. The expected colours are the demo data's (one flat colour per
// HUD texture inside its shape, the track map's colours, the cursor's
// picture).
// Outside developer mode the race clears to grey; the rig always runs the
// game with -dev, so that is left to the HUD's harness tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "cars/car.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/sscn/sscn.h"
#include "game/gm.h"
#include "modeldb/pictures/tga.h"
#include "platform/input8/input8.h"
#include "platform/win/winpath.h"
#include "race/race.h"
#include "testing/batchcheck.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "tools/mkdata/demodata.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/cockpit/ui_gauges.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/minimap/ui_minimap.h"
#include "ui/race/ui_inrace.h"
#include "ui/race/ui_race.h"
#include "ui/texts/ui_texts.h"

namespace {

// ---- the scenario -----------------------------------------------------------

constexpr int32_t kStepMs = 20;
// Frames between two whose batched draws are checked against the same draws one by one.
constexpr uint32_t kCheckEvery = 25;
constexpr int32_t kSettle = 25;     // frames on the marker before a look: the chase camera in place
constexpr int32_t kBareAfter = 3;   // frames with the overlays off before the bare look
constexpr int32_t kDrive = 40;      // frames of driving after the start, at least
constexpr int32_t kDriveMax = 900;  // frames of driving before the arrow's looks are given up
constexpr int32_t kShow = 10;       // frames after a key before its effect is looked at
constexpr int32_t kGiveUp = 2500;
constexpr int32_t kTabsMax = 40;  // Tab presses before the race-again button must have the focus
constexpr float kAtRest = 0.05f;  // m/s

// ---- colours ----------------------------------------------------------------

// The device's expansion of 16-bit texture channels and the frame's
// rounding move a flat colour by a few steps.
constexpr int kTolerance = 6;
constexpr int32_t kSkyRows = 8;
// The layout's reference screen, whose units the keys are in.
constexpr float kRefW = 800.0f, kRefH = 600.0f;
// The left dial's face where neither sector nor needle ever reaches (below
// its diagonal) and clear of its number and label (below the label's line).
constexpr float kDialU = 0.40f, kDialV = 0.66f;
// The scene around the dials: points of a dial's square beyond this distance
// from its middle (the disc's radius and a margin for the filtered rim), away
// from the number and the label across the middle and from the overtaking
// marker just above.
constexpr float kDialClear = DEMO_HUD_DIAL_RADIUS + 0.04f;
constexpr float kTextHalfU = 0.3f, kTextTopV = 0.25f, kTextBottomV = 0.75f, kMarkerClearV = 0.06f;
// The lap picture's number is written over its lower part.
constexpr float kLapNumberV = 0.45f;
constexpr int32_t kClearTexels = 3;  // texels each way that must be clear
constexpr float kGridStep = 4.0f;    // pixels between the points looked at
constexpr int32_t kScenePointsMin = 40;
constexpr float kSceneShare = 0.9f;  // of the points: the scene as on the bare frame
constexpr int kSceneTolerance = 10;
// The direction arrow's looks: progress below kRedBelow (the checkpoint
// near) and above kGreenAbove (just passed), each held kSteady frames (a
// frame read back is a frame or two old); its pixels on the frame are
// saturated (no blue) and red or green by a clear margin.
constexpr float kRedBelow = 0.2f, kGreenAbove = 0.85f;
constexpr int32_t kSteady = 4;
constexpr int kArrowBlueMax = 60, kArrowBright = 150, kArrowMargin = 80;
constexpr int32_t kArrowPixelsMin = 150;
// The mini-map's window: box units clear of the outline's corner pieces
// (32 pixels) and of the followed car's mark in the middle.
constexpr float kMapInner0 = 36.0f, kMapInner1 = 131.0f, kMapStep = 7.0f, kMapMarkClear = 24.0f;
// Points of the map's window that show the picture, of those whose texels
// around are all one colour (checkpoint and car marks cover some).
constexpr float kMapShare = 0.75f;
constexpr int32_t kMapPointsMin = 20;
constexpr int32_t kMapUniform = 2;  // texels each way that must share the colour
constexpr float kCursorShare = 0.9f;
// The HUD's texts: the digits' strokes are white (each channel at least
// kStrokeMin; their dark rims are not), a glyph of the standings differs
// from the panel's fill by more than kInkMin (the channels' differences
// summed); glyphs stand kGlyphGap columns apart at least.
constexpr int kStrokeMin = 200, kInkMin = 40;
constexpr int32_t kGlyphGap = 2;

using drovak::testing::channelOf;
using drovak::testing::DemoPicture;
using drovak::testing::hexColour;
using drovak::testing::loadDemoPicture;

bool near(uint32_t a, uint32_t b, int tolerance = kTolerance) {
  return drovak::testing::nearColour(a, b, tolerance);
}

// A HUD texture's flat colour.
uint32_t hudColour(const std::string& name) { return demoHudTexture(name).colour; }

std::string placeName(int32_t place) {
  char name[32];
  std::snprintf(name, sizeof name, UI_TEX_PLACE, int(place + 1));
  return name;
}

// Whether the texels of the picture within kClearTexels of (u, v) are all
// clear.
bool clearAround(const DemoPicture& picture, float u, float v) {
  const auto cx = int32_t(u * float(picture.width)), cy = int32_t(v * float(picture.height));
  for (int32_t y = cy - kClearTexels; y <= cy + kClearTexels; ++y)
    for (int32_t x = cx - kClearTexels; x <= cx + kClearTexels; ++x)
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.opaqueAt(x, y)) return false;
  return true;
}

// ---- the layout, read through the game's store --------------------------------

// A layout number of either type (store 3); a failure when missing.
float layoutNumber(const char* section, const char* key) {
  float f = 0.0f;
  if (!drovak::testing::layoutNumber(section, key, &f)) ADD_FAILURE() << "no layout key " << section << "/" << key;
  return f;
}

// Where the HUD's parts lie on a frame of width x height, in pixels.
struct Places {
  r2dRECT place{}, lap{};  // the place and lap pictures
  r2dRECT dials[2]{};      // the left and the right dial's squares
  r2dV dial{};             // the probe of the left dial's face
  r2dRECT map{};           // player 0's mini-map
  r2dRECT pause{};         // the pause picture
  r2dRECT pictures{};      // the span of the top pictures (left of place to right of lap)
  // The texts: the race clock's and the lap number's rows between the
  // standings and the mini-map, the dials' numbers above their middles, and
  // the standings' panel.
  r2dRECT clock{}, lapNumber{}, numbers[2]{}, list{};
};

r2dV inRect(const r2dRECT& r, float u, float v) {
  return {r.left + u * (r.right - r.left), r.top + v * (r.bottom - r.top)};
}

Places placesOn(int32_t width, int32_t height) {
  const float W = float(width), H = float(height);
  const float sx = W / kRefW, sy = H / kRefH;
  Places p;
  const float placeX = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[0]),
              placeY = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[0]);
  const float lapX = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[0]),
              lapY = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[0]);
  constexpr float kPicture = 128.0f;  // the cockpit's place and lap pictures, units on a side
  p.place = {placeX * sx, placeY * sy, (placeX + kPicture) * sx, (placeY + kPicture) * sy};
  p.lap = {lapX * sx, lapY * sy, (lapX + kPicture) * sx, (lapY + kPicture) * sy};
  p.pictures = {std::min(placeX, lapX) * sx, 0.0f, (std::max(placeX, lapX) + kPicture) * sx, kPicture * sy};
  // The dials, moved apart by the single screen's shift.
  const float shiftX = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_X) / kRefW,
              shiftY = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_Y) / kRefH;
  const float y0 = (UI_DIAL_Y0 + shiftY) * H, y1 = (UI_DIAL_Y1 + shiftY) * H;
  p.dials[0] = {(UI_DIAL_LEFT_X0 - shiftX) * W, y0, (UI_DIAL_LEFT_X1 - shiftX) * W, y1};
  p.dials[1] = {(UI_DIAL_RIGHT_X0 + shiftX) * W, y0, (UI_DIAL_RIGHT_X1 + shiftX) * W, y1};
  p.dial = inRect(p.dials[0], kDialU, kDialV);
  const float mapX = layoutNumber(UI_SECTION_MAP, UI_KEY_MAP_POS_X[0]) / kRefW,
              mapY = layoutNumber(UI_SECTION_MAP, UI_KEY_MAP_POS_Y[0]) / kRefH;
  p.map = {mapX * W, mapY * H, (mapX + UI_MAP_WIDTH) * W, (mapY + UI_MAP_HEIGHT) * H};
  // The pause sign in the single screen's middle, moved down by its offset.
  const gmrCOCKPITMSG& sign = gmrCockpitMessages[GM_COCKPIT_PAUSE];
  const float w = sign.width / kRefW, h = UI_SIGN_HEIGHT / kRefH;
  const float offset = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_MSG_OFFSET_Y[0]) / kRefH;
  const float left = (1.0f - w) * 0.5f, top = (1.0f - h) * 0.5f + offset;
  p.pause = {left * W, top * H, (left + w) * W, (top + h) * H};
  // The digit font's glyphs are as high as its font; the clock is centred
  // across the screen below its key's height, the lap number written from
  // its key's corner.
  const float digits = float(fontGetHeight(gmGetFont(GM_FONT_DIGITS)));
  p.list = {UI_LIST_LEFT * W, UI_LIST_TOP * H, UI_LIST_RIGHT * W, UI_LIST_BOTTOM * H};
  const float clockY = layoutNumber(UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_TOTAL_Y[0]) * sy;
  p.clock = {p.list.right + 1.0f, clockY, p.map.left, clockY + digits};
  const float lapNumX = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[0]) * sx,
              lapNumY = layoutNumber(UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[0]) * sy;
  p.lapNumber = {lapNumX, lapNumY, p.map.left, lapNumY + digits};
  // A dial's number stands on its middle's line, in the middle half of its width.
  for (int32_t i = 0; i < 2; ++i) {
    const r2dRECT& d = p.dials[i];
    const float quarter = (d.right - d.left) * 0.25f, middle = (d.top + d.bottom) * 0.5f;
    p.numbers[i] = {d.left + quarter, middle - digits, d.right - quarter, middle};
  }
  return p;
}

// ---- what the frame hook saw --------------------------------------------------

// What the HUD's texts say at a look, from the cockpit's and the car's
// state: only their lengths are probed, each character a glyph of its own.
struct HudTexts {
  std::string clock, lap;
  std::string dials[2];            // the left dial's boost energy, the right one's speed
  std::vector<std::string> times;  // the standings' time column, row by row
};

struct Look {
  bool taken = false;
  HudTexts texts;
  gmFRAME frame;
  int32_t place = -1;   // the cockpit's place of player 0
  int32_t lap = -1;     // the cockpit's lap of player 0
  r2dV mapCentre{};     // the followed car on the map picture
  float progress = -1;  // the guidance's progress toward the next checkpoint
};

enum { kHud, kBare, kRed, kGreen, kPaused, kPausedBare, kRestarted, kHidden, kLooks };

enum class Step {
  kCountdown,   // on the marker: the first look and the screenshot, the overlays off
  kBare,        // the look without overlays, the overlays back
  kStart,       // waiting for the race
  kDriving,     // the driver to the first checkpoint: the arrow red, then green
  kStopping,    // brake until the car stands
  kPause,       // the pause key pressed: paused, the second look, the overlays off
  kPausedBare,  // paused without overlays: the look, the overlays back, the pause key again
  kResume,      // waiting for the resume
  kMenu,        // Esc: waiting for the in-race menu
  kChoose,      // Tab to race again, Enter
  kRestart,     // waiting for the race to go back to its start
  kAgain,       // the restart's countdown: the third look, then the overlays off
  kHidden,      // the last look
  kDone,
};

struct Seen {
  int32_t frames = 0;
  int32_t ready = -1;
  Step step = Step::kCountdown;
  int32_t stepAt = 0;
  std::vector<int32_t> held;  // pressed last frame, released this one
  bool closed = false;
  std::vector<int32_t> brake, pause, escape;
  Places places;
  // The race HUD, its static scene and the input mode at the first look.
  bool hudHoldsScene = false;
  // The pictures the HUD drew at the first look, read from the demo data.
  DemoPicture placePicture, lapPicture;
  // The arrow: its viewport (pixels), the checkpoint the car made for when
  // the red look was taken.
  r2dRECT arrowView{};
  int32_t steady = 0;  // frames the arrow has shown in the colour looked for
  int32_t redNext = -1;
  // The screenshot: the name expected and written, its read-back.
  std::string shotExpected, shotPath;
  std::string earlierShot, earlierBefore, earlierAfter;
  bool placedEarlier = false;
  bool shotSaved = false;
  std::vector<r2dV> shotPoints;  // the place, lap and dial probes' points
  int32_t shotWidth = 0, shotHeight = 0;
  std::vector<std::pair<r2dV, std::pair<uint32_t, uint32_t>>> shotPixels;  // point, (frame, file)
  // Pause.
  int32_t pausedOn = -1, pausedOff = -1;
  // The menu and the restart.
  bool menuUp = false, menuOverHud = false;
  int32_t tabs = 0;
  bool chose = false;
  float clockBefore = 0, raceTimeBefore = 0;
  bool restarted = false;
  float clockAfter = -1, raceTimeAfter = -1;
  int32_t stateAfter = -1;
  Look looks[kLooks];
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void next(Step step) {
  g_seen.step = step;
  g_seen.stepAt = g_seen.frames;
}

int32_t since() { return g_seen.frames - g_seen.stepAt; }

// A press lasts one frame: the in-race keys and the menu map act on the press.
void tap(inp8Script& keyboard, const std::vector<int32_t>& scans) {
  for (int32_t scan : scans) keyboard.KeyDown(scan);
  g_seen.held = scans;
}

void hold(inp8Script& keyboard, const std::vector<int32_t>& scans, bool down) {
  for (int32_t scan : scans) down ? keyboard.KeyDown(scan) : keyboard.KeyUp(scan);
}

r3dV positionOf(const scnINSTANCE* object) {
  return r3dV{object->placement.m[12], object->placement.m[13], object->placement.m[14]};
}

// The guidance now; false when it does not answer.
bool guide(float* progress, int32_t* visible) {
  float angle = 0, alpha = 0;
  return raceGuideGet(0, &angle, nullptr, progress, &alpha, visible) != 0;
}

// The texts as the cockpit writes them on a screen wider than the narrow
// standings' width: the clock in the lap style, "lap/laps", the dials'
// values, and per standings row "---" (the player's own car, or no time to
// compare) or the gap with its sign.
HudTexts textsOf(scnINSTANCE* car) {
  HudTexts t;
  char text[64];
  t.clock = gmrTimeToText(gmrCockpitTotalTime(), text, sizeof text, UI_TIME_LAP);
  const gmrCOCKPITSLOT* slot = gmrCockpitSlot(0);
  const int32_t laps = gmGetNLaps();
  std::snprintf(text, sizeof text, "%i/%i", int(std::min(slot ? slot->lap : 0, laps)), int(laps));
  t.lap = text;
  const carCAR_DATA* data = carOf(car);
  const float values[2] = {data ? data->boost.energy : 0.0f, carGetRaceSpeed(car)};
  for (int32_t i = 0; i < 2; ++i) t.dials[i] = std::to_string(int32_t(values[i]));
  const raceCAR_INFO* entry = raceFindEntry(car);
  for (int32_t n = 0; n < gmrCockpitListCount(); ++n) {
    int32_t place = -1;
    float raceTime = 0, gap = 0;
    gmrCockpitListRecord(n, &place, &raceTime, &gap);
    if ((entry && place == entry->place) || gap < UI_LIST_NO_GAP) {
      t.times.push_back(UI_LIST_NO_TIME);
      continue;
    }
    gap = std::clamp(gap, -UI_LIST_GAP_MAX, UI_LIST_GAP_MAX);
    t.times.push_back(std::string(gap > 0 ? "-" : "+") +
                      gmrTimeToText(std::fabs(gap), text, sizeof text, UI_TIME_LAP));
  }
  return t;
}

void look(Look* out, scnINSTANCE* car) {
  if (!gmdReadFrame(&out->frame)) return;
  out->taken = true;
  out->texts = textsOf(car);
  if (const gmrCOCKPITSLOT* slot = gmrCockpitSlot(0)) {
    out->place = slot->place;
    out->lap = slot->lap;
  }
  int32_t visible = 0;
  if (!guide(&out->progress, &visible)) out->progress = -1;
  const r3dV at = positionOf(car);
  const r2dV ground{at.x, at.z};
  gmrMapWorldToMap(&ground, &out->mapCentre);
}

constexpr char kEarlierShot[] = "an earlier run's shot";

std::string shotName(int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "Shot%04i.tga", static_cast<int>(n));
  return name;
}

std::string readText(const std::string& path) {
  std::string text;
  if (FILE* f = winFopen(path.c_str(), "rb")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// The screenshot of the frame just read. An earlier run's first shot lies in
// the configuration folder's "Screenshots" (put there when missing): the shot takes the next name
// not on disk and leaves it alone. The file is read back and compared at
// the probes' points.
void screenshot(const gmFRAME& frame) {
  Seen& s = g_seen;
  s.earlierShot = gmdScreenshotFolder() + "/" + shotName(1);
  winMkdirs(gmdScreenshotFolder().c_str());
  if (!winExists(s.earlierShot.c_str())) {
    s.placedEarlier = winWriteFileAtomic(s.earlierShot.c_str(), kEarlierShot, sizeof kEarlierShot);
    if (!s.placedEarlier) return;
  }
  s.earlierBefore = readText(s.earlierShot);
  for (int32_t n = 2; n < 10000 && s.shotExpected.empty(); ++n) {
    const std::string path = gmdScreenshotFolder() + "/" + shotName(n);
    if (!winExists(path.c_str())) s.shotExpected = path;
  }
  s.shotSaved = gmdSaveScreenshot(GM_SHOT_TGA) == 1;
  s.earlierAfter = readText(s.earlierShot);
  if (!s.shotSaved || !winExists(s.shotExpected.c_str())) return;
  s.shotPath = s.shotExpected;
  tgaHEADER header{};
  imIMAGE* image = tgaLoadImage(s.shotPath.c_str(), &header);
  if (!image) return;
  s.shotWidth = image->width;
  s.shotHeight = image->height;
  // Points of different colours at the top and the bottom: a file upside
  // down does not match.
  for (const r2dV& p : s.shotPoints) {
    const auto x = int32_t(p.x), y = int32_t(p.y);
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || x >= image->width || y >= image->height)
      continue;
    const imPIXEL* px = imPixelAt(image, x, image->height - 1 - y);
    if (px) s.shotPixels.push_back({p, {frame.at(x, y), drovak::testing::pictureWord(*px)}});
  }
  imDestroyImage(image);
}

// The probes' points of the pictures, inside their shapes.
r2dV placeAt(int32_t place) {
  const demoHUD_TEXTURE& t = demoHudTexture(placeName(place));
  return inRect(g_seen.places.place, t.u, t.v);
}

r2dV lapAt() {
  const demoHUD_TEXTURE& t = demoHudTexture(UI_TEX_LAP);
  return inRect(g_seen.places.lap, t.u, t.v);
}

// The driver takes the car on; the arrow is looked at once it has shown for
// kSteady frames in red near the next checkpoint, then in green once that
// checkpoint is passed.
void drive(inp8Script& keyboard, drovak::testing::RaceDriver& driver, scnINSTANCE* object,
           const raceCAR_INFO* entry) {
  Seen& s = g_seen;
  driver.Frame(keyboard);
  float progress = -1;
  int32_t visible = 0;
  if (!guide(&progress, &visible)) visible = 0;
  const int32_t nextCheckpoint = entry ? entry->nextCheckpoint : -1;
  const bool red = !s.looks[kRed].taken;
  const bool shows =
      visible && (red ? progress < kRedBelow : nextCheckpoint != s.redNext && progress > kGreenAbove);
  s.steady = shows ? s.steady + 1 : 0;
  if (s.steady >= kSteady && !s.looks[kGreen].taken) {
    look(&s.looks[red ? kRed : kGreen], object);
    if (red) s.redNext = nextCheckpoint;
    s.steady = 0;
  }
  if ((!s.looks[kGreen].taken || since() < kDrive) && since() < kDriveMax) return;
  for (int32_t scan : {INP8_SC_LEFT, INP8_SC_RIGHT, INP8_SC_UP, INP8_SC_DOWN}) keyboard.KeyUp(scan);
  hold(keyboard, s.brake, true);
  next(Step::kStopping);
}

// The look without the overlays once they have been off for kBareAfter
// frames; they come back. False while waiting.
bool bareLook(int32_t n, scnINSTANCE* object) {
  if (since() < kBareAfter) return false;
  look(&g_seen.looks[n], object);
  drovak::testing::showRaceOverlays();
  return true;
}

void frame(inp8Script& keyboard, drovak::testing::RaceDriver& driver) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  if (!s.held.empty()) {
    hold(keyboard, s.held, false);
    s.held.clear();
    return;
  }
  scnINSTANCE* object = gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready) return;
  const raceCAR_INFO* entry = raceFindEntry(object);
  const float speed = std::hypot(car->body.velocity.x, car->body.velocity.z);
  if (s.ready < 0) {
    s.ready = s.frames;
    s.brake = gmcLayoutKeyScans(GM_LAYOUT_RACE1, GM_ACTION_BRAKE);
    s.pause = gmcLayoutKeyScans(GM_LAYOUT_KEYS, UI_KEY_PAUSE);
    s.escape = gmcLayoutKeyScans(GM_LAYOUT_KEYS, UI_KEY_ESCAPE);
    next(Step::kCountdown);
  }
  const bool racing = car->setup && car->setup->raceState == RACE_RACING;
  switch (s.step) {
    case Step::kCountdown: {
      if (since() < kSettle) return;
      Look& l = s.looks[kHud];
      look(&l, object);
      if (!l.taken) return;
      s.places = placesOn(l.frame.width, l.frame.height);
      gmpDIALOG* hud = gmfGetRaceHud();
      s.hudHoldsScene = hud && gmpDlgFindItem(hud, SSCN_CLASS, GM_STATSCENE_NUMBER);
      s.shotPoints = {placeAt(l.place), lapAt(), s.places.dial};
      screenshot(l.frame);
      if (l.place >= 0) s.placePicture = loadDemoPicture(placeName(l.place));
      s.lapPicture = loadDemoPicture(UI_TEX_LAP);
      if (const r3dCamera* c = gmrCockpitArrowCamera())
        s.arrowView = {c->viewportX, c->viewportY, c->viewportX + c->viewportW, c->viewportY + c->viewportH};
      drovak::testing::hideRaceOverlays();
      next(Step::kBare);
      return;
    }
    case Step::kBare:
      if (!bareLook(kBare, object)) return;
      next(Step::kStart);
      return;
    case Step::kStart:
      if (!racing) return;
      next(Step::kDriving);
      return;
    case Step::kDriving: drive(keyboard, driver, object, entry); return;
    case Step::kStopping:
      if (speed >= kAtRest) return;
      hold(keyboard, s.brake, false);
      tap(keyboard, s.pause);
      next(Step::kPause);
      return;
    case Step::kPause:
      if (since() < kShow) return;
      s.pausedOn = gmrIsPaused();
      look(&s.looks[kPaused], object);
      drovak::testing::hideRaceOverlays();
      next(Step::kPausedBare);
      return;
    case Step::kPausedBare:
      if (!bareLook(kPausedBare, object)) return;
      tap(keyboard, s.pause);
      next(Step::kResume);
      return;
    case Step::kResume:
      if (since() < kShow) return;
      s.pausedOff = gmrIsPaused();
      s.clockBefore = gmrCockpitRaceClock();
      s.raceTimeBefore = entry ? entry->raceTime : -1.0f;
      tap(keyboard, s.escape);
      next(Step::kMenu);
      return;
    case Step::kMenu: {
      gmpDIALOG* top = gmpGetTopDialog();
      const gmrFRAME* f = gmrFrameOf(top);
      if (!top || top->self->proc != gmrInRaceFrameProc || !f || f->screen != gmrScrInRaceMenu || !f->shown ||
          f->pendingMessage) {
        if (since() > kGiveUp / 4) end();
        return;
      }
      s.menuUp = true;
      // The HUD stays below it.
      s.menuOverHud = gmfGetRaceHud() != nullptr && gmfGetRaceHud() != top;
      next(Step::kChoose);
      return;
    }
    case Step::kChoose: {
      gmpDIALOG* top = gmpGetTopDialog();
      gmpADDRESS* again = top ? gmpDlgFindItem(top, GM_CLASS_MSGBOX_BUTTON, UI_INRACE_AGAIN) : nullptr;
      if (!again) {
        end();
        return;
      }
      if (top->curItem == again) {
        s.chose = true;
        tap(keyboard, {INP8_SC_RETURN});
        next(Step::kRestart);
      } else if (++s.tabs > kTabsMax) {
        end();
      } else {
        tap(keyboard, {INP8_SC_TAB});
      }
      return;
    }
    case Step::kRestart:
      // The restart takes the race back to waiting for its countdown.
      if (racing) {
        if (since() > kGiveUp / 4) end();
        return;
      }
      s.restarted = true;
      s.clockAfter = gmrCockpitRaceClock();
      s.raceTimeAfter = entry ? entry->raceTime : -1.0f;
      s.stateAfter = entry ? entry->state : -1;
      next(Step::kAgain);
      return;
    case Step::kAgain:
      if (since() < kSettle) return;
      look(&s.looks[kRestarted], object);
      drovak::testing::hideRaceOverlays();
      next(Step::kHidden);
      return;
    case Step::kHidden:
      if (since() < 3) return;
      look(&s.looks[kHidden], object);
      next(Step::kDone);
      end();
      return;
    case Step::kDone: return;
  }
}

// ---- probes ----------------------------------------------------------------------

// One check of a look: an empty answer, or what is wrong.
struct Probe {
  const char* what;
  std::function<std::string(const Look&)> check;
};

std::string expectAt(const gmFRAME& f, r2dV p, uint32_t want) {
  const auto x = int32_t(p.x), y = int32_t(p.y);
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return "off the frame";
  const uint32_t c = f.at(x, y);
  if (near(c, want)) return "";
  return hexColour(c) + " at " + std::to_string(x) + "," + std::to_string(y) + ", not " + hexColour(want);
}

Probe placeProbe() {
  return {"the place picture", [](const Look& l) -> std::string {
            return expectAt(l.frame, placeAt(l.place), hudColour(placeName(l.place)));
          }};
}

Probe lapProbe() {
  return {"the lap picture", [](const Look& l) { return expectAt(l.frame, lapAt(), hudColour(UI_TEX_LAP)); }};
}

Probe dialProbe() {
  return {"the left dial's face",
          [](const Look& l) { return expectAt(l.frame, g_seen.places.dial, hudColour(UI_TEX_DIAL_FACE)); }};
}

Probe pauseProbe() {
  return {"the pause picture", [](const Look& l) {
            const demoHUD_TEXTURE& t = demoHudTexture(gmrCockpitMessages[GM_COCKPIT_PAUSE].texture);
            return expectAt(l.frame, inRect(g_seen.places.pause, t.u, t.v), t.colour);
          }};
}

// Points of the frame where the HUD draws nothing opaque: where the place
// and lap pictures are clear all round (the lap's above its number), and
// around the dials' discs, away from their numbers and labels, where the
// face picture is clear too.
std::vector<r2dV> clearOfPictures() {
  const Seen& s = g_seen;
  std::vector<r2dV> out;
  const struct {
    const r2dRECT& rect;
    const DemoPicture& picture;
    float below;
  } pictures[] = {{s.places.place, s.placePicture, 1.0f}, {s.places.lap, s.lapPicture, kLapNumberV}};
  for (const auto& p : pictures) {
    if (p.picture.width <= 0) continue;
    const float w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
    for (float y = p.rect.top; y < p.rect.bottom; y += kGridStep)
      for (float x = p.rect.left; x < p.rect.right; x += kGridStep) {
        const float u = (x - p.rect.left) / w, v = (y - p.rect.top) / h;
        if (v < p.below && clearAround(p.picture, u, v)) out.push_back({x, y});
      }
  }
  return out;
}

std::vector<r2dV> aroundDials(const DemoPicture& face, int32_t width, int32_t height) {
  std::vector<r2dV> out;
  if (face.width <= 0) return out;
  for (const r2dRECT& r : g_seen.places.dials) {
    const float w = r.right - r.left, h = r.bottom - r.top;
    for (float y = r.top; y < r.bottom; y += kGridStep)
      for (float x = r.left; x < r.right; x += kGridStep) {
        const float u = (x - r.left) / w, v = (y - r.top) / h;
        if (x < 0 || y < 0 || x >= float(width) || y >= float(height) || v < kMarkerClearV) continue;
        if (std::hypot(u - 0.5f, v - 0.5f) <= kDialClear) continue;
        if (std::fabs(u - 0.5f) < kTextHalfU && v > kTextTopV && v < kTextBottomV) continue;
        if (clearAround(face, u, v)) out.push_back({x, y});
      }
  }
  return out;
}

// The scene at the points as on the bare look (the overlays off): most of
// them the same within kSceneTolerance.
Probe sceneProbe(const char* what, const std::vector<r2dV>& points, const Look& bare) {
  return {what, [&points, &bare](const Look& l) -> std::string {
            if (int32_t(points.size()) < kScenePointsMin)
              return "only " + std::to_string(points.size()) + " points clear of the HUD";
            int32_t same = 0;
            std::string first;
            for (const r2dV& p : points) {
              const auto x = int32_t(p.x), y = int32_t(p.y);
              const uint32_t a = l.frame.at(x, y), b = bare.frame.at(x, y);
              if (near(a, b, kSceneTolerance)) ++same;
              else if (first.empty())
                first =
                    hexColour(a) + " at " + std::to_string(x) + "," + std::to_string(y) + ", bare " + hexColour(b);
            }
            if (float(same) >= kSceneShare * float(points.size())) return "";
            return std::to_string(same) + " of " + std::to_string(points.size()) +
                   " points show the scene; first: " + first;
          }};
}

// The direction arrow's viewport holds enough pixels of the wanted colour
// (red or green, no blue) and few of the other.
Probe arrowProbe(bool red) {
  return {red ? "the red arrow" : "the green arrow", [red](const Look& l) -> std::string {
            const r2dRECT& v = g_seen.arrowView;
            int32_t wanted = 0, other = 0;
            for (auto y = int32_t(v.top); y < int32_t(v.bottom) && y < l.frame.height; ++y)
              for (auto x = int32_t(v.left); x < int32_t(v.right) && x < l.frame.width; ++x) {
                if (x < 0 || y < 0) continue;
                const uint32_t c = l.frame.at(x, y);
                const int r = channelOf(c, 0), g = channelOf(c, 1), b = channelOf(c, 2);
                if (b > kArrowBlueMax) continue;
                const bool isRed = r >= kArrowBright && g <= r - kArrowMargin;
                const bool isGreen = g >= kArrowBright && r <= g - kArrowMargin;
                wanted += red ? isRed : isGreen;
                other += red ? isGreen : isRed;
              }
            if (wanted >= kArrowPixelsMin && other * 10 <= wanted) return "";
            return std::to_string(wanted) + " pixels of its colour, " + std::to_string(other) +
                   " of the other (progress " + std::to_string(l.progress) + ")";
          }};
}

// The map picture in the window around the followed car: points of the
// window (box units) on the picture's texels, where those around are all one
// colour; most of them show it.
Probe mapProbe(const DemoPicture& picture) {
  return {"the mini-map's window", [&picture](const Look& l) -> std::string {
            if (picture.width <= 0) return "no map picture";
            const r2dRECT& r = g_seen.places.map;
            const float w = r.right - r.left, h = r.bottom - r.top;
            int32_t points = 0, shown = 0;
            std::string first;
            for (float bx = kMapInner0; bx <= kMapInner1; bx += kMapStep)
              for (float by = kMapInner0; by <= kMapInner1; by += kMapStep) {
                if (std::fabs(bx - UI_MAP_CENTRE) < kMapMarkClear && std::fabs(by - UI_MAP_CENTRE) < kMapMarkClear)
                  continue;
                const float u = l.mapCentre.x + (bx - UI_MAP_CENTRE) / UI_MAP_TEXELS;
                const float v = l.mapCentre.y + (by - UI_MAP_CENTRE) / UI_MAP_TEXELS;
                const auto tx = int32_t(u * float(picture.width)), ty = int32_t(v * float(picture.height));
                if (tx < kMapUniform || ty < kMapUniform || tx >= picture.width - kMapUniform ||
                    ty >= picture.height - kMapUniform)
                  continue;
                const uint32_t want = picture.at(tx, ty);
                bool uniform = true;
                for (int32_t dy = -kMapUniform; dy <= kMapUniform; ++dy)
                  for (int32_t dx = -kMapUniform; dx <= kMapUniform; ++dx)
                    uniform = uniform && picture.at(tx + dx, ty + dy) == want;
                if (!uniform) continue;
                ++points;
                const std::string wrong =
                    expectAt(l.frame, {r.left + w * bx / UI_MAP_BOX, r.top + h * by / UI_MAP_BOX}, want);
                if (wrong.empty()) ++shown;
                else if (first.empty()) first = wrong;
              }
            if (points < kMapPointsMin) return "only " + std::to_string(points) + " points to probe";
            if (float(shown) >= kMapShare * float(points)) return "";
            return std::to_string(shown) + " of " + std::to_string(points) +
                   " points show the map; first: " + first;
          }};
}

// The sky in the top rows beside the cockpit's pictures: the scene is drawn.
Probe skyProbe() {
  return {"the sky beside the pictures", [](const Look& l) -> std::string {
            const r2dRECT& p = g_seen.places.pictures;
            for (int32_t y = 0; y < kSkyRows && y < l.frame.height; ++y) {
              int32_t n = 0, all = 0;
              for (int32_t x = 0; x < l.frame.width; ++x) {
                if (float(x) >= p.left && float(x) < p.right) continue;
                ++all;
                n += near(l.frame.at(x, y), DEMO_COLOUR_SKY, 3) ? 1 : 0;
              }
              if (2 * n <= all)
                return "row " + std::to_string(y) + " shows the sky in " + std::to_string(n) + " pixels";
            }
            return "";
          }};
}

// The menu cursor's picture somewhere on the frame (it rests where the last
// mouse left it): white inside, darker on the rim. The device samples it half
// a texel off, so a rim texel shows blended with its neighbours; only the
// texels inside, all of whose neighbours are white too, show pure white. An
// empty answer when drawn.
Probe cursorProbe(const DemoPicture& cursor) {
  return {"the menu cursor", [&cursor](const Look& l) -> std::string {
            if (cursor.width <= 0) return "no cursor picture";
            constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;
            constexpr int kRimBrightest = 600;  // the sum of a rim pixel's channels: not white
            const auto white = [&](int32_t x, int32_t y) {
              return x >= 0 && y >= 0 && x < cursor.width && y < cursor.height && cursor.opaqueAt(x, y) &&
                     cursor.at(x, y) == kWhite;
            };
            struct Texel {
              int32_t x, y;
              bool inside;
            };
            std::vector<Texel> texels;
            for (int32_t y = 0; y < cursor.height; ++y)
              for (int32_t x = 0; x < cursor.width; ++x) {
                if (white(x, y) && white(x - 1, y) && white(x + 1, y) && white(x, y - 1) && white(x, y + 1))
                  texels.push_back({x, y, true});
                else if (cursor.opaqueAt(x, y) && cursor.at(x, y) == kBlack) texels.push_back({x, y, false});
              }
            const auto misses = int32_t((1.0f - kCursorShare) * float(texels.size()));
            for (int32_t y0 = 0; y0 + cursor.height <= l.frame.height; ++y0)
              for (int32_t x0 = 0; x0 + cursor.width <= l.frame.width; ++x0) {
                int32_t missed = 0;
                for (const Texel& t : texels) {
                  const uint32_t c = l.frame.at(x0 + t.x, y0 + t.y);
                  const bool shows = t.inside
                                         ? near(c, kWhite)
                                         : channelOf(c, 0) + channelOf(c, 1) + channelOf(c, 2) <= kRimBrightest;
                  if (!shows && ++missed > misses) break;
                }
                if (missed <= misses) return "";
              }
            return "not on the frame";
          }};
}

// ---- the texts ---------------------------------------------------------------------

// The first and the last column of each run of columns of the band where
// some pixel is ink.
using Runs = std::vector<std::pair<int32_t, int32_t>>;

Runs inkRuns(const gmFRAME& f, const r2dRECT& band, const std::function<bool(int32_t x, int32_t y)>& ink) {
  Runs runs;
  const int32_t x0 = std::max(0, int32_t(band.left)), x1 = std::min(f.width, int32_t(band.right));
  const int32_t y0 = std::max(0, int32_t(band.top)), y1 = std::min(f.height, int32_t(band.bottom));
  for (int32_t x = x0; x < x1; ++x) {
    bool any = false;
    for (int32_t y = y0; y < y1 && !any; ++y) any = ink(x, y);
    if (!any) continue;
    if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
    else runs.push_back({x, x});
  }
  return runs;
}

// Empty when there is a run for each character of the text, each at least
// `gap` columns from the one before: one glyph a character, none touching.
std::string glyphsOf(const Runs& runs, const std::string& text, int32_t gap) {
  std::string where;
  for (const auto& [first, last] : runs) where += " " + std::to_string(first) + ".." + std::to_string(last);
  if (runs.size() != text.size())
    return std::to_string(runs.size()) + " glyphs for \"" + text + "\", columns" + where;
  for (size_t i = 1; i < runs.size(); ++i)
    if (runs[i].first - runs[i - 1].second - 1 < gap)
      return "glyphs too close in \"" + text + "\", columns" + where;
  return "";
}

bool stroke(uint32_t c) {
  return channelOf(c, 0) >= kStrokeMin && channelOf(c, 1) >= kStrokeMin && channelOf(c, 2) >= kStrokeMin;
}

// A text of the digit font in its band: its glyphs' white strokes (where
// the bare look is not white) in separate runs of columns.
Probe digitsProbe(const char* what, const r2dRECT& band, std::function<const std::string&(const HudTexts&)> text,
                  const Look& bare) {
  return {what, [&band, text, &bare](const Look& l) {
            const Runs runs = inkRuns(l.frame, band, [&](int32_t x, int32_t y) {
              return stroke(l.frame.at(x, y)) && !stroke(bare.frame.at(x, y));
            });
            return glyphsOf(runs, text(l.texts), kGlyphGap);
          }};
}

// The standings' time column row by row: each text's glyphs (pixels off the
// panel's fill) in separate runs, inside the panel's plain middle and a
// column clear of its frame at least. The middle is the fill's run across
// the panel on the line just above the row area's bottom, where no row
// reaches.
Probe gapsProbe() {
  return {"the standings' times", [](const Look& l) -> std::string {
            const r2dRECT& box = g_seen.places.list;
            const float first = box.top + UI_LIST_TOP_WIDE;
            if (l.texts.times.empty()) return "no rows";
            const auto y = int32_t(box.bottom - UI_LIST_BOTTOM_INSET - 1.0f),
                       middle = int32_t((box.left + box.right) * 0.5f);
            const uint32_t fill = l.frame.at(middle, y);
            int32_t right = middle;
            while (right + 1 < l.frame.width && near(l.frame.at(right + 1, y), fill)) ++right;
            for (size_t i = 0; i < l.texts.times.size(); ++i) {
              const float top = first + float(i) * UI_LIST_ROW_WIDE;
              const r2dRECT band{box.right - UI_LIST_TIME_WIDE, top, float(right + 1), top + UI_LIST_ROW_WIDE};
              const Runs runs = inkRuns(l.frame, band, [&](int32_t x, int32_t yy) {
                const uint32_t c = l.frame.at(x, yy);
                int off = 0;
                for (int k = 0; k < 3; ++k) off += std::abs(channelOf(c, k) - channelOf(fill, k));
                return off > kInkMin;
              });
              const std::string& text = l.texts.times[i];
              std::string wrong = glyphsOf(runs, text, 1);
              if (wrong.empty() && runs.back().second >= right)
                wrong = "\"" + text + "\" reaches the panel's frame at column " + std::to_string(right + 1);
              if (!wrong.empty()) return "row " + std::to_string(i) + ": " + wrong;
            }
            return "";
          }};
}

// Each probe holds on the look and fails on the other.
void probe(const char* name, const Look& holds, const Look& fails, const std::vector<Probe>& probes) {
  SCOPED_TRACE(name);
  for (const Probe& p : probes) {
    EXPECT_EQ(p.check(holds), "") << p.what;
    EXPECT_NE(p.check(fails), "") << p.what << " holds without it";
  }
}

}  // namespace

TEST(RaceHudGame, TheHudOnTheBeachShowsTheRaceAroundItPausesOpensTheMenuAndRacesAgain) {
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(beach.track);
  gmSetGameMode(GM_MODE_DIRECT);  // the map's own markers make the racers
  g_seen = Seen{};
  drovak::testing::RaceDriver driver(2 * kGiveUp, kStepMs / 1000.0f);
  DemoPicture map, cursor, face;
  // The HUD's frames as the draws one by one would make them.
  const drovak::testing::FrameBatchCheck batches(kCheckEvery);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"racehudgame", beach.db, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, [&](inp8Script& keyboard) {
        // The pictures the probes compare with, once the data folder is known.
        if (map.width == 0) {
          char name[32];
          std::snprintf(name, sizeof name, RACE_TRACK_MAP_TEXTURE, static_cast<int>(beach.track + 1));
          map = loadDemoPicture(name);
          cursor = loadDemoPicture("cursor");
          face = loadDemoPicture(UI_TEX_DIAL_FACE);
        }
        frame(keyboard, driver);
      });
  const Seen& s = g_seen;
  if (!s.shotPath.empty()) winRemove(s.shotPath.c_str());
  if (s.placedEarlier) winRemove(s.earlierShot.c_str());
  EXPECT_EQ(run.rc, 0);
  batches.expectSameFrames();
  ASSERT_GE(s.ready, 0) << "the player's car was never ready\n" << run.log;
  ASSERT_FALSE(s.brake.empty()) << "the race layout lacks the brake";
  ASSERT_FALSE(s.pause.empty()) << "the in-race keys pause on no key";
  ASSERT_FALSE(s.escape.empty()) << "the in-race keys have no Esc";
  ASSERT_EQ(s.step, Step::kDone) << "stopped at step " << int(s.step) << "\n" << run.log;
  for (const Look& l : s.looks)
    ASSERT_TRUE(l.taken) << "look " << (&l - s.looks) << " was not read back; the driver: " << driver.Describe();
  ASSERT_GT(map.width, 0) << "no map picture";
  ASSERT_GT(cursor.width, 0) << "no cursor picture";
  const Look& hud = s.looks[kHud];
  const Look& hidden = s.looks[kHidden];
  ASSERT_EQ(hud.frame.width, hidden.frame.width);
  ASSERT_EQ(hud.frame.height, hidden.frame.height);
  ASSERT_GE(hud.place, 0);
  ASSERT_LT(hud.place, UI_COCKPIT_PLACES);

  // 1. The HUD on the countdown's frame, and again after the restart; none
  // of it once the overlays are off.
  const std::vector<Probe> hudProbes = {placeProbe(), lapProbe(), dialProbe(), mapProbe(map)};
  probe("the countdown", hud, hidden, hudProbes);
  probe("the countdown, bare", hud, s.looks[kBare], hudProbes);
  probe("after the restart", s.looks[kRestarted], hidden, hudProbes);

  // The HUD leaves the race visible: between the pictures' shapes and
  // around the dials the frame shows the scene as the bare one does (a black
  // frame does not pass).
  const std::vector<r2dV> pictures = clearOfPictures(),
                          dials = aroundDials(face, hud.frame.width, hud.frame.height);
  Look black = hud;
  std::fill(black.frame.pixels.begin(), black.frame.pixels.end(), 0u);
  probe("the scene around the HUD", hud, black,
        {sceneProbe("between the pictures", pictures, s.looks[kBare]),
         sceneProbe("around the dials", dials, s.looks[kBare])});

  // The texts: the race clock, the lap and the dials' numbers in glyphs
  // apart, the standings' times inside their panel; on the countdown and
  // paused after the drive (another clock, lap and gaps), the texts' wide
  // form (a screen wider than the narrow standings).
  ASSERT_GT(hud.frame.width, UI_LIST_NARROW_WIDTH);
  using Pair = std::tuple<const char*, const Look&, const Look&>;
  for (const auto& [name, with, bare] : {Pair{"the countdown's texts", hud, s.looks[kBare]},
                                         Pair{"paused", s.looks[kPaused], s.looks[kPausedBare]}}) {
    const Places& p = s.places;
    probe(name, with, bare,
          {digitsProbe(
               "the race clock", p.clock, [](const HudTexts& t) -> const std::string& { return t.clock; }, bare),
           digitsProbe(
               "the lap number", p.lapNumber, [](const HudTexts& t) -> const std::string& { return t.lap; }, bare),
           digitsProbe(
               "the left dial's number", p.numbers[0],
               [](const HudTexts& t) -> const std::string& { return t.dials[0]; }, bare),
           digitsProbe(
               "the right dial's number", p.numbers[1],
               [](const HudTexts& t) -> const std::string& { return t.dials[1]; }, bare),
           gapsProbe()});
  }

  // The lap counts from the car's first pass of the start line, which lies
  // ahead of the grid: the countdown's counter reads lap 0 (three glyphs,
  // "0/5" as probed above), the drive past the line lap 1.
  EXPECT_EQ(hud.lap, 0);
  EXPECT_EQ(s.looks[kPaused].lap, 1);

  // The direction arrow in the progress colour: red near the checkpoint,
  // green once passed: the cockpit's colour reaches the frame.
  EXPECT_LT(s.looks[kRed].progress, kRedBelow);
  EXPECT_GT(s.looks[kGreen].progress, kGreenAbove);
  probe("near the checkpoint", s.looks[kRed], s.looks[kGreen], {arrowProbe(true)});
  probe("past the checkpoint", s.looks[kGreen], s.looks[kRed], {arrowProbe(false)});

  // 2. The race HUD holds the static scene, which draws the level; the menu
  // cursor is off in the race (it is drawn over the pause, where the input
  // is the menus').
  EXPECT_TRUE(s.hudHoldsScene);
  Look stale = hud;
  std::fill(stale.frame.pixels.begin(), stale.frame.pixels.end(), 0u);
  probe("the scene", hud, stale, {skyProbe()});
  probe("the cursor", s.looks[kPaused], hud, {cursorProbe(cursor)});

  // 3. The pause key paused and resumed; the pause picture showed.
  EXPECT_EQ(s.pausedOn, 1);
  EXPECT_EQ(s.pausedOff, 0);
  probe("paused", s.looks[kPaused], hidden, {pauseProbe()});
  EXPECT_NE(pauseProbe().check(hud), "") << "the pause picture before the pause";
  // Esc opened the in-race menu over the race HUD; Tab reached race again.
  EXPECT_TRUE(s.menuUp);
  EXPECT_TRUE(s.menuOverHud);
  EXPECT_TRUE(s.chose) << s.tabs << " tabs";
  // Race again: the race had run through the drive at least (the entry's
  // time, the cockpit's clock); the restart took the entry back to waiting
  // with both from 0 again (a step or two of the new countdown). Where the
  // car stands then is the car reset's, a stand-in yet.
  EXPECT_GT(s.raceTimeBefore, kDrive * kStepMs / 1000.0f);
  EXPECT_GT(s.clockBefore, kDrive * kStepMs / 1000.0f);
  ASSERT_TRUE(s.restarted);
  EXPECT_EQ(s.stateAfter, RACE_WAITING);
  EXPECT_GE(s.raceTimeAfter, 0.0f);
  EXPECT_LE(s.raceTimeAfter, 2 * kStepMs / 1000.0f);
  EXPECT_GE(s.clockAfter, 0.0f);
  EXPECT_LE(s.clockAfter, 2 * kStepMs / 1000.0f);

  // 4. The screenshot: the next free name in the screenshots' folder, the frame's
  // size, its pixels.
  EXPECT_TRUE(s.shotSaved);
  EXPECT_FALSE(s.earlierBefore.empty());
  EXPECT_TRUE(s.earlierAfter == s.earlierBefore) << "the earlier shot was replaced";
  EXPECT_EQ(s.shotPath, s.shotExpected);
  EXPECT_EQ(s.shotWidth, hud.frame.width);
  EXPECT_EQ(s.shotHeight, hud.frame.height);
  ASSERT_EQ(s.shotPixels.size(), 3u);
  for (const auto& [point, pair] : s.shotPixels)
    EXPECT_TRUE(near(pair.first, pair.second, 1)) << "at " << point.x << "," << point.y << ": frame "
                                                  << hexColour(pair.first) << ", file " << hexColour(pair.second);
}
