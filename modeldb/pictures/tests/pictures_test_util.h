// Shared set-up of the picture library tests: the data I/O library started,
// a scratch folder of the test, and owning pointers of pictures and images.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "modeldb/pictures/pxa.h"
#include "testing/scratch.h"

struct PictureFree {
  void operator()(pxaPICTURE* p) const { pxaDestroyImage(p); }
  void operator()(imIMAGE* i) const { imDestroyImage(i); }
};
using PicturePtr = std::unique_ptr<pxaPICTURE, PictureFree>;
using ImagePtr = std::unique_ptr<imIMAGE, PictureFree>;

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    dir_ = drovak::testing::scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    tioSetHandle(nullptr);
    tioTerm(0);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream f(Path(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadBytes(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }

  std::filesystem::path dir_;
};

// A picture of the format with `levels` levels whose bytes follow a fixed
// pseudo-random sequence (seeded by `seed`).
inline PicturePtr PatternPicture(int format, uint32_t width, uint32_t height, uint32_t levels, uint32_t seed = 1) {
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, format);
  h.width = width;
  h.height = height;
  h.mipCount = levels;
  PicturePtr p(pxaCreateImage(&h));
  if (!p) return p;
  uint32_t x = seed * 2654435761u + 12345u;
  for (uint32_t i = 0; i < levels; ++i) {
    const uint64_t bytes = ((static_cast<uint64_t>(width) * height) >> (2 * i)) * h.bytesPerPixel;
    for (uint64_t b = 0; b < bytes; ++b) {
      x = x * 1664525u + 1013904223u;
      p->levels[i][b] = static_cast<uint8_t>(x >> 24);
    }
  }
  return p;
}
