// Reads arbitrary bytes as a QV file, fully and as an image (unfolding every
// image node, then flushing), and writes back and reads again whatever was
// read. Nothing may read outside the input, leak, or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modeldb/mod.h"

namespace {

tioHANDLE* open(const void* data, size_t size, uint32_t mode) {
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), mode);
  if (h) tioSetHandle(h);
  return h;
}

void saveAndReload(modOBJECT* root, modOBJECT* header) {
  tioHANDLE* out = open(nullptr, 0, TIO_WRITE | TIO_BINARY);
  if (!out) return;
  if (modbSaveFile("fuzz.qv", root, header)) {
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(tiohGetMemoryPtr(out)),
                               static_cast<const uint8_t*>(tiohGetMemoryPtr(out)) + tiohGetFileSize(out));
    tioHANDLE* in = open(bytes.data(), bytes.size(), TIO_READ | TIO_BINARY);
    if (in) {
      modDestroy(modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr));
      tiohTermHandle(in);
    }
  }
  tiohTermHandle(out);
}

void unfoldAll(modOBJECT* node, int& budget) {
  if (!node || --budget < 0) return;
  if (node->state & MOD_ST_IMAGE) modbUnfoldImage(node);
  for (modOBJECT* c = node->child; c; c = modGetNextChild(node, c)) unfoldAll(c, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1 && modInit() == 1;
  if (!started || size > (1u << 20)) return 0;
  tioHANDLE* h = open(data, size, TIO_READ | TIO_BINARY);
  if (!h) return 0;
  char name[64];
  int32_t major = 0, minor = 0;
  modOBJECT* header = nullptr;
  modOBJECT* root = modbLoadFile(name, sizeof(name) - 1, &major, &minor, &header);
  if (root) saveAndReload(root, header);
  modDestroy(root);
  modDestroy(header);

  tioSetHandle(h);
  tiohSetErrorState(h, 0);
  tiohbSeek(h, 0, 0);
  modOBJECT* image = modbLoadImage(nullptr, 0, nullptr, nullptr, nullptr);
  int budget = 256;
  unfoldAll(image, budget);
  // Flushing destroys a start node that is not a container.
  const bool kept = image && (image->kindRec->flags & MODK_CONTAINER);
  modbFlushImage(image);
  if (kept) modDestroy(image);
  tiohTermHandle(h);
  return 0;
}
