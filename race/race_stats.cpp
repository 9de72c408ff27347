// The race statistics of a network race: the host packs its sorted table
// into a statistics item of 'RACE' every frame; a client rebuilds its table
// from the last item the host's player sent it. Also the race information
// the cars' network states carry. Every record of an item is read inside
// its used size, and an item that does not name the race's own cars leaves
// the table as it was.
// Depends on the referee's table, the packet server and the session's host
// (the network table), the message framework's addresses.
#include "core/le.h"
#include "race/race_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "math/r3d.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kGapBits = 16, kDistBits = 16;
constexpr uint32_t kAddressMask = 0x07, kStateShift = 3, kStateMask = 0x03, kKindShift = 5, kKindMask = 0x03;
constexpr uint32_t kSpareBit = 0x80;
constexpr uint32_t kInfoStateMask = 0x03, kInfoLapShift = 2, kInfoLapMask = 0x0F, kInfoCarBits = 0xC0;

// The last item taken on a client (read every frame until a newer one).
raceSTAT_PACKET g_received{};

// ---- internal functions ----------------------------------------------------

bool validState(int32_t state) { return state >= RACE_WAITING && state <= RACE_FINISHED; }

// The race's car with that '$CAR' address number, or null.
scnINSTANCE* carByNumber(int32_t number) {
  gmpADDRESS* a = gmpFindAddress(CAR_CLASS_ID, number);
  auto* car = a ? reinterpret_cast<scnINSTANCE*>(a->userData) : nullptr;
  return car && car->magic == SCN_INST_MAGIC ? car : nullptr;
}

// The host's frame: its table in place order as an item of 'RACE'. A car
// that cannot be named leaves the frame without an item.
void sendTable() {
  int32_t count = 0;
  const raceCAR_INFO* table = raceGetTable(&count);
  bool finished = false;
  for (int32_t i = 0; i < count; ++i) finished = finished || table[i].state == RACE_FINISHED;
  raceSTAT_PACKET packet;
  raceStatClear(&packet);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = finished ? RACE_STAT_TIMES : i == 0 ? RACE_STAT_FIRST : RACE_STAT_OTHER;
    if (!table[i].car || !raceStatPack(&packet, &table[i], kind, table[i].car->number)) return;
  }
  if (gmpADDRESS* race = gmpFindAddress(GM_ADR_RACE, 0)) gmNet().gmServerSend(race, packet.size, packet.data, 0);
}

// A client's frame: its table rebuilt in the host's order, or left as it
// is when the last item does not name exactly the race's cars.
void rebuildTable(float raceTime) {
  raceSTAT_RECORD records[RACE_STAT_RECORDS];
  const int32_t n = raceStatUnpack(g_received.data, g_received.size, records, raceTime);
  if (n < 0) return;
  int32_t count = 0;
  raceCAR_INFO* table = _raceEntries(&count);
  if (n != count) {
    vekLogPrintf(5, "can't syncronyze race data: different number of players (my: %d, server: %d)\n",
                 static_cast<int>(count), static_cast<int>(n));
    return;
  }
  raceCAR_INFO saved[RACE_MAX_CARS];
  std::memcpy(saved, table, sizeof(raceCAR_INFO) * static_cast<size_t>(count));
  int32_t from[RACE_STAT_RECORDS];
  bool taken[RACE_MAX_CARS] = {};
  for (int32_t j = 0; j < n; ++j) {
    scnINSTANCE* car = carByNumber(records[j].address);
    if (!car) {
      vekLogPrintf(5, "can't syncronyze race data: can't get instance by adrNmb: %d\n",
                   static_cast<int>(records[j].address));
      return;
    }
    from[j] = -1;
    for (int32_t i = 0; i < count && from[j] < 0; ++i)
      if (saved[i].car == car && !taken[i]) from[j] = i;
    // A car named twice is, the second time, not in the list either.
    if (from[j] < 0) {
      vekLogPrintf(5, "can't syncronyze race data: instance is not in race list: %d\n",
                   static_cast<int>(records[j].address));
      return;
    }
    taken[from[j]] = true;
  }
  scnINSTANCE* local = gmGetPlayerInst(0);
  float localGap = 0.0f;
  for (int32_t j = 0; j < n; ++j) {
    raceCAR_INFO& e = table[j];
    e = saved[from[j]];
    if (e.car != local) e.state = records[j].state;
    e.raceTime = records[j].raceTime;
    e.gap = records[j].gap;
    e.avgSpeed = records[j].avgSpeed;
    if (carCAR_DATA* record = carOf(e.car); record && record->setup) record->setup->raceState = e.state;
    e.place = j;
    if (e.state == RACE_FINISHED) e.finishPlace = j;
    if (e.car == local) localGap = e.gap;
  }
  // The host's gaps are to its own player; the client's to its own.
  for (int32_t j = 0; j < n; ++j) table[j].gap -= localGap;
  vekLogPrintf(6, "statistics is successfully syncronized\n");
}

}  // namespace

// ---- internal functions shared by the module -------------------------------

void _raceStatReset() { raceStatClear(&g_received); }

// ---- public functions ------------------------------------------------------

void raceStatClear(raceSTAT_PACKET* packet) {
  if (packet) *packet = raceSTAT_PACKET{};
}

int32_t raceStatPack(raceSTAT_PACKET* packet, const raceCAR_INFO* entry, int32_t kind, int32_t address) {
  if (!packet || !entry || kind < RACE_STAT_OTHER || kind > RACE_STAT_TIMES || address < 0 ||
      address >= RACE_STAT_ADDRESSES || !validState(entry->state) || packet->count >= RACE_STAT_RECORDS)
    return 0;
  const int32_t length = kind == RACE_STAT_TIMES ? RACE_STAT_LONG : RACE_STAT_SHORT;
  if (packet->size < 0 || packet->size + length > RACE_STAT_SIZE) return 0;
  if (kind == RACE_STAT_TIMES && (!std::isfinite(entry->raceTime) || !std::isfinite(entry->avgSpeed))) return 0;
  uint8_t* out = packet->data + packet->size;
  lePut16(out, r3dQuantize(entry->gap, kGapBits, -RACE_STAT_GAP, RACE_STAT_GAP));
  out[2] =
      static_cast<uint8_t>(static_cast<uint32_t>(address) | static_cast<uint32_t>(entry->state) << kStateShift |
                           static_cast<uint32_t>(kind) << kKindShift);
  if (kind == RACE_STAT_TIMES) {
    lePutF32(out + 3, entry->raceTime);
    lePutF32(out + 7, entry->avgSpeed);
  }
  packet->size += length;
  packet->position = packet->size;
  ++packet->count;
  return 1;
}

int32_t raceStatUnpack(const uint8_t* data, int32_t size, raceSTAT_RECORD* records, float raceTime) {
  if (size < 0 || (size > 0 && !data) || !records) return -1;
  raceSTAT_RECORD read[RACE_STAT_RECORDS];
  int32_t n = 0;
  bool anyLong = false, anyShort = false;
  for (int32_t at = 0; at < size;) {
    if (n == RACE_STAT_RECORDS || size - at < RACE_STAT_SHORT) return -1;
    const uint8_t* in = data + at;
    const uint32_t bits = in[2];
    raceSTAT_RECORD& r = read[n];
    r.address = static_cast<int32_t>(bits & kAddressMask);
    r.state = static_cast<int32_t>((bits >> kStateShift) & kStateMask);
    r.kind = static_cast<int32_t>((bits >> kKindShift) & kKindMask);
    if ((bits & kSpareBit) || !validState(r.state) || r.kind > RACE_STAT_TIMES) return -1;
    r.gap = r3dDequantize(leGet16(in), kGapBits, -RACE_STAT_GAP, RACE_STAT_GAP);
    if (r.kind == RACE_STAT_TIMES) {
      if (size - at < RACE_STAT_LONG) return -1;
      r.raceTime = leGetF32(in + 3);
      r.avgSpeed = leGetF32(in + 7);
      if (!std::isfinite(r.raceTime) || !std::isfinite(r.avgSpeed)) return -1;
      anyLong = true;
      at += RACE_STAT_LONG;
    } else {
      r.raceTime = raceTime;
      r.avgSpeed = 0.0f;
      anyShort = true;
      at += RACE_STAT_SHORT;
    }
    ++n;
  }
  // The host writes times into every record or into none.
  if (anyLong && anyShort) return -1;
  std::memcpy(records, read, sizeof(raceSTAT_RECORD) * static_cast<size_t>(n));
  return n;
}

void raceSetStatPacket(const gmSERVERITEM* item) {
  if (!item || !item->data || item->size < 0) return;
  if (!gmIsNetClient() || !gmNet().gmnPlayerIsHost(item->player)) {
    vekLogPrintf(5, "race statistics dropped: not from the session's host\n");
    return;
  }
  const int32_t size = item->size < RACE_STAT_SIZE ? item->size : RACE_STAT_SIZE;
  raceSTAT_RECORD records[RACE_STAT_RECORDS];
  const int32_t n = raceStatUnpack(item->data, size, records, 0.0f);
  if (n < 0) {
    vekLogPrintf(5, "race statistics dropped: %d bytes that are no records\n", static_cast<int>(item->size));
    return;
  }
  raceStatClear(&g_received);
  std::memcpy(g_received.data, item->data, static_cast<size_t>(size));
  g_received.size = size;
  g_received.count = n;
}

void raceStatSync(float raceTime) {
  if (gmIsNetHost()) sendTable();
  else if (gmIsNetClient()) rebuildTable(raceTime);
}

void raceInfoEncode(float distInLap, int32_t state, int32_t lap, uint8_t* info) {
  if (!info) return;
  lePut16(info, r3dQuantize(distInLap, kDistBits, -RACE_NET_DIST, RACE_NET_DIST));
  const uint32_t s = validState(state) ? static_cast<uint32_t>(state) : 0u;
  const uint32_t l = static_cast<uint32_t>(lap < 0 ? 0 : lap > RACE_NET_LAPS ? RACE_NET_LAPS : lap);
  info[2] = static_cast<uint8_t>((info[2] & kInfoCarBits) | s | l << kInfoLapShift);
}

int32_t raceInfoDecode(const uint8_t* info, float* distInLap, int32_t* state, int32_t* lap) {
  if (!info) return 0;
  const int32_t s = static_cast<int32_t>(info[2] & kInfoStateMask);
  if (!validState(s)) return 0;
  if (distInLap) *distInLap = r3dDequantize(leGet16(info), kDistBits, -RACE_NET_DIST, RACE_NET_DIST);
  if (state) *state = s;
  if (lap) *lap = static_cast<int32_t>((info[2] >> kInfoLapShift) & kInfoLapMask);
  return 1;
}

void raceNetEncodeInfo(scnINSTANCE* car, uint8_t* info) {
  if (!info) return;
  const raceCAR_INFO* e = raceFindEntry(car);
  if (e) raceInfoEncode(e->distInLap, e->state, e->lap, info);
  else raceInfoEncode(0.0f, RACE_WAITING, 0, info);
}

int32_t raceNetDecodeInfo(scnINSTANCE* car, const uint8_t* info) {
  raceCAR_INFO* e = raceFindEntry(car);
  const carCAR_DATA* record = carOf(car);
  if (!gmIsNetHost() || !e || !record || record->kind != carKIND_REMOTE) return 0;
  float dist = 0.0f;
  int32_t state = 0, lap = 0;
  if (!raceInfoDecode(info, &dist, &state, &lap)) return 0;
  e->distInLap = dist;
  e->state = state;
  e->lap = lap;
  e->netReported = 1;
  return 1;
}
