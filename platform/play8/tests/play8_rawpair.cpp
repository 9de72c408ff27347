// The bare-ENet baseline (see play8_rawpair.h): two hosts in one thread,
// serviced in turn until each step is done or its bound passes.
#include "platform/play8/tests/play8_rawpair.h"

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

// Bounds each pumpUntil call separately, so connecting and delivery each get the full five
// seconds.
constexpr int kBoundMs = 5000;
constexpr double kIpUdpHeader = 28.0;

// The condition is tested before the clock, so one already met succeeds without servicing. A
// received packet is destroyed right after `take` returns, so `take` must not keep its data.
bool pumpUntil(ENetHost* a, ENetHost* b, const std::function<bool(const ENetEvent&)>& take,
               const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    for (ENetHost* h : {a, b}) {
      ENetEvent ev;
      // Waits 1 ms at most, since the other host needs this same thread to answer.
      while (enet_host_service(h, &ev, 1) > 0) {
        take(ev);
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      }
    }
  }
  return true;
}

}  // namespace

double p8RawPairWireBytes(uint32_t size, int count) {
  if (enet_initialize() != 0 || count <= 0) return -1.0;
  ENetAddress any{};
  any.host = ENET_HOST_ANY;
  any.port = 0;
  ENetHost* server = enet_host_create(&any, 1, 2, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
  double result = -1.0;
  ENetAddress bound{};
  if (server && client && enet_socket_get_address(server->socket, &bound) == 0) {
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = bound.port;
    ENetPeer* peer = enet_host_connect(client, &to, 2, 0);
    int connects = 0;
    int received = 0;
    auto take = [&](const ENetEvent& ev) {
      connects += ev.type == ENET_EVENT_TYPE_CONNECT;
      received += ev.type == ENET_EVENT_TYPE_RECEIVE;
      return true;
    };
    // Two connects, because each end raises its own event.
    if (peer && pumpUntil(server, client, take, [&] { return connects >= 2; })) {
      // Taken after the handshake, which thus stays out of the cost.
      const uint32_t bytes0 = client->totalSentData;
      const uint32_t packets0 = client->totalSentPackets;
      std::vector<uint8_t> message(size, 0x5A);
      for (int i = 0; i < count; i++) {
        enet_peer_send(peer, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_UNSEQUENCED));
        // Without a flush per message, ENet could pack several into one datagram.
        enet_host_flush(client);
      }
      // Read before pumping again, so later pings are not counted. The unsigned difference
      // survives a counter wrap.
      const double bytes = client->totalSentData - bytes0;
      const double packets = client->totalSentPackets - packets0;
      // Unsequenced messages are not resent, so one loss leaves -1. For 10 messages, 1200 bytes in
      // 10 datagrams give (1200 + 280) / 10 = 148.
      if (pumpUntil(server, client, take, [&] { return received >= count; }))
        result = (bytes + kIpUdpHeader * packets) / count;
    }
  }
  if (client) enet_host_destroy(client);
  if (server) enet_host_destroy(server);
  return result;
}
