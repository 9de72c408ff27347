// The game's network layer 'GNET' and its packet server 'GSRV'.
// 'GNET' 0 (start-up stage 56, priority 18) is the game's only door to the
// network library: it starts the library when it is created and ends it
// when it is destroyed, pumps it once a frame (GMP_TIMER_CLASS), turns each
// received game packet into a message to the addresses (or the classes)
// that registered its one-byte GM_NET id, wraps sends into packets, hosts,
// finds and joins sessions from the Network settings and hands every
// network event to the lobby's callback.
// 'GSRV' 0 (game event 11, priority 99) is the packet server of a network
// race: on the host (game mode 7) it gathers the items of registered senders,
// each sender held to its rate, into one packet of at most 999 bytes a frame
// sent as GM_NET id 4; on a client (mode 8) it hands each item of a received
// packet to the sender of its id (GM_SERVER_PACKET). Ids follow the order of
// registration, so host and clients must register the same senders in the
// same order; both log a checksum of their sender tables to catch a
// difference.
// Packets come from other machines: every length is checked, relayed
// framework messages are dropped, and ids 4 and 9 are taken from the
// session's host only (the sender is the player the library names from the
// connection).
// Depends on the network library (services/net), the message framework, the
// settings store and the game mode.
// Errors: calls answer 0 (see each); refused packets and sends are logged.
// Ownership: a received record lives for its delivery only; the layer owns
// its table, its receive buffer and the packet server's packet.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "services/net/net.h"

// The game's application GUID: only sessions of this game are found and
// joined.
constexpr netGUID GM_NET_APP_GUID = {
    {0xFF, 0x4E, 0x40, 0x64, 0x49, 0x9A, 0x9E, 0x8F, 0x01, 0xC2, 0x9C, 0xA6, 0x39, 0x97, 0xAE, 0x71}};

// ---- the GM_NET packet -----------------------------------------------------
// Byte 0 is the header: bits 0-1 the kind, bits 2-3 a relay's sub-kind, bits
// 4-7 the number n of bytes between the header and the payload. A game
// message (kind 0) has n = 1, the GM_NET id; so it goes out as 0x10, the id
// and the payload. Kind 1 (a relayed framework message) and kinds 2 and 3
// are not taken.

constexpr int32_t GMN_KIND_MESSAGE = 0;
constexpr int32_t GMN_KIND_RELAY = 1;
constexpr uint8_t GMN_HEADER_MESSAGE = 0x10;
constexpr int32_t GMN_SEND_BUFFER = 2048;                 // the bytes of the largest packet built
constexpr int32_t GMN_MAX_PAYLOAD = GMN_SEND_BUFFER - 2;  // a send's payload at most
constexpr int32_t GMN_TABLE_SIZE = 100;                   // registrations at most

struct gmnPACKET {
  int32_t kind;            // header bits 0-1
  int32_t subKind;         // header bits 2-3
  int32_t id;              // a game message's GM_NET id, else -1
  const uint8_t* payload;  // the bytes after the n, or null when none are left
  int32_t size;
};
// Takes a packet apart: 1 when it holds its header, n is no more than the
// bytes after it and a game message has its id; 0 otherwise (out cleared).
int32_t gmnParsePacket(const uint8_t* bytes, uint32_t size, gmnPACKET* out);
// A game message's packet in out: its length (payload + 2), or 0 when the id
// is not a byte, the size is negative, the payload is missing or the packet
// does not fit room.
int32_t gmnEncodeMessage(int32_t id, const void* payload, int32_t size, uint8_t* out, int32_t room);
// 1 for the ids only the session's host sends (the packet server's packets
// and the timed start).
int32_t gmnIsHostOnlyId(int32_t id);

// ---- 'GNET' ---------------------------------------------------------------

int32_t gmnNetProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The settings: NET_Init (0 turns the layer off) and the Network section
// (curProviderId, serverName, maxPlayersNum, sessionName, portNum).
int32_t gmnRegisterDefaults();
// What 'GNET''s creation and destruction run: 1, or 0 when the library did
// not start (it is ended again); with NET_Init 0 the layer stays off and the
// answer is 1.
int32_t gmnInit();
void gmnTerm();
// The frame's pump: the library's probes, then each waiting event (a
// received game message delivered first, then the event callback).
void gmnUpdate();
// 1 while the layer is on (NET_Init not 0 and the library started).
int32_t gmnIsEnabled();

// The network table's entries (game/gm_nettable.h). While the layer is off
// each answers 0 or does nothing.
int32_t gmnIsSessionActive();
// An id 0..255 delivered as message to the address; a null address
// registers the class procedures of every class (key 0). 1, or 0 when off,
// the id is not a byte or the table is full.
int32_t gmnRegisterMsg(int32_t id, uint32_t message, gmpADDRESS* address);
// Every registration of the address removed; null: those of key 0.
int32_t gmnUnregisterMsg(gmpADDRESS* address);
int32_t gmnRegisterClassMsg(int32_t id, uint32_t message, uint32_t classKey);
int32_t gmnUnregisterClassMsg(uint32_t classKey);
// 1 when the packet was handed to the library, also when the library
// refused it (logged); 0 when off, no registration has the id, or the
// payload passes GMN_MAX_PAYLOAD.
int32_t gmnSendEx(const gmnSEND_REQ* request);
// gmnSendEx to every player (player -1; another value names no player and is
// refused) with the library's time-out.
int32_t gmnSend(int32_t player, int32_t id, const void* data, int32_t size, uint32_t flags);
int32_t gmnPlayerIsHost(const void* player);
void gmnSessionEnd();
int32_t gmnSetEventCallback(gmnEVENTCB callback);
// Hosting uses the settings: the provider with the port, maxPlayersNum
// brought into 2..6, sessionName cut to 127 characters.
int32_t gmnHostSession(const void* data, int32_t size);
int32_t gmnFindSessions();
void gmnFindSessionsCancel();
int32_t gmnConnect(netSESSION* found);
void gmnConnectCancel();
// The provider of curProviderId with a host name (null or empty: none) and a
// port (0: the provider's); 0 for an unknown provider or a port outside 0..65535.
int32_t gmnSelectProvider(const char* hostName, int32_t port);

// ---- 'GSRV' ---------------------------------------------------------------

constexpr int32_t GM_SERVER_MAX_SENDERS = 254;
constexpr int32_t GM_SERVER_PACKET_SIZE = 1000;  // a packet holds at most 999 bytes of items
constexpr int32_t GM_SERVER_ITEM_MAX = 255;      // bytes of an item's data
constexpr uint32_t GM_SERVER_SEND_SURE = NET_SEND_GUARANTEED | NET_SEND_NOLOOPBACK;
constexpr uint32_t GM_SERVER_SEND_FAST = NET_SEND_NONSEQUENTIAL | NET_SEND_NOLOOPBACK;
constexpr uint32_t GM_SERVER_TIMEOUT_MS = 2000;  // of a packet without a guaranteed item

int32_t gmServerProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// A sender appended with its rate (sends per second; 0 or less: no limit):
// its id is its place. 1, or 0 outside a network race (game modes 7 and 8)
// or when the table is full.
int32_t gmServerRegister(gmpADDRESS* address, int32_t sendsPerSecond);
// A sender's rate changed (its time restarts when it differs); 0 for an
// address not registered.
int32_t gmServerSetNSends(gmpADDRESS* address, int32_t sendsPerSecond);
// An item queued on the host (game mode 7): 1, or 0 when it was dropped (the
// size outside 0..255, the packet full, the address not registered, or the
// sender's rate not yet due for an unguaranteed item).
int32_t gmServerSend(gmpADDRESS* address, int32_t size, const void* data, int32_t guaranteed);
// The checksum of the sender table in registration order (class id and
// number of each), as host and client log it.
uint32_t gmServerTableChecksum();

// The packet's items: [id, n, n bytes]. Appends one when the packet then
// holds less than GM_SERVER_PACKET_SIZE bytes: 1, or 0 (nothing written) for
// an id or size out of byte range or a packet without room.
int32_t gmServerPackItem(uint8_t* packet, int32_t* used, int32_t id, const void* data, int32_t size);
// How a walk over a received packet ended.
constexpr int32_t GM_SERVER_WALK_END = 0;      // every byte taken
constexpr int32_t GM_SERVER_WALK_SHORT = 1;    // an item without both header bytes
constexpr int32_t GM_SERVER_WALK_PAST = 2;     // an item's data past the payload
constexpr int32_t GM_SERVER_WALK_STOPPED = 3;  // the callback refused an item
// Called for each whole item in order; 0 stops the walk.
using gmSERVERITEMCB = int32_t (*)(void* context, int32_t id, const gmSERVERITEM* item);
int32_t gmServerWalkItems(const uint8_t* payload, int32_t size, gmSERVERITEMCB item, void* context);
