// One game process of the key-binding crash test (keysafe_game_test): with
// phase=rebind it walks from the main menu to Two players, its key page,
// gives player 1's Forward the G key by the keyboard, closes the screen
// (Tab to its back button, Enter), writes its report and kills itself with
// SIGKILL, as a crash would, before any shutdown could save; with
// phase=read it starts again on the settings that run left and reports
// player 1's Forward bindings and layout.
// Usage: keys_machine phase=rebind|read home=<folder> report=<file>
// The report (key=value, written whole): done=1, and for read forward=<the
// codes of Forward's first binding, comma-separated>, g=<G's control>,
// layout=<Player1Layout>.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "platform/input8/input8.h"
#include "services/input/inp.h"
#include "testing/gamerig.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/multi/ui_multi.h"
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_options.h"
#include "ui/twoplayer/ui_twoplayer.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kSettle = 30, kGiveUp = 5000;
constexpr int32_t kForwardRow = UI_OPT_KEYS_ROW_IDS[0];

struct Options {
  std::string phase, home, report;
  bool viaOptions = false;  // the options screen's key page, else the two-player screen's
};

void writeReport(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  { std::ofstream(tmp) << text; }
  std::rename(tmp.c_str(), path.c_str());
}

struct Walk {
  Options o;
  int32_t step = 0, frames = 0, waited = 0;
  bool closed = false;
  std::string lost;
  drovak::testing::MenuKeys keys;

  void close(const std::string& why) {
    if (closed) return;
    lost = why;
    drovak::testing::closeGame();
    closed = true;
  }
  bool press(inp8Script& keyboard, gmpPROC screen, int32_t id) {
    if (!keys.settledOn(screen, kSettle)) return false;
    gmpDIALOG* d = gmpGetTopDialog();
    if (keys.focusAndPress(keyboard, d, d ? gmpDlgFindItem(d, GM_CLASS_BUTTON, id) : nullptr)) {
      keys.restart();
      return true;
    }
    if (keys.lost()) close("no focus on " + std::to_string(id));
    return false;
  }
  bool onKeysPage() const {
    if (o.viaOptions)
      return drovak::testing::shownScreen() == gmrScrOptions && gmrOptionsCurrentPage() == UI_OPTIONS_TAB_KEYS;
    return drovak::testing::shownScreen() == gmrScrTwoPlayers && gmrTwoPlayersCurrentPage() == UI_TWO_TAB_RACE + 2;
  }
  // The screen the key page is on, its back button and the screen below it.
  gmpPROC keysScreen() const { return o.viaOptions ? gmrScrOptions : gmrScrTwoPlayers; }
  int32_t keysBack() const { return o.viaOptions ? UI_OPTIONS_BACK : UI_TWO_BACK; }
  gmpPROC belowKeys() const { return o.viaOptions ? gmUI().scrMainMenu : gmrScrMultiplayer; }

  void rebind(inp8Script& keyboard) {
    gmpDIALOG* d = gmpGetTopDialog();
    switch (step) {
      case 0:
        if (o.viaOptions) step += 2 * press(keyboard, gmUI().scrMainMenu, UI_MAIN_MENU_OPTIONS);
        else step += press(keyboard, gmUI().scrMainMenu, UI_MAIN_MENU_MULTIPLAYER);
        return;
      case 1: step += press(keyboard, gmrScrMultiplayer, UI_MULTI_TWO_PLAYERS); return;
      case 2:
        step += o.viaOptions ? press(keyboard, gmrScrOptions, UI_OPTIONS_TAB_KEYS)
                             : press(keyboard, gmrScrTwoPlayers, UI_TWO_TAB_RACE + 2);
        return;
      case 3:
        // The Forward row focused, Enter starts its capture.
        if (!keys.settled(onKeysPage(), kSettle)) return;
        if (keys.focusAndPress(keyboard, d, gmpDlgFindItem(d, GM_CLASS_HOTKEY, kForwardRow))) {
          keys.restart();
          ++step;
        } else if (keys.lost()) {
          close("no focus on the Forward row");
        }
        return;
      case 4:
        if (++waited < kSettle) return;
        keys.tap(keyboard, INP8_SC_G);
        waited = 0;
        ++step;
        return;
      case 5:
        if (++waited < kSettle) return;
        step += press(keyboard, keysScreen(), keysBack());
        return;
      case 6:
        // The screen closed: what it wrote is on disk. Then the crash.
        if (!keys.settledOn(belowKeys(), kSettle)) return;
        writeReport(o.report, "done=1\n");
        kill(getpid(), SIGKILL);
        return;
      default: return;
    }
  }

  void read() {
    if (!keys.settledOn(gmUI().scrMainMenu, kSettle)) return;
    std::string forward;
    if (const INPActionMap* own = gmcGetLayout(GM_LAYOUT_OWN1))
      if (const INPBinding* b = own->GetBinding(GM_ACTION_FORW, 0))
        for (int32_t i = 0; i < b->keyCount; ++i) forward += (i ? "," : "") + std::to_string(b->keys[i]);
    int32_t layout = -1;
    vekCfgGetInt(VEKCFG_APP, "Input", "Player1Layout", &layout);
    int32_t g = 0;
    if (InputDeviceManager* m = gmInputGetManager())
      if (auto* kb = static_cast<DEV_KEYBOARD*>(m->GetKeyboard())) g = kb->ControlOfScan(INP8_SC_G);
    writeReport(o.report, "done=1\nforward=" + forward + "\ng=" + std::to_string(g) +
                              "\nlayout=" + std::to_string(layout) + "\n");
    close("");
  }

  void frame(inp8Script& keyboard) {
    if (++frames > kGiveUp) close("gave up at step " + std::to_string(step));
    if (!keys.release(keyboard) || closed || drovak::testing::gameBusy()) return;
    if (o.phase == "rebind") rebind(keyboard);
    else read();
  }
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos) return false;
    const std::string k = a.substr(0, eq), v = a.substr(eq + 1);
    if (k == "phase") o->phase = v;
    else if (k == "home") o->home = v;
    else if (k == "report") o->report = v;
    else if (k == "via" && (v == "options" || v == "twoplayers")) o->viaOptions = v == "options";
    else return false;
  }
  return (o->phase == "rebind" || o->phase == "read") && !o->home.empty() && !o->report.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: %s phase=rebind|read home=dir report=file [via=options|twoplayers]\n", argv[0]);
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("DROVAK_HEADLESS", "1", 0);
  setenv("DROVAK_TEST_TMP", o.home.c_str(), 1);
  setenv("DROVAK_CONFIG_HOME", (o.home + "/config").c_str(), 1);
  Walk walk;
  walk.o = o;
  drovak::testing::GameRigOptions options{"keys", "", 20, 5, drovak::testing::GameRenderer::kRecording, ""};
  options.keepSettings = o.phase == "read";
  const drovak::testing::GameRun run =
      drovak::testing::runGame(options, [&](inp8Script& keyboard) { walk.frame(keyboard); });
  if (!walk.lost.empty()) {
    std::fprintf(stderr, "keys_machine: %s\n%s\n", walk.lost.c_str(), run.log.c_str());
    return 1;
  }
  return 0;
}
