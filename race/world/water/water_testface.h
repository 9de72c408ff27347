// Test face of the water: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to seed its motion and give it a scene. They are defined in the module's sources because
// they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

#include <cstdint>

struct scnSCENE;

// Seeds the random numbers of the texture motion.
void _wlodSeed(uint32_t seed);
// The scene the water works on instead of the game's (null: the game's).
void _wlodSetScene(scnSCENE* scene);
