// The referee's race table: one entry per car of the map, updated every
// frame (checkpoints, laps, finish, best laps, progress along the gates,
// average speeds, gaps and places, the split-screen lag rule) and handed to
// the cockpit and the finish results; the per-viewport feed of the cockpit
// and the guidance. Also the race's entries of the game's race services and
// the guidance's reset of the race address.
// Depends on the checkpoints and guidance, the race clock, the cars' records
// and the game's cameras, focus channels and game mode.
#include "race/race_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- types -----------------------------------------------------------------

namespace {

// One table serves the whole module. The first count entries are live, and sortTable moves them so
// that an entry's index is its place. An index or entry pointer kept across a sort may therefore
// mean another car.
struct raceTABLE {
  float startTime;  // race clock seconds; -1 before the start
  int32_t count;
  raceCAR_INFO entries[RACE_MAX_CARS];
  // The number the next finisher gets from finishCar, starting at 0.
  int32_t finishCount;
  // Seconds gathered by lagRule. They add up over separate stretches, and closing the gap again
  // does not take them back.
  float lagTime;
};

// Game modes the referee tells apart.

constexpr float kNotStarted = -1.0f;
constexpr float kEpsilon = 1e-6f;
constexpr float kSmoothSpeed = 35.0f;  // m/s at which the shown distance follows
constexpr float kBlindFactor = 0.75f;  // distance guessed off the gates
constexpr float kBlindLeftFactor = 1.7f;
constexpr float kStartBlendTime = 60.0f;  // seconds the start speed blends out
// Floor in m/s for the divisor of a gap, so a standing car gives a large but finite time: 30 m
// behind at 0 m/s counts as 10 s.
constexpr float kMinGapSpeed = 3.0f;
// Disabled cars get this relative distance, far behind any real one, less a step per table index.
// Their distances stay distinct and keep their order in the sort.
constexpr float kHiddenDist = -2000000.0f;
constexpr float kHiddenStep = 5.0f;
constexpr float kMissedFar = 5.0f, kMissedNear = 4.0f;
constexpr float kOvertakeRange = 4.999999f, kOvertakeHeight = 1.0f;
constexpr float kOvertakeFull = 25.0f, kOvertakeNone = 155.0f;
constexpr float kSetLapStep = 0.0001f;

// ---- state -----------------------------------------------------------------

raceTABLE g_table = {kNotStarted, 0, {}, 0, 0.0f};

// ---- internal functions ----------------------------------------------------

int32_t localPlayerOf(scnINSTANCE* car) {
  // Tested first, so that a null car cannot match a player slot that holds no car.
  if (!car) return -1;
  if (car == gmGetPlayerInst(0)) return 0;
  if (car == gmGetPlayerInst(1)) return 1;
  return -1;
}

const char* nameOf(scnINSTANCE* car) {
  const carCAR_DATA* record = carOf(car);
  if (record && record->setup) return record->setup->name;
  return car ? car->name : "";
}

// Goes by the race flags and not by the game mode, so it can hold in more than one mode.
bool isTimeTrial() { return (gmRaceFlags & GM_RACE_FLAG_GHOSTS) != 0; }

float lapLength() { return raceGetTrackLength(); }

// Straight-line distance in all three axes, not along the track. A checkpoint that cannot be read
// gives 0, which callers see as standing on the marker.
float distanceTo(const raceCAR_INFO& entry, int32_t checkpoint) {
  r3dV marker;
  if (!raceGetCheckpoint(checkpoint, &marker, nullptr)) return 0.0f;
  const r3dV pos = _raceCarPos(entry.car);
  r3dV d;
  r3dVSub(&pos, &marker, &d);
  return r3dVLength(&d);
}

// The finish is written to the entry and to the car's setup, because raceUpdate copies the setup's
// state back over the entry of each non-remote car every frame. With the entry alone changed, the
// car would be racing again on the next update.
void finishCar(raceCAR_INFO* entry) {
  carCAR_DATA* record = carOf(entry->car);
  entry->state = RACE_FINISHED;
  if (record && record->setup) record->setup->raceState = RACE_FINISHED;
  entry->finishPlace = g_table.finishCount++;
  if (gmIsCarMsgShown(entry->car, 1, 1))
    gmUI().chatPost(RACE_CHAT_EVENT, DROVAK_TEXT_CAR_FINISHED, nameOf(entry->car), -1);
  const int32_t player = localPlayerOf(entry->car);
  if (player >= 0)
    gmUI().cockpitShowMessage(player, GM_COCKPIT_FINISHED, RACE_COCKPIT_SHOW_TIME, 0.0f, GM_COCKPIT_ZOOM);
}

// Every car that drives a whole lap has a best lap in the table (the
// results show it); a path playback car (the demo race's, a ghost) keeps
// it quietly: no cockpit message, no record.
void updateBestLap(raceCAR_INFO* entry, const carCAR_DATA* record) {
  // lapDone has already raised the counter, so a value below 2 means the car has crossed the line
  // without a whole lap behind it, and lapTime is no lap's time.
  if (record->kind == carKIND_REMOTE || entry->lap < 2) return;
  const int32_t cockpit = entry->car == gmGetPlayerInst(0) ? 0 : 1;
  if (entry->lapTime < entry->bestLap) {
    entry->bestLap = entry->lapTime;
    const int32_t mode = gmGetGameMode();
    // At lap 2 the first whole lap has just ended and had nothing but the RACE_NO_TIME start value
    // to beat, so it is stored without a message. From lap 3 on there is a real time to improve.
    if (record->kind != carKIND_PLAYBACK && mode != GM_MODE_OWN_GHOST && mode != GM_MODE_GHOSTS && entry->lap >= 3)
      gmUI().cockpitShowMessage(cockpit, GM_COCKPIT_BEST_LAP, RACE_COCKPIT_SHOW_TIME, 0.0f, GM_COCKPIT_ZOOM);
    if (record->kind == carKIND_PLAYER) gmUI().profileUpdateBestLap(entry->car, entry->lapTime);
  }
  gmUI().cockpitShowLapTime(cockpit, entry->lapTime);
}

// Runs when a car reaches checkpoint 0. The order matters: the counter goes up first because the
// finish and best lap tests use the new value, and lapTime is cleared last because updateBestLap
// still reads it and the broadcast goes out before the reset.
void lapDone(raceCAR_INFO* entry, const carCAR_DATA* record) {
  ++entry->lap;
  // A time trial has no last lap; its shown distance jumps to the new value instead of gliding
  // there. Elsewhere a race of 3 laps ends when the counter becomes 4. The split-screen lag mode
  // is left out because lagRule ends that race.
  if (isTimeTrial()) entry->resetDist = 1;
  else if (gmGetGameMode() != GM_MODE_SPLIT_LAG && entry->lap > gmGetNLaps()) finishCar(entry);
  // A car that has just finished was announced by finishCar, so it gets no lap message as well.
  if (entry->state != RACE_FINISHED && entry->lap >= 2 && gmIsCarMsgShown(entry->car, 1, 1))
    gmUI().chatPost(RACE_CHAT_EVENT, DROVAK_TEXT_CAR_LAP, nameOf(entry->car),
                    entry->lap + DROVAK_TEXT_LAP_ORDINAL);
  updateBestLap(entry, record);
  gmpBroadcast(GM_LAP_DONE, entry->car, 0);
  entry->lapTime = 0.0f;
}

// Tests the next checkpoint alone, so checkpoints count in order and a car can pass at most one
// per update.
void checkpointTest(raceCAR_INFO* entry, carCAR_DATA* record) {
  const int32_t n = raceGetNCheckpoints();
  if (n <= 0) return;
  const float radius = record->kind == carKIND_AI ? RACE_PASS_RADIUS_AI : RACE_PASS_RADIUS;
  if (distanceTo(*entry, entry->nextCheckpoint) > radius) return;
  if (entry->nextCheckpoint == 0) lapDone(entry, record);
  // Wraps at the end of the lap: with 4 checkpoints the sequence runs 1, 2, 3, 0, 1.
  entry->nextCheckpoint = (entry->nextCheckpoint + 1) % n;
  const int32_t player = localPlayerOf(entry->car);
  if (player >= 0) {
    gmpSendTo(GM_ADR_ACP, 0, GM_ACP_PASSED, 0, nullptr);
    // The closest approach belongs to the checkpoint just passed. If it were kept, a value under
    // kMissedNear would make updateView report the new, distant checkpoint as missed at once.
    entry->minDistToNext = RACE_NO_TIME;
    entry->missedSent = 0;
    raceGuideSnap(player);
  }
  carAddBoost(record, RACE_CHECKPOINT_BOOST);
}

// Distance and distance left at the remembered gate location.
void alongGate(const raceCAR_INFO& entry, float target, float* distance, float* left, int32_t* forward) {
  const raceGATE* gate = raceGetGate(entry.locCheckpoint, entry.locGate);
  // Track distance of the car: the gate's start plus the covered part of its length. A gate that
  // cannot be found counts as 0.
  const float x = gate ? gate->startDist + gate->length * entry.locFraction : 0.0f;
  // In this state the distance is taken as it stands, and forward is not written, so the caller's
  // earlier value remains.
  if (entry.locState == 1) {
    *distance = x;
    *left = target - x;
    return;
  }
  const float lap = lapLength();
  float d = target - x;
  // Takes the short way round the lap. With a lap of 1000, a target at 100 and the car at 950, d
  // is -850 and becomes 150: the car is 50 short of the line, so distance is -50, left is 150 and
  // forward is 1.
  if (std::fabs(d) > lap * 0.5f) d += d > 0.0f ? -lap : lap;
  *distance = target - std::fabs(d);
  *left = std::fabs(d);
  *forward = d >= 0.0f ? 1 : 0;
}

// Fraction of the gate's length at the point nearest to the position, held to 0..1. It relies on a
// unit direction: 10 m along a 40 m gate gives 0.25. The length test keeps the division from
// meeting zero.
float projectOn(const raceGATE& gate, const r3dV& pos) {
  if (gate.length < kEpsilon) return 0.0f;
  r3dV d;
  r3dVSub(&pos, &gate.start, &d);
  const float f = r3dVDot(&d, &gate.direction) / gate.length;
  return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// Average speed in m/s, which updateGaps uses to turn distances into seconds. Expects state, lap,
// raceTime and distInLap to be set for this frame.
void updateAvgSpeed(raceCAR_INFO* entry) {
  const int32_t mode = gmGetGameMode();
  const float t = entry->raceTime;
  if (entry->state == RACE_RACING) {
    float v =
        std::fabs(t) < kEpsilon ? 0.0f : (lapLength() * static_cast<float>(entry->lap - 1) + entry->distInLap) / t;
    if (isTimeTrial()) v = RACE_START_SPEED;
    else if (t < kStartBlendTime) v = (1.0f - t / kStartBlendTime) * RACE_START_SPEED + (t / kStartBlendTime) * v;
    entry->avgSpeed = v;
  } else if (mode == GM_MODE_SPLIT_LAG) {
    // Here the race has no set number of laps, so the finished formula below does not apply and
    // the last racing value stays.
    return;
  } else if (entry->state == RACE_FINISHED) {
    if (std::fabs(t) >= kEpsilon) entry->avgSpeed = lapLength() * static_cast<float>(gmGetNLaps()) / t;
  } else {
    entry->avgSpeed = RACE_START_SPEED;
  }
}

// Two passes are needed: player 0's distance has to be known before it can be taken from the
// others. Afterwards raceDist is relative to player 0, positive for cars ahead, and no longer the
// distance since the start.
void updateGaps() {
  scnINSTANCE* player0 = gmGetPlayerInst(0);
  float a = 0.0f, b = 0.0f;
  for (int32_t i = 0; i < g_table.count; ++i) {
    raceCAR_INFO& e = g_table.entries[i];
    if (!carOf(e.car)) continue;
    e.raceDist = raceDistance(e.lap, e.distInLap);
    if (e.car == player0) {
      a = e.raceDist;
      b = e.avgSpeed;
    }
  }
  for (int32_t i = 0; i < g_table.count; ++i) {
    raceCAR_INFO& e = g_table.entries[i];
    if (player0 && e.car == player0) {
      e.gap = e.raceDist = 0.0f;
    } else if (e.car && (e.car->flags & SCNF_DISABLED)) {
      e.gap = e.raceDist = kHiddenDist - kHiddenStep * static_cast<float>(i);
    } else {
      e.raceDist -= a;
      // The gap is the time the car behind needs: player 0's speed for a car ahead, the other
      // car's own for one behind. 60 m ahead with player 0 at 20 m/s gives 3 s; 60 m behind at 30
      // m/s gives -2 s.
      e.gap = e.raceDist / std::max(e.raceDist > 0.0f ? b : e.avgSpeed, kMinGapSpeed);
    }
  }
}

void sortTable() {
  const int32_t mode = gmGetGameMode();
  // Stable insertion: the table is a handful of cars, mostly in order from
  // the frame before, and a library stable sort takes a buffer every frame.
  for (int32_t i = 1; i < g_table.count; ++i) {
    int32_t j = i;
    if (!_raceEntryBefore(g_table.entries[i], g_table.entries[i - 1], mode)) continue;
    // Copied out, because the shifting below overwrites slot i.
    const raceCAR_INFO moving = g_table.entries[i];
    for (; j > 0 && _raceEntryBefore(moving, g_table.entries[j - 1], mode); --j)
      g_table.entries[j] = g_table.entries[j - 1];
    g_table.entries[j] = moving;
  }
  for (int32_t i = 0; i < g_table.count; ++i) {
    g_table.entries[i].place = i;
    // Replaces the number finishCar handed out, so the finish place follows the sorted order.
    if (g_table.entries[i].state == RACE_FINISHED) g_table.entries[i].finishPlace = i;
  }
}

// Mode 10: the race ends for everyone once the other car was a lag distance
// away for long enough, however the time was gathered.
void lagRule(float dt) {
  int32_t lag = 0;
  if (gmGetGameMode() != GM_MODE_SPLIT_LAG || !gmGetTwoPlayersLag(&lag)) return;
  scnINSTANCE* player0 = gmGetPlayerInst(0);
  // Needs the relative distances of updateGaps and the order of sortTable. Cars with a higher
  // state stand first, so the walk ends at once when a finished car leads; this also keeps the
  // rule from firing again after it has ended the race.
  for (int32_t i = 0; i < g_table.count && g_table.entries[i].state == RACE_RACING; ++i) {
    const raceCAR_INFO& e = g_table.entries[i];
    if (e.car == player0) continue;
    char text[64];
    std::snprintf(text, sizeof text, "DIST LAG:=%.2f(%.2i)", static_cast<double>(e.raceDist),
                  static_cast<int>(lag));
    gmUI().messageLine(RACE_MSG_LINE_LAG, text);
    // A car within the limit adds nothing, and the walk goes on to the next one. The first car
    // beyond it adds dt and ends the walk, so the timer grows by one frame's time at most, however
    // many cars are far away.
    if (std::fabs(e.raceDist) < static_cast<float>(lag)) continue;
    g_table.lagTime += dt;
    if (g_table.lagTime > RACE_LAG_END_TIME) {
      for (int32_t k = 0; k < g_table.count; ++k) {
        finishCar(&g_table.entries[k]);
        gmpBroadcast(GM_LAP_DONE, g_table.entries[k].car, 0);
      }
    }
    return;
  }
}

// The nearest other car beside the player's, for the overtaking indicator.
void overtaking(const raceCAR_INFO& entry) {
  const r3dV pos = _raceCarPos(entry.car);
  const raceCAR_INFO* nearest = nullptr;
  float best = kOvertakeRange;
  r3dV toNearest{0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < g_table.count; ++i) {
    const raceCAR_INFO& other = g_table.entries[i];
    if (other.car == entry.car || !other.car || (other.car->flags & SCNF_DISABLED)) continue;
    const r3dV p = _raceCarPos(other.car);
    r3dV d;
    r3dVSub(&p, &pos, &d);
    const float distance = r3dVLength(&d);
    // Cars more than 1 m higher or lower are left out, such as those on another level of the
    // track. The limit shrinks to each match, which leaves the nearest car at the end.
    if (std::fabs(d.y) > kOvertakeHeight || distance >= best) continue;
    best = distance;
    nearest = &other;
    toNearest = d;
  }
  if (!nearest) {
    gmUI().cockpitSetOvertaking(0, 0.0f);
    return;
  }
  const r3dV forward = _raceCarForward(entry.car);
  const float angle = r3dVAngleXZ(&forward, &toNearest);
  const float a = std::fabs(angle);
  // Full strength up to 25 degrees off the nose, none from 155, linear between: at 90 the value is
  // 1 - 65 / 130 = 0.5.
  const float strength = a <= kOvertakeFull   ? 1.0f
                         : a >= kOvertakeNone ? 0.0f
                                              : 1.0f - (a - kOvertakeFull) / (kOvertakeNone - kOvertakeFull);
  // The sign of the angle picks the side, 1 or 2; 0 is kept for no car nearby.
  gmUI().cockpitSetOvertaking(angle > 0.0f ? 1 : 2, strength);
}

void updateView(raceCAR_INFO* entry, int32_t player, float dt) {
  // A viewport without a table entry still updates its guidance, with no car and no time step.
  if (!entry) {
    raceGuideUpdate(player, nullptr, 0.0f);
    return;
  }
  gmUI().cockpitSetStanding(entry, player);
  const carCAR_DATA* record = carOf(entry->car);
  gmUI().cockpitSetGauges(player, carGetRaceSpeed(entry->car), carGetTopSpeedRating(entry->car),
                          record ? record->boost.energy : 0.0f, carGetBoostRating(entry->car));
  const int32_t mode = gmGetGameMode();
  // The overtaking call carries no player number, so it is left out in the split-screen modes,
  // where two views would write the same indicator.
  if (mode != GM_MODE_SPLIT && mode != GM_MODE_SPLIT_LAG) overtaking(*entry);
  entry->distToNext = distanceTo(*entry, entry->nextCheckpoint);
  entry->minDistToNext = std::min(entry->minDistToNext, entry->distToNext);
  // Missed means that the car came within 4 m and is now more than 5 m away without having passed:
  // 3 m at the closest and 6 m now sends it. The two limits differ so that hovering around one
  // distance does not trigger it, and missedSent holds it to one message per checkpoint.
  if (!entry->missedSent && entry->distToNext > kMissedFar && entry->minDistToNext < kMissedNear) {
    gmpSendTo(GM_ADR_ACP, 0, GM_ACP_MISSED, 0, nullptr);
    entry->missedSent = 1;
  }
  raceGuideUpdate(player, entry->state == RACE_RACING ? entry : nullptr, entry->state == RACE_RACING ? dt : 0.0f);
}

// Distance since the start, worked out anew because the entry's raceDist is relative to player 0.
// Lap 0 gives 0, since the formula would turn negative there.
float raceDistanceOf(const raceCAR_INFO* entry) {
  return entry && entry->lap != 0 ? raceDistance(entry->lap, entry->distInLap) : 0.0f;
}

}  // namespace

// ---- internal functions shared by the module -------------------------------

void _raceUpdateProgress(raceCAR_INFO* entry, float dt) {
  const int32_t n = raceGetNCheckpoints();
  if (n <= 0) return;
  float target = lapLength();
  r3dV marker{0.0f, 0.0f, 0.0f};
  // With checkpoint 0 next, the target stays at the full lap length: the line is the end of this
  // lap, not its beginning.
  raceGetCheckpoint(entry->nextCheckpoint, &marker, entry->nextCheckpoint != 0 ? &target : nullptr);
  // Kept aside because raceLocate rewrites the location in the entry.
  const int32_t state = entry->locState, checkpoint = entry->locCheckpoint, gate = entry->locGate;
  raceLocate(entry);
  float distance = 0.0f, left = 0.0f;
  // The car was on a gate before and is now on none. The old gate is restored and the position
  // projected on it, so the distance does not jump to the rough guess below when a car leaves the
  // road.
  if (entry->locState == 0 && state != 0 && raceGetGate(checkpoint, gate)) {
    entry->locFraction = projectOn(*raceGetGate(checkpoint, gate), _raceCarPos(entry->car));
    entry->locState = state;
    entry->locCheckpoint = checkpoint;
    entry->locGate = gate;
  }
  if (entry->locState != 0) {
    alongGate(*entry, target, &distance, &left, &entry->forward);
  } else {
    const r3dV pos = _raceCarPos(entry->car);
    r3dV d;
    r3dVSub(&pos, &marker, &d);
    // With no gate known at all, the straight line to the marker has to do. For a target at 400
    // and a marker 100 m away, distance is 300 * 0.75 = 225 and left is 175 * 1.7 = 297.5.
    distance = (target - r3dVLength(&d)) * kBlindFactor;
    left = (target - distance) * kBlindLeftFactor;
  }
  const float total = raceDistance(entry->lap, distance);
  if (entry->resetDist) {
    entry->smoothDist = total;
    entry->resetDist = 0;
  } else {
    // The whole race distance is smoothed, not the one in the lap, because it runs on evenly over
    // the line: the end of lap 1 and the start of lap 2 are the same value.
    entry->smoothDist = mathApproach(entry->smoothDist, total, kSmoothSpeed, dt);
  }
  // Takes the finished laps off again. As the smoothed value trails the real one, the result can
  // be slightly negative just after the line.
  entry->distInLap = entry->smoothDist - lapLength() * static_cast<float>(entry->lap - 1);
  entry->distAlong = left;
}

// A strict weak order: equal keys are not before each other, so the stable
// sort keeps their order.
bool _raceEntryBefore(const raceCAR_INFO& a, const raceCAR_INFO& b, int32_t mode) {
  // The car with the higher state value comes first, so the order of places depends on the numeric
  // order of the race states.
  if (a.state != b.state) return a.state > b.state;
  // In the lag mode all cars finish in the same frame, so their times say nothing; the places of
  // the last sort are kept.
  if (a.state == RACE_FINISHED) return mode == GM_MODE_SPLIT_LAG ? a.place < b.place : a.raceTime < b.raceTime;
  return a.raceDist > b.raceDist;
}

float _raceLagTime() { return g_table.lagTime; }

// Gives the module the live table for writing, not a copy.
raceCAR_INFO* _raceEntries(int32_t* count) {
  if (count) *count = g_table.count;
  return g_table.entries;
}

// ---- public functions ------------------------------------------------------

int32_t raceInitTable() {
  _raceStatReset();
  g_table.count = 0;
  g_table.finishCount = 0;
  g_table.startTime = kNotStarted;
  g_table.lagTime = 0.0f;
  // Without valid map data the table stays empty, and that counts as success.
  if (!raceIsMapInfoValid()) return 1;
  uint32_t classId = 0;
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, &classId, nullptr); a;
       a = gmpGetNextAddress(a, &classId, nullptr)) {
    auto* car = reinterpret_cast<scnINSTANCE*>(a->userData);
    // The class and the magic number are both checked before an address's user data is taken as a
    // car.
    if (classId != CAR_CLASS_ID || !car || car->magic != SCN_INST_MAGIC) continue;
    if (g_table.count >= RACE_MAX_CARS) {
      vekError("Too many cars -> can't initialize race information");
      // Too many cars empty the table instead of cutting it short, so no race runs with some cars
      // missing.
      g_table.count = 0;
      return 0;
    }
    raceCAR_INFO& e = g_table.entries[g_table.count++];
    e = raceCAR_INFO{};
    e.car = car;
    e.bestLap = RACE_NO_TIME;
    e.minDistToNext = RACE_NO_TIME;
    e.finishPlace = -1;
    // The first progress update takes the distance as it is; there is no earlier value to glide
    // from.
    e.resetDist = 1;
  }
  return 1;
}

void raceTermTable() {
  _raceStatReset();
  g_table.count = 0;
  g_table.startTime = kNotStarted;
  g_table.lagTime = 0.0f;
}

// Uses the same clock that raceUpdate subtracts from, so race time begins at 0 here.
void raceStart() { g_table.startTime = netAnimClockGet(); }

int32_t raceUpdate(float dt) {
  // The small tolerance lets a start at clock 0 count as started, while the -1 of a race not yet
  // started gives a race time of 0.
  const float raceTime = g_table.startTime > -kEpsilon ? netAnimClockGet() - g_table.startTime : 0.0f;
  if (!raceIsMapInfoValid() || g_table.count == 0) return 1;
  const int32_t mode = gmGetGameMode();
  for (int32_t i = 0; i < g_table.count; ++i) {
    raceCAR_INFO* e = &g_table.entries[i];
    carCAR_DATA* record = carOf(e->car);
    if (!record || !record->setup) continue;
    const bool remote = record->kind == carKIND_REMOTE;
    if (!remote) e->state = record->setup->raceState;
    // Written while the car races and not after, so a finisher keeps its finishing time, which the
    // sort and the final average speed need.
    if (mode != GM_MODE_NET_CLIENT && e->state == RACE_RACING) e->raceTime = raceTime;
    if (!remote) {
      if (e->state == RACE_RACING) {
        e->lapTime += dt;
        // Comes before the progress update, which needs the new lap and next checkpoint; otherwise
        // the distance would be measured to the marker just passed.
        checkpointTest(e, record);
      }
      _raceUpdateProgress(e, dt);
    } else if (!e->netReported) {
      _raceUpdateProgress(e, dt);
    }
    if (mode != GM_MODE_NET_CLIENT || !e->netReported) updateAvgSpeed(e);
  }
  // A network client does not work out gaps, places or the lag rule itself.
  if (mode != GM_MODE_NET_CLIENT) {
    updateGaps();
    sortTable();
    lagRule(dt);
  }
  if (gmIsNetMode(mode)) raceStatSync(raceTime);
  gmUI().cockpitSetRaceList(g_table.entries, g_table.count);
  gmUI().finishSetResults(g_table.entries, g_table.count);
  // Entries are looked up here, after the sort, because a pointer taken before it could now belong
  // to another car.
  for (int32_t i = 0; i < gmCameraGetCount(); ++i) updateView(raceFindEntry(gmGetPlayerInst(i)), i, dt);
  return 1;
}

const raceCAR_INFO* raceGetTable(int32_t* count) {
  if (count) *count = g_table.count;
  return g_table.entries;
}

// The pointer leads into the live table and holds for this car until the next sort or set-up. Use
// raceGetEntry for a copy to keep.
raceCAR_INFO* raceFindEntry(scnINSTANCE* car) {
  if (!car || !raceIsMapInfoValid()) return nullptr;
  for (int32_t i = 0; i < g_table.count; ++i)
    if (g_table.entries[i].car == car) return &g_table.entries[i];
  return nullptr;
}

int32_t raceGetEntry(scnINSTANCE* car, raceCAR_INFO* out) {
  const raceCAR_INFO* e = raceFindEntry(car);
  if (!e) return 0;
  if (out) *out = *e;
  return 1;
}

// Each output may be null. The place counts from 0, and the distance is the one since the start,
// not the entry's value relative to player 0.
int32_t raceGetCarInfo(scnINSTANCE* car, int32_t* place, float* raceDist, float* lapTime, float* bestLap,
                       int32_t* lap) {
  const raceCAR_INFO* e = raceFindEntry(car);
  if (!e) return 0;
  if (place) *place = e->place;
  if (raceDist) *raceDist = raceDistanceOf(e);
  if (lapTime) *lapTime = e->lapTime;
  if (bestLap) *bestLap = e->bestLap;
  if (lap) *lap = e->lap;
  return 1;
}

int32_t raceGetLastCheckpoint(scnINSTANCE* car) {
  const raceCAR_INFO* e = raceFindEntry(car);
  const int32_t n = raceGetNCheckpoints();
  // Adding n - 1 steps back by one without going negative: with 5 checkpoints and 0 next, the last
  // one is 4.
  return e && n > 0 ? (e->nextCheckpoint + n - 1) % n : -1;
}

int32_t raceGetRaceFraction(scnINSTANCE* car, float* out) {
  const raceCAR_INFO* e = raceFindEntry(car);
  if (!e || !out) return 0;
  const float race = lapLength() * static_cast<float>(gmGetNLaps());
  // Three laps of 1000 m, with the car 500 m into lap 2, give 1500 / 3000 = 0.5.
  const float f = race < kEpsilon ? 0.0f : raceDistanceOf(e) / race;
  *out = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  return 1;
}

float raceGetLagBalance() {
  const int32_t mode = gmGetGameMode();
  if (mode != GM_MODE_SPLIT && mode != GM_MODE_SPLIT_LAG) return 0.0f;
  int32_t lag = 0;
  if (!gmGetTwoPlayersLag(&lag) || lag == 0) return 0.0f;
  const float d =
      raceDistanceOf(raceFindEntry(gmGetPlayerInst(0))) - raceDistanceOf(raceFindEntry(gmGetPlayerInst(1)));
  // Player 0's lead as a share of the allowed lag: 50 m ahead with a limit of 200 gives 0.25, and
  // the same distance behind gives -0.25.
  const float balance = d / static_cast<float>(lag);
  return balance < -1.0f ? -1.0f : balance > 1.0f ? 1.0f : balance;
}

float raceGetAvgSpeedKmh(scnINSTANCE* car) {
  const raceCAR_INFO* e = raceFindEntry(car);
  return e ? e->avgSpeed * 3.6f : 0.0f;
}

void raceSetResetFlag(scnINSTANCE* car) {
  if (raceCAR_INFO* e = raceFindEntry(car)) e->resetDist = 1;
}

void raceSetLap(scnINSTANCE* car, int32_t lap) {
  raceCAR_INFO* e = raceFindEntry(car);
  if (!e) return;
  e->lap = lap;
  e->resetDist = 1;
  // The car is taken to have the start line behind it, so checkpoint 1 is the next one to reach.
  e->nextCheckpoint = 1;
  // Brings the distances in line with the new lap at once. With resetDist set there is no
  // smoothing, so the tiny step has no effect on the result.
  _raceUpdateProgress(e, kSetLapStep);
}

int32_t raceSetBestLap(scnINSTANCE* car, float time) {
  raceCAR_INFO* e = raceFindEntry(car);
  if (!e) {
    vekLogPrintf(5, "can't syncronize time of best lap for %s\n", car ? nameOf(car) : "");
    return 0;
  }
  e->bestLap = time;
  return 1;
}

// Laps count from 1: lap 3 with 250 m done on a 1000 m track gives 2250. raceDistInLap is the
// inverse.
float raceDistance(int32_t lap, float distInLap) { return lapLength() * static_cast<float>(lap - 1) + distInLap; }

float raceDistInLap(int32_t lap, float raceDist) { return raceDist - lapLength() * static_cast<float>(lap - 1); }

int32_t gmIsCarMsgShown(scnINSTANCE* car, int32_t forAI, int32_t forPlayer) {
  const carCAR_DATA* record = carOf(car);
  if (!record) return 0;
  switch (gmGetGameMode()) {
    case GM_MODE_NET_SERVER:
    // In a network race the car's hold state alone decides; forAI and forPlayer are not looked at.
    case GM_MODE_NET_CLIENT: return record->net.hold ? 0 : 1;
    case GM_MODE_SINGLE:
    case GM_MODE_CHAMP_PRACTICE:
    case GM_MODE_CHAMP:
      return (forAI && record->kind == carKIND_AI) || (forPlayer && record->kind == carKIND_PLAYER) ? 1 : 0;
    default: return 0;
  }
}

void _raceResetGuides() {
  raceGuideReset(0);
  raceGuideReset(1);
}

namespace {

// Checkpoint i's marker and the way to its first direction point: the
// first gate marker below it (or the next checkpoint).
int32_t gateOf(int32_t i, r3dV* position, r3dV* toward) {
  const raceGATE* g = raceGetGate(i, 0);
  if (!g || !raceGetCheckpoint(i, position, nullptr)) return 0;
  // The unit direction times the length reaches from the gate's start to its end.
  r3dVScale(&g->direction, g->length, toward);
  return 1;
}

// Seconds to player 0 as updateGaps last left them, negative for a car behind. An unknown car
// leaves the output untouched.
int32_t gapOf(scnINSTANCE* car, float* gap) {
  const raceCAR_INFO* e = raceFindEntry(car);
  if (!e) return 0;
  *gap = e->gap;
  return 1;
}

}  // namespace

// Fills in the race's function pointers, through which the game reaches the table and the race
// clock. The signatures have to match the fields of gmRACESERVICES, which is why gateOf and gapOf
// exist as thin adapters.
void _raceTrackServices(gmRACESERVICES& services) {
  services.initTable = raceInitTable;
  services.clockStart = netAnimClockStart;
  services.clockStop = netAnimClockStop;
  services.clockReset = netAnimClockReset;
  services.clockReceive = netAnimClockReceive;
  services.clockUpdate = netAnimClockUpdate;
  services.carInfo = raceGetCarInfo;
  services.setCarLap = raceSetLap;
  services.carAvgSpeedKmh = raceGetAvgSpeedKmh;
  services.formatMoney = gmFormatMoney;
  services.gateCount = raceGetNCheckpoints;
  services.gate = gateOf;
  services.lastGate = raceGetLastCheckpoint;
  services.setResetFlag = raceSetResetFlag;
  services.carGap = gapOf;
  services.carMsgShown = gmIsCarMsgShown;
  services.clock = netAnimClockGet;
  services.setBestLap = raceSetBestLap;
  services.setStatPacket = raceSetStatPacket;
  services.netPackCarInfo = raceNetEncodeInfo;
  services.netApplyCarInfo = raceNetDecodeInfo;
}
