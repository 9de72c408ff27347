// Feeds the network library's handler as the peer's thread would: received
// messages (probes or data, from players or strangers) and hosts' answers
// with any description, then dispatches and pops the events. A probe never
// reaches the game and a request is echoed to its sender alone; the game
// receives its messages whole, in order, none longer than the user data
// size; found sessions' names and data stay within their limits; at the end
// every kept buffer and every address has been given back.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "fuzz/netprobe/netprobe_steps.h"
#include "platform/win/winclock.h"
#include "services/net/net.h"
#include "services/net/net_testface.h"
#include "testing/play8fake.h"

namespace {

using drovak::testing::FakePlayerInfo;
using drovak::testing::Play8Fake;

// The library under test is started with these two limits. The steps go past both: a step carries
// up to 255 bytes against 64 of user data, and can queue more records than the pool length of 16.
constexpr netGUID kGuid = {{'N', 'E', 'T', 'P', 'R', 'O', 'B', 'E', 1, 2, 3, 4, 5, 6, 7, 8}};
constexpr int32_t kUserData = 64;
constexpr int32_t kPoolLen = 16;

// Nanoseconds, read by the library through fuzzClock; time moves only on tick steps, so a given
// input replays the same way.
std::atomic<uint64_t> g_nowNs{0};
uint64_t fuzzClock() { return g_nowNs.load(); }

// The top byte is cast before its shift because 0x80 or more moved up 24 bits would not fit a
// signed int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The state of one input: what the fake peer was made to deliver, against which the library's
// events are checked.
struct Run {
  Play8Fake* fake = nullptr;
  netSESSION* session = nullptr;
  // An entry stays null until drain() pops the matching creation event.
  std::map<p8Id, netPLAYER*> players;
  std::deque<std::vector<uint8_t>> expected;  // data messages the game may get, in order

  void drain() {
    uint32_t size = 0;
    while (netSystemDispatch(&size) == 0) {
      check(size == sizeof(netEvent));
      netEvent e{};
      check(_netPoolPopMsg(&e, sizeof e) == 1);
      check(e.type >= NET_EVENT_SESSION_INFO && e.type <= NET_EVENT_RECEIVE);
      if (e.type == NET_EVENT_PLAYER_CREATE) {
        auto* p = reinterpret_cast<netPLAYER*>(e.a);
        // The event is not matched by id: the first empty entry in id order takes the handle.
        for (auto& [id, known] : players)
          if (!known) {
            known = p;
            break;
          }
      } else if (e.type == NET_EVENT_RECEIVE) {
        check(e.session == session);
        const uint32_t n = netSessionGetRecieveDataSize(e.session);
        const auto* bytes = static_cast<const uint8_t*>(netSessionGetRecieveDataPointer(e.session));
        check(n > 0 && n <= static_cast<uint32_t>(kUserData) && bytes);
        // Dropped records skip messages; what arrives is the next that matches.
        while (!expected.empty() &&
               (expected.front().size() != n || std::memcmp(expected.front().data(), bytes, n) != 0))
          expected.pop_front();
        // An empty queue means the message was never sent, was altered, came twice or came out of
        // order. With A, B, C expected, getting C discards A and B, so a later B traps here.
        check(!expected.empty());
        expected.pop_front();
      } else if (e.type == NET_EVENT_SESSION_INFO && e.session != session) {
        const char* name = netSessionGetName(e.session);
        check(!name || std::strlen(name) <= 62);
        check(netSessionGetDataSize(e.session) <= static_cast<uint32_t>(kUserData));
      }
    }
    for (auto& [id, p] : players)
      if (p) check(netPlayerGetLatencyMS(p) >= 0);
  }

  void receive(uint8_t arg, const uint8_t* bytes, uint32_t length, p8Buffer buffer) {
    const p8Id sender = arg % 6;
    const std::vector<uint8_t> message(bytes, bytes + length);
    const size_t sendsBefore = fake->sends().size();
    const p8Result r = fake->deliverReceive(sender, message, buffer);
    // The length is tested first, so le32 never reads a message shorter than four bytes.
    const bool probe = length == NET_PROBE_SIZE && le32(bytes) == NET_PROBE_TAG;
    const std::vector<drovak::testing::FakeSend> sends = fake->sends();
    if (!probe) {
      // Whatever is not a probe must be kept as pending and cause no send, even when it is empty,
      // too long or from a stranger.
      check(r == P8_PENDING && sends.size() == sendsBefore);
      if (sender >= 1 && sender <= 4 && length > 0 && length <= static_cast<uint32_t>(kUserData))
        expected.push_back(message);
      return;
    }
    check(r == P8_OK);
    const uint32_t flags = le32(bytes + 4);
    // The answer flag wins: a probe with both flags set must get no echo.
    if ((flags & NET_PROBE_ANSWER) || !(flags & NET_PROBE_REQUEST)) {
      check(sends.size() == sendsBefore);
      return;
    }
    check(sends.size() == sendsBefore + 1);
    const drovak::testing::FakeSend& echo = sends.back();
    check(echo.target == sender && echo.bytes.size() == NET_PROBE_SIZE);
    check(le32(echo.bytes.data()) == NET_PROBE_TAG && le32(echo.bytes.data() + 4) == NET_PROBE_ANSWER);
    // The time word must come back unchanged.
    check(le32(echo.bytes.data() + 8) == le32(bytes + 8));
  }

  void hostFound(uint8_t arg, const uint8_t* bytes, uint32_t length) {
    p8AppDesc desc{};
    uint32_t at = 0;
    for (; at < 16 && at < length; at++) desc.instance.b[at] = bytes[at];
    // Gives 0 to 79 units, so names can exceed the 62 characters drain() allows; a byte of 200
    // gives 40.
    const uint32_t units = at < length ? bytes[at++] % 80 : 0;
    std::u16string name;
    for (uint32_t i = 0; i < units && at + 1 < length; i++, at += 2)
      name.push_back(static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8));
    // One arg sets the player limit and the latency, and an odd one withholds the name, whose
    // bytes are still consumed.
    desc.maxPlayers = arg;
    const std::vector<uint8_t> data(bytes + at, bytes + length);
    fake->deliverHostFound(desc, arg & 1 ? nullptr : &name, data, arg);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 13) return 0;
  // Done once per process, ahead of the first netSystemInit.
  static const bool ready = [] {
    _netSystemSetPeerFactory(drovak::testing::play8FakeFactory);
    winSetTimeSource(fuzzClock);
    return true;
  }();
  (void)ready;
  // The clock restarts at 100 s for each input, so nothing carries over from the previous one.
  g_nowNs = uint64_t{100000} * 1000000u;
  drovak::testing::resetPlay8Fakes();
  check(netSystemInit(&kGuid, kUserData, kPoolLen) == 1);
  netSETUP_DATA setup{};
  check(netSuppProvSelect(NET_PROV_TCPIP, &setup) == 1);
  Run run;
  run.fake = drovak::testing::play8FakeOf(_netSystemPeer());
  check(run.fake != nullptr);
  run.fake->players[1] = FakePlayerInfo{P8_PLAYER_LOCAL | P8_PLAYER_HOST, u"Host", true, {}};
  for (p8Id id = 2; id <= 4; id++) run.fake->players[id] = FakePlayerInfo{0, u"Guest", true, {1, 2, 3}};
  run.session = netSessionStart(6, "Fuzz", nullptr, 0);
  check(run.session != nullptr);
  for (p8Id id = 1; id <= 4; id++) {
    // The empty entries must exist before the drain below, which fills them from the creation
    // events.
    run.players[id] = nullptr;
    run.fake->deliverPlayer(P8_MSG_CREATE_PLAYER, id);
  }
  run.drain();
  check(netEnumSessionsBegin(0) == 1);

  p8Buffer buffer = 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t op = data[at] % netprobe::kOps;
    const uint8_t arg = data[at + 1];
    // A length beyond the input is cut to what remains: with 10 bytes in all, a first step
    // claiming 200 gets 7.
    const uint32_t length = data[at + 2] < size - at - 3 ? data[at + 2] : static_cast<uint32_t>(size - at - 3);
    const uint8_t* bytes = data + at + 3;
    at += 3 + length;
    switch (op) {
      case netprobe::kReceive: run.receive(arg, bytes, length, ++buffer); break;
      case netprobe::kHostFound: run.hostFound(arg, bytes, length); break;
      case netprobe::kDispatch: run.drain(); break;
      default:
        g_nowNs += uint64_t{arg} * 100 * 1000000u;
        netSystemTick();
        break;
    }
  }
  run.drain();
  netSystemTerm();
  // Checked only after shutdown, once the library has had its last chance to return buffers and
  // addresses.
  check(run.fake->kept() == 0);
  check(_netSystemAddressesHeld() == 0);
  return 0;
}
