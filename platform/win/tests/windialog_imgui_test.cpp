// The ImGui front end drawn headless (SDL's offscreen driver, Mesa): the
// dialog's face, the default button's frame, a tick after a click, label
// text and Cyrillic text read back from the frame, Enter and Esc; the cell
// against the font, and the crash report's texts measured as drawn.
#include "platform/win/wincrash.h"
#include "platform/win/windialog.h"
#include "platform/win/windialog_testface.h"
#include "platform/win/winquit.h"
#include "platform/win/wintext.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "testing/dialogcheck.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

using DialogPtr = std::unique_ptr<winDIALOG, void (*)(winDIALOG*)>;

constexpr int LABEL = 10, TICK = 11, EMPTY = 12, OK = 1, CANCEL = 2;

// The template as data: a label, a check box, an empty text (a stretch of
// bare face), the default OK and Cancel.
const winDLGITEM ITEMS[] = {
    {LABEL, WIN_CTL_TEXT, 5, 5, 150, 10, 0, "Label", 0},
    {TICK, WIN_CTL_CHECK, 5, 20, 100, 10, 0, "Tick", 0},
    {EMPTY, WIN_CTL_TEXT, 110, 20, 40, 10, 0, "", 0},
    {0, WIN_CTL_LINE, 5, 35, 150, 1, 0, nullptr, 0},
    {OK, WIN_CTL_BUTTON, 50, 40, 50, 15, 0, "OK", WIN_DS_DEFAULT},
    {CANCEL, WIN_CTL_BUTTON, 105, 40, 50, 15, 0, "Cancel", 0},
};
const winDLGTEMPLATE TEMPLATE = {900, "Probe", 160, 60, ITEMS, static_cast<int>(std::size(ITEMS))};

struct Frame {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  // Pixels inside a rectangle whose colour is far from the face (dark ink,
  // the accent's blue).
  int inked(int x, int y, int w, int h) const {
    int n = 0;
    for (int j = y; j < y + h && j < height; ++j)
      for (int i = x; i < x + w && i < width; ++i) {
        const uint8_t* p = &rgba[(static_cast<size_t>(j) * width + i) * 4];
        if (p[0] < 160 || p[1] < 160 || p[2] < 160) ++n;
      }
    return n;
  }
  // Pixels that are the accent's blue: little red, much blue.
  int blue(int x, int y, int w, int h) const {
    int n = 0;
    for (int j = y; j < y + h && j < height; ++j)
      for (int i = x; i < x + w && i < width; ++i) {
        const uint8_t* p = &rgba[(static_cast<size_t>(j) * width + i) * 4];
        if (p[0] < 60 && p[2] > 150) ++n;
      }
    return n;
  }
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Runs the dialog in the ImGui window; the step sees each frame and acts.
struct Probe {
  std::function<void(winDIALOG*, int, const Frame&)> step;
  static void hook(winDIALOG* d, int number, void* user) {
    Frame f;
    ASSERT_TRUE(winDialogCapture(&f.rgba, &f.width, &f.height));
    static_cast<Probe*>(user)->step(d, number, f);
  }
  int run(winDIALOG* d) {
    winDialogSetFrontEnd(WIN_FRONT_IMGUI);
    winDialogSetFrameHook(hook, this);
    const int result = winDialogRun(d);
    winDialogSetFrameHook(nullptr, nullptr);
    winDialogSetFrontEnd(WIN_FRONT_AUTO);
    return result;
  }
};

void rect(const winDIALOG* d, int id, int* x, int* y, int* w, int* h) {
  ASSERT_TRUE(winDialogControlPixels(d, id, x, y, w, h));
}

}  // namespace

// Two frames are enough to see the dialog laid out; then Enter ends it with
// the default button.
TEST(DialogImGui, FaceLabelAndDefaultButtonThenEnter) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  ASSERT_TRUE(d);
  Frame seen;
  Probe p;
  p.step = [&](winDIALOG*, int number, const Frame& f) {
    if (number == 2) {
      seen = f;
      winDialogKey(SDLK_RETURN);
    }
  };
  ASSERT_EQ(p.run(d.get()), OK);
  ASSERT_EQ(seen.width, winDlgPixelsX(160));
  ASSERT_EQ(seen.height, winDlgPixelsY(60));
  int x, y, w, h;
  // The bare face is the light grey of a dialog.
  rect(d.get(), EMPTY, &x, &y, &w, &h);
  const uint8_t* face = seen.at(x + w / 2, y + h / 2);
  EXPECT_NEAR(face[0], 240, 3);
  EXPECT_NEAR(face[2], 240, 3);
  EXPECT_EQ(seen.inked(x, y, w, h), 0);
  // The label's text puts ink on its left, none far to its right.
  rect(d.get(), LABEL, &x, &y, &w, &h);
  EXPECT_GT(seen.inked(x, y, 40, h), 20);
  EXPECT_EQ(seen.inked(x + 100, y, w - 100, h), 0);
  // The default button wears the accent's frame, the other button none.
  rect(d.get(), OK, &x, &y, &w, &h);
  EXPECT_GT(seen.blue(x, y, w, h), w);
  rect(d.get(), CANCEL, &x, &y, &w, &h);
  EXPECT_EQ(seen.blue(x, y, w, h), 0);
}

// A click on the check box ticks it: the tick (accent blue) appears in its
// square, the model reads 1, and Esc answers 2.
TEST(DialogImGui, ClickTicksTheCheckBoxAndEscAnswersTwo) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  ASSERT_TRUE(d);
  int x, y, w, h;
  rect(d.get(), TICK, &x, &y, &w, &h);
  int before = -1, after = -1, clickedAt = -1;
  Probe p;
  p.step = [&](winDIALOG* dialog, int number, const Frame& f) {
    const int square = f.blue(x, y, h + 4, h + 2);
    if (number == 2) {
      before = square;
      winDialogClick(x + h / 2, y + h / 2);
      clickedAt = number;
    } else if (clickedAt >= 0 && winGetCheck(dialog, TICK) && after < 0) {
      after = square;
      winDialogKey(SDLK_ESCAPE);
    } else if (number > 40) {
      winDialogKey(SDLK_ESCAPE);  // never waits for a user
    }
  };
  EXPECT_EQ(p.run(d.get()), CANCEL);
  EXPECT_EQ(winGetCheck(d.get(), TICK), 1);
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 4);
}

// Cyrillic text of code page 1251 is drawn with DejaVu's glyphs, not as the
// font's fallback box: "Язык" puts as much ink as the Latin "Lang" does and
// its glyphs differ from the fallback's (four '?' boxes drawn the same).
TEST(DialogImGui, CyrillicTextOfItsCodePage) {
  const char cyrillic[] = "\xDF\xE7\xFB\xEA";  // "Язык" in code page 1251
  ASSERT_EQ(winCodePageChar(0xDF, WIN_CP_CYRILLIC), 0x042F);
  auto inkOf = [](const char* text, int32_t codePage) {
    DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
    winDialogSetCodePage(d.get(), codePage);
    winSetItemText(d.get(), LABEL, text);
    Frame seen;
    Probe p;
    p.step = [&](winDIALOG*, int number, const Frame& f) {
      if (number == 2) {
        seen = f;
        winDialogKey(SDLK_ESCAPE);
      }
    };
    EXPECT_EQ(p.run(d.get()), CANCEL);
    int x, y, w, h;
    winDialogControlPixels(d.get(), LABEL, &x, &y, &w, &h);
    std::vector<int> columns;  // ink a column: the shape of the word
    for (int i = x; i < x + 60; ++i) columns.push_back(seen.inked(i, y, 1, h));
    return columns;
  };
  const std::vector<int> russian = inkOf(cyrillic, WIN_CP_CYRILLIC);
  // The same bytes read as code page 1252 are Latin letters ("ßçûê").
  const std::vector<int> latin = inkOf(cyrillic, WIN_CP_LATIN);
  const std::vector<int> unknown = inkOf("\x01\x01\x01\x01", WIN_CP_LATIN);
  auto total = [](const std::vector<int>& v) {
    int n = 0;
    for (int c : v) n += c;
    return n;
  };
  EXPECT_GT(total(russian), 40);
  EXPECT_NE(russian, latin);
  EXPECT_NE(russian, unknown);
}

// A procedure keeps the dialog open (OK refused until the box is ticked);
// Enter on a disabled default button does nothing.
TEST(DialogImGui, ProcedureAndDisabledDefault) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  winEnableItem(d.get(), OK, 0);
  int presses = 0;
  winDialogSetProc(
      d.get(),
      [](winDIALOG* dialog, int id, int notify, void* user) {
        if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
        ++*static_cast<int*>(user);
        return id == CANCEL && !winGetCheck(dialog, TICK) ? WIN_DLG_STAY : id * 10;
      },
      &presses);
  Probe p;
  p.step = [&](winDIALOG* dialog, int number, const Frame&) {
    if (number == 2) winDialogKey(SDLK_RETURN);  // disabled: nothing
    if (number == 4) winDialogKey(SDLK_ESCAPE);  // refused: stays
    if (number == 6) winSetCheck(dialog, TICK, 1);
    if (number == 7) winDialogKey(SDLK_ESCAPE);
  };
  EXPECT_EQ(p.run(d.get()), CANCEL * 10);
  EXPECT_EQ(presses, 2);
}

// Another window's own events wait for it while the dialog runs; input for
// it is dropped (the dialog is modal).
TEST(DialogImGui, OtherWindowsEventsWaitForThem) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Window* other = SDL_CreateWindow("other", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(other, nullptr) << SDL_GetError();
  for (SDL_Event e; SDL_PollEvent(&e);) {
  }
  const uint32_t OTHER = SDL_GetWindowID(other);
  Probe p;
  p.step = [&](winDIALOG*, int number, const Frame&) {
    if (number != 2) return;
    SDL_Event shown{};
    shown.type = SDL_WINDOWEVENT;
    shown.window.windowID = OTHER;
    shown.window.event = SDL_WINDOWEVENT_SHOWN;
    SDL_PushEvent(&shown);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = OTHER;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    winDialogKey(SDLK_ESCAPE);
  };
  EXPECT_EQ(p.run(d.get()), CANCEL);
  int shownSeen = 0, keysSeen = 0;
  // Two rounds of polling: SDL ends a round at the mark it set when the
  // round began, and the waiting events came back after it.
  for (int round = 0; round < 2; ++round)
    for (SDL_Event e; SDL_PollEvent(&e);) {
      shownSeen += e.type == SDL_WINDOWEVENT && e.window.windowID == OTHER;
      keysSeen += e.type == SDL_KEYDOWN && e.key.windowID == OTHER;
    }
  EXPECT_EQ(shownSeen, 1);
  EXPECT_EQ(keysSeen, 0);
  SDL_DestroyWindow(other);
}

// An edit field as a user meets it: drawn with its text, a click takes the
// focus and selects the text, typing replaces it (a digits-only field drops
// the letters), Backspace takes the last digit, Enter presses the default;
// the procedure hears each change.
TEST(DialogImGui, ClickAndTypeIntoAnEditField) {
  const winDLGITEM items[] = {
      {20, WIN_CTL_EDIT, 5, 5, 60, 12, 0, "300", WIN_DS_NUMBER},
      {OK, WIN_CTL_BUTTON, 50, 40, 50, 15, 0, "OK", WIN_DS_DEFAULT},
  };
  DialogPtr d(winDialogFromTemplate({901, "Edit", 120, 60, items, 2}), winDialogDestroy);
  ASSERT_TRUE(d);
  int changes = 0;
  winDialogSetProc(
      d.get(),
      [](winDIALOG*, int id, int notify, void* user) {
        if (notify == WIN_NOTIFY_CHANGE) ++*static_cast<int*>(user);
        return notify == WIN_NOTIFY_PRESS ? id : WIN_DLG_STAY;
      },
      &changes);
  int x, y, w, h;
  rect(d.get(), 20, &x, &y, &w, &h);
  int inkBefore = -1;
  Probe p;
  p.step = [&](winDIALOG*, int number, const Frame& f) {
    if (number == 2) {
      inkBefore = f.inked(x + 2, y + 2, w - 4, h - 4);
      winDialogClick(x + w / 2, y + h / 2);
    }
    if (number == 4) winDialogType("4x5");
    if (number == 5) winDialogType("07");
    if (number == 6) winDialogKey(SDLK_BACKSPACE);
    if (number == 8) winDialogKey(SDLK_RETURN);
    if (number > 40) winDialogKey(SDLK_ESCAPE);  // never waits for a user
  };
  EXPECT_EQ(p.run(d.get()), OK);
  std::string text;
  winGetItemText(d.get(), 20, &text);
  EXPECT_EQ(text, "450");
  EXPECT_GE(changes, 3);
  EXPECT_GT(inkBefore, 10) << "the field shows its digits";
}

// A quit signal closes a dialog waiting for a user at once: the run answers
// 2 and the procedure hears nothing (in a process of its own).
TEST(DialogImGui, AQuitSignalClosesTheWaitingDialog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        winQuitSignalsInstall();
        DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
        int heard = 0;
        winDialogSetProc(
            d.get(),
            [](winDIALOG*, int, int, void* user) {
              ++*static_cast<int*>(user);
              return WIN_DLG_STAY;
            },
            &heard);
        int frames = 0;
        Probe p;
        p.step = [&](winDIALOG*, int number, const Frame&) {
          frames = number;
          if (number == 3) raise(SIGTERM);
        };
        const int answer = p.run(d.get());
        std::exit(answer == WIN_DLG_CANCEL && heard == 0 && frames >= 3 && frames < 10 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "quit signal 15, closed");
}

// Dialog units follow the window's font as the templates expect: the cell
// across is the mean width of A-Z and a-z, its height the font's line.
TEST(DialogImGui, TheCellIsTheFontsMeanCharacter) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  ASSERT_TRUE(d);
  float mean = 0, frame = 0;
  Probe p;
  p.step = [&](winDIALOG*, int number, const Frame&) {
    if (number != 2) return;
    mean = winDialogTextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0f;
    frame = winDialogFrameHeight();
    winDialogKey(SDLK_RETURN);
  };
  ASSERT_EQ(p.run(d.get()), OK);
  EXPECT_NEAR(mean, float(WIN_DLG_CELL_X), 0.5f);
  // A frame is the line and its padding above and below.
  EXPECT_GE(frame, float(WIN_DLG_CELL_Y));
}

// The crash report (dialog 103) as the fresh process shows it, measured as
// drawn (testing/dialogcheck.h): each text whole in its place and apart.
TEST(DialogImGui, TheCrashReportShowsItsTextsWholeAndApart) {
  drovak::testing::DialogLook look;
  look.begin();
  winDialogClearScript();
  winDialogPushScript("press 1001");
  char program[] = "drovak", option[] = WIN_CRASH_OPTION, kind[] = "0", address[] = "7FFDEADBEEF0";
  char* argv[] = {program, option, kind, address, nullptr};
  EXPECT_EQ(winCrashReport(4, argv), EXIT_FAILURE);
  look.end();
  EXPECT_EQ(look.templates, std::set<int>{103});
  EXPECT_TRUE(look.problems.empty()) << look.lines();
}
