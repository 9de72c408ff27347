// One machine of the network road's end-to-end test (netroad_game_test.cpp):
// the game in this process, headless, as a player starts it (the intro and
// the menus; `dev=1` the same road in developer mode), with a scripted
// keyboard that walks the player's road by Tab, Enter and typed text,
// waiting for each screen to stand:
//   host:   main menu, Multiplayer, Host; the port typed; Host; in the lobby
//           the start once the other player is listed and ready;
//   client: main menu, Multiplayer, Join; the server (127.0.0.1) and the
//           port typed, Search; the session found is joined; in the lobby
//           the car set-up page, another car, Ready; then its window loses
//           the focus to the host's, as when both games share a display
//           (its player clicks the host's window to start there), and it
//           plays on without it until its race starts (its script's
//           frames wait meanwhile: the keyboard is not read); once it has
//           seen its first race's results it loses the focus again until
//           the race again.
// Both race the demo map's first track (a closed-loop driver at the keys)
// and close a second after the start. With full=1 they go on: they stop at
// their finish and look at the network finish overlay until it lists both
// results (its frame probed: the rows, the panel, the race dimmed behind);
// the host then presses race again, which restarts the race on both (no
// second synchronised start: the restart's countdown starts it), and both
// race it to the finish; there the host presses back and both return to
// the lobby, where each closes once the other is there too.
// A system address hears every synchronised start (message 1015), restart
// (638) and race start (601) and notes the moment on the monotonic clock,
// which the processes of one machine share, with the highest latency to the
// other players then. The report (key=value, written whole) says where the
// road went; the test checks it.
// Usage: netroad_machine role=host|client port=<n> home=<folder>
//        report=<file> seconds=<bound> dev=0|1 [peer=<the other's report>]
//        [full=1: on past the start to the finish overlay, race again and
//        back; without it each machine closes a second into the race]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "platform/win/winwindow.h"
#include "race/race.h"
#include "services/net/net.h"
#include "testing/frameprobe.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/screencheck.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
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
constexpr int32_t kAfterSecondStart = 60;  // frames into a race: the close (full=0), the clocks' look
constexpr int32_t kRaceFrameEvery = 30;    // frames between the race frames kept for the overlay's probe
// The second race's look waits for the car to leave its place: a loaded
// machine's car may take longer than the frames above to cover a metre.
constexpr float kLeftThePlace = 1.5f;     // m
constexpr float kLookAtTheLatest = 8.0f;  // s of race time
constexpr int32_t kNoGiveUp = 1 << 30;
constexpr int32_t kRounds = 2;  // races: the first, and the one race again starts
constexpr float kStep = 0.02f;
constexpr int32_t kFramesPerSecond = 60;
constexpr uint32_t kEarClass = 'NRDE';
constexpr const char* kServer = "127.0.0.1";
constexpr float kRefW = 800.0f, kRefH = 600.0f;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Options {
  bool host = false;
  int32_t port = 0;
  int32_t seconds = 240;
  bool dev = false;
  std::string home, report;
  std::string peer;   // the other machine's report
  bool full = false;  // on past the start: the finish overlay, race again and back
};

// A race message heard, with the highest latency to the others, the time
// since the frame before (a timed message's delay runs out between frames,
// so it is heard up to a frame late) and, for one the host timed, the wall
// time the game's clock lost between the timed message's arrival and then
// (NaN without an arrival): the game's timers count its frame steps, each at
// most 0.2 s, so on a loaded machine a delay runs out later than its wall
// time.
struct Heard {
  double at;
  int32_t latency;
  double frame;
  double lost;
};
std::vector<Heard> g_starts;      // the synchronised start (1015)
std::vector<Heard> g_restarts;    // race again (638)
std::vector<Heard> g_raceStarts;  // the countdown's go (601)
double g_frameAt = 0;             // when the last frame's callback ran
// The latest arrival of each message the host times (the start, race
// again, back): the moment and the game's clock then.
constexpr uint32_t kEarTimed = 'NRDT';  // the ear's message for them
struct Arrival {
  double at = -1;
  float game = 0;
};
constexpr int32_t kTimedIds[] = {static_cast<int32_t>(GM_NET_ID_START), GM_NET_ID_RACE_AGAIN, GM_NET_ID_BACK};
Arrival g_arrivals[std::size(kTimedIds)];

Arrival* arrivalOf(int32_t id) {
  for (size_t i = 0; i < std::size(kTimedIds); ++i)
    if (kTimedIds[i] == id) return &g_arrivals[i];
  return nullptr;
}

double lostSince(int32_t id, double at) {
  const Arrival* a = arrivalOf(id);
  if (!a || a->at < 0) return std::nan("");
  return (at - a->at) - double(gmpTotalTime - a->game);
}

// Every car of the race table where it stood at the synchronised start.
struct Place {
  const scnINSTANCE* car;
  r3dV at;
};
std::vector<Place> g_startPlaces;

// The race table at the first go after a restart: how far the farthest car
// stood from its start place, the highest lap, the cars that had finished,
// the highest race time and the cockpit's total race time.
struct AtGo {
  bool taken = false;
  int32_t cars = 0, unplaced = 0, lapMost = -1, finished = 0;
  float farthest = -1.0f, raceTimeMost = -1.0f, total = -1.0f;
};
AtGo g_atGo;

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

r3dV placeOf(const scnINSTANCE* car) {
  const r3dM& m = car->placement;
  return r3dV{m.m[12], m.m[13], m.m[14]};
}

float flatDistance(const r3dV& a, const r3dV& b) { return std::hypot(a.x - b.x, a.z - b.z); }

void rememberStartPlaces() {
  g_startPlaces.clear();
  int32_t count = 0;
  const raceCAR_INFO* entries = raceGetTable(&count);
  for (int32_t i = 0; entries && i < count; ++i)
    if (entries[i].car) g_startPlaces.push_back({entries[i].car, placeOf(entries[i].car)});
}

void lookAtGo() {
  AtGo go;
  go.taken = true;
  go.total = gmrCockpitTotalTime();
  int32_t count = 0;
  const raceCAR_INFO* entries = raceGetTable(&count);
  for (int32_t i = 0; entries && i < count; ++i) {
    const raceCAR_INFO& e = entries[i];
    if (!e.car) continue;
    ++go.cars;
    go.lapMost = std::max(go.lapMost, e.lap);
    go.finished += e.state == RACE_FINISHED || e.finishPlace >= 0;
    go.raceTimeMost = std::max(go.raceTimeMost, e.raceTime);
    const auto p =
        std::find_if(g_startPlaces.begin(), g_startPlaces.end(), [&e](const Place& s) { return s.car == e.car; });
    if (p == g_startPlaces.end()) ++go.unplaced;
    else go.farthest = std::max(go.farthest, flatDistance(placeOf(e.car), p->at));
  }
  g_atGo = go;
}

int32_t hear(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == kEarTimed) {
    const auto* record = reinterpret_cast<const gmnRECV_REC*>(param);
    if (Arrival* a = record ? arrivalOf(record->id) : nullptr) *a = Arrival{now(), gmpTotalTime};
    return 1;
  }
  if (message != GM_NET_RACE_START && message != GM_RACE_RESTART.number && message != GM_RACE_START.number)
    return 1;  // nothing refused: a map's set-up asks every address
  const double at = now();
  const int32_t timed = message == GM_NET_RACE_START        ? static_cast<int32_t>(GM_NET_ID_START)
                        : message == GM_RACE_RESTART.number ? GM_NET_ID_RACE_AGAIN
                                                            : -1;
  const Heard heard{at, highestLatency(), g_frameAt > 0 ? at - g_frameAt : 0, lostSince(timed, at)};
  if (message == GM_NET_RACE_START) {
    if (g_starts.empty()) rememberStartPlaces();
    g_starts.push_back(heard);
  } else if (message == GM_RACE_RESTART.number) {
    g_restarts.push_back(heard);
  } else {
    // The first go after a restart: the table as the restart left it.
    const bool afterRestart =
        !g_restarts.empty() && (g_raceStarts.empty() || g_raceStarts.back().at < g_restarts.back().at);
    if (afterRestart && !g_atGo.taken) lookAtGo();
    g_raceStarts.push_back(heard);
  }
  return 1;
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
  kBack,
  kLobbyAgain,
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
                                      "second race",
                                      "back",
                                      "lobby again",
                                      "closed"};
  return names[static_cast<int>(s)];
}

// What one look at the finish overlay saw: its rows' cells, and its frame
// against a race frame from before it: the left and right margins' mean of
// red and green on both (the overlay dims the race behind it), and the
// panel's flat colour where no control lies, with a margin pixel and the
// panel picture's middle texel.
struct Look {
  bool taken = false;
  int32_t rows = 0;
  std::string cells;  // "place|name|time;" a row
  double raceMargin = -1, overlayMargin = -1;
  uint32_t inside = 0, outside = 0, panel = 0;
  float raceTime = -1.0f;  // the local car's
  float nearest = -1.0f;   // of the cars, the nearest to its start place (m)
};

class Machine {
 public:
  explicit Machine(const Options& o) : o_(o) {}
  void Frame(inp8Script& keyboard);
  // Every pass of the main loop, the frame's keys read or not: the other
  // game's window gives the focus back once this game's race (or race
  // again) started, so its player drives.
  void Pass();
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
  // The window gains or loses the focus, as a click on one game's window
  // or the other's does when both share a display.
  void Focus(bool on);
  void Close();
  void Report(const char* phase, const drovak::testing::GameRun* run = nullptr) const;
  void Menus(inp8Script& keyboard);
  void Race(inp8Script& keyboard, bool keysFree);
  void Racing(inp8Script& keyboard);
  void Finish(bool keysFree);
  void HostButton(inp8Script& keyboard, bool keysFree, int32_t id, Step peerAt);
  void LookAtOverlay(gmpDIALOG* d);
  void KeepRaceFrame();
  bool PeerAt(Step s) const;

  Options o_;
  Step step_ = Step::kMain;
  double t0_ = now();
  MenuKeys keys_;
  int32_t typed_ = 0, tabs_ = 0, backs_ = 0, shown_ = 0, waited_ = 0;
  int32_t carBefore_ = -1, carChosen_ = -1, otherCar_ = -1, number_ = -1, laps_ = 0;
  std::unique_ptr<drovak::testing::RaceDriver> driver_;
  bool finished_ = false, pressed_ = false;
  int32_t focusLost_ = 0;  // times the window lost the focus to the other game's
  bool away_ = false;      // without the focus now
  size_t startsAway_ = 0, restartsAway_ = 0;
  int32_t round_ = 0, place_ = -1, finishRows_ = 0;
  size_t goes_ = 0;                 // race starts (601) heard before this round's
  double pressedAt_[kRounds] = {};  // the host's buttons on the overlay: again, back
  float secondClock_ = -1.0f, secondRaceTime_ = -1.0f, secondMoved_ = -1.0f;
  double secondElapsed_ = -1;
  int32_t lobbyPlayers_ = -1, lobbySession_ = -1, lobbyRunning_ = -1;
  Look looks_[kRounds];
  gmFRAME raceFrame_;
  int32_t raceFrames_ = 0;
  drovak::testing::ScreenFindings findings_;
  std::string failure_;
  gmpADDRESS* ear_ = nullptr;
  bool earTimed_ = false;
};

void Machine::Next(Step s) {
  step_ = s;
  keys_.restart();
  typed_ = tabs_ = backs_ = shown_ = waited_ = 0;
  pressed_ = false;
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

void Machine::Focus(bool on) {
  winEVENT e;
  e.kind = WIN_EVENT_ACTIVATE;
  e.active = on ? 1 : 0;
  winPushEvent(e);
  away_ = !on;
  if (on) return;
  ++focusLost_;
  startsAway_ = g_starts.size();
  restartsAway_ = g_restarts.size();
}

void Machine::Pass() {
  if (away_ && (g_starts.size() > startsAway_ || g_restarts.size() > restartsAway_)) Focus(true);
}

void Machine::Close() {
  Report("done");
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
        // Two games on one display: the player, ready, clicks the host's
        // window to start the race there; this game plays on behind it.
        Focus(false);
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

// The other machine's road has come to `s` (its report says so): a host
// does not take the overlay away from a friend still reading it, and a
// machine in the lobby again leaves only once the other is there too.
bool Machine::PeerAt(Step s) const {
  std::FILE* f = std::fopen(o_.peer.c_str(), "r");
  if (!f) return false;
  char line[256];
  int step = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "step=", 5) == 0) step = std::atoi(line + 5);
  std::fclose(f);
  return step >= static_cast<int>(s);
}

// A race frame every so often while no overlay is up: the last before the
// finish is the race the overlay dims.
void Machine::KeepRaceFrame() {
  if (gmrNetFinishDialog() || ++raceFrames_ % kRaceFrameEvery != 0) return;
  gmFRAME f;
  if (gmdReadFrame(&f) && f.width > 0) raceFrame_ = std::move(f);
}

// The mean of red and green over the frame's columns left of x0 and right
// of x1 (fractions); -1 for an empty frame.
double marginMean(const gmFRAME& f, float x0, float x1) {
  if (f.width <= 0 || f.height <= 0) return -1;
  double sum = 0;
  int64_t n = 0;
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = 0; x < f.width; ++x) {
      const float u = (float(x) + 0.5f) / float(f.width);
      if (u >= x0 && u <= x1) continue;
      const uint32_t c = f.at(x, y);
      sum += double(drovak::testing::channelOf(c, 0) + drovak::testing::channelOf(c, 1));
      ++n;
    }
  return n > 0 ? sum / double(n) : -1;
}

void Machine::LookAtOverlay(gmpDIALOG* d) {
  const std::string name = round_ == 0 ? "netfinish" : "netfinish-again";
  drovak::testing::lookAtScreen(name, d, &findings_);
  drovak::testing::lookAtTableRows(name, d, UI_NETFINISH_TABLE, 2, UI_NETFINISH_SECTION, UI_KEY_TABLE_ITEM_HEIGHT,
                                   &findings_);
  drovak::testing::saveFrameTo("DROVAK_TOUR_FRAMES", name + (o_.host ? "-host" : "-client"));
  Look& look = looks_[round_];
  look.taken = true;
  gmpADDRESS* table = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE);
  look.rows = gmrTableGetRowCount(table);
  for (int32_t row = 0; row < look.rows; ++row) {
    for (int32_t column : {2, 1, 3}) {
      const char* t = gmrTableGetCellText(table, row, column);
      look.cells += std::string(t ? t : "(none)") + (column == 3 ? ";" : "|");
    }
  }
  if (const raceCAR_INFO* own = driver_ && driver_->playerCar() ? raceFindEntry(driver_->playerCar()) : nullptr)
    look.raceTime = own->raceTime;
  for (const Place& p : g_startPlaces) {
    const float off = flatDistance(placeOf(p.car), p.at);
    look.nearest = look.nearest < 0.0f ? off : std::min(look.nearest, off);
  }
  // The frame: the margins beside the panel, dimmed; the panel's flat
  // colour between the chat's field and the buttons, in the middle.
  float x0 = 0, y0 = 0, sx = 0, sy = 0;
  using drovak::testing::layoutNumber;
  gmFRAME f;
  gmpADDRESS* edit = gmpDlgFindItem(d, GM_CLASS_EDIT, UI_NETFINISH_EDIT);
  gmpADDRESS* abort = gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, UI_NETFINISH_ABORT);
  if (!layoutNumber(UI_NETFINISH_SECTION, "rectFrameX0", &x0) ||
      !layoutNumber(UI_NETFINISH_SECTION, "rectFrameY0", &y0) ||
      !layoutNumber(UI_NETFINISH_SECTION, "rectFrameSX", &sx) ||
      !layoutNumber(UI_NETFINISH_SECTION, "rectFrameSY", &sy) || !edit || !abort) {
    findings_.problems.push_back(name + ": no frame rectangle, field or button");
    return;
  }
  if (!gmdReadFrame(&f) || f.width <= 0) {
    findings_.problems.push_back(name + ": the frame cannot be read");
    return;
  }
  const float left = x0 / kRefW, right = (x0 + sx) / kRefW;
  look.raceMargin = marginMean(raceFrame_, left, right);
  look.overlayMargin = marginMean(f, left, right);
  const float gapY = (edit->rect.y1 + abort->rect.y0) * 0.5f;
  if (abort->rect.y0 - edit->rect.y1 < 4.0f / kRefH)
    findings_.problems.push_back(name + ": no room for the panel between the field and the buttons");
  look.inside = drovak::testing::pixelAt(f, (left + right) * 0.5f, gapY);
  look.outside = drovak::testing::pixelAt(f, left * 0.5f, gapY);
  const drovak::testing::DemoPicture panel = drovak::testing::loadDemoPicture(UI_TEX_PANEL);
  if (panel.empty()) findings_.problems.push_back(name + ": the panel picture cannot be read");
  else look.panel = panel.atUv(0.5f, 0.5f);
}

// Racing: the driver at the keys until the local car has finished.
void Machine::Racing(inp8Script& keyboard) {
  if (g_raceStarts.size() <= goes_) return;  // this round's go not heard yet
  const raceCAR_INFO* own = driver_->playerCar() ? raceFindEntry(driver_->playerCar()) : nullptr;
  KeepRaceFrame();
  if (round_ == 1 && secondElapsed_ < 0 && ++waited_ >= kAfterSecondStart) {
    // Race again's race runs: its clocks count from its go.
    const auto p = std::find_if(g_startPlaces.begin(), g_startPlaces.end(),
                                [this](const Place& s) { return s.car == driver_->playerCar(); });
    const float moved = p != g_startPlaces.end() ? flatDistance(placeOf(driver_->playerCar()), p->at) : -1.0f;
    const float raceTime = own ? own->raceTime : -1.0f;
    if (moved > kLeftThePlace || raceTime > kLookAtTheLatest) {
      secondElapsed_ = now() - g_raceStarts[goes_].at;
      secondClock_ = gmrCockpitRaceClock();
      secondRaceTime_ = raceTime;
      secondMoved_ = moved;
      Report("second race running");
    }
  }
  if (own && own->state == RACE_FINISHED && !finished_) {
    finished_ = true;
    if (round_ == 0) place_ = own->finishPlace;
    // The driver lets go of the keys: the player looks at the overlay.
    for (int32_t scan : {INP8_SC_UP, INP8_SC_DOWN, INP8_SC_LEFT, INP8_SC_RIGHT}) keyboard.KeyUp(scan);
    Next(Step::kFinish);
  }
}

// The overlay lists both results: the look, then on to the host's button.
void Machine::Finish(bool keysFree) {
  if (!keysFree) return;
  gmpDIALOG* d = Overlay();
  gmpADDRESS* table = d ? gmpDlgFindItem(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE) : nullptr;
  int32_t count = 0, done = 0;
  const raceCAR_INFO* entries = raceGetTable(&count);
  for (int32_t i = 0; entries && i < count; ++i) done += entries[i].state == RACE_FINISHED;
  const bool both = table && gmrTableGetRowCount(table) == 2 && count == 2 && done == 2;
  if (!keys_.settled(both, kFinishLook)) return;
  if (round_ == 0) finishRows_ = gmrTableGetRowCount(table);
  LookAtOverlay(d);
  // The results seen, the client's player looks at the host's window, where
  // race again is pressed.
  if (!o_.host && round_ == 0) Focus(false);
  Next(round_ == 0 ? Step::kAgain : Step::kBack);
}

// The host presses the overlay's button once the other machine has looked
// at its own overlay; the overlay fades out and the host's timed message goes.
void Machine::HostButton(inp8Script& keyboard, bool keysFree, int32_t id, Step peerAt) {
  if (!o_.host || pressed_ || !keysFree || !PeerAt(peerAt)) return;
  gmpDIALOG* d = Overlay();
  if (d && Press(keyboard, d, gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, id))) {
    pressed_ = true;
    pressedAt_[round_] = now();
    Report(stepName(step_));
  }
}

void Machine::Race(inp8Script& keyboard, bool keysFree) {
  if (step_ == Step::kBack) {
    // Back: the map goes and the mode's screens come, the lobby on top.
    HostButton(keyboard, keysFree, UI_NETFINISH_MENU, Step::kBack);
    if (drovak::testing::gameBusy()) return;
    if (!keys_.settled(Shown(gmUI().scrLobby) != nullptr, kSettle)) return;
    lobbyPlayers_ = gmRaceNet_GetNumPlayers();
    lobbySession_ = netSessionGetActive() != nullptr;
    lobbyRunning_ = (gmRaceFlags & GM_RACE_FLAG_RUNNING) != 0;
    Next(Step::kLobbyAgain);
    return;
  }
  if (step_ == Step::kLobbyAgain) {
    if (PeerAt(Step::kLobbyAgain)) Close();
    return;
  }
  if (!driver_) driver_ = std::make_unique<drovak::testing::RaceDriver>(kNoGiveUp, kStep);
  if (!finished_) driver_->Frame(keyboard);
  if (drovak::testing::gameBusy()) return;
  if (number_ < 0 && !g_starts.empty()) {
    number_ = gmRaceNet_GetPlayerAddrNum(0);
    laps_ = gmGetNLaps();
    drovak::testing::startCountingMisses();
    Report("racing");
  }
  if (step_ == Step::kRace) {
    // The road to the start only: a while of the race, then the close.
    if (!o_.full) {
      if (!g_starts.empty() && ++waited_ > kAfterSecondStart) Close();
      return;
    }
    if (!g_starts.empty()) Racing(keyboard);
    return;
  }
  if (step_ == Step::kFinish) {
    Finish(keysFree);
    return;
  }
  if (step_ == Step::kAgain) {
    // Race again: the restart heard here, the race set back to its start
    // and the restart's countdown to come; the driver starts afresh.
    if (!g_restarts.empty()) {
      round_ = 1;
      finished_ = false;
      goes_ = g_raceStarts.size();
      driver_.reset();
      Next(Step::kSecond);
      return;
    }
    HostButton(keyboard, keysFree, UI_NETFINISH_AGAIN, Step::kAgain);
    return;
  }
  if (step_ == Step::kSecond) Racing(keyboard);
}

void Machine::Frame(inp8Script& keyboard) {
  g_frameAt = now();
  // The ear hears the host's timed messages too, once a session stands.
  if (ear_ && !earTimed_ && netSessionGetActive()) {
    earTimed_ = true;
    for (int32_t id : kTimedIds) earTimed_ = gmNet().gmnRegisterMsg(id, kEarTimed, ear_) && earTimed_;
    if (!earTimed_) Fail("the timed messages cannot be heard");
  }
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
  Menus(keyboard);
}

// "at latency frame lost", the last "none" when no arrival was heard.
void printHeard(std::FILE* f, const char* key, const std::vector<Heard>& heard) {
  std::fprintf(f, "%ss=%zu\n", key, heard.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    std::fprintf(f, "%s%zu=%.6f %d %.6f ", key, i, heard[i].at, int(heard[i].latency), heard[i].frame);
    if (std::isnan(heard[i].lost)) std::fprintf(f, "none\n");
    else std::fprintf(f, "%.6f\n", heard[i].lost);
  }
}

void Machine::Report(const char* phase, const drovak::testing::GameRun* run) const {
  const std::string tmp = o_.report + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "role=%s\nphase=%s\nstep=%d\nelapsed=%.1f\nnumber=%d\nlaps=%d\n", o_.host ? "host" : "client",
               phase, static_cast<int>(step_), now() - t0_, int(number_), int(laps_));
  std::fprintf(f, "car_before=%d\ncar_chosen=%d\nother_car=%d\n", int(carBefore_), int(carChosen_),
               int(otherCar_));
  std::fprintf(f, "finished=%d\nplace=%d\nfinish_rows=%d\n", int(finished_), int(place_), int(finishRows_));
  std::fprintf(f, "focus_lost=%d\n", int(focusLost_));
  printHeard(f, "start", g_starts);
  printHeard(f, "restart", g_restarts);
  printHeard(f, "go", g_raceStarts);
  if (pressedAt_[0] > 0) std::fprintf(f, "pressed_again=%.6f\n", pressedAt_[0]);
  if (pressedAt_[1] > 0) std::fprintf(f, "pressed_back=%.6f\n", pressedAt_[1]);
  for (int32_t r = 0; r < kRounds; ++r) {
    const Look& l = looks_[r];
    if (!l.taken) continue;
    std::fprintf(f, "look%d_rows=%d\nlook%d_cells=%s\nlook%d_racetime=%.3f\nlook%d_nearest=%.3f\n", int(r),
                 int(l.rows), int(r), l.cells.c_str(), int(r), double(l.raceTime), int(r), double(l.nearest));
    std::fprintf(f, "look%d_margins=%.2f %.2f\nlook%d_panel=%06x %06x %06x\n", int(r), l.raceMargin,
                 l.overlayMargin, int(r), unsigned(l.inside), unsigned(l.outside), unsigned(l.panel));
  }
  if (g_atGo.taken)
    std::fprintf(f,
                 "go_cars=%d\ngo_unplaced=%d\ngo_farthest=%.3f\ngo_lap=%d\ngo_finished=%d\ngo_racetime=%.3f\n"
                 "go_total=%.3f\n",
                 int(g_atGo.cars), int(g_atGo.unplaced), double(g_atGo.farthest), int(g_atGo.lapMost),
                 int(g_atGo.finished), double(g_atGo.raceTimeMost), double(g_atGo.total));
  if (secondElapsed_ >= 0)
    std::fprintf(f, "second_elapsed=%.3f\nsecond_clock=%.3f\nsecond_racetime=%.3f\nsecond_moved=%.3f\n",
                 secondElapsed_, double(secondClock_), double(secondRaceTime_), double(secondMoved_));
  if (lobbyPlayers_ >= 0)
    std::fprintf(f, "lobby_players=%d\nlobby_session=%d\nlobby_running=%d\n", int(lobbyPlayers_),
                 int(lobbySession_), int(lobbyRunning_));
  std::fprintf(f, "probe_problems=%zu\n", findings_.problems.size());
  for (size_t i = 0; i < findings_.problems.size(); ++i)
    std::fprintf(f, "probe%zu=%s\n", i, findings_.problems[i].c_str());
  std::string misses;
  for (const std::string& m : findings_.misses) misses += m + ";";
  std::fprintf(f, "misses=%s\n", misses.c_str());
  std::fprintf(f, "failure=%s\n", failure_.c_str());
  if (run) std::fprintf(f, "rc=%d\nconfig=%s\n", run->rc, run->config.c_str());
  std::fclose(f);
  std::rename(tmp.c_str(), o_.report.c_str());
}

int Machine::End(const drovak::testing::GameRun& run) {
  if (ear_) {
    if (earTimed_) gmNet().gmnUnregisterMsg(ear_);
    gmpDestroyAddress(kEarClass, 0);
  }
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
  options.pass = [&machine] { machine.Pass(); };
  const drovak::testing::GameRun run =
      drovak::testing::runGame(options, [&](inp8Script& keyboard) { machine.Frame(keyboard); });
  return machine.End(run);
}
