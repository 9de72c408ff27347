// One machine of the race harness: the frame hook's steps from the menus to
// the race's end, and the report.
// Depends on the game rig, the closed-loop driver, the game's network layer,
// the race and the network library's test face (the peer's wire counters).
#include "bench/netrace/netrace_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless_game.h"
#include "bench/netrace/netrace_lobby.h"
#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/gm.h"
#include "game/gm_nettable.h"
#include "platform/play8/play8.h"
#include "race/race.h"
#include "services/net/net.h"
#include "services/net/net_testface.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/race/ui_race.h"

namespace netrace {

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kMenuFrames = 10;         // the menus stand this long before the session
constexpr double kSearchAgain = 3.0;        // s without a session found: the search starts over
constexpr double kHostWaitsClients = 20.0;  // s the host stays for its clients after every finish
// A client that leaves the moment its car is through may take its finish
// with it on a lossy link: the host holds the car, and a machine that hears
// the leave first sees it held short of the line. A player reads the finish
// overlay a while; so does the harness.
constexpr double kClientLingers = 3.0;
constexpr int32_t kNoGiveUp = 1 << 30;  // the run's bound is in seconds, not frames
constexpr float kStep = 0.02f;
constexpr int32_t kFramesPerSecond = 60;
constexpr double kStagger = 0.8;       // s between the race numbers' leaving the start
constexpr double kChatFirst = 1.0;     // s after the start, the first chat line
constexpr double kChatEvery = 0.4;     // s between two chat lines
constexpr double kSampleEvery = 0.25;  // s between two samples of every car's place
constexpr double kReportEvery = 0.5;   // s between two reports of what the machine holds
// After the session was lost: the HUD's notice has a few frames to come up.
constexpr double kNoticeWait = 2.0;
// The host looks at the finish screen a while before it races again.
constexpr double kFinishLook = 1.0;
#define NETRACE_SERVER "127.0.0.1"

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// This machine's wire so far: ENet's counters, 28 bytes of IP and UDP
// headers a datagram, and of them the host's relays; and what it received
// the same way (a client's: the host's link to it).
struct Wire {
  double bytes = 0, datagrams = 0, relayed = 0, received = 0;
};
Wire wire() {
  Wire w;
  p8Stats s{};
  if (p8Peer* peer = _netSystemPeer()) peer->GetStats(&s);
  w.bytes = static_cast<double>(s.bytesSent) + 28.0 * static_cast<double>(s.datagramsSent);
  w.datagrams = static_cast<double>(s.datagramsSent);
  w.relayed = static_cast<double>(s.bytesRelayed);
  w.received = static_cast<double>(s.bytesReceived) + 28.0 * static_cast<double>(s.datagramsReceived);
  return w;
}

// The finish overlay of a network race standing on top, and its button
// clicked (a mouse press in its middle, as a player's); false while either
// is not there.
gmpDIALOG* finishOverlay() {
  gmpDIALOG* d = gmpGetTopDialog();
  const gmrFRAME* f = gmrFrameOf(d);
  return f && f->screen == gmUI().scrNetFinish && f->shown && !f->pendingMessage ? d : nullptr;
}
bool clickFinishButton(int32_t id) {
  gmpDIALOG* d = finishOverlay();
  gmpADDRESS* a = d ? gmpDlgFindItem(d, GM_CLASS_MSGBOX_BUTTON, id) : nullptr;
  if (!a) return false;
  const float at[2] = {(a->rect.x0 + a->rect.x1) * 0.5f, (a->rect.y0 + a->rect.y1) * 0.5f};
  gmpSend(a, GM_MSG_LEFT_DOWN, at, nullptr);
  return true;
}

// Every car's place at a moment of the shared clock.
struct Sample {
  double clock;
  int32_t number;
  float x, y, z;
};

// A car of the race table as last seen.
struct CarSeen {
  int32_t number = -1;  // its racer index, the race address number of its player
  int32_t state = 0;
  int32_t finishPlace = -1;
  int32_t lap = 0;
  int32_t hold = 0;  // its player left: the car stays where it is
  float raceTime = 0;
};

enum class Phase { kMenus, kSession, kGather, kRace, kClosed };

class Machine {
 public:
  explicit Machine(const ProcessOptions& o) : o_(o), name_(machineName(o.slot)) {}

  void Frame(inp8Script& keyboard);
  int End(const drovak::testing::GameRun& run);

 private:
  void Menus();
  void RaceLoading();
  bool Restarted();
  bool RaceAgain();
  void Session();
  void Gather();
  void Race(inp8Script& keyboard);
  void Chat();
  void SampleCars();
  void Cut();
  bool Lost();
  void Look();
  bool EveryCarInTheRaceFinished() const;
  void Close(const char* why);
  void Report(const char* phase, const drovak::testing::GameRun* run = nullptr);

  ProcessOptions o_;
  std::string name_;
  Phase phase_ = Phase::kMenus;
  double t0_ = now();
  int32_t menuFrames_ = 0;
  bool searching_ = false, connecting_ = false;
  double searchedAt_ = 0;
  std::unique_ptr<drovak::testing::RaceDriver> driver_;
  int32_t number_ = -1;  // the race address number the lobby's start gave
  bool started_ = false, finished_ = false;
  double startAt_ = 0, finishAt_ = 0, allFinishedAt_ = -1;
  Wire startWire_, finishWire_;
  int32_t place_ = -1;
  float raceTime_ = 0;
  std::vector<CarSeen> cars_;
  std::string closedWhy_;
  std::string failure_;
  int32_t chatSent_ = 0;
  double nextSample_ = 0;
  std::vector<Sample> samples_;
  bool cutSeen_ = false;
  double cutClock_ = -1, lostClock_ = -1;
  bool lostBox_ = false;
  std::string lostNotice_;
  int32_t racesDone_ = 0;  // races this machine finished
  int32_t restartsSeen_ = 0;
  bool againPressed_ = false;
  double firstStartAt_ = -1;
  std::string lastPhase_ = NETRACE_PHASE_MENUS;
  double nextReport_ = 0;
  float maxRise_ = 0;  // the own car's fastest climb in the race (m/s)
};

// ---- internal functions ----------------------------------------------------

void Machine::Frame(inp8Script& keyboard) {
  // A display's pace: the recording device draws nothing, and frames of no
  // cost would run faster than the frame clock's millisecond measures.
  if (gmGetFrameLimit() != kFramesPerSecond) gmSetFrameLimit(kFramesPerSecond);
  if (phase_ == Phase::kClosed) return;
  // The report is read while the machine runs: what it holds now.
  if (now() >= nextReport_) {
    nextReport_ = now() + kReportEvery;
    Report(lastPhase_.c_str());
  }
  if (now() - t0_ > o_.seconds) {
    failure_ = "the run's bound passed";
    Close("bound");
    return;
  }
  switch (phase_) {
    case Phase::kMenus: Menus(); break;
    case Phase::kSession: Session(); break;
    case Phase::kGather: Gather(); break;
    case Phase::kRace: Race(keyboard); break;
    case Phase::kClosed: break;
  }
}

// The main menu stands over the first start's profile: the player's
// choices of a network game, as the create and join screens store them,
// and the lobby's local player; the host hosts with the lobby's session.
void Machine::Menus() {
  if (drovak::testing::gameBusy() || !gmPlayerGetCurrent() || !drovak::testing::shownScreen()) {
    menuFrames_ = 0;
    return;
  }
  if (++menuFrames_ < kMenuFrames) return;
  vekCfgSetInt(VEKCFG_APP, "Network", "portNum", o_.port);
  vekCfgSetString(VEKCFG_APP, "Network", "serverName", NETRACE_SERVER);
  const LobbyOptions lobby{o_.host, o_.players, o_.room, o_.track, o_.laps, o_.bpsLevel, name_.c_str()};
  if (!lobbyOpen(lobby)) {
    failure_ = o_.host ? "the session was not hosted" : "the lobby was refused";
    Close("lobby");
    return;
  }
  driver_ = std::make_unique<drovak::testing::RaceDriver>(kNoGiveUp, kStep);
  phase_ = Phase::kSession;
  Report(NETRACE_PHASE_SESSION);
}

// The host waits for its own player; a client looks for the session on
// 127.0.0.1 and joins the first it finds, again after a refusal.
void Machine::Session() {
  if (lobbyJoined()) {
    if (!lobbyEnter()) {
      failure_ = "the lobby's net messages were refused";
      Close("lobby");
      return;
    }
    phase_ = Phase::kGather;
    return;
  }
  if (o_.host) return;
  if (connecting_) {
    if (lobbyConnectResult() == 0) {
      connecting_ = false;
      lobbyForgetFound();
    }
    return;
  }
  if (netSESSION* found = lobbyFoundSession()) {
    gmNet().gmnFindSessionsCancel();
    searching_ = false;
    connecting_ = gmNet().gmnConnect(found) != 0;
    if (!connecting_) lobbyForgetFound();
    return;
  }
  if (searching_ && now() - searchedAt_ < kSearchAgain) return;
  if (searching_) gmNet().gmnFindSessionsCancel();
  searching_ = gmNet().gmnFindSessions() != 0;
  searchedAt_ = now();
}

// Every player of the race in the lobby and ready: the host starts (the
// lock, the address numbers, the JOIN) and every machine loads the track at
// the network race's entry through the lobby's start.
void Machine::Gather() {
  if (lobbyTerminated()) {
    failure_ = "the session ended before the race";
    Close("the session ended");
    return;
  }
  if (lobbyFrame()) RaceLoading();
}

void Machine::RaceLoading() {
  if (!lobbyHearRace()) {
    failure_ = "the race's net messages cannot be heard";
    Close("lobby");
    return;
  }
  number_ = gmRaceNet_GetPlayerAddrNum(0);
  phase_ = Phase::kRace;
  Report(NETRACE_PHASE_LOADING);
}

// The host's race again heard (the race table set back, no car finished):
// every machine takes the restart as a new race. True when it did.
bool Machine::Restarted() {
  const RaceHeard& heard = lobbyHeard();
  if (heard.restarts <= restartsSeen_) return false;
  restartsSeen_ = heard.restarts;
  started_ = finished_ = againPressed_ = false;
  allFinishedAt_ = -1;
  cars_.clear();
  driver_.reset();  // one driver at a time
  driver_ = std::make_unique<drovak::testing::RaceDriver>(kNoGiveUp, kStep);
  Report(NETRACE_PHASE_LOADING);
  return true;
}

// After a race every car finished, while races are left: the host's finish
// screen races again (a click on its button once it stood a while). True
// while it waits.
bool Machine::RaceAgain() {
  if (racesDone_ >= o_.races) return false;
  if (o_.host && !againPressed_ && finishOverlay() && now() - allFinishedAt_ > kFinishLook)
    againPressed_ = clickFinishButton(UI_NETFINISH_AGAIN);
  return true;
}

void Machine::Race(inp8Script& keyboard) {
  if (Restarted()) return;
  // Every closed-loop driver follows the road's middle: each car leaves a
  // little after the one before, so the field strings out instead of piling
  // up in the first bend.
  // Once its car is through, the player looks at the finish overlay: the
  // driver, which would leave by Esc, drives no more.
  if (!finished_ && (!started_ || now() >= startAt_ + kStagger * (number_ > 0 ? number_ : 0)))
    driver_->Frame(keyboard);
  Look();
  if (!started_ && !driver_->events().empty()) {
    started_ = true;
    startAt_ = now();
    if (firstStartAt_ < 0) {
      firstStartAt_ = startAt_;
      startWire_ = wire();
    }
    Report(NETRACE_PHASE_RACING);
  }
  const raceCAR_INFO* own =
      driver_->playerCar() && !drovak::testing::gameBusy() ? raceFindEntry(driver_->playerCar()) : nullptr;
  if (started_ && own)
    if (const carCAR_DATA* car = carOf(driver_->playerCar())) maxRise_ = std::max(maxRise_, car->body.velocity.y);
  if (started_) {
    Chat();
    SampleCars();
    Cut();
    if (Lost()) return;
  }
  if (started_ && !finished_ && own && own->state == RACE_FINISHED) {
    finished_ = true;
    if (++racesDone_ == 1) {
      // The wire is measured over the first race: from its start to this
      // machine's finish.
      finishAt_ = now();
      finishWire_ = wire();
    }
    place_ = own->finishPlace;
    raceTime_ = own->raceTime;
    Report(NETRACE_PHASE_FINISHED);
  }
  // The host ended the session before the start: nothing is left to race
  // with (after it, Lost shows the notice and ends the machine).
  if (!finished_ && lobbyTerminated() && lobbyTermReason() == NET_TERM_HOST) {
    failure_ = "the host ended the session before the finish";
    Close("the session ended");
    return;
  }
  if (!finished_) return;
  if (lobbyTerminated()) {
    Close("the session ended");
    return;
  }
  if (!EveryCarInTheRaceFinished()) return;
  if (allFinishedAt_ < 0) allFinishedAt_ = now();
  if (RaceAgain()) return;
  // The host serves its clients until they have gone.
  if (o_.host && gmRaceNet_GetNumPlayers() > 1 && now() - allFinishedAt_ < kHostWaitsClients) return;
  if (!o_.host && now() - allFinishedAt_ < kClientLingers) return;
  Close("every car in the race finished");
}

// The numbered chat lines, a while apart, early in the race: all are out
// long before the first car finishes.
void Machine::Chat() {
  if (chatSent_ >= o_.chatLines || now() < startAt_ + kChatFirst + kChatEvery * chatSent_) return;
  gmrChatPostLocal(0, chatText(o_.slot, chatSent_).c_str());
  ++chatSent_;
}

void Machine::SampleCars() {
  const double t = now();
  if (t < nextSample_ || drovak::testing::gameBusy()) return;
  nextSample_ = t + kSampleEvery;
  int32_t count = 0;
  const raceCAR_INFO* table = raceGetTable(&count);
  for (int32_t i = 0; table && i < count; ++i) {
    const scnINSTANCE* car = table[i].car;
    if (!car) continue;
    const float* m = car->placement.m;
    samples_.push_back(Sample{t, static_cast<int32_t>(car->number), m[12], m[13], m[14]});
  }
}

// The launcher's cut: the client it names drops the host's datagrams, the
// host that client's; the others go on.
void Machine::Cut() {
  if (o_.cutFile.empty() || cutSeen_) return;
  std::FILE* f = std::fopen(o_.cutFile.c_str(), "r");
  if (!f) return;
  int port = 0;
  const bool read = std::fscanf(f, "%d", &port) == 1;
  std::fclose(f);
  if (!read) return;
  cutSeen_ = true;
  p8Peer* peer = _netSystemPeer();
  const bool victim = port == netSystemGetLocalPort();
  if (!peer || (!victim && !o_.host)) return;
  if (peer->SimulateCut(static_cast<uint16_t>(victim ? o_.port : port)) != P8_OK) {
    failure_ = "the link could not be cut";
    Close("cut");
    return;
  }
  cutClock_ = now();
  Report(NETRACE_PHASE_RACING);
}

// The session ended under the race: the HUD says why; the machine goes once
// its notice is up (or after a while). True while it waits.
bool Machine::Lost() {
  if (!lobbyTerminated() || finished_) return false;
  if (lostClock_ < 0) lostClock_ = now();
  gmpDIALOG* top = gmpGetTopDialog();
  if (!lostBox_ && top && top->self && top->self->proc == gmrMsgBoxProc) {
    // The notice as the player reads it.
    lostBox_ = true;
    if (gmpADDRESS* text = gmpDlgFindItem(top, GM_CLASS_STATIC, UI_MSGBOX_TEXT))
      lostNotice_ = gmrStaticGetText(text);
  }
  if (lostBox_ || now() - lostClock_ > kNoticeWait) Close("the session ended");
  return true;
}

// The race table while the map is up, with each car's hold.
void Machine::Look() {
  if (drovak::testing::gameBusy() || !driver_->playerCar() || gmGetPlayerInst(0) != driver_->playerCar()) return;
  int32_t count = 0;
  const raceCAR_INFO* table = raceGetTable(&count);
  if (!table || count <= 0) return;
  cars_.clear();
  for (int32_t i = 0; i < count; ++i) {
    const raceCAR_INFO& e = table[i];
    CarSeen c;
    c.number = e.car ? static_cast<int32_t>(e.car->number) : -1;
    c.state = e.state;
    c.finishPlace = e.finishPlace;
    c.lap = e.lap;
    c.raceTime = e.raceTime;
    const carCAR_DATA* car = carOf(e.car);
    c.hold = car ? car->net.hold : 0;
    cars_.push_back(c);
  }
}

// Every car finished, but those whose player left the race.
bool Machine::EveryCarInTheRaceFinished() const {
  if (static_cast<int32_t>(cars_.size()) != o_.players) return false;
  for (const CarSeen& c : cars_)
    if (c.state != RACE_FINISHED && !c.hold) return false;
  return true;
}

void Machine::Close(const char* why) {
  if (phase_ == Phase::kRace) Look();
  // A first race cut short is measured to its end.
  if (started_ && !finished_ && racesDone_ == 0) {
    finishWire_ = wire();
    finishAt_ = now();
  }
  phase_ = Phase::kClosed;
  closedWhy_ = why;
  lobbyClose();
  drovak::testing::closeGame();
}

// key=value lines, replaced whole.
void Machine::Report(const char* phase, const drovak::testing::GameRun* run) {
  lastPhase_ = phase;
  const std::string tmp = o_.report + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  const double seconds = firstStartAt_ >= 0 && finishAt_ > firstStartAt_ ? finishAt_ - firstStartAt_ : 0.0;
  const double up = finishWire_.bytes - startWire_.bytes, relayed = finishWire_.relayed - startWire_.relayed;
  const double down = finishWire_.received - startWire_.received;
  std::fprintf(f, "role=%s\nslot=%d\nnumber=%d\nphase=%s\n", o_.host ? "host" : "client", int(o_.slot),
               int(number_), phase);
  std::fprintf(f, "started=%d\nfinished=%d\nplace=%d\nrace_time=%.3f\n", int(started_), int(finished_),
               int(place_), double(raceTime_));
  std::fprintf(f, "up_seconds=%.3f\nup_bytes=%.0f\nup_datagrams=%.0f\nrelayed_bytes=%.0f\n", seconds, up,
               finishWire_.datagrams - startWire_.datagrams, relayed);
  std::fprintf(f, "up_rate=%.1f\nrelayed_rate=%.1f\ndown_rate=%.1f\n", seconds > 0 ? up / seconds : 0.0,
               seconds > 0 ? relayed / seconds : 0.0, seconds > 0 ? down / seconds : 0.0);
  std::fprintf(f, "races_done=%d\nagain_heard=%.3f\nagain_delay=%d\nrestart_clock=%.3f\nlast_start_clock=%.3f\n",
               int(racesDone_), lobbyHeard().againHeard, int(lobbyHeard().againDelayMs), lobbyHeard().restartClock,
               started_ ? startAt_ : -1.0);
  std::fprintf(f, "starts_refused=%d\n", int(lobbyStartsRefused()));
  const RaceHeard& heard = lobbyHeard();
  std::fprintf(f, "port_local=%d\nstart_heard=%.3f\nstart_delay=%d\nstart_clock=%.3f\n",
               int(netSystemGetLocalPort()), heard.startHeard, int(heard.startDelayMs), firstStartAt_);
  std::fprintf(f, "cut_clock=%.3f\nlost_clock=%.3f\nlost_box=%d\nlost_notice=%s\n", cutClock_, lostClock_,
               int(lostBox_), lostNotice_.c_str());
  // The harness's chat lines heard (the race's own notices apart), by
  // sender: the numbers of those that read whole; the others as they came.
  std::vector<std::string> from(static_cast<size_t>(o_.players));
  int32_t bad = 0;
  for (const std::string& text : heard.chat) {
    int32_t sender = -1, n = -1;
    for (int32_t k = 0; k < o_.players && sender < 0; ++k)
      if (text.rfind(machineName(k) + ">L", 0) == 0) sender = k;
    if (sender < 0) continue;
    const std::string prefix = machineName(sender) + ">";
    if (std::sscanf(text.c_str() + prefix.size(), "L%*d-%d", &n) == 1 && text == prefix + chatText(sender, n)) {
      from[size_t(sender)] += (from[size_t(sender)].empty() ? "" : ",") + std::to_string(n);
    } else {
      std::fprintf(f, "chat_bad_line%d=%s\n", int(bad++), text.c_str());
    }
  }
  for (size_t k = 0; k < from.size(); ++k) std::fprintf(f, "chat_from%zu=%s\n", k, from[k].c_str());
  std::fprintf(f, "chat_bad=%d\nchat_sent=%d\n", int(bad), int(chatSent_));
  // The lobby's players as this machine lists them, and the chat lines it
  // shows: how many came (the history's serial) and the names they show.
  std::string players;
  for (int32_t i = 0; i < gmRaceNet_GetNumPlayers(); ++i)
    players += (i ? "|" : "") + std::string(gmRaceNet_GetPlayerName(i) ? gmRaceNet_GetPlayerName(i) : "");
  std::string named;
  uint32_t serial = 0;
  for (int32_t i = 0; i < gmrChatHistoryCount(); ++i) {
    const gmrCHATENTRY* e = gmrChatHistoryGet(i);
    serial = e->serial + 1;
    if (e->prefixLength <= 1) continue;
    const std::string name(e->text, size_t(e->prefixLength - 1));
    if (("," + named + ",").find("," + name + ",") == std::string::npos)
      named += (named.empty() ? "" : ",") + name;
  }
  std::fprintf(f, "player_count=%d\nplayers=%s\nshown_serial=%u\nshown_named=%s\nmax_rise=%.2f\n",
               int(gmRaceNet_GetNumPlayers()), players.c_str(), unsigned(serial), named.c_str(), double(maxRise_));
  std::fprintf(f, "players_left=%d\nclosed=%s\nended_reason=%d\nfailure=%s\n", int(lobbyLeftCount()),
               closedWhy_.c_str(), int(lobbyTermReason()), failure_.c_str());
  std::fprintf(f, "resets=%d\n", driver_ ? int(driver_->resets()) : 0);
  std::fprintf(f, "cars=%zu\n", cars_.size());
  for (const CarSeen& c : cars_)
    std::fprintf(f, "car%d=%d %d %d %d %.3f\n", int(c.number), int(c.state), int(c.finishPlace), int(c.lap),
                 int(c.hold), double(c.raceTime));
  if (run) std::fprintf(f, "rc=%d\nconfig=%s\n", run->rc, run->config.c_str());
  std::fclose(f);
  std::rename(tmp.c_str(), o_.report.c_str());
}

int Machine::End(const drovak::testing::GameRun& run) {
  const bool ok = run.rc == 0 && (finished_ || (cutClock_ >= 0 && lostClock_ >= 0)) && failure_.empty();
  // The samples first: the report's last phase says both are there.
  const std::string samples = o_.home + "/samples.txt", tmp = samples + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    for (const Sample& s : samples_)
      std::fprintf(f, "%.4f %d %.3f %.3f %.3f\n", s.clock, int(s.number), double(s.x), double(s.y), double(s.z));
    std::fclose(f);
    std::rename(tmp.c_str(), samples.c_str());
  }
  Report(NETRACE_PHASE_DONE, &run);
  if (!ok) {
    std::fprintf(stderr, "netrace %s %d: %s; %s\nsee %s\n", o_.host ? "host" : "client", int(o_.slot),
                 failure_.empty() ? "not finished" : failure_.c_str(), driver_ ? driver_->Describe().c_str() : "",
                 run.config.c_str());
  }
  return ok ? 0 : 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

std::string machineName(int32_t slot) { return "Racer" + std::to_string(slot); }

std::string chatText(int32_t slot, int32_t n) {
  char head[16];
  std::snprintf(head, sizeof head, "L%d-%02d:", int(slot), int(n));
  std::string text = head;
  const size_t room = size_t(UI_CHAT_TEXT_MAX) - machineName(slot).size() - 1;
  for (size_t i = 0; text.size() < room; ++i) text += static_cast<char>('a' + (slot * 7 + n * 3 + int(i)) % 26);
  return text;
}

int runProcess(const ProcessOptions& o) {
  // A scratch and configuration folder of this machine's own, whatever the
  // environment names.
  setenv("DROVAK_TEST_TMP", o.home.c_str(), 1);
  setenv("DROVAK_CONFIG_HOME", (o.home + "/config").c_str(), 1);
  benchHeadlessGame(o.home);
  // The peer: the race's port the default one, any free port for a client,
  // the link simulator's loss and delay, searches on this machine only.
  netPEER_OPTIONS peer{};
  peer.defaultPort = static_cast<uint16_t>(o.port);
  peer.ephemeralPort = 1;
  peer.lossRate = o.loss;
  peer.delayMs = static_cast<uint32_t>(o.delayMs);
  peer.jitterMs = static_cast<uint32_t>(o.jitterMs);
  peer.seed = static_cast<uint32_t>(1 + o.slot);
  peer.broadcastTarget = NETRACE_SERVER;
  netSystemSetPeerOptions(&peer);
  Machine machine(o);
  drovak::testing::GameRigOptions options{"netrace", "", 20, 5, drovak::testing::GameRenderer::kRecording, ""};
  options.developer = false;  // a player's start: the intro, the menus, the game's own pacing
  const drovak::testing::GameRun run =
      drovak::testing::runGame(options, [&](inp8Script& keyboard) { machine.Frame(keyboard); });
  return machine.End(run);
}

}  // namespace netrace
