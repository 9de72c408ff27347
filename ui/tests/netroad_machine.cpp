// One machine of the network road's end-to-end test (netroad_game_test.cpp):
// the game in this process, headless, as a player starts it (the intro and
// the menus; `dev=1` the same road in developer mode), with a scripted
// keyboard that walks the player's road by Tab, Enter and typed text,
// waiting for each screen to stand:
//   host:   main menu, Multiplayer, Host; the port typed; Host; in the lobby
//           the start once the other player is listed and ready;
//   client: main menu, Multiplayer, Join; the server (127.0.0.1) and the
//           port typed, Search; the session found is joined; in the lobby
//           the car set-up page, another car, Ready.
// Both race the demo map's first track (a closed-loop driver at the keys)
// and close a second after the start. With full=1 they go on: they stop at
// their finish and look at the network finish overlay until it lists both
// results; the host then presses race again, and each machine waits for the
// second start before it closes. A system address hears
// every race start (message 1015) and notes the moment on the monotonic
// clock, which the processes of one machine share, with the highest latency
// to the other players then. The report (key=value, written whole) says
// where the road went; the test checks it.
// Usage: netroad_machine role=host|client port=<n> home=<folder>
//        report=<file> seconds=<bound> dev=0|1 [peer=<the other's report>]
//        [full=1: on past the start to the finish overlay and race again;
//        without it each machine closes a second into the race]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "services/net/net.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/multi/ui_multi_testface.h"
#include "ui/ui.h"

namespace {

using drovak::testing::MenuKeys;

constexpr int32_t kSettle = 30;            // frames a screen stands before the keys
constexpr int32_t kFinishLook = 60;        // frames the overlay lists both before the look
constexpr int32_t kAfterSecondStart = 60;  // frames of the second race before the close
constexpr int32_t kNoGiveUp = 1 << 30;
constexpr float kStep = 0.02f;
constexpr int32_t kFramesPerSecond = 60;
constexpr uint32_t kEarClass = 'NRDE';
constexpr const char* kServer = "127.0.0.1";

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Options {
  bool host = false;
  int32_t port = 0;
  int32_t seconds = 240;
  bool dev = false;
  std::string home, report;
  std::string peer;   // the other machine's report (the host reads it)
  bool full = false;  // on past the start: the finish overlay and race again
};

// The race starts heard, each with the highest latency to the others and
// the time since the frame before (the delay runs out between frames, so the
// start is heard up to a frame late).
struct Start {
  double at;
  int32_t latency;
  double frame;
};
std::vector<Start> g_starts;
double g_frameAt = 0;  // when the last frame's callback ran

// A player's click in the middle of a control.
void clickAt(gmpADDRESS* a) {
  if (!a) return;
  const float at[2] = {(a->rect.x0 + a->rect.x1) * 0.5f, (a->rect.y0 + a->rect.y1) * 0.5f};
  gmpSend(a, GM_MSG_LEFT_DOWN, at, nullptr);
}

int32_t highestLatency() {
  int32_t most = 0;
  for (int32_t i = 1; i < gmRaceNet_GetNumPlayers(); ++i)
    if (auto* p = static_cast<netPLAYER*>(gmRaceNet_GetPlayerHandle(i))) {
      const int32_t l = netPlayerGetLatencyMS(p);
      most = l > most ? l : most;
    }
  return most;
}

int32_t hear(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GM_NET_RACE_START) {
    const double at = now();
    g_starts.push_back({at, highestLatency(), g_frameAt > 0 ? at - g_frameAt : 0});
  }
  return 1;  // nothing refused: a map's set-up asks every address
}

enum class Step {
  kMain,
  kMulti,
  kPort,
  kServer,
  kSearch,
  kJoin,
  kHost,
  kLobby,
  kLaps,
  kCarPage,
  kCar,
  kReady,
  kStart,
  kRace,
  kFinish,
  kAgain,
  kSecond,
  kClosed
};

const char* stepName(Step s) {
  static const char* const names[] = {"main menu",
                                      "multiplayer menu",
                                      "port",
                                      "server",
                                      "search",
                                      "join",
                                      "host",
                                      "lobby",
                                      "laps",
                                      "car page",
                                      "car",
                                      "ready",
                                      "start",
                                      "race",
                                      "finish overlay",
                                      "race again",
                                      "second start",
                                      "closed"};
  return names[static_cast<int>(s)];
}

class Machine {
 public:
  explicit Machine(const Options& o) : o_(o) {}
  void Frame(inp8Script& keyboard);
  int End(const drovak::testing::GameRun& run);

 private:
  gmpDIALOG* Shown(gmpPROC screen) { return drovak::testing::shownMenuScreen(screen); }
  // The network finish overlay on top (the race's frame holds it, not the menus').
  static gmpDIALOG* Overlay() {
    gmpDIALOG* d = gmrNetFinishDialog();
    return d && d == gmpGetTopDialog() ? d : nullptr;
  }
  bool Press(inp8Script& keyboard, gmpDIALOG* d, gmpADDRESS* button);
  bool Type(inp8Script& keyboard, gmpDIALOG* d, int32_t editId, const std::string& text);
  void Next(Step s);
  void Fail(const std::string& why);
  void Report(const char* phase, const drovak::testing::GameRun* run = nullptr) const;
  void Menus(inp8Script& keyboard);
  void Race(inp8Script& keyboard, bool keysFree);
  bool PeerLooked() const;

  Options o_;
  Step step_ = Step::kMain;
  double t0_ = now();
  MenuKeys keys_;
  int32_t typed_ = 0, tabs_ = 0, backs_ = 0, shown_ = 0, waited_ = 0;
  int32_t carBefore_ = -1, carChosen_ = -1, otherCar_ = -1, number_ = -1, laps_ = 0;
  std::unique_ptr<drovak::testing::RaceDriver> driver_;
  bool finished_ = false, againPressed_ = false;
  int32_t place_ = -1, finishRows_ = 0, startsAtAgain_ = 0;
  drovak::testing::ScreenFindings findings_;
  std::string failure_;
  gmpADDRESS* ear_ = nullptr;
};

void Machine::Next(Step s) {
  step_ = s;
  keys_.restart();
  typed_ = tabs_ = backs_ = shown_ = waited_ = 0;
  Report(stepName(s));
}

void Machine::Fail(const std::string& why) {
  if (step_ == Step::kClosed) return;
  failure_ = why + " (at: " + stepName(step_) + ")";
  if (driver_) failure_ += "; " + driver_->Describe();
  for (char& c : failure_)
    if (c == '\n') c = ' ';
  step_ = Step::kClosed;
  drovak::testing::closeGame();
}

bool Machine::Press(inp8Script& keyboard, gmpDIALOG* d, gmpADDRESS* button) {
  if (!d || !button) {
    Fail("no such button");
    return false;
  }
  if (keys_.focusAndPress(keyboard, d, button)) return true;
  if (keys_.lost()) Fail("the focus never reached button " + std::to_string(button->number));
  return false;
}

// Tab to the field, Backspace until it is empty, then the text typed a
// character a frame, as the window's text input hands characters to the
// focus holder.
bool Machine::Type(inp8Script& keyboard, gmpDIALOG* d, int32_t editId, const std::string& text) {
  gmpADDRESS* edit = d ? gmpDlgFindItem(d, GM_CLASS_EDIT, editId) : nullptr;
  if (!edit) {
    Fail("no field " + std::to_string(editId));
    return false;
  }
  if (d->curItem != edit) {
    if (++tabs_ > MenuKeys::kTabsMax) Fail("the focus never reached field " + std::to_string(editId));
    else keys_.tap(keyboard, INP8_SC_TAB);
    return false;
  }
  char now[64] = "";
  gmrEditGetText(edit, now, sizeof now);
  if (typed_ == 0 && now[0]) {
    if (++backs_ > 16) Fail("the field does not empty");
    else keys_.tap(keyboard, INP8_SC_BACK);
    return false;
  }
  if (typed_ < static_cast<int32_t>(text.size())) {
    int32_t c = static_cast<unsigned char>(text[static_cast<size_t>(typed_++)]);
    if (gmpADDRESS* holder = gmpGetFocus(0)) gmpSend(holder, GMP_KEY_PRESSED, &c, nullptr);
    return false;
  }
  if (text != now) Fail("field " + std::to_string(editId) + " holds \"" + now + "\"");
  return text == now;
}

void Machine::Menus(inp8Script& keyboard) {
  const std::string port = std::to_string(o_.port);
  switch (step_) {
    case Step::kMain: {
      gmpDIALOG* d = Shown(gmUI().scrMainMenu);
      if (!keys_.settled(d != nullptr, kSettle)) return;
      // The player's choices of a network race as they stand: the profile's.
      if (!ear_) ear_ = gmpCreateAddress(kEarClass, 0, GMPA_SYSTEM | GMPA_ENABLED, hear, 0, 50);
      if (Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_MAIN_MENU_MULTIPLAYER))) Next(Step::kMulti);
      return;
    }
    case Step::kMulti: {
      gmpDIALOG* d = Shown(gmUI().scrMultiplayer);
      if (!keys_.settled(d != nullptr, kSettle)) return;
      if (Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_BUTTON, o_.host ? UI_MULTI_CREATE : UI_MULTI_JOIN)))
        Next(o_.host ? Step::kPort : Step::kServer);
      return;
    }
    case Step::kServer: {
      gmpDIALOG* d = Shown(gmUI().scrNetClient);
      if (!keys_.settled(d != nullptr, kSettle)) return;
      if (Type(keyboard, d, UI_NETJOIN_SERVER, kServer)) Next(Step::kPort);
      return;
    }
    case Step::kPort: {
      gmpDIALOG* d = Shown(o_.host ? gmUI().scrNetServer : gmUI().scrNetClient);
      if (!keys_.settled(d != nullptr, kSettle)) return;
      if (Type(keyboard, d, o_.host ? UI_NETCREATE_PORT : UI_NETJOIN_PORT, port))
        Next(o_.host ? Step::kHost : Step::kSearch);
      return;
    }
    case Step::kHost: {
      gmpDIALOG* d = Shown(gmUI().scrNetServer);
      if (Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_NETCREATE_ACTION))) Next(Step::kLobby);
      return;
    }
    case Step::kSearch: {
      // Search clicked with the server and port typed, again every few
      // seconds (the host may come up later); the session listed is chosen
      // in the table by the arrow keys.
      gmpDIALOG* d = Shown(gmUI().scrNetClient);
      if (_gmrNetJoinSelected() >= 0) {
        Next(Step::kJoin);
        return;
      }
      gmpADDRESS* table = d ? gmpDlgFindItem(d, GM_CLASS_TABLE, UI_NETJOIN_TABLE) : nullptr;
      if (table && gmrTableGetRowCount(table) > 0) {
        if (d->curItem != table) {
          if (++tabs_ > MenuKeys::kTabsMax) Fail("the focus never reached the sessions' table");
          else keys_.tap(keyboard, INP8_SC_TAB);
        } else if (++backs_ > 8) {
          Fail("the session found cannot be chosen");
        } else {
          keys_.tap(keyboard, INP8_SC_DOWN);
        }
        return;
      }
      if (++waited_ % (3 * kFramesPerSecond) != 1 || !d) return;
      clickAt(gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_NETJOIN_SEARCH));
      return;
    }
    case Step::kJoin: {
      gmpDIALOG* d = Shown(gmUI().scrNetClient);
      if (Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_NETJOIN_ACTION))) Next(Step::kLobby);
      return;
    }
    case Step::kLobby: {
      gmpDIALOG* d = Shown(gmUI().scrLobby);
      if (!keys_.settled(d != nullptr && gmrLobbyCurrentPage() == UI_LOBBY_TAB_RACE, kSettle)) return;
      Next(o_.host ? Step::kLaps : Step::kCarPage);
      return;
    }
    case Step::kLaps: {
      // The host takes the fewest laps the lobby offers (Left on its laps).
      gmpDIALOG* d = Shown(gmUI().scrLobby);
      gmpADDRESS* laps = d ? gmpDlgFindItem(d, GM_CLASS_ENUM, UI_LOBBY_LAPS) : nullptr;
      if (!laps) {
        Fail("no laps choice on the race page");
        return;
      }
      if (gmrEnumGetValue(laps, gmrEnumGetCurrent(laps)) == UI_LOBBY_LAP_ITEMS[0]) {
        Next(Step::kStart);
        return;
      }
      if (d->curItem != laps) {
        if (++tabs_ > MenuKeys::kTabsMax) Fail("the focus never reached the laps");
        else keys_.tap(keyboard, INP8_SC_TAB);
      } else if (++backs_ > 8) {
        Fail("the laps do not come down");
      } else {
        keys_.tap(keyboard, INP8_SC_LEFT);
      }
      return;
    }
    case Step::kCarPage: {
      gmpDIALOG* d = Shown(gmUI().scrLobby);
      if (Press(keyboard, d, gmrFindMenuButton(d, UI_LOBBY_TAB_CAR_SETUP - UI_LOBBY_TAB_RACE))) Next(Step::kCar);
      return;
    }
    case Step::kCar: {
      gmpDIALOG* d = Shown(gmUI().scrLobby);
      if (!keys_.settled(d != nullptr && gmrLobbyCurrentPage() == UI_LOBBY_TAB_CAR_SETUP, kSettle)) return;
      gmpADDRESS* car = gmpDlgFindItem(d, GM_CLASS_ENUM, UI_LOBBY_CAR);
      if (!car) {
        Fail("no car choice on the car page");
        return;
      }
      if (carBefore_ < 0) carBefore_ = gmRaceNet_GetPlayerCar(0);
      if (gmRaceNet_GetPlayerCar(0) != carBefore_) {
        carChosen_ = gmRaceNet_GetPlayerCar(0);
        Next(Step::kReady);
        return;
      }
      if (d->curItem != car) {
        if (++tabs_ > MenuKeys::kTabsMax) Fail("the focus never reached the car choice");
        else keys_.tap(keyboard, INP8_SC_TAB);
        return;
      }
      if (++backs_ > 8) Fail("the car choice does not change the lobby's car");
      else keys_.tap(keyboard, INP8_SC_RIGHT);
      return;
    }
    case Step::kReady: {
      gmpDIALOG* d = Shown(gmUI().scrLobby);
      if (gmRaceNet_IsPlayerReady(0)) {
        Next(Step::kRace);
        return;
      }
      if (!keys_.settled(d != nullptr, kSettle)) return;
      if (Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_ACTION))) keys_.restart();
      return;
    }
    case Step::kStart: {
      // The host starts once the other player is listed and ready; a notice
      // box (the start refused) is answered and the start tried again.
      gmpDIALOG* top = gmpGetTopDialog();
      if (top && top->self && top->self->proc == gmrMsgBoxProc) {
        if (keys_.settled(true, kSettle)) keys_.tap(keyboard, INP8_SC_RETURN);
        return;
      }
      gmpDIALOG* d = Shown(gmUI().scrLobby);
      const bool ready = gmRaceNet_GetNumPlayers() == 2 && gmRaceNet_IsPlayerReady(1);
      if (!keys_.settled(d != nullptr && ready, kSettle)) return;
      otherCar_ = gmRaceNet_GetPlayerCar(1);
      if (Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_ACTION))) Next(Step::kRace);
      return;
    }
    default: return;
  }
}

// The other player has looked at the results too (its report says so): a
// host does not take the overlay away from a friend still reading it.
bool Machine::PeerLooked() const {
  std::FILE* f = std::fopen(o_.peer.c_str(), "r");
  if (!f) return false;
  char line[256];
  bool looked = false;
  while (std::fgets(line, sizeof line, f))
    looked =
        looked || std::strcmp(line, "phase=race again\n") == 0 || std::strcmp(line, "phase=second start\n") == 0;
  std::fclose(f);
  return looked;
}

void Machine::Race(inp8Script& keyboard, bool keysFree) {
  if (!driver_) driver_ = std::make_unique<drovak::testing::RaceDriver>(kNoGiveUp, kStep);
  if (!finished_) driver_->Frame(keyboard);
  if (drovak::testing::gameBusy()) return;
  if (number_ < 0 && !g_starts.empty()) {
    number_ = gmRaceNet_GetPlayerAddrNum(0);
    laps_ = gmGetNLaps();
    Report("racing");
  }
  const raceCAR_INFO* own = driver_->playerCar() ? raceFindEntry(driver_->playerCar()) : nullptr;
  if (step_ == Step::kRace) {
    // The road to the start only: a while of the race, then the close.
    if (!o_.full && !g_starts.empty() && ++waited_ > kAfterSecondStart) {
      Report("done");
      step_ = Step::kClosed;
      drovak::testing::closeGame();
      return;
    }
    if (!g_starts.empty() && own && own->state == RACE_FINISHED && !finished_) {
      finished_ = true;
      place_ = own->finishPlace;
      // The driver lets go of the keys: the player looks at the overlay.
      for (int32_t scan : {INP8_SC_UP, INP8_SC_DOWN, INP8_SC_LEFT, INP8_SC_RIGHT}) keyboard.KeyUp(scan);
      Next(Step::kFinish);
    }
    return;
  }
  if (step_ == Step::kFinish) {
    if (!keysFree) return;
    gmpDIALOG* d = Overlay();
    gmpADDRESS* table = d ? gmpDlgFindItem(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE) : nullptr;
    int32_t count = 0, done = 0;
    const raceCAR_INFO* entries = raceGetTable(&count);
    for (int32_t i = 0; entries && i < count; ++i) done += entries[i].state == RACE_FINISHED;
    const bool both = table && gmrTableGetRowCount(table) == 2 && count == 2 && done == 2;
    if (!keys_.settled(both, kFinishLook)) return;
    finishRows_ = gmrTableGetRowCount(table);
    drovak::testing::lookAtTableRows("netfinish", d, UI_NETFINISH_TABLE, 2, UI_NETFINISH_SECTION,
                                     UI_KEY_TABLE_ITEM_HEIGHT, &findings_);
    startsAtAgain_ = static_cast<int32_t>(g_starts.size());
    Next(Step::kAgain);
    return;
  }
  if (step_ == Step::kAgain) {
    if (static_cast<int32_t>(g_starts.size()) > startsAtAgain_) {
      Next(Step::kSecond);
      return;
    }
    if (!o_.host || !keysFree || !PeerLooked()) return;
    gmpDIALOG* d = Overlay();
    if (!d) return;
    // Pressed once: the overlay fades out and the host's timed message goes.
    if (!againPressed_ && Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_NETFINISH_AGAIN)))
      againPressed_ = true;
    return;
  }
  if (step_ == Step::kSecond && ++waited_ > kAfterSecondStart) {
    Report("done");
    step_ = Step::kClosed;
    drovak::testing::closeGame();
  }
}

void Machine::Frame(inp8Script& keyboard) {
  g_frameAt = now();
  if (gmGetFrameLimit() != kFramesPerSecond) gmSetFrameLimit(kFramesPerSecond);
  if (step_ == Step::kClosed) return;
  if (now() - t0_ > o_.seconds) {
    Fail("the run's bound passed");
    return;
  }
  if (step_ >= Step::kRace) {
    Race(keyboard, keys_.release(keyboard));
    return;
  }
  if (!keys_.release(keyboard) || drovak::testing::gameBusy()) return;
  // A session that ended under the road (the other machine gone) ends it.
  Menus(keyboard);
}

void Machine::Report(const char* phase, const drovak::testing::GameRun* run) const {
  const std::string tmp = o_.report + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "role=%s\nphase=%s\nnumber=%d\nlaps=%d\n", o_.host ? "host" : "client", phase, int(number_),
               int(laps_));
  std::fprintf(f, "car_before=%d\ncar_chosen=%d\nother_car=%d\n", int(carBefore_), int(carChosen_),
               int(otherCar_));
  std::fprintf(f, "finished=%d\nplace=%d\nfinish_rows=%d\nstarts=%zu\n", int(finished_), int(place_),
               int(finishRows_), g_starts.size());
  for (size_t i = 0; i < g_starts.size(); ++i)
    std::fprintf(f, "start%zu=%.6f %d %.6f\n", i, g_starts[i].at, int(g_starts[i].latency), g_starts[i].frame);
  std::fprintf(f, "probe_problems=%zu\n", findings_.problems.size());
  for (size_t i = 0; i < findings_.problems.size(); ++i)
    std::fprintf(f, "probe%zu=%s\n", i, findings_.problems[i].c_str());
  std::fprintf(f, "failure=%s\n", failure_.c_str());
  if (run) std::fprintf(f, "rc=%d\nconfig=%s\n", run->rc, run->config.c_str());
  std::fclose(f);
  std::rename(tmp.c_str(), o_.report.c_str());
}

int Machine::End(const drovak::testing::GameRun& run) {
  if (ear_) gmpDestroyAddress(kEarClass, 0);
  Report(failure_.empty() && step_ == Step::kClosed ? "done" : "ended", &run);
  const bool ok = run.rc == 0 && failure_.empty();
  if (!ok)
    std::fprintf(stderr, "netroad %s: %s\nsee %s\n", o_.host ? "host" : "client", failure_.c_str(),
                 run.config.c_str());
  return ok ? 0 : 1;
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos) return false;
    const std::string k = a.substr(0, eq), v = a.substr(eq + 1);
    const int32_t n = static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
    if (k == "role") o->host = v == "host";
    else if (k == "port") o->port = n;
    else if (k == "seconds") o->seconds = n;
    else if (k == "dev") o->dev = n != 0;
    else if (k == "home") o->home = v;
    else if (k == "report") o->report = v;
    else if (k == "peer") o->peer = v;
    else if (k == "full") o->full = n != 0;
    else return false;
  }
  return o->port > 0 && o->port <= 65535 && !o->home.empty() && !o->report.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: %s role=host|client port=n home=dir report=file [seconds=n] [dev=0|1]\n",
                 argv[0]);
    return 2;
  }
  // Headless, no sound device, a scratch and configuration folder of its own.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("DROVAK_HEADLESS", "1", 0);
  setenv("DROVAK_TEST_TMP", o.home.c_str(), 1);
  setenv("DROVAK_CONFIG_HOME", (o.home + "/config").c_str(), 1);
  // Searches and sessions on this machine only.
  netPEER_OPTIONS peer{};
  peer.ephemeralPort = 1;
  peer.broadcastTarget = kServer;
  netSystemSetPeerOptions(&peer);
  Machine machine(o);
  drovak::testing::GameRigOptions options{"netroad", "", 20, 5, drovak::testing::GameRenderer::kGl, ""};
  options.developer = o.dev;
  const drovak::testing::GameRun run =
      drovak::testing::runGame(options, [&](inp8Script& keyboard) { machine.Frame(keyboard); });
  return machine.End(run);
}
