// The binding of the shared game library in-process: '&DLL' loads the real
// library, installs its command address and the lookup, the language set-up
// takes the demo language, and the destroy frees it all. The process cases
// are in drovak_test.cpp.
#include "game/start/gm_start_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/config/gm_config_testface.h"
#include "gamelib/vekgame.h"
#include "platform/win/winmodule.h"
#include "platform/win/winregistry.h"
#include "platform/win/wintext.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

#include "platform/win/winregistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The framework, data I/O and message framework the binding needs.
class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts without a remembered language (the per-user store).
    std::filesystem::remove(winRegFilePath());
    winRegReload();
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.title = "Drovak binding test", .parts = Parts::kFramework | Parts::kData | Parts::kMessages}))
        << framework.failure();
  }
  void TearDown() override {
    gmcTermLanguage();
    gmpDestroyAddress(GM_ADR_DLL, 0);
    framework.stop();
    vekFreeLibs();
  }
  static bool bind() { return gmpCreateAddress(GM_ADR_DLL, 0, GMPA_SYSTEM, _gmDllProc, 0, 1) != nullptr; }
  drovak::testing::Framework framework;
};

}  // namespace

TEST_F(Binding, LoadsTheLibraryWithItsCommandAddressAndFreesIt) {
  ASSERT_TRUE(bind()) << gmDllPath();
  EXPECT_EQ(gmDllIsLoaded(), 1);
  EXPECT_NE(std::string(gmDllPath()).find(VEKGAME_LIBRARY), std::string::npos);
  ASSERT_NE(gmpFindAddress(GM_CLASS_COMMAND, 0), nullptr);
  // config.gm and the log reach the optional exports through the lookup.
  ASSERT_NE(_gmLibraryLookup(), nullptr);
  EXPECT_NE(_gmLibraryLookup()("SetPackFile", 8), nullptr);
  EXPECT_NE(_gmLibraryLookup()("VEKGmdErrorCB", 4), nullptr);
  EXPECT_EQ(_gmLibraryLookup()("VEKNoSuchExport", 4), nullptr);
  // The library bound itself through the service codes.
  ASSERT_EQ(vekModuleCount(), 1);
  EXPECT_NE(vekModuleBoundMark(0), 0);
  vekSlider** sliders = nullptr;
  EXPECT_EQ(gmDllSettingsRead("no-such-file.ini", &sliders), -1);
  // The handler's messages.
  for (uint32_t m :
       std::initializer_list<uint32_t>{GMP_TIMER, GMP_TIMER_CLASS, GMP_RENDER, GMP_TERM_APP, GMP_TERM})
    EXPECT_EQ(gmpSendTo(GM_ADR_DLL, 0, m, 0, nullptr), 1) << m;
  EXPECT_EQ(gmpSendTo(GM_ADR_DLL, 0, GMP_TERM + 1, 0, nullptr), 0);

  gmpDestroyAddress(GM_ADR_DLL, 0);
  EXPECT_EQ(gmDllIsLoaded(), 0);
  EXPECT_EQ(gmpFindAddress(GM_CLASS_COMMAND, 0), nullptr);
  EXPECT_EQ(_gmLibraryLookup(), nullptr);
  EXPECT_EQ(vekModuleHandle(0), nullptr);
  // Without the library nothing is called.
  EXPECT_EQ(gmDllFailInit(501, 0), -1);
  EXPECT_EQ(gmDllFailLoad(705), nullptr);
  EXPECT_EQ(gmcInitLanguage(), 0);
}

// Two demo languages and none remembered: the language dialog's default
// answer, the first by name.
TEST_F(Binding, LanguageSetUpTakesTheDemoLanguage) {
  ASSERT_TRUE(bind());
  ASSERT_EQ(gmcInitLanguage(), 1);
  vekSTRTABLE* table = gmcLanguageTable();
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->language, DROVAK_LANGUAGE_DEFAULT);
  EXPECT_EQ(vekCurTable, table);
  EXPECT_STREQ(gmcLanguageName(), "English");
  EXPECT_STREQ(_vekGetString(nullptr, DROVAK_TEXT_TITLE), "Drovak");
  gmcTermLanguage();
  EXPECT_EQ(gmcLanguageTable(), nullptr);
  EXPECT_EQ(vekCurTable, nullptr);
}

// The interface hears of every table that becomes current and of its end,
// so that a reloaded language is checked again.
namespace {
std::vector<vekSTRTABLE*> g_languages;
}  // namespace

TEST_F(Binding, EveryLanguageSetUpTellsTheInterface) {
  g_languages.clear();
  gmUISERVICES hook{};
  hook.version = GM_UI_VERSION;
  hook.languageChanged = [](vekSTRTABLE* table) { g_languages.push_back(table); };
  ASSERT_EQ(gmInstallUI(&hook), 1);
  ASSERT_TRUE(bind());
  ASSERT_EQ(gmcInitLanguage(), 1);
  vekSTRTABLE* first = gmcLanguageTable();
  ASSERT_EQ(gmcInitLanguage(), 1);  // a reload replaces the table
  vekSTRTABLE* second = gmcLanguageTable();
  gmcTermLanguage();
  gmInstallUI(nullptr);
  EXPECT_EQ(g_languages, (std::vector<vekSTRTABLE*>{first, nullptr, second, nullptr}));
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
}

// Typed text follows the language: a Russian table switches it to the
// Cyrillic page, the demo's English table back to the Western one.
TEST_F(Binding, TheLanguageChoosesTheCodePageOfTypedText) {
  // One pair a folder: it is taken without a dialog.
  auto onePair = [](const char* language) {
    const std::string folder = drovak::testing::scratchDir(std::string("gamedll/") + language);
    for (const char* part : {"System", "Game"}) {
      std::filesystem::create_directories(folder + "/" + part);
      const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, language, 0x1234, 0x77, {{2, 0, language}});
      std::ofstream((folder + "/" + part + "/" + language + ".tbl").c_str(), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return folder;
  };
  for (const auto& [language, codePage] :
       {std::pair{"Russian", WIN_CP_CYRILLIC}, std::pair{"English", WIN_CP_LATIN}}) {
    VEKCommandLine cl;
    cl.Parse(("-lang " + onePair(language)).c_str());
    ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
    if (!gmDllIsLoaded()) ASSERT_TRUE(bind());
    ASSERT_EQ(gmcInitLanguage(), 1);
    EXPECT_STREQ(gmcLanguageName(), language);
    EXPECT_EQ(winGetTextCodePage(), codePage) << language;
    _gmcResetOptions();
  }
}

TEST_F(Binding, MissingLanguageFilesFailTheSetUp) {
  const std::string empty = drovak::testing::scratchDir("gamedll/nolanguage");
  std::filesystem::create_directories(empty);
  VEKCommandLine cl;
  cl.Parse(("-lang " + empty).c_str());
  ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
  ASSERT_TRUE(bind());
  EXPECT_EQ(gmcInitLanguage(), 0);
  EXPECT_EQ(gmcLanguageTable(), nullptr);
  _gmcResetOptions();
}

// GMP_INIT_APP hands the library the settings, script, spline and sound
// folders, each type in the order of the path table.
TEST_F(Binding, InitAppHandsTheLibraryItsFolders) {
  ASSERT_EQ(gmPathInit(), 1);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SOUND, "/d/sound", 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SCRIPT, "/d/script1", 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_DB, "/d/models", 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SETTINGS, "/d/settings", 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SCRIPT, "/d/script2", 0, 0);
  setenv(GM_DLL_PATH_ENV, DROVAK_VEKGAME_STUB, 1);
  const bool bound = bind();
  unsetenv(GM_DLL_PATH_ENV);
  ASSERT_TRUE(bound);
  EXPECT_EQ(gmpSendTo(GM_ADR_DLL, 0, GMP_INIT_APP, 0, nullptr), 1);
  auto calls = reinterpret_cast<const char* (*)()>(winFindExport(vekModuleHandle(0), "stubSetPathCalls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_STREQ(calls(), "Settings=/d/settings;Script=/d/script1;Script=/d/script2;Sound=/d/sound;");
  gmPathTerm();
}
