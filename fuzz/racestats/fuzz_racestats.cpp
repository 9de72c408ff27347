// libFuzzer target of the race statistics: an item that is read holds at
// most six records of one length, each inside the used size, with fields in
// range and finite times, and packs back to records that read the same; the
// race information of a car's state reads a state and lap in their fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "race/race.h"
#include "race/race_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  raceSTAT_RECORD r[RACE_STAT_RECORDS];
  const int32_t count = raceStatUnpack(data, n, r, 12.0f);
  if (count > RACE_STAT_RECORDS || count < -1) std::abort();
  if (count >= 0) {
    if (n > RACE_STAT_SIZE) std::abort();
    raceSTAT_PACKET again;
    raceStatClear(&again);
    for (int32_t i = 0; i < count; ++i) {
      const raceSTAT_RECORD& x = r[i];
      if (x.address < 0 || x.address >= RACE_STAT_ADDRESSES || x.state < RACE_WAITING || x.state > RACE_FINISHED ||
          x.kind < RACE_STAT_OTHER || x.kind > RACE_STAT_TIMES)
        std::abort();
      if (!std::isfinite(x.gap) || std::fabs(x.gap) > RACE_STAT_GAP || !std::isfinite(x.raceTime) ||
          !std::isfinite(x.avgSpeed))
        std::abort();
      if (x.kind != RACE_STAT_TIMES && (x.raceTime != 12.0f || x.avgSpeed != 0.0f)) std::abort();
      raceCAR_INFO e{};
      e.gap = x.gap;
      e.state = x.state;
      e.raceTime = x.raceTime;
      e.avgSpeed = x.avgSpeed;
      if (!raceStatPack(&again, &e, x.kind, x.address)) std::abort();
    }
    if (again.size != n) std::abort();
    raceSTAT_RECORD back[RACE_STAT_RECORDS];
    if (raceStatUnpack(again.data, again.size, back, 12.0f) != count) std::abort();
    for (int32_t i = 0; i < count; ++i)
      if (back[i].address != r[i].address || back[i].state != r[i].state || back[i].kind != r[i].kind ||
          std::fabs(back[i].gap - r[i].gap) > 2.0f * RACE_STAT_GAP / 65535.0f ||
          std::memcmp(&back[i].raceTime, &r[i].raceTime, sizeof(float)) != 0)
        std::abort();
  }
  if (n >= RACE_NET_INFO_SIZE) {
    float dist = 0.0f;
    int32_t state = -1, lap = -1;
    if (raceInfoDecode(data, &dist, &state, &lap)) {
      if (state < RACE_WAITING || state > RACE_FINISHED || lap < 0 || lap > RACE_NET_LAPS ||
          !(std::fabs(dist) <= RACE_NET_DIST))
        std::abort();
      uint8_t info[RACE_NET_INFO_SIZE] = {0, 0, data[2]};
      raceInfoEncode(dist, state, lap, info);
      if (info[2] != data[2]) std::abort();  // the car state's bits stay
    } else if ((data[2] & 3) != 3) {
      std::abort();
    }
  }
  return 0;
}
