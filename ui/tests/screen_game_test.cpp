// The main menu on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev without a map on the
// demo data, its settings naming the profile the first start makes (as
// `make run` starts it). Once the start-up is done the main menu fades in
// over that profile; a frame the game reads back is probed for the background
// where nothing else lies, the action button's face, a menu button's face,
// the header's title ink and the logo. Then the scripted keyboard takes the
// roads out: Esc (a developer start) leaves the menu for the root screen, Esc
// there brings it back, Backspace takes the back action, which asks the quit
// question in a message box: Esc answers no (the menu stays), Backspace asks
// again and Enter accepts the yes button, which ends the program cleanly.
// The expected colours come from the demo textures' pictures as the build
// wrote them, with the frame's order of drawing: the background plain, the
// sweeps, the background once more, added, then the buttons and the header
// over all of it (plain: their textures are opaque), and the logo last,
// added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "modeldb/pictures/pxa.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/ui.h"

namespace {

// ---- the scenario -----------------------------------------------------------

constexpr int32_t kStepMs = 20;
// Frames after the screen's fade-in before the look: the controls' own fades
// (half a second) are over.
constexpr int32_t kSettle = 40;
constexpr int32_t kGiveUp = 3000;  // frames, should the screen never show or never end
// The frame on screen was drawn a frame or two before the hook that reads it:
// the sweeps of the last hooks, each a few pixels wider for their motion.
constexpr int32_t kHistory = 3;
constexpr float kSweepMargin = 4.0f;  // pixels
// Frames a question stays up before it is answered, and the menu after a no
// before it is asked again: past the box's opening and closing (0.2 s each)
// and the fades of its items (0.5 s).
constexpr int32_t kAnswerAfter = 40;

// ---- colours ----------------------------------------------------------------

// The device's expansion of the pictures' 5- and 6-bit channels and the
// frame's rounding: a step or two a texture, twice that for a sum of two.
constexpr int kTolerance = 3;

struct Rgb {
  int c[3];
};

std::string text(const Rgb& v) {
  std::ostringstream s;
  s << "(" << v.c[0] << ", " << v.c[1] << ", " << v.c[2] << ")";
  return s.str();
}
Rgb rgbOf(uint32_t pixel) { return {{int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)}}; }
Rgb add(const Rgb& a, const Rgb& b) {
  return {{std::min(255, a.c[0] + b.c[0]), std::min(255, a.c[1] + b.c[1]), std::min(255, a.c[2] + b.c[2])}};
}
bool near(const Rgb& a, const Rgb& b, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a.c[i] - b.c[i]) > tolerance) return false;
  return true;
}

// The demo textures' pictures the probes read, loaded while the game's
// framework runs: level 0 of each, by name.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<Rgb> texels;
};
std::map<std::string, Picture> g_pictures;

void loadPicture(const char* name) {
  const std::string path = std::string(gmcDataFolder()) + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa";
  pxaPICTURE* p = pxaLoadPicture(path.c_str());
  if (!p) return;
  Picture& out = g_pictures[name];
  out.width = static_cast<int32_t>(p->header.width);
  out.height = static_cast<int32_t>(p->header.height);
  auto byte = [](float f) { return int(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      imPIXEL px{};
      pxaGetImPixel(p, x, y, 0, &px);
      out.texels.push_back({{byte(px.r), byte(px.g), byte(px.b)}});
    }
  pxaDestroyImage(p);
}

// A texel of a demo texture's picture at (u, v) of its first level.
Rgb texel(const char* name, float u, float v) {
  const auto found = g_pictures.find(name);
  if (found == g_pictures.end() || found->second.texels.empty()) {
    ADD_FAILURE() << "no picture " << name;
    return {};
  }
  const Picture& p = found->second;
  const int32_t x = std::clamp(int32_t(u * float(p.width)), 0, p.width - 1);
  const int32_t y = std::clamp(int32_t(v * float(p.height)), 0, p.height - 1);
  return p.texels[size_t(y) * size_t(p.width) + size_t(x)];
}

// The background piece under a point of the screen (normalised), as the
// frame lays its four pieces out.
const char* pieceAt(float x, float y) {
  constexpr float kSplitX = 0.64f, kSplitY = 0.853f;
  if (y < kSplitY) return x < kSplitX ? UI_BACKGROUND_LEFT_TOP : UI_BACKGROUND_RIGHT_TOP;
  return x < kSplitX ? UI_BACKGROUND_LEFT_BOTTOM : UI_BACKGROUND_RIGHT_BOTTOM;
}

// ---- what the frame hook saw --------------------------------------------------

struct Look {
  bool taken = false;
  gmFRAME frame;
  gmrSWEEP sweeps[kHistory][UI_SWEEPS] = {};
};

// After the look: left (Esc), back (Esc on the root), asked (Backspace),
// declined (Esc on the box), asked again (Backspace), accepted (Enter).
enum Step { kLooking, kLeft, kBack, kAsked, kDeclined, kAskedAgain, kAccepted };

struct Seen {
  int32_t frames = 0;
  int32_t shownAt = -1;  // the frame the screen's fade-in had ended
  Step step = kLooking;
  int32_t stepAt = 0;      // the frame the step began
  int32_t held = -1;       // the key pressed last frame, released this one
  bool up = false;         // what the step waits for is on top
  int32_t questions = 0;   // question boxes seen, each with its two answers
  bool rootSeen = false;   // the root screen on top after the first Esc
  bool menuBack = false;   // the menu on top once more after the root's Esc
  bool menuAgain = false;  // the menu on top once more after the no
  std::string player;      // the current profile's name at the look
  bool gaveUp = false;
  gmrSWEEP history[kHistory][UI_SWEEPS] = {};
  int32_t histories = 0;
  Look look;
};
Seen g_seen;

// The main menu's screen in the menu frame, its fade-in done.
bool screenShown() {
  gmpDIALOG* d = gmpGetTopDialog();
  const gmrFRAME* f = gmrFrameOf(d);
  return f && d->self->proc == gmrMenuFrameProc && f->screen == gmUI().scrMainMenu && f->shown &&
         !f->pendingMessage;
}

// The root screen on top, the main menu gone.
bool rootShown() {
  gmpDIALOG* d = gmpGetTopDialog();
  return d && d->self->proc == gmUI().scrRoot;
}

// The quit question's box on top: the message box with its question and
// the two answers, yes first.
bool questionShown() {
  gmpDIALOG* d = gmpGetTopDialog();
  if (!d || d->self->proc != gmrMsgBoxProc) return false;
  gmpADDRESS* text = gmpDlgFindItem(d, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
  gmpADDRESS* yes = gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST);
  gmpADDRESS* no = gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND);
  return text && yes && no;
}

void press(inp8Script& keyboard, int32_t key) {
  keyboard.KeyDown(key);
  g_seen.held = key;
}

// Moves on once the box (or the menu) has been up long enough.
void answer(inp8Script& keyboard, bool up, Step next, int32_t key) {
  Seen& s = g_seen;
  s.up = up;
  if (!up) {
    s.stepAt = s.frames;
    return;
  }
  if (s.frames - s.stepAt < kAnswerAfter) return;
  press(keyboard, key);
  s.step = next;
  s.stepAt = s.frames;
  s.up = false;
}

void remember() {
  Seen& s = g_seen;
  for (int32_t i = kHistory - 1; i > 0; --i)
    std::copy(s.history[i - 1], s.history[i - 1] + UI_SWEEPS, s.history[i]);
  std::copy(gmrSweeps, gmrSweeps + UI_SWEEPS, s.history[0]);
  ++s.histories;
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) {
    if (!s.gaveUp) drovak::testing::closeGame();
    s.gaveUp = true;
    return;
  }
  // A press lasts a frame: the menu's actions are taken on the press.
  if (s.held >= 0) {
    keyboard.KeyUp(s.held);
    s.held = -1;
    return;
  }
  if (drovak::testing::gameBusy()) return;
  switch (s.step) {
    case kLooking: break;
    case kLeft: {
      const bool up = rootShown();
      s.rootSeen = s.rootSeen || up;
      answer(keyboard, up, kBack, INP8_SC_ESCAPE);
      return;
    }
    case kBack: {
      const bool up = screenShown();
      s.menuBack = s.menuBack || up;
      answer(keyboard, up, kAsked, INP8_SC_BACK);
      return;
    }
    case kAsked:
    case kAskedAgain: {
      const bool up = questionShown();
      if (up && !s.up) ++s.questions;
      answer(keyboard, up, s.step == kAsked ? kDeclined : kAccepted,
             s.step == kAsked ? INP8_SC_ESCAPE : INP8_SC_RETURN);
      return;
    }
    case kDeclined: {
      const bool up = screenShown();
      s.menuAgain = s.menuAgain || up;
      answer(keyboard, up, kAskedAgain, INP8_SC_BACK);
      return;
    }
    case kAccepted: return;
  }
  remember();
  if (s.shownAt < 0) {
    if (screenShown()) s.shownAt = s.frames;
    return;
  }
  if (s.frames - s.shownAt < kSettle || s.histories < kHistory) return;
  if (!s.look.taken) {
    s.look.taken = gmdReadFrame(&s.look.frame) == 1;
    for (const char* name : uiBackgroundNames) loadPicture(name);
    loadPicture(UI_BUTTON_RACE_FACE);
    loadPicture(UI_BUTTON_FACE);
    loadPicture(UI_HEADER_SKIN);
    loadPicture(UI_LOGO_TEXTURE);
    if (const gmPLAYER* p = gmPlayerGetCurrent()) s.player = p->name;
    for (int32_t i = 0; i < kHistory; ++i) std::copy(s.history[i], s.history[i] + UI_SWEEPS, s.look.sweeps[i]);
    return;
  }
  press(keyboard, INP8_SC_ESCAPE);
  s.step = kLeft;
  s.stepAt = s.frames;
}

// ---- probes ---------------------------------------------------------------------

bool covered(const Look& look, float px, float py) {
  for (const auto& sweeps : look.sweeps)
    for (const gmrSWEEP& s : sweeps)
      if (std::abs(px - s.pixPos.x) <= s.half.x + kSweepMargin &&
          std::abs(py - s.pixPos.y) <= s.half.y + kSweepMargin)
        return true;
  return false;
}

uint32_t pixelAt(const gmFRAME& f, float x, float y) {
  return f.at(std::clamp(int32_t(x * float(f.width)), 0, f.width - 1),
              std::clamp(int32_t(y * float(f.height)), 0, f.height - 1));
}

TEST(ScreenGame, TheMainMenuDrawsOverTheNamedProfileAndQuitsOnYes) {
  g_seen = Seen();
  g_pictures.clear();
  const drovak::testing::GameRun run =
      drovak::testing::runGame({"screengame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  // The yes ended the program, not the test's own close; Esc left the menu
  // and came back to it, the no left it on top, and each Backspace asked.
  EXPECT_EQ(run.rc, 0);
  ASSERT_FALSE(g_seen.gaveUp) << "step " << g_seen.step << "\n" << run.log;
  EXPECT_EQ(g_seen.step, kAccepted);
  EXPECT_TRUE(g_seen.rootSeen);
  EXPECT_TRUE(g_seen.menuBack);
  EXPECT_TRUE(g_seen.menuAgain);
  EXPECT_EQ(g_seen.questions, 2);
  ASSERT_TRUE(g_seen.look.taken) << run.log;
  // The first start made the profile the settings name, and the menu chose it.
  EXPECT_EQ(g_seen.player, DEMO_DEFAULT_PLAYER);
  const Look& look = g_seen.look;
  ASSERT_EQ(look.frame.width, 800);
  ASSERT_EQ(look.frame.height, 600);

  // The background where nothing else is drawn: points of the left pieces
  // below the demo layout's track texts (which end above y 0.59), left of
  // its turning car (right of x 0.42) and above the action button, and
  // right of the header above the menu buttons; away from the pieces'
  // seams, every sweep and the menu cursor (which rests in the lower right
  // quarter).
  const struct {
    float x, y;
  } candidates[] = {{0.02f, 0.62f}, {0.2f, 0.62f}, {0.4f, 0.62f},  {0.2f, 0.75f}, {0.4f, 0.75f},
                    {0.1f, 0.8f},   {0.35f, 0.8f}, {0.45f, 0.06f}, {0.6f, 0.06f}, {0.75f, 0.1f},
                    {0.3f, 0.68f},  {0.05f, 0.7f}, {0.35f, 0.84f}};
  int32_t probed = 0;
  for (const auto& c : candidates) {
    if (covered(look, c.x * 800.0f, c.y * 600.0f)) continue;
    ++probed;
    const Rgb piece = texel(pieceAt(c.x, c.y), 0.5f, 0.5f);
    const Rgb expected = add(piece, piece);  // drawn plain, then added once more
    const Rgb seen = rgbOf(pixelAt(look.frame, c.x, c.y));
    EXPECT_TRUE(near(seen, expected, 2 * kTolerance))
        << "background at " << c.x << ", " << c.y << ": " << text(seen) << ", expected " << text(expected);
  }
  EXPECT_GT(probed, 0) << "every candidate point under a sweep";

  // The logo at the upper right corner, added over the background: the
  // piece twice and the logo's colour (each channel at most 255).
  int32_t logoProbed = 0;
  for (const auto& c :
       {std::pair{0.88f, 0.05f}, std::pair{0.92f, 0.1f}, std::pair{0.96f, 0.15f}, std::pair{0.9f, 0.18f}}) {
    if (covered(look, c.first * 800.0f, c.second * 600.0f)) continue;
    ++logoProbed;
    const Rgb piece = texel(pieceAt(c.first, c.second), 0.5f, 0.5f);
    const Rgb expected = add(add(piece, piece), texel(UI_LOGO_TEXTURE, 0.5f, 0.5f));
    const Rgb seen = rgbOf(pixelAt(look.frame, c.first, c.second));
    EXPECT_TRUE(near(seen, expected, 3 * kTolerance))
        << "logo at " << c.first << ", " << c.second << ": " << text(seen) << ", expected " << text(expected);
  }
  EXPECT_GT(logoProbed, 0) << "every logo point under a sweep";

  // A menu button's face (the options button, slot 5), just inside its left
  // end, left of its caption (which ends at the screen's right edge), at the
  // slot's vertical middle: a cell of the first row of the menu buttons'
  // atlas (normal or lit; it takes the focus, so not the disabled one).
  {
    const gmpRECT& slot = gmrMenuSlots[5];
    const Rgb seen = rgbOf(pixelAt(look.frame, slot.x0 + 0.02f, 0.5f * (slot.y0 + slot.y1)));
    std::string cells;
    bool matched = false;
    for (int32_t cell : {UI_CELL_NORMAL, UI_CELL_LIT}) {
      const uiREGION* r = uiButtonRegion(UI_BUTTON_FACE, 0, cell);
      ASSERT_TRUE(r);
      const Rgb expected = texel(UI_BUTTON_FACE, 0.5f * (r->u0 + r->u1), 0.5f * (r->v0 + r->v1));
      matched = matched || near(seen, expected, 2 * kTolerance);
      cells += " " + text(expected);
    }
    EXPECT_TRUE(matched) << "menu button face " << text(seen) << ", expected one of" << cells;
  }

  // The action button's face, right of its caption at its vertical middle:
  // the race face's cell of an action button that takes the focus (normal or
  // lit, focused idle or blinking: the blink runs on), each a band of the
  // atlas of its own shade.
  const float fx = UI_ACTION_RECT.x0 + 0.93f * (UI_ACTION_RECT.x1 - UI_ACTION_RECT.x0);
  const float fy = 0.5f * (UI_ACTION_RECT.y0 + UI_ACTION_RECT.y1);
  const Rgb face = rgbOf(pixelAt(look.frame, fx, fy));
  std::string cells;
  bool matched = false;
  for (int32_t cell : {UI_CELL_NORMAL, UI_CELL_LIT, UI_CELL_FOCUSED_BLINK, UI_CELL_FOCUSED_IDLE}) {
    const uiREGION* r = uiButtonRegion(UI_BUTTON_RACE_FACE, 0, cell);
    ASSERT_TRUE(r);
    const Rgb expected = texel(UI_BUTTON_RACE_FACE, 0.5f * (r->u0 + r->u1), 0.5f * (r->v0 + r->v1));
    matched = matched || near(face, expected, 2 * kTolerance);
    cells += " " + text(expected);
  }
  // The disabled cell (a button that takes no focus) is another band.
  const uiREGION* off = uiButtonRegion(UI_BUTTON_RACE_FACE, 0, UI_CELL_DISABLED);
  ASSERT_TRUE(off);
  const Rgb disabled = texel(UI_BUTTON_RACE_FACE, 0.5f * (off->u0 + off->u1), 0.5f * (off->v0 + off->v1));
  EXPECT_TRUE(matched) << "action face " << text(face) << ", expected one of" << cells;
  EXPECT_FALSE(near(face, disabled, 2 * kTolerance)) << text(face);

  // The header: its plate at its right end, past the title, and the title's
  // white ink (the plate's colour is not white) inside the title's part.
  const float hy = 0.5f * (UI_HEADER_RECT.y0 + UI_HEADER_RECT.y1);
  const float plateX = UI_HEADER_RECT.x1 - 0.5f * UI_HEADER_TITLE_INSET;
  const Rgb plate = texel(UI_HEADER_SKIN, 0.5f, 0.5f);
  const Rgb ink{{255, 255, 255}};
  ASSERT_FALSE(near(plate, ink, 2 * kTolerance)) << "the plate is as light as the ink";
  EXPECT_TRUE(near(rgbOf(pixelAt(look.frame, plateX, hy)), plate, 2 * kTolerance))
      << text(rgbOf(pixelAt(look.frame, plateX, hy))) << ", expected " << text(plate);
  int32_t inked = 0;
  const int32_t x0 = int32_t(UI_HEADER_RECT.x0 * 800.0f),
                x1 = int32_t((UI_HEADER_RECT.x1 - UI_HEADER_TITLE_INSET) * 800.0f);
  const int32_t y0 = int32_t(UI_HEADER_RECT.y0 * 600.0f), y1 = int32_t(UI_HEADER_RECT.y1 * 600.0f);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) inked += near(rgbOf(look.frame.at(x, y)), ink, kTolerance) ? 1 : 0;
  // A title of a few letters in the large font inks some dozens of pixels at
  // least.
  EXPECT_GE(inked, 30) << run.log;
}

}  // namespace
