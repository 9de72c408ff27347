// The recording fake of the network layer's, the packet server's and the
// lobby's network table entries.
// Depends on the game's network table and the message framework.
#include "testing/gnetfake.h"

#include "game/gm_messages.h"

namespace drovak::testing {

namespace {

// Takes the place of the game's network table. The table's entries are lambdas without captures,
// so they reach their state through this pointer to the installed fake: they append calls to its
// lists and counters, and answer from fields a test can set, such as hostAnswer. With no fake
// installed they record nothing, and those with a result answer 0. The deliver methods run the
// other way, sending messages to the game's addresses; deliverMessage reaches just those that
// registered through the table.
GnetFake* g_fake = nullptr;

}  // namespace

// Replaces the whole player list: index 0 is client, index 1 is other. The host handle gets no
// entry of its own, so the player count is 2.
void GnetFake::SeatHostAndTwoPlayers(const void* hostHandle, void* client, void* other) {
  host = hostHandle;
  bpsLevel = 2;
  gmRaceNet_PLAYER a{};
  a.player = client;
  a.addrNum = 2;
  gmRaceNet_PLAYER b{};
  b.player = other;
  b.addrNum = 3;
  players = {a, b};
}

bool GnetFake::install() {
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmnIsSessionActive = [] { return g_fake ? 1 : 0; };
  // Duplicates are kept: an address registered twice for one id gets that message twice.
  t.gmnRegisterMsg = [](int32_t id, uint32_t message, gmpADDRESS* address) {
    if (!g_fake || !address) return 0;
    g_fake->netMessages.push_back({id, message, address});
    return 1;
  };
  // Drops every registration of the address, whatever its id, and answers 1 even when there was
  // none.
  t.gmnUnregisterMsg = [](gmpADDRESS* address) {
    if (!g_fake || !address) return 0;
    std::erase_if(g_fake->netMessages, [address](const Registration& r) { return r.address == address; });
    return 1;
  };
  // The bytes are copied, so the caller's buffer may go after the call. Size 0 with null data is
  // valid and records an empty payload.
  t.gmnSend = [](int32_t player, int32_t id, const void* data, int32_t size, uint32_t flags) {
    if (!g_fake || size < 0 || (size > 0 && !data)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    g_fake->sent.push_back({player, id, std::vector<uint8_t>(bytes, bytes + size), flags});
    return 1;
  };
  // A null player is never the host, even while host itself is null.
  t.gmnPlayerIsHost = [](const void* player) { return g_fake && player && player == g_fake->host ? 1 : 0; };
  t.gmServerRegister = [](gmpADDRESS* address, int32_t rate) {
    if (!g_fake || !address) return 0;
    g_fake->registered.push_back({address, rate});
    return 1;
  };
  t.gmServerSetNSends = [](gmpADDRESS* address, int32_t rate) -> int32_t {
    if (!g_fake || !address) return 0;
    g_fake->rateChanges.push_back({address, rate});
    return 1;
  };
  t.gmServerSend = [](gmpADDRESS* address, int32_t size, const void* data, int32_t guaranteed) {
    // An item of 255 bytes is recorded; one of 256 is refused with 0 and leaves no trace.
    if (!g_fake || !address || size < 0 || size > 255 || (size > 0 && !data)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    g_fake->items.push_back({address, std::vector<uint8_t>(bytes, bytes + size), guaranteed});
    return 1;
  };
  t.gmRaceNet_GetBpsLevel = [] { return g_fake ? g_fake->bpsLevel : 0; };
  t.gmRaceNet_GetNumPlayers = [] { return g_fake ? static_cast<int32_t>(g_fake->players.size()) : 0; };
  t.gmRaceNet_GetPlayer = [](int32_t n, gmRaceNet_PLAYER* out) {
    // The record is cleared before the range check, so a failed lookup leaves a blank one: with
    // two players, n = 2 answers 0.
    if (!out) return 0;
    *out = gmRaceNet_PLAYER{};
    if (!g_fake || n < 0 || n >= static_cast<int32_t>(g_fake->players.size())) return 0;
    *out = g_fake->players[static_cast<size_t>(n)];
    return 1;
  };
  t.gmnHostSession = [](const void* data, int32_t size) {
    if (!g_fake || size < 0 || (size > 0 && !data)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The attempt is recorded whatever hostAnswer says, so refused hostings show up too.
    g_fake->hosted.emplace_back(bytes, bytes + size);
    return g_fake->hostAnswer;
  };
  t.gmnFindSessions = [] {
    if (!g_fake) return 0;
    ++g_fake->finds;
    return g_fake->findAnswer;
  };
  t.gmnFindSessionsCancel = [] {
    if (g_fake) ++g_fake->findCancels;
  };
  t.gmnConnect = [](netSESSION* found) {
    if (!g_fake) return 0;
    g_fake->connects.push_back(found);
    return g_fake->connectAnswer;
  };
  t.gmnConnectCancel = [] {
    if (g_fake) ++g_fake->connectCancels;
  };
  t.gmRaceNet_SendTimedToAll = [](uint32_t id, int32_t baseMs) {
    if (!g_fake) return 0;
    g_fake->timed.push_back({id, baseMs});
    return 1;
  };
  // Answers the running count, 1 on the first call and 2 on the second.
  t.gmRaceNet_TermLocalPlayer = [](gmPLAYER*) { return g_fake ? ++g_fake->termLocals : 0; };
  t.gmRaceNet_SaveSettings = [] {
    if (g_fake) ++g_fake->savedSettings;
  };
  t.gmnSessionEnd = [] {
    if (g_fake) ++g_fake->sessionEnds;
  };
  // Set before the table goes in, so an entry called during the installation already finds its
  // fake; undone when the table is refused.
  g_fake = this;
  installed_ = gmInstallNet(&t) == 1;
  if (!installed_) g_fake = nullptr;
  return installed_;
}

void GnetFake::uninstall() {
  // A fake that is not installed must not take out the table or clear the pointer of another that
  // is.
  if (!installed_) return;
  gmInstallNet(nullptr);
  installed_ = false;
  g_fake = nullptr;
}

int32_t GnetFake::deliverItem(gmpADDRESS* to, const std::vector<uint8_t>& data, const void* from) {
  // The item lies on the stack and points into data, so a receiver has to copy whatever it keeps.
  const gmSERVERITEM item{static_cast<int32_t>(data.size()), data.data(), from};
  return to ? gmpSend(to, GM_SERVER_PACKET, &item, nullptr) : 0;
}

// Answers how many registrations matched, not what the receivers returned: with ids 5, 7, 5
// registered, delivering 5 gives 2.
int32_t GnetFake::deliverMessage(int32_t id, const std::vector<uint8_t>& payload, const void* from) {
  gmnRECV_REC rec{id,
                  payload.empty() ? nullptr : payload.data(),
                  static_cast<int32_t>(payload.size()),
                  const_cast<void*>(from),
                  0,
                  0};
  int32_t count = 0;
  // Iterates over a copy, since a receiver may register or unregister while handling the message,
  // which would invalidate the loop. An address removed by an earlier receiver still gets this
  // delivery.
  const std::vector<Registration> registrations = netMessages;
  for (const Registration& r : registrations) {
    if (r.id != id) continue;
    gmpSend(r.address, r.message, reinterpret_cast<vekPtrInt>(&rec), nullptr);
    ++count;
  }
  return count;
}

std::vector<GnetFake::Item> GnetFake::itemsOf(const gmpADDRESS* address) const {
  std::vector<Item> out;
  for (const Item& i : items)
    if (i.address == address) out.push_back(i);
  return out;
}

}  // namespace drovak::testing
