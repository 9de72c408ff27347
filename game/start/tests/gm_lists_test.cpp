// The script, slider and curve lists over folders built in the test: the
// first file of a name wins, slider files fill sections of store 3, and the
// curve list stops at its cap.
#include "game/start/gm_start_local.h"
#include "game/start/gm_start_testface.h"

#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class Lists : public ::testing::Test {
 protected:
  drovak::testing::Framework framework;
  std::string root_;

  void SetUp() override {
    winSetHeadless(1);
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "Drovak", .parts = Parts::kFramework | Parts::kData | Parts::kScripts}))
        << framework.failure();
    ASSERT_EQ(gmPathInit(), 1);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = drovak::testing::scratchDir("lists/" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    gmcTermScripts();
    _gmcTermSliders();
    _gmcTermSplines();
    gmPathTerm();
    framework.stop();
  }
  std::string folder(const char* type, const std::string& name) {
    const std::string path = root_ + "/" + name;
    fs::create_directories(path);
    EXPECT_EQ(gmPathAdd(GM_PATH_KIND_ALL, type, path.c_str(), 0, 0), 1);
    return path;
  }
  static float storedFloat(const char* section, const char* key) {
    float v = -1;
    EXPECT_TRUE(vekCfgGetFloat(VEKCFG_SESSION, section, key, &v)) << section << "/" << key;
    return v;
  }
  static int32_t storedInt(const char* section, const char* key) {
    int32_t v = -1;
    EXPECT_TRUE(vekCfgGetInt(VEKCFG_SESSION, section, key, &v)) << section << "/" << key;
    return v;
  }
};

}  // namespace

// Two folders with a script of the same name give the first folder's; a
// subfolder is walked; a script with errors is not found.
TEST_F(Lists, ScriptsFirstNameWins) {
  const std::string a = folder(GM_PATH_SCRIPT, "a"), b = folder(GM_PATH_SCRIPT, "b");
  writeFile(a + "/intro.ini", "Section Keys \"Main\"\n  Which = 1\nEnd\n");
  writeFile(b + "/INTRO.ini", "Section Keys \"Main\"\n  Which = 2\nEnd\n");
  writeFile(b + "/deeper/other.ini", "Section Keys \"Main\"\n  Which = 3\nEnd\n");
  writeFile(b + "/.hidden/skipped.ini", "Section Keys \"Main\"\n  Which = 4\nEnd\n");
  writeFile(a + "/notes.txt", "not a script");
  writeFile(a + "/broken.ini", "Section Keys \"Main\"\n  Which = \n");
  ASSERT_EQ(_gmcInitScripts(), 1);
  int32_t which = 0;
  scrpSCRIPT* intro = gmcFindScript("Intro.ini");
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(scrpGetInt(intro, "Main", "Which", &which), 1);
  EXPECT_EQ(which, 1);
  scrpSCRIPT* other = gmcFindScript("other.ini");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(scrpGetInt(other, "Main", "Which", &which), 1);
  EXPECT_EQ(which, 3);
  EXPECT_EQ(gmcFindScript("skipped.ini"), nullptr);
  EXPECT_EQ(gmcFindScript("broken.ini"), nullptr);
  EXPECT_EQ(gmcFindScript("notes.txt"), nullptr);
}

// Map scripts go at the unload; the start-up's stay.
TEST_F(Lists, MapScriptsAreFreedAlone) {
  const char text[] = "Section S\n  K = 1\nEnd\n";
  ASSERT_EQ(gmcAddScript(scrpConvertText("kept", text, sizeof text - 1), 0), 1);
  ASSERT_EQ(gmcAddScript(scrpConvertText("map", text, sizeof text - 1), 1), 1);
  gmcFreeMapScripts();
  EXPECT_NE(gmcFindScript("kept"), nullptr);
  EXPECT_EQ(gmcFindScript("map"), nullptr);
  ASSERT_EQ(gmcAddScript(scrpConvertText("again", text, sizeof text - 1), 1), 1);
  EXPECT_NE(gmcFindScript("again"), nullptr);
}

// Slider files become sections of store 3 named after the file: an "ini"
// beats a "vek" of the same name, an earlier folder a later one; float
// sliders store the value at their position, integer sliders the position,
// spline sliders nothing.
TEST_F(Lists, SliderFilesFillStoreThree) {
  const std::string a = folder(GM_PATH_SETTINGS, "a"), b = folder(GM_PATH_SETTINGS, "b");
  ASSERT_TRUE(vekgWriteSliderText((a + "/car.ini").c_str(),
                                  {vekgMakeSlider("Speed", VEK_SLIDER_FLOAT, 0, 100, 25, 20.0f, 60.0f, ""),
                                   vekgMakeSlider("Laps", 0, 1, 9, 4, 0.0f, 0.0f, ""),
                                   vekgMakeSlider("Flat", VEK_SLIDER_FLOAT, 3, 3, 3, 5.0f, 9.0f, ""),
                                   vekgMakeSlider("Curve", VEK_SLIDER_SPLINE, 0, 10, 5, 0.0f, 1.0f, "")}));
  ASSERT_TRUE(vekgWriteSliderFile((a + "/car.vek").c_str(), {vekgMakeSlider("Laps", 0, 1, 9, 8, 0.0f, 0.0f, "")}));
  ASSERT_TRUE(vekgWriteSliderFile((a + "/hud.vek").c_str(),
                                  {vekgMakeSlider("Scale", VEK_SLIDER_FLOAT, 0, 10, 5, 0.5f, 1.5f, "")}));
  ASSERT_TRUE(
      vekgWriteSliderText((b + "/hud.ini").c_str(), {vekgMakeSlider("Scale", 0, 0, 10, 7, 0.0f, 0.0f, "")}));
  ASSERT_TRUE(vekgWriteSliderText((b + "/CAR.ini").c_str(), {vekgMakeSlider("Laps", 0, 1, 9, 2, 0.0f, 0.0f, "")}));
  ASSERT_EQ(_gmcInitSliders(), 1);
  EXPECT_EQ(_gmcSliderFileCount(), 2);
  EXPECT_FLOAT_EQ(storedFloat("car", "Speed"), 30.0f);
  EXPECT_EQ(storedInt("car", "Laps"), 4);
  EXPECT_FLOAT_EQ(storedFloat("car", "Flat"), 0.0f);
  EXPECT_EQ(vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, "car"), "Curve", 0), nullptr);
  // "ini" files come first, so b's hud.ini beats a's hud.vek.
  EXPECT_EQ(storedInt("hud", "Scale"), 7);
  vekCFGVALUE* laps = vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, "car"), "Laps", 0);
  ASSERT_NE(laps, nullptr);
  EXPECT_EQ(laps->flags, 0) << "a slider value counts as loaded";
}

TEST_F(Lists, SliderValueBetweenTheEnds) {
  EXPECT_DOUBLE_EQ(_gmSliderValue(0, 100, 50, 20.0f, 60.0f), 40.0);
  EXPECT_DOUBLE_EQ(_gmSliderValue(10, 0, 0, 1.0f, 3.0f), 3.0);
  EXPECT_DOUBLE_EQ(_gmSliderValue(4, 4, 4, 1.0f, 3.0f), 0.0);
}

// The first 500 curve files are taken, later ones ignored; one of the same
// name in a later folder is ignored; a broken one cannot be found.
TEST_F(Lists, CurvesFirstNameWinsUpToTheCap) {
  const std::string a = folder(GM_PATH_SPLINE, "a"), b = folder(GM_PATH_SPLINE, "b");
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, R3D_SPL_CLAMP, 0);
  ASSERT_NE(s, nullptr);
  const r3dSPLKEYB2 keys[] = {{0, 0.0f, 0.0f, 0.0f, {-0.25f, 0.0f}, {0.25f, 0.0f}},
                              {0, 0.0f, 1.0f, 1.0f, {0.75f, 1.0f}, {1.25f, 1.0f}}};
  for (int32_t k = 0; k < 2; ++k) ASSERT_EQ(r3dSplInsertKey(s, k, &keys[k]), k);
  ASSERT_EQ(r3dSplExportTxt(s, (a + "/c0000.spl").c_str()), 1);
  r3dSplDestroy(s);
  for (int i = 1; i < static_cast<int>(GM_SPLINE_MAX) + 1; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/c%04d.spl", i);
    fs::copy_file(a + "/c0000.spl", a + name);
  }
  fs::remove(a + "/c0007.spl");
  writeFile(a + "/c0007.SPL", "broken");
  fs::copy_file(a + "/c0000.spl", b + "/C0001.spl");
  ASSERT_EQ(_gmcInitSplines(), 1);
  EXPECT_EQ(_gmcSplineCount(), static_cast<int32_t>(GM_SPLINE_MAX));
  ASSERT_NE(gmcFindSpline("C0000"), nullptr);
  EXPECT_NE(*gmcFindSpline("C0000"), nullptr);
  EXPECT_NE(gmcFindSpline("c0499"), nullptr);
  EXPECT_EQ(gmcFindSpline("c0500"), nullptr);
  EXPECT_EQ(gmcFindSpline("c0007"), nullptr);
  // Asked again by one buffer: each name it holds finds its own curve, and
  // none once the curves are freed, until they are loaded again.
  char name[8];
  r3dSpline** found[2] = {};
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 2; ++i) {
      std::snprintf(name, sizeof name, i ? "C%04d" : "c%04d", 3 + i);
      r3dSpline** f = gmcFindSpline(name);
      ASSERT_NE(f, nullptr) << name;
      if (round == 0) found[i] = f;
      EXPECT_EQ(f, found[i]) << name;
    }
  EXPECT_NE(found[0], found[1]);
  EXPECT_EQ(found[1], gmcFindSpline("c0004"));
  gmcFreeSplines();
  EXPECT_EQ(gmcFindSpline(name), nullptr);
  ASSERT_EQ(_gmcInitSplines(), 1);
  EXPECT_NE(gmcFindSpline(name), nullptr);
  EXPECT_EQ(gmcFindSpline("c0007"), nullptr);
}
