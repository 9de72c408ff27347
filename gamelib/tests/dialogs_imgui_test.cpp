// The library's dialogs in their ImGui windows, drawn headless: the language
// dialog speaks the language selected in it at once (its texts, its caption,
// Cyrillic drawn in its code page); the failure report nests its message
// list. And the crash handler the library puts back.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/windialog.h"
#include "platform/win/windialog_testface.h"
#include "platform/win/winregistry.h"
#include "testing/chunkbytes.h"
#include "testing/dialogcheck.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

using drovak::testing::scratchDir;
using drovak::testing::writeBytes;

namespace {

constexpr int32_t CHOOSE = 1015;  // the label above the list

void pair(const std::string& folder, const std::string& file, const std::string& language,
          const std::string& caption, const std::string& label) {
  for (const char* dir : {VEKG_LANG_SYSTEM_DIR, VEKG_LANG_GAME_DIR}) {
    const std::vector<StrTabEntry> entries = {{1, 0, caption}, {CHOOSE, 0, label}};
    ASSERT_TRUE(writeBytes(scratchDir(folder + "/" + dir) + "/" + file + ".tbl",
                           StrTabWriter::build(0x20000, language, 7, 11, entries)));
  }
}

struct Seen {
  std::string caption, label;
  int ink = 0;  // dark pixels of the label
};

struct Watch {
  std::vector<Seen> frames;
  static void hook(winDIALOG* d, int, void* user) {
    Seen s;
    winGetItemText(d, 0, &s.caption);
    winGetItemText(d, CHOOSE, &s.label);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0, x, y, cw, ch;
    if (winDialogCapture(&rgba, &w, &h) && winDialogControlPixels(d, CHOOSE, &x, &y, &cw, &ch))
      for (int j = y; j < y + ch && j < h; ++j)
        for (int i = x; i < x + cw && i < w; ++i) s.ink += rgba[(static_cast<size_t>(j) * w + i) * 4] < 128;
    static_cast<Watch*>(user)->frames.push_back(s);
  }
};

}  // namespace

TEST(LanguageDialogImGui, SpeaksTheSelectedLanguageAtOnce) {
  ASSERT_EQ(tioInit(), 1);
  winRegDeleteKey(VEKG_REG_KEY);
  ASSERT_EQ(vekgCreateRegKey(), 1);
  pair("lang", "english", "English", "Games", "Choose language:");
  // "Выбор языка:" in code page 1251.
  pair("lang", "russian", "Russian", "\xC8\xE3\xF0\xFB", "\xC2\xFB\xE1\xEE\xF0 \xFF\xE7\xFB\xEA\xE0:");
  ASSERT_TRUE(winRegSetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, "English"));
  Watch watch;
  winDialogSetFrontEnd(WIN_FRONT_IMGUI);
  winDialogSetFrameHook(Watch::hook, &watch);
  winDialogClearScript();
  winDialogPushScript("select 1008 1");  // the list sorts: English, Russian
  winDialogPushScript("press 1009");
  int32_t found = 0;
  vekSTRTABLE* game = vekgChooseLanguage(scratchDir("lang").c_str(), &found, true);
  winDialogSetFrameHook(nullptr, nullptr);
  winDialogSetFrontEnd(WIN_FRONT_AUTO);
  ASSERT_NE(game, nullptr);
  EXPECT_STREQ(game->language, "Russian");
  vekFreeTable(game);
  vekgFreeLanguage();
  tioTerm(0);

  // Two frames in English, then the selection's frame in Russian.
  ASSERT_GE(watch.frames.size(), 3u);
  EXPECT_EQ(watch.frames[0].caption, "Games");
  EXPECT_EQ(watch.frames[0].label, "Choose language:");
  const Seen& russian = watch.frames[2];
  EXPECT_EQ(russian.caption, "\xC8\xE3\xF0\xFB");
  EXPECT_EQ(russian.label, "\xC2\xFB\xE1\xEE\xF0 \xFF\xE7\xFB\xEA\xE0:");
  // Both labels are drawn as text of about the same length: the Cyrillic one
  // in real glyphs, not dropped.
  EXPECT_GT(watch.frames[0].ink, 30);
  EXPECT_GT(russian.ink, watch.frames[0].ink / 2);
}

// The failure report opens its message list from its own window (a nested
// run with an ImGui context of its own) and takes input again after it.
TEST(FailureDialogImGui, MoreOpensTheListAndComesBack) {
  struct Seen {
    std::vector<char> which;  // 'r' the report's frames, 'l' the list's
    static void hook(winDIALOG* d, int, void* user) {
      static_cast<Seen*>(user)->which.push_back(winDialogControlKind(d, 1037) != WIN_CTL_NONE ? 'l' : 'r');
    }
  } seen;
  vekgErrorLine("a line for the list");
  winDialogSetFrontEnd(WIN_FRONT_IMGUI);
  winDialogSetFrameHook(Seen::hook, &seen);
  winDialogClearScript();
  for (const char* line : {"press 1013", "press 1011", "press 1011"}) winDialogPushScript(line);
  EXPECT_EQ(vekgFailInit(523, 0), 1);
  winDialogSetFrameHook(nullptr, nullptr);
  winDialogSetFrontEnd(WIN_FRONT_AUTO);
  // Report, list, report again: each drawn at least its two first frames.
  std::string order;
  for (char c : seen.which)
    if (order.empty() || order.back() != c) order += c;
  EXPECT_EQ(order, "rlr");
  EXPECT_GE(std::count(seen.which.begin(), seen.which.end(), 'l'), 2);
}

// The handler's GM_MSG_SCREEN_SIZE puts the crash handler back over one
// another part installed (the handler before the test is restored after).
TEST(CrashHandlerOfTheLibrary, ScreenSizeMessageInstallsItAgain) {
  const int signals[] = {SIGSEGV, SIGBUS, SIGFPE};
  struct sigaction before[3]{}, foreign{}, now{};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sigaction(signals[i], nullptr, &before[i]), 0);
  foreign.sa_handler = [](int) {};
  sigemptyset(&foreign.sa_mask);
  ASSERT_EQ(sigaction(SIGSEGV, &foreign, nullptr), 0);
  EXPECT_EQ(vekgHandler(GM_MSG_SCREEN_SIZE, nullptr, 0, 0, nullptr), 1);
  ASSERT_EQ(sigaction(SIGSEGV, nullptr, &now), 0);
  EXPECT_NE(now.sa_handler, foreign.sa_handler);
  EXPECT_TRUE(now.sa_flags & SA_ONSTACK);
  EXPECT_TRUE(now.sa_flags & SA_SIGINFO);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &before[i], nullptr);
}

// Every dialog of the library in its ImGui window with its English texts,
// measured as drawn (testing/dialogcheck.h): the language dialog, the video
// set-up, the failure report and its message list. Each text whole in its
// place and the window, none over another text or control, every glyph in
// the font.
TEST(LibraryDialogsImGui, ShowTheirTextsWholeAndApart) {
  drovak::testing::DialogLook look;
  look.begin();
  winDialogClearScript();
  // The language dialog as a first start shows it: two languages, English chosen.
  ASSERT_EQ(tioInit(), 1);
  winRegDeleteKey(VEKG_REG_KEY);
  ASSERT_EQ(vekgCreateRegKey(), 1);
  pair("langlook", "english", "English", "Vekstan Games", vekgEnglish(CHOOSE));
  pair("langlook", "german", "German", "Vekstan Games", vekgEnglish(CHOOSE));
  ASSERT_TRUE(winRegSetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, "English"));
  winDialogPushScript("press 1009");
  int32_t found = 0;
  vekSTRTABLE* game = vekgChooseLanguage(scratchDir("langlook").c_str(), &found, true);
  ASSERT_NE(game, nullptr);
  vekFreeTable(game);
  // The video set-up's template with a driver and a mode in its lists.
  {
    winDIALOG* d = winDialogFromTemplate(VEKG_HWR_DIALOG);
    ASSERT_NE(d, nullptr);
    winDialogSetTexts(
        d, 0, [](int id, void*) -> const char* { return vekgEnglish(id)[0] ? vekgEnglish(id) : nullptr; },
        nullptr);
    for (int id : winDialogControlIds(d))
      if (winDialogControlKind(d, id) == WIN_CTL_COMBO) winItemSetSel(d, id, winItemAdd(d, id, "llvmpipe"));
    winDialogPushScript("press 2");
    winDialogRun(d);
    winDialogDestroy(d);
  }
  vekgFreeLanguage();
  tioTerm(0);
  // The failure report, its message list, the report again.
  vekgErrorLine("a line for the list");
  for (const char* line : {"press 1013", "press 1011", "press 1011"}) winDialogPushScript(line);
  EXPECT_EQ(vekgFailInit(523, 0), 1);
  look.end();
  EXPECT_EQ(look.templates,
            (std::set<int>{VEKG_LANG_DIALOG.id, VEKG_HWR_DIALOG.id, VEKG_FAIL_DIALOG.id, VEKG_LINES_DIALOG.id}));
  EXPECT_TRUE(look.problems.empty()) << look.lines();
}
