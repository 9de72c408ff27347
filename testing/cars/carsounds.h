// Test helper of the car sounds: the sound-channel nodes the cars look up
// by name (CAR_SOUND_NODES), built in code under a database root with their
// state counts, each state a silent sound of the sound rig's folder (one
// sound played once and one looping per node); and what a car needs to own
// channels in the game: a '$CAR' address holding its scene object and, for
// a viewport player's car, the player focus.
// Depends on: the cars module, the sound rig, the message framework.
// Errors: null (or false) when a node, a sound or an address could not be made.
// Ownership: the caller owns the root (modSetDBRoot takes it over); the
// addresses live until gmpDestroyAddress or the framework's end.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "cars/car.h"
#include "testing/soundrig.h"

struct modOBJECT;
struct gmpADDRESS;

namespace drovak::testing {

// Lengths of the silent sounds: a state played once ends after kOnceMs.
constexpr uint32_t kOnceMs = 300, kLoopMs = 1000;

// Whether state `state` of node `node` loops as the game's data has it:
// the rolling surfaces, the motors' running states, braking and boost.
bool carSoundStateLoops(const std::string& node, int32_t state);

// A root with every node of CAR_SOUND_NODES; `oddNode` (when given) gets
// `oddStates` states instead of its own count, none when oddStates is -1.
// The player's motor nodes may reverb. Writes the sounds into the rig's folder.
modOBJECT* carSoundRoot(SoundRig& sounds, const std::string& oddNode = "", int32_t oddStates = 0);

// A '$CAR' address (number: the object's) for a car's scene object; with
// player 0 or 1 it also takes that player's focus.
gmpADDRESS* carSoundAddress(scnINSTANCE* object, int32_t player = -1);

}  // namespace drovak::testing
