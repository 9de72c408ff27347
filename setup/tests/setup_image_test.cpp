// The launcher (101) and the configuration dialog (104) as a user sees them:
// each job run by the program's own run through the dialogs' ImGui front end,
// drawn headless, its frame read back with probes: the window is the
// template's size, the enabled buttons carry dark text and the disabled
// installer none, the values the script holds are ticked; and every text
// measured as drawn (testing/dialogcheck.h): whole in its place, apart.
#include "platform/win/windialog_testface.h"
#include "setup/setup.h"
#include "setup/tests/setup_fixture.h"
#include "testing/dialogcheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The SDL key code of Esc is its character.
constexpr int32_t kKeyEscape = 27;

struct Frame {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  template <typename Test>
  int count(const winDIALOG* d, int id, Test test) const {
    int x = 0, y = 0, w = 0, h = 0;
    if (!winDialogControlPixels(d, id, &x, &y, &w, &h)) return -1;
    int n = 0;
    for (int j = y; j < y + h && j < height; ++j)
      for (int i = x; i < x + w && i < width; ++i) n += test(&rgba[(size_t(j) * size_t(width) + size_t(i)) * 4]);
    return n;
  }
  // Text at full strength: every channel dark.
  int dark(const winDIALOG* d, int id) const {
    return count(d, id, [](const uint8_t* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; });
  }
  // The accent's blue of a tick: little red, much blue.
  int blue(const winDIALOG* d, int id) const {
    return count(d, id, [](const uint8_t* p) { return p[0] < 60 && p[2] > 150; });
  }
};

// Runs a job in the ImGui window; at its third frame the probe looks, then Esc.
class SetupImage : public SetupFixture {
 protected:
  std::function<void(winDIALOG*, const Frame&)> look;

  static void hook(winDIALOG* d, int number, void* user) {
    auto* self = static_cast<SetupImage*>(user);
    drovak::testing::DialogLook::hook(d, number, &self->texts_);
    if (number == 2) {
      Frame f;
      ASSERT_TRUE(winDialogCapture(&f.rgba, &f.width, &f.height));
      self->look(d, f);
      self->looked_ = true;
    }
    if (number >= 2) winDialogKey(kKeyEscape);
  }

  void runShown(const std::string& option) {
    winDialogSetFrontEnd(WIN_FRONT_IMGUI);
    winDialogSetFrameHook(hook, this);
    EXPECT_EQ(run(option), 0);
    winDialogSetFrameHook(nullptr, nullptr);
    winDialogSetFrontEnd(WIN_FRONT_AUTO);
    EXPECT_TRUE(looked_);
    EXPECT_TRUE(texts_.problems.empty()) << texts_.lines();
  }

  bool looked_ = false;
  drovak::testing::DialogLook texts_;
};

}  // namespace

TEST_F(SetupImage, LauncherButtonsAndBuildLine) {
  look = [](winDIALOG* d, const Frame& f) {
    EXPECT_EQ(f.width, winDlgPixelsX(366));
    EXPECT_EQ(f.height, winDlgPixelsY(196));
    // Play, documentation, graphics and exit are live; no installer is run.
    for (int id : {SETUP_ID_PLAY, SETUP_ID_DOCS, SETUP_ID_GRAPHICS, SETUP_ID_EXIT})
      EXPECT_GT(f.dark(d, id), 10) << id;
    EXPECT_EQ(f.dark(d, SETUP_ID_INSTALL), 0);
    EXPECT_GT(f.dark(d, SETUP_ID_BUILD), 10);
    std::string build;
    ASSERT_TRUE(winGetItemText(d, SETUP_ID_BUILD, &build));
    EXPECT_EQ(build, "Build 9.87.6543");
  };
  runShown("-startup");
  // Esc closed the launcher without starting anything.
  EXPECT_FALSE(std::filesystem::exists(gameOut_));
}

TEST_F(SetupImage, ConfigurationShowsTheScriptsValues) {
  drovak::testing::writeText(config_ + "/config.gm",
                             "Set \"Inp_Sync\" 0\nSet \"VIDEO_VSync\" 1\nSet \"VIDEO_ForceRefreshRate\" 85\n");
  look = [](winDIALOG* d, const Frame& f) {
    EXPECT_EQ(f.width, winDlgPixelsX(291));
    EXPECT_EQ(f.height, winDlgPixelsY(306));
    // Ticked: VSync (script) and sound (initial state); clear: input sync
    // (script) and mip-maps (initial state).
    EXPECT_GT(f.blue(d, 1019), 4);
    EXPECT_GT(f.blue(d, 1022), 4);
    EXPECT_EQ(f.blue(d, 1017), 0);
    EXPECT_EQ(f.blue(d, 1018), 0);
    // The list shows the script's rate, the field the default double-click time.
    EXPECT_GT(f.dark(d, SETUP_ID_RATE), 10);
    EXPECT_GT(f.dark(d, SETUP_ID_DBLCLICK), 5);
    EXPECT_EQ(winItemGetData(d, SETUP_ID_RATE, winItemGetSel(d, SETUP_ID_RATE)), 85);
  };
  runShown("-config");
  // Esc is Cancel: the script stays as it was.
  EXPECT_EQ(drovak::testing::readText(config_ + "/config.gm"),
            "Set \"Inp_Sync\" 0\nSet \"VIDEO_VSync\" 1\nSet \"VIDEO_ForceRefreshRate\" 85\n");
}
