// media's rules shared by its player, video window and encoder.
// Depends on media.h.
#pragma once

#include "platform/media/media.h"

// hundredths of a decibel -> linear gain (MD_VOLUME_MIN and below: 0).
float mdGainOf(int32_t volume);
// A picture the player and the encoder accept: 1..MD_MAX_PICTURE_EDGE a side.
bool mdPictureFits(int64_t width, int64_t height);
// A sound the player and the encoder accept: 1..MD_MAX_CHANNELS channels at
// 1..384000 Hz.
bool mdSoundFits(int64_t channels, int64_t rate);
// FFmpeg's own messages off: failures reach callers as results and texts.
void mdQuietLibraries();
