// The game packet server 'GSRV': the table of at most 254 senders with their
// rates, the host's packet of items gathered over a frame and sent once at
// the frame's second tick, and a client's walk over a received packet that
// hands each item to the sender of its id. Ids are places in the table, so
// both sides log a checksum of their tables once they changed.
// Depends on the game network layer (gm_net.cpp), the message framework,
// the game mode and the race clock.
#include "game/net/gm_net_local.h"

#include <cmath>
#include <cstring>
#include <iterator>

// ---- types -----------------------------------------------------------------

namespace {

struct gmSERVER_REC {
  gmpADDRESS* address;
  uint32_t classId;  // the address's, kept for the log and the checksum
  int32_t number;
  float accumulator;  // seconds since the last item that counted
  float period;       // seconds between items, -1 for no limit
};

}  // namespace

struct GmServer {
  gmSERVER_REC senders[GM_SERVER_MAX_SENDERS] = {};
  int32_t count = 0;
  uint8_t packet[GM_SERVER_PACKET_SIZE] = {};
  int32_t used = 0;
  int32_t guaranteed = 0;        // the packet holds a guaranteed item
  gmpADDRESS* self = nullptr;    // while registered with the network layer
  int32_t checksumDue = 0;       // the table changed since its checksum was logged
  const void* sender = nullptr;  // the player of the packet being delivered
};

// ---- state -----------------------------------------------------------------

namespace {

GmServer* g_current = nullptr;  // null: the process's own

GmServer& server() {
  static GmServer own;
  return g_current ? *g_current : own;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kServerQuiet[] = {GMP_TIMER,  GMP_DRAW,      GMP_TIMER_CLASS, GMP_AFTER_CAMERA_CHANGE,
                                 GMP_RENDER, GM_FRAME_TICK3};

// ---- internal functions ----------------------------------------------------

float periodOf(int32_t sendsPerSecond) {
  return sendsPerSecond > 0 ? 1.0f / static_cast<float>(sendsPerSecond) : -1.0f;
}

gmSERVER_REC* find(GmServer& s, const gmpADDRESS* address) {
  if (!address) return nullptr;
  for (int32_t i = 0; i < s.count; ++i)
    if (s.senders[i].address == address) return &s.senders[i];
  return nullptr;
}

const char* idText(uint32_t classId, char out[5]) { return gmpID2Str(classId, out); }

void emptyPacket(GmServer& s) {
  s.used = 0;
  s.guaranteed = 0;
}

void logChecksum(GmServer& s, const char* side) {
  if (!s.checksumDue || s.count == 0) return;
  s.checksumDue = 0;
  vekLogPrintf(3, "gm_server (%s): sender table checksum %08X of %d senders", side,
               static_cast<unsigned>(gmServerTableChecksum()), static_cast<int>(s.count));
}

void flush(GmServer& s) {
  if (!gmIsNetHost()) return;
  logChecksum(s, "host");
  if (s.used == 0) return;
  if (s.guaranteed) {
    gmnSend(-1, GM_NET_ID_SERVER, s.packet, s.used, GM_SERVER_SEND_SURE);
  } else {
    const gmnSEND_REQ request{GMN_ALL_PLAYERS, GM_NET_ID_SERVER,    s.packet,
                              s.used,          GM_SERVER_SEND_FAST, GM_SERVER_TIMEOUT_MS};
    gmnSendEx(&request);
  }
  emptyPacket(s);
}

// One item of a received packet to the address that registered its id on
// this machine; an id no sender has ends the walk.
int32_t deliverItem(void* context, int32_t id, const gmSERVERITEM* item) {
  GmServer& s = *static_cast<GmServer*>(context);
  if (id >= s.count) {
    vekLogPrintf(5, "received packet is corrupted (unknown ID: %d)", static_cast<int>(id));
    return 0;
  }
  const gmSERVER_REC& rec = s.senders[id];
  char text[5];
  // Found again by name: a sender that ended without the map's end leaves
  // no stale address behind.
  gmpADDRESS* to = gmpFindAddress(rec.classId, rec.number);
  if (!to) {
    vekLogPrintf(5, "client packet: the sender %s-%d of ID %d is gone", idText(rec.classId, text),
                 static_cast<int>(rec.number), static_cast<int>(id));
    return 1;
  }
  // Receivers take items only from the session's host: each names its sender.
  gmSERVERITEM named = *item;
  named.player = s.sender;
  gmpSend(to, GM_SERVER_PACKET, &named, nullptr);
  vekLogPrintf(5, "client packet (time=%f): (for:%s-%d) (%d bytes)", static_cast<double>(gmRaceGetClock()),
               idText(rec.classId, text), static_cast<int>(rec.number), static_cast<int>(item->size));
  return 1;
}

void receive(GmServer& s, const gmnRECV_REC* rec) {
  if (!gmIsNetClient() || !rec || rec->size <= 0 || !rec->payload) return;
  logChecksum(s, "client");
  s.sender = rec->player;
  const int32_t end = gmServerWalkItems(rec->payload, rec->size, deliverItem, &s);
  s.sender = nullptr;
  if (end == GM_SERVER_WALK_SHORT || end == GM_SERVER_WALK_PAST)
    vekLogPrintf(5, "received packet is corrupted (an item runs past its %d bytes)", static_cast<int>(rec->size));
}

void init(GmServer& s, gmpADDRESS* self, int32_t* result) {
  *result = 1;
  if (!gmIsNetRace()) return;
  s.self = self;
  emptyPacket(s);
  *result = gmnRegisterMsg(GM_NET_ID_SERVER, GM_NET_SERVER_PACKET, self);
}

// Every mode empties the table: a table left by an earlier race would shift
// every id of the next.
void term(GmServer& s) {
  if (s.self) gmnUnregisterMsg(s.self);
  s.self = nullptr;
  emptyPacket(s);
  if (s.count) s.checksumDue = 1;
  s.count = 0;
}

}  // namespace

// ---- the packet's items ----------------------------------------------------

int32_t gmServerPackItem(uint8_t* packet, int32_t* used, int32_t id, const void* data, int32_t size) {
  if (!packet || !used || *used < 0 || id < 0 || id > 0xFF || size < 0 || size > GM_SERVER_ITEM_MAX ||
      (size && !data))
    return 0;
  if (*used + size + 2 >= GM_SERVER_PACKET_SIZE) return 0;
  packet[*used] = static_cast<uint8_t>(id);
  packet[*used + 1] = static_cast<uint8_t>(size);
  if (size) std::memmove(packet + *used + 2, data, static_cast<size_t>(size));
  *used += size + 2;
  return 1;
}

int32_t gmServerWalkItems(const uint8_t* payload, int32_t size, gmSERVERITEMCB item, void* context) {
  if (!payload || size <= 0 || !item) return GM_SERVER_WALK_END;
  int32_t at = 0;
  while (at < size) {
    if (size - at < 2) return GM_SERVER_WALK_SHORT;
    const int32_t id = payload[at];
    const int32_t n = payload[at + 1];
    if (n > size - at - 2) return GM_SERVER_WALK_PAST;
    const gmSERVERITEM record{n, payload + at + 2};
    if (!item(context, id, &record)) return GM_SERVER_WALK_STOPPED;
    at += n + 2;
  }
  return GM_SERVER_WALK_END;
}

// ---- 'GSRV' ----------------------------------------------------------------

int32_t gmServerProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  GmServer& s = server();
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(gmServerProc, kServerQuiet, static_cast<int32_t>(std::size(kServerQuiet)));
      return 1;
    case GMP_INIT: init(s, self, &result); return result;
    case GMP_TERM: term(s); return 1;
    case GM_FRAME_TICK2:
      flush(s);
      for (int32_t i = 0; i < s.count; ++i) s.senders[i].accumulator += gmpElapsedTime;
      return 1;
    case GM_NET_SERVER_PACKET: receive(s, GM_NET_SERVER_PACKET.read(param)); return 1;
    case GMP_DESTROY:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP:
    case GM_NET_RACE_START: return 1;
    default: return 0;
  }
}

int32_t gmServerRegister(gmpADDRESS* address, int32_t sendsPerSecond) {
  GmServer& s = server();
  char text[5];
  if (!address) return 0;
  if (!gmIsNetRace()) {
    vekLogPrintf(5, "gm_server registration of %s-%d outside a network race ignored",
                 idText(address->classId, text), static_cast<int>(address->number));
    return 0;
  }
  if (s.count >= GM_SERVER_MAX_SENDERS) {
    vekError("too many handlers is registered");
    return 0;
  }
  gmSERVER_REC& rec = s.senders[s.count];
  rec = gmSERVER_REC{address, address->classId, static_cast<int32_t>(address->number), 0.0f,
                     periodOf(sendsPerSecond)};
  vekLogPrintf(5, "gm_server registration: %s-%d -> ID=%d", idText(rec.classId, text),
               static_cast<int>(rec.number), static_cast<int>(s.count));
  ++s.count;
  s.checksumDue = 1;
  return 1;
}

int32_t gmServerSetNSends(gmpADDRESS* address, int32_t sendsPerSecond) {
  GmServer& s = server();
  char text[5];
  gmSERVER_REC* rec = find(s, address);
  if (!rec) {
    vekError("gmServerSetNSends(): call before registration addrID=%s, addrNmb=%d",
             address ? idText(address->classId, text) : "null", address ? static_cast<int>(address->number) : -1);
    return 0;
  }
  const float period = periodOf(sendsPerSecond);
  if (std::fabs(period - rec->period) >= 1e-6f) {
    rec->period = period;
    rec->accumulator = 0.0f;
    vekLogPrintf(5, "server change frequency (for:%s-%d) (%f)", idText(rec->classId, text),
                 static_cast<int>(rec->number), static_cast<double>(period));
  }
  return 1;
}

int32_t gmServerSend(gmpADDRESS* address, int32_t size, const void* data, int32_t guaranteed) {
  GmServer& s = server();
  char text[5];
  if (!gmIsNetHost()) return 0;
  if (size < 0 || size > GM_SERVER_ITEM_MAX || (size && !data)) {
    vekError("server packet of %d bytes refused (at most %d)", static_cast<int>(size),
             static_cast<int>(GM_SERVER_ITEM_MAX));
    return 0;
  }
  if (s.used + size + 2 >= GM_SERVER_PACKET_SIZE) {
    vekError("too many packets for sending");
    return 0;
  }
  gmSERVER_REC* rec = find(s, address);
  if (!rec) {
    vekError("try to send message before registration addrID=%s, addrNmb=%d",
             address ? idText(address->classId, text) : "null", address ? static_cast<int>(address->number) : -1);
    return 0;
  }
  if (rec->period > 0.0f && !guaranteed) {
    if (rec->accumulator < rec->period) return 0;
    while (rec->accumulator >= rec->period) rec->accumulator -= rec->period;
  }
  vekLogPrintf(5, "server packet (%4d): (from:%s-%d) (%d bytes) (%s)", static_cast<int>(gmpFrameCount),
               idText(rec->classId, text), static_cast<int>(rec->number), static_cast<int>(size),
               guaranteed ? "garanteed" : "nonseq");
  gmServerPackItem(s.packet, &s.used, static_cast<int32_t>(rec - s.senders), data, size);
  if (guaranteed) s.guaranteed = 1;
  return 1;
}

// FNV-1a over each sender's class id and number, little-endian, in order.
uint32_t gmServerTableChecksum() {
  const GmServer& s = server();
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 16777619u;
    }
  };
  for (int32_t i = 0; i < s.count; ++i) {
    mix(s.senders[i].classId);
    mix(static_cast<uint32_t>(s.senders[i].number));
  }
  return h;
}

// ---- test face -------------------------------------------------------------

GmServer* _gmServerStateNew() { return new GmServer; }

void _gmServerStateDelete(GmServer* state) {
  if (g_current == state) g_current = nullptr;
  delete state;
}

GmServer* _gmServerStateUse(GmServer* state) {
  GmServer* previous = g_current;
  g_current = state;
  return previous;
}

int32_t _gmServerSenderCount() { return server().count; }

const uint8_t* _gmServerPacket(int32_t* used) {
  if (used) *used = server().used;
  return server().packet;
}
