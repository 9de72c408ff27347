// What the menus show of their lights and cars, on the game's own frames:
// the program in-process and headless on the OpenGL device (Mesa's
// llvmpipe) over the demo data, -dev without a map. Over frames read back,
// with what moves held still:
//  - on the main menu, the background's spotlight and a light line parked
//    over bare background: soft lights the background shows through, no lit
//    rectangle;
//  - on the single race's set-up page and on the car set-up (there each car
//    type in turn), the turning car (the frame with its preview against the
//    frame without) centred in the preview, filling a good share of it and
//    not cut by its edges.
// With DROVAK_MENULOOK_FRAMES naming a folder, the frames looked at are
// written there as PNG files, for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "testing/screencheck.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/panel/ui_panel.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames for the whole look
// Frames a screen stands, its fades over, before it is looked at: the
// controls' own fades take half a second.
constexpr int32_t kSettle = 40;
constexpr int32_t kArrive = 400;  // frames to wait for a screen
// The frame read back was drawn a frame or two before: a probe waits this
// many frames after it changed what is drawn.
constexpr int32_t kDrawn = 3;

std::vector<std::string> g_problems;

// ---- colours and frames -----------------------------------------------------------

using drovak::testing::channelOf;
using drovak::testing::findingLines;
using drovak::testing::nearColour;
using drovak::testing::shownMenuScreen;

int32_t lightness(uint32_t c) { return channelOf(c, 0) + channelOf(c, 1) + channelOf(c, 2); }
std::string rgb(uint32_t c) {
  std::ostringstream o;
  o << "(" << channelOf(c, 0) << ", " << channelOf(c, 1) << ", " << channelOf(c, 2) << ")";
  return o.str();
}

bool readFrame(const std::string& name, gmFRAME* f) {
  if (gmdReadFrame(f) && f->width > 0) return true;
  g_problems.push_back(name + ": the frame cannot be read");
  return false;
}

void saveFrame(const std::string& name) { drovak::testing::saveFrameTo("DROVAK_MENULOOK_FRAMES", name); }

gmpDIALOG* top() { return gmpGetTopDialog(); }

// The screen `screen` on top in its menu frame, its fades over.
bool screenUp(gmpPROC screen) { return shownMenuScreen(screen) != nullptr; }

bool clickSlot(int32_t slot) {
  gmpADDRESS* a = gmrFindMenuButton(top(), slot);
  if (!a) return false;
  const float at[2] = {(a->rect.x0 + a->rect.x1) * 0.5f, (a->rect.y0 + a->rect.y1) * 0.5f};
  gmpSend(a, GM_MSG_LEFT_DOWN, at, nullptr);
  return true;
}

// ---- the sweeps ---------------------------------------------------------------------

// The sweeps held still, each inside its region (so none restarts) and off
// the screen (its quad clamped to nothing); with `shown`, the spotlight and
// the first vertical line where the probe looks, the spot `spotHalf` pixels
// each way. Set every frame: the interface moves them by their velocities,
// now none.
void holdSweeps(bool shown, float spotX, float spotY, float spotHalf, float lineX) {
  for (gmrSWEEP& s : gmrSweeps) {
    s.pos = {0.5f, 0.5f};
    s.vel = s.pixVel = {0.0f, 0.0f};
    s.pixPos = {-1.0e4f, -1.0e4f};
  }
  if (!shown) return;
  const float h = float(r2dGetScreenHeight());
  gmrSweeps[0].pixPos = {spotX, spotY};
  gmrSweeps[0].half = {spotHalf, spotHalf};
  gmrSweeps[1].pixPos = {lineX, 0.5f * h};
  gmrSweeps[1].half = {12.5f, 0.5f * h};
}

// Every sweep outside its region: each starts afresh in its window.
void releaseSweeps() {
  for (gmrSWEEP& s : gmrSweeps) s.pos = {-9.0f, -9.0f};
}

// The main menu's sweeps over bare background (below the slide show, left
// of the menu buttons): the spotlight is a soft light through which the
// background shows, brightest in its middle and fading out before its
// quad's corners; the line is a light band no wider than its quad. A sweep
// drawn as its quad's rectangle, or an opaque one, fails.
bool probeSweeps(const std::string& name, int32_t frame) {
  const float w = float(r2dGetScreenWidth()), h = float(r2dGetScreenHeight());
  const float cx = 0.325f * w, cy = 0.725f * h, half = 0.0875f * w, lineX = 0.5375f * w;
  holdSweeps(true, cx, cy, half, lineX);
  if (frame < kDrawn) return false;
  releaseSweeps();
  gmFRAME f;
  if (!readFrame(name, &f)) return true;
  saveFrame(name);
  const auto at = [&f](float x, float y) { return f.at(int32_t(x), int32_t(y)); };
  const uint32_t ground = at(0.075f * w, cy), middle = at(cx, cy), halfway = at(cx + 0.5f * half, cy);
  const uint32_t corner = at(cx - half + 3.0f, cy - half + 3.0f), line = at(lineX, cy),
                 beside = at(lineX + 25.0f, cy);
  const std::string seen = " (ground " + rgb(ground) + ", spot " + rgb(middle) + ", halfway " + rgb(halfway) +
                           ", corner " + rgb(corner) + ", line " + rgb(line) + ", beside it " + rgb(beside) + ")";
  // Lit: a step of at least 20 on each channel on average.
  if (lightness(middle) < lightness(ground) + 60) g_problems.push_back(name + ": no spotlight" + seen);
  if (std::min({channelOf(middle, 0), channelOf(middle, 1), channelOf(middle, 2)}) > 235)
    g_problems.push_back(name + ": the spotlight hides the background" + seen);
  if (!(lightness(halfway) > lightness(ground) + 10 && lightness(halfway) < lightness(middle) - 10))
    g_problems.push_back(name + ": the spotlight is not soft" + seen);
  if (!nearColour(corner, ground, 6)) g_problems.push_back(name + ": the spotlight lights its square" + seen);
  if (lightness(line) < lightness(ground) + 60) g_problems.push_back(name + ": no light line" + seen);
  if (!nearColour(beside, ground, 6)) g_problems.push_back(name + ": the light line is wide" + seen);
  return true;
}

// ---- the car previews -----------------------------------------------------------------

// The car's ink in a car preview: what the frame shows with the preview
// against the same frame without it (the sweeps held still), centred in the
// control's rectangle, covering a good share of it and nowhere cut by its
// edges.
void checkCarInk(const std::string& name, const gmpRECT& r, const gmFRAME& withCar, const gmFRAME& without) {
  const int32_t x0 = int32_t(r.x0 * float(without.width)), x1 = int32_t(r.x1 * float(without.width));
  const int32_t y0 = int32_t(r.y0 * float(without.height)), y1 = int32_t(r.y1 * float(without.height));
  int32_t count = 0, left = x1, right = x0, upper = y1, lower = y0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x)
      if (!nearColour(withCar.at(x, y), without.at(x, y), 12)) {
        ++count;
        left = std::min(left, x), right = std::max(right, x);
        upper = std::min(upper, y), lower = std::max(lower, y);
      }
  const float width = float(x1 - x0), height = float(y1 - y0);
  std::ostringstream o;
  o << " (" << count << " pixels of ink in " << left << ".." << right << " x " << upper << ".." << lower
    << ", the preview " << x0 << ".." << x1 << " x " << y0 << ".." << y1 << ")";
  if (float(count) < 0.1f * width * height) {
    g_problems.push_back(name + ": the car covers little of its preview" + o.str());
    return;
  }
  if (float(right - left) < 0.35f * width || float(lower - upper) < 0.35f * height)
    g_problems.push_back(name + ": the car is small in its preview" + o.str());
  if (std::abs(0.5f * float(left + right) - 0.5f * float(x0 + x1)) > 0.1f * width ||
      std::abs(0.5f * float(upper + lower) - 0.5f * float(y0 + y1)) > 0.1f * height)
    g_problems.push_back(name + ": the car is off its preview's middle" + o.str());
  if (left <= x0 || right >= x1 - 1 || upper <= y0 || lower >= y1 - 1)
    g_problems.push_back(name + ": the car is cut at its preview's edge" + o.str());
}

// The preview `id` of the top dialog looked at as it stands; with
// `everyType`, the car panel's preview shows each car type in turn (the
// panel's own call), the profile's car again at the end.
bool probePreview(const std::string& name, int32_t frame, int32_t id, bool everyType) {
  static gmFRAME withCar;
  gmpADDRESS* preview = gmpDlgFindItem(top(), GM_CLASS_PREVIEW, id);
  if (!preview) {
    g_problems.push_back(name + ": no car preview " + std::to_string(id));
    return true;
  }
  holdSweeps(false, 0, 0, 0, 0);
  const int32_t types = everyType ? GM_CAR_COUNT : 1, type = frame / (3 * kDrawn), step = frame % (3 * kDrawn);
  const gmPLAYER* profile = gmPlayerGetCurrent();
  if (type >= types) {
    if (everyType && profile) gmrCarPanelSetCar(top(), profile, profile->lastCar, 0);
    releaseSweeps();
    return true;
  }
  const std::string shown = everyType ? name + "-car-" + std::to_string(type) : name;
  if (everyType && step == 0 && !gmrCarPanelSetCar(top(), profile, type, 0))
    g_problems.push_back(shown + ": the car panel refused the car");
  if (step == kDrawn) {
    if (!readFrame(shown, &withCar)) return true;
    saveFrame(shown);
    gmrAnimPreviewHide(preview, 1);
  }
  if (step == 2 * kDrawn) {
    gmrAnimPreviewHide(preview, 0);
    gmFRAME without;
    if (!readFrame(shown, &without)) return true;
    checkCarInk(shown, preview->rect, withCar, without);
  }
  return false;
}

// ---- the road -----------------------------------------------------------------------

// One screen: the click that opens it (none for the first), the wait for
// it, then a probe run once a frame, with the frames gone since (0 first),
// until it answers that it is done.
struct Step {
  std::string name;
  int32_t slot;  // the menu button clicked; 0: none
  std::function<bool()> arrived;
  std::function<bool(const std::string&, int32_t)> probe;
};

struct Look {
  std::vector<Step> steps;
  size_t at = 0;
  bool clicked = false;
  int32_t since = 0;    // frames since the click
  int32_t upFor = 0;    // frames the screen has stood
  int32_t probing = 0;  // frames the probe has run
  int32_t frames = 0;
  bool closed = false;
  std::string lost;
};
Look g_look;

void close() {
  if (!g_look.closed) drovak::testing::closeGame();
  g_look.closed = true;
}

void frame() {
  Look& t = g_look;
  if (++t.frames > kGiveUp) {
    t.lost = "the look took too long";
    close();
    return;
  }
  if (t.closed || drovak::testing::gameBusy()) return;
  if (t.at >= t.steps.size()) {
    close();
    return;
  }
  Step& s = t.steps[t.at];
  if (!t.clicked) {
    if (s.slot && !clickSlot(s.slot)) {
      t.lost = "no menu button " + std::to_string(s.slot) + " before " + s.name;
      close();
      return;
    }
    t.clicked = true;
    t.since = t.upFor = t.probing = 0;
    return;
  }
  if (!s.arrived()) {
    t.upFor = 0;
    if (++t.since > kArrive) {
      t.lost = s.name + " never came";
      close();
    }
    return;
  }
  if (++t.upFor < kSettle) return;
  if (!s.probe(s.name, t.probing++)) return;
  ++t.at;
  t.clicked = false;
}

std::vector<Step> road() {
  const auto preview = [](int32_t id, bool everyType) {
    return [id, everyType](const std::string& name, int32_t n) { return probePreview(name, n, id, everyType); };
  };
  return {
      {"main-menu", 0, [] { return screenUp(gmUI().scrMainMenu); }, probeSweeps},
      {"single-race-setup", 1,
       [] { return screenUp(gmUI().scrSingleRace) && gmrRaceCurrentPage() == UI_RACE_TAB_SETUP; },
       preview(UI_RACESUM_PREVIEW, false)},
      {"car-setup", UI_RACE_CAR_SETUP_SLOT, [] { return screenUp(gmrScrSetupCar); },
       preview(UI_CARPANEL_PREVIEW, true)},
  };
}

TEST(MenuLookGame, SweepsAreSoftLightsAndCarsFillTheirPreviews) {
  g_problems.clear();
  g_look = Look();
  g_look.steps = road();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"menulookgame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, [](inp8Script&) { frame(); });
  EXPECT_TRUE(g_look.lost.empty()) << g_look.lost << "\n"
                                   << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_EQ(g_look.at, g_look.steps.size());
  EXPECT_TRUE(g_problems.empty()) << findingLines(g_problems);
}

}  // namespace
