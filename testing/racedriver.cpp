// The closed-loop driver: pure pursuit along the race's gate chain, a target
// speed from the bend ahead, a short reverse when the car is stuck; and the
// watch on the framework's dispatch that records the race's messages as the
// cars and the race address receive them.
// Depends on the game manager, the cars' records, the race's checkpoints and
// referee, the message framework's observer and the platform keys.
#include "testing/racedriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "ui/finish/ui_finish.h"

namespace drovak::testing {

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kLookAhead = 1.6f;           // metres along the chain
constexpr float kBendAhead = 2.5f;           // metres: the bend that sets the speed
constexpr float kFast = 4.0f, kSlow = 1.6f;  // target speeds, m/s
constexpr float kDeadBand = 0.06f;           // radians of heading error left alone
constexpr float kTurnLead = 8.0f;            // frames of the present turn the error looks ahead
constexpr float kStuckSpeed = 0.25f;
constexpr int32_t kStuckFrames = 60, kReverseFrames = 40;
// A car that backing up has not moved this far in this long is pinned (kicked
// into a corner of the wall, say): the driver presses the reset key, as a
// player does, and the car goes back to the road.
constexpr float kPinnedMetres = 1.5f, kPinnedSeconds = 10.0f;
constexpr int32_t kCloseDelay = 50;  // frames after the map went away

RaceDriver* g_driver = nullptr;
const uint32_t kWatched[] = {GM_RACE_START, GM_LAP_DONE};

// ---- internal functions ----------------------------------------------------

// The framework's observer: it sees the two messages before the game's
// post-processor, which may free the address, and no other message.
void watch(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self, uint32_t classId,
           int32_t) {
  if (g_driver) g_driver->Seen(message, classId, self, param);
}

r3dV rowOf(const r3dM& m, int32_t row) { return r3dV{m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]}; }

float flatLength(const r3dV& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Signed angle in the ground plane from a to b, positive toward +x when a
// looks along +z.
float flatAngle(const r3dV& a, const r3dV& b) {
  const float cross = a.z * b.x - a.x * b.z;
  const float dot = a.x * b.x + a.z * b.z;
  return std::atan2(cross, dot);
}

}  // namespace

// ---- public functions ------------------------------------------------------

RaceDriver::RaceDriver(int32_t giveUpFrames, float stepSeconds) : giveUp_(giveUpFrames), step_(stepSeconds) {
  g_driver = this;
  gmpSetObserver(watch, kWatched, static_cast<int32_t>(std::size(kWatched)));
}

RaceDriver::~RaceDriver() {
  if (g_driver != this) return;
  g_driver = nullptr;
  gmpSetObserver(nullptr, nullptr, 0);
}

void RaceDriver::Seen(uint32_t message, uint32_t classId, const void* self, intptr_t param) {
  // Null when the car's own handler destroyed it during the delivery.
  const auto* address = static_cast<const gmpADDRESS*>(self);
  if (message == GM_RACE_START) {
    if (classId != CAR_CLASS_ID) return;
    ++startMessages_;
    if (!player_ || !address || address->userData != reinterpret_cast<vekPtrInt>(player_)) return;
  } else if (classId != CAR_CLASS_ID || !player_ || !address ||
             address->userData != reinterpret_cast<vekPtrInt>(player_) ||
             param != reinterpret_cast<intptr_t>(player_)) {
    return;  // one lap message a lap: the one the car itself receives
  }
  RaceEvent e{message == GM_RACE_START ? RaceEvent::kStart : RaceEvent::kLap, frames_, 0, 0.0f, 0.0f, 0};
  if (const raceCAR_INFO* entry = raceFindEntry(player_)) {
    e.lap = entry->lap;
    e.lapTime = entry->lapTime;
    e.raceTime = entry->raceTime;
    e.state = entry->state;
  }
  if (const carCAR_DATA* car = carOf(player_); car && car->setup && message == GM_RACE_START)
    e.state = car->setup->raceState;
  events_.push_back(e);
}

void RaceDriver::Frame(inp8Script& keyboard) {
  ++frames_;
  if (frames_ > giveUp_ && !closed_) {
    gaveUp_ = true;
    Close();
  }
  EndAtFinish(keyboard);
  scnINSTANCE* object = gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready) {
    mapClosed_ = mapClosed_ || finished_;
    if (mapClosed_ && !closed_ && ++closeWait_ > kCloseDelay) Close();
    return;
  }
  if (!player_) {
    player_ = object;
    readyFrame_ = frames_;
    ReadChain();
    laps_ = gmGetNLaps();
  }
  int32_t count = 0;
  const raceCAR_INFO* table = raceGetTable(&count);
  if (count > 0) table_.assign(table, table + count);
  const raceCAR_INFO* entry = raceFindEntry(player_);
  if (entry) {
    if (lastNext_ >= 0 && entry->nextCheckpoint != lastNext_) passed_.push_back(lastNext_);
    lastNext_ = entry->nextCheckpoint;
    finished_ = finished_ || entry->state == RACE_FINISHED;
  }
  if (finished_) {
    for (int32_t scan : {INP8_SC_LEFT, INP8_SC_RIGHT, INP8_SC_UP, INP8_SC_DOWN}) Hold(keyboard, scan, false);
    return;
  }
  Drive(keyboard, car);
}

void RaceDriver::EndAtFinish(inp8Script& keyboard) {
  if (escaped_) {
    Hold(keyboard, INP8_SC_ESCAPE, false);
    return;
  }
  gmpDIALOG* screen = gmrFinishDialog();
  if (!finished_ || !screen || gmpGetTopDialog() != screen) return;
  if (++finishShown_ < kFinishLook) return;
  Hold(keyboard, INP8_SC_ESCAPE, true);
  escaped_ = true;
}

bool RaceDriver::LastLapFromHere() {
  if (lastLap_) return true;
  if (!player_ || events_.empty() || events_.back().lap < 1) return false;
  raceSetLap(player_, gmGetNLaps());
  lastLap_ = true;
  return true;
}

std::string RaceDriver::Describe() const {
  char text[256];
  const raceCAR_INFO* e = player_ ? raceFindEntry(player_) : nullptr;
  std::snprintf(
      text, sizeof text,
      "frame %d pos (%.2f %.2f %.2f) speed %.2f chain %.2f/%.2f next %d lap %d state %d passed %zu resets %d",
      static_cast<int>(frames_), double(pos_.x), double(pos_.y), double(pos_.z), double(speed_), double(chainPos_),
      double(chain_.lap), e ? static_cast<int>(e->nextCheckpoint) : -1, e ? static_cast<int>(e->lap) : -1,
      e ? static_cast<int>(e->state) : -1, passed_.size(), static_cast<int>(resets_));
  return text;
}

// ---- private functions -----------------------------------------------------

void RaceDriver::ReadChain() {
  chain_ = Chain{};
  checkpoints_ = raceGetNCheckpoints();
  for (int32_t i = 0; i < checkpoints_; ++i)
    for (int32_t j = 0; j < raceGetNGates(i); ++j) {
      const raceGATE* g = raceGetGate(i, j);
      if (!g) continue;
      chain_.start.push_back(g->start);
      chain_.direction.push_back(g->direction);
      chain_.length.push_back(g->length);
      chain_.dist.push_back(g->startDist);
      chain_.checkpoint.push_back(i);
    }
  chain_.lap = raceGetTrackLength();
}

r3dV RaceDriver::PointAt(float distance) const {
  if (chain_.lap <= 0.0f || chain_.start.empty()) return r3dV{0, 0, 0};
  float d = std::fmod(distance, chain_.lap);
  if (d < 0.0f) d += chain_.lap;
  size_t k = 0;
  while (k + 1 < chain_.start.size() && chain_.dist[k + 1] <= d) ++k;
  const float t = std::min(d - chain_.dist[k], chain_.length[k]);
  const r3dV& s = chain_.start[k];
  const r3dV& v = chain_.direction[k];
  return r3dV{s.x + v.x * t, s.y + v.y * t, s.z + v.z * t};
}

// The distance along the chain of the nearest point of a checkpoint's gates.
float RaceDriver::Locate(const r3dV& p, int32_t segment) const {
  float best = 1e30f, at = 0.0f;
  for (size_t k = 0; k < chain_.start.size(); ++k) {
    if (chain_.checkpoint[k] != segment) continue;
    const r3dV& s = chain_.start[k];
    const r3dV& v = chain_.direction[k];
    const r3dV d{p.x - s.x, 0.0f, p.z - s.z};
    const float t = std::clamp(d.x * v.x + d.z * v.z, 0.0f, chain_.length[k]);
    const r3dV off{d.x - v.x * t, 0.0f, d.z - v.z * t};
    const float e = off.x * off.x + off.z * off.z;
    if (e < best) {
      best = e;
      at = chain_.dist[k] + t;
    }
  }
  return at;
}

void RaceDriver::Drive(inp8Script& keyboard, carCAR_DATA* car) {
  const raceCAR_INFO* entry = raceFindEntry(player_);
  const bool racing = entry && entry->state == RACE_RACING && !chain_.start.empty();
  pos_ = rowOf(player_->placement, 3);
  speed_ = flatLength(car->body.velocity);
  if (!racing) {
    for (int32_t scan : {INP8_SC_UP, INP8_SC_DOWN, INP8_SC_LEFT, INP8_SC_RIGHT, INP8_SC_R})
      Hold(keyboard, scan, false);
    return;
  }
  // The reset key is pressed for one frame and let go the next.
  Hold(keyboard, INP8_SC_R, false);
  const r3dV moved{pos_.x - anchor_.x, 0.0f, pos_.z - anchor_.z};
  if (flatLength(moved) > kPinnedMetres) {
    anchor_ = pos_;
    pinned_ = 0;
  } else if (static_cast<float>(++pinned_) * step_ > kPinnedSeconds) {
    pinned_ = 0;
    reverse_ = slow_ = 0;
    ++resets_;
    for (int32_t scan : {INP8_SC_UP, INP8_SC_DOWN, INP8_SC_LEFT, INP8_SC_RIGHT}) Hold(keyboard, scan, false);
    Hold(keyboard, INP8_SC_R, true);
    return;
  }
  const r3dV forward = rowOf(player_->placement, 2);
  const int32_t next = entry->nextCheckpoint;
  const int32_t segment = (next + checkpoints_ - 1) % checkpoints_;
  chainPos_ = Locate(pos_, segment);
  r3dV marker{0, 0, 0};
  // The line's chain goes on into the next lap: a car still behind it
  // (a grid slot beside the chain, say) aims past it, not sideways at it.
  float end = chain_.lap + kLookAhead;
  if (next != 0) raceGetCheckpoint(next, &marker, &end);
  const r3dV target = PointAt(std::min(chainPos_ + kLookAhead, end));
  const r3dV to{target.x - pos_.x, 0.0f, target.z - pos_.z};
  // The keys steer full lock and the wheels lag: the error is taken as it
  // will be a moment on at the car's present rate of turn, so a car turned
  // far off (its keys held while it was not driven) comes back without
  // swinging about the road.
  const float turn = turned_ ? flatAngle(lastForward_, forward) : 0.0f;
  lastForward_ = forward;
  turned_ = true;
  const float error = flatAngle(forward, to) - turn * kTurnLead;
  // The bend ahead: the chain's heading here and a little further on.
  const r3dV here = PointAt(chainPos_), ahead = PointAt(chainPos_ + kBendAhead),
             further = PointAt(chainPos_ + 2 * kBendAhead);
  const float bend = std::fabs(
      flatAngle(r3dV{ahead.x - here.x, 0, ahead.z - here.z}, r3dV{further.x - ahead.x, 0, further.z - ahead.z}));
  const float sharpness = std::min(1.0f, std::max(bend, std::fabs(error)) / 1.2f);
  const float wanted = kFast - (kFast - kSlow) * sharpness;
  const float along = car->body.velocity.x * forward.x + car->body.velocity.z * forward.z;

  if (reverse_ > 0) {
    --reverse_;
    Hold(keyboard, INP8_SC_UP, false);
    Hold(keyboard, INP8_SC_DOWN, true);
    // Backing up turns the other way.
    Hold(keyboard, INP8_SC_RIGHT, error < 0.0f);
    Hold(keyboard, INP8_SC_LEFT, error > 0.0f);
    return;
  }
  slow_ = speed_ < kStuckSpeed ? slow_ + 1 : 0;
  if (slow_ > kStuckFrames) {
    slow_ = 0;
    reverse_ = kReverseFrames;
  }
  // Facing +z, the left key turns toward +x.
  Hold(keyboard, INP8_SC_LEFT, error > kDeadBand);
  Hold(keyboard, INP8_SC_RIGHT, error < -kDeadBand);
  Hold(keyboard, INP8_SC_UP, along < wanted);
  Hold(keyboard, INP8_SC_DOWN, along > wanted + 0.8f);
}

void RaceDriver::Hold(inp8Script& keyboard, int32_t scan, bool down) {
  if (scan < 0 || scan >= 256 || (keys_[scan] != 0) == down) return;
  keys_[scan] = down ? 1 : 0;
  if (down) keyboard.KeyDown(scan);
  else keyboard.KeyUp(scan);
}

void RaceDriver::Close() {
  closed_ = true;
  closeGame();
}

void OtherCars::Take(scnINSTANCE* player) {
  for (int32_t i = 0; i < raceGetRacerCount(); ++i) {
    const carSETUP* s = raceGetRacer(i);
    if (!s || !s->gameObject || s->gameObject == player) continue;
    cars_.push_back(s->gameObject);
    start_.push_back(rowOf(s->gameObject->placement, 3));
    farthest_.push_back(0.0f);
  }
}

void OtherCars::Look() {
  for (size_t i = 0; i < cars_.size(); ++i) {
    const r3dV p = rowOf(cars_[i]->placement, 3);
    const float d = std::hypot(p.x - start_[i].x, p.y - start_[i].y, p.z - start_[i].z);
    farthest_[i] = std::max(farthest_[i], d);
  }
}

int32_t OtherCars::DroveOff(float metres) const {
  return static_cast<int32_t>(
      std::count_if(farthest_.begin(), farthest_.end(), [&](float d) { return d > metres; }));
}

bool storeDemoGhosts(const std::string& config, int32_t track, int32_t count) {
  char sub[32];
  std::snprintf(sub, sizeof sub, DEMO_AI_GHOST_PATH_PATTERN, static_cast<int>(track + 1));
  for (int32_t n = 1; n <= count; ++n) {
    char from[64], to[64];
    std::snprintf(from, sizeof from, DEMO_AI_PATH_PATTERN ".dat", static_cast<int>(track + 1),
                  static_cast<int>(n));
    // The ghost files' names of the race's tracks.
    std::snprintf(to, sizeof to, "Track%d_Car%d.scg", static_cast<int>(track + 1), static_cast<int>(n));
    const std::string bytes = readText(std::string(gmcDataFolder()) + "/" DEMO_CAR_PROFILES_DIR "/" + from);
    if (bytes.empty()) return false;
    writeText(config + "/" DEMO_GHOSTS_DIR "/" + sub + "/" + to, bytes);
  }
  return true;
}

}  // namespace drovak::testing
