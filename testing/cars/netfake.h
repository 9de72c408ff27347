// Test helper of the cars' network synchronisation: a fake of the game
// network layer's and the lobby's entries of the network table that keeps
// every send and registration, with a session, a bandwidth level and lobby
// players as the test sets them; the race services' network entries (race
// bytes, best laps) recorded; the cars' own entries installed; and received
// records (gmnRECV_REC) built as the network layer delivers them.
// Depends on: the cars' synchronisation and the game's network and race
// tables.
// Errors: none. Ownership: one process-wide fake; installCarNetFake() clears
// it and puts its entries in; uninstallCarNetFake() puts the stand-ins back.
// Threads: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/gm.h"

namespace drovak::testing {

struct NetSend {
  int32_t player;  // -1: every player
  int32_t id;
  std::vector<uint8_t> bytes;
  uint32_t flags;
  uint32_t timeoutMs;  // 0 for gmnSend
  bool withTimeout;    // sent by gmnSendEx
};

struct NetRegistration {
  int32_t id;
  uint32_t message;
  gmpADDRESS* address;
};

struct CarNetFake {
  int32_t session = 1;
  int32_t bpsLevel = 0;
  int32_t hostPlayer = 1;                 // the lobby player who hosts the session (-1: none)
  std::vector<gmRaceNet_PLAYER> players;  // lobby player n
  std::vector<NetSend> sends;
  std::vector<NetRegistration> registrations;
  std::vector<gmpADDRESS*> unregistrations;
  // The race: the bytes its entry writes into a state, the bytes taken
  // from received states and the best laps set, by car; the best lap it
  // reports for any car.
  std::array<uint8_t, 3> raceInfo = {0x12, 0x34, 0x56};
  std::vector<std::array<uint8_t, 3>> infoTaken;
  std::vector<scnINSTANCE*> infoCars;
  std::vector<float> bestLapsSet;
  std::vector<scnINSTANCE*> bestLapCars;
  float bestLap = 0.0f;
};

CarNetFake& carNetFake();
// Clears the fake, puts its entries and the cars' into the tables.
void installCarNetFake();
void uninstallCarNetFake();

// Lobby player n's network handle, and a lobby record for it with a race
// address number.
void* lobbyHandle(int32_t n);
gmRaceNet_PLAYER lobbyRecord(int32_t n, int32_t addrNum);

// A received record of a game net id from a player handle, arrived at a
// time (ms); the bytes must outlive it.
gmnRECV_REC received(int32_t id, const std::vector<uint8_t>& bytes, void* player, uint32_t timeMs);

}  // namespace drovak::testing
