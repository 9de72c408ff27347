// sound8's rules shared by its systems (OpenAL, loopback, fake): what a valid
// format, description and listener are, the defaults, the ring copy of writes.
// Depends on sound8.h.
#pragma once

#include "platform/sound8/sound8.h"

// 16-bit stereo at 22050 Hz, the primary buffer's format until one is set.
sd8WaveFormat sd8DefaultPrimaryFormat();
// Position and velocity 0, facing +z with +y up, factors 1.
sd8ListenerParams sd8DefaultListener();
// PCM, 1-2 channels, 8 or 16 bits, a block of channels x bytes, a rate of
// 1000..192000 Hz and the byte rate to match.
bool sd8ValidPcm(const sd8WaveFormat& format);
// No NaN or infinity anywhere, positive distance factor, rolloff 0..10.
bool sd8ValidListener(const sd8ListenerParams& params);
// A secondary buffer's description: a valid format, whole frames, one of the
// two locations at most, 3D only for mono and never with pan.
sd8Result sd8CheckBufferDesc(const sd8BufferDesc& desc);
// Copies bytes into a ring of size bytes from offset on (at most size).
void sd8RingCopy(uint8_t* ring, uint32_t size, uint32_t offset, const void* source, uint32_t bytes);
// hundredths of a dB -> linear gain (-10000 and below: 0).
float sd8GainOf(int32_t volume);
