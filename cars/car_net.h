// The cars' network synchronisation: in a network race (game modes 7 and 8)
// the local player's car sends its state at the session's bandwidth level's
// rate, each network car (kind 4) moves along the states its player sent, a
// little behind that player's clock, and contact impulses and best laps
// reach the car's owner. Every received message is checked: its size, its
// floats, its sender (a car's state and best lap come only from the car's
// player, an impulse naming a car as the one that pushed only from that car's
// player) and a state's time (within reach of the newest one).
// Depends on the car's record and physics, the game's network table (gmNet:
// the game network layer, the lobby) and the race services (race bytes,
// best laps).
// Errors: a message for another car is left to it; a refused one (its size,
// a float, its sender, its time) changes nothing and is logged at level 5.
// Ownership: everything lives in the car's network block.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_netcodec.h"
#include "cars/car_record.h"

struct gmRaceNet_PLAYER;
struct gmnRECV_REC;
struct scnINSTANCE;

// ---- timing ----------------------------------------------------------------------

constexpr int32_t CAR_NET_LEVELS = 5;  // bandwidth levels 0..4 (GM_NET_BPS_LEVELS)
// How far a received state's time may run ahead of the newest one's beyond
// the local time between their arrivals (s), and how far behind it a time
// must lie to be taken as the sender's clock starting again.
constexpr float CAR_NET_TIME_AHEAD = 2.0f;
constexpr float CAR_NET_TIME_RESTART = 5.0f;
// A sender's clock past this (s) is not one.
constexpr float CAR_NET_TIME_MAX = 100000.0f;

// States a second the local car sends at a bandwidth level (out of range:
// the nearest level).
int32_t carNetStateRate(int32_t level);

// ---- the network table's entries of the cars (gmNETSERVICES) ---------------------

// The car's address takes the three car messages (ids 0, 1, 2 as messages
// 1009, 1010, 1017); all of its registrations go again.
void carNetRegister(carCAR_DATA* car);
void carNetUnregister(carCAR_DATA* car);
// The race address number of a lobby record (-1 for none), and that of the
// lobby record of a received message's sender (-1 when no record has it).
int32_t carNetPlayerAddress(const gmRaceNet_PLAYER* lobbyRecord);
int32_t carNetSenderId(const gmnRECV_REC* message);
// A network car's state from its player into its history.
void carNetReceiveState(carCAR_DATA* car, const gmnRECV_REC* message);
// An impulse for the local player's car, applied (clamped) when the object
// it names is here within contact reach of the car and did not push it
// within 0.2 s (a pair the car cannot remember any more is refused); a car
// pushes only from the player who drives it, a world object only from the
// session's host.
void carNetReceiveImpulse(carCAR_DATA* car, const gmnRECV_REC* message);
// A best lap of a network car from its player, into the race.
void carNetReceiveSync(carCAR_DATA* car, const gmnRECV_REC* message);
// The local player's car's best lap to every player.
void carNetSendBestLap(carCAR_DATA* car);
// What a contact did to a car (other: the object that pushed, or null) to
// every player, so the car's owner applies it.
void carNetSendImpulse(scnINSTANCE* other, carCAR_DATA* car, const r3dV* linear, const r3dV* angular);
// The car step's calls: the local player's car's state sent when due, a
// network car moved by a frame, and every car's recent contacts aged.
void carNetSendState(carCAR_DATA* car, float dt);
void carNetRemoteStep(carCAR_DATA* car, float dt);
void carNetAgePartners(carCAR_DATA* car, float dt);

// Puts the entries above into the game's network table (the program's
// installer; tests of the synchronisation too).
void carNetInstall();

// ---- for the world ---------------------------------------------------------------

// An object (class id, address number) whose impulse the car took or sent:
// its entry renewed, else the first older than 1 s taken, else one added
// while fewer than CAR_NET_CONTACTS are kept, else the oldest taken when
// its 0.2 s are over. 1, or 0 when every entry is still fresh (nothing
// changes).
int32_t carNetRememberContact(carNET_BLOCK* block, uint32_t classId, int32_t number);
