// Service providers and the "_SYN" latency probe of the network library:
// the providers the peer offers (TCP/IP; a serial one is kept when listed),
// the device address of the selected one, and a probe to every player of the
// active session every 10 s whose answer gives half the round trip.
// Depends on platform/play8, platform/win's clock and the framework's log
// and memory.
#include <cstdio>
#include <cstring>

#include "core/framework/vek.h"
#include "platform/win/winclock.h"
#include "services/net/net_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

constexpr uint32_t kProbeSendFlags = P8_SEND_NONSEQUENTIAL | P8_SEND_NOCOMPLETE;

void probeBytes(uint8_t out[NET_PROBE_SIZE], uint32_t flags, uint32_t timeMs) {
  lePut32(out, NET_PROBE_TAG);
  lePut32(out + 4, flags);
  lePut32(out + 8, timeMs);
}

}  // namespace

// ---- shared internals ------------------------------------------------------

const char* _netProvName(int32_t id) {
  if (id == NET_PROV_TCPIP) return "=TCP/IP=";
  if (id == NET_PROV_SERIAL) return "=Serial=";
  return "=UNSUPPORTED PROVIDER=";
}

int32_t _netProvInit(NetSystem& sys) {
  constexpr uint32_t kFirstBytes = 1024;
  uint32_t count = kFirstBytes / sizeof(p8ProviderInfo);
  sys.providerList = static_cast<p8ProviderInfo*>(vekMalloc(count * sizeof(p8ProviderInfo)));
  if (!sys.providerList) {
    vekLogPrintf(2, "    error: malloc(%d) failed", static_cast<int>(kFirstBytes));
    return 0;
  }
  p8Result r = sys.peer->EnumServiceProviders(sys.providerList, &count, 0);
  if (r == P8_ERR_BUFFERTOOSMALL) {
    const size_t bytes = size_t{count} * sizeof(p8ProviderInfo);
    auto* grown = count ? static_cast<p8ProviderInfo*>(vekRealloc(sys.providerList, bytes)) : nullptr;
    if (!grown) {
      vekLogPrintf(2, "    error: realloc(%d) failed", static_cast<int>(bytes));
      return 0;
    }
    sys.providerList = grown;
    if (sys.peer->EnumServiceProviders(sys.providerList, &count, 0) != P8_OK) {
      vekLogPrintf(2, "    error: second IDirectPlay8Peer_EnumServiceProviders() failed");
      return 0;
    }
  } else if (r != P8_OK) {
    vekLogPrintf(2, "    error: IDirectPlay8Peer_EnumServiceProviders() failed");
    return 0;
  }
  sys.providerCount = count;
  std::memset(sys.providers, 0, sizeof sys.providers);
  for (uint32_t i = 0; i < count; i++) {
    const p8ProviderInfo& info = sys.providerList[i];
    const int32_t id = info.guid == P8_SP_TCPIP    ? NET_PROV_TCPIP
                       : info.guid == P8_SP_SERIAL ? NET_PROV_SERIAL
                                                   : -1;
    if (id < 0 || sys.providers[id].supported) continue;
    netPROVIDER& p = sys.providers[id];
    p.caps = p8SPCaps{};
    p.caps.size = sizeof p.caps;
    if (sys.peer->GetSPCaps(info.guid, &p.caps, 0) != P8_OK) continue;
    p.supported = 1;
    p.id = id;
    p.entry = &info;
    char name[sizeof info.name + 1];
    std::memcpy(name, info.name, sizeof info.name);
    name[sizeof info.name] = 0;
    std::snprintf(p.name, sizeof p.name, "%s", name);
  }
  return 1;
}

void _netProvTerm(NetSystem& sys) {
  _netAddrRelease(sys, sys.deviceAddress);
  sys.deviceAddress = nullptr;
  sys.selected = -1;
  std::memset(sys.providers, 0, sizeof sys.providers);
  vekFree(sys.providerList);
  sys.providerList = nullptr;
  sys.providerCount = 0;
}

void _netPlayerSendProbe(NetSystem& sys, netPLAYER* player) {
  const uint32_t now = winTimeMs();
  uint8_t probe[NET_PROBE_SIZE];
  probeBytes(probe, NET_PROBE_REQUEST, now);
  p8Handle handle = 0;
  // A failed send is not reported: the player is probed again next period.
  if (sys.peer) sys.peer->SendTo(player->id, probe, sizeof probe, NET_PROBE_TIMEOUT_MS, &handle, kProbeSendFlags);
  player->lastProbeMs = now;
  player->probeOpen = 1;
}

// Only the answer to the player's last probe counts, once: an echoed time of
// the answerer's own choosing would make any latency it liked.
void _netApplyProbeAnswer(NetSystem& sys, const netRecProbe& rec) {
  if (!sys.active) return;
  for (netPLAYER& p : sys.active->players)
    if ((p.flags & NET_PLAYER_IN_USE) && p.id == rec.sender) {
      if (!p.probeOpen || rec.echoedMs != p.lastProbeMs) return;
      p.probeOpen = 0;
      const uint32_t half = (rec.receivedMs - rec.echoedMs) >> 1;
      p.latencyMs = half > uint32_t(NET_LATENCY_MAX_MS) ? NET_LATENCY_MAX_MS : static_cast<int32_t>(half);
      return;
    }
}

// On the peer's thread: the probe never reaches the game. The echo goes back
// on the sender's own connection, the same 12 bytes, so it cannot amplify.
int32_t _netProbeReceive(NetSystem& sys, const p8MsgReceive& msg) {
  if (msg.size != NET_PROBE_SIZE || !msg.data || leGet32(msg.data) != NET_PROBE_TAG) return 0;
  const uint32_t flags = leGet32(msg.data + 4);
  const uint32_t sent = leGet32(msg.data + 8);
  if (flags & NET_PROBE_ANSWER) {
    const netRecProbe rec = {msg.sender, NET_PROBE_TAG, flags, sent, winTimeMs()};
    _netPoolPushRecord(sys, NET_REC_PROBE_ANSWER, &rec, sizeof rec, nullptr, 0);
  } else if (flags & NET_PROBE_REQUEST) {
    uint8_t echo[NET_PROBE_SIZE];
    probeBytes(echo, NET_PROBE_ANSWER, sent);
    p8Handle handle = 0;
    if (sys.peer) sys.peer->SendTo(msg.sender, echo, sizeof echo, NET_PROBE_TIMEOUT_MS, &handle, kProbeSendFlags);
  }
  return 1;
}

// ---- public functions ------------------------------------------------------

int32_t netSuppProvGetList(int32_t* ids, int32_t max) {
  NetSystem& sys = netCurrent();
  int32_t n = 0;
  for (int32_t id = 0; id < 2 && n < max; id++)
    if (sys.providers[id].supported) {
      if (ids) ids[n] = id;
      n++;
    }
  return n;
}

int32_t netSuppProvSelect(int32_t id, const netSETUP_DATA* setup) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSuppProvSelect(%s, %p)", _netProvName(id), static_cast<const void*>(setup));
  if (id < 0 || id > 1 || !sys.providers[id].supported || !setup) {
    vekLogPrintf(2, "    error: _netSP[provId].fSupported == FALSE || pSetupData == NULL");
    return 0;
  }
  p8Address* address = _netAddrCreate(sys);
  if (!address) {
    vekLogPrintf(2, "    error: CoCreateInstance(CLSID_DirectPlay8Address) failed");
    return 0;
  }
  if (!_netAddrSetupData(sys, id, address, setup)) {
    vekLogPrintf(2, "    error: _netAddrSetupData(%s) failed", _netProvName(id));
    _netAddrRelease(sys, address);
    return 0;
  }
  _netAddrRelease(sys, sys.deviceAddress);
  sys.selected = id;
  sys.deviceAddress = address;
  sys.setup = *setup;
  vekLogPrintf(8, "<-- netSuppProvSelect()");
  return 1;
}

// The frame's sends (the last frame's and the probes) leave together.
void netSystemTick() {
  NetSystem& sys = netCurrent();
  _netShareNewFrame(sys);
  if (!sys.active) return;
  const uint32_t now = winTimeMs();
  for (netPLAYER& p : sys.active->players)
    if ((p.flags & NET_PLAYER_IN_USE) && now - p.lastProbeMs > NET_PROBE_PERIOD_MS) _netPlayerSendProbe(sys, &p);
  if (sys.peer && sys.peerInitialised) sys.peer->Flush();
}

int32_t netSystemSetSendPeriod(uint32_t ms) {
  NetSystem& sys = netCurrent();
  if (ms > P8_MAX_SEND_INTERVAL_MS) {
    vekLogPrintf(2, "    error: netSystemSetSendPeriod(%u): over %u ms", static_cast<unsigned>(ms),
                 static_cast<unsigned>(P8_MAX_SEND_INTERVAL_MS));
    return 0;
  }
  if (ms == sys.sendPeriodMs) return 1;
  sys.sendPeriodMs = ms;
  if (sys.peer && sys.peerInitialised && sys.peer->SetSendInterval(ms) != P8_OK)
    vekLogPrintf(2, "    error: the peer refused a send period of %u ms", static_cast<unsigned>(ms));
  return 1;
}
