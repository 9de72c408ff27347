// Tests of the device-independent half of gfx8 through the recording fake:
// adapters and device creation as the test chooses, state keeping and call
// counts, clears and grabs on the CPU frame, locks of buffers and textures,
// argument checks, resource lifetimes.

#include "platform/gfx8/gfx8_fake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Each test starts with a fake system and one device built from setup. A test that needs other
// adapters or options edits setup and calls open() again, which replaces both. The fixture owns
// one reference to each, so a test that releases the device itself must also null the pointer.
class Gfx8Fake : public ::testing::Test {
 protected:
  // The default adapter goes in before open(), so tests can edit setup.adapters[0] in place, and
  // an adapter they push becomes number 1.
  void SetUp() override {
    setup.adapters.push_back(gfx8FakeDefaultAdapter());
    open();
  }
  // The null checks matter because a test may have given up its device, or creation may have
  // failed.
  void TearDown() override {
    if (device) device->Release();
    if (system) system->Release();
  }
  // Frees the current pair, then builds a new system and device from setup as it stands. The
  // ASSERT returns only from open() itself, so a test calling it carries on after a failure.
  // Pointers taken from the old device, such as its record, must be fetched again.
  void open(uint32_t w = 64, uint32_t h = 32) {
    if (device) device->Release();
    if (system) system->Release();
    // Cleared before creation, so that a failed CreateDevice can't leave the released pointer for
    // TearDown to release a second time.
    device = nullptr;
    system = gfx8CreateFakeSystem(setup);
    params = {};
    params.backBufferWidth = w;
    params.backBufferHeight = h;
    params.backBufferFormat = GFX8_FMT_X8R8G8B8;
    params.backBufferCount = 1;
    params.enableAutoDepthStencil = 1;
    // D16 has no stencil bits, which the refused stencil clear further down depends on.
    params.autoDepthStencilFormat = GFX8_FMT_D16;
    ASSERT_EQ(system->CreateDevice(0, GFX8_VP_HARDWARE, &params, &device), GFX8_OK);
  }
  gfx8FakeSetup setup;
  gfx8PresentParams params{};
  gfx8System* system = nullptr;
  gfx8Device* device = nullptr;
};

TEST_F(Gfx8Fake, AdaptersModesAndFormatsAreTheTestsChoice) {
  gfx8FakeAdapter second = gfx8FakeDefaultAdapter();
  // The second adapter copies the default one and differs only in what is set here: no device
  // caps, one texture format, one mode.
  second.caps.devCaps = 0;
  second.textureFormats = {GFX8_FMT_A8R8G8B8};
  second.modes = {{1024, 768, 85, GFX8_FMT_R5G6B5}};
  setup.adapters.push_back(second);
  open();
  ASSERT_EQ(system->GetAdapterCount(), 2u);
  gfx8Caps caps{};
  ASSERT_EQ(system->GetDeviceCaps(1, &caps), GFX8_OK);
  EXPECT_EQ(caps.devCaps & GFX8_DEVCAPS_HWRASTERIZATION, 0u);
  EXPECT_EQ(system->GetAdapterModeCount(1), 1u);
  gfx8DisplayMode m{};
  ASSERT_EQ(system->EnumAdapterModes(1, 0, &m), GFX8_OK);
  EXPECT_EQ(m.refreshRate, 85u);
  // The adapter has one mode, so index 0 is the last valid one and index 1 is refused.
  EXPECT_EQ(system->EnumAdapterModes(1, 1, &m), GFX8_ERR_INVALIDCALL);
  // The same question goes to both adapters. DXT1 is missing from the list given to adapter 1, so
  // only adapter 0 accepts it.
  EXPECT_EQ(system->CheckDeviceFormat(1, GFX8_FMT_X8R8G8B8, 0, GFX8_RTYPE_TEXTURE, GFX8_FMT_DXT1),
            GFX8_ERR_NOTAVAILABLE);
  EXPECT_EQ(system->CheckDeviceFormat(0, GFX8_FMT_X8R8G8B8, 0, GFX8_RTYPE_TEXTURE, GFX8_FMT_DXT1), GFX8_OK);
  gfx8AdapterInfo info{};
  EXPECT_EQ(system->GetAdapterInfo(2, &info), GFX8_ERR_INVALIDCALL);
}

TEST_F(Gfx8Fake, DeviceCreationAnswersPerVertexProcessing) {
  // The results are indexed by the vertex processing value minus one, so only hardware creation
  // fails here and mixed still works.
  setup.adapters[0].createResult[GFX8_VP_HARDWARE - 1] = GFX8_ERR_NOTAVAILABLE;
  // The system goes first here, the reverse of the fixture's order, so the device must stay valid
  // after the test's system reference is gone.
  system->Release();
  device->Release();
  // Starting from null lets the check below show that a refused creation hands out no device.
  device = nullptr;
  system = gfx8CreateFakeSystem(setup);
  gfx8PresentParams p = params;
  EXPECT_EQ(system->CreateDevice(0, GFX8_VP_HARDWARE, &p, &device), GFX8_ERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(system->CreateDevice(0, GFX8_VP_MIXED, &p, &device), GFX8_OK);
  EXPECT_EQ(gfx8FakeRecordOf(device)->createdVertexProcessing, uint32_t(GFX8_VP_MIXED));
  p.backBufferWidth = 0;
  // A separate pointer keeps the mixed device in the fixture's member, where TearDown will release
  // it.
  gfx8Device* other = nullptr;
  EXPECT_EQ(system->CreateDevice(0, GFX8_VP_SOFTWARE, &p, &other), GFX8_ERR_INVALIDCALL);
}

TEST_F(Gfx8Fake, StatesStartAtTheDeviceDefaultsAndRoundTrip) {
  struct Case {
    uint32_t state, value;
  };
  // Float states travel as the bits of the float in a 32-bit value, so the fog end of 1.0f is
  // stored as 0x3F800000.
  const Case defaults[] = {{GFX8_RS_ZENABLE, GFX8_ZB_TRUE},
                           {GFX8_RS_CULLMODE, GFX8_CULL_CCW},
                           {GFX8_RS_ZFUNC, GFX8_CMP_LESSEQUAL},
                           {GFX8_RS_LIGHTING, 1},
                           {GFX8_RS_TEXTUREFACTOR, 0xFFFFFFFF},
                           {GFX8_RS_FOGEND, gfx8FloatBits(1.0f)},
                           {GFX8_RS_COLORVERTEX, 1},
                           {GFX8_RS_DIFFUSEMATERIALSOURCE, GFX8_MCS_COLOR1},
                           {GFX8_RS_SRCBLEND, GFX8_BLEND_ONE},
                           {GFX8_RS_DESTBLEND, GFX8_BLEND_ZERO}};
  for (const Case& c : defaults) {
    uint32_t v = 0;
    ASSERT_EQ(device->GetRenderState(c.state, &v), GFX8_OK);
    EXPECT_EQ(v, c.value) << c.state;
  }
  uint32_t v = 0;
  // Only stage 0 starts out active: it modulates while stage 1 is disabled. Stage 2 by default
  // reads the coordinate set with its own number.
  device->GetTextureStageState(0, GFX8_TSS_COLOROP, &v);
  EXPECT_EQ(v, uint32_t(GFX8_TOP_MODULATE));
  device->GetTextureStageState(1, GFX8_TSS_COLOROP, &v);
  EXPECT_EQ(v, uint32_t(GFX8_TOP_DISABLE));
  device->GetTextureStageState(2, GFX8_TSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 2u);
  ASSERT_EQ(device->SetRenderState(GFX8_RS_FOGCOLOR, 0x123456), GFX8_OK);
  device->GetRenderState(GFX8_RS_FOGCOLOR, &v);
  EXPECT_EQ(v, 0x123456u);
  // The bias crosses the integer interface as 0xBF800000 and must come back with its sign and
  // exponent intact.
  ASSERT_EQ(device->SetTextureStageState(3, GFX8_TSS_MIPMAPLODBIAS, gfx8FloatBits(-1.0f)), GFX8_OK);
  device->GetTextureStageState(3, GFX8_TSS_MIPMAPLODBIAS, &v);
  EXPECT_EQ(gfx8BitsFloat(v), -1.0f);
  // The COUNT and MAX constants are one past the last valid index, so they are the smallest values
  // that must be refused.
  EXPECT_EQ(device->SetRenderState(GFX8_RS_COUNT, 0), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(GFX8_MAX_STAGES, 0, 0), GFX8_ERR_INVALIDCALL);
  gfx8Matrix m{};
  // One entry off the diagonal shows up a transposed copy, which a matrix of zeros or an identity
  // would hide.
  m.m[3][0] = 5;
  device->SetTransform(GFX8_TS_TEXTURE1, &m);
  gfx8Matrix back{};
  device->GetTransform(GFX8_TS_TEXTURE1, &back);
  EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0);
  EXPECT_EQ(device->SetTransform(GFX8_TS_COUNT, &m), GFX8_ERR_INVALIDCALL);
}

TEST_F(Gfx8Fake, CountsEveryCallPerState) {
  // Counting starts from zero here, whatever calls were made while the device was being set up.
  device->ResetCounters();
  device->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1);
  device->SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
  // Repeats the value already set. It still counts, giving two for SRCBLEND and three render state
  // calls in all, so tests can detect redundant state changes in the code that draws.
  device->SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
  device->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_ADD);
  EXPECT_EQ(device->CallCount(GFX8_CALL_SETRENDERSTATE), 3u);
  EXPECT_EQ(device->RenderStateSetCount(GFX8_RS_SRCBLEND), 2u);
  EXPECT_EQ(device->RenderStateSetCount(GFX8_RS_DESTBLEND), 0u);
  EXPECT_EQ(device->CallCount(GFX8_CALL_SETTEXTURESTAGESTATE), 1u);
  // The fake has no graphics API beneath it, so native calls stay at zero however many device
  // calls are counted.
  EXPECT_EQ(device->NativeCallCount(), 0u);
}

TEST_F(Gfx8Fake, ClearFillsRectanglesInsideTheViewportAndGrabsReadThePresentedFrame) {
  // The rectangle hangs over the top left corner and is clipped to pixels 0 to 3 each way. The
  // right and bottom edges are exclusive, so pixel (3,3) is filled and pixel 4 of the first row is
  // not.
  gfx8Rect r{-5, -5, 4, 4};
  ASSERT_EQ(device->Clear(1, &r, GFX8_CLEAR_TARGET, 0xFF00FF00, 1.0f, 0), GFX8_OK);
  // The record's frame holds rows of 64 pixels with no padding, so pixel (x, y) is at y * 64 + x.
  gfx8FakeRecord* rec = gfx8FakeRecordOf(device);
  EXPECT_EQ(rec->frame[0], 0xFF00FF00u);
  EXPECT_EQ(rec->frame[3 * 64 + 3], 0xFF00FF00u);
  EXPECT_EQ(rec->frame[4], 0u);
  // With the viewport on the right half, a clear without rectangles must start at column 32 and
  // leave column 31 as it was.
  gfx8Viewport vp{32, 0, 32, 32, 0, 1};
  ASSERT_EQ(device->SetViewport(&vp), GFX8_OK);
  device->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
  EXPECT_EQ(rec->frame[31], 0u);
  EXPECT_EQ(rec->frame[32], 0xFFFF0000u);
  // Stencil needs a depth format that has one.
  EXPECT_EQ(device->Clear(0, nullptr, GFX8_CLEAR_STENCIL, 0, 1.0f, 0), GFX8_ERR_INVALIDCALL);
  // The columns would run from 40 to 72 on a target 64 wide.
  gfx8Viewport outside{40, 0, 32, 32, 0, 1};
  EXPECT_EQ(device->SetViewport(&outside), GFX8_ERR_INVALIDCALL);

  // GetFrontBuffer reads the presented frame, so without this Present the grab would not see the
  // clears.
  ASSERT_EQ(device->Present(), GFX8_OK);
  gfx8Texture* t = nullptr;
  // The surface is 64 rows high against the screen's 32, which shows that a larger destination is
  // accepted.
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_SYSTEMMEM, &t), GFX8_OK);
  gfx8Surface* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  ASSERT_EQ(device->GetFrontBuffer(s), GFX8_OK);
  gfx8LockedRect lr{};
  // A single pixel, the first one of the red half.
  gfx8Rect one{32, 0, 33, 1};
  ASSERT_EQ(s->LockRect(&lr, &one, GFX8_LOCK_READONLY), GFX8_OK);
  uint32_t px;
  std::memcpy(&px, lr.bits, 4);
  EXPECT_EQ(px, 0xFFFF0000u);
  // A partial lock still reports the pitch of the whole row, 64 pixels of 4 bytes, not that of the
  // one-pixel rectangle.
  EXPECT_EQ(lr.pitch, 256);
  s->UnlockRect();
  // A surface smaller than the screen or of another format is refused.
  gfx8Texture* small = nullptr;
  device->CreateTexture(16, 16, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_SYSTEMMEM, &small);
  gfx8Surface* ss = nullptr;
  small->GetSurfaceLevel(0, &ss);
  EXPECT_EQ(device->GetFrontBuffer(ss), GFX8_ERR_INVALIDCALL);
  // GetSurfaceLevel hands out a reference that the caller must give back, besides the one held on
  // the texture.
  ss->Release();
  small->Release();
  s->Release();
  t->Release();
}

// Copies an 8x8 corner of the back buffer to an X8R8G8B8 surface in system memory, then reads the
// last pixel to see that the whole rectangle arrived.
TEST_F(Gfx8Fake, BackBufferCopiesIntoSixteenBitSurfaces) {
  device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  gfx8Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_SYSTEMMEM, &t), GFX8_OK);
  gfx8Surface* dst = nullptr;
  gfx8Surface* back = nullptr;
  t->GetSurfaceLevel(0, &dst);
  device->GetBackBuffer(0, &back);
  gfx8Rect r{0, 0, 8, 8};
  gfx8Point at{0, 0};
  EXPECT_EQ(device->CopyRects(back, &r, 1, dst, &at), GFX8_OK);
  // Nine columns fit the 64-wide source but not the 8-wide destination, so the copy is refused
  // rather than clipped.
  gfx8Rect tooBig{0, 0, 9, 8};
  EXPECT_EQ(device->CopyRects(back, &tooBig, 1, dst, &at), GFX8_ERR_INVALIDCALL);
  // The device was made with one back buffer, so index 1 doesn't exist.
  gfx8Surface* b2 = nullptr;
  EXPECT_EQ(device->GetBackBuffer(1, &b2), GFX8_ERR_INVALIDCALL);
  gfx8LockedRect lr{};
  dst->LockRect(&lr, nullptr, GFX8_LOCK_READONLY);
  uint32_t px;
  // Row 7 and column 7, 28 bytes into the row. With a pitch of 32 this is byte 252, the last pixel
  // of the 256-byte image.
  std::memcpy(&px, static_cast<uint8_t*>(lr.bits) + 7 * lr.pitch + 28, 4);
  // The top byte is masked off because X8 carries no defined value.
  EXPECT_EQ(px & 0xFFFFFF, 0xFF0000u);
  dst->UnlockRect();
  back->Release();
  dst->Release();
  t->Release();
}

TEST_F(Gfx8Fake, GrabsOfTheFrameAreOpaqueLikeTheDevicesAndWorkBesideATextureTarget) {
  // The clear colour has alpha 0, yet both grabs below must return alpha 255.
  device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0x00FF0000, 1.0f, 0);
  ASSERT_EQ(device->Present(), GFX8_OK);
  gfx8Texture* t = nullptr;
  gfx8Texture* rt = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_SYSTEMMEM, &t), GFX8_OK);
  ASSERT_EQ(device->CreateTexture(16, 16, 1, GFX8_USAGE_RENDERTARGET, GFX8_FMT_A8R8G8B8, GFX8_POOL_DEFAULT, &rt),
            GFX8_OK);
  gfx8Surface *dst = nullptr, *back = nullptr, *target = nullptr;
  t->GetSurfaceLevel(0, &dst);
  rt->GetSurfaceLevel(0, &target);
  device->GetBackBuffer(0, &back);
  // From here on, drawing goes to the texture. Both grabs must still read the device's own frame,
  // not the current target.
  ASSERT_EQ(device->SetRenderTarget(target, nullptr), GFX8_OK);
  // Returns the first pixel of the grab surface, or 0 if the lock fails, which then shows up as a
  // colour mismatch.
  auto first = [&] {
    gfx8LockedRect lr{};
    uint32_t px = 0;
    if (dst->LockRect(&lr, nullptr, GFX8_LOCK_READONLY) == GFX8_OK) std::memcpy(&px, lr.bits, 4);
    dst->UnlockRect();
    return px;
  };
  // No rectangles and no points means the whole surface, which works here because both are 64x32.
  EXPECT_EQ(device->CopyRects(back, nullptr, 0, dst, nullptr), GFX8_OK);
  EXPECT_EQ(first(), 0xFFFF0000u);
  EXPECT_EQ(device->GetFrontBuffer(dst), GFX8_OK);
  EXPECT_EQ(first(), 0xFFFF0000u);
  // Puts the back buffer back as target before the references to the texture target are dropped.
  device->SetRenderTarget(back, nullptr);
  // The casts give the list one element type, so resources of different classes can share the
  // loop.
  for (gfx8Resource* r :
       {static_cast<gfx8Resource*>(dst), static_cast<gfx8Resource*>(back), static_cast<gfx8Resource*>(target),
        static_cast<gfx8Resource*>(t), static_cast<gfx8Resource*>(rt)})
    r->Release();
}

TEST_F(Gfx8Fake, TextureLevelsPitchesAndLocks) {
  struct Case {
    uint32_t format, width, height;
    int32_t pitch0;
    uint32_t size0;
  };
  // Pitch and size of the top level in bytes. Plain formats take width times pixel size, so R8G8B8
  // has 16 * 3 = 48 and 8 rows make 384. Compressed ones count 4x4 blocks: DXT1 has four blocks of
  // 8 bytes in a row, a pitch of 32, and two block rows make 64. The 2x2 DXT3 case rounds up to
  // one full block of 16 bytes.
  const Case cases[] = {{GFX8_FMT_R5G6B5, 16, 8, 32, 256}, {GFX8_FMT_A8, 16, 8, 16, 128},
                        {GFX8_FMT_R8G8B8, 16, 8, 48, 384}, {GFX8_FMT_DXT1, 16, 8, 32, 64},
                        {GFX8_FMT_DXT5, 16, 8, 64, 128},   {GFX8_FMT_DXT3, 2, 2, 16, 16}};
  for (const Case& c : cases) {
    gfx8Texture* t = nullptr;
    // Zero levels asks for the full chain down to 1x1.
    ASSERT_EQ(device->CreateTexture(c.width, c.height, 0, 0, c.format, GFX8_POOL_MANAGED, &t), GFX8_OK);
    gfx8SurfaceDesc d{};
    ASSERT_EQ(t->GetLevelDesc(0, &d), GFX8_OK);
    EXPECT_EQ(d.size, c.size0) << c.format;
    gfx8LockedRect lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX8_OK);
    EXPECT_EQ(lr.pitch, c.pitch0) << c.format;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX8_ERR_INVALIDCALL);  // already locked
    EXPECT_EQ(t->UnlockRect(0), GFX8_OK);
    EXPECT_EQ(t->UnlockRect(0), GFX8_ERR_INVALIDCALL);
    // Levels count from zero, so the level count itself is the first bad index.
    EXPECT_EQ(t->LockRect(t->GetLevelCount(), &lr, nullptr, 0), GFX8_ERR_INVALIDCALL);
    t->Release();
  }
  gfx8Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_OK);
  EXPECT_EQ(t->GetLevelCount(), 5u);  // 16x4 down to 1x1
  gfx8SurfaceDesc d{};
  // Each level halves both sides but never goes below 1: 16 >> 3 is 2, while 4 >> 3 would be 0 and
  // is held at 1.
  t->GetLevelDesc(3, &d);
  EXPECT_EQ(d.width, 2u);
  EXPECT_EQ(d.height, 1u);
  gfx8LockedRect whole{}, part{};
  // This lock only fetches the base address. Comparing with it after the unlock relies on the
  // level's storage staying put between locks.
  t->LockRect(0, &whole, nullptr, 0);
  t->UnlockRect(0);
  // Starts at row 2, column 3, so the pointer must be 2 * 64 + 3 * 4 = 140 bytes past the base.
  gfx8Rect r{3, 2, 5, 4};
  ASSERT_EQ(t->LockRect(0, &part, &r, 0), GFX8_OK);
  EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), 2 * 64 + 3 * 4);
  t->UnlockRect(0);
  // In turn: one column too wide, a negative left edge, an empty width, and a bottom edge one row
  // past the 4 there are.
  const gfx8Rect bad[] = {{0, 0, 17, 4}, {-1, 0, 2, 2}, {2, 2, 2, 3}, {0, 3, 4, 5}};
  for (const gfx8Rect& b : bad) EXPECT_EQ(t->LockRect(0, &part, &b, 0), GFX8_ERR_INVALIDCALL);
  t->Release();
  // Compressed locks start on a block.
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, GFX8_FMT_DXT1, GFX8_POOL_MANAGED, &t), GFX8_OK);
  // Blocks are 4 pixels wide, so an x of 2 falls inside a block and has no address of its own,
  // while (4,4) is the corner of the last block.
  gfx8Rect off{2, 0, 4, 4}, on{4, 4, 8, 8};
  EXPECT_EQ(t->LockRect(0, &part, &off, 0), GFX8_ERR_INVALIDCALL);
  ASSERT_EQ(t->LockRect(0, &part, &on, 0), GFX8_OK);
  t->UnlockRect(0);
  t->Release();
}

TEST_F(Gfx8Fake, TextureArgumentsAreChecked) {
  gfx8Texture* t = nullptr;
  // The refused cases are a zero side, a depth format, an unknown format, a side of 1048576 and a
  // render target in the managed pool.
  EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, GFX8_FMT_D16, GFX8_POOL_MANAGED, &t), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, 999, GFX8_POOL_MANAGED, &t), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(1u << 20, 4, 1, 0, GFX8_FMT_A8, GFX8_POOL_MANAGED, &t), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(4, 4, 1, GFX8_USAGE_RENDERTARGET, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t),
            GFX8_ERR_INVALIDCALL);
  gfx8CubeTexture* c = nullptr;
  // A missing capability is answered with NOTAVAILABLE, unlike the bad arguments above. The device
  // is reopened so that it is created from the changed caps.
  setup.adapters[0].caps.textureCaps &= ~GFX8_TEXCAPS_CUBEMAP;
  open();
  EXPECT_EQ(device->CreateCubeTexture(4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &c), GFX8_ERR_NOTAVAILABLE);
  // A caps record allowing huge sides must not let the image sizes wrap.
  setup.adapters[0].caps = gfx8FakeDefaultCaps();
  setup.adapters[0].caps.maxTextureWidth = setup.adapters[0].caps.maxTextureHeight = 1u << 16;
  open();
  // 65536 * 65536 * 4 is 2^34, which is 0 in 32 bits. The size must be worked out in a wider type,
  // or the texture would be created with no storage behind it.
  EXPECT_EQ(device->CreateTexture(1u << 16, 1u << 16, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t),
            GFX8_ERR_OUTOFVIDEOMEMORY);
  // One face alone is 32768 * 32768 * 4 = 2^32 bytes, which also wraps to 0, before the six faces
  // are added up.
  EXPECT_EQ(device->CreateCubeTexture(1u << 15, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &c),
            GFX8_ERR_OUTOFVIDEOMEMORY);
  // 64 MiB is large but valid, so the size check must not refuse it.
  ASSERT_EQ(device->CreateTexture(8192, 8192, 1, 0, GFX8_FMT_A8, GFX8_POOL_SYSTEMMEM, &t), GFX8_OK);
  gfx8LockedRect lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, GFX8_LOCK_READONLY), GFX8_OK);
  EXPECT_EQ(lr.pitch, 8192);
  t->UnlockRect(0);
  t->Release();
}

TEST_F(Gfx8Fake, TextureMemoryIsAccountedWhileTexturesLive) {
  uint32_t before = device->GetAvailableTextureMem();
  gfx8Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_OK);
  // One level of 64x64 at 4 bytes takes 16384 bytes off the total.
  EXPECT_EQ(device->GetAvailableTextureMem(), before - 64 * 64 * 4);
  // Creation gives a count of 1, and AddRef and Release return the count after the change. The
  // memory comes back with the Release that reaches 0.
  EXPECT_EQ(t->AddRef(), 2u);
  EXPECT_EQ(t->Release(), 1u);
  EXPECT_EQ(t->Release(), 0u);
  EXPECT_EQ(device->GetAvailableTextureMem(), before);
}

// The destination's top level decides where copying starts in the source. Level 2 of the 16x16
// texture is 4x4, so it must land in level 0 of the 4x4 texture.
TEST_F(Gfx8Fake, UpdateTextureMatchesLevelsBySize) {
  gfx8Texture *sys = nullptr, *dev = nullptr, *wrong = nullptr;
  device->CreateTexture(16, 16, 0, 0, GFX8_FMT_R5G6B5, GFX8_POOL_SYSTEMMEM, &sys);
  device->CreateTexture(4, 4, 0, 0, GFX8_FMT_R5G6B5, GFX8_POOL_DEFAULT, &dev);
  device->CreateTexture(32, 32, 0, 0, GFX8_FMT_R5G6B5, GFX8_POOL_DEFAULT, &wrong);
  gfx8LockedRect lr{};
  sys->LockRect(2, &lr, nullptr, 0);  // the 4x4 level
  static_cast<uint8_t*>(lr.bits)[0] = 0xAB;
  sys->UnlockRect(2);
  ASSERT_EQ(device->UpdateTexture(sys, dev), GFX8_OK);
  dev->LockRect(0, &lr, nullptr, GFX8_LOCK_READONLY);
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 0xAB);
  dev->UnlockRect(0);
  // A 32x32 top level has no match in a chain that starts at 16x16.
  EXPECT_EQ(device->UpdateTexture(sys, wrong), GFX8_ERR_INVALIDCALL);
  // The same pair the other way round, from the default pool to system memory, is refused.
  EXPECT_EQ(device->UpdateTexture(dev, sys), GFX8_ERR_INVALIDCALL);
  sys->Release();
  dev->Release();
  wrong->Release();
}

TEST_F(Gfx8Fake, UpdateTextureTakesManagedTexturesOnBothSides) {
  struct Case {
    uint32_t from, to;
    gfx8Result result;
  };
  // A default pool source and a system memory destination are refused. Managed textures pass on
  // either side, also when both are managed.
  const Case cases[] = {
      {GFX8_POOL_MANAGED, GFX8_POOL_MANAGED, GFX8_OK},
      {GFX8_POOL_MANAGED, GFX8_POOL_DEFAULT, GFX8_OK},
      {GFX8_POOL_SYSTEMMEM, GFX8_POOL_MANAGED, GFX8_OK},
      {GFX8_POOL_DEFAULT, GFX8_POOL_MANAGED, GFX8_ERR_INVALIDCALL},
      {GFX8_POOL_MANAGED, GFX8_POOL_SYSTEMMEM, GFX8_ERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    gfx8Texture *from = nullptr, *to = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, c.from, &from), GFX8_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, c.to, &to), GFX8_OK);
    gfx8LockedRect lr{};
    from->LockRect(0, &lr, nullptr, 0);
    // A marker in the first byte, looked for in the destination only when the update is expected
    // to work.
    static_cast<uint8_t*>(lr.bits)[0] = 0x5A;
    from->UnlockRect(0);
    EXPECT_EQ(device->UpdateTexture(from, to), c.result) << c.from << " -> " << c.to;
    if (c.result == GFX8_OK) {
      to->LockRect(0, &lr, nullptr, GFX8_LOCK_READONLY);
      EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 0x5A);
      to->UnlockRect(0);
    }
    from->Release();
    to->Release();
  }
  gfx8Texture* self = nullptr;
  device->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &self);
  // Two managed textures may update each other, but a texture can't be its own source.
  EXPECT_EQ(device->UpdateTexture(self, self), GFX8_ERR_INVALIDCALL);
  self->Release();
}

TEST_F(Gfx8Fake, BufferLocksStayInsideTheBuffer) {
  gfx8VertexBuffer* vb = nullptr;
  // Position takes 12 bytes and colour 4, so the 64-byte buffer holds exactly four vertices. The
  // draw limits below rest on that.
  const uint32_t fvf = GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE;
  ASSERT_EQ(gfx8FvfStride(fvf), 16u);
  ASSERT_EQ(device->CreateVertexBuffer(64, GFX8_USAGE_DYNAMIC, fvf, GFX8_POOL_DEFAULT, &vb), GFX8_OK);
  uint8_t* p = nullptr;
  // Bytes 60 to 68 run over the end at 64, and an offset of 65 lies past it even with size 0.
  EXPECT_EQ(vb->Lock(60, 8, &p, 0), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(vb->Lock(65, 0, &p, 0), GFX8_ERR_INVALIDCALL);
  ASSERT_EQ(vb->Lock(16, 0, &p, GFX8_LOCK_NOOVERWRITE), GFX8_OK);  // to the end
  EXPECT_EQ(vb->Lock(0, 0, &p, 0), GFX8_ERR_INVALIDCALL);
  // A draw takes its vertex layout from the shader set here and its data from stream 0, so both
  // are set before the first one.
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, 16);
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLELIST, 0, 1), GFX8_ERR_INVALIDCALL);  // still locked
  vb->Unlock();
  EXPECT_EQ(vb->Unlock(), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLELIST, 0, 1), GFX8_OK);
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLELIST, 2, 1), GFX8_ERR_INVALIDCALL);  // vertices 2..4 of 4
  // Two fan triangles share vertices and need only 4, where a list would need 6.
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2), GFX8_OK);
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLELIST, 0, 0), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(99, 0, 1), GFX8_ERR_INVALIDCALL);

  gfx8IndexBuffer* ib = nullptr;
  // Index buffers take index formats only; A8 is a colour format.
  EXPECT_EQ(device->CreateIndexBuffer(12, 0, GFX8_FMT_A8, GFX8_POOL_MANAGED, &ib), GFX8_ERR_INVALIDCALL);
  ASSERT_EQ(device->CreateIndexBuffer(12, 0, GFX8_FMT_INDEX16, GFX8_POOL_MANAGED, &ib), GFX8_OK);
  ib->Lock(0, 0, &p, 0);
  const uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
  std::memcpy(p, idx, 12);
  ib->Unlock();
  // The second argument is the base vertex, added to each index at draw time.
  device->SetIndices(ib, 0);
  EXPECT_EQ(device->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, 4, 0, 2), GFX8_OK);
  // Two triangles from index 3 would read indices 3 to 8, and the buffer holds six.
  EXPECT_EQ(device->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, 4, 3, 2), GFX8_ERR_INVALIDCALL);
  device->SetIndices(ib, 1);  // index 3 + 1 leaves the buffer
  EXPECT_EQ(device->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, 4, 0, 2), GFX8_ERR_INVALIDCALL);
  // The first triangle uses vertices 1 to 3 once the base is added, which fits. The vertex count
  // of 4 plus the base would not, so the check must go by the indices the draw really reads.
  EXPECT_EQ(device->DrawIndexedPrimitive(GFX8_PT_TRIANGLELIST, 0, 4, 0, 1), GFX8_OK);

  // Only the four successful draws are recorded, in call order: list, fan, indexed, indexed with
  // base 1. Refused ones leave no entry.
  const auto& draws = gfx8FakeRecordOf(device)->draws;
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[1].type, uint32_t(GFX8_PT_TRIANGLEFAN));
  EXPECT_EQ(draws[1].vertices, 4u);
  EXPECT_TRUE(draws[3].indexed);
  EXPECT_EQ(draws[3].baseVertex, 1u);
  EXPECT_EQ(draws[3].fvf, fvf);
  // The device lets go of both buffers before the test drops its references.
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

// A long run keeps no output: draws are still checked and counted, clears
// and presents leave the frames black.
TEST_F(Gfx8Fake, WithoutOutputDrawsAreOnlyCountedAndFramesStayBlack) {
  setup.keepOutput = false;
  // Four by two pixels, which is why the frames are compared with eight zeros.
  open(4, 2);
  const uint32_t fvf = GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE;
  gfx8VertexBuffer* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, fvf, GFX8_POOL_MANAGED, &vb), GFX8_OK);
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, 16);
  device->ResetCounters();
  EXPECT_EQ(device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFF102030u, 1.0f, 0), GFX8_OK);
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLELIST, 0, 1), GFX8_OK);
  // Reads vertices 2 to 4 of 4, so checks against the buffer still run without output.
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLELIST, 2, 1), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2), GFX8_OK);
  EXPECT_EQ(device->Present(), GFX8_OK);
  // The refused draw counts too: the counter goes by calls made, not by calls that succeeded.
  EXPECT_EQ(device->CallCount(GFX8_CALL_DRAWPRIMITIVE), 3u);
  EXPECT_EQ(device->CallCount(GFX8_CALL_CLEAR), 1u);
  const gfx8FakeRecord* record = gfx8FakeRecordOf(device);
  EXPECT_TRUE(record->draws.empty());
  // The frames keep their full size and stay zero even after a clear to another colour and a
  // present.
  EXPECT_EQ(record->frame, std::vector<uint32_t>(8, 0u));
  EXPECT_EQ(record->presented, std::vector<uint32_t>(8, 0u));
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST_F(Gfx8Fake, VertexFormatsHaveTheirStrides) {
  struct Case {
    uint32_t fvf, stride;
  };
  // Position is 12 bytes, or 16 with RHW, a normal 12, a colour 4, and each texture set 8 unless
  // widened to three floats. The fourth case is 12 + 12 + 4 + 3 * 8 + 12 = 64. A format without a
  // position, or with nine texture sets, has no stride and gives 0.
  const Case cases[] = {
      {GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE, 16},
      {GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE | gfx8FvfTex(1) | gfx8FvfTexSize3(0), 40},
      {GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE | gfx8FvfTex(4), 48},
      {GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE | gfx8FvfTex(4) | gfx8FvfTexSize3(3), 64},
      {GFX8_FVF_XYZRHW | GFX8_FVF_DIFFUSE | gfx8FvfTex(2), 36},
      {GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE, 28},
      {GFX8_FVF_DIFFUSE, 0},
      {GFX8_FVF_XYZ | gfx8FvfTex(9), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gfx8FvfStride(c.fvf), c.stride) << std::hex << c.fvf;
  EXPECT_EQ(gfx8FvfTexSize(~0u, GFX8_MAX_TEXCOORDS), 0u);  // no ninth set
  EXPECT_EQ(gfx8FvfTexSize(gfx8FvfTexSize3(7), 7), 3u);
  // Vertex counts of primitive counts, refused when they leave 32 bits.
  EXPECT_EQ(gfx8PrimitiveVertices(GFX8_PT_TRIANGLELIST, 0x55555555u), 0xFFFFFFFFu);
  // 0x55555556 * 3 is 0x100000002, which would wrap to 2 and look like a tiny draw. Zero marks the
  // refusal.
  EXPECT_EQ(gfx8PrimitiveVertices(GFX8_PT_TRIANGLELIST, 0x55555556u), 0u);
  EXPECT_EQ(gfx8PrimitiveVertices(GFX8_PT_LINELIST, 0x80000000u), 0u);
  // A fan needs two vertices more than it has triangles, so this count lands exactly on 2^32.
  EXPECT_EQ(gfx8PrimitiveVertices(GFX8_PT_TRIANGLEFAN, 0xFFFFFFFEu), 0u);
  EXPECT_EQ(gfx8PrimitiveVertices(GFX8_PT_TRIANGLEFAN, 4), 6u);
  // A vertex format whose stride is 0 can't be set as the shader either.
  EXPECT_EQ(device->SetVertexShader(GFX8_FVF_DIFFUSE), GFX8_ERR_INVALIDCALL);
}

TEST_F(Gfx8Fake, LightsAreKeptAndLimitedByTheCaps) {
  gfx8Light l{};
  l.type = GFX8_LIGHT_POINT;
  // A negative range is refused. The same light with a range of 10 is then accepted.
  l.range = -1;
  EXPECT_EQ(device->SetLight(0, &l), GFX8_ERR_INVALIDCALL);
  l.range = 10;
  l.diffuse = {1, 0.5f, 0.25f, 0};
  ASSERT_EQ(device->SetLight(3, &l), GFX8_OK);
  gfx8Light back{};
  device->GetLight(3, &back);
  EXPECT_EQ(back.diffuse.g, 0.5f);
  EXPECT_EQ(device->SetLight(GFX8_MAX_LIGHTS, &l), GFX8_ERR_INVALIDCALL);
  // Directional and spot lights need a direction; a point light does not.
  gfx8Light aimed{};
  // The range is valid throughout, so the direction alone decides the results in the loop.
  aimed.range = 10;
  for (uint32_t type : {GFX8_LIGHT_DIRECTIONAL, GFX8_LIGHT_SPOT}) {
    aimed.type = type;
    aimed.direction = {0, 0, 0};
    EXPECT_EQ(device->SetLight(4, &aimed), GFX8_ERR_INVALIDCALL) << type;
    // The z of 1 would pass a test for a zero vector, so NaN has to be looked for separately.
    aimed.direction = {0, std::nanf(""), 1};
    EXPECT_EQ(device->SetLight(4, &aimed), GFX8_ERR_INVALIDCALL) << type;
    // Length 2 is accepted: a direction needn't be normalised.
    aimed.direction = {0, 0, 2};
    EXPECT_EQ(device->SetLight(4, &aimed), GFX8_OK) << type;
  }
  EXPECT_EQ(device->SetLight(5, &l), GFX8_OK);  // the point light above has no direction
  // Not all of these slots have had SetLight called on them; enabling a light doesn't require it.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(device->LightEnable(i, 1), GFX8_OK);
  EXPECT_EQ(device->LightEnable(8, 1), GFX8_ERR_INVALIDCALL);  // the caps promise 8
  EXPECT_EQ(device->LightEnable(7, 1), GFX8_OK);               // again: still 8
  int32_t on = 0;
  device->GetLightEnable(8, &on);
  // The refused enable must leave the light off.
  EXPECT_EQ(on, 0);
}

// A texture and a vertex buffer are still bound when the device goes away. The device has to give
// up its own references then, or the last releases below would not return 0.
TEST_F(Gfx8Fake, ResourcesOutliveTheirDevice) {
  gfx8Texture* t = nullptr;
  gfx8VertexBuffer* vb = nullptr;
  device->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t);
  device->CreateVertexBuffer(64, 0, 0, GFX8_POOL_MANAGED, &vb);
  device->SetTexture(0, t);
  device->SetStreamSource(0, vb, 16);
  gfx8Surface* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  device->Release();
  // Nulled so that TearDown doesn't release the device again.
  device = nullptr;
  gfx8LockedRect lr{};
  EXPECT_EQ(s->LockRect(&lr, nullptr, 0), GFX8_OK);  // CPU copy still there
  s->UnlockRect();
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(t->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(Gfx8Fake, GammaRampStartsAsIdentityAndShapesTheShownFrame) {
  gfx8GammaRamp ramp{};
  ASSERT_EQ(device->GetGammaRamp(&ramp), GFX8_OK);
  EXPECT_EQ(ramp.red[0], 0u);
  // Ramp entries are 16 bits wide, with the 8-bit level in the high byte.
  EXPECT_EQ(ramp.green[128] >> 8, 128u);
  EXPECT_EQ(ramp.blue[255], 0xFFFFu);
  // Inverts all three channels. For the clear below, 0x10 becomes 0xEF, 0x20 becomes 0xDF and 0x30
  // becomes 0xCF, which gives 0xFFEFDFCF.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t((255 - i) << 8);
  device->SetGammaRamp(0, &ramp);
  device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFF102030, 1.0f, 0);
  device->Present();
  std::vector<uint32_t> shown;
  uint32_t w = 0, h = 0;
  // This read returns the presented frame with the ramp applied, so the Present before it is
  // needed.
  ASSERT_EQ(device->ReadDisplayedFrame(&shown, &w, &h), GFX8_OK);
  EXPECT_EQ(shown[0], 0xFFEFDFCFu);
  EXPECT_EQ(device->SetGammaRamp(0, nullptr), GFX8_ERR_INVALIDCALL);
}

TEST_F(Gfx8Fake, SceneAndTargetSequence) {
  // Scenes must be opened and closed in pairs: an end without a begin fails, and so does a second
  // begin.
  EXPECT_EQ(device->EndScene(), GFX8_ERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), GFX8_OK);
  EXPECT_EQ(device->BeginScene(), GFX8_ERR_INVALIDCALL);
  EXPECT_EQ(device->Present(), GFX8_ERR_INVALIDCALL);  // inside a scene
  ASSERT_EQ(device->EndScene(), GFX8_OK);
  EXPECT_EQ(device->Present(), GFX8_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), GFX8_OK);
  gfx8Surface* depth = nullptr;
  // This is the depth surface made along with the device, so it has the format and width asked for
  // in open().
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), GFX8_OK);
  gfx8SurfaceDesc d{};
  depth->GetDesc(&d);
  EXPECT_EQ(d.format, uint32_t(GFX8_FMT_D16));
  EXPECT_EQ(d.width, 64u);
  gfx8Texture* plain = nullptr;
  device->CreateTexture(8, 8, 1, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_DEFAULT, &plain);
  gfx8Surface* ps = nullptr;
  plain->GetSurfaceLevel(0, &ps);
  EXPECT_EQ(device->SetRenderTarget(ps, nullptr), GFX8_ERR_INVALIDCALL);  // not a target texture
  gfx8Surface* own = nullptr;
  ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, GFX8_FMT_D24S8, &own), GFX8_OK);
  EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, GFX8_FMT_A8, &own), GFX8_ERR_INVALIDCALL);
  own->Release();
  ps->Release();
  plain->Release();
  depth->Release();
}

}  // namespace
