// The driver procedure and device against the recording fake: attach and
// mode choice, device creation with its vertex-processing fallback and
// failures, present parameters, frame commands, clears, the screen grab,
// depth range and W-buffer, gamma, and the light callbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/tests/d3d8_devtest.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"

using d3d8test::DriverTest;
using d3d8test::GrabbedPicture;

namespace {

// Its address differs from the driver's own procedure, which is all the attach test needs to make
// a record look foreign.
int32_t foreignProc(int32_t, void*, uintptr_t) { return 0; }

// An object renderer standing in for the real one, to see the procedure's
// rules around it.
struct RendererProbe {
  // Both members are static because the call table holds plain function pointers, with no object
  // to carry state. They outlive a test, so SetUp puts them back each time.
  static int initHwResult;
  static int termHwCalls;
  static int initHw() { return initHwResult; }
  static void termHw() { ++termHwCalls; }
};
int RendererProbe::initHwResult = 1;
int RendererProbe::termHwCalls = 0;

// Replaces two entries of the object renderer's call table for the length of one test. The table
// handed back for a null argument is the base, so entries other than initHw and termHw keep what
// it held.
class ProcTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    RendererProbe::initHwResult = 1;
    RendererProbe::termHwCalls = 0;
    d3d8RENDERERCALLS calls = d3d8SetRendererCalls(nullptr);
    calls.initHw = RendererProbe::initHw;
    calls.termHw = RendererProbe::termHw;
    previous_ = d3d8SetRendererCalls(&calls);
  }
  void TearDown() override {
    // The base goes first, while the probe is still installed, so a teardown that reaches the
    // renderer calls the probe and not the table about to be put back.
    DriverTest::TearDown();
    d3d8SetRendererCalls(&previous_);
  }
  // Looks the record up from the current device on each call, so it needs an open device, and a
  // result kept across a close no longer belongs to the device in use.
  gfx8FakeRecord* record() const { return gfx8FakeRecordOf(device()); }

 private:
  d3d8RENDERERCALLS previous_{};
};

}  // namespace

// ---- Attach and mode ---------------------------------------------------------

TEST_F(ProcTest, AttachRefusesAForeignRecordAndTakesTheLastAdapterForNull) {
  // A second adapter makes the last one differ from the first. With one adapter a null attach
  // could not show which end of the list it picks.
  setup.adapters.push_back(gfx8FakeDefaultAdapter());
  ASSERT_NE(enumerate(), nullptr);
  ASSERT_EQ(d3d8SystemPtr->adapterCount, 2);
  d3d8ADAPTER foreign = *adapter;
  // The copy matches the enumerated record in everything but the procedure, so the refusal below
  // can only come from that pointer.
  foreign.drv.proc = foreignProc;
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, &foreign, 0), 0);
  EXPECT_EQ(d3d8IsAttached(), 0);

  EXPECT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, nullptr, 0), 1);
  EXPECT_EQ(d3d8SystemPtr->curAdapter, &d3d8SystemPtr->adapters[1]);
  EXPECT_EQ(d3d8SystemPtr->curCaps, &d3d8SystemPtr->adapters[1].caps);
  // The number of texture stages follows the attached adapter's limit of simultaneous textures, so
  // it must change along with the adapter and its caps.
  EXPECT_EQ(d3d8SystemPtr->stages, d3d8SystemPtr->adapters[1].maxSimultaneousTextures);
  // Attaching again is safe: the driver detaches first.
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, adapter, 0), 1);
  EXPECT_EQ(d3d8SystemPtr->curAdapter, adapter);
}

TEST_F(ProcTest, NullModeMeansTheFirst640x480Mode16BitsDeep) {
  ASSERT_NE(enumerate(), nullptr);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, adapter, 0), 1);
  // The address of a local serves as the window handle. The test needs only a distinct value that
  // it can find again in the system record.
  int window = 0;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_SETMODE, nullptr, reinterpret_cast<uintptr_t>(&window)), 1);
  ASSERT_NE(d3d8SystemPtr->curMode, nullptr);
  EXPECT_EQ(d3d8SystemPtr->curMode->mode.width, 640);
  EXPECT_EQ(d3d8SystemPtr->curMode->mode.height, 480);
  EXPECT_EQ(d3d8SystemPtr->curMode->mode.bpp, 16);
  EXPECT_EQ(d3d8SystemPtr->window, &window);
}

TEST_F(ProcTest, NullModeFailsWithoutA640x480Mode16BitsDeep) {
  // Each mode meets half of the condition: the first has the size but is 32 bits deep, the second
  // is 16 bits deep but 800x600. A search that tested only one of the two would wrongly succeed.
  setup.adapters[0].modes = {{640, 480, 60, GFX8_FMT_X8R8G8B8}, {800, 600, 60, GFX8_FMT_R5G6B5}};
  ASSERT_NE(enumerate(), nullptr);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, adapter, 0), 1);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_SETMODE, nullptr, 0), 0);
}

TEST_F(ProcTest, UnusedCommandsAnswerZero) {
  ASSERT_EQ(open(), 1);
  // The device is open, so a zero answer cannot come from a missing one, and the unchanged render
  // state count shows that these commands set no state on the way.
  const uint64_t before = device()->CallCount(GFX8_CALL_SETRENDERSTATE);
  for (int32_t command : {14, 15, 18, -1}) EXPECT_EQ(d3d8DrvProc(command, nullptr, 0), 0) << command;
  EXPECT_EQ(device()->CallCount(GFX8_CALL_SETRENDERSTATE), before);
}

TEST_F(ProcTest, NothingAnswersWithoutASystemRecord) {
  // Nothing has enumerated yet, so the global record is still null and both commands must answer
  // before they read through it.
  ASSERT_EQ(d3d8SystemPtr, nullptr);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, nullptr, 0), 0);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0), 0);
}

// ---- Device creation ----------------------------------------------------------

struct FallbackCase {
  // What the fake answers to the three creation attempts, in the order in which they are tried. An
  // attempt after a successful one is never made, so its value has no effect.
  gfx8Result hardware, mixed, software;
  // Serves twice, as the expected answer of the open command and as the expected open state
  // afterwards.
  int32_t opened;
  uint32_t processing;  // what the device was made with
  const char* line;     // the line that names it
  int32_t openError;
};

class FallbackTest : public ProcTest, public ::testing::WithParamInterface<FallbackCase> {};

// The position in createResult names the attempt: 0 hardware, 1 mixed, 2 software. Each row of the
// table sets all three, and the log line and the recorded processing flag must agree on which one
// was used.
TEST_P(FallbackTest, CreatesWithHardwareThenMixedThenSoftwareProcessing) {
  const FallbackCase& c = GetParam();
  setup.adapters[0].createResult[0] = c.hardware;
  setup.adapters[0].createResult[1] = c.mixed;
  setup.adapters[0].createResult[2] = c.software;
  // A stale value that matches no expected code, so a successful open has to write the "none" code
  // itself and cannot pass by leaving the error alone.
  rhwSetOpenError(99);
  EXPECT_EQ(open(), c.opened);
  EXPECT_EQ(rhwGetOpenError(), c.openError);
  EXPECT_EQ(d3d8IsOpen(), c.opened);
  if (c.opened) {
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(record()->createdVertexProcessing, c.processing);
    EXPECT_TRUE(logged(c.line));
    EXPECT_TRUE(logged("d3d8InitHW: Initialization complete successifully\n"));
  } else {
    // A failed open leaves no device, no system and no matrices.
    EXPECT_EQ(d3d8SystemPtr->device, nullptr);
    // The system object goes with the device after a failure, while the record behind
    // d3d8SystemPtr stays and still holds the attached adapter for another try.
    EXPECT_EQ(d3d8SystemPtr->system, nullptr);
    EXPECT_EQ(d3d8SystemPtr->world, nullptr);
    EXPECT_TRUE(logged("d3d8InitHW: FATAL ERROR / FAIL: Initialization failed\n"));
  }
}

constexpr gfx8Result OK = GFX8_OK;
// When all three attempts fail, the last result decides the error: failed, failed, out of video
// memory reports out of video memory. A plain failure has no code of its own and becomes "other".
// The row with a failing software result but a working hardware one still opens with hardware
// processing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTest,
    ::testing::Values(
        FallbackCase{OK, OK, OK, 1, GFX8_VP_HARDWARE, "d3d8InitHW: HW T&L selected...\n", RHW_OPENERR_NONE},
        FallbackCase{GFX8_ERR_NOTAVAILABLE, OK, OK, 1, GFX8_VP_MIXED, "d3d8InitHW: Mixed HW/SW T&L selected...\n",
                     RHW_OPENERR_NONE},
        FallbackCase{GFX8_ERR_NOTAVAILABLE, GFX8_ERR_INVALIDCALL, OK, 1, GFX8_VP_SOFTWARE,
                     "d3d8InitHW: SW T&L selected...\n", RHW_OPENERR_NONE},
        FallbackCase{GFX8_ERR_FAILED, GFX8_ERR_FAILED, GFX8_ERR_OUTOFVIDEOMEMORY, 0, 0, "",
                     RHW_OPENERR_OUTOFVIDEOMEMORY},
        FallbackCase{GFX8_ERR_FAILED, GFX8_ERR_FAILED, GFX8_ERR_NOTAVAILABLE, 0, 0, "", RHW_OPENERR_NOTAVAILABLE},
        FallbackCase{GFX8_ERR_FAILED, GFX8_ERR_FAILED, GFX8_ERR_INVALIDCALL, 0, 0, "", RHW_OPENERR_INVALIDCALL},
        FallbackCase{OK, OK, GFX8_ERR_FAILED, 1, GFX8_VP_HARDWARE, "d3d8InitHW: HW T&L selected...\n",
                     RHW_OPENERR_NONE},
        FallbackCase{GFX8_ERR_FAILED, GFX8_ERR_FAILED, GFX8_ERR_FAILED, 0, 0, "", RHW_OPENERR_OTHER}));

TEST_F(ProcTest, WindowIntoTheFrontBufferIsRefusedBeforeAnyPlatformObject) {
  // Seeds the error with a value that the refusal must not touch, unlike the creation failures
  // above, which overwrite it.
  rhwSetOpenError(RHW_OPENERR_NOTAVAILABLE);
  ASSERT_NE(enumerate(), nullptr);
  // The count is taken after enumeration because that makes a system through the factory too. Any
  // further call would mean that the open got past its flag check.
  const int callsAfterEnumeration = factoryCalls;
  EXPECT_EQ(open(RHW_REQ_WINDOW | RHW_REQ_FRONT), 0);
  EXPECT_EQ(factoryCalls, callsAfterEnumeration);
  EXPECT_EQ(d3d8SystemPtr->system, nullptr);
  EXPECT_EQ(rhwGetOpenError(), RHW_OPENERR_NOTAVAILABLE);  // kept
}

TEST_F(ProcTest, ANewDeviceTheObjectRendererCannotUseIsClosedNotReportedOpen) {
  // The device itself is created without trouble here. Only the step after it fails, so the open
  // has to undo work that is already done.
  RendererProbe::initHwResult = 0;
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(d3d8IsOpen(), 0);
  EXPECT_EQ(d3d8SystemPtr->device, nullptr);
  EXPECT_EQ(d3d8SystemPtr->system, nullptr);
  // The renderer's shutdown runs once even though its start failed, so termHw has to cope with a
  // renderer that was never fully set up.
  EXPECT_EQ(RendererProbe::termHwCalls, 1);
  EXPECT_EQ(rhwGetOpenError(), RHW_OPENERR_OTHER);
  // And it can be opened once the renderer copes.
  RendererProbe::initHwResult = 1;
  // The open command alone is enough: the attached adapter and the chosen mode survive the failed
  // attempt.
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0), 1);
  EXPECT_EQ(rhwGetOpenError(), RHW_OPENERR_NONE);
}

TEST_F(ProcTest, OpenInstallsTheLightSlotsOfTheFrontEnd) {
  // An empty table goes in first, so an entry found after the open can only have been put there by
  // the open.
  rendDRIVER empty{};
  rendSetDriver(&empty);
  ASSERT_EQ(open(), 1);
  rendDRIVER table{};
  rendGetDriver(&table);
  EXPECT_NE(table.setLight, nullptr);
  EXPECT_EQ(table.lightOn, d3d8LightEnableCB);
  EXPECT_EQ(table.ambient, d3d8SetAmbientCB);
  // The front end's table is shared between tests, so the driver's callbacks are taken out again
  // and do not outlive this device.
  rendSetDriver(&empty);
}

// One set of request flags and the present parameters that must come out of it.
struct PresentCase {
  uint32_t flags;
  int32_t windowed;
  uint32_t backBuffers;
  uint32_t swapEffect;
};

class PresentParamsTest : public ProcTest, public ::testing::WithParamInterface<PresentCase> {};

// The size and format are the same in each row, so differences in the parameters come from the
// flags alone. The 16 in the logged mode line is the depth of R5G6B5.
TEST_P(PresentParamsTest, RequestFlagsChooseWindowBackBuffersAndSwapEffect) {
  const PresentCase& c = GetParam();
  ASSERT_EQ(open(c.flags, 800, 600, GFX8_FMT_R5G6B5), 1);
  const gfx8PresentParams& p = d3d8SystemPtr->present;
  EXPECT_EQ(p.windowed, c.windowed);
  EXPECT_EQ(p.backBufferCount, c.backBuffers);
  EXPECT_EQ(p.swapEffect, c.swapEffect);
  EXPECT_EQ(p.backBufferWidth, 800u);
  EXPECT_EQ(p.backBufferHeight, 600u);
  EXPECT_EQ(p.backBufferFormat, uint32_t(GFX8_FMT_R5G6B5));
  EXPECT_EQ(p.enableAutoDepthStencil, 1);
  EXPECT_EQ(p.autoDepthStencilFormat, uint32_t(GFX8_FMT_D16));
  EXPECT_TRUE(logged(c.windowed ? "d3d8InitHW: Mode: 800x600x16 (0Hz) Windowed\n"
                                : "d3d8InitHW: Mode: 800x600x16 (0Hz) Full screen\n"));
  // Starts from zeros, so the size and the far depth of 1 must have come from the device. They
  // show that the viewport covers the whole back buffer.
  gfx8Viewport vp{};
  ASSERT_EQ(device()->GetViewport(&vp), GFX8_OK);
  EXPECT_EQ(vp.width, 800u);
  EXPECT_EQ(vp.height, 600u);
  EXPECT_EQ(vp.maxZ, 1.0f);
}

// In these rows the vsync flag alone turns the swap effect from flip to copy, windowed or not, and
// the triple flag raises the back buffers from one to two.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresentParamsTest,
    ::testing::Values(PresentCase{0, 0, 1, GFX8_SWAP_FLIP}, PresentCase{RHW_REQ_WINDOW, 1, 1, GFX8_SWAP_FLIP},
                      PresentCase{RHW_REQ_TRIPLE | RHW_REQ_VSYNC, 0, 2, GFX8_SWAP_COPY_VSYNC},
                      PresentCase{RHW_REQ_WINDOW | RHW_REQ_VSYNC, 1, 1, GFX8_SWAP_COPY_VSYNC}));

// The swap interval starts from the request and follows each present's
// vsync argument (the root setting VIDEO_VSync): 1 waits for the display.
TEST_F(ProcTest, PresentSetsTheSwapIntervalFromItsVsyncArgument) {
  struct Case {
    uint32_t flags;
    // The interval right after the open, before any present has had a chance to change it.
    uint32_t opened;
    // The first case goes up, repeats the same value and comes back down, so both changes and a
    // steady setting are seen. The second starts at 1 and shows that the request does not hold the
    // interval there.
    std::vector<std::pair<uint32_t, uint32_t>> presents;  // vsync, interval after it
  } cases[] = {{0, 0, {{0, 0}, {1, 1}, {1, 1}, {0, 0}}}, {RHW_REQ_VSYNC, 1, {{1, 1}, {0, 0}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(open(c.flags), 1);
    EXPECT_EQ(device()->GetSwapInterval(), c.opened);
    for (const auto& [vsync, interval] : c.presents) {
      EXPECT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, vsync), 1);
      EXPECT_EQ(device()->GetSwapInterval(), interval);
    }
    EXPECT_EQ(device()->SetSwapInterval(2), GFX8_ERR_INVALIDCALL) << "only 0 and 1";
    // Each case needs a device made from its own flags, so the old one is closed before the next
    // open.
    d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0);
  }
}

TEST_F(ProcTest, OpenKeepsTheAcceptedTextureFormatsInListOrder) {
  // The adapter's order is deliberately not what is tested. The expected result is built by
  // walking the driver's own list and picking these two, so the driver's preference decides the
  // order.
  setup.adapters[0].textureFormats = {GFX8_FMT_R5G6B5, GFX8_FMT_A8R8G8B8};
  ASSERT_EQ(open(), 1);
  std::vector<uint32_t> expected;
  // The list has no count. It ends at the entry whose format is 0xFFFFFFFF, and a new format has
  // to go in before that entry.
  for (const d3d8TEXFORMAT* f = d3d8TexFormatList; f->format != 0xFFFFFFFFu; ++f)
    if (f->format == GFX8_FMT_R5G6B5 || f->format == GFX8_FMT_A8R8G8B8) expected.push_back(f->format);
  ASSERT_EQ(d3d8SystemPtr->texFormatCount, int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d3d8SystemPtr->texFormats[i].format, expected[i]);
}

TEST_F(ProcTest, OpenTwiceKeepsTheDeviceAndCloseReleasesEverything) {
  ASSERT_EQ(open(), 1);
  gfx8Device* first = device();
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0), 1);
  // The same pointer proves that the second open left the device alone. A new device would have
  // cost everything created on the first.
  EXPECT_EQ(device(), first);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0), 1);
  EXPECT_EQ(d3d8SystemPtr->device, nullptr);
  EXPECT_EQ(d3d8SystemPtr->system, nullptr);
  // The matrices go together with the device, but the system record itself stays after a close,
  // which is why it can still be read here.
  EXPECT_EQ(d3d8SystemPtr->projection, nullptr);
  EXPECT_TRUE(logged("d3d8TermHW: Terminated successfully\n"));
}

// ---- Frames -------------------------------------------------------------------

TEST_F(ProcTest, FrameCommandsReachTheDevice) {
  ASSERT_EQ(open(), 1);
  // Drops the calls counted while opening, so the exact numbers below belong to the four commands
  // alone.
  device()->ResetCounters();
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_BEGINFRAME, nullptr, 0), 1);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_ENDFRAME, nullptr, 0), 1);
  // An argument with a bit set above the low word is still accepted and still makes exactly one
  // present.
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, 0x00010001), 1);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, 0), 1);
  EXPECT_EQ(device()->CallCount(GFX8_CALL_BEGINSCENE), 1u);
  EXPECT_EQ(device()->CallCount(GFX8_CALL_ENDSCENE), 1u);
  EXPECT_EQ(device()->CallCount(GFX8_CALL_PRESENT), 2u);
  // Touching the back buffer for a pending frame is no leak.
  for (const std::string& l : log) EXPECT_EQ(l.find("D3D8_CHECK_RELEASE"), std::string::npos) << l;
  // A second begin without an end is the device's error, reported as 0.
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_BEGINFRAME, nullptr, 0), 1);
  // The scene begun on the line before is still open. The command hands the device's refusal back
  // to the caller instead of hiding it.
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_BEGINFRAME, nullptr, 0), 0);
}

TEST_F(ProcTest, ClearWithoutTheColourFlagClearsOnlyDepth) {
  ASSERT_EQ(open(), 1);
  // A reference into the fake's back buffer, not a copy, so each later clear shows through it. A
  // pixel lies at y * 640 + x.
  std::vector<uint32_t>& frame = record()->frame;
  // The first member chooses between the whole frame (0) and the rectangle that follows (1), which
  // is why the zero rectangle here still clears everything. The member before the colour is the
  // colour flag.
  rhwCLEAR whole{0, 1, 0, 0, 0, 0, 1, 0xFF102030u};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &whole, 0), 1);
  EXPECT_EQ(frame[0], 0xFF102030u);
  rhwCLEAR depthOnly{1, 1, 10, 10, 20, 20, 0, 0xFFFFFFFFu};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &depthOnly, 0), 1);
  // The pixel at 15, 15 lies inside the cleared rectangle and would be white if the colour had
  // been written in spite of the zero flag.
  EXPECT_EQ(frame[15 * 640 + 15], 0xFF102030u);
  rhwCLEAR rect{1, 1, 10, 10, 20, 20, 1, 0xFFABCDEFu};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &rect, 0), 1);
  // A rectangle from 10 to 20 covers pixels 10 to 19 both ways. The checks take its first and last
  // pixel, then one just past the corner and one in the row above.
  EXPECT_EQ(frame[10 * 640 + 10], 0xFFABCDEFu);
  EXPECT_EQ(frame[19 * 640 + 19], 0xFFABCDEFu);
  EXPECT_EQ(frame[20 * 640 + 20], 0xFF102030u);  // right and bottom lie outside
  EXPECT_EQ(frame[9 * 640 + 10], 0xFF102030u);
  EXPECT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, nullptr, 0), 0);
}

// ---- Screen grab --------------------------------------------------------------

TEST_F(ProcTest, GrabOfTheBackBufferGivesTheWholeFrameTopDown) {
  ASSERT_EQ(open(), 1);
  rhwCLEAR black{0, 1, 0, 0, 0, 0, 1, 0xFF000000u};
  // Two marks in opposite corners tell a correct picture from one that is upside down or mirrored.
  rhwCLEAR corner{1, 1, 0, 0, 2, 1, 1, 0xFF112233u};          // two pixels of the top row
  rhwCLEAR bottom{1, 1, 637, 479, 640, 480, 1, 0xFF445566u};  // three at the bottom right
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &black, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &corner, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &bottom, 0), 1);
  GrabbedPicture out;
  // The rectangle is left at zero on purpose: this command takes the whole buffer and writes the
  // edges it used back into the request.
  rhwGRAB grab{0, 0, &out.picture, 0, 0, 0, 0};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GRAB, &grab, 0), 1);
  // Edges of a grab are inclusive, so 0 to 639 makes 640 pixels. Clear rectangles leave their
  // right and bottom edge out, and the two must not be mixed up.
  EXPECT_EQ(grab.right, 639);
  EXPECT_EQ(grab.bottom, 479);
  const pxaHEADER& h = out.picture.header;
  EXPECT_EQ(h.width, 640u);
  EXPECT_EQ(h.height, 480u);
  EXPECT_EQ(h.bytesPerPixel, 4u);
  EXPECT_EQ(h.mipCount, 1u);
  EXPECT_EQ(pxaHeaderCheckFormat(&h), PXA_FMT_ARGB8888);
  EXPECT_EQ(out.pixel(0, 0), 0xFF112233u);
  EXPECT_EQ(out.pixel(1, 0), 0xFF112233u);
  EXPECT_EQ(out.pixel(2, 0), 0xFF000000u);
  EXPECT_EQ(out.pixel(0, 1), 0xFF000000u);
  EXPECT_EQ(out.pixel(639, 479), 0xFF445566u);
  EXPECT_EQ(out.pixel(636, 479), 0xFF000000u);
  // The grab has to give back its reference to the back buffer, and a count left over would show
  // up as a release message in the log.
  for (const std::string& l : log) EXPECT_EQ(l.find("D3D8_CHECK_RELEASE"), std::string::npos) << l;
}

TEST_F(ProcTest, GrabOfARectangleOfTheFrontBufferAfterPresent) {
  ASSERT_EQ(open(), 1);
  rhwCLEAR grey{0, 1, 0, 0, 0, 0, 1, 0xFF808080u};
  rhwCLEAR spot{1, 1, 100, 50, 101, 51, 1, 0xFF00FF00u};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &grey, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &spot, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, 0), 1);
  // Without this the two buffers could hold the same picture, and a grab from the wrong one would
  // go unnoticed. Any white pixel below would betray it.
  rhwCLEAR after{0, 1, 0, 0, 0, 0, 1, 0xFFFFFFFFu};  // the back buffer moves on
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &after, 0), 1);
  GrabbedPicture out;
  // The leading 1 asks for the front buffer. With inclusive edges, 99 to 102 gives 4 columns and
  // 49 to 51 gives 3 rows, so the green pixel at 100, 50 lands at 1, 1 of the picture.
  rhwGRAB grab{1, 0, &out.picture, 99, 49, 102, 51};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GRABRECT, &grab, 0), 1);
  EXPECT_EQ(out.picture.header.width, 4u);
  EXPECT_EQ(out.picture.header.height, 3u);
  EXPECT_EQ(out.pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(out.pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(out.pixel(2, 1), 0xFF808080u);
}

TEST_F(ProcTest, GrabRefusesARectangleOffTheWorkSurface) {
  ASSERT_EQ(open(), 1);
  GrabbedPicture out;
  // Four different reasons to refuse: a negative left edge, a right edge of 5 before the left edge
  // of 10, a right edge beyond the surface, and no picture to write to.
  for (rhwGRAB grab : {rhwGRAB{0, 0, &out.picture, -1, 0, 10, 10}, rhwGRAB{0, 0, &out.picture, 10, 10, 5, 20},
                       rhwGRAB{0, 0, &out.picture, 0, 0, 1024, 10}, rhwGRAB{0, 0, nullptr, 0, 0, 1, 1}})
    EXPECT_EQ(d3d8DrvProc(RHW_CMD_GRABRECT, &grab, 0), 0);
  // The refusal comes before any pixel memory is attached to the picture, so the caller has
  // nothing to free.
  EXPECT_EQ(out.picture.levels[0], nullptr);
}

// ---- Depth range, W-buffer, gamma -------------------------------------------------

TEST_F(ProcTest, DepthRangeKeepsItsValuesAndTheWBufferNeedsTheCap) {
  setup.adapters[0].caps.rasterCaps &= ~GFX8_RASTER_WBUFFER;
  ASSERT_EQ(open(), 1);
  // W-buffer wish, near plane and far plane. The wish is set although the cap is missing, to show
  // that the cap has the last word while the range is still stored.
  rhwDEPTH depth{1, 2.0f, 1000.0f};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_DEPTHRANGE, &depth, 0), 1);
  const d3d8DEPTHRANGE* d = d3d8GetDepthRange();
  EXPECT_EQ(d->nearZ, 2.0f);
  EXPECT_EQ(d->farZ, 1000.0f);
  EXPECT_FLOAT_EQ(d->invNear, 0.5f);
  EXPECT_FLOAT_EQ(d->invFar, 0.001f);
  // Scale is about 2.0038 and offset about 1.0019. With them, offset - scale / z comes to about 0
  // at the near plane 2 and to 0.9999 at the far plane 1000, so depth stays just under 1.
  EXPECT_FLOAT_EQ(d->scale, 0.9999f / (0.5f - 0.001f));
  EXPECT_FLOAT_EQ(d->offset, 2.0f / 998.0f + 0.9999f);
  EXPECT_EQ(renderState(GFX8_RS_ZENABLE), uint32_t(GFX8_ZB_TRUE));  // no W-buffer cap: nothing
  // The cap is switched on under an open device, which works because each range command reads the
  // current caps afresh.
  d3d8SystemPtr->curCaps->rasterCaps |= GFX8_RASTER_WBUFFER;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_DEPTHRANGE, &depth, 0), 1);
  EXPECT_EQ(renderState(GFX8_RS_ZENABLE), uint32_t(GFX8_ZB_USEW));
  depth.wbuffer = 0;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_DEPTHRANGE, &depth, 0), 1);
  EXPECT_EQ(renderState(GFX8_RS_ZENABLE), uint32_t(GFX8_ZB_TRUE));
}

TEST_F(ProcTest, GammaOneIsTheIdentityRampAndEachRequestSetsIt) {
  ASSERT_EQ(open(), 1);
  device()->ResetCounters();
  float gamma = 1.0f;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &gamma, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &gamma, 0), 1);
  // The second request carries the same value and must still reach the device; repeated values are
  // not filtered out.
  EXPECT_EQ(device()->CallCount(GFX8_CALL_SETGAMMARAMP), 2u);
  gfx8GammaRamp ramp{};
  ASSERT_EQ(device()->GetGammaRamp(&ramp), GFX8_OK);
  for (int i = 0; i < 256; ++i) {
    // Ramp entries are 16 bits wide with the 8-bit level in the high byte, so 255 becomes 0xFF00
    // and not 0xFFFF.
    ASSERT_EQ(ramp.red[i], uint16_t(i << 8)) << i;
    ASSERT_EQ(ramp.green[i], uint16_t(i << 8)) << i;
    ASSERT_EQ(ramp.blue[i], uint16_t(i << 8)) << i;
  }
}

TEST_F(ProcTest, GammaBelowAHundredthIsAHundredth) {
  ASSERT_EQ(open(), 1);
  float tiny = 0.005f, hundredth = 0.01f;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &tiny, 0), 1);
  // Copied by value, because the pointer leads to the driver's own ramp, which the next requests
  // overwrite.
  gfx8GammaRamp fromTiny = *d3d8GetGammaRamp();
  // A different gamma in between makes sure that the last request really rebuilds the ramp and the
  // comparison does not see leftovers.
  float other = 2.0f;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &other, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &hundredth, 0), 1);
  EXPECT_EQ(std::memcmp(&fromTiny, d3d8GetGammaRamp(), sizeof fromTiny), 0);
  EXPECT_EQ(fromTiny.red[128], 0);  // (128/255)^100 x 255 is far below 1
  // The exponent is 1 / 0.01 = 100, and (254/255)^100 x 255 is about 172.1, which is cut to 172
  // and not rounded.
  EXPECT_EQ(fromTiny.red[254], 172 << 8);
  EXPECT_EQ(fromTiny.red[255], 255 << 8);
}

TEST_F(ProcTest, GammaRampShowsOnThePresentedFrame) {
  ASSERT_EQ(open(), 1);
  rhwCLEAR grey{0, 1, 0, 0, 0, 0, 1, 0xFF804000u};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &grey, 0), 1);
  float gamma = 2.0f;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &gamma, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, 0), 1);
  std::vector<uint32_t> shown;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(device()->ReadDisplayedFrame(&shown, &w, &h), GFX8_OK);
  // Repeats the ramp's formula for gamma 2, an exponent of one half. 0x80 gives about 180.7, cut
  // to 180, and 0x40 gives 127. Blue is 0 in the cleared colour and stays 0, so the expected value
  // leaves it out.
  auto level = [](uint32_t v) { return uint32_t(std::floor(255.0 * std::pow(v * 0.003921569, 0.5))); };
  EXPECT_EQ(shown[0], 0xFF000000u | (level(0x80) << 16) | (level(0x40) << 8));
  EXPECT_EQ(level(0x80), 180u);
}

// ---- Lights -------------------------------------------------------------------

TEST_F(ProcTest, SetLightConvertsTypeAndColoursAndKeepsAlpha) {
  ASSERT_EQ(open(RHW_REQ_WINDOW | RHW_OPT_HWLIGHTS), 1);
  rendLIGHT spot{};
  // Front-end types are small numbers that the callback translates: 1 comes out as a spot light
  // here and 2 as a directional light further down.
  spot.type = 1;
  spot.diffuse = 0x00FF8000u;
  spot.specular = 0x000000FFu;
  spot.ambient = 0xFF336699u;
  spot.position = {1.0f, 2.0f, 3.0f};
  spot.direction = {0.0f, -1.0f, 0.0f};
  spot.range = 50.0f;
  spot.falloff = 1.5f;
  spot.attenuation[0] = 1.0f;
  spot.attenuation[1] = 0.25f;
  spot.attenuation[2] = 0.125f;
  spot.inner = 0.5f;
  spot.outer = 1.0f;
  EXPECT_EQ(d3d8SetLightCB(3, &spot), GFX8_OK);
  gfx8Light l{};
  ASSERT_EQ(device()->GetLight(3, &l), GFX8_OK);
  EXPECT_EQ(l.type, uint32_t(GFX8_LIGHT_SPOT));
  EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);
  // Each 8-bit channel is multiplied by 0.003921569, about 1/255, so 0x80 becomes about 0.502 and
  // 0xFF becomes 1.
  EXPECT_FLOAT_EQ(l.diffuse.g, 128 * 0.003921569f);
  EXPECT_FLOAT_EQ(l.diffuse.b, 0.0f);
  EXPECT_FLOAT_EQ(l.specular.b, 1.0f);
  EXPECT_FLOAT_EQ(l.ambient.r, 0x33 * 0.003921569f);
  EXPECT_EQ(l.diffuse.a, 0.0f);  // alpha is left as it was
  EXPECT_EQ(l.position.z, 3.0f);
  EXPECT_EQ(l.direction.y, -1.0f);
  EXPECT_EQ(l.range, 50.0f);
  EXPECT_EQ(l.attenuation2, 0.125f);
  EXPECT_EQ(l.theta, 0.5f);
  EXPECT_EQ(l.phi, 1.0f);
  spot.type = 2;
  EXPECT_EQ(d3d8SetLightCB(3, &spot), GFX8_OK);
  ASSERT_EQ(device()->GetLight(3, &l), GFX8_OK);
  EXPECT_EQ(l.type, uint32_t(GFX8_LIGHT_DIRECTIONAL));
  // Slots count from 0, so the index equal to D3D8_LIGHTS is the first one past the end and must
  // be refused.
  EXPECT_NE(d3d8SetLightCB(D3D8_LIGHTS, &spot), GFX8_OK);
}

TEST_F(ProcTest, LightSwitchesNeedHardwareLights) {
  ASSERT_EQ(open(), 1);
  // Lighting is switched on by hand first, so the 0 read afterwards shows that the callback turned
  // it off and did not merely leave it alone.
  d3d8SetRenderState(GFX8_RS_LIGHTING, 1);
  d3d8LightEnableCB(3, 1);
  EXPECT_EQ(renderState(GFX8_RS_LIGHTING), 0u);
  int32_t on = -1;
  ASSERT_EQ(device()->GetLightEnable(3, &on), GFX8_OK);
  EXPECT_EQ(on, 0);
  // The driver keeps its own light records beside the device's state, and the two must agree on
  // whether a light is on.
  EXPECT_EQ(d3d8GetLight(3)->enabled, 0);

  // The option is read from the current mode at each call, so setting the bit takes effect without
  // opening again.
  d3d8SystemPtr->curMode->mode.curFlags |= RHW_OPT_HWLIGHTS;
  // Index -1 stands for lighting as a whole and not for a slot. Single lights are switched by
  // their own index after it.
  d3d8LightEnableCB(-1, 1);
  EXPECT_EQ(renderState(GFX8_RS_LIGHTING), 1u);
  d3d8LightEnableCB(3, 1);
  ASSERT_EQ(device()->GetLightEnable(3, &on), GFX8_OK);
  EXPECT_NE(on, 0);
  EXPECT_EQ(d3d8GetLight(3)->enabled, 1);
  d3d8SetAmbientCB(0xFF202020u);
  EXPECT_EQ(renderState(GFX8_RS_AMBIENT), 0xFF202020u);
}

// ---- Checks -------------------------------------------------------------------

TEST_F(ProcTest, ResultCheckLogsFileLineAndTheResultsText) {
  EXPECT_EQ(d3d8CheckResult(GFX8_OK, "here.cpp", 12), GFX8_OK);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(d3d8CheckResult(GFX8_ERR_INVALIDCALL, "here.cpp", 12), GFX8_ERR_INVALIDCALL);
  // A failure logs twice: first the place, in the file(line) form, then the text of the result on
  // its own line.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "here.cpp(12) : \n");
  EXPECT_EQ(log[1], std::string(gfx8ResultText(GFX8_ERR_INVALIDCALL)) + "\n");
}

TEST_F(ProcTest, ReleaseCheckReportsReferencesLeftAndClearsThePointer) {
  ASSERT_EQ(open(), 1);
  gfx8Texture* texture = nullptr;
  ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &texture), GFX8_OK);
  // The texture starts with one reference and now has two, so the first release leaves one behind,
  // which is the case the check reports.
  texture->AddRef();
  // The macro sets its argument to null, so a second pointer is needed to reach the texture for
  // its last release.
  gfx8Texture* held = texture;
  log.clear();
  D3D8_RELEASE(texture);
  EXPECT_EQ(texture, nullptr);
  ASSERT_EQ(log.size(), 1u);
  // Only the beginning is compared, since the address that follows differs from run to run.
  EXPECT_EQ(log[0].rfind("D3D8_CHECK_RELEASE: problem found at address ", 0), 0u);
  EXPECT_NE(log[0].find("refCount = 1, "), std::string::npos);
  D3D8_RELEASE(held);
  EXPECT_EQ(log.size(), 1u);
  D3D8_RELEASE(held);  // null: nothing
}

// ---- Through the render hardware manager -------------------------------------------

TEST_F(DriverTest, TheManagerOpensDrawsAFrameAndClosesThroughTheProcedure) {
  // This test uses DriverTest directly, so the probe is not installed and the manager works with
  // the object renderer's usual calls. The shutdown at the end mirrors the start in reverse.
  ASSERT_EQ(txmInit(nullptr, 16), 1);
  rhwRegisterDriverSource(d3d8GetDriverSource());
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(nullptr), 1);
  rhwMODE* mode = rhwFindMode(nullptr, 640, 480, 32);
  ASSERT_NE(mode, nullptr);
  int window = 0;
  ASSERT_EQ(rhwRequestMode(mode, &window, RHW_REQ_WINDOW), 1);
  ASSERT_EQ(rhwInitHW(), 1);
  ASSERT_NE(device(), nullptr);

  // Options reach the hooks: depth writes off, then multi-texturing on.
  ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 1), 1);
  // Switched on and then off, so the zero read next comes from a real change and not from a flag
  // that was never set.
  ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_DEPTHWRITE, 0), 1);
  EXPECT_EQ(renderState(GFX8_RS_ZWRITEENABLE), 0u);
  ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_MULTISTAGE, 1), 1);
  EXPECT_EQ(d3d8SystemPtr->multiTexture, 1);

  EXPECT_EQ(rhwBeginScene(), 1);
  EXPECT_EQ(rhwClearBackBuffer(1, 1, 0xFF336699u), 1);
  EXPECT_EQ(rhwEndScene(), 1);
  EXPECT_EQ(rhwSwapBuffers(0, 1), 1);
  // The check reads the presented picture and not the back buffer, so it passes only if the clear
  // and the swap both reached the device.
  EXPECT_EQ(gfx8FakeRecordOf(device())->presented[0], 0xFF336699u);

  rhwTermHW();
  // Two stages of shutdown: this one closes the device but keeps the system record, and the record
  // itself goes only with rhwTerm.
  EXPECT_EQ(d3d8SystemPtr->device, nullptr);
  rhwTerm();
  EXPECT_EQ(d3d8SystemPtr, nullptr);
  rhwRegisterDriverSource(nullptr);
  txmTerm();
}
