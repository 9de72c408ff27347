// The calls of gfx8 that only tests and benchmarks make: the OpenGL devices'
// held draws switched off or checked, and the count of GL draws they made.
// Errors: none. Ownership: nothing is handed over. Threads: the thread that
// draws; the settings are process-wide and read at each draw.
#pragma once

#include <cstdint>

// Held draws (screen vertices sent in batches of one state) on, the default,
// or off: every draw then goes to GL as it comes.
void _gfx8SetBatching(bool on);

// Every `frames`-th presented frame (0: none, the default), each sending of
// held draws is checked: the draws are made one by one as they came, the
// target's colour and depth read, the target put back as it was, the batches
// sent and read again; any difference counts. Costly: for tests only.
struct gfx8BatchCheckFigures {
  uint64_t flushes = 0;     // sendings checked
  uint64_t draws = 0;       // held draws in them
  uint64_t mismatches = 0;  // sendings whose batches left another colour or depth
  uint64_t pixels = 0;      // colour and depth values that differed, all told
};
void _gfx8SetBatchCheck(uint32_t frames);
// The figures since the process began.
void _gfx8BatchCheckCounts(uint64_t* flushes, uint64_t* draws, uint64_t* mismatches, uint64_t* pixels);
inline gfx8BatchCheckFigures gfx8BatchCheckNow() {
  gfx8BatchCheckFigures f;
  _gfx8BatchCheckCounts(&f.flushes, &f.draws, &f.mismatches, &f.pixels);
  return f;
}
// A fault put into the batches on purpose, for the test that the check sees
// one: the batches of each sending go out in reverse order.
void _gfx8ReverseBatchesForTest(bool on);

// GL draw calls the OpenGL devices of the process have made.
uint64_t _gfx8GlDrawCount();
// Batches sent with a stage sampling level 0 by the magnification filter
// only, every pixel of theirs showing its texture magnified past doubt.
uint64_t _gfx8MagnifiedBatchCount();

// Bytes of the CPU copies every device of the process holds: of texture
// images (the OpenGL device lets those of most formats go once uploaded) and
// of vertex and index buffers.
void _gfx8CpuCopyBytes(uint64_t* textures, uint64_t* buffers);
