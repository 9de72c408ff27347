// The game's tracks and cars: the counts the race settings, the profiles and
// the modules above share. Plain constants only.
// Depends on nothing. Errors, ownership, threads: constants only.
#pragma once

#include <cstdint>

constexpr int32_t GM_TRACK_COUNT = 10;
constexpr int32_t GM_CAR_COUNT = 3;
