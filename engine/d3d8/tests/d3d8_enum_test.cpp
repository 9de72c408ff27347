// Enumeration and driver records against the recording gfx8 system: fake
// adapters with chosen caps and modes.

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8.h"
#include "engine/d3d8/d3d8_sys_local.h"
#include "platform/gfx8/gfx8_fake.h"
#include "platform/win/windisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Global because the factory is a plain function without arguments. It is read anew for each
// system, so a test may change adapters up to the moment it enumerates.
gfx8FakeSetup g_setup;
int g_systemsMade = 0;
std::vector<std::string> g_log;

gfx8System* fakeSystem() {
  ++g_systemsMade;
  return gfx8CreateFakeSystem(g_setup);
}
gfx8System* noSystem() { return nullptr; }

// Null text is stored as an empty line, because building a string from a null pointer is
// undefined.
int logLine(uint32_t, const char* text) {
  g_log.emplace_back(text ? text : "");
  return 1;
}

// An adapter that qualifies, named "<driver> (<description>)", on the
// headless monitor, with the given modes (none given: the fake's default).
gfx8FakeAdapter adapter(const char* driver, std::vector<gfx8DisplayMode> modes = {}) {
  // Starts from an adapter that passes the qualification, so a test needs to spoil only the one
  // property it is about.
  gfx8FakeAdapter a = gfx8FakeDefaultAdapter();
  std::snprintf(a.info.driver, sizeof a.info.driver, "%s", driver);
  std::snprintf(a.info.description, sizeof a.info.description, "%s", "card");
  a.info.monitor = winDisplayHandle(0);
  // An empty list means the default modes and not none at all. A test that wants an adapter
  // without modes has to clear the vector afterwards.
  if (!modes.empty()) a.modes = modes;
  return a;
}

// Each test describes its adapters in g_setup, enumerates through the fake factory and reads the
// driver list or the log. The setup, counter and log are global, so SetUp clears them before the
// factory goes in.
class Enumeration : public ::testing::Test {
 protected:
  void SetUp() override {
    g_setup = {};
    g_systemsMade = 0;
    g_log.clear();
    vekSetLogLevel(9);
    vekSetLogCB(logLine);
    previous = d3d8SetSystemFactory(fakeSystem);
  }
  void TearDown() override {
    // The manager shuts down while its driver source is still registered. The list is then freed
    // for tests that enumerated without the manager, and the earlier factory returns last.
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    d3d8FreeDrvList();
    d3d8SetSystemFactory(previous);
    vekSetLogCB(nullptr);
  }

  // Enumerates and answers the driver list (skipping software drivers).
  std::vector<rhwDRIVER*> drivers() {
    rhwDRIVER* out[RHW_MAX_DRIVERS] = {};
    int32_t n = d3d8GetDrvList(out, 1);
    // A negative count would make a range that ends before it starts, so it is treated as an empty
    // list.
    return std::vector<rhwDRIVER*>(out, out + std::max(n, 0));
  }
  // Compares whole lines, including the line break at the end. A message that merely contains the
  // text does not count.
  static size_t logCount(const std::string& line) { return size_t(std::count(g_log.begin(), g_log.end(), line)); }
  static bool logged(const std::string& line) { return logCount(line) > 0; }

  d3d8SYSTEMFACTORY previous = nullptr;
};

// ---- Modes ------------------------------------------------------------------------

TEST_F(Enumeration, EachSizeAndFormatKeepsItsHighestRefreshRate) {
  struct Case {
    // Refresh rates in the order in which the adapter reports them, since the order decides how
    // many are accepted on the way to the same highest rate.
    std::vector<uint32_t> rates;
    // A rate is accepted only if it is higher than the one held. For 75, 85, 60, 85 the first two
    // are accepted, then 60 and the second 85 are rejected, as an equal rate is no gain.
    size_t accepted, rejected;
  } cases[] = {{{60, 75, 85}, 3, 0}, {{85, 75, 60}, 1, 2}, {{75, 85, 60, 85}, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rates.front());
    g_log.clear();
    std::vector<gfx8DisplayMode> modes;
    for (uint32_t hz : c.rates) modes.push_back({800, 600, hz, GFX8_FMT_R5G6B5});
    g_setup.adapters = {adapter("one", modes)};
    ASSERT_EQ(d3d8EnumDevices(), 1);
    std::vector<rhwDRIVER*> list = drivers();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->modeCount, 1);
    const rhwMODE* m = list[0]->modes[0];
    EXPECT_EQ(m->width, 800);
    EXPECT_EQ(m->height, 600);
    EXPECT_EQ(m->bpp, 16);
    EXPECT_EQ(m->refresh, 85);
    EXPECT_EQ(m->caps, RHW_MODE_TRIPLE);
    EXPECT_EQ(m->curFlags, 0u);
    EXPECT_EQ(logCount("accepted...\n"), c.accepted);
    EXPECT_EQ(logCount("rejected, because lower rate, then previous...\n"), c.rejected);
    // The mode handed out is the first member of the driver's larger record, so the cast reaches
    // the display mode stored with it. Both must carry the new rate once an entry is replaced.
    const auto* entry = reinterpret_cast<const d3d8MODE*>(m);
    EXPECT_EQ(entry->display.refreshRate, 85u);
    d3d8FreeDrvList();
  }
}

TEST_F(Enumeration, FiveFormatsAreTakenWithTheirDepths) {
  struct Case {
    uint32_t format;
    int32_t bpp;  // 0: rejected
  } cases[] = {{GFX8_FMT_A8R8G8B8, 32}, {GFX8_FMT_X8R8G8B8, 32}, {GFX8_FMT_R5G6B5, 16},
               {GFX8_FMT_X1R5G5B5, 16}, {GFX8_FMT_A1R5G5B5, 16}, {GFX8_FMT_R8G8B8, 0},
               {GFX8_FMT_A4R4G4B4, 0},  {GFX8_FMT_D16, 0},       {GFX8_FMT_UNKNOWN, 0}};
  std::vector<gfx8DisplayMode> modes;
  // All modes share one size and rate, so only the format tells them apart.
  for (const Case& c : cases) modes.push_back({640, 480, 60, c.format});
  g_setup.adapters = {adapter("one", modes)};
  ASSERT_EQ(d3d8EnumDevices(), 1);
  std::vector<rhwDRIVER*> list = drivers();
  ASSERT_EQ(list.size(), 1u);
  // The expected depths are 32, 32, 16, 16, 16. Formats of equal depth stay separate entries and
  // are not merged, and the adapter's order is kept.
  std::vector<int32_t> got, want;
  for (int32_t k = 0; k < list[0]->modeCount; ++k) got.push_back(list[0]->modes[k]->bpp);
  for (const Case& c : cases)
    if (c.bpp) want.push_back(c.bpp);
  EXPECT_EQ(got, want);
  EXPECT_EQ(logCount("rejected, because invalid format...\n"), 4u);
}

TEST_F(Enumeration, AFailingModeQueryFailsTheWholeEnumeration) {
  g_setup.adapters = {adapter("one"), adapter("two")};
  // The first adapter is fine, yet its record is thrown away too: a failing mode query ends the
  // enumeration and leaves no system record.
  g_setup.adapters[1].modeResult = GFX8_ERR_INVALIDCALL;
  EXPECT_EQ(d3d8EnumDevices(), 0);
  EXPECT_EQ(d3d8SystemPtr, nullptr);
  EXPECT_TRUE(logged("d3d8EnumDevices(): Unknown error \n"));
  // The list function checks for the missing system record first, so the null output array does no
  // harm here.
  EXPECT_EQ(d3d8GetDrvList(nullptr, 1), 0);
  EXPECT_TRUE(logged("d3d8GetDrvList(): d3d8SystemPtr == NULL \n"));
}

TEST_F(Enumeration, AnAdapterWithoutModesGivesNoDriver) {
  g_setup.adapters = {adapter("empty"), adapter("full")};
  // Has to be done after building the adapter, because passing no modes to the helper would give
  // it the default ones.
  g_setup.adapters[0].modes.clear();
  ASSERT_EQ(d3d8EnumDevices(), 1);
  std::vector<rhwDRIVER*> list = drivers();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0]->name, "full (card)");
  EXPECT_TRUE(logged("Skip driver without video modes (empty (card))\n"));
}

// ---- Adapters ----------------------------------------------------------------------

TEST_F(Enumeration, QualifiedAdaptersBecomeRecordsInOrdinalOrder) {
  // Only the first and the last of these should remain. The three between them each fail at a
  // different step: missing hardware rasterization, a failing caps query and a failing
  // identification query.
  g_setup.adapters = {adapter("first"), adapter("soft"), adapter("broken"), adapter("dumb"), adapter("second")};
  g_setup.adapters[1].caps.devCaps &= ~GFX8_DEVCAPS_HWRASTERIZATION;
  g_setup.adapters[2].capsResult = GFX8_ERR_NOTAVAILABLE;
  g_setup.adapters[3].infoResult = GFX8_ERR_INVALIDCALL;
  // An invented handle that is compared and never used. It differs from the headless monitor, so
  // the second driver gets a monitor index of its own.
  g_setup.adapters[4].info.monitor = reinterpret_cast<void*>(uintptr_t(2));
  ASSERT_EQ(d3d8EnumDevices(), 1);
  EXPECT_EQ(d3d8SystemPtr->adapterCount, 2);
  EXPECT_EQ(d3d8SystemPtr->system, nullptr);  // released after enumeration
  EXPECT_EQ(d3d8SystemPtr->curAdapter, nullptr);
  std::vector<rhwDRIVER*> list = drivers();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0]->name, "first (card)");
  EXPECT_STREQ(list[1]->name, "second (card)");
  EXPECT_EQ(list[0]->monitorIndex, 0);
  EXPECT_EQ(list[1]->monitorIndex, 1);
  EXPECT_EQ(list[1]->monitor, reinterpret_cast<void*>(uintptr_t(2)));
  auto* second = reinterpret_cast<d3d8ADAPTER*>(list[1]);
  // The ordinal is the adapter's place in the system and skips no rejected ones, so it is 4
  // although the record is the second in the list. Creating a device needs this number and not the
  // list position.
  EXPECT_EQ(second->ordinal, 4);
  EXPECT_TRUE(logged("FATAL: Driver has no D3DDEVCAPS_HWRASTERIZATION caps\n"));
  EXPECT_TRUE(logged("Enumerating direct draw drivers complete (2 devices found)\n"));
}

TEST_F(Enumeration, WithoutHardwareRasterizationThereIsNoDriver) {
  g_setup.adapters = {adapter("soft")};
  g_setup.adapters[0].caps.devCaps &= ~GFX8_DEVCAPS_HWRASTERIZATION;
  EXPECT_EQ(d3d8EnumDevices(), 0);
  EXPECT_EQ(d3d8SystemPtr, nullptr);
  EXPECT_TRUE(logged("FATAL: System has no direct draw drivers!\n"));

  // The same setup through the manager: having no driver makes its start fail as well, with a
  // message of its own.
  rhwRegisterDriverSource(d3d8GetDriverSource());
  EXPECT_EQ(rhwInit(), 0);
  EXPECT_TRUE(logged("rhwInit(): Can't find any hardware accelerators\n"));
}

TEST_F(Enumeration, NoSystemNoDrivers) {
  d3d8SetSystemFactory(noSystem);
  EXPECT_EQ(d3d8EnumDevices(), 0);
  EXPECT_EQ(d3d8SystemPtr, nullptr);
}

TEST_F(Enumeration, AtMostTenAdaptersAreRecorded) {
  // Two more than fit. The names run from a0 to a11, so a9 as the last recorded name shows that
  // the surplus is dropped from the end.
  for (int i = 0; i < 12; ++i) g_setup.adapters.push_back(adapter(("a" + std::to_string(i)).c_str()));
  ASSERT_EQ(d3d8EnumDevices(), 1);
  std::vector<rhwDRIVER*> list = drivers();
  ASSERT_EQ(list.size(), size_t(D3D8_MAX_ADAPTERS));
  EXPECT_STREQ(list.back()->name, "a9 (card)");
  // A second enumeration starts from an empty list.
  ASSERT_EQ(d3d8EnumDevices(), 1);
  EXPECT_EQ(drivers().size(), size_t(D3D8_MAX_ADAPTERS));
}

TEST_F(Enumeration, LongNamesAreCutToWhatARecordHolds) {
  g_setup.adapters = {adapter(std::string(300, 'd').c_str())};
  ASSERT_EQ(d3d8EnumDevices(), 1);
  std::vector<rhwDRIVER*> list = drivers();
  ASSERT_EQ(list.size(), 1u);
  // One place is kept for the terminating zero. The name is cut from the right, so the description
  // in brackets is lost entirely.
  EXPECT_EQ(std::string(list[0]->name), std::string(RHW_NAME_SIZE - 1, 'd'));
}

// ---- Driver records ---------------------------------------------------------------

TEST_F(Enumeration, CapabilityFlagsFollowTheCaps) {
  // These flags come with any qualified adapter, as the first case shows with nothing but hardware
  // rasterization set.
  constexpr uint32_t always = RHW_CAPS_HWRASTER | RHW_CAPS_USABLE | RHW_CAPS_ALWAYS20 | RHW_CAPS_REQUEST_AGAIN;
  struct Case {
    const char* what;
    // Each change clears the caps and then restores the rasterization bit, without which the
    // adapter would be dropped and there would be no flags to compare.
    void (*change)(gfx8Caps*);
    uint32_t flags;
  } cases[] = {
      {"nothing more",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
       },
       always},
      {"vertex fog",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
         c->rasterCaps = GFX8_RASTER_FOGVERTEX;
       },
       always | RHW_CAPS_FOG},
      {"table fog",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
         c->rasterCaps = GFX8_RASTER_FOGTABLE;
       },
       always | RHW_CAPS_FOG},
      {"w-buffer",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
         c->rasterCaps = GFX8_RASTER_WBUFFER;
       },
       always | RHW_CAPS_WBUFFER},
      {"gamma and window",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
         c->caps2 = GFX8_CAPS2_FULLSCREENGAMMA | GFX8_CAPS2_CANRENDERWINDOWED;
       },
       always | RHW_CAPS_GAMMA | RHW_CAPS_WINDOW},
      {"two stages but one texture",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
         // Two blend stages are not enough for the multi-texture flag. Two textures at once are
         // needed as well, which the last case supplies.
         c->maxTextureBlendStages = 2;
         c->maxSimultaneousTextures = 1;
       },
       always},
      {"two stages, two textures, lights, cube maps",
       [](gfx8Caps* c) {
         *c = {};
         c->devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
         c->maxTextureBlendStages = 2;
         c->maxSimultaneousTextures = 2;
         c->maxActiveLights = 1;
         c->textureCaps = GFX8_TEXCAPS_CUBEMAP;
       },
       always | RHW_CAPS_MULTITEX | RHW_CAPS_HWLIGHTS | RHW_CAPS_CUBEMAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_setup.adapters = {adapter("one")};
    c.change(&g_setup.adapters[0].caps);
    ASSERT_EQ(d3d8EnumDevices(), 1);
    std::vector<rhwDRIVER*> list = drivers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->caps, c.flags);
    d3d8FreeDrvList();
  }
}

TEST_F(Enumeration, RecordsCarryTheProcedureHooksAndStageMaxima) {
  g_setup.adapters = {adapter("one")};
  g_setup.adapters[0].caps.maxSimultaneousTextures = 3;
  // Wider than the 16 bits the record keeps. It must be limited to 0xFFFF, since plain truncation
  // would give 0x2345 and understate the card.
  g_setup.adapters[0].caps.maxTextureBlendStages = 0x12345;
  ASSERT_EQ(d3d8EnumDevices(), 1);
  std::vector<rhwDRIVER*> list = drivers();
  ASSERT_EQ(list.size(), 1u);
  const rhwDRIVER* d = list[0];
  EXPECT_EQ(d->proc, &d3d8DrvProc);
  EXPECT_EQ(d->hookTexOptions, &_d3d8TexOptionsHook);
  EXPECT_EQ(d->hookFog, &d3d8rToggleFog);
  EXPECT_EQ(d->hookDepthTest, &d3d8SetDepthTest);
  EXPECT_EQ(d->hookMultiTex, &d3d8SetMultiTexture);
  EXPECT_EQ(d->hookDepthWrite, &d3d8SetDepthWrite);
  EXPECT_EQ(d->hookTexCompress, &_txmD3D8SetCompression);
  EXPECT_EQ(d->hookStageCount, &d3d8SetStageCount);
  const auto* a = reinterpret_cast<const d3d8ADAPTER*>(d);
  EXPECT_EQ(a->maxSimultaneousTextures, 3);
  EXPECT_EQ(a->maxBlendStages, 0xFFFF);
  // The record also holds a full copy of the caps, where the value keeps its original type beside
  // the narrowed field.
  EXPECT_EQ(a->caps.maxSimultaneousTextures, 3u);
}

TEST_F(Enumeration, TheCapabilityDumpNamesEverySetBit) {
  g_setup.adapters = {adapter("one")};
  // A reference into the setup, so the edits below change what the fake adapter will report.
  gfx8Caps& c = g_setup.adapters[0].caps;
  c = {};
  c.devCaps = GFX8_DEVCAPS_HWRASTERIZATION;
  c.caps2 = GFX8_CAPS2_CANRENDERWINDOWED;
  // In these compare, blend and texture operation caps the bit position is the value of the
  // function itself, hence the shift.
  c.zCmpCaps = 1u << GFX8_CMP_LESSEQUAL;
  c.alphaCmpCaps = 1u << GFX8_CMP_ALWAYS;
  c.destBlendCaps = 1u << GFX8_BLEND_INVSRCALPHA;
  c.cubeTextureFilterCaps = GFX8_FILTERCAPS_MAGLINEAR;
  c.textureOpCaps = 1u << GFX8_TOP_DOTPRODUCT3;
  c.maxTextureWidth = 2048;
  ASSERT_EQ(d3d8EnumDevices(), 1);
  for (const char* line :
       {"DEVCAPS: D3DDEVCAPS_HWRASTERIZATION\n", "CAPS2: D3DCAPS2_CANRENDERWINDOWED\n",
        "ZCMPCAPS: D3DPCMPCAPS_LESSEQUAL\n", "ALPHACMPCAPS: D3DPCMPCAPS_ALWAYS\n",
        "DESTBLENDCAPS: D3DPBLENDCAPS_INVSRCALPHA\n", "CUBETFILTERCAPS: D3DPTFILTERCAPS_MAGFLINEAR\n",
        "TEXTUREOPCAPS: D3DTEXOPCAPS_DOTPRODUCT3\n", "MaxTexWidth: 2048\n",
        "Ok... Qualified As HW 3D device...\n"})
    EXPECT_TRUE(logged(line)) << line;
  // This bit was cleared with the rest, so the dump must stay silent about it and not print every
  // name it knows.
  EXPECT_FALSE(logged("SRCBLENDCAPS: D3DPBLENDCAPS_ZERO\n"));
  EXPECT_EQ(logCount("Checking driver capabilities complete\n"), 2u);
}

// ---- With the manager -----------------------------------------------------------------

TEST_F(Enumeration, TheManagerListsTheDriverOnItsMonitor) {
  g_setup.adapters = {adapter("one")};
  rhwRegisterDriverSource(d3d8GetDriverSource());
  ASSERT_EQ(rhwInit(), 1);
  // One system serves the whole start of the manager, so listing the drivers does not enumerate a
  // second time.
  EXPECT_EQ(g_systemsMade, 1);
  rhwDRIVER** list = nullptr;
  ASSERT_EQ(rhwGetDrivers(&list), 1);
  EXPECT_EQ(list[0]->monitorIndex, 0);
  EXPECT_EQ(list[0]->monitorBpp, 32);  // the headless monitor
  EXPECT_NE(rhwFindWindowMode(list[0], 640, 480), nullptr);
  rhwMODE* sixteen = rhwFindMode(list[0], 640, 480, 16);
  ASSERT_NE(sixteen, nullptr);
  // The desktop is 32 bits deep, so a 16-bit mode exists for full screen but is not offered for a
  // window.
  EXPECT_EQ(sixteen->caps & RHW_MODE_WINDOW, 0u);
  rhwTerm();
  EXPECT_EQ(d3d8SystemPtr, nullptr);
  EXPECT_EQ(rhwGetDrivers(nullptr), 0);
}

TEST_F(Enumeration, TheFactoryCanBeSwapped) {
  // Each swap answers with the factory it replaces, which is what lets the fixture save the
  // earlier one and put it back.
  EXPECT_EQ(d3d8SetSystemFactory(noSystem), &fakeSystem);
  EXPECT_EQ(d3d8CreateSystem(), nullptr);
  EXPECT_EQ(d3d8SetSystemFactory(fakeSystem), &noSystem);
  // The caller owns the system it gets and must release it, as this test does at its end.
  gfx8System* sys = d3d8CreateSystem();
  ASSERT_NE(sys, nullptr);
  sys->Release();
}

}  // namespace
