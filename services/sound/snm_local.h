// Internals of the sound manager shared between its sounds and its
// channels, and the WAV parse the loader takes from the snd8 layer.
#pragma once

#include "services/sound/snm.h"

// 1 once snmInit made the sound table.
int32_t _snmSoundsReady();
