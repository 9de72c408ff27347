// Texture manager: loads from .pxa files written into the test's scratch
// folder, finds, releases, the hardware and lock callbacks through a small
// fake driver, refused names, roles and the software blend.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tio.h"
#include "engine/txm/txm.h"
#include "testing/scratch.h"

namespace {

// ---- Fake driver -------------------------------------------------------------------

struct FakeDriver {
  std::vector<std::pair<std::string, int32_t>> calls;  // slot name ("" for none), code
  bool refuseUpload = false;
  int32_t uploadError = 0;  // set through txmSetLastError before refusing
  std::vector<int32_t> lockModes;
  std::vector<uint32_t> pixels;  // served to every lock, 4 bytes each
  int32_t bytesPerPixel = 4;

  // Adds each comparison as 0 or 1. Slot names are ignored, so the count covers all textures, the
  // built-in ones too, since calls was last cleared.
  int count(int32_t code) const {
    int n = 0;
    for (const auto& c : calls) n += c.second == code;
    return n;
  }
};

// The driver callbacks take no user pointer, so they reach the running test's driver through this
// one. It must be set before the hardware comes up and stay set until txmTerm has returned.
FakeDriver* g_fake = nullptr;
// Filled by errorCb. It outlives a single test, so SetUp empties it; otherwise one test's failures
// would show up in the next.
std::vector<std::pair<std::string, int32_t>> g_errors;

// Records the call before deciding on it, so a refused upload still counts. The slot may be null,
// as in the frame calls, and is then recorded under an empty name.
int fakeHw(txmTEXTURE* slot, int32_t code) {
  g_fake->calls.emplace_back(slot ? slot->name : "", code);
  if (code == TXM_HW_UPLOAD && g_fake->refuseUpload) {
    // Without a driver error the manager has to supply its own code: a refusal with 0 ends as
    // TXM_ERR_UPLOAD, one with 42 ends as 42.
    if (g_fake->uploadError) txmSetLastError(g_fake->uploadError);
    return 0;
  }
  return 1;
}

// Serves a slot's source picture at level 0 when it has one, else the fake's
// own pixel row; masks in the order R, G, B, A.
int fakeLock(txmTEXTURE* slot, int32_t mode, txmLOCK* lock) {
  g_fake->lockModes.push_back(mode);
  // An unlock returns before the descriptor is touched, but its mode is already recorded, so a
  // test can check that the unlock reached the driver.
  if (mode == TXM_LOCKMODE_UNLOCK) return 1;
  const pxaPICTURE* p = slot->source;
  if (p) {
    lock->bytesPerPixel = static_cast<uint8_t>(p->header.bytesPerPixel);
    lock->pitch = static_cast<int32_t>(p->header.width * p->header.bytesPerPixel);
    lock->pixels = p->levels[0];
  } else {
    lock->bytesPerPixel = static_cast<uint8_t>(g_fake->bytesPerPixel);
    // Uses the width the manager put in the lock. The row length stays at 4 bytes a pixel even
    // when bytesPerPixel is set to something else.
    lock->pitch = lock->width * 4;
    lock->pixels = g_fake->pixels.data();
  }
  // All 2-byte pixels are described as 5-6-5 with an empty alpha mask, so a 2-byte picture that a
  // test locks and decodes should be RGB565.
  if (lock->bytesPerPixel == 2) {
    const uint32_t m[4] = {0xF800, 0x07E0, 0x001F, 0};
    std::memcpy(lock->masks, m, sizeof m);
  } else {
    const uint32_t m[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    std::memcpy(lock->masks, m, sizeof m);
  }
  return 1;
}

void errorCb(const char* name, int32_t error) { g_errors.emplace_back(name, error); }

// Pictures come from pxaCreateImage and have to go back through pxaDestroyImage, not through
// delete.
struct PictureFree {
  void operator()(pxaPICTURE* p) const { pxaDestroyImage(p); }
};
using PicturePtr = std::unique_ptr<pxaPICTURE, PictureFree>;

// Makes a one-level picture filled with mid grey. The format is applied to the header before the
// image is created from it. The result is null when creation fails, so callers test it before use.
PicturePtr makePicture(int format, uint32_t width, uint32_t height) {
  pxaHEADER h{};
  h.width = width;
  h.height = height;
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, format);
  PicturePtr p(pxaCreateImage(&h));
  const imPIXEL grey{0.5f, 0.5f, 0.5f, 1, 0};
  if (p) pxaFill(p.get(), 0, &grey);
  return p;
}

// ---- Fixture -------------------------------------------------------------------------

class Txm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    // The folder carries the test's own name and is emptied first, so a file left by an earlier
    // run cannot satisfy a search that should fail.
    dir_ = drovak::testing::scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    g_fake = &fake_;
    g_errors.clear();
    ASSERT_EQ(txmInit(errorCb, 16), 1);
    ASSERT_EQ(txmAddPath(dir_.c_str(), 1), 1);
    // The 16 here is the byte size of a slot's hardware block, not the slot count given to
    // txmInit: the attach test passes 32 and finds the blocks 32 bytes apart per slot.
    txmAttachHW(16, fakeHw, nullptr, nullptr, fakeLock);
    ASSERT_EQ(txmInitHW(), 1);
    // Bringing the hardware up already uploads the built-in textures. Dropping those calls lets
    // the tests count from zero.
    fake_.calls.clear();
  }
  // The manager goes down while the fake driver and the file layer are still there, since closing
  // it may need both.
  void TearDown() override {
    txmTerm();
    g_fake = nullptr;
    tioTerm(0);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The assertions return from this helper only, so after a failed write the calling test is
  // marked as failed but runs on.
  void writePicture(const std::string& name, int format = PXA_FMT_RGB565, uint32_t w = 8, uint32_t h = 8) {
    PicturePtr p = makePicture(format, w, h);
    ASSERT_TRUE(p);
    ASSERT_EQ(pxaWriteFile(path(name + ".pxa").c_str(), p.get()), 1);
  }
  txmTEXTURE* create(const char* name, uint32_t state = 0, uint32_t flags = 0) {
    txmCREATE c{name, state, flags};
    return txmCreateTexture(&c);
  }

  std::string dir_;
  // The fixture is built anew for each test, so refusals and recorded calls start from their
  // defaults.
  FakeDriver fake_;
};

// ---- Built-in textures and finds ------------------------------------------------------------

TEST_F(Txm, BlackAndWhiteExistAndAreFoundInAnyLetterCase) {
  struct Case {
    const char* asked;
    const char* name;
    uint32_t pixel;
  };
  for (const Case& c : {Case{"WHITE", "white", 0xFFFF}, Case{"Black", "black", 0}}) {
    txmTEXTURE* t = txmFind(c.asked);
    ASSERT_NE(t, nullptr) << c.asked;
    EXPECT_STREQ(t->name, c.name);
    EXPECT_TRUE(t->flags & TXM_SF_DEFAULT);
    EXPECT_TRUE(t->flags & TXM_SF_IN_VIDEO);  // loaded when the hardware came up
    EXPECT_EQ(t->loadFlags & 0x29u, 0x29u);
    ASSERT_NE(t->source, nullptr);  // kept across uploads
    EXPECT_EQ(pxaHeaderCheckFormat(&t->source->header), PXA_FMT_RGB565);
    // Level data is addressed as bytes, so the 16-bit pixel is copied out instead of being read
    // through a cast pointer.
    uint16_t v;
    std::memcpy(&v, t->source->levels[0], 2);
    EXPECT_EQ(v, c.pixel);
  }
  EXPECT_EQ(txmFind("grey"), nullptr);
  EXPECT_EQ(txmFind(""), nullptr);
  // The built-in textures hold indices 0 and 1. Index 2 lies inside the table of 16 but is free,
  // and a free slot answers null.
  EXPECT_EQ(txmGetByIndex(2), nullptr);
  EXPECT_NE(txmGetByIndex(1), nullptr);
}

TEST_F(Txm, CreateReusesANameUnlessANewSlotIsAskedFor) {
  txmTEXTURE* a = create("wall", 0x1, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(fake_.count(TXM_HW_SLOT_TAKEN), 1);
  EXPECT_EQ(a->driverSlots[0], -1);
  // Reuse merges instead of replacing: state 0x1 from the first call and 0x2 from this one give
  // 0x3, and 0x100 is added to the load flags.
  EXPECT_EQ(create("WALL", 0x2, 0x100), a);
  EXPECT_EQ(a->flags, 0x3u);
  EXPECT_TRUE(a->loadFlags & 0x100);
  txmTEXTURE* b = create("wall", 0, TXM_CF_NEW_SLOT);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_GT(b->index, a->index);  // searched from the end of the table
}

// Finds are remembered by name: what they answer must follow the table as
// slots are freed and taken, always the first slot of the name.
TEST_F(Txm, FindAnswersTheFirstSlotOfItsNameAsTheTableChanges) {
  txmTEXTURE* a = create("wall");
  txmTEXTURE* b = create("wall", 0, TXM_CF_NEW_SLOT);  // the table's last slot
  ASSERT_TRUE(a && b);
  ASSERT_LT(a->index, b->index);
  EXPECT_EQ(txmFind("wall"), a);
  EXPECT_EQ(txmFind("Wall"), a);  // a second time, in another case
  ASSERT_EQ(txmDestroyTexture(a), 1);
  EXPECT_EQ(txmFind("WALL"), b);
  txmTEXTURE* c = create("wall", 0, TXM_CF_NEW_SLOT);  // the last free slot, before b's
  ASSERT_NE(c, nullptr);
  ASSERT_LT(c->index, b->index);
  // The lower index wins although c is the newest of the three, so the remembered answer b must
  // have been dropped when c took its slot.
  EXPECT_EQ(txmFind("wall"), c);
}

// A kept lookup answers what txmFind would at every step: a missing name
// until it is made, then the slot, the later slot when the first is freed,
// and nothing once the name is gone; and it does not search while no name
// moved (a slot renamed behind the table's back is not seen).
TEST_F(Txm, AKeptFindFollowsTheTableAndSearchesOnlyWhenANameMoved) {
  txmFOUND kept{};
  EXPECT_EQ(txmFindKept(&kept, "wall"), nullptr);
  txmTEXTURE* a = create("wall");
  txmTEXTURE* b = create("wall", 0, TXM_CF_NEW_SLOT);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(txmFindKept(&kept, "wall"), a);
  // Written straight into the slot, so the table does not learn of it. A fresh search would now
  // pass over a and answer b; getting a shows that the kept answer was used.
  std::strcpy(a->name, "other");
  EXPECT_EQ(txmFindKept(&kept, "wall"), a);
  // The name goes back before the destroy, so the slot is freed under the name the table knows it
  // by.
  std::strcpy(a->name, "wall");
  ASSERT_EQ(txmDestroyTexture(a), 1);
  EXPECT_EQ(txmFindKept(&kept, "wall"), b);
  ASSERT_EQ(txmDestroyTexture(b), 1);
  EXPECT_EQ(txmFindKept(&kept, "wall"), nullptr);
  // With no place to keep an answer the call must still work like a plain find. No slot is named
  // "road", so both sides are null here.
  EXPECT_EQ(txmFindKept(nullptr, "road"), txmFind("road"));
}

TEST_F(Txm, CreateWithMustExistOrLoadNowNeedsTheFile) {
  EXPECT_EQ(create("missing", 0, TXM_CF_MUST_EXIST), nullptr);
  EXPECT_EQ(create("missing", 0, TXM_CF_LOAD_NOW), nullptr);
  // The sides differ, so a swap of width and height would show.
  writePicture("road", PXA_FMT_RGB565, 16, 4);
  txmTEXTURE* t = create("road", 0, TXM_CF_LOAD_NOW);
  ASSERT_NE(t, nullptr);
  // No txmLoadTexture call came before this: the create itself has read the picture.
  ASSERT_NE(t->source, nullptr);
  EXPECT_EQ(t->width, 16);
  EXPECT_EQ(t->height, 4);
}

TEST_F(Txm, DestroyGivesTheSlotBackThroughTheDriver) {
  writePicture("wall");
  txmTEXTURE* t = create("wall");
  ASSERT_EQ(txmLoadTexture(t, nullptr), 1);
  fake_.calls.clear();
  EXPECT_EQ(txmDestroyTexture(t), 1);
  // The order counts as well as the codes. Both calls still carry the name, while the slot's name
  // is empty afterwards, so the name may be wiped only once the driver has been told.
  EXPECT_EQ(fake_.calls, (std::vector<std::pair<std::string, int32_t>>{{"wall", 5}, {"wall", 3}}));
  EXPECT_EQ(txmFind("wall"), nullptr);
  EXPECT_EQ(t->name[0], 0);
  EXPECT_EQ(txmDestroyTexture(nullptr), 0);
}

// ---- Names and paths -------------------------------------------------------------------------

TEST_F(Txm, NamesThatWouldLeaveTheTexturePathsAreRefused) {
  // A real file, so the two checks at the end show that the search path works and that the
  // refusals come from the names.
  writePicture("plain");
  // A length of exactly TXM_NAME_SIZE is already too long; the longest usable name is shorter than
  // that.
  const std::string tooLong(TXM_NAME_SIZE, 'x');
  const char* refused[] = {"../plain", "..",    "a/plain", "a\\plain",     "c:plain",
                           "pl*",      "pl?in", "",        tooLong.c_str()};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(txmFindFile(name, nullptr), nullptr);
    EXPECT_EQ(create(name, 0, TXM_CF_MUST_EXIST), nullptr);
  }
  EXPECT_NE(txmFindFile("plain", nullptr), nullptr);
  EXPECT_NE(create("plain"), nullptr);
}

TEST_F(Txm, NamesNoFileCanHoldMakeSlotsThatNeverAskForAFile) {
  // A '?' or a leading '*' keeps a made picture's slot apart from every file.
  struct Case {
    const char* name;
    uint32_t flags;
    bool made;
  };
  // The first three need no file and are made. The next two have allowed names but flags that call
  // for a file. In the last four a '*' that does not lead, a separator, dots or a colon is
  // refused, and a '?' in the name does not excuse it.
  const Case cases[] = {
      {"ShotList?0Lrg", TXM_CF_NEW_SLOT, true},
      {"*DefaultPlayer", 0, true},
      {"**0", TXM_CF_NEW_SLOT, true},
      {"ShotList?1Lrg", TXM_CF_MUST_EXIST, false},
      {"*Face", TXM_CF_LOAD_NOW, false},
      {"pl*", 0, false},
      {"a/b?", 0, false},
      {"..?", 0, false},
      {"c:?", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    txmTEXTURE* t = create(c.name, 0, c.flags);
    EXPECT_EQ(t != nullptr, c.made);
    if (t) {
      EXPECT_STREQ(t->name, c.name);
    }
  }
}

TEST_F(Txm, PathsAreSearchedInOrderWithOneSeparatorAndBoundedNames) {
  const std::string second = dir_ + "/more";
  std::filesystem::create_directories(second);
  PicturePtr p = makePicture(PXA_FMT_RGB565, 4, 4);
  ASSERT_EQ(pxaWriteFile((second + "/both.pxa").c_str(), p.get()), 1);
  ASSERT_EQ(pxaWriteFile((second + "/only.pxa").c_str(), p.get()), 1);
  // "both" now lies in two folders. The one added in SetUp with tag 1 comes first, so it must win
  // over the one added below with tag 7.
  writePicture("both");
  ASSERT_EQ(txmAddPath((second + "\\").c_str(), 7), 1);
  int32_t tag = 0;
  const char* file = txmFindFile("both", &tag);
  ASSERT_NE(file, nullptr);
  // The manager joins folder and name with a backslash, whatever separators the folder itself
  // uses.
  EXPECT_EQ(std::string(file), dir_ + "\\both.pxa");
  EXPECT_EQ(tag, 1);
  file = txmFindFile("only", &tag);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(file), second + "\\only.pxa");  // the trailing separator was dropped
  EXPECT_EQ(tag, 7);
  EXPECT_EQ(txmFindFile("none", &tag), nullptr);

  EXPECT_EQ(txmAddPath("x", 0), 0);
  EXPECT_EQ(txmAddPath("", 3), 0);
  EXPECT_EQ(txmAddPath(std::string(TXM_PATH_MAX + 1, 'p').c_str(), 3), 0);
  // A path of 255 characters with a name still fits no 256-byte file name: not found, no overrun.
  ASSERT_EQ(txmAddPath(std::string(TXM_PATH_MAX, 'p').c_str(), 3), 1);
  EXPECT_EQ(txmFindFile("nothere", &tag), nullptr);
  // Three places are taken by now: the scratch folder, its subfolder and the long path. The
  // refused calls used none, and the same path may be added repeatedly, so the loop fills what is
  // left.
  int added = 0;
  while (txmAddPath("q", 9)) ++added;
  EXPECT_EQ(added, TXM_PATH_COUNT - 3);
  txmClearPaths();
  EXPECT_EQ(txmFindFile("both", &tag), nullptr);
}

TEST_F(Txm, TexturesAreFoundAndLoadedFromOpenPacks) {
  writePicture("loose");
  // The pack entry gets the bytes of a valid picture file, so the load below can decode it.
  std::ifstream in(path("loose.pxa"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tioPACK* pack = tioPackInitFile(path("tex.pak").c_str(), "pw", "textures");
  ASSERT_NE(pack, nullptr);
  // The order of the writes matters: the entry is added first, then the header is stored, then the
  // data of entry 0, the only one there is.
  ASSERT_GE(tioPackAddFile(pack, "packed\\crate.pxa", 0), 0);
  ASSERT_EQ(tioPackStoreHeader(pack), 1);
  ASSERT_EQ(tioPackStoreFile(pack, 0, bytes.data(), static_cast<int>(bytes.size())), 1);
  ASSERT_EQ(tioPackCloseFile(pack), 1);
  ASSERT_NE(tioPackLoadRoot(path("tex.pak").c_str(), "pw"), nullptr);
  ASSERT_EQ(txmAddPath((dir_ + "/packed").c_str(), 5), 1);  // pack entries sit below the pack's folder
  txmTEXTURE* t = create("crate");
  EXPECT_EQ(txmLoadTexture(t, nullptr), 1);
  // No folder "packed" was made on disk and no loose crate file exists, so tag 5 shows that the
  // picture came from the pack.
  EXPECT_EQ(t->pathTag, 5);
  EXPECT_EQ(t->width, 8);
  tioPackFreeRoot(nullptr);
}

// ---- Loads ------------------------------------------------------------------------------------

TEST_F(Txm, LoadFailuresSetTheirErrorCodes) {
  writePicture("good");
  {
    std::ofstream f(path("damaged.pxa"), std::ios::binary);
    f << "not a picture at all";
  }
  // Only the sixth face is left out, so the load can get past the main picture and the earlier
  // faces before it fails, which gives the check for null faces its point.
  for (int i = 1; i <= 5; ++i) writePicture("cube." + std::to_string(i));
  writePicture("cube");
  struct Case {
    const char* name;
    uint32_t state;
    bool refusePreload, refuseUpload;
    int32_t driverError;
    int32_t error;
  };
  const Case cases[] = {
      {"missing", 0, false, false, 0, TXM_ERR_NO_FILE},
      {"damaged", 0, false, false, 0, TXM_ERR_LOAD},
      {"cube", TXM_SF_CUBE, false, false, 0, TXM_ERR_CUBE_FACE},
      {"good", 0, true, false, 0, TXM_ERR_REFUSED},
      {"good", 0, false, true, 0, TXM_ERR_UPLOAD},
      {"good", 0, false, true, 42, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    txmTEXTURE* t = create(c.name, c.state);
    ASSERT_NE(t, nullptr);
    // Set anew for each case, because the fake keeps its settings through the loop.
    fake_.refuseUpload = c.refuseUpload;
    fake_.uploadError = c.driverError;
    // A preload callback that answers 0 stops the load, which is reported as TXM_ERR_REFUSED and
    // not as a missing or damaged file.
    txmPRELOADCB refuse = [](txmTEXTURE*, int32_t) { return 0; };
    EXPECT_EQ(txmLoadTexture(t, c.refusePreload ? refuse : nullptr), 0);
    EXPECT_EQ(txmGetLastError(), c.error);
    EXPECT_FALSE(t->flags & TXM_SF_IN_VIDEO);
    if (c.error == TXM_ERR_CUBE_FACE) {
      // Back to unloaded: the next load tries the file and its faces again.
      EXPECT_EQ(t->source, nullptr);
      for (pxaPICTURE* face : t->faces) EXPECT_EQ(face, nullptr);
    }
    // Three cases share the name "good". Without the destroy, create would hand back the slot of
    // the case before, with whatever state it had gathered.
    txmDestroyTexture(t);
  }
  EXPECT_EQ(txmLoadTexture(nullptr, nullptr), 0);
  EXPECT_EQ(txmGetLastError(), TXM_ERR_NO_SLOT);
}

TEST_F(Txm, ACubeLoadsItsSixFaces) {
  // A cube here takes seven files: one under the plain name and six faces numbered from 1.
  writePicture("sky");
  for (int i = 1; i <= 6; ++i) writePicture("sky." + std::to_string(i));
  txmTEXTURE* t = create("sky", TXM_SF_CUBE, 0x20);
  ASSERT_EQ(txmLoadTexture(t, nullptr), 1);
  for (pxaPICTURE* face : t->faces) EXPECT_NE(face, nullptr);
}

TEST_F(Txm, SizesScalesMemoryAndAlphaComeFromThePicture) {
  struct Case {
    int format;
    uint32_t w, h;
    int32_t u, v;
    bool alpha;
  };
  // The longer side is scaled to 256 and the shorter in proportion: 64 by 256 gives 64 and 256,
  // while a square gives 256 twice, be it 8 or 32 wide.
  const Case cases[] = {
      {PXA_FMT_RGB565, 256, 64, 256, 64, false},  {PXA_FMT_RGB565, 64, 256, 64, 256, false},
      {PXA_FMT_ARGB8888, 32, 32, 256, 256, true}, {PXA_FMT_A8, 8, 8, 256, 256, true},
      {PXA_FMT_I8, 8, 8, 256, 256, false},        {PXA_FMT_ARGB1555, 8, 8, 256, 256, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::string name = "pic" + std::to_string(n++);
    writePicture(name, c.format, c.w, c.h);
    // The source has to survive the upload, because its header is read below for the expected
    // memory size.
    txmTEXTURE* t = create(name.c_str(), 0, TXM_LF_KEEP_SOURCE);
    ASSERT_EQ(txmLoadTexture(t, nullptr), 1);
    EXPECT_EQ(t->width, static_cast<int32_t>(c.w));
    EXPECT_EQ(t->height, static_cast<int32_t>(c.h));
    EXPECT_EQ(t->uScale, c.u);
    EXPECT_EQ(t->vScale, c.v);
    EXPECT_EQ((t->flags & TXM_SF_ALPHA) != 0, c.alpha);
    EXPECT_EQ(t->memSize, static_cast<int32_t>(pxaGetRequestMem(&t->source->header, 2)));
    EXPECT_EQ(t->pathTag, 1);
  }
}

TEST_F(Txm, AfterTheHardwareCyclesATextureIsReadFromItsFileAgain) {
  writePicture("once");
  writePicture("kept");
  txmTEXTURE* once = create("once");
  txmTEXTURE* kept = create("kept", 0, TXM_LF_KEEP_SOURCE);
  ASSERT_EQ(txmLoadTexture(once, nullptr), 1);
  ASSERT_EQ(txmLoadTexture(kept, nullptr), 1);
  EXPECT_EQ(once->source, nullptr);
  EXPECT_NE(kept->source, nullptr);
  // Answers 1 without a new upload, so the count below stays at 2, one for each texture.
  EXPECT_EQ(txmLoadTexture(once, nullptr), 1);  // already in video memory
  EXPECT_EQ(fake_.count(TXM_HW_UPLOAD), 2);

  txmTermHW();
  EXPECT_FALSE(once->flags & TXM_SF_IN_VIDEO);
  EXPECT_EQ(fake_.count(TXM_HW_DELETE), 4);  // both and the two built-in ones
  EXPECT_EQ(fake_.count(TXM_HW_DETACH), 1);
  // With both files gone, a load can succeed only from a picture still in memory. That holds for
  // "kept"; "once" fails until its file is written again.
  std::filesystem::remove(path("once.pxa"));
  std::filesystem::remove(path("kept.pxa"));
  ASSERT_EQ(txmInitHW(), 1);
  EXPECT_EQ(txmLoadTexture(once, nullptr), 0);
  EXPECT_EQ(txmGetLastError(), TXM_ERR_NO_FILE);
  EXPECT_EQ(txmLoadTexture(kept, nullptr), 1);
  writePicture("once");
  EXPECT_EQ(txmLoadTexture(once, nullptr), 1);
}

TEST_F(Txm, LoadAllLoadsByMaskSkipsExcludedAndReportsFailures) {
  writePicture("a");
  // Four slots for the mask 0x40: a matches and has a file, b matches but has none, c matches but
  // is excluded, and d does not match.
  create("a", 0, 0x40);
  create("b", 0, 0x40);
  txmTEXTURE* ex = create("c", 0, TXM_LF_EXCLUDED | 0x40);
  txmTEXTURE* other = create("d", 0, 0x200);
  EXPECT_EQ(txmLoadAll(nullptr, 0x40), 1);
  // The failure of b arrives through the callback while the call still answers 1. Neither c nor d
  // has a file, so an attempt to load them would add entries here.
  EXPECT_EQ(g_errors, (std::vector<std::pair<std::string, int32_t>>{{"b", TXM_ERR_NO_FILE}}));
  EXPECT_TRUE(txmFind("a")->flags & TXM_SF_IN_VIDEO);
  EXPECT_EQ(txmLoadTexture(ex, nullptr), 0);
  // Exclusion answers 0 like a failure, but leaves TXM_ERR_NONE, which tells the two apart.
  EXPECT_EQ(txmGetLastError(), TXM_ERR_NONE);
  EXPECT_FALSE(other->flags & TXM_SF_IN_VIDEO);
}

TEST_F(Txm, SetTextureImageCopiesThePictureAndDeletesTheUpload) {
  txmTEXTURE* t = create("given");
  PicturePtr p = makePicture(PXA_FMT_ARGB8888, 4, 2);
  ASSERT_EQ(txmSetTextureImage(t, p.get(), 1), 1);
  // The slot must hold its own copy: p still belongs to this test and is freed at its end.
  EXPECT_NE(t->source, p.get());
  EXPECT_EQ(t->width, 4);
  EXPECT_TRUE(t->loadFlags & TXM_LF_KEEP_SOURCE);
  ASSERT_EQ(txmLoadTexture(t, nullptr), 1);
  fake_.calls.clear();
  // A null picture empties the slot's source and also takes the old upload out of video memory, so
  // no stale image stays behind.
  ASSERT_EQ(txmSetTextureImage(t, nullptr, 0), 1);
  EXPECT_EQ(fake_.count(TXM_HW_DELETE), 1);
  EXPECT_EQ(t->source, nullptr);
}

// ---- Hardware, locks and frames -----------------------------------------------------------------

TEST_F(Txm, AttachGivesEverySlotABlockPointingBackAndReannouncesUsedSlots) {
  txmTEXTURE* t = create("wall");
  fake_.calls.clear();
  txmAttachHW(32, fakeHw, nullptr, nullptr, fakeLock);
  // The built-in textures were in video memory: deleted and given up first.
  EXPECT_EQ(fake_.count(TXM_HW_DELETE), 2);
  // Three slots are in use: the two built-in ones and "wall". The last was never uploaded, so it
  // is given up and announced again but is not among the deletes.
  EXPECT_EQ(fake_.count(TXM_HW_SLOT_FREED), 3);
  EXPECT_EQ(fake_.count(TXM_HW_SLOT_TAKEN), 3);
  for (int32_t i = 0; i < 16; ++i) {
    txmTEXTURE* back = nullptr;
    // txmGetByIndex answers null for a free slot, so the walk starts at slot 0, steps back to the
    // table's start and counts up from there, reaching all 16 slots, used or not.
    txmTEXTURE* slot = txmGetByIndex(0) - txmGetByIndex(0)->index + i;
    // The first bytes of a block hold the pointer to its slot.
    std::memcpy(&back, slot->hwBlock, sizeof back);
    EXPECT_EQ(back, slot);
  }
  EXPECT_EQ(static_cast<uint8_t*>(txmFind("white")->hwBlock) - static_cast<uint8_t*>(t->hwBlock),
            32 * (txmFind("white")->index - t->index));
  EXPECT_EQ(txmGetBindHook()(t), 0);  // the stand-in answers 0
}

TEST_F(Txm, LockModesFollowTheFlagsAndWholeSetsTheRectangle) {
  txmTEXTURE* t = txmFind("white");
  struct Case {
    uint32_t flags;
    int result;
    int32_t mode;
  };
  const Case cases[] = {{TXM_LOCK_READ, 1, TXM_LOCKMODE_READ},
                        {TXM_LOCK_WRITE, 1, TXM_LOCKMODE_WRITE},
                        {TXM_LOCK_READ | TXM_LOCK_WRITE, 1, TXM_LOCKMODE_READWRITE},
                        {TXM_LOCK_WHOLE, 0, -1}};
  // A mode of -1 marks a case where the driver must not be called at all: TXM_LOCK_WHOLE without
  // read or write is refused earlier.
  for (const Case& c : cases) {
    fake_.lockModes.clear();
    txmLOCK lock{};
    EXPECT_EQ(txmLock(t, c.flags, &lock), c.result);
    EXPECT_EQ(fake_.lockModes, c.mode < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.mode});
  }
  // The rectangle starts at 5 everywhere to show that it is replaced: the white texture is one
  // pixel wide, so x becomes 0 and width 1.
  txmLOCK lock{5, 5, 5, 5, 0, nullptr, 0, {}};
  ASSERT_EQ(txmLock(t, TXM_LOCK_READ | TXM_LOCK_WHOLE, &lock), 1);
  EXPECT_EQ(lock.x, 0);
  EXPECT_EQ(lock.width, 1);
  EXPECT_EQ(txmUnlock(t, &lock), 1);
  EXPECT_EQ(fake_.lockModes.back(), TXM_LOCKMODE_UNLOCK);
  txmAttachHW(16, fakeHw, nullptr, nullptr, nullptr);
  EXPECT_EQ(txmLock(t, TXM_LOCK_READ, &lock), 0);
  EXPECT_EQ(txmUnlock(t, &lock), 0);
}

TEST_F(Txm, FramesClearTheUsedMarkAndCallTheDriver) {
  txmTEXTURE* t = txmFind("black");
  // Nothing is drawn here, so the mark is set by hand.
  t->flags |= TXM_SF_USED;
  EXPECT_EQ(txmBeginFrame(), 1);
  EXPECT_FALSE(t->flags & TXM_SF_USED);
  EXPECT_EQ(txmEndFrame(), 1);
  EXPECT_EQ(fake_.calls, (std::vector<std::pair<std::string, int32_t>>{{"", 6}, {"", 7}}));
}

// ---- Roles -------------------------------------------------------------------------------------

TEST(TxmRoles, CodesMapToRoleNumbers) {
  // The groups start at 0, 16, 256 and 4096, and the digit counts from 1, so 'ALP4' is 4096 + 3 =
  // 4099.
  const std::pair<uint32_t, int32_t> codes[] = {{'BAS1', 0},   {'BAS4', 3},    {'LM_1', 16},
                                                {'DET1', 256}, {'ALP1', 4096}, {'ALP4', 4099}};
  for (const auto& c : codes) {
    int32_t role = -1;
    EXPECT_EQ(txmGetTextureRole(c.first, &role), 1);
    EXPECT_EQ(role, c.second);
  }
  // A start value that is no role shows that an unknown code leaves the output alone.
  int32_t role = 77;
  EXPECT_EQ(txmGetTextureRole('LM_2', &role), 0);
  EXPECT_EQ(role, 77);
}

TEST(TxmRoles, SortFillsRoleSlotsInBothOrders) {
  txmTEXTURE a{}, b{}, c{}, d{};
  txmTEXTURE* list[] = {&a, &b, &c, &d};
  // The first call passes a count of 3, so d and its role 4096 are not looked at. Role 7 makes the
  // call answer 0, yet the roles after it are still sorted in, which gives a count of 2.
  const int32_t roles[] = {0, 7, 16, 4096};
  txmROLES out;
  EXPECT_EQ(txmSortMaterialTextures(3, list, roles, &out), 0);  // 7 is no role
  EXPECT_EQ(out.count, 2u);
  EXPECT_EQ(out.textures[0], &a);
  EXPECT_EQ(out.textures[4], &c);  // light map 1 after the four bases
  EXPECT_EQ(out.indices[0], 0);
  EXPECT_EQ(out.indices[8], 2);  // light maps after the alphas in the index order
  EXPECT_EQ(out.indices[4], -1);

  // Both c and d ask for base 1. The count is 4 although three places are filled, because a
  // replaced entry still counts. It also does not add to the 2 of the first call, so the output is
  // reset in between.
  const int32_t later[] = {4096, 257, 0, 0};
  EXPECT_EQ(txmSortMaterialTextures(4, list, later, &out), 1);
  EXPECT_EQ(out.count, 4u);
  EXPECT_EQ(out.textures[8], &a);  // alpha 1
  EXPECT_EQ(out.indices[4], 0);
  EXPECT_EQ(out.textures[13], &b);  // detail 2
  EXPECT_EQ(out.textures[0], &d);   // a later base 1 replaces the earlier
  EXPECT_EQ(out.indices[0], 3);
}

// ---- Software blend ------------------------------------------------------------------------------

TEST_F(Txm, BlendWeighsTwoTexturesIntoAThirdRowByRow) {
  // The slot copies the picture, so the local one may go when the lambda returns.
  auto make = [&](const char* name, int format, uint32_t w, uint32_t h, const imPIXEL& px) {
    txmTEXTURE* t = create(name);
    PicturePtr p = makePicture(format, w, h);
    pxaFill(p.get(), 0, &px);
    txmSetTextureImage(t, p.get(), 1);
    return t;
  };
  const imPIXEL white{1, 1, 1, 1, 0}, black{0, 0, 0, 0, 0};
  txmTEXTURE* a = make("a", PXA_FMT_ARGB8888, 4, 4, white);
  txmTEXTURE* b = make("b", PXA_FMT_ARGB8888, 4, 4, black);
  txmTEXTURE* t = make("t", PXA_FMT_ARGB8888, 4, 3, black);  // smaller: three rows only
  // Reads the first pixel of a row. The offset takes 4 bytes a pixel and no padding, so it suits
  // the 32-bit targets only.
  auto at = [&](txmTEXTURE* x, int row) {
    uint32_t v;
    std::memcpy(&v, x->source->levels[0] + row * x->width * 4, 4);
    return v;
  };
  struct Case {
    int32_t weight, step, phase;
    uint32_t rows[3];
  };
  // Full channels are multiplied by the weight and divided by 256, rounding down: 255 * 255 / 256
  // gives 254, or 0xFE, and 255 * 128 / 256 gives 127, or 0x7F. The black source adds nothing.
  // With step 1 and phase 1 only row 1 shows the blend.
  const Case cases[] = {
      {255, 0, 0, {0xFEFEFEFE, 0xFEFEFEFE, 0xFEFEFEFE}},
      {256, 0, 0, {0, 0, 0}},  // only the low 8 bits count: like weight 0
      {128, 0, 0, {0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F}},
      {128, 1, 1, {0, 0x7F7F7F7F, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight * 100 + c.step * 10 + c.phase);
    // Back to black, so a row the blend does not write cannot pass with the result of the case
    // before.
    pxaFill(t->source, 0, &black);
    EXPECT_EQ(txmBlendTextures(a, b, t, c.weight, c.step, c.phase), 1);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(at(t, row), c.rows[row]) << row;
  }

  // 16-bit sources into a 32-bit target: channels scaled to 8 bits and packed.
  txmTEXTURE* a16 = make("a16", PXA_FMT_RGB565, 2, 2, white);
  txmTEXTURE* b16 = make("b16", PXA_FMT_RGB565, 2, 2, black);
  txmTEXTURE* t32 = make("t32", PXA_FMT_ARGB8888, 2, 2, black);
  // At weight 255 a full 5-bit channel becomes 31 * 255 / 256 = 30 and a 6-bit one 62. Scaled to 8
  // bits, 30 * 255 / 31 is 246, or 0xF6, and 62 * 255 / 63 is 250, or 0xFA. The sources have no
  // alpha mask, so alpha is 0.
  EXPECT_EQ(txmBlendTextures(a16, b16, t32, 255, 0, 0), 1);
  EXPECT_EQ(at(t32, 0), 0x00F6FAF6u);  // 30/31, 62/63, 30/31 of full
  // Mixed source sizes blend nothing; a failed lock answers 0.
  pxaFill(t->source, 0, &black);
  // An answer of 1 does not mean that pixels were written. The white source at weight 255 would
  // show at once on the black target.
  EXPECT_EQ(txmBlendTextures(a16, b, t, 255, 0, 0), 1);
  EXPECT_EQ(at(t, 0), 0u);
  // Attached without a lock callback, so the textures cannot be locked and the same blend that
  // worked above now answers 0.
  txmAttachHW(16, fakeHw, nullptr, nullptr, nullptr);
  EXPECT_EQ(txmBlendTextures(a, b, t, 255, 0, 0), 0);
}

}  // namespace
