// The driver's texture side against the recording gfx8 fake, through the
// texture manager as the game drives it: the format choice, 2D uploads of
// several sizes and pixel formats, a cube set, square-only devices, bump and
// detail uploads, render targets, the registry and its limit, memory
// figures, locks, stage binding and addressing, and the release of every
// device texture of a slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/tests/d3d8_devtest.h"
#include "engine/d3d8/tests/d3d8_errors.h"

namespace {

// Checks the driver's texture handling through device contents, byte counters, log lines and
// device call counts. Tests adjust the adapter in setup first, then call openDevice(), build
// pictures with the helpers below and pass them to upload(), which leaves its outcome in loaded.
// The counters live in the driver's global state, so expectations are mostly differences from a
// value read after the device came up. The slot count has to stay above the registry's 499 usable
// entries, or the registry test would run out of slots first.
constexpr int32_t kSlots = 600;

// Splits the packed colour into floats from 0 to 1 in the order red, green, blue, alpha:
// 0xFF102030 gives 16/255, 32/255, 48/255 and 1.
imPIXEL pixel(uint32_t argb) {
  return imPIXEL{float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
                 float(argb >> 24) / 255.0f, 0};
}

// An empty picture in a format of the picture library.
pxaPICTURE* picture(int32_t format, uint32_t width, uint32_t height, uint32_t mips) {
  pxaHEADER h{};
  h.width = width;
  h.height = height;
  h.mipCount = mips;
  // The texel data is placed right behind the header.
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, format);
  return pxaCreateImage(&h);
}

// A 32-bit picture whose texel (x, y) of level 0 is 0xFF000000 | y << 8 | x.
pxaPICTURE* gradient(uint32_t width, uint32_t height, uint32_t mips) {
  pxaPICTURE* p = picture(PXA_FMT_ARGB8888, width, height, mips);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      imPIXEL px = pixel(0xFF000000u | (y << 8) | x);
      pxaSetImPixel(p, int32_t(x), int32_t(y), 0, &px);
    }
  return p;
}

// A picture of one colour in a format of the picture library.
pxaPICTURE* solid(int32_t format, uint32_t width, uint32_t height, uint32_t argb, uint32_t mips = 1) {
  pxaPICTURE* p = picture(format, width, height, mips);
  imPIXEL px = pixel(argb);
  for (uint32_t l = 0; l < mips; ++l) pxaFill(p, int32_t(l), &px);
  return p;
}

// Fixture that runs the texture manager on top of the driver. The manager starts in SetUp, but the
// device waits for openDevice(), so that a test can first change the adapter's formats or caps.
class Textures : public d3d8test::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(txmInit(nullptr, kSlots));
  }
  void TearDown() override {
    // Device textures go first, then the manager's slots, then the driver underneath. Some tests
    // have already called txmTermHW themselves, so it has to bear a second call.
    txmTermHW();
    txmTerm();
    DriverTest::TearDown();
  }
  // Opens the fake device with the given render options; the manager loads
  // "white" and "black" (1 x 1 pictures) on the way up.
  void openDevice(uint32_t options = 0) {
    ASSERT_EQ(open(RHW_REQ_WINDOW | options), 1);
    // Read before txmInitHW, so that the textures the manager loads there count as used memory and
    // end up in defaults.
    initialMemory = device()->GetAvailableTextureMem();
    ASSERT_TRUE(txmInitHW());
    defaults = textureMemoryInUse();
  }
  // A slot holding the picture (taken over), uploaded through the manager.
  txmTEXTURE* upload(const char* name, pxaPICTURE* picture, uint32_t flags = 0) {
    txmCREATE c{name, flags, 0};
    txmTEXTURE* t = txmCreateTexture(&c);
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    txmSetTextureImage(t, picture, 0);
    // The manager has its image by now, so the caller's picture can go. Callers must not touch it
    // after upload().
    pxaDestroyImage(picture);
    // The result goes into loaded and the slot is returned either way, because tests of failed
    // uploads go on to look at the slot they left.
    loaded = txmLoadTexture(t, nullptr);
    return t;
  }
  // Hands out the slot's own pointer without adding a reference, so callers must not release it.
  // It is null for cube sets and after a failed upload.
  gfx8Texture* deviceTexture(const txmTEXTURE* t) { return txmD3D8GetHWData(t)->device; }
  // Level 0 texel of a 32-bit device texture.
  uint32_t texel(gfx8Texture* tex, uint32_t x, uint32_t y) {
    gfx8LockedRect r{};
    EXPECT_EQ(tex->LockRect(0, &r, nullptr, GFX8_LOCK_READONLY), GFX8_OK);
    uint32_t v = 0;
    // Rows are stepped by the locked pitch and texels by 4 bytes, so 16-bit textures have to be
    // read another way.
    std::memcpy(&v, static_cast<uint8_t*>(r.bits) + y * uint32_t(r.pitch) + x * 4, 4);
    tex->UnlockRect(0);
    return v;
  }
  // Bytes taken since the device opened. Without a device there is nothing to ask, and the answer
  // is 0.
  uint32_t textureMemoryInUse() { return device() ? initialMemory - device()->GetAvailableTextureMem() : 0; }
  int32_t formatOfTable(uint32_t format) {
    for (int32_t i = 0; i < d3d8SystemPtr->texFormatCount; ++i)
      if (d3d8SystemPtr->texFormats[i].format == format) return i;
    return -1;
  }
  // Result of the last upload(); a later call overwrites it.
  int loaded = 0;
  uint32_t initialMemory = 0;  // of the device before "white" and "black"
  uint32_t defaults = 0;       // bytes of "white" and "black"
  d3d8test::ErrorChannel errors;
  // Refers to the driver's global state itself, so reads through it follow each upload and delete.
  txmD3D8STATE& state = txmD3D8State;
};

TEST_F(Textures, DeviceTableKeepsTheAcceptedFormatsInListOrder) {
  // Given in a different order from the one expected below: the table follows the driver's own
  // list, not the adapter's.
  setup.adapters[0].textureFormats = {GFX8_FMT_A4R4G4B4, GFX8_FMT_R5G6B5, GFX8_FMT_A8R8G8B8};
  openDevice();
  ASSERT_EQ(d3d8SystemPtr->texFormatCount, 3);
  EXPECT_EQ(d3d8SystemPtr->texFormats[0].format, uint32_t(GFX8_FMT_A8R8G8B8));
  EXPECT_EQ(d3d8SystemPtr->texFormats[1].format, uint32_t(GFX8_FMT_R5G6B5));
  EXPECT_EQ(d3d8SystemPtr->texFormats[2].format, uint32_t(GFX8_FMT_A4R4G4B4));
  // Counts up to the end marker, which is not part of D3D8_TEXFORMAT_LIST.
  int32_t n = 0;
  while (d3d8TexFormatList[n].format != 0xFFFFFFFFu) ++n;
  EXPECT_EQ(n, D3D8_TEXFORMAT_LIST);
}

// Asks for the format twice, once from the chooser directly and once through a full upload, so the
// two paths have to agree.
TEST_F(Textures, PicturesTakeTheNearestDeviceFormat) {
  struct Case {
    std::vector<uint32_t> device;  // formats the device accepts
    int32_t picture;               // picture library format
    uint32_t flags;
    uint32_t expect;
  };
  const std::vector<uint32_t> all;  // empty: every format
  // The costs quoted for the ARGB4444 case add up as 100 per bit of alpha difference plus 1 per
  // bit in each colour. A1R5G5B5 gives 3 * 100 + 1 + 1 + 1 = 303, X4R4G4B4 gives 400, A8R3G3B2
  // gives 400 + 1 + 1 + 2 = 404, and both 8-bit formats give 400 + 3 * 4 = 412. A near alpha thus
  // outweighs exact colours.
  const Case cases[] = {
      {all, PXA_FMT_ARGB8888, 0, GFX8_FMT_A8R8G8B8},
      {all, PXA_FMT_RGB888, 0, GFX8_FMT_R8G8B8},
      {all, PXA_FMT_RGB565, 0, GFX8_FMT_R5G6B5},
      {all, PXA_FMT_ARGB4444, 0, GFX8_FMT_A4R4G4B4},
      {all, PXA_FMT_ARGB1555, 0, GFX8_FMT_A1R5G5B5},
      {all, PXA_FMT_RGB332, 0, GFX8_FMT_R3G3B2},
      {all, PXA_FMT_A8, 0, GFX8_FMT_A8},
      {all, PXA_FMT_ARGB8332, 0, GFX8_FMT_A8R3G3B2},
      {all, PXA_FMT_I8, 0, GFX8_FMT_R5G6B5},            // intensity: nearest to 0, 5, 6, 5
      {all, PXA_FMT_AI44, 0, GFX8_FMT_A4R4G4B4},        // with alpha: nearest to 4, 4, 4, 4
      {all, PXA_FMT_ARGB8888, 0x200, GFX8_FMT_R8G8B8},  // second choice: the table's first
      {{GFX8_FMT_A8R8G8B8, GFX8_FMT_X8R8G8B8, GFX8_FMT_A1R5G5B5, GFX8_FMT_A8R3G3B2, GFX8_FMT_X4R4G4B4},
       PXA_FMT_ARGB4444,
       0,
       GFX8_FMT_A1R5G5B5},  // costs 303 before 400, 404 and 412
      {{GFX8_FMT_X8R8G8B8, GFX8_FMT_R5G6B5}, PXA_FMT_RGB888, 0x200, GFX8_FMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    // Starts from a fresh adapter, since the previous turn may have narrowed its format list. An
    // empty list in the case leaves the default formats in place.
    setup.adapters.assign(1, gfx8FakeDefaultAdapter());
    if (!c.device.empty()) setup.adapters[0].textureFormats = c.device;
    adapter = nullptr;
    openDevice();
    pxaPICTURE* p = solid(c.picture, 4, 4, 0xFF808080);
    // Has to come before upload(), which destroys the picture. The second argument asks for the
    // second choice, as slot flag 0x200 does in the upload.
    const int32_t index = _txmD3D8ChooseFormat(p, c.flags ? 1 : 0);
    ASSERT_GE(index, 0) << c.picture;
    EXPECT_EQ(d3d8SystemPtr->texFormats[index].format, c.expect) << "picture format " << c.picture;
    txmTEXTURE* t = upload("choice", p, c.flags);
    ASSERT_TRUE(loaded) << c.picture;
    gfx8SurfaceDesc d{};
    deviceTexture(t)->GetLevelDesc(0, &d);
    EXPECT_EQ(d.format, c.expect) << "picture format " << c.picture;
    txmDestroyTexture(t);
    // Takes everything down in order, device textures before the device and the lists last, so
    // that the next turn can open a device on another adapter.
    txmTermHW();
    d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0);
    d3d8DrvProc(RHW_CMD_FREEMODES, nullptr, 0);
    d3d8FreeDrvList();
  }
}

TEST_F(Textures, EqualCostsKeepTheEarlierEntry) {
  openDevice();
  d3d8TEXFORMAT twins[2] = {d3d8TexFormatList[4], d3d8TexFormatList[4]};  // X1R5G5B5 twice
  // Only the format code differs. The channel widths are those of the first twin, so both entries
  // cost the same and the index alone tells which one won.
  twins[1].format = GFX8_FMT_A8R8G8B8;
  std::memcpy(d3d8SystemPtr->texFormats, twins, sizeof twins);
  d3d8SystemPtr->texFormatCount = 2;
  EXPECT_EQ(_txmD3D8NearestFormat(0, 5, 6, 5, 0), 0);
  // With an empty table there is no candidate, and the answer is -1 rather than index 0.
  d3d8SystemPtr->texFormatCount = 0;
  EXPECT_EQ(_txmD3D8NearestFormat(0, 5, 6, 5, 0), -1);
  EXPECT_EQ(_txmD3D8ChooseFormat(nullptr, 0), -1);
}

// Walks a single texel, a square chain and an oblong chain that ends at 4 x 1, and compares
// texels, sizes and running totals after each upload.
TEST_F(Textures, UploadsFillEveryLevelAndCountTheirMemory) {
  openDevice();
  struct Case {
    uint32_t width, height, mips;
  };
  const Case cases[] = {{1, 1, 1}, {8, 8, 4}, {256, 64, 7}};
  // The default textures are already counted here, so the loop compares increases and moves both
  // baselines along.
  int32_t allocated = state.allocatedBytes, loadedBytes = state.loadedBytes;
  for (const Case& c : cases) {
    const std::string name = "picture" + std::to_string(c.width);
    txmTEXTURE* t = upload(name.c_str(), gradient(c.width, c.height, c.mips));
    ASSERT_TRUE(loaded) << c.width << "x" << c.height;
    gfx8Texture* tex = deviceTexture(t);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetLevelCount(), c.mips);
    gfx8SurfaceDesc d{};
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.format, uint32_t(GFX8_FMT_A8R8G8B8));
    EXPECT_EQ(d.pool, uint32_t(GFX8_POOL_MANAGED));
    EXPECT_EQ(texel(tex, 0, 0), 0xFF000000u);
    // The far corner shows that the whole of level 0 arrived with the right pitch. For 256 x 64 it
    // is texel (255, 63), or 0xFF003FFF.
    EXPECT_EQ(texel(tex, c.width - 1, c.height - 1), 0xFF000000u | ((c.height - 1) << 8) | (c.width - 1));
    int32_t bytes = 0;  // pitch x rows of each level
    // The 8 x 8 chain gives 256 + 64 + 16 + 4 = 340 bytes and the 256 x 64 chain 87376. The height
    // needs no lower bound, because no case has more levels than its height can be halved.
    for (uint32_t l = 0; l < c.mips; ++l) bytes += int32_t(std::max(1u, c.width >> l) * 4 * (c.height >> l));
    EXPECT_EQ(t->memSize, bytes);
    EXPECT_EQ(t->driverWord, bytes);
    EXPECT_EQ(state.allocatedBytes, allocated + bytes);
    // The loaded total counts level 0 alone: 65536 bytes for 256 x 64, against 87376 in the
    // allocated total.
    EXPECT_EQ(state.loadedBytes, loadedBytes + int32_t(c.width * c.height * 4));
    allocated = state.allocatedBytes;
    loadedBytes = state.loadedBytes;
    txmD3D8HWDATA* hw = txmD3D8GetHWData(t);
    // The staging texture serves the upload only and must be gone once it is complete.
    EXPECT_EQ(hw->staging, nullptr);
    // Index 0 means not registered, so a loaded texture has to sit above it.
    EXPECT_GT(hw->registry, 0);
    EXPECT_EQ(state.registry[hw->registry].slot, t);
    EXPECT_TRUE(t->flags & TXM_D3D8_LOADED);
    EXPECT_TRUE(t->flags & TXM_SF_IN_VIDEO);
    EXPECT_TRUE(logged("txmD3D8LoadTexture: Loading texture " + name + " complete \n"));
  }
  EXPECT_EQ(txmGetLastError(), 0);
  // "white" and "black" came up with the device: 1 x 1 in R5G6B5.
  txmTEXTURE* white = txmFind("white");
  ASSERT_NE(white, nullptr);
  ASSERT_TRUE(_txmD3D8IsLoaded(white));
  gfx8SurfaceDesc d{};
  deviceTexture(white)->GetLevelDesc(0, &d);
  EXPECT_EQ(d.format, uint32_t(GFX8_FMT_R5G6B5));
}

TEST_F(Textures, CubeSetUploadsItsSixFaces) {
  openDevice(RHW_OPT_ENVMAPS);
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  txmCREATE c{"cube", TXM_SF_CUBE, 0};
  txmTEXTURE* t = txmCreateTexture(&c);
  ASSERT_NE(t, nullptr);
  // Black, unlike the six faces, so a face filled from the main picture by mistake would show.
  pxaPICTURE* source = solid(PXA_FMT_ARGB8888, 8, 8, 0xFF000000, 4);
  txmSetTextureImage(t, source, 0);
  pxaDestroyImage(source);
  // The faces are handed over to the slot and not destroyed here, unlike the main picture.
  for (int i = 0; i < 6; ++i) t->faces[i] = solid(PXA_FMT_ARGB8888, 8, 8, colours[i], 4);
  ASSERT_TRUE(txmLoadTexture(t, nullptr));
  txmD3D8HWDATA* hw = txmD3D8GetHWData(t);
  ASSERT_NE(hw->cube, nullptr);
  // A cube set lives in its own field; the 2D pointer stays null.
  EXPECT_EQ(hw->device, nullptr);
  EXPECT_EQ(hw->cube->GetLevelCount(), 4u);  // the fake's cube filter caps have mip filters
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t level : {0u, 3u}) {
      gfx8LockedRect r{};
      ASSERT_EQ(hw->cube->LockRect(face, level, &r, nullptr, GFX8_LOCK_READONLY), GFX8_OK);
      uint32_t v = 0;
      std::memcpy(&v, r.bits, 4);
      EXPECT_EQ(v, colours[face]) << "face " << face << " level " << level;
      hw->cube->UnlockRect(face, level);
    }
  // Pitch times rows for the four levels is 340 bytes, and six faces make 2040.
  EXPECT_EQ(t->memSize, 6 * (32 * 8 + 16 * 4 + 8 * 2 + 4 * 1));
  // Bound with environment maps on: the cube on the stage with three coordinates.
  EXPECT_EQ(_txmD3D8SetSource(t, 1), 1);
  EXPECT_EQ(d3d8StateCache.texture[1], hw->cube);
  EXPECT_EQ(stageState(1, GFX8_TSS_TEXTURETRANSFORMFLAGS), GFX8_TTFF_COUNT3);
}

TEST_F(Textures, CubeMapsNeedEnvironmentMapsToBind) {
  openDevice();
  txmTEXTURE* t = upload("notcube", solid(PXA_FMT_ARGB8888, 4, 4, 0xFFFFFFFF));
  ASSERT_TRUE(loaded);
  // Marks an ordinary 2D texture as a cube by hand, on a device opened without environment maps.
  // The bind still answers 1, but logs two errors and leaves the device alone.
  t->flags |= TXM_D3D8_CUBE;
  const uint64_t before = device()->CallCount(GFX8_CALL_SETTEXTURE);
  EXPECT_EQ(_txmD3D8SetSource(t, 0), 1);
  EXPECT_EQ(device()->CallCount(GFX8_CALL_SETTEXTURE), before);
  EXPECT_TRUE(errors.has("_txmD3D8SetSource: ERROR: Can't set cubemap texture in non-compatible environment\n"));
  EXPECT_TRUE(errors.has("_txmD3D8SetSource: ERROR: this hardware doesn't support cube mapping!"));
  // Put back before teardown, because the slot really holds a 2D texture.
  t->flags &= ~TXM_D3D8_CUBE;
}

TEST_F(Textures, SquareOnlyDevicesGetSquarePictures) {
  setup.adapters[0].caps.textureCaps |= GFX8_TEXCAPS_SQUAREONLY;
  openDevice();
  txmTEXTURE* t = upload("wide", solid(PXA_FMT_RGB565, 256, 64, 0xFF0000FF, 7));
  ASSERT_TRUE(loaded);
  // The slot takes on the new size as well, and the shorter side decides it: 256 x 64 becomes 64 x
  // 64.
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 64);
  gfx8SurfaceDesc d{};
  deviceTexture(t)->GetLevelDesc(0, &d);
  EXPECT_EQ(d.width, 64u);
  EXPECT_EQ(d.height, 64u);
  EXPECT_EQ(d.format, uint32_t(GFX8_FMT_R5G6B5));
  // 64 down to 1 is seven levels, so the chain stays complete after the resize.
  EXPECT_EQ(deviceTexture(t)->GetLevelCount(), 7u);
  gfx8LockedRect r{};
  deviceTexture(t)->LockRect(0, &r, nullptr, GFX8_LOCK_READONLY);
  uint16_t v = 0;
  std::memcpy(&v, r.bits, 2);
  deviceTexture(t)->UnlockRect(0);
  EXPECT_EQ(v, 0x001F);  // still blue after the resample
}

TEST_F(Textures, NoDeviceFormatAnswersNineAndHoldsNothing) {
  // Here an empty list means that the adapter accepts no format. openDevice() must still succeed,
  // although the manager's default textures meet the same empty table.
  setup.adapters[0].textureFormats = {};
  openDevice();
  txmTEXTURE* t = upload("nofmt", solid(PXA_FMT_RGB565, 4, 4, 0xFF000000));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(txmGetLastError(), TXM_D3D8_ERR_FORMAT);
  EXPECT_TRUE(logged("txmD3D8LoadTexture: ERROR: Can't find a valid HW format for texture nofmt\n"));
  EXPECT_EQ(deviceTexture(t), nullptr);
  EXPECT_EQ(txmD3D8LoadTexture(nullptr), 0);
}

TEST_F(Textures, FailedUploadsLeaveNoDeviceTexture) {
  setup.adapters[0].textureFormats = {GFX8_FMT_DXT1};  // chosen, but no picture converts into blocks
  openDevice();
  txmTEXTURE* t = upload("blocks", solid(PXA_FMT_RGB565, 4, 4, 0xFF000000));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(txmGetLastError(), TXM_D3D8_ERR_FAILED);
  txmD3D8HWDATA* hw = txmD3D8GetHWData(t);
  EXPECT_EQ(hw->device, nullptr);
  EXPECT_EQ(hw->staging, nullptr);
  // Back at the level measured after opening, so the failed upload holds no device memory.
  EXPECT_EQ(textureMemoryInUse(), defaults);
}

TEST_F(Textures, NoDeviceAnswersEleven) {
  openDevice();
  txmCREATE c{"late", 0, 0};
  txmTEXTURE* t = txmCreateTexture(&c);
  // The slot was created while the device was up and outlives it. The load then goes straight to
  // the driver function, which has to notice the missing device itself.
  txmTermHW();
  d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0);
  EXPECT_EQ(txmD3D8LoadTexture(t), 0);
  EXPECT_EQ(txmGetLastError(), TXM_D3D8_ERR_NODEVICE);
}

TEST_F(Textures, DeletingASlotReleasesEveryDeviceTexture) {
  openDevice();
  // A loaded 2D texture with a detail map.
  txmCREATE c{"detailed", TXM_D3D8_DETAIL, 0};
  txmTEXTURE* t = txmCreateTexture(&c);
  pxaPICTURE* p = solid(PXA_FMT_ARGB8888, 16, 16, 0xFF102030, 5);
  txmSetTextureImage(t, p, 0);
  pxaDestroyImage(p);
  // The detail picture, now the slot's to free. It is uploaded next to the base texture in its own
  // format.
  t->derived[0] = solid(PXA_FMT_RGB565, 8, 8, 0xFFFFFFFF, 4);
  ASSERT_TRUE(txmLoadTexture(t, nullptr));
  txmD3D8HWDATA* hw = txmD3D8GetHWData(t);
  ASSERT_NE(hw->detail, nullptr);
  // The base chain is 1364 bytes at 4 bytes a texel; the 8 x 8 detail chain adds 170 at 2 bytes,
  // so the memory size is 1534.
  const int32_t base = 64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 * 1;
  EXPECT_EQ(t->driverWord, base);  // the detail counts into the memory size only
  EXPECT_EQ(t->memSize, base + 16 * 8 + 8 * 4 + 4 * 2 + 2 * 1);
  _txmD3D8SetSource(t, 0);  // bound: the release must not leave the device a reference
  EXPECT_GT(textureMemoryInUse(), defaults);
  // Kept aside because the delete sets the slot's index to 0, while the old registry entry still
  // has to be looked at.
  const int32_t registered = hw->registry;
  EXPECT_EQ(txmDeleteHW(t), 1);
  EXPECT_EQ(hw->device, nullptr);
  EXPECT_EQ(hw->detail, nullptr);
  EXPECT_EQ(hw->registry, 0);
  EXPECT_EQ(state.registry[registered].hw, nullptr);
  // The cached binding must be cleared too, or a later texture at the same address could be taken
  // for one already bound.
  EXPECT_EQ(d3d8StateCache.texture[0], nullptr);
  EXPECT_EQ(textureMemoryInUse(), defaults);
  EXPECT_FALSE(t->flags & TXM_D3D8_LOADED);
  EXPECT_TRUE(logged("txmD3D8DeleteHW: delete texture detailed from memory\n"));
  for (const std::string& l : log)  // no reference of ours left behind
    EXPECT_TRUE(l.find("D3D8_CHECK_RELEASE") == std::string::npos || l.find("d3d8_tex") == std::string::npos) << l;
  // Not loaded any more: 0, and no figure changes.
  const int32_t allocated = state.allocatedBytes;
  // Calls the driver directly: a second delete must not subtract the bytes again.
  EXPECT_EQ(txmD3D8DeleteHW(t), 0);
  EXPECT_EQ(state.allocatedBytes, allocated);
}

TEST_F(Textures, RenderTargetsGoWithTheirSlotAndWithTheDevice) {
  openDevice();
  txmTEXTURE* a = txmCreateColorTexture("targetA", 32, 32, 1, PXA_FMT_ARGB8888, TXM_D3D8_RENDERTARGET, 0, nullptr);
  txmTEXTURE* b = txmCreateColorTexture("targetB", 16, 16, 1, PXA_FMT_ARGB8888, TXM_D3D8_RENDERTARGET, 0, nullptr);
  ASSERT_TRUE(txmLoadTexture(a, nullptr));
  ASSERT_TRUE(txmLoadTexture(b, nullptr));
  txmD3D8HWDATA* hb = txmD3D8GetHWData(b);
  ASSERT_NE(hb->device, nullptr);
  gfx8SurfaceDesc d{};
  hb->device->GetLevelDesc(0, &d);
  EXPECT_EQ(d.usage & GFX8_USAGE_RENDERTARGET, GFX8_USAGE_RENDERTARGET);
  EXPECT_EQ(d.pool, uint32_t(GFX8_POOL_DEFAULT));
  EXPECT_EQ(d.format, uint32_t(GFX8_FMT_X8R8G8B8));  // the display mode's
  // Render targets carry no loaded flag and no registry entry, so they take none of the 499
  // places, and their release cannot depend on either.
  EXPECT_FALSE(b->flags & TXM_D3D8_LOADED);
  EXPECT_EQ(hb->registry, 0);
  gfx8Surface* s = _txmD3D8GetSurface(b);
  ASSERT_NE(s, nullptr);
  // The surface comes with a reference for the caller. Keeping it would hold the target in memory
  // and upset the figures below.
  s->Release();
  EXPECT_EQ(textureMemoryInUse(), defaults + 32 * 32 * 4 + 16 * 16 * 4);
  txmDestroyTexture(a);  // the slot goes: its target goes
  EXPECT_EQ(textureMemoryInUse(), defaults + 16 * 16 * 4);
  txmTermHW();  // the device closes: every target goes
  // The slot itself survives txmTermHW, so its hardware data can still be read.
  EXPECT_EQ(hb->device, nullptr);
  // Zero rather than defaults, since "white" and "black" go as well.
  EXPECT_EQ(textureMemoryInUse(), 0u);
}

TEST_F(Textures, RegistryHolds499Textures) {
  openDevice();
  const int32_t taken = 2;  // "white" and "black"
  std::vector<txmTEXTURE*> slots;
  // Runs from 2 to 498, which is 497 uploads. With the two defaults that makes 499, as entry 0 of
  // the 500 stands for not registered.
  for (int32_t i = taken; i < TXM_D3D8_REGISTRY - 1; ++i) {
    slots.push_back(upload(("t" + std::to_string(i)).c_str(), solid(PXA_FMT_RGB565, 1, 1, 0xFFFFFFFF)));
    ASSERT_TRUE(loaded) << i;
  }
  txmTEXTURE* over = upload("over", solid(PXA_FMT_RGB565, 1, 1, 0xFFFFFFFF));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(txmGetLastError(), TXM_D3D8_ERR_FAILED);
  EXPECT_TRUE(errors.has("txmD3D8LoadTexture: Max number of registered textures is reached (max = 500)\n"));
  EXPECT_FALSE(over->flags & TXM_D3D8_LOADED);
  EXPECT_EQ(deviceTexture(over), nullptr);
  // Deleting one texture frees its entry, and the slot refused before can then load.
  txmDeleteHW(slots[100]);
  EXPECT_TRUE(txmLoadTexture(over, nullptr));
}

TEST_F(Textures, BindingReachesTheDeviceOnlyOnChange) {
  openDevice();
  txmTEXTURE* t = upload("bound", solid(PXA_FMT_RGB565, 4, 4, 0xFFFFFFFF));
  ASSERT_TRUE(loaded);
  // Puts stage 0 into a known empty state before the calls are counted.
  _txmD3D8SetSource(nullptr, 0);
  const uint64_t before = device()->CallCount(GFX8_CALL_SETTEXTURE);
  EXPECT_EQ(_txmD3D8SetSource(nullptr, 0), 1);  // nothing bound: nothing to unbind
  EXPECT_EQ(_txmD3D8SetSource(t, 0), 1);
  EXPECT_EQ(_txmD3D8SetSource(t, 0), 1);
  // Of the three binds only the first one of t changes the stage, so one call reaches the device.
  EXPECT_EQ(device()->CallCount(GFX8_CALL_SETTEXTURE), before + 1);
  EXPECT_EQ(txmD3D8GetHWData(t)->stage, 0);

  // Counted once a frame, however many stages it is bound to.
  txmBeginFrame();
  EXPECT_EQ(state.usedBytes, 0);
  // Already bound, so no device call is needed, yet it must still count into the new frame's
  // figure.
  _txmD3D8SetSource(t, 0);
  _txmD3D8SetSource(t, 1);
  EXPECT_EQ(state.usedBytes, t->driverWord);
  txmEndFrame();
  EXPECT_EQ(state.frameEndBytes, state.allocatedBytes);

  // Not loaded: logged, and the stage keeps what it had.
  txmCREATE c{"absent", 0, 0};
  txmTEXTURE* absent = txmCreateTexture(&c);
  EXPECT_EQ(_txmD3D8SetSource(absent, 0), 0);
  EXPECT_TRUE(logged("_txmD3D8SetSource: ERROR: can't download texture \"absent\" into HW\n"));
  EXPECT_EQ(d3d8StateCache.texture[0], deviceTexture(t));
}

TEST_F(Textures, AutomaticBindingPicksTheStageFromTheFlags) {
  openDevice(RHW_OPT_ENVMAPS);
  txmTEXTURE* t = upload("auto", solid(PXA_FMT_RGB565, 4, 4, 0xFFFFFFFF));
  ASSERT_TRUE(loaded);
  struct Case {
    int32_t multi;
    uint32_t flags;
    int32_t stage;
  };
  // Stage 1 takes both multitexturing and one of the two stage flags; if either is missing, the
  // texture goes to stage 0.
  const Case cases[] = {{0, TXM_D3D8_STAGE1_MULTI, 0},
                        {1, TXM_D3D8_STAGE1_MULTI, 1},
                        {1, TXM_D3D8_STAGE1_TWO, 1},
                        {1, 0, 0},
                        {0, TXM_D3D8_STAGE1_TWO, 0}};
  for (const Case& c : cases) {
    d3d8SetMultiTexture(c.multi);
    // Swaps only the two stage flags. The others, such as the loaded mark, have to stay or the
    // bind would fail.
    t->flags = (t->flags & ~(TXM_D3D8_STAGE1_MULTI | TXM_D3D8_STAGE1_TWO)) | c.flags;
    EXPECT_EQ(_txmD3D8SetSourceAuto(t), 1);
    EXPECT_EQ(txmD3D8GetHWData(t)->stage, c.stage) << c.multi << " " << c.flags;
    EXPECT_EQ(d3d8StateCache.texture[c.stage], deviceTexture(t));
    EXPECT_EQ(stageState(uint32_t(c.stage), GFX8_TSS_TEXTURETRANSFORMFLAGS), GFX8_TTFF_COUNT2);
  }
  EXPECT_EQ(_txmD3D8SetSourceAuto(nullptr), 1);
  EXPECT_EQ(d3d8StateCache.texture[0], nullptr);
}

TEST_F(Textures, AddressingFollowsTheClampFlags) {
  openDevice();
  txmTEXTURE* t = upload("clamp", solid(PXA_FMT_RGB565, 4, 4, 0xFFFFFFFF), TXM_D3D8_CLAMPU);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(_txmD3D8SetAddress(t, 2), 1);
  EXPECT_EQ(stageState(2, GFX8_TSS_ADDRESSU), uint32_t(GFX8_TADDRESS_CLAMP));
  EXPECT_EQ(stageState(2, GFX8_TSS_ADDRESSV), uint32_t(GFX8_TADDRESS_WRAP));
  // The next call takes no stage argument; it uses the one this bind recorded in the slot.
  _txmD3D8SetSource(t, 1);
  EXPECT_EQ(_txmD3D8SetAddressCB(t), 1);
  EXPECT_EQ(stageState(1, GFX8_TSS_ADDRESSU), uint32_t(GFX8_TADDRESS_CLAMP));
  EXPECT_EQ(_txmD3D8SetAddress(nullptr, 0), 0);
}

// A material applied again with nothing changed reaches the device no more;
// whatever it bound or set changing in between is applied afresh.
TEST_F(Textures, MaterialAppliedAgainFollowsEveryChangeOfWhatItSet) {
  openDevice();
  txmTEXTURE* a = upload("page_a", solid(PXA_FMT_ARGB8888, 4, 4, 0xFF102030));
  ASSERT_TRUE(loaded);
  txmTEXTURE* b = upload("page_b", solid(PXA_FMT_ARGB8888, 4, 4, 0xFF405060), TXM_D3D8_CLAMPU);
  ASSERT_TRUE(loaded);
  rendMATERIAL m{};
  m.flags = RENDM_NO_DRIVER_XFORM | RENDM_BLEND | RENDM_ALPHA;
  m.textureCount = 1;
  m.textures[0] = a;
  m.roles[0] = TXM_ROLE_BASE;
  // Reads the driver's state cache, not the device.
  auto bound = [](uint32_t stage) { return d3d8StateCache.texture[stage]; };
  // Sums the three kinds of device call a material can cause, so an unchanged total shows that
  // nothing was sent.
  auto calls = [&] {
    return device()->CallCount(GFX8_CALL_SETTEXTURE) + device()->CallCount(GFX8_CALL_SETRENDERSTATE) +
           device()->CallCount(GFX8_CALL_SETTEXTURESTAGESTATE);
  };

  ASSERT_EQ(d3d8SetMaterial(&m), 1);
  EXPECT_EQ(bound(0), deviceTexture(a));
  // The material names one texture, but stage 1 is filled with "white" all the same.
  EXPECT_EQ(bound(1), deviceTexture(txmFind("white")));
  EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), 1u);
  const uint64_t before = calls();
  d3d8SetMaterial(&m);
  EXPECT_EQ(calls(), before);

  // States changed behind its back.
  d3d8SetTexture(0, nullptr);
  d3d8SetRenderState(GFX8_RS_ALPHABLENDENABLE, 0);
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound(0), deviceTexture(a));
  EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), 1u);

  // The texture uploaded again with other pixels: the new device texture.
  txmDeleteHW(a);
  pxaPICTURE* again = solid(PXA_FMT_ARGB8888, 4, 4, 0xFF708090);
  txmSetTextureImage(a, again, 0);
  pxaDestroyImage(again);
  ASSERT_TRUE(txmLoadTexture(a, nullptr));
  d3d8SetMaterial(&m);
  ASSERT_EQ(bound(0), deviceTexture(a));
  // Reads the pixels as well, since a new device texture could land at the address of the released
  // one.
  EXPECT_EQ(texel(deviceTexture(a), 1, 1), 0xFF708090u);

  // The material edited: another base (clamped across), then no blending.
  m.textures[0] = b;
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound(0), deviceTexture(b));
  EXPECT_EQ(bound(1), deviceTexture(txmFind("white")));
  EXPECT_EQ(stageState(0, GFX8_TSS_ADDRESSU), uint32_t(GFX8_TADDRESS_CLAMP));
  m.textures[0] = a;
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound(0), deviceTexture(a));
  EXPECT_EQ(stageState(0, GFX8_TSS_ADDRESSU), uint32_t(GFX8_TADDRESS_WRAP));
  m.flags = RENDM_NO_DRIVER_XFORM;
  d3d8SetMaterial(&m);
  EXPECT_EQ(renderState(GFX8_RS_ALPHABLENDENABLE), 0u);

  // The texture's own flags changed.
  a->flags |= TXM_D3D8_CLAMPV;
  d3d8SetMaterial(&m);
  EXPECT_EQ(stageState(0, GFX8_TSS_ADDRESSV), uint32_t(GFX8_TADDRESS_CLAMP));

  // A new frame counts what the material binds again: the base and "white".
  txmBeginFrame();
  d3d8SetMaterial(&m);
  // 64 bytes for the 4 x 4 base at 4 bytes a texel plus 2 for the 1 x 1 "white" in R5G6B5. The
  // count must happen even though the bindings have not changed.
  EXPECT_EQ(state.usedBytes, a->driverWord + txmFind("white")->driverWord);
  txmEndFrame();

  // "white" gone, then made again: stage 1 follows its name.
  ASSERT_TRUE(txmDestroyTexture(txmFind("white")));
  d3d8SetMaterial(&m);
  // With no slot of that name the stage is emptied, so it does not keep the released texture.
  EXPECT_EQ(bound(1), nullptr);
  txmTEXTURE* white = upload("white", solid(PXA_FMT_ARGB8888, 4, 4, 0xFFFFFFFF));
  ASSERT_TRUE(loaded);
  d3d8SetMaterial(&m);
  EXPECT_EQ(bound(1), deviceTexture(white));
  EXPECT_EQ(bound(0), deviceTexture(a));
}

TEST_F(Textures, LocksReachTheTexturePixels) {
  openDevice();
  txmTEXTURE* t = upload("locked", gradient(8, 4, 1));
  ASSERT_TRUE(loaded);
  txmLOCK lock{};
  ASSERT_EQ(txmLock(t, TXM_LOCK_READ | TXM_LOCK_WRITE | TXM_LOCK_WHOLE, &lock), 1);
  EXPECT_EQ(lock.bytesPerPixel, 4);
  EXPECT_EQ(lock.masks[0], 0xFF0000u);
  EXPECT_EQ(lock.masks[3], 0xFF000000u);
  uint32_t v = 0;
  // Texel (7, 3), the far corner, is reached through the lock's own pitch, which may exceed 8 * 4
  // bytes. The gradient puts 0xFF000307 there.
  std::memcpy(&v, static_cast<uint8_t*>(lock.pixels) + 3 * lock.pitch + 7 * 4, 4);
  EXPECT_EQ(v, 0xFF000307u);
  v = 0xFFABCDEF;
  std::memcpy(lock.pixels, &v, 4);
  EXPECT_EQ(txmUnlock(t, &lock), 1);
  EXPECT_EQ(texel(deviceTexture(t), 0, 0), 0xFFABCDEFu);
}

TEST_F(Textures, BumpUploadFillsTheSourceSlotsBumpTexture) {
  openDevice();
  txmTEXTURE* source = upload("bumpsource", gradient(8, 8, 1));
  ASSERT_TRUE(loaded);
  txmCREATE c{"bumped", TXM_D3D8_BUMP, 0};
  txmTEXTURE* t = txmCreateTexture(&c);
  // The link to the source slot has to be set before the load, which writes into that slot and not
  // into "bumped".
  ASSERT_TRUE(txmD3D8SetBumpSource(t, source));
  pxaPICTURE* p = solid(PXA_FMT_ARGB8888, 8, 8, 0xFF000000);
  txmSetTextureImage(t, p, 0);
  pxaDestroyImage(p);
  ASSERT_TRUE(txmLoadTexture(t, nullptr));
  gfx8Texture* bump = txmD3D8GetHWData(source)->bump;
  ASSERT_NE(bump, nullptr);
  // The gradient's value at (5, 6): the texels come from the source slot, not from the black
  // picture of "bumped".
  EXPECT_EQ(texel(bump, 5, 6), 0xFF000605u);
  EXPECT_TRUE(logged("_txmD3D8LoadTexture_PXA2D3D8_BumpMap: updating...\n"));
  // The source slot now binds its bump texture.
  _txmD3D8SetSource(source, 0);
  EXPECT_EQ(d3d8StateCache.texture[0], bump);

  // A bump source in another format: refused, and the slot ends unloaded.
  txmTEXTURE* odd = upload("odd", solid(PXA_FMT_RGB565, 8, 8, 0xFFFFFFFF));
  txmCREATE c2{"bumped2", TXM_D3D8_BUMP, 0};
  txmTEXTURE* t2 = txmCreateTexture(&c2);
  txmD3D8SetBumpSource(t2, odd);
  p = solid(PXA_FMT_ARGB8888, 8, 8, 0xFF000000);
  txmSetTextureImage(t2, p, 0);
  pxaDestroyImage(p);
  EXPECT_FALSE(txmLoadTexture(t2, nullptr));
  EXPECT_TRUE(
      errors.has("_txmD3D8LoadTexture_PXA2D3D8_BumpMap: ERROR: Bump has other format, as base texture "
                 "\"bumped2\"\n"));
  EXPECT_EQ(txmGetLastError(), TXM_D3D8_ERR_FAILED);
  EXPECT_FALSE(t2->flags & TXM_D3D8_LOADED);
  EXPECT_EQ(deviceTexture(t2), nullptr);
}

TEST_F(Textures, ReportShowsNothingAllocatedAfterEveryDelete) {
  openDevice();
  upload("r1", solid(PXA_FMT_RGB565, 4, 4, 0xFFFFFFFF));
  upload("r2", gradient(8, 8, 2));
  EXPECT_GT(state.allocatedBytes, 0);
  txmTermHW();
  // The defaults are released along with r1 and r2, so the total reaches zero exactly.
  EXPECT_EQ(state.allocatedBytes, 0);
  txmD3D8Report();
  EXPECT_TRUE(logged("Finally allocated texture size (HAVE to be zero) = 0\n"));
  // The loaded figure is compared with its current value, not with zero; only the allocated one
  // has to come back to nothing.
  EXPECT_TRUE(logged("Loaded texture size = " + std::to_string(state.loadedBytes) + "\n"));
}

}  // namespace
