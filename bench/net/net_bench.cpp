// Wire bytes of the peer layer: a session of 4 peers on 127.0.0.1 (a host
// and three clients), each case sending a batch of 37-byte messages with the
// game's state flags (NONSEQUENTIAL | NOLOOPBACK: unreliable, one datagram a
// message) to one player or to all, from the host (direct) or from a client
// (relayed by the host). Counters: the bytes every peer put on the wire for
// one message (ENet's counters plus 28 a datagram for the IP and UDP
// headers), and the baseline measured in the same run: the same message
// between two bare ENet hosts. Direct to one costs the baseline plus the
// session's 10-byte data header; relayed to one, twice that.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/play8/play8.h"
#include "platform/play8/tests/play8_rawpair.h"

namespace {

constexpr uint32_t kSize = 37;
constexpr uint32_t kFlags = P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK | P8_SEND_NOCOMPLETE;
constexpr int kBatch = 200;
constexpr int kBoundMs = 10000;
constexpr p8Guid kApp = {{0xBE, 0x9C, 0x11, 0x4E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

struct Member {
  p8Peer* peer = nullptr;
  std::atomic<p8Id> self{0};
  std::atomic<int> received{0};
  std::atomic<int> connected{0};
  std::atomic<int> players{0};
  static p8Result handler(void* context, uint32_t msgId, void* msg) {
    Member* m = static_cast<Member*>(context);
    if (msgId == P8_MSG_RECEIVE) m->received++;
    if (msgId == P8_MSG_CONNECT_COMPLETE && static_cast<p8MsgConnectComplete*>(msg)->result == P8_OK)
      m->connected++;
    if (msgId == P8_MSG_CREATE_PLAYER) {
      const p8Id id = static_cast<p8MsgPlayer*>(msg)->id;
      alignas(8) uint8_t buf[sizeof(p8PlayerInfo) + 2 * P8_MAX_NAME + P8_MAX_USER_DATA];
      uint32_t size = sizeof buf;
      p8PlayerInfo* info = reinterpret_cast<p8PlayerInfo*>(buf);
      if (m->peer->GetPeerInfo(id, info, &size, 0) == P8_OK && (info->playerFlags & P8_PLAYER_LOCAL)) m->self = id;
      m->players++;
    }
    return P8_OK;
  }
};

bool waitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A host and three clients, all joined.
class Session {
 public:
  Session() {
    p8PeerOptions o;
    o.ephemeralPort = true;
    for (auto& m : members_) {
      m = std::make_unique<Member>();
      p8CreatePeer(&o, &m->peer);
      m->peer->Initialize(m.get(), &Member::handler, 0);
    }
    p8AppDesc desc{};
    desc.size = sizeof desc;
    desc.application = kApp;
    desc.maxPlayers = 4;
    desc.sessionName = u"bench";
    if (members_[0]->peer->Host(desc, nullptr, 0, 0) != P8_OK) return;
    alignas(8) uint8_t buf[sizeof(p8AppDesc) + 2 * P8_MAX_NAME + P8_MAX_USER_DATA];
    uint32_t size = sizeof buf;
    p8AppDesc* got = reinterpret_cast<p8AppDesc*>(buf);
    if (members_[0]->peer->GetApplicationDesc(got, &size, 0) != P8_OK) return;
    desc.instance = got->instance;
    p8Address* host = nullptr;
    p8CreateAddress(&host);
    host->SetSP(P8_SP_TCPIP);
    host->AddComponent(P8_KEY_HOSTNAME, "127.0.0.1", 10, P8_DATATYPE_STRING_ANSI);
    const uint32_t port = members_[0]->peer->GetLocalPort();
    host->AddComponent(P8_KEY_PORT, &port, 4, P8_DATATYPE_DWORD);
    for (size_t i = 1; i < 4; i++) {
      p8Handle h;
      members_[i]->peer->Connect(desc, host, nullptr, &h, 0);
      if (!waitUntil([&] { return members_[i]->connected.load() == 1; })) break;
    }
    host->Release();
    ready_ = waitUntil([&] {
      for (auto& m : members_)
        if (m->players.load() < 4 || !m->self.load()) return false;
      return true;
    });
  }
  ~Session() {
    for (auto& m : members_) m->peer->Release();
  }
  bool ready() const { return ready_; }
  Member& at(size_t i) { return *members_[i]; }
  // Every peer's wire bytes so far.
  double wireBytes() {
    double total = 0;
    for (auto& m : members_) {
      p8Stats s{};
      m->peer->GetStats(&s);
      total += static_cast<double>(s.bytesSent) + 28.0 * static_cast<double>(s.datagramsSent);
    }
    return total;
  }
  int receivedTotal() {
    int n = 0;
    for (auto& m : members_) n += m->received.load();
    return n;
  }

 private:
  std::unique_ptr<Member> members_[4];
  bool ready_ = false;
};

// from: 0 the host, 1 a client; to: another member's index, or -1 for all.
void sendCase(benchmark::State& state, int from, int to) {
  const double baseline = p8RawPairWireBytes(kSize, kBatch);
  Session s;
  if (!s.ready() || baseline < 0) {
    state.SkipWithError("the session or the baseline pair did not come up on 127.0.0.1");
    return;
  }
  const p8Id target = to < 0 ? P8_ID_ALL_PLAYERS : s.at(to).self.load();
  const int receivers = to < 0 ? 3 : 1;
  std::vector<uint8_t> message(kSize, 0x42);
  double bytes = 0;
  int64_t messages = 0;
  int lost = 0;
  for (auto _ : state) {
    const double before = s.wireBytes();
    const int got = s.receivedTotal();
    for (int i = 0; i < kBatch; i++) s.at(from).peer->SendTo(target, message.data(), kSize, 0, nullptr, kFlags);
    if (!waitUntil([&] { return s.receivedTotal() >= got + kBatch * receivers; })) lost++;
    bytes += s.wireBytes() - before;
    messages += kBatch;
  }
  state.counters["wire_bytes_per_message"] = bytes / static_cast<double>(messages);
  state.counters["baseline_bare_enet"] = baseline;
  state.counters["batches_short"] = lost;  // unreliable on loopback: expected 0
}

void BM_DirectToOne(benchmark::State& state) { sendCase(state, 0, 1); }
void BM_DirectToAll(benchmark::State& state) { sendCase(state, 0, -1); }
void BM_RelayedToOne(benchmark::State& state) { sendCase(state, 1, 2); }
void BM_RelayedToAll(benchmark::State& state) { sendCase(state, 1, -1); }

}  // namespace

BENCHMARK(BM_DirectToOne)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectToAll)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelayedToOne)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelayedToAll)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
