// libFuzzer targets of the whole receive path of a game in a network race:
// the program runs in this process, headless on the demo data (developer
// mode, the recording renderer, a fixed step), on its own thread, with the
// network library's scripted peer in place of the wire. Once a process it
// goes into a session of three players (this machine and two remote ones,
// their lobby blocks written by the lobby's writer) as host
// (fuzz_gamerecv_host) or as a client of a remote host (fuzz_gamerecv_client),
// starts the race on the demo map's first track at "NetEntry" and waits for
// the synchronised start. Each input (gamerecv_input.h) is then a run of
// packets that arrive from the remote players through the peer's receive
// notification, so they go the network library's way to the game network
// layer's pump: its host check of the sending connection, its table, every
// registered receiver (cars, stones, replication, 'GSRV' items, statistics,
// chat, the HUD's timed commands, the timed start, the lobby's messages as
// the lobby screen hears them). The game runs a few frames after each input.
// Sends to every player come back to this machine as the wire loops them.
// Checked after every input (abort on violation): the game mode, the session
// and its three players stay; the race and its map stay loaded, but on a
// client after its host sent a race again or a back (its right; the race is
// then started again); no console command reaches a command handler; every
// 64 inputs, before a race is started again and at the end, the
// configuration, profile and ghost folders (all under this process's scratch
// folder) hold what they held when the race last started, the log aside (a
// start saves the profile, which rewrites its backup).
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/le.h"
#include "core/messages/gmp.h"
#include "fuzz/gamerecv/gamerecv_input.h"
#include "game/gm.h"
#include "game/gm_nettable.h"
#include "game/net/gm_net.h"
#include "race/race.h"
#include "services/net/net.h"
#include "services/net/net_testface.h"
#include "testing/fuzzscratch.h"
#include "testing/gamerig.h"
#include "testing/play8fake.h"
#include "ui/lobby/ui_lobby.h"

#ifndef GAMERECV_HOST
#error "GAMERECV_HOST 1 (this machine hosts) or 0 (it joins)"
#endif

namespace {

using drovak::testing::FakePlayerInfo;
using drovak::testing::Play8Fake;

constexpr bool kHost = GAMERECV_HOST != 0;
constexpr int32_t kPlayers = 3;
constexpr p8Id kLocalId = 100;
// The remote players: sender 0 is the client's host.
constexpr p8Id kRemote[2] = {kHost ? 2u : 1u, 3u};
constexpr int32_t kTrack = 0;  // the demo map's first track
constexpr int32_t kLaps = 7;   // the most: the race does not end under the fuzzer
constexpr int32_t kBpsLevel = 2;
constexpr uint32_t kStartDelayMs = 200;  // of the client's timed start from its host
constexpr int32_t kSettleFrames = 1;     // after the frame of an input's last packet
constexpr int32_t kFramesMax = 32;       // of one input's waits before packets
constexpr int32_t kTreeEvery = 64;       // inputs between two looks at the folders
constexpr int32_t kPhaseFrames = 3000;   // frames a set-up phase may take
constexpr uint32_t kClass = 'FZGR';
constexpr char kLogFile[] = GM_LOG_FILE;
constexpr uint32_t kLogLevel = 1;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "gamerecv %s: %s\n", kHost ? "host" : "client", what);
  std::fflush(stderr);
  std::abort();
}

// ---- the folders -----------------------------------------------------------

using Tree = std::map<std::string, std::string>;  // a file's path below the root, its bytes

Tree readTree(const std::string& root) {
  Tree t;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (!it->is_regular_file() || p.filename() == kLogFile) continue;
    std::ifstream in(p, std::ios::binary);
    t[p.lexically_relative(root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return t;
}

void compareTree(const std::string& root, const Tree& before) {
  const Tree now = readTree(root);
  if (now == before) return;
  for (const auto& [path, bytes] : now) {
    const auto it = before.find(path);
    if (it == before.end()) std::fprintf(stderr, "gamerecv: %s was made\n", path.c_str());
    else if (it->second != bytes) std::fprintf(stderr, "gamerecv: %s was written\n", path.c_str());
  }
  for (const auto& [path, bytes] : before)
    if (!now.count(path)) std::fprintf(stderr, "gamerecv: %s was removed\n", path.c_str());
  die("a file of the configuration, profile or ghost folders changed");
}

// ---- the packets -----------------------------------------------------------

// A game message that may end or restart a client's race: the host's race
// again or back.
bool endsRace(const std::vector<uint8_t>& bytes) {
  gmnPACKET p{};
  return gmnParsePacket(bytes.data(), static_cast<uint32_t>(bytes.size()), &p) &&
         (p.id == GM_NET_ID_RACE_AGAIN || p.id == GM_NET_ID_BACK);
}

// ---- the exchange between libFuzzer's thread and the game's -------------------

struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  bool ready = false;  // the race runs: inputs may come
  std::string failure;
  bool pending = false;  // an input waits for the game
  std::vector<uint8_t> input;
  bool quit = false;
  bool ended = false;  // the game's run is over
};
Exchange g_x;
std::string g_root;
pthread_t g_thread;

// ---- the game's side ---------------------------------------------------------

enum class Phase { kMenus, kSession, kFound, kPlayers, kStart, kLoading, kRacing, kServing, kClosing };

class Harness {
 public:
  void frame();
  void heard(uint32_t message, vekPtrInt param);

 private:
  static Play8Fake& peer();
  void to(Phase next) {
    phase_ = next;
    phaseFrames_ = 0;
  }
  void deliver(p8Id from, const std::vector<uint8_t>& bytes) {
    const p8Result r = peer().deliverReceive(from, bytes, ++buffer_);
    if (r != P8_OK && r != P8_PENDING) die("the peer refused a delivery");
  }
  void loopback();
  void session();
  void found();
  void players();
  void start();
  void racing();
  void serve();
  void check();
  bool raceUp() const;
  void watchCommands();
  void unwatchCommands();
  void ready();
  std::vector<uint8_t> playerBlock(int32_t car) const;

  Phase phase_ = Phase::kMenus;
  int32_t phaseFrames_ = 0;
  p8Buffer buffer_ = 0;
  gmpADDRESS* address_ = nullptr;
  bool raceStarted_ = false;
  bool startSent_ = false;
  bool hostEnded_ = false;  // the client's host sent a race again or back since the race last started
  int64_t inputs_ = 0;
  Tree tree_;
  // The input in work: its packets, the next one, the frames still to run.
  bool working_ = false;
  std::vector<gamerecv::Packet> packets_;
  size_t next_ = 0;
  int32_t wait_ = 0;
  int32_t budget_ = 0;
};
Harness g_harness;

// The command handlers' procedures, each wrapped: a command line that
// reaches one is a failure.
std::map<gmpADDRESS*, gmpPROC> g_commandProcs;

int32_t commandWatch(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  if (message == GMP_COMMAND.number) {
    const char* line = GMP_COMMAND.read(param);
    std::fprintf(stderr, "gamerecv: command \"%s\"\n", line ? line : "(null)");
    die("a console command reached a command handler");
  }
  const auto it = g_commandProcs.find(self);
  return it != g_commandProcs.end() ? it->second(message, sender, param, userData, self) : 0;
}

// What the lobby screen does with the lobby's net messages, but the start:
// the race runs already.
void actOnLobby(const gmnRECV_REC* record) {
  gmRaceNet_ANSWER a{};
  gmRaceNet_OnLobbyMessage(record, &a);
  if (a.action == GM_RACENET_DO_LOCK) gmRaceNet_SetLocalLocked();
  if (a.action == GM_RACENET_DO_UNLOCK) gmRaceNet_ClearLocalLocked();
}

int32_t hearProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  g_harness.heard(message, param);
  return 1;  // nothing refused: a map's set-up asks every address
}

Play8Fake& Harness::peer() {
  Play8Fake* fake = drovak::testing::play8FakeOf(_netSystemPeer());
  if (!fake) die("the network library has no scripted peer");
  return *fake;
}

void Harness::heard(uint32_t message, vekPtrInt param) {
  if (message == GM_RACE_START.number) raceStarted_ = true;
  if (message == GMR_NET_LOBBY.number) actOnLobby(GMR_NET_LOBBY.read(param));
}

// The wire's loopback: a send to every player (unless it leaves the sender
// out) or to this machine arrives here too.
void Harness::loopback() {
  Play8Fake& p = peer();
  const std::vector<drovak::testing::FakeSend> sends = p.sends();
  p.clearSends();
  p.clearReturned();
  for (const drovak::testing::FakeSend& s : sends)
    if ((s.target == P8_ID_ALL_PLAYERS && !(s.flags & P8_SEND_NOLOOPBACK)) || s.target == kLocalId)
      deliver(kLocalId, s.bytes);
}

std::vector<uint8_t> Harness::playerBlock(int32_t car) const {
  gmRaceNet_PLAYER record{};
  record.state = GM_RACENET_REMOTE;
  std::snprintf(record.name, sizeof record.name, "Far%d", static_cast<int>(car));
  record.colour = car + 1;
  record.car = car % GM_RACENET_CAR_TYPES;
  record.flags = GM_RACENET_READY | GM_RACENET_SYNCED;
  record.addrNum = -1;
  NetDataBlock* block = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  if (!block || !gmRaceNet_WritePlayerBlock(block, &record)) die("no player block");
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(block, &size));
  std::vector<uint8_t> out(bytes, bytes + size);
  vekFree(block);
  return out;
}

// The menus stand over the first start's profile: the lobby's local player,
// then the host's session, or the search for the remote host's.
void Harness::session() {
  if (drovak::testing::gameBusy() || !gmPlayerGetCurrent() || !drovak::testing::shownScreen()) return;
  if (phaseFrames_ < 10) return;
  vekCfgSetInt(VEKCFG_APP, "Network", "maxPlayersNum", kPlayers);
  vekCfgSetString(VEKCFG_APP, "Network", "serverName", "127.0.0.1");
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "mapCode", kTrack);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "nLaps", kLaps);
  vekCfgSetInt(VEKCFG_APP, "Multiplayer", "bpsLevel", kBpsLevel);
  gmSetGameMode(kHost ? GM_MODE_NET_SERVER : GM_MODE_NET_CLIENT);
  if (kHost) gmRaceNet_ReadSettings();
  if (!gmRaceNet_InitLocalPlayer(gmPlayerGetCurrent()) || !gmRaceNet_SetLocalName("Near")) die("no lobby player");
  gmRaceNet_SetLocalReady(1);
  address_ = gmpCreateAddress(kClass, 0, GMPA_SYSTEM, hearProc, 0, 50);
  if (!address_) die("no address of the harness");
  Play8Fake& p = peer();
  if (kHost) {
    uint32_t size = 0;
    const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
    const void* data = block ? netDataBlockGetBuffer(block, &size) : nullptr;
    if (!data || !gmNet().gmnHostSession(data, static_cast<int32_t>(size))) die("the session was not hosted");
    p.players[kLocalId] =
        FakePlayerInfo{P8_PLAYER_LOCAL | P8_PLAYER_HOST, drovak::testing::play8Wide("Near"), true, {}};
    p.deliverPlayer(P8_MSG_CREATE_PLAYER, kLocalId);
    for (int32_t i = 0; i < 2; ++i) {
      p.players[kRemote[i]] = FakePlayerInfo{0, drovak::testing::play8Wide("Far"), true, playerBlock(i + 1)};
      p.deliverPlayer(P8_MSG_CREATE_PLAYER, kRemote[i]);
    }
    to(Phase::kPlayers);
    return;
  }
  if (!gmNet().gmnFindSessions()) die("the search did not start");
  gmRaceNet_SESSIONBLOCK values{};
  values.present = GM_RACENET_SESSION_ITEMS;
  values.nLaps = kLaps;
  values.mapCode = kTrack;
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
    values.carEnabled[t] = 1;
    values.carMaxUpgrade[t] = GM_RACENET_LEVEL_MAX;
  }
  values.raceStarted = 0;
  values.bpsLevel = kBpsLevel;
  values.maxLag = 500;
  NetDataBlock* block = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  if (!block || !gmRaceNet_WriteSessionBlock(block, &values)) die("no session block");
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(block, &size));
  p.descData.assign(bytes, bytes + size);
  vekFree(block);
  p.desc = p8AppDesc{};
  p.desc.maxPlayers = kPlayers;
  p.desc.currentPlayers = 2;
  p.descName = drovak::testing::play8Wide("Fuzz race");
  p.descHasName = true;
  if (p.deliverHostFound(p.desc, &p.descName, p.descData, 20) != P8_OK) die("the host's answer was refused");
  to(Phase::kFound);
}

// The client joins the session found, then hears of its players: the host,
// itself and the other client.
void Harness::found() {
  netSESSION* s = _netEnumFound(0);
  if (!s) return;
  gmNet().gmnFindSessionsCancel();
  if (!gmNet().gmnConnect(s)) die("the join did not start");
  Play8Fake& p = peer();
  p.deliverConnect(P8_OK);
  p.players[kRemote[0]] = FakePlayerInfo{P8_PLAYER_HOST, drovak::testing::play8Wide("Host"), true, playerBlock(1)};
  p.deliverPlayer(P8_MSG_CREATE_PLAYER, kRemote[0]);
  p.players[kLocalId] = FakePlayerInfo{P8_PLAYER_LOCAL, drovak::testing::play8Wide("Near"), true, {}};
  p.deliverPlayer(P8_MSG_CREATE_PLAYER, kLocalId);
  p.players[kRemote[1]] = FakePlayerInfo{0, drovak::testing::play8Wide("Far"), true, playerBlock(2)};
  p.deliverPlayer(P8_MSG_CREATE_PLAYER, kRemote[1]);
  to(Phase::kPlayers);
}

// Every player listed, the lobby's net messages heard as the lobby screen
// hears them.
void Harness::players() {
  gmRaceNet_PLAYER local{};
  if (gmRaceNet_GetNumPlayers() != kPlayers || !gmRaceNet_GetPlayer(0, &local) || !local.player) return;
  if (!gmRaceNet_RegisterLobbyMsgs(address_)) die("the lobby's net messages were refused");
  to(Phase::kStart);
}

// The start protocol's outcome, each listed player its place as address
// number; the race loads at "NetEntry".
void Harness::start() {
  if (drovak::testing::gameBusy() || gmpFindAddress(GM_ADR_UNLOAD, 0)) return;
  for (int32_t i = 0; i < kPlayers; ++i) gmRaceNet_SetPlayerAddrNum(i, i);
  raceStarted_ = startSent_ = false;
  if (!gmRaceNet_StartRace()) die("the race did not start");
  to(Phase::kLoading);
}

// The map up, the synchronised start: the host sends it once every player
// is synchronised (the remote ones are from their blocks on); the client's
// host sends it once this machine is.
void Harness::racing() {
  if (!kHost && !startSent_ && gmRaceNet_IsPlayerSynced(0)) {
    uint8_t body[GM_RACENET_TIMED_SIZE];
    lePut32(body, kStartDelayMs);
    lePut32(body + 4, 0);
    std::vector<uint8_t> packet(sizeof body + 2);
    gmnEncodeMessage(static_cast<int32_t>(GM_NET_ID_START), body, sizeof body, packet.data(),
                     static_cast<int32_t>(packet.size()));
    deliver(kRemote[0], packet);
    startSent_ = true;
  }
  if (!raceStarted_ || !raceUp()) return;
  // The log keeps errors only: a refused packet's line would make it grow
  // without end over a campaign.
  vekSetLogLevel(kLogLevel);
  watchCommands();
  hostEnded_ = false;
  tree_ = readTree(g_root);
  to(Phase::kServing);
  ready();
}

bool Harness::raceUp() const {
  int32_t count = 0;
  raceGetTable(&count);
  return !drovak::testing::gameBusy() && !gmpFindAddress(GM_ADR_UNLOAD, 0) &&
         (gmRaceFlags & GM_RACE_FLAG_RUNNING) && count == kPlayers;
}

void Harness::watchCommands() {
  uint32_t classId = 0;
  int32_t number = 0;
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, &classId, &number); a;
       a = gmpGetNextAddress(a, &classId, &number)) {
    if (a->classId != GM_CLASS_COMMAND || a->proc == commandWatch) continue;
    g_commandProcs[a] = a->proc;
    a->proc = commandWatch;
  }
}

void Harness::unwatchCommands() {
  for (const auto& [a, proc] : g_commandProcs)
    if (a->proc == commandWatch) a->proc = proc;
  g_commandProcs.clear();
}

// The race runs: an input in work is done; the first time, inputs may come.
void Harness::ready() {
  std::lock_guard<std::mutex> lock(g_x.mutex);
  if (working_) {
    working_ = false;
    g_x.pending = false;
  }
  g_x.ready = true;
  g_x.changed.notify_all();
}

// One input: its packets with their frames between, then a few frames.
void Harness::serve() {
  if (!working_) {
    std::unique_lock<std::mutex> lock(g_x.mutex);
    g_x.changed.wait(lock, [] { return g_x.pending || g_x.quit; });
    if (g_x.quit) return;
    packets_ = gamerecv::parse(g_x.input.data(), g_x.input.size());
    working_ = true;
    next_ = 0;
    budget_ = kFramesMax;
    wait_ = packets_.empty() ? kSettleFrames : std::min(packets_[0].frames, budget_);
  }
  while (next_ < packets_.size()) {
    if (wait_ > 0) {
      --wait_;
      --budget_;
      return;
    }
    const gamerecv::Packet& p = packets_[next_];
    if (!kHost && p.sender == 0 && endsRace(p.bytes)) hostEnded_ = true;
    deliver(kRemote[p.sender], p.bytes);
    ++next_;
    wait_ = next_ < packets_.size() ? std::min(packets_[next_].frames, budget_) : kSettleFrames;
  }
  if (wait_ > 0) {
    --wait_;
    return;
  }
  check();
}

void Harness::check() {
  if (gmGetGameMode() != (kHost ? GM_MODE_NET_SERVER : GM_MODE_NET_CLIENT)) die("the game mode changed");
  if (!gmNet().gmnIsSessionActive()) die("the session ended");
  if (gmRaceNet_GetNumPlayers() != kPlayers) die("a player left the lobby's list");
  if (!raceUp()) {
    if (!hostEnded_) die("the race went without the host's race again or back");
    // The host's back or race again: the race starts again.
    // Up to here nothing may have been written; the start writes the profile's
    // backup, so the folders are looked at again once the race runs.
    compareTree(g_root, tree_);
    unwatchCommands();
    to(Phase::kStart);
    return;
  }
  if (++inputs_ % kTreeEvery == 0) compareTree(g_root, tree_);
  std::lock_guard<std::mutex> lock(g_x.mutex);
  working_ = false;
  g_x.pending = false;
  g_x.changed.notify_all();
}

void Harness::frame() {
  if (phase_ == Phase::kClosing) return;
  {
    std::lock_guard<std::mutex> lock(g_x.mutex);
    if (g_x.quit) {
      if (phase_ == Phase::kServing && !working_) compareTree(g_root, tree_);
      unwatchCommands();
      if (address_) gmNet().gmnUnregisterMsg(address_);
      drovak::testing::closeGame();
      to(Phase::kClosing);
      return;
    }
  }
  if (phase_ != Phase::kMenus && phase_ != Phase::kSession) loopback();
  if (phase_ != Phase::kServing && ++phaseFrames_ > kPhaseFrames) {
    std::fprintf(stderr, "gamerecv: stuck in phase %d\n", static_cast<int>(phase_));
    die("a set-up step did not end");
  }
  switch (phase_) {
    case Phase::kMenus: to(Phase::kSession); break;
    case Phase::kSession: session(); break;
    case Phase::kFound: found(); break;
    case Phase::kPlayers: players(); break;
    case Phase::kStart: start(); break;
    case Phase::kLoading:
      if (!drovak::testing::gameBusy()) to(Phase::kRacing);
      break;
    case Phase::kRacing: racing(); break;
    case Phase::kServing: serve(); break;
    case Phase::kClosing: break;
  }
}

void* gameThread(void*) {
  drovak::testing::GameRigOptions options;
  options.scratch = "gamerecv";
  options.renderer = drovak::testing::GameRenderer::kRecording;
  const drovak::testing::GameRun run = drovak::testing::runGame(options, [](inp8Script&) { g_harness.frame(); });
  std::lock_guard<std::mutex> lock(g_x.mutex);
  if (!g_x.ready && g_x.failure.empty())
    g_x.failure = "the game ended (" + std::to_string(run.rc) + ") before its race: see " + run.config;
  g_x.ended = true;
  g_x.changed.notify_all();
  return nullptr;
}

// The end of the process: the folders looked at, the game closed.
void endGame() {
  {
    std::lock_guard<std::mutex> lock(g_x.mutex);
    if (g_x.ended) return;
    g_x.quit = true;
    g_x.changed.notify_all();
  }
  pthread_join(g_thread, nullptr);
}

}  // namespace

// SDL keeps its error text in a buffer of each thread it did not make, out
// of the leak checker's sight while the thread runs: the game's thread here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = drovak::testing::fuzzScratchDir(kHost ? "gamerecv-host" : "gamerecv-client");
  if (g_root.empty()) die("no scratch folder");
  // Every folder the game writes lies below the scratch root.
  setenv("DROVAK_TEST_TMP", g_root.c_str(), 1);
  setenv("DROVAK_CONFIG_HOME", (g_root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_root + "/xdg-config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_root + "/xdg-data").c_str(), 1);
  setenv("HOME", (g_root + "/home").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("DROVAK_HEADLESS", "1", 0);
  _netSystemSetPeerFactory(drovak::testing::play8FakeFactory);
  // The game's thread gets a main thread's room.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t(64) << 20);
  if (pthread_create(&g_thread, &attr, gameThread, nullptr) != 0) die("no game thread");
  pthread_attr_destroy(&attr);
  std::unique_lock<std::mutex> lock(g_x.mutex);
  if (!g_x.changed.wait_for(lock, std::chrono::seconds(600), [] { return g_x.ready || g_x.ended; }))
    die("the race did not start within 600 s");
  if (!g_x.ready) die(g_x.failure.c_str());
  std::atexit(endGame);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_lock<std::mutex> lock(g_x.mutex);
  g_x.input.assign(data, data + size);
  g_x.pending = true;
  g_x.changed.notify_all();
  g_x.changed.wait(lock, [] { return !g_x.pending || g_x.ended; });
  if (g_x.ended) die("the game ended during an input");
  return 0;
}
