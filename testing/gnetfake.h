// A recording fake of the game network layer's and the packet server's
// entries of the network table (gmNETSERVICES, game/gm_nettable.h) and of
// the lobby's players, for the race's and the world's network halves: the
// session's host and players as the test sets them, every registration,
// rate change, packet-server item and game net message in order, and items
// and messages fed to the addresses as the packet server and the network
// layer hand them over.
// Depends on the game's network table, lobby record and messages.
// Errors: install() answers false when the table refuses the entries.
// Ownership: one fake at a time; uninstall() (or the destructor) puts the
// stand-ins back. Fed records live for the delivery only.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/messages/gmp.h"
#include "game/gm_nettable.h"
#include "game/level/gm_level.h"

namespace drovak::testing {

class GnetFake {
 public:
  GnetFake() = default;
  ~GnetFake() { uninstall(); }
  GnetFake(const GnetFake&) = delete;
  GnetFake& operator=(const GnetFake&) = delete;

  bool install();
  void uninstall();

  // The players of the session: handles the tests make up. The host's
  // handle hosts; each lobby record names its player and car.
  const void* host = nullptr;
  std::vector<gmRaceNet_PLAYER> players;
  int32_t bpsLevel = 2;
  // The replication tests' session: `host` hosts at level 2, `client`
  // (address number 2) and `other` (3) are its lobby's players.
  void SeatHostAndTwoPlayers(const void* hostHandle, void* client, void* other);

  struct Rate {
    gmpADDRESS* address;
    int32_t rate;
  };
  std::vector<Rate> registered;   // gmServerRegister, in order
  std::vector<Rate> rateChanges;  // gmServerSetNSends
  struct Item {
    gmpADDRESS* address;
    std::vector<uint8_t> data;
    int32_t guaranteed;
  };
  std::vector<Item> items;  // gmServerSend; refused above 255 bytes
  struct Message {
    int32_t player;
    int32_t id;
    std::vector<uint8_t> data;
    uint32_t flags;
  };
  std::vector<Message> sent;  // gmnSend
  struct Registration {
    int32_t id;
    uint32_t message;
    gmpADDRESS* address;
  };
  std::vector<Registration> netMessages;  // gmnRegisterMsg, less the unregistered

  // The session's host, search and connect as the screens ask for them:
  // each answer as set here, each call counted; the data block a host was
  // asked with, the sessions a connect was asked for.
  int32_t hostAnswer = 1, findAnswer = 1, connectAnswer = 1;
  std::vector<std::vector<uint8_t>> hosted;
  int32_t finds = 0, findCancels = 0, connectCancels = 0;
  std::vector<netSESSION*> connects;
  // The session's end as the screens ask for it: timed messages to every
  // player (gmRaceNet_SendTimedToAll: id, base delay), the local lobby
  // player undone, the host's settings stored, the session ended.
  struct Timed {
    uint32_t id;
    int32_t baseMs;
  };
  std::vector<Timed> timed;
  int32_t termLocals = 0, savedSettings = 0, sessionEnds = 0;

  // The packet server's delivery of an item to an address (603), from a player.
  int32_t deliverItem(gmpADDRESS* to, const std::vector<uint8_t>& data, const void* from);
  // The network layer's delivery of a game net message to every address
  // registered for its id, from a player; the count delivered to.
  int32_t deliverMessage(int32_t id, const std::vector<uint8_t>& payload, const void* from);

  // The items queued by an address.
  std::vector<Item> itemsOf(const gmpADDRESS* address) const;

 private:
  bool installed_ = false;
};

}  // namespace drovak::testing
