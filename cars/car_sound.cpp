// Car sounds: the channels of every car (six for a viewport player's car,
// two for the others) made from named sound-channel nodes of the model
// database; each frame the car's sound inputs (speed, controls, motor mode,
// air, hits, surfaces, wheel spin, water, tunnels) and the states each
// channel plays; and the voice budget of the other cars by sound quality.
// Depends on the sound manager's channels, the game's ground noise and
// settings, the trigger volumes (tunnels) and the car's physics records.
#include "cars/car_local.h"

#include "core/framework/vekcfg.h"
#include "engine/vvol/vvol.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "services/sound/snm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// Channel slots of a player's car, in creation order; other cars use the
// first two for their motor and surfaces.
enum Slot : int32_t { MOTOR = 0, MOTOR2 = 1, SUSPENSION = 2, HITS = 3, SURFACES = 4, SPIN = 5 };
constexpr int32_t SLOTS = 6;
constexpr int32_t AI_MOTOR = 0, AI_SURFACES = 1;

// Node table entries.
enum Node : int32_t {
  N_MOTOR = 0,       // + type: "car_motor", "car_motor_b", "car_motor_h"
  N_MOTOR2 = 3,      // + type
  N_SUSPENSION = 6,  //
  N_HITS = 7,
  N_SURFACES = 8,
  N_SPIN = 9,  // + type
  N_AI_MOTOR = 12,
  N_AI_SURFACES = 13,
  NODES = 14
};
// The nodes and the states each must have to be driven.
constexpr const carSOUND_NODE* kNodes = CAR_SOUND_NODES;
// kNodes is indexed with the Node values, so a node added to one list but not the other must stop
// the build.
static_assert(CAR_SOUND_NODE_COUNT == NODES);
// By slot of a player's car (the nodes of type 0 stand for their types).
constexpr int32_t kExpected[SLOTS] = {kNodes[N_MOTOR].states,      kNodes[N_MOTOR2].states,
                                      kNodes[N_SUSPENSION].states, kNodes[N_HITS].states,
                                      kNodes[N_SURFACES].states,   kNodes[N_SPIN].states};
constexpr int32_t AI_MOTOR_STATES = kNodes[N_AI_MOTOR].states, AI_SURFACE_STATES = kNodes[N_AI_SURFACES].states;

// Motor modes.
enum Mode : int32_t { IDLE = 0, STARTING = 1, DRIVING = 2, SLOWING = 3, ROLLING = 4 };

// Surface tables: rolling state, hit state (head-on or landing), side-hit
// state, -1 none; the break flag of the player's table.
constexpr int32_t SURFACE_KINDS = 11;
// Water is the highest kind, so when the wheels touch several surfaces the maximum taken in
// lowestDistance lets water win.
constexpr int32_t SURFACE_WATER = 10;
struct SurfaceRow {
  int32_t rolling, hit, side, brk;
};
// The row index is the surface kind: row 7 rolls in state 3, sounds a head-on hit in state 7 and a
// side hit in state 12. Kinds may share a state, as 1, 2 and 3 share hit state 5. The indices must
// stay below the 18 states of the player's surface node.
constexpr SurfaceRow kPlayerSurfaces[SURFACE_KINDS] = {
    {-1, -1, -1, 0}, {0, 5, -1, 0}, {1, 5, -1, 0},  {0, 5, -1, 1},   {-1, -1, -1, 0}, {4, 8, -1, 0},
    {15, 13, -1, 0}, {3, 7, 12, 0}, {9, 10, 11, 0}, {16, 14, 17, 0}, {2, 6, -1, 1}};
// Fits the four states of the other cars' surface node: water alone has a rolling sound, and kinds
// 8 and 9 have just a head-on hit.
constexpr SurfaceRow kOtherSurfaces[SURFACE_KINDS] = {
    {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
    {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, 1, -1, 0},  {-1, 2, -1, 0},  {3, 0, -1, 0}};

// Motor start positions (ms) by speed band, for motor states 0 and 6.
constexpr uint32_t kStart0[4] = {0, 1380, 3350, 6810};
constexpr uint32_t kStart6[4] = {0, 1000, 3000, 3000};
constexpr uint32_t MOTOR2_BAND_MS = 1380;

// Motor states.
constexpr int32_t M_START = 0, M_DRIVE = 1, M_IDLE = 2, M_OFF = 3, M_AIR = 4, M_LAND = 5, M_REVERSE = 6;
// Collision and boost states.
constexpr int32_t H_CAR = 0, H_OBJECT = 1, H_HARD = 2, H_BRAKE = 3, H_BOOST = 4, H_BOOST_END = 5, H_RESET = 6;

constexpr int32_t TUNNEL_MAX = 16;
constexpr int32_t TUNNEL_PRESET = 14;
#define CAR_TUNNEL_PREFIX "car_tunnel"
constexpr float WATER_VOLUME = -5.0f;  // dB
constexpr float NEAR_PLAYER = 10.0f;   // units: other cars sound within this of player 0's car
constexpr float SWITCH_LOCK = 3.0f;    // s
constexpr float SOUND_PROBE = 0.09f;   // a wheel farther than this above the ground is in the air
constexpr float LANDING_SPEED = 17.5f;

// Kept from frame to frame while the car is active and zeroed as a whole in carSoundFrame while it
// is not, so a new field must be valid at zero.
struct SoundState {
  int32_t quality, active;
  uint32_t motorTime;
  int32_t racing, forward, back, jump;
  float speed;
  int32_t modeBefore, mode;
  // Seconds since the mode last became STARTING [0], SLOWING [1] and IDLE [2]. All three run on in
  // every mode and are set back to 0 where readInputs enters that mode.
  float timers[3];
  int32_t braking, boosting;
  float previousSpeed, slowing;
  int32_t motorOn, motorSwitched;
  float motorOff;
  int32_t impactKind;
  float impactSpeed;
  int32_t impactHeadOn;
  // Seconds left in which further surface hits are ignored; set to 1 by an impact.
  float impactCool;
  int32_t airborne, bodyInWater, wheelKind, surfaceChanged;
  // The first four are latched until serveHits plays them or dropTriggers clears them; tookOff and
  // landed hold for a single frame.
  int32_t carHit, objectHit, hardHit, reset, tookOff, landed;
  float spinTimer;
  int32_t wheelSpin;
  int32_t inTunnel;
};

struct CarSound {
  // A slot is null where its node was not found or its channel could not be made, and slots 2 to 5
  // stay null for other cars.
  snmCHANNEL* channels[SLOTS];
  int32_t tunnelCount;
  modOBJECT* tunnels[TUNNEL_MAX];
  SoundState s;
  int32_t player;  // a viewport player's car
};

// ---- state -----------------------------------------------------------------

modOBJECT* g_nodes[NODES] = {};
float g_lock = 0;
carCAR_DATA* g_nearest = nullptr;
// The sound quality, read every frame, kept by the store's change count.
vekCFGKEPT g_soundQuality{};

// ---- internal functions ----------------------------------------------------

CarSound* soundOf(carCAR_DATA* car) { return car ? static_cast<CarSound*>(car->sound) : nullptr; }

// Keeps a kind usable as a table index: anything out of range becomes 0, whose row plays nothing.
int32_t clampKind(int32_t kind) { return kind >= 0 && kind < SURFACE_KINDS ? kind : 0; }

// Needs x0 < x1. An impact speed of 18 between 1 and 35, mapped to -5..0 dB, gives -5 + 5 * 17 /
// 34 = -2.5 dB.
float lerpClamped(float x, float x0, float x1, float y0, float y1) {
  if (x <= x0) return y0;
  if (x >= x1) return y1;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// The limits belong to the lower band: 26 gives band 1, 30 gives band 2. The result indexes
// kStart0 and kStart6, so it must stay within 0..3.
int32_t band(float speed) { return speed > 35 ? 3 : speed > 26 ? 2 : speed > 10 ? 1 : 0; }

// The state numbers used below are fixed, so a channel whose node has another number of states is
// left alone rather than driven with the wrong ones.
bool usable(snmCHANNEL* c, int32_t states) { return c && snmChannelGetNStates(c) == states; }

void setVolume(snmCHANNEL* c, int32_t state, float dB) {
  if (snmSTATE* st = snmChannelGetState(c, state)) st->volume = dB;
}

// Covers the three states in which the motor pulls. serveMotor sets the value before it plays the
// next state: 0 when starting, 1000 when slowing.
void clearFadeOuts(snmCHANNEL* c, uint32_t value) {
  for (int32_t i : {M_START, M_REVERSE, M_DRIVE})
    if (snmSTATE* st = snmChannelGetState(c, i)) st->fadeOut = value;
}

// Lets the motor sound begin further in when the car is already moving: at speed 30 the start
// state begins at 3350 ms and the reverse state at 3000 ms.
void setStarts(snmCHANNEL* c, float speed) {
  const int32_t b = band(speed);
  if (snmSTATE* st = snmChannelGetState(c, M_START)) st->startTime = kStart0[b];
  if (snmSTATE* st = snmChannelGetState(c, M_REVERSE)) st->startTime = kStart6[b];
}

// A wheel counts as 0 when it touches ground or water and as twice the probe otherwise, so the
// result is 1 just when no wheel touches, which includes a car without wheels. The kind returned
// is the highest among the touching wheels.
int32_t lowestDistance(const carCAR_DATA* car, int32_t* kind, bool* onSurface) {
  float best = 2.0f * SOUND_PROBE;
  int32_t k = 0;
  bool touched = false;
  const carPHYS_WORLD* world = carGetPhysWorld();
  for (int32_t w = 0; w < car->wheelCount; ++w) {
    carCONTACT c;
    float d = 2.0f * SOUND_PROBE;
    auto* mutableCar = const_cast<carCAR_DATA*>(car);
    if (carGetWheelContact(mutableCar, &mutableCar->body, w, CAR_WHEEL_PROBE, &c)) {
      d = 0;
      touched = true;
      // Without a surface callback the wheel still counts as touching, but with kind 0, which has
      // no sounds.
      const int32_t kindHere = world && world->surfaceKind ? clampKind(world->surfaceKind(&c.hit)) : 0;
      k = std::max(k, kindHere);
    }
    float depth = 0;
    // Water is tested apart from the ground contact, so a wheel in water is not airborne even when
    // the ground is out of reach.
    if (carSFXGetWheelWater(mutableCar, w, nullptr, nullptr, nullptr, nullptr, &depth)) {
      d = 0;
      touched = true;
      k = std::max(k, SURFACE_WATER);
    }
    best = std::min(best, d);
  }
  *kind = k;
  *onSurface = touched;
  return best > SOUND_PROBE ? 1 : 0;
}

// The sound inputs of this frame.
void readInputs(carCAR_DATA* car, CarSound* cs, float dt) {
  // The old speed, mode, surface and airborne flag are each saved or compared before they are
  // overwritten; the changes found below depend on that order.
  SoundState& s = cs->s;
  s.previousSpeed = s.speed;
  s.speed = car->gameObject ? carGetSpeed(car->gameObject, nullptr) : 0.0f;
  // A car without a setup counts as racing, so its sounds are not held back.
  s.racing = car->setup ? (car->setup->raceState == 1 ? 1 : 0) : 1;
  s.forward = carHeld(car, carCTL_FORW) & 1;
  s.back = carHeld(car, carCTL_BACK) & 1;
  s.jump = carHeld(car, carCTL_JUMP) & 1;
  s.slowing = s.speed < s.previousSpeed ? s.slowing + dt : 0.0f;
  s.modeBefore = s.mode;
  s.braking = car->brake && s.speed > 1 ? 1 : 0;
  // Uses the mode of the last frame, because this frame's mode is settled further down.
  s.boosting = car->boost.boosting && s.speed > 0.5f && (s.modeBefore == STARTING || s.modeBefore == DRIVING);
  s.impactKind = 0;
  if (s.impactCool >= 1e-6f) {
    s.impactCool -= dt;
  } else {
    const carSURFACE_HIT& h = car->events.surfaceHit;
    // A side hit counts at any speed above 0, a head-on hit needs more than 1.
    if (h.surface && s.speed > (h.headOn ? 1.0f : 0.0f)) {
      s.impactKind = clampKind(h.surface);
      s.impactHeadOn = h.headOn;
      s.impactSpeed = h.impactSpeed;
    }
  }
  int32_t kind = 0;
  bool onSurface = false;
  const int32_t high = lowestDistance(car, &kind, &onSurface);
  s.surfaceChanged = kind != s.wheelKind ? 1 : 0;
  s.wheelKind = kind;
  const int32_t wasAirborne = s.airborne;
  // A car that comes down without a recorded hit or contact gets a made-up head-on impact, so that
  // the landing is heard. LANDING_SPEED gives about -2.6 dB in serveSurfaces and stays under the
  // 20 that would set hardHit.
  if (wasAirborne && onSurface && !s.impactKind && s.impactCool < 1e-6f && car->events.bodyCount == 0 &&
      car->events.wheelCount == 0 && kind) {
    s.impactKind = kind;
    s.impactHeadOn = 1;
    s.impactSpeed = LANDING_SPEED;
  }
  // Stands after the landing case so that recorded and made-up impacts both start the pause.
  if (s.impactKind) s.impactCool = 1.0f;
  s.airborne = (high || wasAirborne) && !onSurface ? 1 : 0;
  s.tookOff = s.airborne && !wasAirborne ? 1 : 0;
  s.landed = !s.airborne && wasAirborne && kind != SURFACE_WATER ? 1 : 0;
  // Once set it stays set, since serveHits may be busy with a more urgent trigger in this frame.
  s.hardHit = s.hardHit || (s.impactKind && s.impactHeadOn && s.impactSpeed > 20) ? 1 : 0;
  s.bodyInWater = kind == SURFACE_WATER ? 1 : 0;
  for (float& t : s.timers) t += dt;
  // Rolling onto kind 3 or 10 interrupts driving for the one frame of the change; the motor then
  // has to start again.
  const bool brk = s.surfaceChanged && kPlayerSurfaces[s.wheelKind].brk;
  if (s.speed >= 1) {
    // Braking, a hit, an impact or a breaking surface counts as letting go of the keys, which
    // drops the motor out of its driving modes.
    const bool pushing = (s.forward || s.back) && !s.braking && !s.objectHit && !s.carHit && !s.impactKind && !brk;
    if (pushing) {
      // STARTING lasts one pushing frame and then becomes DRIVING. A new start needs more than
      // 0.33 s since the last one, so quick taps do not restart the motor sound again and again.
      if (s.mode == STARTING || s.mode == DRIVING) {
        s.mode = DRIVING;
      } else if (s.timers[0] > 0.33f) {
        s.mode = STARTING;
        s.timers[0] = 0;
      }
    } else if (s.speed >= 2) {
      // SLOWING is likewise a single frame: the next one without a push finds neither STARTING nor
      // DRIVING and goes to ROLLING. While race flag 0x200 is set and the last slowing is at most
      // 3 s old, the driving mode is kept instead.
      if (s.mode != STARTING && s.mode != DRIVING) {
        s.mode = ROLLING;
      } else if (!((gmRaceFlags & 0x200) && s.timers[1] <= 3.0f)) {
        s.mode = SLOWING;
        s.timers[1] = 0;
      }
    } else {
      s.mode = IDLE;
      s.timers[2] = 0;
    }
  } else if ((!s.forward && !s.back) || s.timers[2] > 0.3f) {
    // Below speed 1 a held key keeps the old mode until 0.3 s have passed since the last idle;
    // without a key the car idles at once.
    s.mode = IDLE;
    s.timers[2] = 0;
  }
  // True for one frame only, so serveMotor plays the switch-off sound once.
  s.motorSwitched = 0;
  if (!s.motorOn) {
    // Rolling does not turn the motor on: a car that is pushed or runs downhill with its motor off
    // stays quiet.
    if (s.mode != IDLE && s.mode != ROLLING) {
      s.motorOn = 1;
      s.motorSwitched = 1;
      s.motorOff = 0;
    }
  } else if (s.mode == IDLE) {
    s.motorOff += dt;
    // The motor goes off after more than 4 s of unbroken idling; any other mode starts the count
    // again.
    if (s.motorOff > 4.0f) {
      s.motorOn = 0;
      s.motorSwitched = 1;
    }
  } else {
    s.motorOff = 0;
  }
  float slip = 0;
  // Looks at wheels 2 and 3 alone; a car with two wheels or fewer never reports wheel spin.
  for (int32_t w = 2; w < std::min(car->wheelCount, 4); ++w)
    slip = std::max(slip, carGetWheelSpinSlip(car, w, nullptr, nullptr));
  if (!s.braking && s.speed <= 5 && slip > 0.45f) s.spinTimer += dt;
  else s.spinTimer = 0;
  // The slip must last over 0.3 s at low speed, which keeps short slips from starting the sound.
  s.wheelSpin = s.spinTimer > 0.3f && (s.forward || s.back) ? 1 : 0;
  // Tunnel volumes are looked up for player cars alone, in carSoundCreate.
  if (cs->player && cs->tunnelCount > 0) {
    const r3dV p = car->body.position;
    s.inTunnel = vmngFindPointVolume(&p, cs->tunnelCount, cs->tunnels) >= 0 ? 1 : 0;
  } else {
    s.inTunnel = 0;
  }
}

// The checks go from strongest to weakest: switched off, not racing, in the air or landing, and
// last the mode. Each of the earlier ones returns, so the mode cannot override it.
void serveMotor(snmCHANNEL* c, SoundState& s) {
  c->volume = s.bodyInWater ? WATER_VOLUME : 0.0f;
  if (s.motorSwitched && !s.motorOn) {
    snmChannelPlay(c, M_OFF);
    return;
  }
  // After the one frame that plays M_OFF the channel is left to itself while the motor is off.
  if (!s.motorOn) return;
  if (!s.racing) {
    snmChannelPlay(c, M_IDLE);
    return;
  }
  if (s.airborne) {
    // The air state is entered by the DRIVING case below, above speed 20; once there it is left
    // alone until the car lands.
    if (snmChannelIsState(c, M_AIR)) return;
  } else if (s.landed && snmChannelIsState(c, M_AIR)) {
    // The landing state leads on to M_START, so the start position must match the present speed
    // before it plays.
    if (s.mode == DRIVING) {
      clearFadeOuts(c, 0);
      setStarts(c, s.speed);
    }
    if (snmSTATE* land = snmChannelGetState(c, M_LAND)) land->next = M_START;
    snmChannelPlay(c, M_LAND);
    return;
  }
  // Lets the landing sound finish; playing a mode here would cut it off.
  if (snmChannelIsState(c, M_LAND)) return;
  // Read before the switch below changes the state, or the time would be lost. serveMotor2 and
  // serveHits use it later in the same frame.
  s.motorTime = snmChannelIsState(c, M_START) ? snmChannelGetTimer(c) : 0;
  switch (s.mode) {
    case STARTING:
      clearFadeOuts(c, 0);
      setStarts(c, s.speed);
      snmChannelPlay(c, s.back ? M_REVERSE : M_START);
      break;
    case DRIVING: snmChannelPlay(c, s.airborne && s.speed > 20 ? M_AIR : M_DRIVE); break;
    case SLOWING:
      clearFadeOuts(c, 1000);
      snmChannelPlay(c, M_IDLE);
      break;
    default: snmChannelPlay(c, M_IDLE); break;
  }
}

// A sound begins in the single SLOWING frame, plays on through ROLLING and is stopped by every
// other mode.
void serveMotor2(snmCHANNEL* c, const SoundState& s) {
  c->volume = s.bodyInWater ? WATER_VOLUME : 0.0f;
  if (!s.racing) {
    snmChannelStop(c);
    return;
  }
  if (s.speed < 3) snmChannelStop(c);
  if (s.mode == SLOWING) {
    // From speed 5 up the state depends on how far the motor's start had got: 900 ms picks state
    // 0, 2000 ms picks state 1. A motor that was not in its start state gives 0 and so also picks
    // state 0.
    if (s.speed < 5) snmChannelPlay(c, 2);
    else snmChannelPlay(c, s.motorTime < MOTOR2_BAND_MS ? 0 : 1);
  } else if (s.mode != ROLLING) {
    snmChannelStop(c);
  }
}

void serveSuspension(snmCHANNEL* c, const SoundState& s) {
  if (!s.racing) {
    snmChannelStop(c);
    return;
  }
  // The jump key tells a jump (state 0) from wheels that merely lose the ground (state 2).
  if (s.tookOff) snmChannelPlay(c, s.jump ? 0 : 2);
  else if (s.landed) snmChannelPlay(c, 1);
}

// A trigger the collision channel will not play goes: one held over would
// keep the motor out of its driving modes for good, or sound a stale hit at
// the race start.
void dropTriggers(SoundState& s) { s.carHit = s.objectHit = s.reset = s.hardHit = 0; }

void serveHits(snmCHANNEL* c, SoundState& s) {
  if (!s.racing) {
    dropTriggers(s);
    snmChannelStop(c);
    return;
  }
  // One trigger a frame, each cleared when used.
  if (s.reset) {
    // The reset comes first, then car, object and hard hits; a trigger that loses stays set and
    // gets its turn in a later frame.
    s.reset = 0;
    snmChannelPlay(c, H_RESET);
  } else if (s.carHit) {
    s.carHit = 0;
    snmChannelPlay(c, H_CAR);
  } else if (s.objectHit) {
    s.objectHit = 0;
    snmChannelPlay(c, H_OBJECT);
  } else if (s.hardHit) {
    s.hardHit = 0;
    snmChannelPlay(c, H_HARD);
  }
  if (s.boosting) {
    // Waits for a free channel, so the boost does not cut off a hit that is still sounding, but it
    // may replace its own ending.
    if (!snmChannelIsPlaying(c) || snmChannelIsState(c, H_BOOST_END)) {
      // Starts the boost sound as far in as the motor's start had got.
      if (snmSTATE* st = snmChannelGetState(c, H_BOOST)) st->startTime = s.motorTime;
      snmChannelPlay(c, H_BOOST);
    }
  } else if (snmChannelIsState(c, H_BOOST)) {
    snmChannelPlay(c, H_BOOST_END);
  }
  // Handled last, so braking takes the channel over from a hit or boost begun above.
  if (s.braking) snmChannelPlay(c, H_BRAKE);
  else if (snmChannelIsState(c, H_BRAKE)) snmChannelStop(c);
}

void serveSurfaces(snmCHANNEL* c, const SoundState& s, const SurfaceRow* table) {
  if (!s.racing) {
    snmChannelStop(c);
    return;
  }
  const SurfaceRow& hitRow = table[clampKind(s.impactKind)];
  int32_t hit = -1;
  if (s.impactKind && s.impactHeadOn && s.impactSpeed > 1 && s.speed > 1) hit = hitRow.hit;
  else if (s.impactKind && !s.impactHeadOn && s.impactSpeed > 1e-6f && s.speed > 1) hit = hitRow.side;
  if (hit >= 0) {
    // The volume is set before playing, so the hit does not begin with that of an earlier one.
    setVolume(c, hit, lerpClamped(s.impactSpeed, 1, 35, -5, 0));
    snmChannelPlay(c, hit);
  }
  // Hits and rolling share this channel; while any hit state of the table sounds, the rolling
  // sound has to wait.
  for (int32_t k = 0; k < SURFACE_KINDS; ++k)
    if ((table[k].hit >= 0 && snmChannelIsState(c, table[k].hit)) ||
        (table[k].side >= 0 && snmChannelIsState(c, table[k].side)))
      return;
  const int32_t rolling = table[s.wheelKind].rolling;
  if (!s.wheelKind || s.speed < 2 || rolling < 0) {
    snmChannelStop(c);
    return;
  }
  // Louder with speed: water at 7.75 is halfway from 0.5 to 15 and gives -5 dB, other surfaces at
  // 17.75 give -10 dB.
  setVolume(c, rolling,
            s.wheelKind == SURFACE_WATER ? lerpClamped(s.speed, 0.5f, 15, -10, 0)
                                         : lerpClamped(s.speed, 0.5f, 35, -20, 0));
  snmChannelPlay(c, rolling);
}

void serveSpin(snmCHANNEL* c, const SoundState& s) {
  // Runs each frame but acts on changes alone; otherwise the start and end sounds would be
  // triggered over and over.
  const bool spinning = snmChannelIsState(c, 0) || snmChannelIsState(c, 1);
  if (s.wheelSpin && !spinning) {
    snmChannelPlay(c, 0);
    snmChannelPlay(c, 1);
  } else if (!s.wheelSpin && spinning) {
    snmChannelPlay(c, 2);
  }
}

void reverb(snmCHANNEL* c, const SoundState& s) {
  if (c && (c->flags & SNM_CH_REVERB)) snmChannelSetReverb(c, s.inTunnel ? TUNNEL_PRESET : -1);
}

void stopOthers(CarSound* cs) {
  snmChannelStop(cs->channels[AI_MOTOR]);
  snmChannelStop(cs->channels[AI_SURFACES]);
}

void setActive(carCAR_DATA* car, int32_t on) {
  if (CarSound* cs = soundOf(car)) cs->s.active = on;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void carSoundInit() {
  // Cleared before the early returns, so no pointer from an earlier database is left. Cars must be
  // created after this, as carSoundCreate takes their nodes from here.
  for (modOBJECT*& n : g_nodes) n = nullptr;
  g_lock = 0;
  g_nearest = nullptr;
  if (!snmChannelIsInit()) return;
  modOBJECT* root = modGetDBRoot();
  if (!root) return;
  for (int32_t i = 0; i < NODES; ++i) g_nodes[i] = modFindName(root, kNodes[i].name, MOD_SNDCHANNEL, 0);
}

void carSoundTerm() {
  for (modOBJECT*& n : g_nodes) n = nullptr;
  g_nearest = nullptr;
}

// Returns 0 just for a null car or a type out of range, since the type is added to node indices.
// Without a sound manager, memory or nodes the car is still accepted and stays silent.
int32_t carSoundCreate(carCAR_DATA* car) {
  if (!car) return 0;
  carSoundDelete(car);
  if (car->type < 0 || car->type >= CAR_TYPE_COUNT) return 0;
  if (!snmChannelIsInit()) return 1;
  // Zeroed memory leaves the slots empty and the car inactive until carSoundBudget turns it on.
  auto* cs = static_cast<CarSound*>(vekCalloc(1, sizeof(CarSound)));
  if (!cs) return 1;
  car->sound = cs;
  cs->player = carIsLocalPlayer(car);
  int32_t nodes[SLOTS];
  int32_t count = 0;
  if (cs->player) {
    const int32_t t = car->type;
    const int32_t list[SLOTS] = {N_MOTOR + t, N_MOTOR2 + t, N_SUSPENSION, N_HITS, N_SURFACES, N_SPIN + t};
    std::copy(list, list + SLOTS, nodes);
    count = SLOTS;
  } else {
    nodes[0] = N_AI_MOTOR;
    nodes[1] = N_AI_SURFACES;
    count = 2;
  }
  for (int32_t i = 0; i < count; ++i) {
    modOBJECT* node = g_nodes[nodes[i]];
    cs->channels[i] = node ? snmChannelCreate(node) : nullptr;
    if (!cs->channels[i]) vekError("some car sound can't be load to memory or converted\n");
  }
  if (cs->player) cs->tunnelCount = std::max(0, vmngFindVolumes(CAR_TUNNEL_PREFIX, TUNNEL_MAX, cs->tunnels));
  return 1;
}

void carSoundDelete(carCAR_DATA* car) {
  CarSound* cs = soundOf(car);
  if (!cs) return;
  // carSoundBudget still looks at the nearest car of the last frame, so it must not keep a deleted
  // one.
  if (g_nearest == car) g_nearest = nullptr;
  for (snmCHANNEL*& c : cs->channels) {
    if (c) snmChannelDelete(c, 0);
    c = nullptr;
  }
  vekFree(cs);
  car->sound = nullptr;
}

void carSoundHit(carCAR_DATA* car, int32_t trigger) {
  // Just sets a flag that serveHits plays later, so several equal hits in one frame give one
  // sound.
  CarSound* cs = soundOf(car);
  if (!cs) return;
  switch (trigger) {
    case CAR_SOUND_HIT_CAR: cs->s.carHit = 1; break;
    case CAR_SOUND_HIT_OBJECT: cs->s.objectHit = 1; break;
    case CAR_SOUND_RESET: cs->s.reset = 1; break;
    default: break;
  }
}

void carSoundFrame(carCAR_DATA* car, uint32_t message) {
  if (message != GMP_TIMER) return;
  CarSound* cs = soundOf(car);
  if (!cs || !car->ready) return;
  // The world's collisions leave their requests in the record; taken every
  // frame, so that a car that cannot sound them now never plays them late.
  int32_t* requests = car->world.crashRequest;
  const bool carCrash = requests[CAR_SOUND_CAR_CRASH] != 0, objectHit = requests[CAR_SOUND_OBJECT_HIT] != 0;
  requests[CAR_SOUND_CAR_CRASH] = requests[CAR_SOUND_OBJECT_HIT] = 0;
  SoundState& s = cs->s;
  if (!s.active) {
    // Forgets motor, timers and triggers, so a car that becomes active again starts from rest and
    // not from an old state.
    s = {};
    return;
  }
  if (carCrash) carSoundHit(car, CAR_SOUND_HIT_CAR);
  if (objectHit) carSoundHit(car, CAR_SOUND_HIT_OBJECT);
  int32_t quality = 2;
  vekCfgGetIntKept(&g_soundQuality, VEKCFG_APP, "Sound", "SoundQuality", &quality);
  s.quality = quality;
  readInputs(car, cs, gmpElapsedTime);
  if (cs->player) {
    snmCHANNEL* const* ch = cs->channels;
    // The motor goes first because it updates motorTime, which the hits and the second motor read.
    if (usable(ch[MOTOR], kExpected[MOTOR])) serveMotor(ch[MOTOR], s);
    if (usable(ch[SURFACES], kExpected[SURFACES])) serveSurfaces(ch[SURFACES], s, kPlayerSurfaces);
    if (usable(ch[HITS], kExpected[HITS])) serveHits(ch[HITS], s);
    else dropTriggers(s);
    if (usable(ch[SUSPENSION], kExpected[SUSPENSION])) serveSuspension(ch[SUSPENSION], s);
    if (usable(ch[MOTOR2], kExpected[MOTOR2])) serveMotor2(ch[MOTOR2], s);
    if (usable(ch[SPIN], kExpected[SPIN])) serveSpin(ch[SPIN], s);
    for (snmCHANNEL* c : cs->channels) reverb(c, s);
    return;
  }
  dropTriggers(s);  // other cars play no hits
  const r3dV pos = car->body.position;
  const r3dV vel = car->body.velocity;
  const r3dV z = car->gameObject ? r3dV{car->gameObject->placement.m[8], car->gameObject->placement.m[9],
                                        car->gameObject->placement.m[10]}
                                 : r3dV{0, 0, 1};
  for (int32_t i : {AI_MOTOR, AI_SURFACES})
    if (cs->channels[i]) snmChannelSetPosition(cs->channels[i], &pos, &vel, &z);
  if (snmCHANNEL* m = cs->channels[AI_MOTOR]; usable(m, AI_MOTOR_STATES)) {
    m->volume = s.bodyInWater ? WATER_VOLUME : 0.0f;
    if (s.racing && s.speed >= 2) snmChannelPlay(m, 0);
    else snmChannelStop(m);
  }
  if (snmCHANNEL* f = cs->channels[AI_SURFACES]; usable(f, AI_SURFACE_STATES)) serveSurfaces(f, s, kOtherSurfaces);
}

// Player cars are always active when ready. Quality 2 gives a voice to each other car near player
// 0, quality 1 to the nearest one, and any other value to none.
void carSoundBudget() {
  if (!snmChannelIsInit()) return;
  int32_t quality = 2;
  vekCfgGetIntKept(&g_soundQuality, VEKCFG_APP, "Sound", "SoundQuality", &quality);
  scnINSTANCE* objects[64];
  int32_t count = 0;
  carListCars(&count, objects, 0);
  carCAR_DATA* player0 = carOf(gmGetPlayerInst(0));
  const float dt = gmpElapsedTime;
  carCAR_DATA* nearest = nullptr;
  float nearestDist = NEAR_PLAYER;
  for (int32_t i = 0; i < count; ++i) {
    carCAR_DATA* car = carOf(objects[i]);
    CarSound* cs = soundOf(car);
    if (!car || !cs) continue;
    if (!car->ready) {
      cs->s.active = 0;
      continue;
    }
    if (cs->player) {
      cs->s.active = 1;
      gmsGroundNoisePlay(cs->s.speed > 5 ? 0 : 1);
      continue;
    }
    // Without player 0 the distance is beyond any limit, so other cars get no voice.
    float d = 1e30f;
    if (player0) {
      const r3dV a = car->body.position, b = player0->body.position;
      d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    if (quality == 2) {
      cs->s.active = d <= NEAR_PLAYER ? 1 : 0;
      // Clearing the flag is not enough: carSoundFrame returns early for an inactive car and would
      // leave its channels playing.
      if (!cs->s.active) stopOthers(cs);
    } else if (quality == 1) {
      if (g_lock > 0) {
        // While the lock runs, cars keep the flags they have, so the voice does not jump between
        // two cars at nearly equal distance.
        g_lock -= dt;
        continue;
      }
      // Begins at NEAR_PLAYER, so a car farther away is never chosen.
      if (d <= nearestDist) {
        nearestDist = d;
        nearest = car;
      } else {
        cs->s.active = 0;
        stopOthers(cs);
      }
    } else {
      // Also the voices of a quality lowered during the race.
      cs->s.active = 0;
      stopOthers(cs);
    }
  }
  if (quality == 1 && nearest) {
    CarSound* cs = soundOf(nearest);
    // The lock starts when the voice passes to a car that was silent, not while the same car stays
    // nearest.
    if (!cs->s.active) g_lock = SWITCH_LOCK;
    cs->s.active = 1;
    // The loop does not stop a car that was the nearest for a while and was then beaten: with the
    // old car at 8 and a later one at 5, the old one is silenced here.
    if (g_nearest && g_nearest != nearest) {
      setActive(g_nearest, 0);
      if (CarSound* old = soundOf(g_nearest)) stopOthers(old);
    }
    g_nearest = nearest;
  }
}
