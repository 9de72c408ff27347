// The options screen end to end on the game's own frames (the program
// in-process and headless on Mesa's llvmpipe over the demo data), as a
// player starts it (no -dev): from the main menu by Tab and Enter, every
// page of the screen looked at (no text it asks for missing, no two of its
// controls over each other, its texts inked on the frame); 640 x 480 in a
// window chosen with the arrow keys and the screen closed: after the
// re-apply the frame is 640 x 480 and the device runs in a window. And the
// settings persist: a game that chose a size and closed the options is
// killed by SIGKILL, a second start of the same folder has the size on its
// display; a display chosen in a race holds in the menus after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/rhw/rhw.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/map/gm_map.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "testing/scratch.h"
#include "testing/screencheck.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/options/ui_options.h"
#include "ui/ui.h"

namespace {

using drovak::testing::MenuKeys;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 6000;  // frames for the whole road
constexpr int32_t kSettle = 40;    // frames a screen stands, its fades over
constexpr int32_t kTapWait = 12;   // frames after a key, the field's change animated
constexpr int32_t kSmallWidth = 640, kSmallHeight = 480;

gmpDIALOG* top() { return gmpGetTopDialog(); }
bool optionsOn(int32_t tab) {
  return drovak::testing::shownScreen() == gmrScrOptions && gmrOptionsCurrentPage() == tab;
}
bool mainMenu() { return drovak::testing::shownScreen() == gmUI().scrMainMenu; }
bool clickAt(gmpADDRESS* a) {
  if (!a) return false;
  const float at[2] = {(a->rect.x0 + a->rect.x1) * 0.5f, (a->rect.y0 + a->rect.y1) * 0.5f};
  gmpSend(a, GM_MSG_LEFT_DOWN, at, nullptr);
  return true;
}

// An enumeration given the focus by Tab, then Left or Right until `done`.
struct FieldKeys {
  int32_t wait = 0, taps = 0;
  bool step(MenuKeys& keys, inp8Script& keyboard, int32_t id, int32_t scan,
            const std::function<bool(gmpADDRESS*)>& done) {
    gmpDIALOG* d = top();
    gmpADDRESS* field = d ? gmpDlgFindItem(d, GM_CLASS_ENUM, id) : nullptr;
    if (!field) return false;
    if (wait > 0) {
      --wait;
      return false;
    }
    if (done(field)) return true;
    wait = kTapWait;
    ++taps;
    keys.tap(keyboard, d->curItem == field ? scan : INP8_SC_TAB);
    return false;
  }
};

// The share of the frame's pixels in a normalised rectangle that are near
// white: the interface's texts.
double inkIn(const std::vector<uint32_t>& frame, uint32_t w, uint32_t h, float x0, float y0, float x1, float y1) {
  int64_t ink = 0, all = 0;
  for (uint32_t y = uint32_t(y0 * float(h)); y < uint32_t(y1 * float(h)) && y < h; ++y)
    for (uint32_t x = uint32_t(x0 * float(w)); x < uint32_t(x1 * float(w)) && x < w; ++x) {
      const uint32_t p = frame[size_t(y) * w + x];
      ++all;
      if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0) ++ink;
    }
  return all ? double(ink) / double(all) : 0.0;
}

// Over the pixels of a normalised rectangle: the mean of R + G + B, and the
// share that is green (the green channel above both others by 40).
struct Look {
  double brightness = 0, green = 0;
};
Look lookIn(const std::vector<uint32_t>& frame, uint32_t w, uint32_t h, const gmpRECT& r) {
  Look l;
  int64_t all = 0;
  for (uint32_t y = uint32_t(r.y0 * float(h)); y < uint32_t(r.y1 * float(h)) && y < h; ++y)
    for (uint32_t x = uint32_t(r.x0 * float(w)); x < uint32_t(r.x1 * float(w)) && x < w; ++x) {
      const uint32_t p = frame[size_t(y) * w + x];
      const int red = int((p >> 16) & 0xFF), green = int((p >> 8) & 0xFF), blue = int(p & 0xFF);
      l.brightness += red + green + blue;
      l.green += green > red + 40 && green > blue + 40 ? 1 : 0;
      ++all;
    }
  if (all) {
    l.brightness /= double(all);
    l.green /= double(all);
  }
  return l;
}

// ---- the road -------------------------------------------------------------------------

struct Road {
  MenuKeys keys;
  FieldKeys field;
  drovak::testing::ScreenFindings screens;
  std::vector<std::string> inkless;
  int32_t step = 0, frames = 0, upFor = 0, waited = 0;
  bool closed = false;
  std::string lost;
  uint32_t width = 0, height = 0;
  uint32_t windowFlag = 0;
} g;

void stop(const std::string& why) {
  if (!why.empty() && g.lost.empty()) g.lost = why + " (step " + std::to_string(g.step) + ")";
  if (!g.closed) drovak::testing::closeGame();
  g.closed = true;
}

// A page stood long enough: looked at, its content area inked.
void look(const std::string& name) {
  drovak::testing::lookAtScreen(name, top(), &g.screens);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> frame = drovak::testing::grabFrame(&w, &h);
  if (frame.empty() || inkIn(frame, w, h, 0.14f, 0.2f, 0.68f, 0.75f) < 0.002) g.inkless.push_back(name);
  // The cockpit's preview drawn: the demo picture's sky (above 0.35 of the
  // picture, 0.46 of the part drawn) lighter than its cockpit below; the
  // direction arrow's layer (on at a first start) green over it, where
  // nothing else of the screen is green.
  if (name == "options-cockpit") {
    gmpADDRESS* picture = gmpDlgFindItem(top(), GM_CLASS_SHOTLIST, UI_OPT_COCK_PICTURE);
    if (!picture) {
      g.inkless.push_back(name + " picture");
      return;
    }
    const gmpRECT& r = picture->rect;
    const float split = r.y0 + 0.35f / 0.765625f * (r.y1 - r.y0);
    const Look sky = lookIn(frame, w, h, {r.x0, r.y0, r.x1, split - 0.01f});
    const Look cockpit = lookIn(frame, w, h, {r.x0, split + 0.01f, r.x1, r.y1});
    if (sky.brightness < cockpit.brightness + 50) g.inkless.push_back(name + " picture");
    if (lookIn(frame, w, h, r).green < 0.005) g.inkless.push_back(name + " arrow layer");
  }
}

const int32_t kLookedTabs[] = {UI_OPTIONS_TAB_VIDEO, UI_OPTIONS_TAB_COCKPIT, UI_OPTIONS_TAB_SOUND,
                               UI_OPTIONS_TAB_VIDEO2, UI_OPTIONS_TAB_CHAT};
const char* const kLookedNames[] = {"options-video", "options-cockpit", "options-sound", "options-video2",
                                    "options-chat"};

void roadFrame(inp8Script& keyboard) {
  if (++g.frames > kGiveUp) return stop("gave up");
  if (!g.keys.release(keyboard) || g.closed || drovak::testing::gameBusy()) return;
  constexpr int32_t kLooks = 5;
  const int32_t s = g.step;
  // 0: the options from the main menu.
  if (s == 0) {
    if (!g.keys.settled(mainMenu(), kSettle)) return;
    if (g.keys.focusAndPress(keyboard, top(), gmpDlgFindItem(top(), GM_CLASS_BUTTON, UI_MAIN_MENU_OPTIONS)))
      ++g.step;
    else if (g.keys.lost()) stop("the options button never had the focus");
    return;
  }
  // 1..5: each page of the screen, clicked at its tab, looked at.
  if (s >= 1 && s <= kLooks) {
    const int32_t tab = kLookedTabs[s - 1];
    if (g.upFor == 0 && s > 1 && !optionsOn(tab)) {
      if (g.waited++ == 0) clickAt(gmrFindMenuButton(top(), tab - UI_OPTIONS_TAB_VIDEO));
      else if (g.waited > 400) stop(std::string(kLookedNames[s - 1]) + " never came");
      return;
    }
    if (!optionsOn(tab)) return;
    if (++g.upFor < kSettle) return;
    look(kLookedNames[s - 1]);
    g.upFor = g.waited = 0;
    ++g.step;
    return;
  }
  // 6: back on the video page.
  if (s == kLooks + 1) {
    if (g.waited++ == 0) clickAt(gmrFindMenuButton(top(), 0));
    if (g.keys.settled(optionsOn(UI_OPTIONS_TAB_VIDEO), kSettle)) {
      g.waited = 0;
      g.keys.restart();
      ++g.step;
    }
    return;
  }
  // 7: 640 x 480 on the resolution row, by the arrow keys.
  if (s == kLooks + 2) {
    if (g.field.step(g.keys, keyboard, UI_OPT_VIDEO_RESOLUTION, INP8_SC_LEFT, [](gmpADDRESS* f) {
          rhwDRIVER* driver = rhwGetCurDriver();
          const int32_t k = gmrEnumGetValue(f, gmrEnumGetCurrent(f));
          return driver && k >= 0 && k < driver->modeCount && driver->modes[k]->width == kSmallWidth &&
                 driver->modes[k]->height == kSmallHeight;
        })) {
      g.field = FieldKeys{};
      ++g.step;
    } else if (g.field.taps > 30) {
      stop("640 x 480 never came on the resolution row");
    }
    return;
  }
  // 8: in a window.
  if (s == kLooks + 3) {
    if (g.field.step(g.keys, keyboard, UI_OPT_VIDEO_WINDOW, INP8_SC_RIGHT,
                     [](gmpADDRESS* f) { return gmrEnumGetCurrent(f) == 1; })) {
      g.keys.restart();
      ++g.step;
    } else if (g.field.taps > 30) {
      stop("the window row never said yes");
    }
    return;
  }
  // 9: the screen closed by its back button.
  if (s == kLooks + 4) {
    if (g.keys.focusAndPress(keyboard, top(), gmrFindBackButton(top()))) ++g.step;
    else if (g.keys.lost()) stop("the back button never had the focus");
    return;
  }
  // 10: the main menu again, the display re-applied at 640 x 480.
  if (s == kLooks + 5) {
    if (!g.keys.settled(mainMenu(), kSettle)) return;
    const std::vector<uint32_t> frame = drovak::testing::grabFrame(&g.width, &g.height);
    g.windowFlag = rhwGetRenderFlags(RHW_REQ_WINDOW);
    if ((g.width == uint32_t(kSmallWidth) && g.windowFlag) || ++g.waited > 400) stop("");
  }
}

TEST(OptionsGame, EveryPageIsDrawnAndASmallWindowHoldsAfterTheClose) {
  using drovak::testing::findingLines;
  g = Road{};
  bool started = false, counting = false;
  drovak::testing::GameRigOptions options{"optionsgame", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  options.developer = false;
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [&](inp8Script& keyboard) {
    if (!started && !drovak::testing::gameBusy() && mainMenu()) {
      counting = drovak::testing::startCountingMisses();
      started = true;
    }
    if (started) roadFrame(keyboard);
  });
  ASSERT_TRUE(started) << run.log;
  EXPECT_TRUE(counting);
  EXPECT_TRUE(g.lost.empty()) << g.lost << "\n"
                              << run.log.substr(run.log.size() - std::min<size_t>(run.log.size(), 4000));
  EXPECT_EQ(g.screens.visited.size(), 5u) << findingLines(g.screens.visited);
  EXPECT_TRUE(g.screens.misses.empty()) << "texts asked for and missing:" << findingLines(g.screens.misses);
  EXPECT_TRUE(g.screens.problems.empty()) << findingLines(g.screens.problems);
  EXPECT_TRUE(g.inkless.empty()) << "pages without their texts on the frame:" << findingLines(g.inkless);
  EXPECT_EQ(g.width, uint32_t(kSmallWidth));
  EXPECT_EQ(g.height, uint32_t(kSmallHeight));
  EXPECT_NE(g.windowFlag, 0u) << "the device runs in a window";
}

// ---- the settings kept through a kill ------------------------------------------------------

constexpr const char* kKillScratch = "optionskill";

// The child's road: the options, the resolution row one item to the left,
// the screen closed; then it tells its parent and waits to be killed.
struct KillRoad {
  MenuKeys keys;
  FieldKeys field;
  int32_t step = 0, chosenWidth = 0;
} k;

void killFrame(inp8Script& keyboard, const std::string& marker) {
  if (!k.keys.release(keyboard) || drovak::testing::gameBusy()) return;
  switch (k.step) {
    case 0:
      if (k.keys.settled(mainMenu(), kSettle) &&
          k.keys.focusAndPress(keyboard, top(), gmpDlgFindItem(top(), GM_CLASS_BUTTON, UI_MAIN_MENU_OPTIONS)))
        ++k.step;
      return;
    case 1:
      if (!k.keys.settled(optionsOn(UI_OPTIONS_TAB_VIDEO), kSettle)) return;
      if (k.field.step(k.keys, keyboard, UI_OPT_VIDEO_RESOLUTION, INP8_SC_LEFT, [](gmpADDRESS* f) {
            rhwDRIVER* driver = rhwGetCurDriver();
            const int32_t m = gmrEnumGetValue(f, gmrEnumGetCurrent(f));
            return driver && m >= 0 && m < driver->modeCount && driver->modes[m]->width == kSmallWidth;
          })) {
        k.keys.restart();
        ++k.step;
      }
      return;
    case 2:
      if (k.keys.focusAndPress(keyboard, top(), gmrFindBackButton(top()))) ++k.step;
      return;
    default:
      if (!k.keys.settled(mainMenu(), kSettle)) return;
      if (FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
      for (;;) pause();
  }
}

TEST(OptionsGame, ASettingChangedStaysThroughAKill) {
  const std::string marker = drovak::testing::scratchPath("optionskill.closed");
  std::filesystem::remove(marker);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    drovak::testing::GameRigOptions options{kKillScratch, "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
    options.developer = false;
    drovak::testing::runGame(options, [&](inp8Script& keyboard) { killFrame(keyboard, marker); });
    _exit(3);  // the road never reached its end
  }
  // The child's frames are many; its road's end is the marker.
  int status = 0;
  bool closed = false;
  for (int32_t polls = 0; polls < 6000 && !closed; ++polls) {
    closed = std::filesystem::exists(marker);
    if (!closed && waitpid(child, &status, WNOHANG) == child) break;
    if (!closed) usleep(50000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ASSERT_TRUE(closed) << "the first start never closed its options";
  // The second start of the same folder: the size chosen is there, and is
  // the display's.
  int32_t width = -1, window = -1;
  uint32_t shownWidth = 0, shownHeight = 0;
  bool seen = false;
  drovak::testing::GameRigOptions options{kKillScratch, "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  options.developer = false;
  options.keepSettings = true;
  drovak::testing::runGame(options, [&](inp8Script&) {
    if (seen || drovak::testing::gameBusy() || !mainMenu()) return;
    vekCfgGetInt(VEKCFG_APP, "VideoRace", "XResolution", &width);
    vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", &window);
    drovak::testing::grabFrame(&shownWidth, &shownHeight);
    seen = true;
    drovak::testing::closeGame();
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(width, kSmallWidth);
  EXPECT_EQ(window, 0) << "the default as the first start left it";
  EXPECT_EQ(shownWidth, uint32_t(kSmallWidth)) << "the display chosen holds at the next start";
  EXPECT_EQ(shownHeight, uint32_t(kSmallHeight));
}

// ---- pages left as they were --------------------------------------------------------------

// The options opened and closed once (the settings file then holds what the
// game keeps), the folder's bytes taken; then every page looked at, nothing
// changed, the screen closed: the configuration folder is as it was, byte
// for byte (the game's log aside, which the run writes to).
TEST(OptionsGame, PagesLeftAsTheyWereTouchNoFile) {
  struct Seen {
    MenuKeys keys;
    int32_t step = 0, frames = 0, page = 0, upFor = 0;
    drovak::testing::FolderBytes before, after;
    std::string lost;
  } s;
  std::string config;
  const auto folder = [&config] {
    drovak::testing::FolderBytes bytes = drovak::testing::folderBytes(config);
    bytes.erase(GM_LOG_FILE);
    return bytes;
  };
  drovak::testing::GameRigOptions options{"optionspages", "", kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  options.developer = false;
  drovak::testing::runGame(options, [&](inp8Script& keyboard) {
    if (++s.frames > kGiveUp) {
      s.lost = "gave up at step " + std::to_string(s.step);
      return drovak::testing::closeGame();
    }
    if (!s.keys.release(keyboard) || drovak::testing::gameBusy() || s.step > 4) return;
    config = gmcConfigFolder();
    switch (s.step) {
      case 0:
      case 2:  // the options from the main menu
        if (s.keys.settled(mainMenu(), kSettle) &&
            s.keys.focusAndPress(keyboard, top(), gmpDlgFindItem(top(), GM_CLASS_BUTTON, UI_MAIN_MENU_OPTIONS))) {
          if (s.step == 2) s.before = folder();
          s.keys.restart();
          ++s.step;
        }
        return;
      case 1:  // closed at once
        if (s.keys.settled(optionsOn(UI_OPTIONS_TAB_VIDEO), kSettle) &&
            s.keys.focusAndPress(keyboard, top(), gmrFindBackButton(top()))) {
          s.keys.restart();
          ++s.step;
        }
        return;
      case 3: {  // every page, then back
        const int32_t tab = UI_OPTIONS_TAB_VIDEO + s.page;
        if (s.page < UI_OPTIONS_TABS) {
          if (!optionsOn(tab)) {
            if (s.upFor++ % 100 == 0) clickAt(gmrFindMenuButton(top(), s.page));
            return;
          }
          if (s.keys.settled(true, kSettle)) {
            ++s.page;
            s.upFor = 0;
            s.keys.restart();
          }
          return;
        }
        if (s.keys.focusAndPress(keyboard, top(), gmrFindBackButton(top()))) {
          s.keys.restart();
          ++s.step;
        }
        return;
      }
      case 4:
        if (!s.keys.settled(mainMenu(), kSettle)) return;
        s.after = folder();
        ++s.step;
        drovak::testing::closeGame();
        return;
    }
  });
  ASSERT_EQ(s.step, 5) << s.lost;
  EXPECT_FALSE(s.before.empty());
  EXPECT_EQ(drovak::testing::folderChanges(s.before, s.after), "");
}

// ---- the display chosen, back in the menus after a race ------------------------------------

// A race of the test level (in a process of its own: the program keeps the
// last -map). In the race the player's display changes as the
// options leave it (640 x 480 in a window, then the re-apply their close
// asks for); the race then ends to the main menu, whose frames keep that
// display: the choice holds until the player changes it.
TEST(OptionsGame, TheDisplayChosenHoldsInTheMenusAfterARace) {
  struct Seen {
    int32_t step = 0, frames = 0, waited = 0;
    uint32_t raceWidth = 0, width = 0, height = 0, window = 0;
  } s;
  drovak::testing::GameRigOptions options{
      "optionsrace", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""};
  drovak::testing::MenuKeys keys;
  drovak::testing::runGame(options, [&](inp8Script&) {
    if (++s.frames > kGiveUp) return drovak::testing::closeGame();
    if (drovak::testing::gameBusy() || s.step > 2) return;
    uint32_t w = 0, h = 0;
    if (s.step == 0) {
      if (!gmGetPlayerInst(0)) return;
      vekCfgSetInt(VEKCFG_APP, "VideoRace", "XResolution", kSmallWidth);
      vekCfgSetInt(VEKCFG_APP, "VideoRace", "YResolution", kSmallHeight);
      vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", 1);
      gmpPostMessage(gmpFindAddress(GM_ADR_SYSTEM, 0), GM_MSG_REOPEN_DEVICE.number, 0, 0, nullptr);
      s.step = 1;
    } else if (s.step == 1) {
      drovak::testing::grabFrame(&w, &h);
      if (w == uint32_t(kSmallWidth) || ++s.waited > 400) {
        s.raceWidth = w;
        s.step = gmfUnloadScene(GM_UNLOAD_MAIN_MENU) == 1 ? 2 : 3;
      }
    } else if (!gmpFindAddress(GM_ADR_UNLOAD, 0) && keys.settled(mainMenu(), kSettle)) {
      drovak::testing::grabFrame(&s.width, &s.height);
      s.window = rhwGetRenderFlags(RHW_REQ_WINDOW);
      s.step = 3;
      drovak::testing::closeGame();
    }
  });
  EXPECT_EQ(s.raceWidth, uint32_t(kSmallWidth)) << "the race took the display";
  EXPECT_EQ(s.width, uint32_t(kSmallWidth)) << "the menus after the race";
  EXPECT_EQ(s.height, uint32_t(kSmallHeight));
  EXPECT_NE(s.window, 0u) << "in a window";
}

}  // namespace
