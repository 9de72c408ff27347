// The network table: every call the game, the cars, the race and the
// interface make into the network game, in one versioned table the program
// fills at start-up. Its entries are the game network layer 'GNET', the game
// packet server 'GSRV', the lobby, the cars' network synchronisation and the
// replication of world objects. The network layer and the packet server are
// the game's own (game/net/) and fill their entries from the start; the
// lobby (the interface's, ui/lobby/), the cars and the replication (the race's
// world's) are calls up that fill their own entries, and without them the
// game's own answers list nobody, send and receive no car and replicate no
// object.
// Depends on the message framework's address (through pointers) and the
// vector record; the other records are only pointed at.
// Errors: an entry reports as its module does; installing a table of
// another version is refused (0) and logged.
// Ownership: an installed table is copied; nothing is owned.
// Threads: install on the main thread before the start-up; calls from the
// main thread.
#pragma once

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"

#include <cstdint>

struct carCAR_DATA;
struct gmPLAYER;
struct gmRaceNet_PLAYER;
struct netSESSION;
struct scnINSTANCE;

// ---- types -----------------------------------------------------------------

// What a registered game net message carries (the parameter of the message
// it is delivered as), valid only during that call.
struct gmnRECV_REC {
  int32_t id;
  const uint8_t* payload;  // the bytes after the id, or null
  int32_t size;            // of the payload
  void* player;            // the sending player
  int32_t latency;         // ms
  uint32_t time;           // ms when it arrived
};

// The session's bandwidth levels 0..4 (the host's choice in the lobby): a
// level from anywhere is brought to them here, once, the nearest outside.
constexpr int32_t GM_NET_BPS_LEVELS = 5;
constexpr int32_t gmNetBpsClamp(int32_t level) {
  return level < 0 ? 0 : level >= GM_NET_BPS_LEVELS ? GM_NET_BPS_LEVELS - 1 : level;
}

// A game net message to send: to one player (a received record's player)
// or to GMN_ALL_PLAYERS, with the network library's send flags
// (NET_SEND_*) and a time-out in ms (0: the library's).
struct gmnSEND_REQ {
  const void* player;
  int32_t id;
  const void* data;
  int32_t size;
  uint32_t flags;
  uint32_t timeoutMs;
};
inline const void* const GMN_ALL_PLAYERS = reinterpret_cast<const void*>(static_cast<intptr_t>(-1));

// What the lobby hears of the network: every event the library hands the
// game (netEventType), after its game net message was delivered.
using gmnEVENTCB = void (*)(uint32_t type, netSESSION* session, intptr_t a, intptr_t b);

// A replicated world object's network state and its class's encoder, decoder
// and playback steps (the world's own records), and how its snapshots are
// sent and kept: the game passes the description from netAnimGetDesc to
// netAnimInit unread.
struct netANIMSTATE;
struct netANIMCODEC;
struct netANIMDESC {
  int32_t sendRate;      // snapshots a second
  int32_t itemSize;      // a kept snapshot: its header and decoded state
  int32_t receivedSize;  // a received one: its header and payload
  int32_t depth;         // playback this many snapshots behind the newest
  float offset;          // and this many seconds
  const netANIMCODEC* codec;
};

// ---- the table -------------------------------------------------------------

constexpr uint32_t GM_NET_VERSION = 3;

// Every entry once, in the table's order: X(result, name, parameters,
// default), as the tables of calls up (gm_tables.h), in groups by the module
// that fills them, each module walking its own group. The list makes the
// table's fields, its installer's takes and the defaults' fill (the game's
// group: the function of each entry's name; the lobby's, the cars' and the
// world's: the game's own answers without them, gm_nettable.cpp), and lets a
// test walk the entries.
// clang-format off
#define GM_NET_ENTRIES(X) \
  GM_NET_GAME_ENTRIES(X) GM_NET_LOBBY_ENTRIES(X) GM_NET_CAR_ENTRIES(X) GM_NET_WORLD_ENTRIES(X)

#define GM_NET_GAME_ENTRIES(X)                                                                                    \
  /* The game network layer: whether a session runs; a game net id delivered to an address as a message           \
     (its param the gmnRECV_REC), and every registration of an address removed (null: the class's), 1/0;          \
     a game net message sent to every player (-1; gmnSendEx names one), 1 when sent; whether a received           \
     record's sender (gmnRECV_REC::player) hosts the session; the session ended. */                               \
  X(int32_t, gmnIsSessionActive, (), gmnIsSessionActive)                                                          \
  X(int32_t, gmnRegisterMsg, (int32_t id, uint32_t message, gmpADDRESS* address), gmnRegisterMsg)                 \
  X(int32_t, gmnUnregisterMsg, (gmpADDRESS* address), gmnUnregisterMsg)                                           \
  X(int32_t, gmnSend, (int32_t player, int32_t id, const void* data, int32_t size, uint32_t flags), gmnSend)      \
  X(int32_t, gmnPlayerIsHost, (const void* player), gmnPlayerIsHost)                                              \
  X(void, gmnSessionEnd, (), gmnSessionEnd)                                                                       \
  /* A send with its player and time-out; a game net id delivered to the class procedures of every class          \
     under a key, and the key's registrations removed; the event callback (null: none); a session hosted          \
     from the Network settings with its data, sessions looked for and the look cancelled, a found session         \
     joined and the join cancelled. 1/0 each. */                                                                  \
  X(int32_t, gmnSendEx, (const gmnSEND_REQ* request), gmnSendEx)                                                  \
  X(int32_t, gmnRegisterClassMsg, (int32_t id, uint32_t message, uint32_t classKey), gmnRegisterClassMsg)         \
  X(int32_t, gmnUnregisterClassMsg, (uint32_t classKey), gmnUnregisterClassMsg)                                   \
  X(int32_t, gmnSetEventCallback, (gmnEVENTCB callback), gmnSetEventCallback)                                     \
  X(int32_t, gmnHostSession, (const void* data, int32_t size), gmnHostSession)                                    \
  X(int32_t, gmnFindSessions, (), gmnFindSessions)                                                                \
  X(void, gmnFindSessionsCancel, (), gmnFindSessionsCancel)                                                       \
  X(int32_t, gmnConnect, (netSESSION* found), gmnConnect)                                                         \
  X(void, gmnConnectCancel, (), gmnConnectCancel)                                                                 \
  /* The packet server: an address registered as a sender of its packet at a rate (sends per second), its         \
     rate changed, and an item of at most 255 bytes queued (guaranteed or not) on the host, 1 when queued. */     \
  X(int32_t, gmServerRegister, (gmpADDRESS* address, int32_t sendsPerSecond), gmServerRegister)                   \
  X(int32_t, gmServerSetNSends, (gmpADDRESS* address, int32_t sendsPerSecond), gmServerSetNSends)                 \
  X(int32_t, gmServerSend, (gmpADDRESS* address, int32_t size, const void* data, int32_t guaranteed), gmServerSend)

#define GM_NET_LOBBY_ENTRIES(X)                                                                                   \
  /* The lobby: its data blocks, the host's wait for every player's sync, the players (1 and a copy of            \
     player n, or 0 and a cleared record), the timed message sent to every player (1 when sent), the              \
     session's bandwidth level 0..4, the session's track 0..9 (the host's choice, which the clients follow)       \
     and the host's change of it (1 when set); the local player written back into the settings and the            \
     profile, and the host's session settings stored. */                                                          \
  X(int32_t, gmRaceNet_CreateDataBlocks, (), noLobbyBlocks)                                                       \
  X(void, gmRaceNet_FreeDataBlocks, (), noLobby)                                                                  \
  X(int32_t, gmRaceNet_GetWaitSync, (), noLobbyValue)                                                             \
  X(void, gmRaceNet_SetWaitSync, (int32_t wait), noLobbySet)                                                      \
  X(int32_t, gmRaceNet_GetNumPlayers, (), noLobbyValue)                                                           \
  X(int32_t, gmRaceNet_GetPlayer, (int32_t n, gmRaceNet_PLAYER* out), noLobbyPlayer)                              \
  X(int32_t, gmRaceNet_IsPlayerSynced, (int32_t player), notInLobby)                                              \
  X(void, gmRaceNet_SetLocalSynced, (int32_t synced), noLobbySet)                                                 \
  X(int32_t, gmRaceNet_SendTimedToAll, (uint32_t message, int32_t baseDelayMs), noLobbyTimed)                     \
  X(int32_t, gmRaceNet_GetBpsLevel, (), noLobbyValue)                                                             \
  X(int32_t, gmRaceNet_GetMapCode, (), noLobbyValue)                                                              \
  X(int32_t, gmRaceNet_SetMapCode, (int32_t track), notInLobby)                                                   \
  X(int32_t, gmRaceNet_TermLocalPlayer, (gmPLAYER* profile), noLobbyTerm)                                         \
  X(void, gmRaceNet_SaveSettings, (), noLobby)

#define GM_NET_CAR_ENTRIES(X)                                                                                     \
  /* The cars' synchronisation: a car's messages registered and removed, the race address number of a             \
     lobby record that left (-1: none), the race address number of a received car message's sender (-1:           \
     none), a car's received state, impulse and best lap; its best lap, a contact's impulse (other: the           \
     object that pushed, or null) and its state sent; a network car's step and the ageing of its recent           \
     contacts; the cars' state sends a second at a bandwidth level 0..4 (0 without the cars). */                  \
  X(void, carNetRegister, (carCAR_DATA* car), noCar)                                                              \
  X(void, carNetUnregister, (carCAR_DATA* car), noCar)                                                            \
  X(int32_t, carNetPlayerAddress, (const gmRaceNet_PLAYER* lobbyRecord), noCarOfRecord)                           \
  X(int32_t, carNetSenderId, (const gmnRECV_REC* message), noCarOfSender)                                         \
  X(void, carNetReceiveState, (carCAR_DATA* car, const gmnRECV_REC* message), noCarMessage)                       \
  X(void, carNetReceiveImpulse, (carCAR_DATA* car, const gmnRECV_REC* message), noCarMessage)                     \
  X(void, carNetReceiveSync, (carCAR_DATA* car, const gmnRECV_REC* message), noCarMessage)                        \
  X(void, carNetSendBestLap, (carCAR_DATA* car), noCar)                                                           \
  X(void, carNetSendImpulse, (scnINSTANCE* other, carCAR_DATA* car, const r3dV* linear, const r3dV* angular),     \
    noCarImpulse)                                                                                                 \
  X(void, carNetSendState, (carCAR_DATA* car, float dt), noCarStep)                                               \
  X(void, carNetRemoteStep, (carCAR_DATA* car, float dt), noCarStep)                                              \
  X(void, carNetAgePartners, (carCAR_DATA* car, float dt), noCarStep)                                             \
  X(int32_t, carNetStateRate, (int32_t level), noCarRate)

#define GM_NET_WORLD_ENTRIES(X)                                                                                   \
  /* The replication of world objects, run by the game's post-processor: the object's state (null: not            \
     replicated), its send description, the state's set-up, whether it runs, and a message seen. */               \
  X(netANIMSTATE*, netAnimGetState, (scnINSTANCE* object), noAnimState)                                           \
  X(void, netAnimGetDesc, (scnINSTANCE* object, netANIMDESC* out), noAnimDesc)                                    \
  X(int32_t, netAnimInit, (scnINSTANCE* object, netANIMSTATE* state, const netANIMDESC* desc), noAnimInit)        \
  X(int32_t, netAnimIsActive, (const netANIMSTATE* state), noAnimActive)                                          \
  X(int32_t, netAnimProc, (uint32_t message, intptr_t param, scnINSTANCE* object, netANIMSTATE* state), noAnimProc)
// clang-format on

#define GM_NET_FIELD(result, name, parameters, standIn) result(*name) parameters;
struct gmNETSERVICES {
  uint32_t version;  // GM_NET_VERSION
  GM_NET_ENTRIES(GM_NET_FIELD)
};
#undef GM_NET_FIELD

// ---- public functions ------------------------------------------------------

// Puts each non-null entry over the current one (so each network module puts
// in its own); null puts the game's own functions and answers back. 1, or 0 for a table of another
// version, which changes nothing.
int32_t gmInstallNet(const gmNETSERVICES* services);
// The table in use; every entry set.
const gmNETSERVICES& gmNet();
// The session's bandwidth level, 0..4.
inline int32_t gmNetBpsLevel() { return gmNetBpsClamp(gmNet().gmRaceNet_GetBpsLevel()); }
