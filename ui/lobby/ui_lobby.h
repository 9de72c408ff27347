// The lobby of a network race: the session settings the host chooses and the
// list of players with their choices and flags, on every machine; the two
// tagged data blocks that carry them (the session's application data and
// each player's data), the network callback that turns session and player
// events into messages 1000-1006, timed sends to every player, and the start
// protocol that gives every machine the same race address numbers and starts
// the race on all of them. The lobby screen drives it: it forwards the lobby
// net messages it registered (gmRaceNet_RegisterLobbyMsgs) and the host's
// start, and does what the answer says.
// Depends on the network library (data blocks, sessions, players' data and
// latency), the game's network table (sends, the host check, the event
// callback), the user settings store, the player profiles and the race
// choice and scene loading of the game manager.
// Errors: calls answer 0, -1 or null (see each) and change nothing; blocks
// and messages from other machines are checked whole before anything is
// taken, and a refused one is logged (level 2) and changes nothing.
// Ownership: the lobby owns its state and both blocks (made by
// gmRaceNet_CreateDataBlocks, freed by gmRaceNet_FreeDataBlocks); records
// handed out are copies or live until the next lobby call.
// Threads: main thread only; the callback runs from the game's network
// layer's pump on the main thread.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "game/level/gm_level.h"
#include "services/net/net.h"

struct gmPLAYER;

// ---- limits and values -----------------------------------------------------

constexpr int32_t GM_RACENET_MAX_PLAYERS = 6;
constexpr int32_t GM_RACENET_MIN_PLAYERS = 2;
constexpr int32_t GM_RACENET_NAME_SIZE = 16;   // the NAME item and the record's name
constexpr int32_t GM_RACENET_NAME_CHARS = 10;  // characters kept of a lobby name
constexpr int32_t GM_RACENET_PROFILE_NAME_CHARS = 15;
constexpr uint32_t GM_RACENET_BLOCK_SIZE = 512;                 // capacity of each data block
constexpr int32_t GM_RACENET_CAR_TYPES = 3;                     // car types 0..2
constexpr int32_t GM_RACENET_LEVEL_MAX = 3;                     // upgrade levels and skins 0..3
constexpr int32_t GM_RACENET_COLOURS = 10;                      // colour indices 0..9
constexpr int32_t GM_RACENET_TRACKS = 10;                       // tracks 0..9
constexpr int32_t GM_RACENET_LAPS_MAX = 7;                      // lap counts 0..7
constexpr int32_t GM_RACENET_BPS_MAX = GM_NET_BPS_LEVELS - 1;   // bandwidth levels 0..4
constexpr int32_t GM_RACENET_TIMED_ID_MAX = GM_NET_HIGHEST_ID;  // timed messages go by any net id
constexpr const char* GM_RACENET_ENTRY = "NetEntry";

// gmRaceNet_PLAYER::state
constexpr int32_t GM_RACENET_LOCAL = 1;
constexpr int32_t GM_RACENET_REMOTE = 2;
// gmRaceNet_PLAYER::flags; a remote block carries only the first three.
constexpr int32_t GM_RACENET_READY = 0x1;
constexpr int32_t GM_RACENET_SYNCED = 0x2;
constexpr int32_t GM_RACENET_LOCKED = 0x4;
constexpr int32_t GM_RACENET_KICKED = 0x10000;  // the lobby screen marks a player it removed
constexpr int32_t GM_RACENET_LOST = 0x20000;    // the record of a player whose connection was lost

// Upgrade kinds of gmRaceNet_SetLocalUpgrade and gmRaceNet_GetPlayerUpgrade.
constexpr int32_t GM_RACENET_BOOST = 0;
constexpr int32_t GM_RACENET_RESONATOR = 1;
constexpr int32_t GM_RACENET_TIRES = 2;
constexpr int32_t GM_RACENET_SKIN = 3;

// The lobby's game net messages (GM_NET_ID_JOIN, _SETA, _LOCK, _UNLOCK of
// game/gm_messages.h): SETA's body and kinds, the timed body, send flags.
constexpr int32_t GM_RACENET_SETA_SIZE = 8;
constexpr int32_t GM_RACENET_ADDR_SELF = 1;                     // host to player i: your number is n
constexpr int32_t GM_RACENET_ADDR_ENEMY = 2;                    // a player to all: my number is n
constexpr int32_t GM_RACENET_TIMED_SIZE = 8;                    // {delay ms, value}
constexpr uint32_t GM_RACENET_SEND_SURE = NET_SEND_GUARANTEED;  // 8
constexpr uint32_t GM_RACENET_SEND_FAST = NET_SEND_GUARANTEED | NET_SEND_NONSEQUENTIAL;  // 24

// ---- messages --------------------------------------------------------------
// Broadcast by the callback (flags 0), all in game/gm_messages.h: a listed
// session's data (GMR_NET_SESSION_FOUND), the active session's data
// (GMR_NET_SESSION_DATA), the connect result (GMR_NET_CONNECTED), the
// session ended (GMR_NET_SESSION, a pointer to the reason), a player joined
// (GMR_NET_PLAYER_JOINED), left (GMR_NET_PLAYER_LEFT, a copy of its record)
// or changed its data (GMR_NET_PLAYER_CHANGED). The screen gets the lobby
// net messages as GMR_NET_LOBBY and broadcasts GMR_NET_LOCK, GMR_NET_UNLOCK.

// ---- records ---------------------------------------------------------------

// A session data block as read: which items it held (GM_RACENET_ITEM_* bits)
// and their values; items it did not hold stay 0.
constexpr int32_t GM_RACENET_ITEM_NLAP = 0x1;
constexpr int32_t GM_RACENET_ITEM_TRID = 0x2;
constexpr int32_t GM_RACENET_ITEM_CAR1 = 0x4;   // CAR1..3 = 0x4 << type
constexpr int32_t GM_RACENET_ITEM_DET1 = 0x20;  // DET1..3 = 0x20 << type
constexpr int32_t GM_RACENET_ITEM_WAIT = 0x100;
constexpr int32_t GM_RACENET_ITEM_BPSL = 0x200;
constexpr int32_t GM_RACENET_ITEM_MLAG = 0x400;
constexpr int32_t GM_RACENET_SESSION_ITEMS = 0x7FF;  // every item
struct gmRaceNet_SESSIONBLOCK {
  int32_t present;
  int32_t nLaps;
  int32_t mapCode;
  int32_t carEnabled[GM_RACENET_CAR_TYPES];
  int32_t carMaxUpgrade[GM_RACENET_CAR_TYPES];
  int32_t raceStarted;
  int32_t bpsLevel;
  int32_t maxLag;
};
// A player data block as read, likewise.
constexpr int32_t GM_RACENET_ITEM_CAR = 0x1;
constexpr int32_t GM_RACENET_ITEM_COLR = 0x2;
constexpr int32_t GM_RACENET_ITEM_BST = 0x4;
constexpr int32_t GM_RACENET_ITEM_RES = 0x8;
constexpr int32_t GM_RACENET_ITEM_TYRE = 0x10;
constexpr int32_t GM_RACENET_ITEM_SKIN = 0x20;
constexpr int32_t GM_RACENET_ITEM_RDY = 0x40;
constexpr int32_t GM_RACENET_ITEM_NAME = 0x80;
constexpr int32_t GM_RACENET_PLAYER_ITEMS = 0xFF;
struct gmRaceNet_PLAYERBLOCK {
  int32_t present;
  int32_t car;
  int32_t colour;
  int32_t boost;
  int32_t resonator;
  int32_t tires;
  int32_t skin;
  int32_t flags;  // ready, synchronised and locked bits only
  char name[GM_RACENET_NAME_SIZE];
};

// What the lobby screen does after a protocol call.
enum gmRaceNet_ACTION : int32_t {
  GM_RACENET_WAIT = 0,          // nothing (waiting for more messages or players)
  GM_RACENET_DO_LOCK = 1,       // broadcast GMR_NET_LOCK: lock the input, set the local locked flag
  GM_RACENET_DO_UNLOCK = 2,     // broadcast GMR_NET_UNLOCK: clear the local locked flag, unlock the input
  GM_RACENET_DO_START = 3,      // every number known: fade out, then start (gmRaceNet_StartRace)
  GM_RACENET_REFUSED = 4,       // a message refused (logged); the reason for the screen's log
  GM_RACENET_LOCKS_ASKED = 5,   // host: lock sent to all, waiting for every locked flag
  GM_RACENET_ONE_PLAYER = 6,    // host: a start with one player (the screen's notice)
  GM_RACENET_NOT_ALLOWED = 7,   // host: a player not ready or outside the car rules (notice)
  GM_RACENET_NUMBERS_SENT = 8,  // host: numbers sent; the action button no longer focusable
};
struct gmRaceNet_ANSWER {
  int32_t action;    // gmRaceNet_ACTION
  char reason[128];  // why it was refused; empty otherwise
};

// ---- life cycle ------------------------------------------------------------

// Two blocks of 512 bytes, the event callback installed, the state cleared
// (the race address's GMP_INIT_APP): 1, or 0 when a block could not be made.
int32_t gmRaceNet_CreateDataBlocks();
// The callback removed, both blocks freed, the state cleared (GMP_TERM_APP).
void gmRaceNet_FreeDataBlocks();

// ---- settings --------------------------------------------------------------

// Every key but the local choices (maxPlayersNum brought into 2..6); clears
// waitSync and raceStarted.
void gmRaceNet_ReadSettings();
// maxPlayersNum, the six car rules, nLaps and mapCode (not maxLag nor bpsLevel).
void gmRaceNet_WriteSettings();
void gmRaceNet_SaveSettings();  // the same
// The local player's car, boost, resonator, tires and skin into Multiplayer
// (when the list holds the local player); the profile is not touched.
void gmRaceNet_WriteLocalSettings(gmPLAYER* profile);

// ---- the local player --------------------------------------------------------

// Player count 1, player 0 local with the Multiplayer choices and the
// profile's network name and colour, ready when this machine hosts (game
// mode 7, to be set before), published; every address number -1. 0 for a
// null profile.
int32_t gmRaceNet_InitLocalPlayer(gmPLAYER* profile);
// The local choices written back, the name and colour copied into the
// profile (a lobby name cut from the profile's longer one leaves that),
// player count 0. 0 for a null profile (the list still emptied).
int32_t gmRaceNet_TermLocalPlayer(gmPLAYER* profile);
void gmRaceNet_ResetPlayerList();  // player count 1
// This machine leaves the session, from wherever it does (the lobby's back,
// the race's menu, the finish screen, a session lost mid-race): the local
// player undone into the current profile, the host's session settings
// stored, the session ended. The caller then takes its screens away.
void gmRaceNet_LeaveSession();
// The player block rebuilt from player 0 and set as the local player's data.
int32_t gmRaceNet_PublishLocalPlayer();

// Setters of the local player, each republishing its block; values out of
// range are refused (0) and change nothing.
int32_t gmRaceNet_SetLocalCar(int32_t type);
int32_t gmRaceNet_SetLocalUpgrade(int32_t kind, int32_t level);  // another kind only republishes
int32_t gmRaceNet_SetLocalUpgrades(int32_t boost, int32_t resonator, int32_t tires, int32_t skin);
// At most 10 characters kept; the profile's network name gets at most 15
// and the profile is saved.
int32_t gmRaceNet_SetLocalName(const char* text);
int32_t gmRaceNet_SetLocalColour(int32_t colour);  // also the profile's, saved
void gmRaceNet_SetLocalReady(int32_t on);
void gmRaceNet_SetLocalSynced(int32_t on);
void gmRaceNet_SetLocalLocked();  // the host also republishes the session
void gmRaceNet_ClearLocalLocked();

// ---- the session -------------------------------------------------------------

// The session block filled from the state (the create screen hosts with
// it: netDataBlockGetBuffer); null without blocks.
const NetDataBlock* gmRaceNet_BuildSessionBlock();
// Built and set as the active session's data; 0 without a session.
int32_t gmRaceNet_PublishSession();
// Host setters, each republishing the session; out of range: 0.
int32_t gmRaceNet_SetMapCode(int32_t track);  // 0..9
int32_t gmRaceNet_SetNLaps(int32_t laps);     // 0..7
int32_t gmRaceNet_SetCarRule(int32_t type, int32_t enabled, int32_t maxUpgrade);
int32_t gmRaceNet_SetCarRules(const int32_t enabled[3], const int32_t maxUpgrade[3]);
void gmRaceNet_SetRaceStarted(int32_t on);
void gmRaceNet_SetWaitSync(int32_t on);  // not published

// ---- queries -------------------------------------------------------------------

int32_t gmRaceNet_GetMapCode();
int32_t gmRaceNet_GetNLaps();
int32_t gmRaceNet_GetBpsLevel();
int32_t gmRaceNet_GetMaxLag();
// The most players the list takes: the host's setting (2..6), a client's
// session's maximum (2..6).
int32_t gmRaceNet_GetMaxPlayers();
int32_t gmRaceNet_GetRaceStarted();
int32_t gmRaceNet_GetWaitSync();
int32_t gmRaceNet_GetNumPlayers();
int32_t gmRaceNet_IsCarEnabled(int32_t type);      // 0 out of range
int32_t gmRaceNet_GetCarMaxUpgrade(int32_t type);  // -1 out of range
// Player n of the list: 1 and a copy, or 0 and a cleared record.
int32_t gmRaceNet_GetPlayer(int32_t n, gmRaceNet_PLAYER* out);
gmRaceNet_PLAYER* gmRaceNet_GetPlayerPtr(int32_t n);            // null out of range
const char* gmRaceNet_GetPlayerName(int32_t n);                 // null out of range
int32_t gmRaceNet_GetPlayerCar(int32_t n);                      // -1 out of range
int32_t gmRaceNet_GetPlayerColour(int32_t n);                   // -1 out of range
int32_t gmRaceNet_GetPlayerUpgrade(int32_t n, int32_t kind);    // -1 out of range or another kind
int32_t gmRaceNet_GetPlayerAddrNum(int32_t n);                  // -1 out of range or unknown
int32_t gmRaceNet_SetPlayerAddrNum(int32_t n, int32_t number);  // 0 out of range
void* gmRaceNet_GetPlayerHandle(int32_t n);                     // null out of range
int32_t gmRaceNet_IsPlayerReady(int32_t n);
int32_t gmRaceNet_IsPlayerSynced(int32_t n);
int32_t gmRaceNet_IsPlayerLocked(int32_t n);
int32_t gmRaceNet_FindPlayerInListById(const void* player);  // index or -1

// ---- checks ----------------------------------------------------------------------

// The player's car type enabled and its maximum upgrade at least the boost,
// resonator and tires levels (the skin is free); 0 for null.
int32_t gmRaceNet_CheckPlayerCar(const gmRaceNet_PLAYER* player);
// 0 unless 2..6 players; all: every player ready and passing the car check;
// otherwise the local player's car alone.
int32_t gmRaceNet_CheckCars(int32_t all);
// A client clears its ready and synchronised flags (published); the host
// clears raceStarted (published), waitSync and its synchronised flag. On
// both the start protocol begins afresh: its waits cleared, every address
// number -1 (a lock from the host does the same).
void gmRaceNet_ResetFlags();

// ---- timed messages ----------------------------------------------------------------

// Every listed player gets {base + L - its latency, value} (L the highest
// latency) with flags 24. 1 when every send went, 1 for an empty list; 0
// for ids above 18 (nothing sent) or when any send failed (every player is
// still tried).
int32_t gmRaceNet_SendTimedToAll(uint32_t id, int32_t baseMs);
int32_t gmRaceNet_SendTimedToAllEx(uint32_t id, int32_t baseMs, int32_t value);

// ---- the network callback ------------------------------------------------------------

// Installed by gmRaceNet_CreateDataBlocks as the network layer's event
// callback; network events become messages 1000-1006.
void gmRaceNet_SystemCallback(uint32_t type, netSESSION* session, intptr_t a, intptr_t b);

// ---- the start protocol ------------------------------------------------------------------

// The lobby net messages (JOIN, SETA, lock, unlock) delivered to the screen
// as GMR_NET_LOBBY: 1, or 0 when one could not be registered (none stays).
// The screen removes them with gmnUnregisterMsg.
int32_t gmRaceNet_RegisterLobbyMsgs(gmpADDRESS* screen);
// A received lobby net message (GMR_NET_LOBBY's record), checked: JOIN,
// SETA kind 1, lock and unlock only from the session's host; SETA kind 2
// sets only its sender's number, which must lie in 0..count-1 and be no
// other player's; bodies of their exact sizes. out says what the screen does.
void gmRaceNet_OnLobbyMessage(const gmnRECV_REC* message, gmRaceNet_ANSWER* out);
// The host's start button: lock sent to every player, itself included, and
// the wait for every locked flag begun (GM_RACENET_LOCKS_ASKED); refused on
// a client.
void gmRaceNet_HostStart(gmRaceNet_ANSWER* out);
// The host's check each frame (the screen's GMP_TIMER): GM_RACENET_WAIT
// until every listed player is locked, then once: one player
// (GM_RACENET_ONE_PLAYER), not all ready or allowed (GM_RACENET_NOT_ALLOWED),
// or SETA {1, i} sent to each player i (GM_RACENET_NUMBERS_SENT); in every
// case unlock sent to all.
void gmRaceNet_HostPoll(gmRaceNet_ANSWER* out);
// Whether the host waits for the locks (the screen's lock-wait flag).
int32_t gmRaceNet_IsWaitingLocks();
// The host no longer waits for locks (a client's car became forbidden).
void gmRaceNet_CancelLockWait();
// The race started on this machine: the host sets raceStarted (published);
// the current track, laps and car from the lobby; the screens closed, the
// race input applied, the menu music stopped and the track's map loaded at
// "NetEntry". 1, or 0 outside a network game mode or when the map did not load.
int32_t gmRaceNet_StartRace();

// ---- block readers ---------------------------------------------------------------------

// A session or player data block's bytes read and checked: each item of its
// exact length (4; NAME 16, terminated within its first 11 bytes), car
// 0..2, levels and skin 0..3, colour 0..9, TRID 0..9, NLAP 0..7, BPSL 0..4,
// enables and WAIT 0..1, MLAG not negative. 1 and out filled, or 0 with out
// cleared and why in reason (when given, 128 bytes) for a block refused whole.
int32_t gmRaceNet_ReadSessionBlock(const void* bytes, uint32_t size, gmRaceNet_SESSIONBLOCK* out, char* reason);
int32_t gmRaceNet_ReadPlayerBlock(const void* bytes, uint32_t size, gmRaceNet_PLAYERBLOCK* out, char* reason);
// The blocks written (every item, in the order above, values as given) into
// a block of the network library (emptied first): 1, or 0 when one did not fit.
int32_t gmRaceNet_WriteSessionBlock(NetDataBlock* block, const gmRaceNet_SESSIONBLOCK* values);
int32_t gmRaceNet_WritePlayerBlock(NetDataBlock* block, const gmRaceNet_PLAYER* record);

// ---- the network table ---------------------------------------------------------------

// The lobby's entries put into the game's network table (the interface's
// installer calls it at start-up): 1, or 0 when the table refused them.
int32_t gmRaceNet_Install();
