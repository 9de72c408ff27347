// Test face of the game's network layer and packet server: calls that only
// tests (tests/, testing/, bench/, fuzz/) make. Each machine of an
// in-process test keeps its own layer and server state, chosen with the
// network library's system (netSystemUse); a fuzz target turns the layer on
// without the library and feeds packets to its table. They are defined in
// the module's sources because they reach its state; product code never
// includes this file.
#pragma once

#include <cstdint>

#include "game/net/gm_net.h"

struct GmNet;
struct GmServer;

// A fresh state of the layer (of the server), deleted with its receive
// buffer; Use makes one current (null: the process's own) and answers the
// previous one.
GmNet* _gmnStateNew();
void _gmnStateDelete(GmNet* state);
GmNet* _gmnStateUse(GmNet* state);
GmServer* _gmServerStateNew();
void _gmServerStateDelete(GmServer* state);
GmServer* _gmServerStateUse(GmServer* state);

// The current layer on or off without the library (a table for fuzz targets).
void _gmnSetEnabled(int32_t on);
// A received packet parsed and delivered as the pump does, with the facts
// the pump takes from the event and the library.
void _gmnReceive(const uint8_t* bytes, uint32_t size, const void* player, int32_t latency, uint32_t timeMs,
                 int32_t fromHost);
// The registrations of the current layer.
int32_t _gmnTableCount();

// The current server: its senders, and the packet queued so far.
int32_t _gmServerSenderCount();
const uint8_t* _gmServerPacket(int32_t* used);
