// Walks arbitrary bytes as a chunk tree in both byte orders: containers are
// entered, typed chunks read with their readers, and after damage the resync
// scan looks for the first id again. Nothing may read past the input or hang.
// When the last byte ends in two set bits (a quarter of the runs: a file open
// costs far more than a walk) the little-endian walk is made once more from a
// file (the read-ahead back end, in the scratch folder of
// testing/fuzzscratch.h) and must see the same chunks as from memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/r3dtypes.h"
#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"

namespace {

// What a walk saw: each header's id, end and position, and the error state.
using Trace = std::vector<int64_t>;

void readTyped(tioHANDLE* h, const tiohbCHUNK& c) {
  uint32_t id = c.id;
  char text[32];
  float p[3];
  int32_t ip[3];
  switch (id >> 12) {
    case TIOHB_WORD: tiohbChReadWord(h, id); break;
    case TIOHB_DWORD: tiohbChReadDWord(h, id); break;
    case TIOHB_STRING: tiohbChReadString(h, id, text, sizeof(text)); break;
    case TIOHB_FLOAT: tiohbChReadFloat(h, id); break;
    case TIOHB_POINT3D: tiohbChReadPoint(h, id, p); break;
    case TIOHB_IPOINT3D: tiohbChReadIPoint(h, id, ip); break;
    case TIOHB_VAR: tioDestroyVar(tiohbChReadVar(h, id)); break;
    case TIOHB_CUSTOM: {
      BBOX box;
      BPRIZM prism;
      BSPHERE sphere;
      BCYL cyl;
      switch (c.end % 4) {
        case 0: tiohbChReadBBox(h, id, &box); break;
        case 1: tiohbChReadBPrizm(h, id, &prism); break;
        case 2: tiohbChReadBSPhere(h, id, &sphere); break;
        default: tiohbChReadBCyl(h, id, &cyl); break;
      }
      break;
    }
    default: break;
  }
}

void walk(tioHANDLE* h, int64_t end, int& budget, Trace* trace) {
  while (!tiohGetErrorState(h) && tiohbTell(h) < end && --budget > 0) {
    int32_t start = tiohbTell(h);
    tiohbCHUNK c;
    tiohbReadChunk(h, &c);
    trace->insert(trace->end(), {start, c.id, c.end, tiohGetErrorState(h)});
    if (tiohGetErrorState(h)) return;
    uint32_t nibble = c.id >> 12;
    if (nibble == 0 || nibble == 1 || nibble == 6 || nibble >= 0xC) {
      walk(h, c.end, budget, trace);
    } else {
      tiohbSeek(h, start, 0);
      readTyped(h, c);
      trace->insert(trace->end(), {tiohbTell(h), tiohGetErrorState(h)});
    }
    if (tiohGetErrorState(h)) return;
    tiohbSeek(h, static_cast<int32_t>(c.end), 0);
  }
}

// The walk over one handle, then the resync scan when the walk met damage.
Trace read(tioHANDLE* h, const uint8_t* data, size_t size) {
  Trace trace;
  int budget = 4096;
  walk(h, size, budget, &trace);
  if (tiohGetErrorState(h) && size >= 2) {
    tiohSetErrorState(h, 0);
    tiohbSeek(h, 1, 0);
    uint32_t id = data[0] | (data[1] << 8);
    tiohbCHUNK c;
    for (int i = 0; i < 4 && tiohbFindRestart(h, id, 0, &c); ++i) {
      trace.insert(trace.end(), {c.id, c.end});
      tiohbSeek(h, static_cast<int32_t>(c.end), 0);
    }
  }
  tiohTermHandle(h);
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  static const std::string file = drovak::testing::fuzzScratchDir("drovak-fuzz-chunks") + "/chunks.bin";
  if (!started || size > (1u << 20)) return 0;
  Trace little;
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY | order);
    if (!h) return 0;
    Trace trace = read(h, data, size);
    if (order == 0) little = trace;
  }
  if (size == 0 || (data[size - 1] & 3) != 3) return 0;
  FILE* f = winFopen(file.c_str(), "wb");
  if (!f) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  tioHANDLE* h = tioInitFile(file.c_str(), TIO_READ | TIO_BINARY);
  if (h && read(h, data, size) != little) std::abort();
  return 0;
}
