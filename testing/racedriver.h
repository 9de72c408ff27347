// A closed-loop driver of the player's car for the headless race: every
// frame it reads where the car is and which checkpoint the referee expects
// next, follows the race's gate chain a little ahead of the car (pure
// pursuit, steering and throttle on the race layout's keys) and records what
// the race did: the start message reaching the cars, each lap message, the
// finish, the checkpoints passed and the race table. Once the car has
// finished it lets go of the keys; when the finish script's finish screen
// has stood on top for kFinishLook frames it presses Esc, which ends the
// race and closes the map. It ends the run (window close) once the map has
// gone, or after a bounded number of frames.
// Depends on the game manager (player's car, cameras, message framework),
// the cars' records and the race's checkpoints and referee.
// Errors: a run that gives up says so in gaveUp(). Ownership: the driver
// watches the framework's dispatch while it lives; one at a time.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/race.h"

class inp8Script;
struct carCAR_DATA;

namespace drovak::testing {

// A race message seen by the player's car, with the referee's view of it.
struct RaceEvent {
  enum Kind { kStart, kLap };
  Kind kind;
  int32_t frame;
  int32_t lap;     // the referee's lap of the car after it
  float lapTime;   // the time of the stretch the lap message ends
  float raceTime;  // the referee's race time
  int32_t state;   // the car's race state after it
};

class RaceDriver {
 public:
  // Frames the finish screen stands on top before the driver's Esc.
  static constexpr int32_t kFinishLook = 60;

  // Gives up (closes the game) after giveUpFrames frames.
  RaceDriver(int32_t giveUpFrames, float stepSeconds);
  ~RaceDriver();
  RaceDriver(const RaceDriver&) = delete;
  RaceDriver& operator=(const RaceDriver&) = delete;

  // The frame hook of the game rig.
  void Frame(inp8Script& keyboard);

  const std::vector<RaceEvent>& events() const { return events_; }
  // Checkpoints the player's car passed, in order.
  const std::vector<int32_t>& passed() const { return passed_; }
  // The race table as last seen while the map was loaded.
  const std::vector<raceCAR_INFO>& table() const { return table_; }
  scnINSTANCE* playerCar() const { return player_; }
  int32_t frames() const { return frames_; }
  int32_t readyFrame() const { return readyFrame_; }        // the player's car first ready; -1 never
  int32_t startMessages() const { return startMessages_; }  // 601 received by cars
  int32_t checkpoints() const { return checkpoints_; }
  int32_t laps() const { return laps_; }         // the race's lap count
  bool mapClosed() const { return mapClosed_; }  // the map went away after the finish
  // Frames the finish screen has stood on top (0 before it opened).
  int32_t finishShown() const { return finishShown_; }
  bool gaveUp() const { return gaveUp_; }
  // Times the driver pressed the reset key for a pinned car.
  int32_t resets() const { return resets_; }
  float simTime() const { return static_cast<float>(frames_) * step_; }
  // One line of what the driver saw last, for a failure's message.
  std::string Describe() const;
  // Once the player's car has started its first lap the referee is told it
  // is on the last: one lap ends its race (the others race on), for runs that
  // need the finish, not the laps. True once done.
  bool LastLapFromHere();

  // The dispatch watch (internal).
  void Seen(uint32_t message, uint32_t classId, const void* self, intptr_t param);

 private:
  struct Chain {
    std::vector<r3dV> start;
    std::vector<r3dV> direction;
    std::vector<float> length;
    std::vector<float> dist;
    std::vector<int32_t> checkpoint;
    float lap = 0;
  };
  void ReadChain();
  r3dV PointAt(float distance) const;
  float Locate(const r3dV& p, int32_t segment) const;
  void Drive(inp8Script& keyboard, carCAR_DATA* car);
  void Hold(inp8Script& keyboard, int32_t scan, bool down);
  void Close();
  void EndAtFinish(inp8Script& keyboard);

  int32_t giveUp_;
  float step_;
  int32_t frames_ = 0;
  int32_t readyFrame_ = -1;
  int32_t startMessages_ = 0;
  int32_t checkpoints_ = 0;
  int32_t laps_ = 0;
  int32_t lastNext_ = -1;
  int32_t closeWait_ = 0;
  int32_t finishShown_ = 0;
  bool escaped_ = false;
  bool finished_ = false;
  bool mapClosed_ = false;
  bool closed_ = false;
  bool gaveUp_ = false;
  bool lastLap_ = false;
  scnINSTANCE* player_ = nullptr;
  Chain chain_;
  std::vector<RaceEvent> events_;
  std::vector<int32_t> passed_;
  std::vector<raceCAR_INFO> table_;
  uint8_t keys_[256] = {};
  // Recovery when the car is stuck: frames still to back up, frames slow.
  int32_t reverse_ = 0;
  int32_t slow_ = 0;
  // Where the car last stood kPinnedMetres from the one before, frames since.
  r3dV anchor_{0, 0, 0};
  int32_t pinned_ = 0;
  int32_t resets_ = 0;
  r3dV pos_{0, 0, 0};
  float speed_ = 0;
  float chainPos_ = 0;
  // The car's heading at the last driven frame.
  r3dV lastForward_{0, 0, 1};
  bool turned_ = false;
};

// The other racers of a race (all but the player's car), taken once its
// car is ready, and how far each got from where it stood then: whether the
// opponents or ghosts drove along their paths. Look() only while the map
// is loaded.
class OtherCars {
 public:
  void Take(scnINSTANCE* player);
  void Look();
  int32_t count() const { return static_cast<int32_t>(cars_.size()); }
  // Those that went more than `metres` from their start.
  int32_t DroveOff(float metres) const;

 private:
  std::vector<scnINSTANCE*> cars_;
  std::vector<r3dV> start_;
  std::vector<float> farthest_;
};

// Ghosts of car types 1..count on the track (from 0) where a time trial looks
// for them (the configuration folder's "GhostPath", the layout's
// sub-folder): each the track's demo path of opponent AI<n>. False when a
// demo path is missing.
bool storeDemoGhosts(const std::string& config, int32_t track, int32_t count);

}  // namespace drovak::testing
