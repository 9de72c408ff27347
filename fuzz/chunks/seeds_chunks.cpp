// Writes the seed corpus of the chunk fuzzer into argv[1]: chunk trees made
// with the library's own writer in both byte orders, typed chunks of every
// kind, variables, and a tree with a damaged stretch for the resync scan.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/r3dtypes.h"
#include "platform/win/winpath.h"
#include "testing/seedfiles.h"

namespace {

// The handle's bytes as the next seed; the handle closed.
void take(std::vector<std::vector<uint8_t>>* seeds, tioHANDLE* h) {
  const auto* data = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
  seeds->emplace_back(data, data + tiohGetFileSize(h));
  tiohTermHandle(h);
}

void typedTree(tioHANDLE* h) {
  const float p[3] = {1, 2, 3};
  const int32_t ip[3] = {-1, 0, 1};
  BBOX box = {0, 0, 0, 1, 1, 1};
  BPRIZM prism{};
  prism.count = 4;
  BSPHERE sphere = {{0, 0, 0}, 2};
  BCYL cyl = {{0, 0, 0}, 1, 3};
  tiohbCHUNK root, inner;
  tiohbWriteChunk(h, &root, 0x0100, 0);
  tiohbChWriteWord(h, 0x001, 7);
  tiohbChWriteDWord(h, 0x002, 0x12345678);
  tiohbChWriteString(h, 0x003, "a string");
  tiohbChWriteFloat(h, 0x004, 0.5f);
  tiohbChWritePoint(h, 0x005, p);
  tiohbChWriteIPoint(h, 0x006, ip);
  tiohbWriteChunk(h, &inner, 0x0C01, 3);
  tiohbChWriteBBox(h, 0x010, &box);
  tiohbChWriteBPrizm(h, 0x011, &prism);
  tiohbChWriteBSphere(h, 0x012, &sphere);
  tiohbChWriteBCyl(h, 0x013, &cyl);
  tiohbUpdateChunk(h, &inner);
  tioVAR* var = tioCreateVar(TIO_T_INTARRAY);
  vekStrCopy(var->name, sizeof(var->name), "Counts");
  tioFillVar(var, 3, ip);
  tiohbChWriteVar(h, 0x020, var);
  tioDestroyVar(var);
  var = tioCreateVar(TIO_T_STRING);
  tioFillVar(var, "value");
  tiohbChWriteVar(h, 0x421, var);
  tioDestroyVar(var);
  tiohbChWriteDWord(h, 0x9022, 5);
  tiohbUpdateChunk(h, &root);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  if (winMkdirs(argv[1]) != 0 || !tioInit()) return 1;
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | order);
    typedTree(h);
    take(&seeds, h);
  }
  // A damaged stretch before a good chunk of the same id.
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  tiohbWriteWord(h, 0x0100);
  tiohbWriteDWord(h, 3);
  typedTree(h);
  take(&seeds, h);
  // Deep nesting.
  h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  tiohbCHUNK levels[40];
  for (tiohbCHUNK& c : levels) tiohbWriteChunk(h, &c, 0x0100, 0);
  for (int i = 39; i >= 0; --i) tiohbUpdateChunk(h, &levels[i]);
  take(&seeds, h);
  tioTerm();
  return drovak::testing::writeSeeds(argv[1], seeds);
}
