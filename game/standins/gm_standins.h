// Stand-ins of the modules not built yet that the modules above call by
// name: the network layer's message registration, host and
// session, the lobby's write-back. Each goes when its module lands.
// Depends on the message framework's addresses (through pointers).
// Errors: as each entry says; none fails loudly.
// Ownership: nothing is kept.
// Threads: main thread only.
#pragma once

#include <cstdint>

struct gmpADDRESS;

// ---- network ---------------------------------------------------------------
// A game net message id delivered to an address as a message (its param the
// received record, gmnRECV_REC of the game), and every registration of an
// address removed; 1/0.
int32_t gmnRegisterMsg(int32_t id, uint32_t message, gmpADDRESS* address);
int32_t gmnUnregisterMsg(gmpADDRESS* address);
// The record a registered message carries.
struct gmnRECV_REC {
  int32_t id;
  const uint8_t* payload;  // the bytes after the id, or null
  int32_t size;            // of the payload
  void* player;            // the sending player
  int32_t latency;         // ms
  uint32_t time;           // ms when it arrived
};
// Sends a game net message to a player (-1: every player); 1 when sent.
// Without a session nothing is sent (0).
int32_t gmnSend(int32_t player, int32_t id, const void* data, int32_t size, uint32_t flags);
// Whether a received record's sender (gmnRECV_REC::player) hosts the
// session: until the network layer lands there is no session and no host.
int32_t gmnPlayerIsHost(const void* player);
// Ends the active session; until the network layer lands there is none.
void gmnSessionEnd();

// ---- lobby -------------------------------------------------------------------
// The lobby's local player written back into the settings and the profile,
// and the host's session settings stored; until the lobby lands there is
// nothing to write.
struct gmPLAYER;
int32_t gmRaceNet_TermLocalPlayer(gmPLAYER* profile);
void gmRaceNet_SaveSettings();
