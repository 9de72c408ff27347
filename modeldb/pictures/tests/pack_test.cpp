// Pictures and TGA files inside pack files: loaded by name like loose files,
// also when the entry is stored scrambled.
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "modeldb/pictures/tests/pictures_test_util.h"
#include "modeldb/pictures/tga.h"

namespace {

class Packed : public PictureFiles {
 protected:
  void TearDown() override {
    // The root pack goes first: the base class ends the data I/O library in its TearDown, and must
    // therefore run last.
    tioPackFreeRoot(nullptr);
    PictureFiles::TearDown();
  }
};

TEST_F(Packed, PicturesAreFoundInPacks) {
  PicturePtr p = PatternPicture(PXA_FMT_RGB565, 8, 8, 2);
  ASSERT_EQ(pxaWriteFile(Path("loose.pxa").c_str(), p.get()), 1);
  ImagePtr im(imCreateImage(3, 2));
  const imPIXEL grey{0.5f, 0.5f, 0.5f, 1, 0};
  imFill(im.get(), &grey);
  im->format = imFORMAT{0, 24, {8, 8, 8, 0}};
  ASSERT_EQ(tgaWriteImage(im.get(), Path("loose.tga").c_str()), 1);
  std::vector<uint8_t> pxa = ReadBytes("loose.pxa"), tga = ReadBytes("loose.tga");

  tioPACK* pack = tioPackInitFile(Path("main.pak").c_str(), "pw", "pictures");
  ASSERT_NE(pack, nullptr);
  // The files were written loose just to obtain their bytes. In the pack they get other names, so
  // the loads below cannot find a loose file instead.
  ASSERT_GE(tioPackAddFile(pack, "textures\\wall.pxa", TIO_PACK_SCRAMBLED), 0);
  ASSERT_GE(tioPackAddFile(pack, "faces\\face1.tga", 0), 0);
  ASSERT_EQ(tioPackStoreHeader(pack), 1);
  // Entries are stored by index in the order they were added: 0 the scrambled picture, 1 the TGA.
  ASSERT_EQ(tioPackStoreFile(pack, 0, pxa.data(), static_cast<int>(pxa.size())), 1);
  ASSERT_EQ(tioPackStoreFile(pack, 1, tga.data(), static_cast<int>(tga.size())), 1);
  ASSERT_EQ(tioPackCloseFile(pack), 1);
  ASSERT_NE(tioPackLoadRoot(Path("main.pak").c_str(), "pw"), nullptr);

  // Letter case and slashes differ from the stored name, and the scratch folder stands in front;
  // the entry must be found all the same.
  PicturePtr q(pxaLoadPicture(Path("Textures/WALL.pxa").c_str()));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(0, std::memcmp(q->levels[1], p->levels[1], 32));
  ImagePtr back(tgaLoadImage(Path("faces/face1.tga").c_str(), nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 3);
  EXPECT_NEAR(imPixelAt(back.get(), 2, 1)->g, 0.5f, 1 / 255.0f);
}

}  // namespace
