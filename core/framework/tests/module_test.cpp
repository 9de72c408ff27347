/*
 * Loads real modules and checks how the host binds them, finds their exported functions, shares
 * its settings stores with them and keeps its registry. The test modules record each code and
 * value the host sends; recorded() fetches that record through their exports, and the tests
 * compare it with the expected order and addresses. vekLoadLib registers a module and binds it in
 * one call, so the record is ready as soon as it returns. Registry, title and box callback are
 * shared by the whole process, so the fixture sets them up and clears them around each test.
 */
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CountFn = int32_t (*)();
using CodeFn = uint32_t (*)(int32_t);
using ValueFn = vekPtrInt (*)(int32_t);
using TextFn = const char* (*)();
using StoreFn = vekCFGSTORE* (*)();
using AddIntFn = int32_t (*)(const char*, const char*, int32_t);

// The codes every binding sends after the query (and code 4), in order.
const std::vector<uint32_t> kServiceOrder = {1,   2,   3,   5,   200, 201, 202, 203, 204, 205, 210, 211,
                                             212, 213, 300, 301, 302, 303, 304, 305, 306, 307, 410, 411,
                                             412, 413, 419, 420, 421, 422, 423, 500, 501, 502, 503, 504};

// Index i in both vectors describes the same call, in the order the module received them.
struct Recorded {
  std::vector<uint32_t> codes;
  std::vector<vekPtrInt> values;
};

// The third lookup argument is the byte count in the decorated name, 4 for one int32_t and 0 for
// no arguments. The final 1 makes a missing function end the process, so the pointers are used
// without a null check.
Recorded recorded(vekMODULE m) {
  auto count = reinterpret_cast<CountFn>(vekFindRunTimeFunc(m, "testModuleCodeCount", 0, 1));
  auto code = reinterpret_cast<CodeFn>(vekFindRunTimeFunc(m, "testModuleCode", 4, 1));
  auto value = reinterpret_cast<ValueFn>(vekFindRunTimeFunc(m, "testModuleValue", 4, 1));
  Recorded r;
  for (int32_t i = 0; i < count(); ++i) {
    r.codes.push_back(code(i));
    r.values.push_back(value(i));
  }
  return r;
}

// Gives the value of the first match, so for a module bound twice it reports the first binding. A
// code that was never sent gives -1.
vekPtrInt valueOf(const Recorded& r, uint32_t code) {
  for (size_t i = 0; i < r.codes.size(); ++i)
    if (r.codes[i] == code) return r.values[i];
  return -1;
}

std::vector<std::string> g_boxes;
int boxCB(const char* text, const char*, uint32_t) {
  g_boxes.emplace_back(text);
  return VEK_IDOK;
}

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    // Drops modules still registered, so that the first load in a test gets index 0.
    vekFreeLibs();
    g_boxes.clear();
    vekSetBoxCB(boxCB);
    vekSetStartupFlags(0);
    ASSERT_EQ(vekInit("Module Host"), 1);
  }
  void TearDown() override {
    vekFreeLibs();
    vekTerm();
    vekSetBoxCB(nullptr);
    // The title set by vekInit above would otherwise stay visible to later tests in the same
    // program.
    vekSetAppTitle("Vekstan Studio");
  }
};

}  // namespace

TEST_F(Modules, BindingSendsEveryServiceCodeAndUserDataOnlyToTheNewModule) {
  // Uses more than 32 bits, so a value cut on its way to the module would not compare equal.
  const vekPtrInt userData = static_cast<vekPtrInt>(0x7FEDCBA987654321);
  vekMODULE a = vekLoadLib(0, TEST_MODULE_A, userData);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vekModuleCount(), 1);
  // The mark is what the module answered to the query. A non-zero mark keeps later binding runs
  // from binding it again.
  EXPECT_EQ(vekModuleBoundMark(0), 5);
  EXPECT_NE(std::string(vekModuleFileName(0)).find("core_framework_test_module_a"), std::string::npos);

  Recorded ra = recorded(a);
  std::vector<uint32_t> expected = {VEK_DLL_QUERY, VEK_DLL_USER_DATA};
  expected.insert(expected.end(), kServiceOrder.begin(), kServiceOrder.end());
  EXPECT_EQ(ra.codes, expected);
  EXPECT_EQ(valueOf(ra, VEK_DLL_USER_DATA), userData);
  // Compares addresses, not text: the module is handed the host's own title buffer.
  EXPECT_EQ(valueOf(ra, VEK_DLL_APP_TITLE), reinterpret_cast<vekPtrInt>(vekGetAppTitle()));
  EXPECT_EQ(valueOf(ra, VEK_DLL_LIB_INSTANCE), 0);
  EXPECT_EQ(valueOf(ra, VEK_DLL_MALLOC), reinterpret_cast<vekPtrInt>(&vekMalloc));
  EXPECT_EQ(valueOf(ra, VEK_DLL_POOL + 4), reinterpret_cast<vekPtrInt>(&vekPoolFree));
  EXPECT_EQ(valueOf(ra, VEK_DLL_CFG + 2), reinterpret_cast<vekPtrInt>(vekCfgSectionPool()));
  EXPECT_EQ(valueOf(ra, VEK_DLL_COMMON_CONFIG), reinterpret_cast<vekPtrInt>(vekGetRegInfo()->commonConfig));
  // A module calls through these, so each code must carry its own function.
  auto fn = [](auto* function) { return reinterpret_cast<vekPtrInt>(function); };
  // The order check above sees only the codes; two functions swapped between codes would show up
  // only here.
  const std::pair<uint32_t, vekPtrInt> functions[] = {
      {VEK_DLL_ASSERT, fn(&vekRaiseSignal)},
      {VEK_DLL_MESSAGE, fn(&vekMessage)},
      {VEK_DLL_WARNING, fn(&vekWarning)},
      {VEK_DLL_ERROR, fn(&vekError)},
      {VEK_DLL_LOG, fn(&vekLogPrintf)},
      {VEK_DLL_PROGRESS, fn(&vekProgress)},
      {VEK_DLL_SET_PROGRESS, fn(&vekSetProgressCB)},
      {VEK_DLL_PRINT, fn(&vekPrint)},
      {VEK_DLL_MALLOC + 1, fn(&vekCalloc)},
      {VEK_DLL_MALLOC + 2, fn(&vekRealloc)},
      {VEK_DLL_MALLOC + 3, fn(&vekFree)},
      {VEK_DLL_POOL + 0, fn(&vekPoolCreate)},
      {VEK_DLL_POOL + 1, fn(&vekPoolDestroy)},
      {VEK_DLL_POOL + 2, fn(&vekPoolAlloc)},
      {VEK_DLL_POOL + 3, fn(&vekPoolCalloc)},
      {VEK_DLL_CFG + 0, fn(&vekCfgGetStore)},
      {VEK_DLL_CFG + 1, fn(&vekCfgGetDefaultSection)},
      {VEK_DLL_CFG + 3, fn(vekCfgValuePool())},
      {VEK_DLL_CFG + 4, fn(&vekCfgNoteChange)},
  };
  for (const auto& [code, value] : functions) EXPECT_EQ(valueOf(ra, code), value) << code;

  // The module's framework is its own copy: same title text, another buffer,
  // no stores of its own, and the host's stores through the accessor.
  auto title = reinterpret_cast<TextFn>(vekFindRunTimeFunc(a, "testModuleTitle", 0, 1));
  EXPECT_STREQ(title(), "Module Host");
  EXPECT_NE(title(), vekGetAppTitle());
  EXPECT_EQ(reinterpret_cast<StoreFn>(vekFindRunTimeFunc(a, "testModuleOwnStore", 0, 1))(), nullptr);
  EXPECT_EQ(reinterpret_cast<StoreFn>(vekFindRunTimeFunc(a, "testModuleHostStore", 0, 1))(),
            vekCfgGetStore(VEKCFG_APP));

  // A second module: the first is not bound again; only the new one gets code 4.
  vekMODULE b = vekLoadLib(0, TEST_MODULE_B, 42);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(recorded(a).codes.size(), expected.size());
  Recorded rb = recorded(b);
  EXPECT_EQ(rb.codes, expected);
  EXPECT_EQ(valueOf(rb, VEK_DLL_USER_DATA), 42);
  // It answered 0 to the query, so the next binding run binds it again, without code 4.
  EXPECT_EQ(vekModuleBoundMark(1), 0);
  ASSERT_EQ(vekBindModules(nullptr, 0), 1);
  rb = recorded(b);
  // The first binding sent 38 codes: the query, code 4 and 36 services. The second adds 37, as
  // code 4 is left out, which makes 75. Index 38 is therefore the second query and index 39 is
  // code 1.
  ASSERT_EQ(rb.codes.size(), 2 * expected.size() - 1);
  EXPECT_EQ(rb.codes[expected.size()], VEK_DLL_QUERY);
  EXPECT_EQ(rb.codes[expected.size() + 1], 1u);
  EXPECT_TRUE(g_boxes.empty());

  // Unbinding: a detached module leaves its entry free and is skipped.
  EXPECT_EQ(vekProcessDllDetach(b), 1);
  // Detaching clears the handle and file name but keeps the entry, so the count stays 2 and other
  // modules keep their index.
  EXPECT_EQ(vekModuleCount(), 2);
  EXPECT_EQ(vekModuleHandle(1), nullptr);
  EXPECT_STREQ(vekModuleFileName(1), "");
  ASSERT_EQ(vekBindModules(nullptr, 0), 1);
  vekFreeLibs();
  EXPECT_EQ(vekModuleCount(), 0);
}

// A module's copy adds to the host's stores through the hooks: the host's
// finds, fast once it has looked a name up, see the new section and value.
TEST_F(Modules, SettingsAModuleAddsToTheHostsStoresAreFoundByTheHost) {
  vekMODULE a = vekLoadLib(0, TEST_MODULE_A, 0);
  ASSERT_NE(a, nullptr);
  int32_t i = 0;
  // These failed lookups come first on purpose: if the host remembered "not found" and missed the
  // module's change, the finds below would fail.
  EXPECT_EQ(vekCfgFindSection(VEKCFG_APP, "FromModule"), nullptr);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "Depth", &i), 0);
  const uint32_t before = vekCfgChangeCount();
  // The 12 stands for three arguments of 4 bytes each, even where a pointer is wider; it only has
  // to match the exported name.
  auto add = reinterpret_cast<AddIntFn>(vekFindRunTimeFunc(a, "testModuleAddHostInt", 12, 1));
  ASSERT_EQ(add("FromModule", "Depth", 17), 1);
  EXPECT_GE(vekCfgChangeCount(), before + 2);  // a section and a value
  // Names are matched without regard to case. The next check shows that a new section goes to the
  // head of the store's list.
  vekCFGSECTION* sec = vekCfgFindSection(VEKCFG_APP, "frommodule");
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(sec, vekCfgGetStore(VEKCFG_APP)->sections);
  ASSERT_EQ(vekCfgGetInt(VEKCFG_APP, "FROMMODULE", "depth", &i), 1);
  EXPECT_EQ(i, 17);
  // The module sets the value again, adding nothing: a read the host keeps sees it.
  vekCFGKEPT kept{};
  // The first read fills the zeroed record with 17. The next one reuses it and must still notice
  // the 18.
  ASSERT_EQ(vekCfgGetIntKept(&kept, VEKCFG_APP, "FromModule", "Depth", &i), 1);
  ASSERT_EQ(add("FromModule", "Depth", 18), 1);
  ASSERT_EQ(vekCfgGetIntKept(&kept, VEKCFG_APP, "FromModule", "Depth", &i), 1);
  EXPECT_EQ(i, 18);
}

TEST_F(Modules, RunTimeFunctionsAreFoundByDecoratedName) {
  vekMODULE a = vekLoadLib(0, TEST_MODULE_A, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(vekFindRunTimeFunc(a, "vekDllInit", 8, 0), nullptr);
  // With 0 as the last argument a missing function gives null; the same lookup with 1 ends the
  // process, as tested below.
  EXPECT_EQ(vekFindRunTimeFunc(a, "VEKGameInitDll", 4, 0), nullptr);
  EXPECT_EQ(vekFindRunTimeFunc(nullptr, "vekDllInit", 8, 0), nullptr);
  std::string tooLong(300, 'x');
  EXPECT_EQ(vekFindRunTimeFunc(a, tooLong.c_str(), 0, 0), nullptr);
  EXPECT_EQ(vekLoadLib(0, "no-such-module.so", 0), nullptr);
  // The failed load left no entry behind.
  EXPECT_EQ(vekModuleCount(), 1);

  // EXPECT_EXIT runs its statement in a child process, so the fatal exit does not end this one.
  // The threadsafe style starts that child by running the test program anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(vekFindRunTimeFunc(a, "VEKGameInitDll", 4, 1), ::testing::ExitedWithCode(VEK_EXIT_FATAL), "");
  EXPECT_EXIT(vekFindRunTimeFunc(nullptr, "X", 4, 1), ::testing::ExitedWithCode(VEK_EXIT_FATAL), "");
}

TEST_F(Modules, AModuleWithoutItsInitIsReportedAndSkipped) {
  vekMODULE bare = vekLoadLib(0, TEST_MODULE_BARE, 0);
  ASSERT_NE(bare, nullptr);
  // The load itself succeeds and the module stays registered; only its binding fails, which leaves
  // the mark at 0 and shows one box.
  EXPECT_EQ(vekModuleBoundMark(0), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].find("Module "), 0u);
  EXPECT_NE(g_boxes[0].find(": missing run-time function vekDllInit (error code"), std::string::npos);
}

TEST_F(Modules, TheRegistryHoldsAHundredEntriesCountingDetachedOnes) {
  // The addresses of these ints serve as distinct module handles, with no library behind them. The
  // extra one is for the attach that must fail.
  int marker[VEK_MODULE_MAX + 1];
  for (int i = 0; i < VEK_MODULE_MAX; ++i) {
    ASSERT_EQ(vekProcessDllAttach(&marker[i]), 1);
    // Half of the entries are emptied this way, yet the next attach fails: a detached entry still
    // takes up room until vekFreeLibs.
    if (i % 2) vekProcessDllDetach(&marker[i]);
  }
  EXPECT_EQ(vekProcessDllAttach(&marker[VEK_MODULE_MAX]), 0);
  EXPECT_EQ(vekModuleCount(), VEK_MODULE_MAX);
  // A load into a full registry fails and unloads the library again.
  EXPECT_EQ(vekLoadLib(0, TEST_MODULE_A, 0), nullptr);
  // The markers must be detached before vekFreeLibs, which skips empty entries, because they are
  // not libraries that could be unloaded. The odd ones are detached a second time here.
  for (int i = 0; i < VEK_MODULE_MAX; ++i) vekProcessDllDetach(&marker[i]);
  vekFreeLibs();
  EXPECT_EQ(vekModuleCount(), 0);
}
