// libFuzzer target of the GM_NET packet: each input is a flag byte (bit 0:
// the sender hosts the session) and a packet as another machine sent it.
// The parser's payload lies inside the packet and after its header; the
// layer's table (ids 4, 5 twice, 9, a class registration of 5) delivers only
// game messages, three times for id 5 (also when a receiver moves its
// entries to the table's end while the packet is delivered: it is then
// reached twice and the class not at all), once for ids 4 and 9 from the
// host only, with the parsed payload. Every delivered byte is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "game/gm_messages.h"
#include "game/net/gm_net.h"
#include "game/net/gm_net_testface.h"
#include "testing/framework.h"

namespace {

constexpr uint32_t kClass = 'FZGN';
gmpADDRESS* g_a = nullptr;
gmpADDRESS* g_b = nullptr;

// What the current packet is, and what its deliveries were.
const uint8_t* g_begin = nullptr;
const uint8_t* g_end = nullptr;
gmnPACKET g_packet{};
int32_t g_deliveries = 0;
uint32_t g_sum = 0;

void check(const gmnRECV_REC* r) {
  if (!r || r->id != g_packet.id || r->size != g_packet.size || r->payload != g_packet.payload) std::abort();
  if ((r->payload == nullptr) != (r->size == 0) || r->size < 0) std::abort();
  if (r->payload && (r->payload < g_begin + 2 || r->payload + r->size != g_end)) std::abort();
  for (int32_t i = 0; i < r->size; ++i) g_sum += r->payload[i];
  ++g_deliveries;
}

int32_t addressProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (message != GMR_NET_CHAT) return 1;
  const gmnRECV_REC* r = GMR_NET_CHAT.read(param);
  check(r);
  // The first address moves its entries behind the others on a marked
  // payload of id 5 (the table's count stays).
  if (self == g_a && r->id == 5 && r->size > 0 && r->payload[0] == 0xEE) {
    gmnUnregisterMsg(g_a);
    gmnRegisterMsg(GM_NET_ID_SERVER, GMR_NET_CHAT, g_a);
    gmnRegisterMsg(5, GMR_NET_CHAT, g_a);
  }
  return 1;
}

int32_t classProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (!self && message == GMR_NET_CHAT) check(GMR_NET_CHAT.read(param));
  return 1;
}

// The table afresh for each input, so that a reorder does not carry over.
void buildTable() {
  gmnUnregisterMsg(g_a);
  gmnUnregisterMsg(g_b);
  gmnUnregisterClassMsg(kClass);
  gmnRegisterMsg(GM_NET_ID_SERVER, GMR_NET_CHAT, g_a);
  gmnRegisterMsg(5, GMR_NET_CHAT, g_a);
  gmnRegisterMsg(5, GMR_NET_CHAT, g_b);
  gmnRegisterMsg(static_cast<int32_t>(GM_NET_ID_START), GMR_NET_CHAT, g_b);
  gmnRegisterClassMsg(5, GMR_NET_CHAT, kClass);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  if (!drovak::testing::startFuzzing({.title = "GM_NET fuzz", .parts = Parts::kFramework | Parts::kMessages}))
    return 1;
  _gmnSetEnabled(1);
  gmpRegisterClass(kClass, "FuzzNet", classProc, 50);
  g_a = gmpCreateAddress('FZNA', 0, GMPA_SYSTEM, addressProc, 0, 50);
  g_b = gmpCreateAddress('FZNA', 1, GMPA_SYSTEM, addressProc, 0, 50);
  return g_a && g_b ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool fromHost = data[0] & 1;
  const size_t n = size - 1;
  // An exact heap copy, so that any read past the packet is caught.
  auto* copy = static_cast<uint8_t*>(vekMalloc(n ? n : 1));
  if (n) std::memcpy(copy, data + 1, n);
  g_begin = copy;
  g_end = copy + n;
  const int32_t parsed = gmnParsePacket(n ? copy : nullptr, static_cast<uint32_t>(n), &g_packet);
  if (parsed) {
    if (g_packet.size < 0 || static_cast<size_t>(g_packet.size) > n - 1) std::abort();
    if (g_packet.payload && g_packet.payload + g_packet.size != g_end) std::abort();
    if (g_packet.kind == GMN_KIND_MESSAGE && (g_packet.id != copy[1] || g_packet.payload == copy + 1))
      std::abort();
  }
  buildTable();
  g_deliveries = 0;
  _gmnReceive(n ? copy : nullptr, static_cast<uint32_t>(n), copy, 0, 0, fromHost ? 1 : 0);
  int32_t expected = 0;
  if (parsed && g_packet.kind == GMN_KIND_MESSAGE) {
    if (g_packet.id == 5) expected = 3;
    if ((g_packet.id == GM_NET_ID_SERVER || g_packet.id == static_cast<int32_t>(GM_NET_ID_START)) && fromHost)
      expected = 1;
  }
  if (g_deliveries != expected || _gmnTableCount() != 5) std::abort();
  vekFree(copy);
  return 0;
}
