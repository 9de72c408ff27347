// The screenshots' picture writers (TGA and picture files) under kills and
// failing writes: a writer killed at any moment leaves the shot whole (the
// bytes of one of the two pictures written, read back by its reader with
// their grey) and at most one temporary file, which the next shot clears; a
// write failing after any number of bytes leaves the file as it was.
#include "pictures_test_util.h"

#include "modeldb/pictures/tga.h"
#include "testing/killsave.h"

namespace {

// The kill and failure helpers, the files read back.
using namespace drovak::testing;

// A shot as the debug module makes one: RGB888, every pixel the grey.
ImagePtr shot(int32_t width, int32_t height, float grey) {
  ImagePtr image(imCreateImage(width, height));
  if (!image) return image;
  pxaApplyImgFormat(&image->format, PXA_FMT_RGB888);
  const imPIXEL pixel{grey, grey, grey, 1.0f, 0};
  imFill(image.get(), &pixel);
  return image;
}

struct Writer {
  const char* name;
  const char* file;
  bool (*write)(const imIMAGE* image, const char* path);
  float (*grey)(const char* path);  // a pixel as the reader reads it, -1 when it does not
};

const Writer kWriters[] = {
    {"TGA", "Shot0001.tga", [](const imIMAGE* i, const char* p) { return tgaWriteImage(i, p) == 1; },
     [](const char* p) {
       ImagePtr read(tgaLoadImage(p, nullptr));
       return read ? imPixelAt(read.get(), 1, 1)->r : -1.0f;
     }},
    {"picture", "Shot0002.pxa", [](const imIMAGE* i, const char* p) { return pxaWriteImage(i, p) == 1; },
     [](const char* p) {
       PicturePtr read(pxaLoadPicture(p));
       if (!read) return -1.0f;
       imPIXEL px{};
       pxaGetImPixel(read.get(), 1, 1, 0, &px);
       return px.r;
     }},
};

class ShotSave : public PictureFiles {};

TEST_F(ShotSave, KilledWritersLeaveAWholeShotAndOneTemporaryAtMost) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string path = Path(w.file);
    ImagePtr dark = shot(320, 240, 0.0f), light = shot(300, 200, 1.0f);
    ASSERT_TRUE(dark && light);
    ASSERT_TRUE(w.write(dark.get(), path.c_str()));
    const std::string a = readFiles({path}).at(path).value_or("");
    ASSERT_TRUE(w.write(light.get(), path.c_str()));
    const std::string b = readFiles({path}).at(path).value_or("");
    KillPlan plan;
    plan.seed = 7541;
    const std::string problem = killDuringSaves(
        plan, [&](uint64_t i) { w.write((i % 2 ? dark : light).get(), path.c_str()); },
        [&](int) {
          const auto now = readFiles({path}).at(path);
          std::string wrong;
          if (!now || (*now != a && *now != b)) wrong = "the shot is not one of the two; ";
          else if (w.grey(path.c_str()) != (*now == a ? 0.0f : 1.0f)) wrong = "the shot reads otherwise; ";
          if (strayNames(dir_.string(), {w.file}).size() > 1) wrong += "more than one temporary file";
          return wrong;
        });
    EXPECT_EQ(problem, "");
    ASSERT_TRUE(w.write(dark.get(), path.c_str()));
    EXPECT_EQ(strayNames(dir_.string(), {w.file}), std::vector<std::string>{});
    std::filesystem::remove(path);
  }
}

TEST_F(ShotSave, AWriteFailingAtAnyByteLeavesTheShotAsItWas) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string path = Path(w.file);
    ImagePtr dark = shot(24, 16, 0.0f), light = shot(20, 12, 1.0f);
    ASSERT_TRUE(dark && light);
    // A new shot: none before it, none after a failure.
    EXPECT_EQ(failEveryWrite([&] { return w.write(light.get(), path.c_str()); }, {path}, dir_.string()), "");
    ASSERT_TRUE(w.write(dark.get(), path.c_str()));
    EXPECT_EQ(failEveryWrite([&] { return w.write(light.get(), path.c_str()); }, {path}, dir_.string()), "");
    std::filesystem::remove(path);
  }
}

}  // namespace
