// The cars' network synchronisation: the local player's car's state sent at
// the bandwidth level's rate (and at once, at most every half period, when
// its controls change), each network car moved a little behind its
// player's clock along the states received (interpolated between two,
// coasting past the newest, the jumps of revised states hidden behind a
// correction that fades), and the contact impulses and best laps that reach
// a car's owner. Nothing of it runs outside a network race.
// Depends on the car's physics (state vector, Euler step, controls), the
// game's network table for the network layer and the lobby, and the race
// services for the race bytes and best laps.
#include "cars/car_net.h"

#include <cmath>
#include <cstring>

#include "cars/car_local.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

static_assert(CAR_NET_LEVELS == GM_NET_BPS_LEVELS, "a rate for each of the session's bandwidth levels");

namespace {

constexpr int32_t kStateRates[CAR_NET_LEVELS] = {4, 6, 10, 15, 25};
static_assert(CAR_NET_RACE_INFO_SIZE == GM_RACE_NET_INFO, "the race bytes of a state are the race's");

// Send flags: a state goes unsequenced without loopback and is dropped unsent
// after its time-out (a newer one follows); an impulse unguaranteed in order
// with loopback; a best lap guaranteed without loopback.
constexpr uint32_t kSendState = 48;
constexpr uint32_t kStateTimeoutMs = 1000;
constexpr uint32_t kSendImpulse = 0;
constexpr uint32_t kSendBestLap = 40;

// The remote clock: at level 0 a network car runs a little further behind;
// within the tolerance (1.5 s at level 0, 1 s at 1, 0.5 s above) its clock
// is nudged by up to a tenth of the frame, less when nearly there; beyond it
// the clock jumps to just before the newest state, or, when ahead, waits.
constexpr float kLevel0Lag = 0.075f;
constexpr float kTolerance[3] = {1.5f, 1.0f, 0.5f};
constexpr float kNudge = 0.1f;
constexpr float kNudgeNear = 0.1f;
constexpr float kJumpShort = 0.000001f;

constexpr float kSameTime = 1e-6f;
// A pair of states faster than the body's impulse limit (a little over) is
// a teleport: shown as the later state, not as a streak.
constexpr float kTeleportSlack = 1.01f;

// The correction: dropped beyond 0.3 of position, else halved about every
// 0.35 s, ending in a linear approach.
constexpr int32_t kCorrected = 7;  // elements 0-6: position and orientation
constexpr float kCorrectionDrop = 0.3f;
constexpr float kFadeRate = 2.0f;
constexpr float kFadeMinPosition = 0.1f;
constexpr float kFadeMin = 1.0f;
constexpr float kFadeMax = 2000000.0f;
constexpr float kShortQuat = 0.01f;

// A contact partner is fresh (its next impulse ignored) below 0.2 s, and
// its entry may be taken by another after 1 s (by the oldest once all are
// kept, when that one is no longer fresh).
constexpr float kContactFresh = 0.2f;
constexpr float kContactStale = 1.0f;
// An impulse comes from a contact: on this machine the two objects' centres
// lie within the contact's reach, give or take how far each may have moved
// while the sender saw it (its speed over the time a remote object is seen
// late).
constexpr float kContactReach = 4.0f;
constexpr float kSeenLate = 0.5f;

// ---- internal functions ----------------------------------------------------

int32_t numberOf(const carCAR_DATA* car) { return car->gameObject ? car->gameObject->number : -1; }
const char* nameOf(const carCAR_DATA* car) { return car->gameObject ? car->gameObject->name : ""; }

void refused(const carCAR_DATA* car, const char* what) {
  vekLogPrintf(5, "CAR: %s for %s refused\n", what, nameOf(car));
}

// A car's player is the lobby player whose race address number is the car's.
bool fromPlayerOf(const gmnRECV_REC* message, int32_t carNumber) {
  return carNumber >= 0 && carNetSenderId(message) == carNumber;
}

// ---- recent contacts ----

int32_t contactCount(const carNET_BLOCK& n) {
  return n.contactCount < 0 ? 0 : n.contactCount > CAR_NET_CONTACTS ? CAR_NET_CONTACTS : n.contactCount;
}

bool recentContact(const carNET_BLOCK& n, uint32_t classId, int32_t number) {
  for (int32_t i = 0; i < contactCount(n); ++i)
    if (n.contacts[i].classId == classId && n.contacts[i].number == number) return n.contactAge[i] < kContactFresh;
  return false;
}

float speedOf(const scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(const_cast<scnINSTANCE*>(object));
  return car ? len(car->body.velocity) : 0.0f;
}

// The object the impulse names is here and touches the car, as far as this
// machine can tell.
bool withinReach(const carCAR_DATA* car, uint32_t otherClass, int32_t otherNumber) {
  const scnINSTANCE* self = car->gameObject;
  const scnINSTANCE* other = gmFindInstance(otherClass, otherNumber);
  if (!self || !other || other == self) return false;
  r3dV a, b;
  r3dMGetPos(&self->placement, &a);
  r3dMGetPos(&other->placement, &b);
  const float reach = kContactReach + (len(car->body.velocity) + speedOf(other)) * kSeenLate;
  const r3dV d = sub(a, b);
  return dot(d, d) <= reach * reach;
}

// A vector no longer than max; the length in double, as a finite float
// vector's square may overflow a float.
r3dV clampLength(const r3dV& v, float max) {
  const double x = v.x, y = v.y, z = v.z;
  const double l = std::sqrt(x * x + y * y + z * z);
  if (!(l > max)) return v;
  const double k = max / l;
  return V(static_cast<float>(x * k), static_cast<float>(y * k), static_cast<float>(z * k));
}

// ---- history ----

// The history's records lie in increasing time order, so a state is taken
// only after the newest. A time far behind the newest means the clock the
// history followed was not the sender's (one stamp far ahead of the others,
// say): the history starts again with it. A time ahead of the newest by more
// than the time between their arrivals (and a margin) is not taken, so one
// such stamp cannot make every later state look late.
enum class Taken { kTaken, kLate, kAhead, kRange };

Taken takeState(carNET_BLOCK& n, const carNET_SNAPSHOT& s, uint32_t arrivalMs) {
  if (!(s.time >= 0.0f && s.time <= CAR_NET_TIME_MAX)) return Taken::kRange;
  if (n.historyCount > 0) {
    const float newest = n.history[n.historyCount - 1].time;
    if (s.time <= newest) {
      if (newest - s.time <= CAR_NET_TIME_RESTART) return Taken::kLate;
      vekLogPrintf(5, "CAR: state history starts again at %f (newest %f)\n", s.time, newest);
      n.historyCount = 0;
      n.clock = 0.0f;
      n.displayedCount = 0;
      std::memset(n.correction, 0, sizeof n.correction);
    } else {
      const float since = static_cast<float>(arrivalMs - n.newestArrival) / 1000.0f;
      if (s.time - newest > since + CAR_NET_TIME_AHEAD) return Taken::kAhead;
    }
  }
  if (n.historyCount >= CAR_NET_HISTORY) {
    std::memmove(n.history, n.history + 1, sizeof n.history[0] * (CAR_NET_HISTORY - 1));
    n.historyCount = CAR_NET_HISTORY - 1;
  }
  n.history[n.historyCount++] = s;
  n.newestArrival = arrivalMs;
  n.newState = 1;
  return Taken::kTaken;
}

// The latest record earlier than t, the first when none is.
int32_t findRecord(const carNET_BLOCK& n, float t) {
  int32_t found = 0;
  for (int32_t i = 0; i < n.historyCount && n.history[i].time < t; ++i) found = i;
  return found;
}

// The state between records i and i + 1 at time t; true for a teleport,
// whose later state is taken as it is.
bool interpolate(const carNET_BLOCK& n, int32_t i, float t, carSTATE_VEC* out, bool log) {
  const carNET_SNAPSHOT& a = n.history[i];
  const carNET_SNAPSHOT& b = n.history[i + 1];
  const float span = b.time - a.time;
  if (span > kSameTime) {
    const float limit = carGetImpulseParams()->maxImpLinear;
    const r3dV speed = V((b.state.v[0] - a.state.v[0]) / span, (b.state.v[1] - a.state.v[1]) / span,
                         (b.state.v[2] - a.state.v[2]) / span);
    if (dot(speed, speed) > kTeleportSlack * limit * limit) {
      if (log) vekLogPrintf(5, "reset: dx=%f, dy=%f, dy=%f\n", speed.x, speed.y, speed.z);
      *out = b.state;
      return true;
    }
  }
  float f = span < kSameTime ? 1.0f : (t - a.time) / span;
  f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  for (int32_t k = 0; k < carSV_SIZE; ++k) out->v[k] = a.state.v[k] + f * (b.state.v[k] - a.state.v[k]);
  return false;
}

// ---- motion ----

// A network car coasts: its position follows its velocity and its
// orientation its angular velocity; nothing else changes.
void coastDerivative(carCAR_DATA* car, float, carSTATE_VEC* d, int32_t, carCONTACT*, const r3dV*, const r3dV*) {
  carCoastDerivative(car, d);
}

// The state moved by h; a held car (its player left) stops where it is.
void extrapolate(carCAR_DATA* car, carSTATE_VEC* s, float h) {
  if (car->net.hold) {
    RigidBody& b = car->body;
    b.velocity = b.angularVelocity = b.momentum = b.angularMomentum = V(0, 0, 0);
    for (int32_t i = 0; i < 3; ++i) s->v[carSV_MOMENTUM + i] = s->v[carSV_ANGMOMENTUM + i] = 0.0f;
    return;
  }
  carSetState(car, s);
  carSTATE_VEC next;
  carEulerStep(car, s, h, &next, coastDerivative, 0, nullptr, nullptr, nullptr);
  *s = next;
}

// ---- correction ----

void fixShortQuat(carSTATE_VEC* s) {
  const float* q = s->v + carSV_QUAT;
  if (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] >= kShortQuat * kShortQuat) return;
  s->v[carSV_QUAT] = 1.0f;
  s->v[carSV_QUAT + 1] = s->v[carSV_QUAT + 2] = s->v[carSV_QUAT + 3] = 0.0f;
}

void applyCorrection(const carNET_BLOCK& n, carSTATE_VEC* s, float sign) {
  for (int32_t k = 0; k < carSV_SIZE; ++k) s->v[k] += sign * n.correction[k];
  fixShortQuat(s);
}

void setCorrection(carNET_BLOCK& n, const carSTATE_VEC& shown, const carSTATE_VEC& truth) {
  std::memset(n.correction, 0, sizeof n.correction);
  for (int32_t k = 0; k < kCorrected; ++k) n.correction[k] = shown.v[k] - truth.v[k];
}

void fadeCorrection(carNET_BLOCK& n, float dt) {
  float* c = n.correction;
  if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > kCorrectionDrop * kCorrectionDrop) {
    std::memset(n.correction, 0, sizeof n.correction);
    return;
  }
  for (int32_t k = 0; k < carSV_SIZE; ++k) {
    const float least = k < 3 ? kFadeMinPosition : kFadeMin;
    float rate = kFadeRate * std::fabs(c[k]);
    rate = rate < least ? least : rate > kFadeMax ? kFadeMax : rate;
    c[k] = mathApproach(c[k], 0.0f, rate, dt);
  }
}

// What was shown at the last step against what the history now says was
// there then: the difference is faded out instead of jumping.
void measureCorrection(carNET_BLOCK& n) {
  if (!n.displayedCount || n.historyCount < 2) return;
  const float shownAt = n.displayed.time;
  const int32_t i = findRecord(n, shownAt);
  if (i + 1 < n.historyCount) {
    carSTATE_VEC then;
    interpolate(n, i, shownAt, &then, false);
    setCorrection(n, n.displayed.state, then);
  }
  n.displayedCount = 0;
}

// The state with the faded correction is what the car shows.
void show(carCAR_DATA* car, carSTATE_VEC* s, float dt) {
  carNET_BLOCK& n = car->net;
  fadeCorrection(n, dt);
  applyCorrection(n, s, 1.0f);
  carSetState(car, s);
  n.displayed.state = *s;
  n.displayed.time = n.clock;
  n.displayedCount = 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t carNetStateRate(int32_t level) { return kStateRates[gmNetBpsClamp(level)]; }

void carNetRegister(carCAR_DATA* car) {
  gmpADDRESS* address = car && car->gameObject ? car->gameObject->address : nullptr;
  if (!address) return;
  gmNet().gmnRegisterMsg(GM_NET_ID_CAR_STATE, CAR_MSG_NET_STATE.number, address);
  gmNet().gmnRegisterMsg(GM_NET_ID_CAR_IMPULSE, CAR_MSG_NET_IMPULSE.number, address);
  gmNet().gmnRegisterMsg(GM_NET_ID_CAR_BESTLAP, CAR_MSG_NET_BESTLAP.number, address);
}

void carNetUnregister(carCAR_DATA* car) {
  if (gmpADDRESS* address = car && car->gameObject ? car->gameObject->address : nullptr)
    gmNet().gmnUnregisterMsg(address);
}

int32_t carNetPlayerAddress(const gmRaceNet_PLAYER* lobbyRecord) {
  return lobbyRecord ? lobbyRecord->addrNum : -1;
}

int32_t carNetSenderId(const gmnRECV_REC* message) {
  if (!message || !message->player) return -1;
  int32_t players = gmNet().gmRaceNet_GetNumPlayers();
  if (players > GM_LOBBY_PLAYERS_MAX) players = GM_LOBBY_PLAYERS_MAX;
  for (int32_t i = 0; i < players; ++i) {
    gmRaceNet_PLAYER p{};
    if (gmNet().gmRaceNet_GetPlayer(i, &p) && p.player == message->player) return p.addrNum >= 0 ? p.addrNum : -1;
  }
  return -1;
}

void carNetReceiveState(carCAR_DATA* car, const gmnRECV_REC* message) {
  if (!car || !message || car->kind != carKIND_REMOTE) return;
  // Every car hears every state; a state names no car, its sender does.
  if (!fromPlayerOf(message, numberOf(car))) return;
  carNET_SNAPSHOT s;
  if (!carNetDecodeState(message->payload, message->size, &s)) {
    refused(car, "a state of a wrong size or time");
    return;
  }
  switch (takeState(car->net, s, message->time)) {
    case Taken::kRange: refused(car, "a state time out of range"); break;
    case Taken::kAhead: refused(car, "a state time far ahead"); break;
    case Taken::kTaken:
    case Taken::kLate: break;  // late or twice: unsequenced states may come so
  }
}

void carNetReceiveImpulse(carCAR_DATA* car, const gmnRECV_REC* message) {
  if (!car || !message || car->kind != carKIND_PLAYER) return;
  carNET_IMPULSE m;
  if (!carNetDecodeImpulse(message->payload, message->size, &m)) {
    refused(car, "an impulse of a wrong size or value");
    return;
  }
  const int32_t number = numberOf(car);
  if (number < 0 || m.carClass != CAR_CLASS_ID || m.carNumber != number) return;  // another car's
  if (m.otherClass == CAR_CLASS_ID && !fromPlayerOf(message, m.otherNumber)) {
    refused(car, "an impulse naming a car its sender does not drive");
    return;
  }
  // The world's objects are the host's (a client's replicas only follow
  // its snapshots): only the host pushes with one.
  if (m.otherClass != CAR_CLASS_ID && !gmNet().gmnPlayerIsHost(message->player)) {
    refused(car, "an impulse naming a world object from a player who does not host");
    return;
  }
  if (!withinReach(car, m.otherClass, m.otherNumber)) {
    refused(car, "an impulse from an object out of reach");
    return;
  }
  if (recentContact(car->net, m.otherClass, m.otherNumber)) return;
  // The 0.2 s guard holds for every pair: an impulse whose pair cannot be
  // remembered is not taken.
  if (!carNetRememberContact(&car->net, m.otherClass, m.otherNumber)) {
    refused(car, "an impulse beyond the contacts a car keeps");
    return;
  }
  const carIMPULSE_PARAMS* limits = carGetImpulseParams();
  const r3dV linear = clampLength(m.linear, limits->maxImpLinear * car->body.mass);
  const r3dV angular = clampLength(m.angular, limits->maxImpAng);
  rbApplyImpulse(&car->body, &linear, &angular);
}

void carNetReceiveSync(carCAR_DATA* car, const gmnRECV_REC* message) {
  if (!car || !message) return;
  carNET_BESTLAP m;
  if (!carNetDecodeBestLap(message->payload, message->size, &m)) {
    refused(car, "a best lap of a wrong size or time");
    return;
  }
  const int32_t number = numberOf(car);
  if (number < 0 || m.carNumber != number) return;  // another car's
  if (car->kind != carKIND_REMOTE) {
    vekLogPrintf(5, "somebody wants to syncronize with non-network player %s\n", nameOf(car));
    return;
  }
  if (!fromPlayerOf(message, number)) {
    refused(car, "a best lap from another player");
    return;
  }
  if (m.time < 0.0f) {
    refused(car, "a negative best lap");
    return;
  }
  gmRaceSetBestLap(car->gameObject, m.time);
}

void carNetSendBestLap(carCAR_DATA* car) {
  if (!car || car->kind != carKIND_PLAYER || !car->gameObject || !gmIsNetRace()) return;
  carNET_BESTLAP m{numberOf(car), 0.0f};
  gmRaceGetCarInfo(car->gameObject, nullptr, nullptr, nullptr, &m.time, nullptr);
  uint8_t bytes[CAR_NET_BESTLAP_SIZE];
  carNetEncodeBestLap(&m, bytes);
  gmNet().gmnSend(-1, GM_NET_ID_CAR_BESTLAP, bytes, CAR_NET_BESTLAP_SIZE, kSendBestLap);
}

void carNetSendImpulse(scnINSTANCE* other, carCAR_DATA* car, const r3dV* linear, const r3dV* angular) {
  if (!car || !car->gameObject || car->gameObject->classId != CAR_CLASS_ID || !linear || !angular) return;
  const int32_t number = numberOf(car);
  carNET_IMPULSE m{CAR_NET_NO_CLASS,     CAR_NET_NO_NUMBER, CAR_CLASS_ID, number,
                   CAR_NET_IMPULSE_MARK, *linear,           *angular};
  if (other) {
    m.otherClass = other->classId;
    m.otherNumber = other->number;
    // Both cars of a contact see it: whoever told the other first, once.
    if (recentContact(car->net, m.otherClass, m.otherNumber)) return;
    if (const carCAR_DATA* o = carOf(other))
      if (recentContact(o->net, CAR_CLASS_ID, number)) return;
  }
  uint8_t bytes[CAR_NET_IMPULSE_SIZE];
  carNetEncodeImpulse(&m, bytes);
  gmNet().gmnSend(-1, GM_NET_ID_CAR_IMPULSE, bytes, CAR_NET_IMPULSE_SIZE, kSendImpulse);
  if (other) carNetRememberContact(&car->net, m.otherClass, m.otherNumber);
}

void carNetSendState(carCAR_DATA* car, float dt) {
  if (!car || car->kind != carKIND_PLAYER || !gmIsNetRace()) return;
  carNET_BLOCK& n = car->net;
  n.clock += dt;
  uint8_t control = 0;
  carEncodeControls(car, &control);
  const int32_t level = gmNetBpsLevel();
  n.sendPeriod = 1.0f / static_cast<float>(carNetStateRate(level));
  n.sendAccum += dt;
  bool due = false;
  if (level >= 2 && control != n.lastControl && n.sendAccum >= 0.5f * n.sendPeriod) {
    // A change of the controls goes at once, but key chatter not every frame.
    due = true;
    n.sendAccum = 0.0f;
  } else if (n.sendAccum >= n.sendPeriod) {
    due = true;
    n.sendAccum -= n.sendPeriod;
  }
  if (!due) return;
  n.lastControl = control;
  carNET_SNAPSHOT s{};
  s.control = control;
  s.time = n.clock;
  carGetState(car, &s.state);
  gmRaceNetPackCarInfo(car->gameObject, s.raceInfo);
  uint8_t bytes[CAR_NET_STATE_SIZE];
  carNetEncodeState(&s, bytes);
  if (!gmNet().gmnIsSessionActive()) return;
  const gmnSEND_REQ request = {GMN_ALL_PLAYERS,    GM_NET_ID_CAR_STATE, bytes,
                               CAR_NET_STATE_SIZE, kSendState,          kStateTimeoutMs};
  gmNet().gmnSendEx(&request);
}

void carNetRemoteStep(carCAR_DATA* car, float dt) {
  if (!car) return;
  carNET_BLOCK& n = car->net;
  if (n.historyCount > 0) {
    const carNET_SNAPSHOT& newest = n.history[n.historyCount - 1];
    if (n.newState) gmRaceNetApplyCarInfo(car->gameObject, newest.raceInfo);
    const int32_t level = gmNetBpsLevel();
    const float target = newest.time - (level == 0 ? kLevel0Lag : 0.0f);
    const float d = target - (n.clock + dt);
    const float off = std::fabs(d);
    if (off <= kTolerance[level < 2 ? level : 2]) {
      float s = dt * kNudge;
      if (off <= kNudgeNear) s *= off / kNudgeNear;
      if (s > off) s = off;
      dt += d > 0.0f ? s : -s;
    } else if (d < 0.0f) {
      return;  // ahead of every state: the car waits for newer ones
    } else {
      n.clock += d - kJumpShort;
    }
  }
  n.clock += dt;
  carSTATE_VEC s;
  if (n.historyCount > 0) {
    const int32_t i = findRecord(n, n.clock);
    if (i + 1 < n.historyCount) {
      if (interpolate(n, i, n.clock, &s, true)) std::memset(n.correction, 0, sizeof n.correction);
      else measureCorrection(n);
      carDecodeControls(car, n.history[i].control);
      show(car, &s, dt);
      return;
    }
    if (n.newState) {
      // Past the newest state just received: what would have been shown,
      // against the newest state brought to now.
      carSTATE_VEC shown;
      if (n.displayedCount) shown = n.displayed.state;
      else carGetState(car, &shown);
      extrapolate(car, &shown, dt);
      const carNET_SNAPSHOT& newest = n.history[n.historyCount - 1];
      s = newest.state;
      extrapolate(car, &s, n.clock - newest.time);
      setCorrection(n, shown, s);
      show(car, &s, dt);
      return;
    }
  }
  carGetState(car, &s);
  applyCorrection(n, &s, -1.0f);
  extrapolate(car, &s, dt);
  show(car, &s, dt);
}

void carNetAgePartners(carCAR_DATA* car, float dt) {
  if (!car) return;
  for (int32_t i = 0; i < contactCount(car->net); ++i) car->net.contactAge[i] += dt;
}

int32_t carNetRememberContact(carNET_BLOCK* block, uint32_t classId, int32_t number) {
  if (!block) return 0;
  int32_t count = contactCount(*block);
  int32_t at = -1;
  for (int32_t i = 0; i < count && at < 0; ++i)
    if (block->contacts[i].classId == classId && block->contacts[i].number == number) at = i;
  for (int32_t i = 0; i < count && at < 0; ++i)
    if (block->contactAge[i] > kContactStale) at = i;
  if (at < 0 && count < CAR_NET_CONTACTS) at = count++;
  if (at < 0) {
    // All kept: the oldest goes, unless its guard still holds.
    int32_t oldest = 0;
    for (int32_t i = 1; i < count; ++i)
      if (block->contactAge[i] > block->contactAge[oldest]) oldest = i;
    if (!(block->contactAge[oldest] >= kContactFresh)) return 0;
    at = oldest;
  }
  block->contactCount = count;
  block->contacts[at] = carNET_CONTACT_KEY{classId, number};
  block->contactAge[at] = 0.0f;
  return 1;
}

void carNetInstall() {
  gmNETSERVICES table{};
  table.version = GM_NET_VERSION;
#define CAR_NET_ENTRY(result, name, parameters, standIn) table.name = name;
  GM_NET_CAR_ENTRIES(CAR_NET_ENTRY)
#undef CAR_NET_ENTRY
  gmInstallNet(&table);
}
