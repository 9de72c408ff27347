/*
 * Drives the rhw manager through its public calls and checks both the returned values and what
 * reached the recording driver. A test scripts displays and drivers first, because rhwInit reads
 * them, and then goes through rhwInit, rhwSelectDriver, rhwRequestMode and rhwInitHW as far as it
 * needs. Recorded commands, hooks and texture codes are mostly compared as whole lists, so an
 * extra call or a changed order fails as well as a missing one. For that reason the lists are
 * cleared right before the step under test. The manager's state outlives a single case, so loops
 * over cases call rhwTerm before they rebuild the drivers.
 */
#include "engine/rhw/tests/rhw_fixture.h"

#include <cstring>
#include <vector>

namespace rhwtest {
namespace {

// ---- Drivers and monitors ----------------------------------------------------

TEST_F(Manager, WithoutDriversInitFailsAndSaysSo) {
  // The first attempt fails on an empty driver list; the second has a driver to offer but an
  // enumeration that answers 0.
  EXPECT_EQ(rhwInit(), 0);
  EXPECT_TRUE(logged("rhwInit(): Can't find any hardware accelerators\n"));
  addStandardDriver();
  rec.enumAnswer = 0;  // the source itself fails
  EXPECT_EQ(rhwInit(), 0);
  // A null out pointer asks for the count alone, which stays 0 after a failed init.
  EXPECT_EQ(rhwGetDrivers(nullptr), 0);
}

TEST_F(Manager, HeadlessThereIsOne640x480x32PrimaryMonitor) {
  addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  rhwMONITOR* monitors = nullptr;
  // Neither -5 can be a valid index, so the checks below also prove that both outputs were
  // written.
  int32_t primary = -5, def = -5;
  ASSERT_EQ(rhwGetMonitors(&monitors, &primary, &def), 1);
  EXPECT_EQ(primary, 0);
  // With a single monitor the primary is also the default; with more, the default is a non-primary
  // one.
  EXPECT_EQ(def, 0);
  EXPECT_EQ(monitors[0].handle, winDisplayHandle(0));
  EXPECT_EQ(monitors[0].info.size, RHW_MONINFO_SIZE);
  EXPECT_EQ(monitors[0].info.flags, RHW_MONINFO_PRIMARY);
  EXPECT_EQ(monitors[0].info.monitor.right, 640);
  EXPECT_EQ(monitors[0].info.monitor.bottom, 480);
  EXPECT_EQ(monitors[0].bpp, 32);
  rhwDRIVER** drivers = nullptr;
  ASSERT_EQ(rhwGetDrivers(&drivers), 1);
  // Init copies the monitor's index, depth and rectangle into the driver record, matched by the
  // handle that addDriver stored.
  EXPECT_EQ(drivers[0]->monitorIndex, 0);
  EXPECT_EQ(drivers[0]->monitorBpp, 32);
  EXPECT_EQ(drivers[0]->monitorRect.right, 640);
}

TEST_F(Manager, AnEleventhMonitorIsIgnored) {
  std::vector<winDISPLAY> list;
  // The displays stand side by side from 0 to 6400 pixels. Init still succeeds with one too many,
  // and the count stops at RHW_MAX_MONITORS.
  for (int i = 0; i < 11; ++i) list.push_back(display(i * 640, 640, 480, 32, i == 0, "screen"));
  winSetDisplays(list.data(), int32_t(list.size()));
  addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  EXPECT_EQ(rhwGetMonitors(nullptr, nullptr, nullptr), RHW_MAX_MONITORS);
}

TEST_F(Manager, AMonitorWithOnlyTheShortRecordIsNamedByItsPosition) {
  // The empty name is what makes the second display answer with the short record. Its made-up name
  // counts from one, so index 1 becomes "Monitor #2".
  std::vector<winDISPLAY> list = {display(0, 640, 480, 32, true, "first"), display(640, 800, 600, 16, false, "")};
  winSetDisplays(list.data(), 2);
  addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  rhwMONITOR* monitors = nullptr;
  ASSERT_EQ(rhwGetMonitors(&monitors, nullptr, nullptr), 2);
  EXPECT_EQ(monitors[0].info.size, RHW_MONINFO_SIZE);
  EXPECT_STREQ(monitors[0].info.device, "first");
  EXPECT_EQ(monitors[1].info.size, RHW_MONINFO_SHORT_SIZE);
  EXPECT_STREQ(monitors[1].info.device, "Monitor #2");
}

// Which monitor is primary and which the default, and the depths they get.
TEST_F(Manager, PrimaryDefaultAndDepthsFollowWhatEachMonitorAnswers) {
  // Without a flagged primary, index 0 takes that role, which leaves 1 as the default. A display
  // of depth 0 takes the depth the others share: 32 beside 32 gives 32, but beside 32 and 16 it
  // stays 0. In that mixed case the expected default is 1, not the last display, whose depth is
  // still unknown.
  struct Case {
    const char* what;
    std::vector<winDISPLAY> displays;
    int32_t primary, def;
    std::vector<int32_t> bpp;
  } cases[] = {
      {"no primary",
       {display(0, 640, 480, 32, false, "a"), display(640, 640, 480, 32, false, "b")},
       0,
       1,
       {32, 32}},
      {"primary second",
       {display(0, 640, 480, 16, false, "a"), display(640, 640, 480, 32, true, "b")},
       1,
       0,
       {16, 32}},
      {"unknown depth, one format",
       {display(0, 640, 480, 32, true, "a"), display(640, 640, 480, 0, false, "")},
       0,
       1,
       {32, 32}},
      {"unknown depth, mixed formats",
       {display(0, 640, 480, 32, true, "a"), display(640, 640, 480, 16, false, "b"),
        display(1280, 640, 480, 0, false, "")},
       0,
       1,
       {32, 16, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The manager holds pointers to the records in rec.drivers, so it must let go of them before
    // the deque is cleared. The new displays take effect with the next rhwInit.
    rhwTerm();
    rec.drivers.clear();
    winSetDisplays(c.displays.data(), int32_t(c.displays.size()));
    addStandardDriver();
    ASSERT_EQ(rhwInit(), 1);
    rhwMONITOR* monitors = nullptr;
    int32_t primary = -5, def = -5;
    ASSERT_EQ(rhwGetMonitors(&monitors, &primary, &def), int32_t(c.displays.size()));
    EXPECT_EQ(primary, c.primary);
    EXPECT_EQ(def, c.def);
    for (size_t i = 0; i < c.bpp.size(); ++i) EXPECT_EQ(monitors[i].bpp, c.bpp[i]) << i;
  }
}

// A window must fit the display's usable area (the desktop less its panels:
// 40 pixels of height here); 24 bits count as 32 on either side.
TEST_F(Manager, WindowModesFitTheUsableAreaAndTwentyFourBitsCountAsThirtyTwo) {
  std::vector<winDISPLAY> desk = {display(0, 800, 600, 24, true, "desk")};
  winSetDisplays(desk.data(), 1);
  // The usable area is 800x560. 640x480x32 fits, 800x600 is too tall, 800x560x24 fits exactly and
  // its 24 bits match the desktop's, and the last mode has the right size but the wrong depth.
  FakeDriver& d = addDriver(
      "usable area", kAllCaps,
      {{640, 480, 0, 32, 60, 0}, {800, 600, 0, 32, 60, 0}, {800, 560, 0, 24, 60, 0}, {640, 480, 0, 16, 60, 0}});
  ASSERT_EQ(rhwInit(), 1);
  std::vector<uint32_t> bits;
  // The mask keeps other capability bits out of the comparison.
  for (const rhwMODE& m : d.modes) bits.push_back(m.caps & RHW_MODE_WINDOW);
  EXPECT_EQ(bits, (std::vector<uint32_t>{RHW_MODE_WINDOW, 0, RHW_MODE_WINDOW, 0}));
  EXPECT_EQ(rhwFindWindowMode(&d.drv, 800, 600), nullptr) << "taller than the usable 560 pixels";
}

TEST_F(Manager, DriversFindTheirMonitorByHandleOrTakeTheDefault) {
  std::vector<winDISPLAY> list = {display(0, 640, 480, 32, true, "a"), display(640, 800, 600, 16, false, "b")};
  winSetDisplays(list.data(), 2);
  FakeDriver& second = addStandardDriver("second");
  // The handle is changed before rhwInit, since that is when drivers are matched to monitors.
  // Adding more drivers afterwards does not invalidate this reference, because the deque leaves
  // its elements in place.
  second.drv.monitor = winDisplayHandle(1);
  FakeDriver& lost = addStandardDriver("lost");
  // A handle that belongs to neither display, which forces the fallback.
  lost.drv.monitor = reinterpret_cast<void*>(uintptr_t(77));
  FakeDriver& first = addStandardDriver("first");
  first.drv.monitor = winDisplayHandle(0);
  ASSERT_EQ(rhwInit(), 1);
  EXPECT_EQ(second.drv.monitorIndex, 1);
  EXPECT_EQ(second.drv.monitorBpp, 16);
  EXPECT_EQ(second.drv.monitorRect.left, 640);
  EXPECT_EQ(lost.drv.monitorIndex, 1);  // the default: the last non-primary monitor
  // The fallback also rewrites the stored handle, so the record agrees with its new index.
  EXPECT_EQ(lost.drv.monitor, winDisplayHandle(1));
  EXPECT_EQ(first.drv.monitorIndex, 0);
}

TEST_F(Manager, WindowModesAreThoseOfTheMonitorsDepthOnDriversThatCanRenderInAWindow) {
  // A desktop that holds every size of the drivers in a window.
  std::vector<winDISPLAY> desk = {display(0, 1024, 768, 32, true, "desk")};
  winSetDisplays(desk.data(), 1);
  FakeDriver& windowed = addStandardDriver("windowed");
  // This driver offers the same sizes and depths, so the missing capability alone must keep its
  // modes out of a window.
  FakeDriver& full = addStandardDriver("full screen only", kAllCaps & ~RHW_CAPS_WINDOW);
  full.modes[0].caps |= RHW_MODE_WINDOW;  // stale bits are cleared
  ASSERT_EQ(rhwInit(), 1);
  std::vector<uint32_t> bits;
  for (const rhwMODE& m : windowed.modes) bits.push_back(m.caps & RHW_MODE_WINDOW);
  // The middle mode is 16 bits on a 32-bit desktop and so gets no window bit.
  EXPECT_EQ(bits, (std::vector<uint32_t>{RHW_MODE_WINDOW, 0, RHW_MODE_WINDOW}));
  for (const rhwMODE& m : full.modes) EXPECT_EQ(m.caps & RHW_MODE_WINDOW, 0u);
  EXPECT_EQ(rhwFindWindowMode(&windowed.drv, 800, 600), &windowed.modes[2]);
  EXPECT_EQ(rhwFindWindowMode(&full.drv, 640, 480), nullptr);
  EXPECT_EQ(rhwFindMode(&windowed.drv, 640, 480, 16), &windowed.modes[1]);
  // Depth must match exactly here: 24 does not find the 32-bit mode, although the two count as
  // equal when window modes are worked out.
  EXPECT_EQ(rhwFindMode(&windowed.drv, 640, 480, 24), nullptr);
  EXPECT_EQ(rhwFindMode(nullptr, 640, 480, 16), nullptr);  // no current driver
}

TEST_F(Manager, FindingDriversIsExactAndSelectingSendsAttach) {
  FakeDriver& a = addStandardDriver("Alpha");
  FakeDriver& b = addStandardDriver("Beta");
  ASSERT_EQ(rhwInit(), 1);
  EXPECT_EQ(rhwFindDriver("Alpha"), &a.drv);
  // The lookup is case-sensitive, and a null name finds nothing rather than the current driver.
  EXPECT_EQ(rhwFindDriver("alpha"), nullptr);
  EXPECT_EQ(rhwFindDriver(nullptr), nullptr);

  EXPECT_EQ(rhwSelectDriver(&a.drv), 1);
  EXPECT_EQ(rhwGetCurDriver(), &a.drv);
  ASSERT_EQ(rec.commands.size(), 1u);
  EXPECT_EQ(rec.commands[0].command, RHW_CMD_ATTACH);
  EXPECT_EQ(rec.commands[0].data, &a.drv);

  // This record was never listed by the driver source. Selecting it must fail and leave the
  // current driver as it was.
  FakeDriver stranger;
  std::strcpy(stranger.drv.name, "Gamma");
  EXPECT_EQ(rhwSelectDriver(&stranger.drv), 0);
  EXPECT_EQ(rhwGetCurDriver(), &a.drv);

  rec.commands.clear();
  // An answer other than 0 or 1 shows that the driver's own result is handed back unchanged.
  rec.answer[RHW_CMD_ATTACH] = 7;
  EXPECT_EQ(rhwSelectDriver(nullptr), 7);  // the last driver, attached with null
  EXPECT_EQ(rhwGetCurDriver(), &b.drv);
  ASSERT_EQ(rec.commands.size(), 1u);
  EXPECT_EQ(rec.commands[0].data, nullptr);
}

TEST_F(Manager, TermFreesModeListsAndHandsTheRecordsBack) {
  FakeDriver& a = addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(&a.drv), 1);
  // Drops the attach command, so the list below holds what rhwTerm sends. The hardware was never
  // opened, hence no RHW_CMD_CLOSE.
  rec.commands.clear();
  rhwTerm();
  EXPECT_EQ(commandCodes(), (std::vector<int32_t>{RHW_CMD_FREEMODES}));
  // The record can still be read because rec.drivers owns it; what ended is the manager's hold on
  // it and its mode array.
  EXPECT_EQ(a.drv.modes, nullptr);
  EXPECT_EQ(rec.freed, 1);
  EXPECT_EQ(rhwGetCurDriver(), nullptr);
  EXPECT_EQ(rhwGetDrivers(nullptr), 0);
}

// ---- Mode requests -------------------------------------------------------------

TEST_F(Manager, ModeRequestsDropWhatTheModeCannotDo) {
  // A desktop that holds every size of the driver in a window.
  std::vector<winDISPLAY> desk = {display(0, 1024, 768, 32, true, "desk")};
  winSetDisplays(desk.data(), 1);
  FakeDriver& a = addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  int window = 0;
  EXPECT_EQ(rhwRequestMode(&a.modes[0], &window, RHW_REQ_WINDOW), 0);  // no current driver
  ASSERT_EQ(rhwSelectDriver(&a.drv), 1);
  // mode is an index into a.modes and stored is the expected curFlags after an accepted request. A
  // flag the mode cannot honour is dropped and the request still succeeds: asking for a window
  // with mode 1 gives result 1 and stored 0. A value above 0x800 is refused outright.
  struct Case {
    int mode;
    uint32_t flags;
    int result;
    uint32_t stored;
  } cases[] = {
      {0, 0x801, 0, 0},                                              // too large
      {0, RHW_REQ_WINDOW | RHW_REQ_TRIPLE | RHW_REQ_VSYNC, 1, 0xD},  // window mode, two back buffers
      {1, RHW_REQ_WINDOW, 1, 0},                                     // 16 bits on a 32-bit desktop
      {2, RHW_REQ_WINDOW | RHW_REQ_TRIPLE, 1, RHW_REQ_WINDOW},       // no two back buffers
      {0, 0x800, 1, 0x800},                                          // the largest taken
      {0, RHW_REQ_FRONT, 1, RHW_REQ_FRONT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The marker tells the two outcomes apart: an accepted request replaces the whole word, a
    // refused one must leave 0xEEEE in place.
    a.modes[size_t(c.mode)].curFlags = 0xEEEE;
    // Requests can follow each other without closing because kAllCaps contains
    // RHW_CAPS_REQUEST_AGAIN; the next test takes that bit away.
    EXPECT_EQ(rhwRequestMode(&a.modes[size_t(c.mode)], &window, c.flags), c.result);
    if (c.result) EXPECT_EQ(a.modes[size_t(c.mode)].curFlags, c.stored);
    else EXPECT_EQ(a.modes[size_t(c.mode)].curFlags, 0xEEEEu);
  }
}

TEST_F(Manager, TheSameRequestTwiceChangesNothing) {
  FakeDriver& a = addStandardDriver("once", kAllCaps & ~RHW_CAPS_REQUEST_AGAIN);
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(&a.drv), 1);
  int window = 0;
  ASSERT_EQ(rhwRequestMode(&a.modes[0], &window, RHW_REQ_WINDOW | 0x400), 1);
  a.modes[0].curFlags |= RHW_OPT_FOG;  // an option set since
  // Neither the missing 0x400 nor the fog option added since makes this a new request. It reports
  // success and leaves the word alone, so window, 0x400 and fog are all still set.
  EXPECT_EQ(rhwRequestMode(&a.modes[0], &window, RHW_REQ_WINDOW), 1);
  EXPECT_EQ(a.modes[0].curFlags, RHW_REQ_WINDOW | 0x400 | RHW_OPT_FOG);
  // Anything else is a new request, which this driver refuses.
  EXPECT_EQ(rhwRequestMode(&a.modes[1], &window, 0), 0);
}

// ---- Open and close --------------------------------------------------------------

TEST_F(Manager, OpeningSendsModeAndOpenThenAttachesTextures) {
  FakeDriver& a = addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  EXPECT_EQ(rhwInitHW(), 0);  // nothing selected
  ASSERT_EQ(rhwSelectDriver(&a.drv), 1);
  int window = 0;
  // A null window is accepted at this point and refused when the hardware is opened, so the
  // request's result alone does not prove that opening will work.
  EXPECT_EQ(rhwRequestMode(&a.modes[0], nullptr, RHW_REQ_WINDOW), 1);
  EXPECT_EQ(rhwInitHW(), 0);  // no window
  ASSERT_EQ(rhwRequestMode(&a.modes[0], &window, RHW_REQ_WINDOW), 1);
  rec.commands.clear();
  ASSERT_EQ(rhwInitHW(), 1);
  EXPECT_EQ(rhwIsInitedHW(), 1);
  // The mode must be set before the device is opened. The mode record travels as data and the
  // window as the integer argument.
  ASSERT_EQ(commandCodes(), (std::vector<int32_t>{RHW_CMD_SETMODE, RHW_CMD_OPEN}));
  EXPECT_EQ(rec.commands[0].data, &a.modes[0]);
  EXPECT_EQ(rec.commands[0].argument, reinterpret_cast<uintptr_t>(&window));
  EXPECT_EQ(rec.txmCodes.front(), TXM_HW_ATTACH);
  EXPECT_TRUE(logged("rhwInitHW(): <<\n"));
  // Opening twice is harmless: the second call returns 1 and logs that there was nothing to do.
  EXPECT_EQ(rhwInitHW(), 1);
  EXPECT_TRUE(logged("rhwInitHW(): << already inited\n"));
  EXPECT_EQ(rhwRequestMode(&a.modes[1], &window, 0), 0);  // not while open

  // Both lists are emptied so that closing is checked alone: one command to the driver and one
  // detach to the texture manager.
  rec.commands.clear();
  rec.txmCodes.clear();
  rhwTermHW();
  EXPECT_EQ(rhwIsInitedHW(), 0);
  EXPECT_EQ(commandCodes(), (std::vector<int32_t>{RHW_CMD_CLOSE}));
  EXPECT_EQ(rec.txmCodes, (std::vector<int32_t>{TXM_HW_DETACH}));
  // Closing wipes the mode's flags, the window request included.
  EXPECT_EQ(a.modes[0].curFlags, 0u);
}

TEST_F(Manager, AFailingStepLeavesTheHardwareClosed) {
  for (int32_t failing : {RHW_CMD_SETMODE, RHW_CMD_OPEN}) {
    SCOPED_TRACE(failing);
    // The manager must release the old records before the assignment destroys them. Assigning into
    // rec keeps its address, so g_rec remains valid, and it sets all answers back to 1.
    rhwTerm();
    rec = Recorder();
    addStandardDriver();
    ASSERT_EQ(rhwInit(), 1);
    ASSERT_EQ(rhwSelectDriver(nullptr), 1);
    ASSERT_EQ(rhwRequestMode(rhwFindMode(nullptr, 640, 480, 32), this, 0), 1);
    // Set after selection, so that just the open sequence meets the failing answer.
    rec.answer[failing] = 0;
    EXPECT_EQ(rhwInitHW(), 0);
    EXPECT_EQ(rhwIsInitedHW(), 0);
    // The comparison is exact, so the text has to match the manager's message letter for letter,
    // newline included.
    EXPECT_TRUE(logged("rhwInitHW(): << faild\n"));
  }
}

TEST_F(Manager, OpenErrorIsKeptForTheGame) {
  rhwSetOpenError(RHW_OPENERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(rhwGetOpenError(), RHW_OPENERR_OUTOFVIDEOMEMORY);
  // The value is kept in the manager, not in the fixture, so it is reset here for the tests that
  // follow.
  rhwSetOpenError(RHW_OPENERR_NONE);
}

// ---- Frame operations -------------------------------------------------------------

TEST_F(Manager, FrameOperationsHandTheirRecordsToTheDriver) {
  openStandard();
  // An invented address that is compared and never dereferenced.
  pxaPICTURE* picture = reinterpret_cast<pxaPICTURE*>(uintptr_t(0x1000));
  // openStandard leaves the attach code in this list, which would upset the whole-list comparison
  // below.
  rec.txmCodes.clear();
  EXPECT_EQ(rhwBeginScene(), 1);
  EXPECT_EQ(rhwEndScene(), 1);
  EXPECT_EQ(rec.txmCodes, (std::vector<int32_t>{TXM_HW_BEGIN_FRAME, TXM_HW_END_FRAME}));
  EXPECT_EQ(rhwSwapBuffers(1, 1), 1);
  EXPECT_EQ(rhwSwapBuffers(0, 0x12345), 1);
  EXPECT_EQ(rhwClearBackBuffer(1, 1, 0xFF102030), 1);
  EXPECT_EQ(rhwClear(0, 0, 0x80FFFFFF, 10, 20, 30, 40), 1);
  EXPECT_EQ(rhwGrabScreen(1, picture), 1);
  EXPECT_EQ(rhwReinstallCallbacks(), 1);
  ASSERT_EQ(commandCodes(),
            (std::vector<int32_t>{RHW_CMD_BEGINFRAME, RHW_CMD_ENDFRAME, RHW_CMD_PRESENT, RHW_CMD_PRESENT,
                                  RHW_CMD_CLEAR, RHW_CMD_CLEAR, RHW_CMD_GRAB, RHW_CMD_CALLBACKS}));
  // The first parameter fills the low 16 bits and the second the high 16, so (1, 1) gives
  // 0x00010001.
  EXPECT_EQ(rec.commands[2].argument, 0x00010001u);
  // The second parameter is cut to 16 bits before it is shifted: 0x12345 becomes 0x2345 and, with
  // a first parameter of 0, the argument is 0x23450000.
  EXPECT_EQ(rec.commands[3].argument, 0x23450000u);
  const rhwCLEAR& whole = rec.commands[4].clear;
  // kind 0 clears the whole buffer and kind 1 a rectangle. The colour is passed on even when its
  // flag is 0, as the second record shows.
  EXPECT_EQ(whole.kind, 0);
  EXPECT_EQ(whole.depth, 1);
  EXPECT_EQ(whole.colourFlag, 1u);
  EXPECT_EQ(whole.colour, 0xFF102030u);
  const rhwCLEAR& rect = rec.commands[5].clear;
  EXPECT_EQ(rect.kind, 1);
  EXPECT_EQ(rect.depth, 0);
  EXPECT_EQ(rect.colourFlag, 0u);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 30);
  EXPECT_EQ(rect.bottom, 40);
  EXPECT_EQ(rect.colour, 0x80FFFFFFu);
  EXPECT_EQ(rec.commands[6].grab.source, 1);
  EXPECT_EQ(rec.commands[6].grab.picture, picture);
  // A plain reinstall sends 0; switching wireframe on or off sends the same command with a
  // different argument.
  EXPECT_EQ(rec.commands[7].argument, 0u);
}

TEST_F(Manager, FogNeedsTheCapabilityAndAnOpenDevice) {
  addStandardDriver("no fog", kAllCaps & ~RHW_CAPS_FOG);
  addStandardDriver("fog");
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(rhwFindDriver("no fog")), 1);
  rec.commands.clear();
  // Two refusals with the same result: here the driver lacks the capability, and further down a
  // capable driver is not open yet.
  EXPECT_EQ(rhwSetFog(0xFF808080, 10, 100, 0.5f), 0);
  ASSERT_EQ(rhwSelectDriver(rhwFindDriver("fog")), 1);
  EXPECT_EQ(rhwSetFog(0xFF808080, 10, 100, 0.5f), 0);  // closed: kept only
  ASSERT_EQ(rhwRequestMode(rhwFindMode(nullptr, 640, 480, 32), this, 0), 1);
  ASSERT_EQ(rhwInitHW(), 1);
  rec.commands.clear();
  // The driver's answer comes back as the result, so 5 proves that the call went through to it.
  rec.answer[RHW_CMD_FOG] = 5;
  EXPECT_EQ(rhwSetFog(0xFF0000FF, 1, 2, 0.25f), 5);
  ASSERT_EQ(rec.commands.size(), 1u);
  EXPECT_EQ(rec.commands[0].fog.colour, 0xFF0000FFu);
  EXPECT_EQ(rec.commands[0].fog.start, 1.0f);
  EXPECT_EQ(rec.commands[0].fog.end, 2.0f);
  EXPECT_EQ(rec.commands[0].fog.density, 0.25f);
}

TEST_F(Manager, GammaIsBoundedAndOnlySentWhileOpen) {
  addStandardDriver("no gamma", kAllCaps & ~RHW_CAPS_GAMMA);
  addStandardDriver("gamma");
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(rhwFindDriver("no gamma")), 1);
  EXPECT_EQ(rhwSetGamma(1.0f), 0);
  ASSERT_EQ(rhwSelectDriver(rhwFindDriver("gamma")), 1);
  rec.commands.clear();
  // 25 and 0.0000001 lie outside the accepted range and return 0. 0.5 returns 1 although the
  // device is closed, yet no command goes out. The later call shows that 20 is still accepted.
  EXPECT_EQ(rhwSetGamma(25.0f), 0);
  EXPECT_EQ(rhwSetGamma(0.0000001f), 0);
  EXPECT_EQ(rhwSetGamma(0.5f), 1);
  EXPECT_TRUE(rec.commands.empty());
  ASSERT_EQ(rhwRequestMode(rhwFindMode(nullptr, 640, 480, 32), this, 0), 1);
  ASSERT_EQ(rhwInitHW(), 1);
  rec.commands.clear();
  EXPECT_EQ(rhwSetGamma(20.0f), 1);
  ASSERT_EQ(rec.commands.size(), 1u);
  EXPECT_EQ(rec.commands[0].command, RHW_CMD_GAMMA);
  EXPECT_EQ(rec.commands[0].gamma, 20.0f);
}

TEST_F(Manager, DepthRangeKeepsTheWBufferWord) {
  openStandard();
  // Switching the option sends a depth range command of its own, so the explicit call below is the
  // second entry, at index 1.
  ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_WBUFFER, 1), 1);
  EXPECT_EQ(rhwSetDepthRange(2.0f, 900.0f), 1);
  ASSERT_EQ(rec.commands.size(), 2u);
  EXPECT_EQ(rec.commands[1].command, RHW_CMD_DEPTHRANGE);
  EXPECT_EQ(rec.commands[1].depth.wbuffer, 1);
  EXPECT_EQ(rec.commands[1].depth.nearZ, 2.0f);
  EXPECT_EQ(rec.commands[1].depth.farZ, 900.0f);
  // Puts the w-buffer word back to 0 before the test ends, as the manager is shared by the tests
  // of a process.
  rhwSetRenderFlags(RHW_OPT_WBUFFER, 0);
}

// ---- Render options -----------------------------------------------------------------

TEST_F(Manager, RenderOptionsNeedAnOpenDevice) {
  addStandardDriver();
  ASSERT_EQ(rhwInit(), 1);
  ASSERT_EQ(rhwSelectDriver(nullptr), 1);
  ASSERT_EQ(rhwRequestMode(rhwFindMode(nullptr, 640, 480, 32), this, RHW_REQ_WINDOW), 1);
  EXPECT_EQ(rhwSetRenderFlags(RHW_OPT_FOG, 1), 0);
  // The mask of all ones reads the whole word, which shows that the refused fog option was not
  // stored either.
  EXPECT_EQ(rhwGetRenderFlags(0xFFFFFFFF), RHW_REQ_WINDOW);
}

// Each option: what it calls, given the state before.
TEST_F(Manager, RenderOptionsCallTheirHooksWhenTheyChange) {
  // before is put into curFlags directly, so it triggers no hooks. Texture options changed
  // together cause a single texOptions call. In the last case the hooks follow the manager's own
  // order, not the order in which the mask was written.
  struct Case {
    const char* what;
    uint32_t caps, mask;
    int32_t on;
    uint32_t before;  // options already on
    std::vector<std::string> hooks;
    std::vector<int32_t> commands;
    uint32_t after;  // options on afterwards
  } cases[] = {
      {"fog without the capability", kAllCaps & ~RHW_CAPS_FOG, RHW_OPT_FOG, 1, 0, {}, {}, 0},
      {"fog", kAllCaps, RHW_OPT_FOG, 1, 0, {"fog"}, {}, RHW_OPT_FOG},
      {"fog already on", kAllCaps, RHW_OPT_FOG, 1, RHW_OPT_FOG, {}, {}, RHW_OPT_FOG},
      {"two texture options at once",
       kAllCaps,
       RHW_OPT_LINEAR | RHW_OPT_MIPMAPS,
       1,
       0,
       {"texOptions"},
       {},
       RHW_OPT_LINEAR | RHW_OPT_MIPMAPS},
      {"texture options off",
       kAllCaps,
       RHW_OPT_ANISOTROPY | RHW_OPT_MIPFILTER,
       0,
       RHW_OPT_MIPFILTER,
       {"texOptions"},
       {},
       0},
      {"linear filter already on",
       kAllCaps,
       RHW_OPT_LINEAR,
       1,
       RHW_OPT_LINEAR | RHW_OPT_FOG,
       {},
       {},
       RHW_OPT_LINEAR | RHW_OPT_FOG},
      {"linear filter off, others kept",
       kAllCaps,
       RHW_OPT_LINEAR,
       0,
       RHW_OPT_LINEAR | RHW_OPT_MIPMAPS | RHW_OPT_FOG,
       {"texOptions"},
       {},
       RHW_OPT_MIPMAPS | RHW_OPT_FOG},
      {"compression off is always passed on", kAllCaps, RHW_OPT_COMPRESS, 0, 0, {"texCompress"}, {}, 0},
      {"compression is not stored", kAllCaps, RHW_OPT_COMPRESS, 1, 0, {"texCompress"}, {}, 0},
      {"multi-texturing", kAllCaps, RHW_OPT_MULTISTAGE, 1, 0, {"multiTex"}, {}, RHW_OPT_MULTISTAGE},
      {"no multi-texturing", kAllCaps & ~RHW_CAPS_MULTITEX, RHW_OPT_MULTISTAGE, 1, 0, {}, {}, 0},
      {"w-buffer", kAllCaps, RHW_OPT_WBUFFER, 1, 0, {}, {RHW_CMD_DEPTHRANGE}, RHW_OPT_WBUFFER},
      {"no w-buffer", kAllCaps & ~RHW_CAPS_WBUFFER, RHW_OPT_WBUFFER, 1, 0, {}, {}, 0},
      {"wireframe even unchanged",
       kAllCaps,
       RHW_OPT_WIREFRAME,
       1,
       RHW_OPT_WIREFRAME,
       {},
       {RHW_CMD_CALLBACKS},
       RHW_OPT_WIREFRAME},
      {"stored only",
       kAllCaps,
       RHW_OPT_LIGHTMAPS | RHW_OPT_HWLIGHTS | RHW_OPT_ENVMAPS | RHW_OPT_8,
       1,
       0,
       {},
       {},
       RHW_OPT_LIGHTMAPS | RHW_OPT_HWLIGHTS | RHW_OPT_ENVMAPS | RHW_OPT_8},
      {"no lights, no cube maps",
       kAllCaps & ~(RHW_CAPS_HWLIGHTS | RHW_CAPS_CUBEMAP),
       RHW_OPT_HWLIGHTS | RHW_OPT_ENVMAPS,
       1,
       0,
       {},
       {},
       0},
      {"all hooks in order",
       kAllCaps,
       RHW_OPT_DEPTHWRITE | RHW_OPT_FOG | RHW_OPT_DEPTHTEST | RHW_OPT_MIPMAPS | RHW_OPT_MULTISTAGE,
       1,
       0,
       {"multiTex", "texOptions", "depthTest", "fog", "depthWrite"},
       {},
       RHW_OPT_DEPTHWRITE | RHW_OPT_FOG | RHW_OPT_DEPTHTEST | RHW_OPT_MIPMAPS | RHW_OPT_MULTISTAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rhwTerm();
    rec = Recorder();
    // Opened without the window request, so the word starts at 0 and after can be compared with
    // all of it.
    openStandard(c.caps, 0);
    rhwMODE* mode = rhwFindMode(nullptr, 640, 480, 32);
    mode->curFlags |= c.before;
    // The call returns 1 even when the capability is missing and nothing changes; the lists and
    // the flags tell the cases apart.
    EXPECT_EQ(rhwSetRenderFlags(c.mask, c.on), 1);
    EXPECT_EQ(hookNames(), c.hooks);
    // texOptions receives 1 in either direction, while the other hooks receive the new state:
    // turning the linear filter off passes 1, turning compression off passes 0.
    for (const Hook& h : rec.hooks) EXPECT_EQ(h.value, h.name == "texOptions" ? 1 : c.on) << h.name;
    EXPECT_EQ(commandCodes(), c.commands);
    EXPECT_EQ(rhwGetRenderFlags(0xFFFFFFFF), c.after);
  }
}

TEST_F(Manager, WireframeAndWBufferTellTheDriverWhichWay) {
  openStandard();
  ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_WIREFRAME | RHW_OPT_WBUFFER, 1), 1);
  ASSERT_EQ(rhwSetRenderFlags(RHW_OPT_WIREFRAME | RHW_OPT_WBUFFER, 0), 1);
  // Each call sends the depth range first and the callbacks command second, so entries 0 and 1
  // belong to switching on, 2 and 3 to switching off.
  ASSERT_EQ(rec.commands.size(), 4u);
  EXPECT_EQ(rec.commands[0].depth.wbuffer, 1);
  // For wireframe the argument is 2 when it goes on and 1 when it goes off, not the plain 1 and 0
  // that the w-buffer word uses.
  EXPECT_EQ(rec.commands[1].argument, 2u);
  EXPECT_EQ(rec.commands[2].depth.wbuffer, 0);
  EXPECT_EQ(rec.commands[3].argument, 1u);
}

}  // namespace
}  // namespace rhwtest
