// Writes the seed corpus of a whole-game receive fuzzer into argv[1]: runs
// of packets (gamerecv_input.h) of every registered game net id, their
// bodies made by the game's own encoders: the cars' state, impulse and best
// lap, the bursts, 'GSRV' packets of statistics, clock and snapshot items,
// the road cars' departures, chat records, the lobby's JOIN, SETA, lock and
// unlock, the timed start, pause, race again and back, the stones'
// contacts; each from either remote player (the client's host is sender
// 0), with raw relays, kinds 2 and 3 and ids nobody registered beside them,
// and a run that mixes them over frames.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cars/car_netcodec.h"
#include "core/le.h"
#include "fuzz/gamerecv/gamerecv_input.h"
#include "game/gm_messages.h"
#include "game/net/gm_net.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/world.h"
#include "testing/chatbytes.h"
#include "testing/seedfiles.h"
#include "ui/lobby/ui_lobby.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes carState(float time, float x, float z, uint8_t control) {
  carNET_SNAPSHOT s{};
  s.time = time;
  s.control = control;
  s.state.v[carSV_POS] = x;
  s.state.v[carSV_POS + 1] = 0.3f;
  s.state.v[carSV_POS + 2] = z;
  s.state.v[carSV_QUAT] = 1.0f;
  s.state.v[carSV_MOMENTUM] = 3.0f;
  Bytes b(CAR_NET_STATE_SIZE);
  carNetEncodeState(&s, b.data());
  return b;
}

Bytes carImpulse(int32_t car) {
  const carNET_IMPULSE i{CAR_CLASS_ID,       1, CAR_CLASS_ID, car, CAR_NET_IMPULSE_MARK, {1.5f, 0.25f, -3.0f},
                         {0.1f, -0.2f, 0.0f}};
  Bytes b(CAR_NET_IMPULSE_SIZE);
  carNetEncodeImpulse(&i, b.data());
  return b;
}

Bytes bestLap(int32_t car, float time) {
  const carNET_BESTLAP lap{car, time};
  Bytes b(CAR_NET_BESTLAP_SIZE);
  carNetEncodeBestLap(&lap, b.data());
  return b;
}

Bytes burst(int32_t car) {
  bmngNET_BURST r{};
  r.point = {12.0f, 0.1f, -30.0f};
  r.normal = {0.0f, 1.0f, 0.0f};
  r.sound = 1;
  r.carHit = 1;
  r.car = car;
  r.pushFrom = {8.0f, 2.5f, -34.0f};
  Bytes b(BMNG_NET_BURST_SIZE);
  bmngEncodeBurst(&r, b.data());
  return b;
}

Bytes departure(int32_t number, int32_t direction, float clock) {
  const rdcDEPARTURE d{number, direction, clock};
  Bytes b(RDCR_DEPARTURE_SIZE);
  roadcarEncodeDeparture(&d, b.data());
  return b;
}

Bytes stoneContact(int32_t car) {
  netSTONECONTACT c{};
  c.hitter = {static_cast<int32_t>(CAR_CLASS_ID), car};
  c.stoneClass = 'STON';
  c.stoneNumber = 0;
  c.point = {1.5f, 0.25f, -4.0f};
  c.impulse = {3.0f, 1.5f, 0.0f};
  Bytes b(NET_STONE_CONTACT_SIZE);
  netStoneEncodeContact(&c, b.data());
  return b;
}

Bytes timed(uint32_t delayMs, int32_t value) {
  Bytes b(GM_RACENET_TIMED_SIZE);
  lePut32(b.data(), delayMs);
  lePutI32(b.data() + 4, value);
  return b;
}

Bytes seta(int32_t kind, int32_t number) {
  Bytes b(GM_RACENET_SETA_SIZE);
  lePutI32(b.data(), kind);
  lePutI32(b.data() + 4, number);
  return b;
}

// The items of a 'GSRV' packet: the statistics, the race clock and
// snapshots of a character, a stone and a tower, under the ids given.
Bytes snapshot(float clock, uint8_t flags, const uint8_t* payload, int32_t size) {
  Bytes b(NET_SNAP_HEADER);
  std::memcpy(b.data(), &clock, sizeof clock);
  b[4] = flags;
  b.insert(b.end(), payload, payload + size);
  return b;
}

Bytes statistics(int32_t cars) {
  raceSTAT_PACKET p;
  raceStatClear(&p);
  for (int32_t i = 0; i < cars; ++i) {
    raceCAR_INFO e{};
    e.gap = 4.5f * static_cast<float>(i);
    e.state = RACE_RACING;
    e.raceTime = 30.0f + static_cast<float>(i);
    e.avgSpeed = 7.5f;
    raceStatPack(&p, &e, i == 0 ? RACE_STAT_FIRST : RACE_STAT_OTHER, i);
  }
  return Bytes(p.data, p.data + p.size);
}

Bytes serverPacket(const std::vector<std::pair<int32_t, Bytes>>& items) {
  uint8_t packet[GM_SERVER_PACKET_SIZE];
  int32_t used = 0;
  for (const auto& [id, data] : items)
    gmServerPackItem(packet, &used, id, data.empty() ? nullptr : data.data(), static_cast<int32_t>(data.size()));
  return Bytes(packet, packet + used);
}

std::vector<std::pair<int32_t, Bytes>> serverItems(int32_t first) {
  uint8_t clock[NET_CLOCK_BYTES];
  netAnimClockEncode(12.5f, clock);
  netCHARSTATE c{};
  c.position = {12.5f, -0.75f, 19.0f};
  c.orientation[0] = 1.0f;
  c.seq = -1;
  uint8_t character[NET_CHAR_PAYLOAD];
  netCharEncode(&c, character);
  const float state[NET_STONE_STATE] = {-3.0f, 0.4f, 15.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                        0.6f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f};
  uint8_t stone[NET_STONE_PAYLOAD];
  netStoneEncode(state, stone);
  const float angle = 50.0f;
  uint8_t tower[RDCR_TOWER_SIZE];
  std::memcpy(tower, &angle, sizeof angle);
  return {{first, statistics(3)},
          {first + 1, Bytes(clock, clock + NET_CLOCK_BYTES)},
          {first + 2, snapshot(12.5f, 0, character, NET_CHAR_PAYLOAD)},
          {first + 3, snapshot(12.5f, 0, stone, NET_STONE_PAYLOAD)},
          {first + 4, snapshot(12.5f, 0, tower, RDCR_TOWER_SIZE)}};
}

Bytes one(int32_t sender, int32_t id, const Bytes& body, bool raw = false) {
  Bytes input;
  gamerecv::append(input, sender, 0, id, body, raw);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<Bytes> seeds;
  // Every id from each remote player; the client's sender 0 is its host.
  for (int32_t s : {0, 1}) {
    seeds.push_back(one(s, GM_NET_ID_CAR_STATE, carState(1.0f, 2.0f, -3.0f, 0x05)));
    seeds.push_back(one(s, GM_NET_ID_CAR_IMPULSE, carImpulse(0)));
    seeds.push_back(one(s, GM_NET_ID_CAR_BESTLAP, bestLap(1 + s, 61.25f)));
    seeds.push_back(one(s, GM_NET_ID_BURST, burst(0)));
    seeds.push_back(one(s, GM_NET_ID_SERVER, serverPacket(serverItems(0))));
    seeds.push_back(one(s, GM_NET_ID_ROADCAR, departure(0, 1, 2.5f)));
    seeds.push_back(
        one(s, GM_NET_ID_CHAT, drovak::testing::chatRecordBytes("Far>hello", 4, 0xFF00FF00u, 0xFFFFFFFFu, 0)));
    seeds.push_back(one(s, GM_NET_ID_JOIN, {}));
    seeds.push_back(one(s, GM_NET_ID_SETA, seta(GM_RACENET_ADDR_SELF, 1)));
    seeds.push_back(one(s, GM_NET_ID_SETA, seta(GM_RACENET_ADDR_ENEMY, 1 + s)));
    seeds.push_back(one(s, GM_NET_ID_LOCK, {}));
    seeds.push_back(one(s, GM_NET_ID_UNLOCK, {}));
    seeds.push_back(one(s, static_cast<int32_t>(GM_NET_ID_START), timed(100, 0)));
    seeds.push_back(one(s, GM_NET_ID_PAUSE, timed(100, 1)));
    seeds.push_back(one(s, GM_NET_ID_RACE_AGAIN, timed(100, 0)));
    seeds.push_back(one(s, GM_NET_ID_BACK, timed(20, 0)));
    seeds.push_back(one(s, GM_NET_ID_STONE, stoneContact(1 + s)));
  }
  // Items under other ids, a short body, ids nobody registered, the relays
  // and kinds the layer drops.
  seeds.push_back(one(0, GM_NET_ID_SERVER, serverPacket(serverItems(3))));
  Bytes cut = carState(2.0f, 1.0f, 1.0f, 0);
  cut.pop_back();
  seeds.push_back(one(1, GM_NET_ID_CAR_STATE, cut));
  seeds.push_back(one(1, 10, {1, 2, 3}));
  seeds.push_back(one(0, 255, {}));
  seeds.push_back(one(0, 0xC1, {'D', 'M', 'C', '&', 0, 0, 0, 0, 16, 0, 0, 0, 'Q', 'u', 'i', 't', 0}, true));
  seeds.push_back(one(0, 0x85, {0xF4, 1, 0, 0, 0, 0, 0, 0}, true));
  seeds.push_back(one(1, 0x12, {5, 1}, true));
  seeds.push_back(one(1, 0x13, {}, true));
  // A run over frames: both cars' states, a lap, a chat line, a contact.
  Bytes run;
  for (int32_t k = 0; k < 4; ++k) {
    gamerecv::append(run, 0, 1, GM_NET_ID_CAR_STATE, carState(0.1f * k, 2.0f + k, -3.0f, 0x01));
    gamerecv::append(run, 1, 0, GM_NET_ID_CAR_STATE, carState(0.1f * k, -2.0f, 1.0f + k, 0x04));
  }
  gamerecv::append(run, 1, 2, GM_NET_ID_CAR_BESTLAP, bestLap(2, 58.5f));
  gamerecv::append(run, 0, 0, GM_NET_ID_CHAT,
                   drovak::testing::chatRecordBytes("Host>go", 5, 0xFFFF0000u, 0xFFFFFFFFu, 0));
  gamerecv::append(run, 1, 1, GM_NET_ID_STONE, stoneContact(2));
  seeds.push_back(run);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
