// A small host that loads libVEKGame20.so as the game does (vekLoadLib binds
// it through the service codes), creates its command handler and calls its
// exports: the library registers itself, works on the host's stores, memory
// and log, and keeps packs and string tables of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "gamelib/vekgdata.h"
#include "platform/win/winmodule.h"
#include "testing/chunkbytes.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

using drovak::testing::scratchDir;
using drovak::testing::scratchPath;
using drovak::testing::writeBytes;

namespace {

// Filled by keepLog and emptied before each test's handler is created, so lines logged during
// creation are still there for the test.
std::vector<std::string> g_log;

// A null text is kept as an empty line, since a std::string must not be built from a null pointer.
int keepLog(uint32_t, const char* text) {
  g_log.emplace_back(text ? text : "");
  return 1;
}

int32_t logCount(const std::string& part) {
  int32_t n = 0;
  for (const std::string& l : g_log) n += l.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// Allocations the library makes through the host's debug forms.
struct DebugCall {
  // Held as a string so that the comparison with VEKG_ALLOC_FILE is by text; two char pointers
  // would be compared by address.
  std::string file;
  int32_t line;
};
std::vector<DebugCall> g_debugCalls;

// Notes the call, then serves it from the C heap. The other three debug forms use the same heap,
// so a block from one can go to another.
void* mallocDbg(size_t size, const char* file, int32_t line) {
  g_debugCalls.push_back({file, line});
  return std::malloc(size);
}
void* callocDbg(size_t count, size_t size, const char* file, int32_t line) {
  g_debugCalls.push_back({file, line});
  return std::calloc(count, size);
}
void* reallocDbg(void* block, size_t size, const char* file, int32_t line) {
  g_debugCalls.push_back({file, line});
  return std::realloc(block, size);
}
void freeDbg(void* block, const char* file, int32_t line) {
  g_debugCalls.push_back({file, line});
  std::free(block);
}

// The cast checks nothing: F must be the export's real function type. A null result is passed on
// as it is, and most callers here call it at once.
template <class F>
F find(vekMODULE module, const vekgEXPORT& e) {
  return reinterpret_cast<F>(vekFindRunTimeFunc(module, e.name, e.argumentBytes, 1));
}

// The library is loaded once for the whole suite, while each test gets its own GMP_CREATE and
// GMP_DESTROY. What a test lends through the service codes therefore stays in force for later
// tests and has to be put back.
class Host : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    using drovak::testing::Parts;
    ASSERT_TRUE(s_framework.start({.title = "Drovak test host", .parts = Parts::kFramework | Parts::kData}))
        << s_framework.failure();
    // Set before the library is loaded, so the callback is already in place when the library is
    // bound to the host.
    vekSetLogCB(keepLog);
    vekSetLogLevel(10);
    s_lib = vekLoadLib(0, VEKGAME_PATH, 0);
    ASSERT_NE(s_lib, nullptr) << winModuleError();
  }
  static void TearDownTestSuite() {
    // The library works on the host's memory and log, so it is unloaded before the framework
    // behind them stops.
    vekFreeLibs();
    vekSetLogCB(nullptr);
    s_framework.stop();
  }
  void SetUp() override {
    ASSERT_NE(s_lib, nullptr);
    // Must come before GMP_CREATE, or the lines logged by the creation would be lost.
    g_log.clear();
    m_handler = find<VEKGAMEINITDLL>(s_lib, VEKG_INIT_DLL)(0);
    ASSERT_NE(m_handler, nullptr);
    ASSERT_EQ(m_handler(GMP_CREATE, nullptr, 0, 0, nullptr), 1);
  }
  void TearDown() override { EXPECT_EQ(m_handler(GMP_DESTROY, nullptr, 0, 0, nullptr), 1); }

  // Goes through the library's export. A direct call of vekgReadSliders uses the test program's
  // own copy of the reader, and the pack test plays the two against each other.
  int32_t readSliders(const std::string& path, vekSlider*** out) {
    return find<VEKSETTINGSREAD>(s_lib, VEKG_SETTINGS_READ)(path.c_str(), out);
  }

  inline static drovak::testing::Framework s_framework;
  static vekMODULE s_lib;
  gmpPROC m_handler = nullptr;
};

vekMODULE Host::s_lib = nullptr;

TEST_F(Host, TheLibraryRegistersAndAnswersTheServiceCodes) {
  ASSERT_EQ(vekModuleCount(), 1);
  EXPECT_EQ(vekModuleHandle(0), s_lib);
  // The mark is the library's answer to VEK_DLL_QUERY, given while vekLoadLib binds it. A library
  // loaded without binding has 0 here.
  EXPECT_EQ(vekModuleBoundMark(0), VEKG_QUERY_ANSWER);
  auto init = reinterpret_cast<vekDLLINIT>(vekFindRunTimeFunc(s_lib, "vekDllInit", 8, 1));
  // The query answers 5, a known code 1 and any other 0. For example, 206 lies just past the
  // folder codes 201-205 and before 211-213, so nothing is stored for it.
  const struct {
    uint32_t code;
    int32_t answer;
  } cases[] = {{VEK_DLL_QUERY, 5}, {7, 0}, {206, 0}, {VEK_DLL_POOL + 1, 1}, {VEK_DLL_APP_TITLE, 1}};
  for (const auto& c : cases) EXPECT_EQ(init(c.code, reinterpret_cast<vekPtrInt>("x")), c.answer) << c.code;
  // Every export the host looks up is there.
  for (const vekgEXPORT& e : {VEKG_INIT_DLL, VEKG_SHOW_STARTUP, VEKG_SET_PATH, VEKG_SET_PACK_FILE,
                              VEKG_SET_LANGUAGE, VEKG_INIT_LANG, VEKG_INIT_HWR, VEKG_FAIL_INIT, VEKG_FAIL_INIT_EX,
                              VEKG_FAIL_LOAD, VEKG_ERROR_CB, VEKG_SETTINGS_READ, VEKG_SOUNDDAT_READ})
    EXPECT_NE(vekFindRunTimeFunc(s_lib, e.name, e.argumentBytes, 0), nullptr) << e.name;
  // Nothing of its own framework is visible.
  EXPECT_EQ(winFindExport(s_lib, "vekProcessDllAttach"), nullptr);
  // This is the compiled C++ name of tioInit(). If the library exported it, the loader could join
  // the host's and the library's copies, and their packs would no longer be separate.
  EXPECT_EQ(winFindExport(s_lib, "_Z7tioInitv"), nullptr);
}

TEST_F(Host, TheHandlerAnswersItsMessages) {
  for (uint32_t m :
       std::initializer_list<uint32_t>{GMP_COMMAND, GMP_TIMER_CLASS, 105u, 108u, GMP_TERM, GM_MSG_SCREEN_SIZE})
    EXPECT_EQ(m_handler(m, nullptr, 0, 0, nullptr), 1) << m;
  // The answer 0 tells these apart from the messages the handler takes, so GMP_TIMER and
  // GMP_TIMER_CLASS must not be mixed up.
  for (uint32_t m : std::initializer_list<uint32_t>{GMP_TIMER, 104u, 111u})
    EXPECT_EQ(m_handler(m, nullptr, 0, 0, nullptr), 0) << m;
}

// The test registers nothing itself: the GMP_CREATE sent in SetUp has done it, and the values are
// read with the host's own vekCfgGetInt and vekCfgGetString.
TEST_F(Host, CreationRegistersTheVideoDefaultsInTheHostStore) {
  const struct {
    const char* key;
    int32_t value;
  } cases[] = {{"XResolution", 640}, {"YResolution", 480}, {"WindowMode", 0},
               {"WaitPending", 1},   {"ShowShift", 1},     {"Monitor", 0}};
  for (const auto& c : cases) {
    // Starts at -1 because some expected values are 0; a call that stored nothing would otherwise
    // pass.
    int32_t v = -1;
    EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "RHW", c.key, &v), 1) << c.key;
    EXPECT_EQ(v, c.value) << c.key;
  }
  int32_t bpp = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "RHW", "BPP", &bpp), 1);
  EXPECT_GT(bpp, 0);
  // Starts as "x" so that the empty result shows the buffer was really written.
  char driver[8] = "x";
  EXPECT_EQ(vekCfgGetString(VEKCFG_APP, "RHW", "Driver", driver, sizeof driver), 1);
  EXPECT_STREQ(driver, "");
}

TEST_F(Host, RecordsComeFromTheHostAllocatorAndReportsReachTheHostLog) {
  std::vector<vekSlider> many;
  // One record more than the reader accepts, so a single file tests both the limit and the report
  // about it.
  for (int i = 0; i < VEK_SLIDER_MAX + 1; ++i) many.push_back(vekgMakeSlider("S", 0, 0, 1, 0, 0, 0, ""));
  const std::string path = scratchPath("host.vek");
  ASSERT_TRUE(vekgWriteSliderFile(path.c_str(), many));

  auto init = reinterpret_cast<vekDLLINIT>(vekFindRunTimeFunc(s_lib, "vekDllInit", 8, 1));
  auto lend = [&](uint32_t code, auto* fn) { init(code, reinterpret_cast<vekPtrInt>(fn)); };
  // Only the debug forms: the library marks its calls.
  for (uint32_t c = VEK_DLL_MALLOC; c < VEK_DLL_MALLOC + 4; ++c) init(c, 0);
  lend(VEK_DLL_MALLOC_DBG + 0, &mallocDbg);
  lend(VEK_DLL_MALLOC_DBG + 1, &callocDbg);
  lend(VEK_DLL_MALLOC_DBG + 2, &reallocDbg);
  lend(VEK_DLL_MALLOC_DBG + 3, &freeDbg);
  // Emptied after lending, so only calls caused by the read below are checked.
  g_debugCalls.clear();
  vekSlider** sliders = nullptr;
  ASSERT_EQ(readSliders(path, &sliders), VEK_SLIDER_MAX);
  ASSERT_FALSE(g_debugCalls.empty());
  for (const DebugCall& c : g_debugCalls) {
    EXPECT_EQ(c.file, VEKG_ALLOC_FILE);
    EXPECT_EQ(c.line, 0);
  }
  // The host frees them with its own vekFree.
  vekgFreeSliders(sliders, VEK_SLIDER_MAX);
  EXPECT_EQ(logCount("Too many sliders in file"), 1);

  // Nothing lent: no memory, so the reader fails and nothing is handed over.
  for (uint32_t c = VEK_DLL_MALLOC_DBG; c < VEK_DLL_MALLOC_DBG + 4; ++c) init(c, 0);
  vekSlider** untouched = nullptr;
  EXPECT_EQ(readSliders(path, &untouched), -1);
  EXPECT_EQ(untouched, nullptr);
  // The binding outlives this test, so the plain forms must be lent again or later reads through
  // the library would fail with -1.
  lend(VEK_DLL_MALLOC + 0, &vekMalloc);
  lend(VEK_DLL_MALLOC + 1, &vekCalloc);
  lend(VEK_DLL_MALLOC + 2, &vekRealloc);
  lend(VEK_DLL_MALLOC + 3, &vekFree);

  // The host prints the library's lines as they stand.
  find<VEKGMDERRORCB>(s_lib, VEKG_ERROR_CB)("100% of %s broken");
  EXPECT_EQ(find<VEKFAILINIT>(s_lib, VEKG_FAIL_INIT)(523), 1);
  // The text holds "%" signs on purpose: used as a format, "%s" would look for an argument that is
  // not there. The count comes after both calls, so together they may log the line only once.
  EXPECT_EQ(logCount("100% of %s broken"), 1);
}

// Decision: the library's open packs and string tables are not the host's.
TEST_F(Host, PacksAndStringTablesAreTheLibrarysOwn) {
  const std::string dir = scratchDir("packs");
  // Two packs with one slider file each, written with the host's data I/O.
  for (const char* name : {"lib", "host"}) {
    const std::string pack = dir + "/" + name + ".pak";
    tioPACK* p = tioPackInitFile(pack.c_str(), nullptr, "test pack");
    ASSERT_NE(p, nullptr);
    // The entry is added and the header stored before the contents, which then go to entry 0, the
    // only one in the pack.
    ASSERT_GE(tioPackAddFile(p, (std::string(name) + ".vek").c_str(), 0), 0);
    ASSERT_EQ(tioPackStoreHeader(p), 1);
    // The slider carries the pack's name, so a successful read shows which pack it came from.
    std::vector<uint8_t> bytes = vekgSliderBytes({vekgMakeSlider(name, 0, 0, 1, 0, 0, 0, "")});
    ASSERT_EQ(tioPackStoreFile(p, 0, bytes.data(), static_cast<int>(bytes.size())), 1);
    ASSERT_EQ(tioPackCloseFile(p), 1);
  }
  auto openIn = [&](const char* name) { return find<SETPACKFILE>(s_lib, VEKG_SET_PACK_FILE)(name, nullptr); };
  ASSERT_NE(openIn((dir + "/lib.pak").c_str()), nullptr);
  // Called directly, this opens the pack in the host's data I/O, while openIn opens the other one
  // in the library's.
  tioPACK* hostPack = tioPackLoadRoot((dir + "/host.pak").c_str(), nullptr);
  ASSERT_NE(hostPack, nullptr);

  vekSlider** sliders = nullptr;
  // No lib.vek exists as a file on disk. The path leads only into lib.pak, so the read succeeds
  // only where that pack is open.
  ASSERT_EQ(readSliders(dir + "/lib.vek", &sliders), 1);
  EXPECT_STREQ(sliders[0]->name, "lib");
  vekgFreeSliders(sliders, 1);
  EXPECT_EQ(readSliders(dir + "/host.vek", &sliders), -1);
  ASSERT_EQ(vekgReadSliders((dir + "/host.vek").c_str(), &sliders), 1);
  vekgFreeSliders(sliders, 1);
  EXPECT_EQ(vekgReadSliders((dir + "/lib.vek").c_str(), &sliders), -1);
  tioPackFreeRoot(hostPack);

  // The host's current table is not the library's, and choosing the
  // library's language leaves the host's alone.
  const std::vector<uint8_t> table =
      StrTabWriter::build(0x20000, "English", 3, 5, {{1, 0, "Caption"}, {704, 0, "Map %s is missing"}});
  vekSTRTABLE* hostTable = _vekLoadTableMemory(table.data(), table.size());
  ASSERT_NE(hostTable, nullptr);
  vekCurTable = hostTable;
  auto failLoad = find<VEKFAILLOAD>(s_lib, VEKG_FAIL_LOAD);
  // The host's current table has a text for 704, but the library has no language yet and must not
  // fall back on the host's.
  EXPECT_EQ(failLoad(704), nullptr);
  for (const char* sub : {VEKG_LANG_SYSTEM_DIR, VEKG_LANG_GAME_DIR})
    ASSERT_TRUE(writeBytes(scratchDir(std::string("lang/") + sub) + "/english.tbl", table));
  int32_t found = 0;
  vekSTRTABLE* game = find<VEKGAMEINITLANG>(s_lib, VEKG_INIT_LANG)(scratchDir("lang").c_str(), &found);
  ASSERT_NE(game, nullptr);
  // Both subfolders hold an english.tbl, which makes one pair, and a single pair is taken without
  // asking.
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(failLoad(704), "Map %s is missing");
  // Compares addresses, not texts: both tables were built from the same bytes, so only the address
  // tells whose string it is.
  EXPECT_NE(failLoad(704), _vekGetString(hostTable, 704));
  EXPECT_EQ(vekCurTable, hostTable);
  vekFreeTable(game);
  vekFreeTable(hostTable);
  // Freeing the current table also clears vekCurTable, so no pointer to freed memory stays behind
  // for later tests.
  EXPECT_EQ(vekCurTable, nullptr);
}

TEST_F(Host, ASecondCopyRegistersOnLoadAndLeavesOnUnload) {
  // Another file is another instance, with its own registration.
  const std::string copy = scratchPath("libVEKGame20-copy.so");
  std::filesystem::copy_file(VEKGAME_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  // Indexes start at 0, so the old count is also the index of the next library: with one loaded,
  // the copy is found at 1.
  const int32_t before = vekModuleCount();
  // Loaded without vekLoadLib, so the registration can only come from the library's own start-up
  // code, and with nobody binding it the mark stays 0.
  winMODULE m = winLoadModule(copy.c_str());
  ASSERT_NE(m, nullptr) << winModuleError();
  ASSERT_EQ(vekModuleCount(), before + 1);
  EXPECT_EQ(vekModuleHandle(before), m);
  EXPECT_EQ(vekModuleBoundMark(before), 0);
  ASSERT_TRUE(winFreeModule(m));
  // Unloading must empty the slot, or the host would keep a handle to a library that is gone.
  EXPECT_EQ(vekModuleHandle(before), nullptr);
}

}  // namespace
