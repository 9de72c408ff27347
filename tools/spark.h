// A probe for drawn frames with a particle in them: one particle that
// stays where it is put, in one colour, through the particle system's own
// emitter. The image tests and the level view use it as their probe.
// Depends on: engine/part.
// Errors: false when the emitter or its particle cannot be made.
// Ownership: the particle system owns the emitter (partTerm frees it).
// Threads: main thread only, as the particle system.
#pragma once

#include <cstdint>

#include "engine/part/part.h"

namespace drovak::tools {

// One particle of colour `argb` (0xAARRGGBB) and half size `halfSize` at `at`,
// neither fading nor moving for `life` seconds, nor its emitter. Particles are
// born in their emitter's colour, so the colour goes on the emitter.
bool emitStillSpark(uint32_t argb, float halfSize, const r3dV& at, float life);

}  // namespace drovak::tools
