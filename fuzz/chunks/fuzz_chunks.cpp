// Walks arbitrary bytes as a chunk tree in both byte orders: containers are
// entered, typed chunks read with their readers, and after damage the resync
// scan looks for the first id again. Nothing may read past the input or hang.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/dataio/tio.h"
#include "core/r3dtypes.h"

namespace {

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

void walk(tioHANDLE* h, int64_t end, int& budget) {
  while (!tiohGetErrorState(h) && tiohbTell(h) < end && --budget > 0) {
    int32_t start = tiohbTell(h);
    tiohbCHUNK c;
    tiohbReadChunk(h, &c);
    if (tiohGetErrorState(h)) return;
    uint32_t nibble = c.id >> 12;
    if (nibble == 0 || nibble == 1 || nibble == 6 || nibble >= 0xC) {
      walk(h, c.end, budget);
    } else {
      tiohbSeek(h, start, 0);
      readTyped(h, c);
    }
    if (tiohGetErrorState(h)) return;
    tiohbSeek(h, static_cast<int32_t>(c.end), 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started || size > (1u << 20)) return 0;
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY | order);
    if (!h) return 0;
    int budget = 4096;
    walk(h, size, budget);
    if (tiohGetErrorState(h) && size >= 2) {
      tiohSetErrorState(h, 0);
      tiohbSeek(h, 1, 0);
      uint32_t id = data[0] | (data[1] << 8);
      tiohbCHUNK c;
      for (int i = 0; i < 4 && tiohbFindRestart(h, id, 0, &c); ++i) tiohbSeek(h, static_cast<int32_t>(c.end), 0);
    }
    tiohTermHandle(h);
  }
  return 0;
}
