// The calls of sound8 that only tests and benchmarks make: what the OpenAL
// buffers of the process hold.
// Errors: none. Ownership: nothing is handed over. Threads: the sound's thread.
#pragma once

#include <cstdint>

// Bytes of every OpenAL buffer of the process: those it keeps itself (the
// data writes go to) and those handed to OpenAL (a flat buffer's two sides,
// each in stereo, hold four times a mono sound's bytes there).
void _sd8BufferBytes(uint64_t* held, uint64_t* inAl);
