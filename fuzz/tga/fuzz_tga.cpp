// libFuzzer target of the TGA reader: the bytes written to a scratch file
// under /tmp and loaded; a loaded image must have the header's size, and is
// written back and read again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/dataio/tio.h"
#include "modeldb/pictures/tga.h"

namespace {

std::string g_dir;
std::string g_file;
std::string g_out;

void removeDir() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/drovak-fuzz-tga-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  g_file = g_dir + "/in.tga";
  g_out = g_dir + "/out.tga";
  std::atexit(removeDir);
  vekSetErrorCB([](const char*) { return 1; });
  vekSetWarningCB([](const char*) { return 1; });
  if (tioInit() != 1) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  tgaHEADER h;
  imIMAGE* image = tgaLoadImage(g_file.c_str(), &h);
  if (!image) return 0;
  if (image->width != h.width || image->height != h.height) std::abort();
  if (static_cast<int64_t>(image->width) * image->height <= 4096) {
    if (tgaWriteImage(image, g_out.c_str()) != 1) std::abort();
    imIMAGE* again = tgaLoadImage(g_out.c_str(), nullptr);
    if (!again || again->width != image->width || again->height != image->height) std::abort();
    imDestroyImage(again);
  }
  imDestroyImage(image);
  return 0;
}
