// The guidance of the two viewport players: the direction arrow, the
// progress bar toward the next checkpoint and the wrong-way sign of the
// cockpit, from the car's place on the gates and the camera's view.
// Depends on the checkpoints and gates, the race entry of the car and the
// game's viewport cameras.
#include "race/race_local.h"

#include "engine/svc/svc.h"
#include "math/r3d.h"

#include <cmath>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kPlayers = 2;
// The wrong-way time stops growing once it reaches this, so after a long stretch backwards the
// sign still goes within about 2 s of facing forward: (12 - 6) / 3.
constexpr float kWrongWayMax = 12.0f;
constexpr float kWrongWayAfter = 6.0f;     // seconds facing backwards
constexpr float kWrongWayDistance = 8.0f;  // from the checkpoint passed last, in x and z
constexpr float kWrongWayClear = 3.0f;     // facing forward clears this many times faster
// Visibility is read off the blink timer: from 0.5 down to 0.25 the guide is hidden, below that it
// shows. The resting value of -1 therefore means steadily visible.
constexpr float kBlinkHide = 0.25f;
constexpr float kBlinkPeriod = 0.5f;
constexpr float kBlinkNear = 5.0f;  // metres to the next checkpoint marker
constexpr float kSnapFactor = 10.0f;
constexpr float kSnapDone = 1.0f;  // degrees
constexpr float kNextGateAt = 0.9f, kPreviousGateAt = 0.1f;
constexpr float kEpsilon = 1e-6f;

constexpr raceGUIDE kInitial = {
    .turnRate = 90.0f,
    .rate = 1.0f,
    .snapRequest = 0,
    .snapMode = 0,
    .blinkTimer = 0.0f,
    .arrowAngle = 0.0f,
    .targetAngle = 0.0f,
    .alpha = 1.0f,
    .progress = 1.0f,
    .targetProgress = 1.0f,
    .wrongWayTime = 0.0f,
};

raceGUIDE g_guides[kPlayers] = {kInitial, kInitial};

// ---- internal functions ----------------------------------------------------

r3dV toNextMarker(const raceCAR_INFO* entry) {
  r3dV marker;
  // Without a checkpoint the world's +Z stands in. The result is not normalised; callers use only
  // its angle and the sign of a dot product.
  if (!raceGetCheckpoint(entry->nextCheckpoint, &marker, nullptr)) return {0.0f, 0.0f, 1.0f};
  const r3dV pos = _raceCarPos(entry->car);
  r3dV d;
  r3dVSub(&marker, &pos, &d);
  return d;
}

// The gate after (checkpoint, gate) round the lap.
const raceGATE* nextGate(int32_t checkpoint, int32_t gate, int32_t n) {
  // Past a checkpoint's last gate the search goes on at gate 0 of the following one, wrapping
  // after the last. n must be positive.
  if (gate + 1 < raceGetNGates(checkpoint)) return raceGetGate(checkpoint, gate + 1);
  return raceGetGate((checkpoint + 1) % n, 0);
}

// The direction the track goes at the car, by how it was located.
r3dV directionToGo(const raceCAR_INFO* entry) {
  const int32_t n = raceGetNCheckpoints();
  if (n <= 0) return toNextMarker(entry);
  const int32_t cp = entry->locCheckpoint, g = entry->locGate;
  const float f = entry->locFraction;
  // A gate left null here, by an unlisted state or a failed lookup, ends in the straight line to
  // the next marker.
  const raceGATE* gate = nullptr;
  if (entry->locState == 1) {
    gate = f > kNextGateAt ? raceGetGate(cp, g + 1) : raceGetGate(cp, g);
  } else if (entry->locState == 2 && entry->forward) {
    gate = f > kNextGateAt ? nextGate(cp, g, n) : raceGetGate(cp, g);
  } else if (entry->locState == 2) {
    // Running against the gates, the previous gate takes over below 0.1 instead of the next above
    // 0.9. At gate 0 that is the last gate of the checkpoint before, unless this checkpoint is the
    // next one to pass.
    if (f >= kPreviousGateAt) gate = raceGetGate(cp, g);
    else if (g > 0) gate = raceGetGate(cp, g - 1);
    else if (cp != entry->nextCheckpoint) {
      const int32_t previous = (cp + n - 1) % n;
      gate = raceGetGate(previous, raceGetNGates(previous) - 1);
    }
    // Gate directions point along the gate order, so a car due to travel against it needs the
    // opposite vector.
    if (gate) return {-gate->direction.x, -gate->direction.y, -gate->direction.z};
  }
  return gate ? gate->direction : toNextMarker(entry);
}

bool farFromLastCheckpoint(const raceCAR_INFO* entry) {
  const int32_t n = raceGetNCheckpoints();
  r3dV marker;
  // Adding n keeps the index from going negative: with 5 checkpoints and next 0, the last passed
  // is 4. With none to measure from, the car counts as far.
  if (n <= 0 || !raceGetCheckpoint((entry->nextCheckpoint + n - 1) % n, &marker, nullptr)) return true;
  const r3dV pos = _raceCarPos(entry->car);
  const float dx = pos.x - marker.x, dz = pos.z - marker.z;
  return std::sqrt(dx * dx + dz * dz) >= kWrongWayDistance;
}

// Distance left over the length of the segment from the previous checkpoint.
float progressToNext(const raceCAR_INFO* entry) {
  const int32_t n = raceGetNCheckpoints();
  if (n <= 0) return 0.0f;
  // Checkpoint 0 closes the lap, so its segment ends at the track length: on a 1000 m lap with the
  // last checkpoint at 800, 50 m gives 50 / 200 = 0.25.
  float next = raceGetTrackLength(), previous = 0.0f;
  if (entry->nextCheckpoint != 0) raceGetCheckpoint(entry->nextCheckpoint, nullptr, &next);
  raceGetCheckpoint((entry->nextCheckpoint + n - 1) % n, nullptr, &previous);
  const float segment = next - previous;
  if (segment < kEpsilon) return 0.0f;
  const float p = entry->distAlong / segment;
  return p > 1.0f ? 1.0f : p < 0.0f ? 0.0f : p;
}

}  // namespace

// ---- internal functions shared by the module -------------------------------

int32_t _raceGuideStep(raceGUIDE* guide, const r3dV* forward, const raceCAR_INFO* entry, float dt) {
  const r3dV direction = directionToGo(entry);
  if (r3dVDot(forward, &direction) >= 0.0f) {
    // May end slightly below zero, by less than one frame's decrement.
    if (guide->wrongWayTime > 0.0f) guide->wrongWayTime -= kWrongWayClear * dt;
  } else if (guide->wrongWayTime < kWrongWayMax) {
    guide->wrongWayTime += dt;
  }
  // Closeness to the last checkpoint only suppresses the sign; the time keeps counting, so the
  // sign can appear as soon as the car is 8 m away.
  const int32_t wrongWay = guide->wrongWayTime > kWrongWayAfter && farFromLastCheckpoint(entry) ? 1 : 0;
  guide->blinkTimer -= dt;
  if (guide->blinkTimer < 0.0f) {
    guide->blinkTimer = -1.0f;
    // Decided only when a period has run out, so a blink that has begun finishes even if its cause
    // ends.
    if (entry->minDistToNext < kBlinkNear || wrongWay) guide->blinkTimer = kBlinkPeriod;
  }
  guide->targetAngle = r3dVAngleXZ(forward, &direction);
  guide->targetProgress = wrongWay ? 0.0f : progressToNext(entry);
  guide->alpha = 1.0f;
  // The request lasts one step, while the mode it sets stays until the arrow has caught up.
  if (guide->snapRequest) {
    guide->snapMode = 1;
    guide->snapRequest = 0;
  }
  const float speedUp = guide->snapMode ? kSnapFactor : 1.0f;
  // At 90 degrees a second and a 0.02 s frame the arrow turns at most 1.8 degrees, or 18 while
  // snapping.
  guide->arrowAngle =
      r3dAngleWrap180(r3dAngleApproach(guide->arrowAngle, guide->targetAngle, guide->turnRate * dt * speedUp));
  guide->targetAngle = r3dAngleWrap180(guide->targetAngle);
  // The difference is wrapped as well, so 179 and -179 degrees count as 2 apart, not 358. Only the
  // arrow ends the snap; a bar still moving goes on at its normal rate.
  if (guide->snapMode && std::fabs(r3dAngleWrap180(guide->arrowAngle - guide->targetAngle)) < kSnapDone)
    guide->snapMode = 0;
  if (std::fabs(guide->targetProgress - guide->progress) > kEpsilon)
    guide->progress = mathApproach(guide->progress, guide->targetProgress, guide->rate * speedUp, dt);
  return wrongWay;
}

raceGUIDE* _raceGuide(int32_t player) { return player >= 0 && player < kPlayers ? &g_guides[player] : nullptr; }

// ---- public functions ------------------------------------------------------

int32_t raceGuideReset(int32_t player) {
  raceGUIDE* guide = _raceGuide(player);
  if (!guide) return 0;
  *guide = kInitial;
  gmUI().cockpitSetWrongWay(player, 0);
  return 1;
}

// Takes effect at the next step. Ending the current blink makes the guide visible until then.
void raceGuideSnap(int32_t player) {
  raceGUIDE* guide = _raceGuide(player);
  if (!guide) return;
  guide->snapRequest = 1;
  guide->blinkTimer = -1.0f;
}

int32_t raceGuideUpdate(int32_t player, const raceCAR_INFO* entry, float dt) {
  raceGUIDE* guide = _raceGuide(player);
  if (!guide) return 0;
  // A player without a race entry gets the initial guidance back and the sign switched off,
  // whereas a missing camera leaves both as they were.
  if (!entry) return raceGuideReset(player);
  gmCAMERA* camera = gmCameraGet(player);
  if (!camera) return 0;
  r3dV forward;
  r3dMGetZAxis(&camera->camera.matrix, &forward);
  // The heading judged is the camera's, not the car's, so a view turned backwards also builds up
  // wrong-way time.
  gmUI().cockpitSetWrongWay(player, _raceGuideStep(guide, &forward, entry, dt));
  return 1;
}

// Each output may be null. For a player outside the range nothing is written.
int32_t raceGuideGet(int32_t player, float* angle, float* second, float* progress, float* alpha,
                     int32_t* visible) {
  const raceGUIDE* guide = _raceGuide(player);
  if (!guide) return 0;
  if (angle) *angle = guide->arrowAngle;
  if (second) *second = 0.0f;
  if (progress) *progress = guide->progress;
  if (alpha) *alpha = guide->alpha;
  if (visible) *visible = guide->blinkTimer <= kBlinkHide ? 1 : 0;
  return 1;
}
