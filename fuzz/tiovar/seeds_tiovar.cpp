// Writes the seed corpus of the variable text fuzzer into argv[1]: for each
// built-in type, values written by its own text writer, one a line, after a
// leading byte that picks the tokenizer style.
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/text/tiotext.h"
#include "testing/seedfiles.h"

namespace {

// One value of each type that has a text form; false for the others.
bool fill(tioVAR* v, int n) {
  const float f = n ? -1.5f * static_cast<float>(n) : 0.0f;
  const float vector[3] = {f, 2.0f, 1e6f};
  switch (v->type) {
    case TIO_T_INT:
    case TIO_T_DWORD: return tioFillVar(v, n ? -42 * n : 0) == 1;
    case TIO_T_FLOAT: return tioFillVar(v, static_cast<double>(f)) == 1;
    case TIO_T_STRING: return tioFillVar(v, n ? "hello, world" : "") == 1;
    case TIO_T_R2DV:
    case TIO_T_R3DV: return tioFillVar(v, vector) == 1;
    case TIO_T_INTARRAY: {
      const int32_t elements[] = {1, -2, 3, 2147483647, -2147483647 - 1};
      return tioFillVar(v, n % 6, elements) == 1;
    }
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || tioInit() != 1) return 1;
  bool ok = true;
  std::vector<std::string> seeds;
  for (uint32_t type = TIO_T_INT; type <= TIO_T_WORDARRAY; ++type) {
    tioVAR* v = tioCreateVar(type);
    tioHANDLE* w = v ? tioInitMemory(nullptr, 0, TIO_WRITE) : nullptr;
    if (!w) {
      tioDestroyVar(v);
      ok = false;
      continue;
    }
    // The text forms come with the text reader's start-up; the style call links it in.
    tiohSetCStyle(w);
    tiohbWriteByte(w, static_cast<int>(type % 4));
    int written = 0;
    for (int n = 0; n < 6; ++n)
      if (fill(v, n) && tiohWriteTextVar(w, v)) {
        tiohPuts(w, "\n");
        ++written;
      }
    if (written)
      seeds.emplace_back(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
    tiohTermHandle(w);
    tioDestroyVar(v);
  }
  tioTerm(0);
  if (!ok) std::fprintf(stderr, "cannot make the variable seeds\n");
  return ok ? drovak::testing::writeSeeds(argv[1], seeds) : 1;
}
