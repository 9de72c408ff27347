#include "platform/win/windialog.h"

#include "platform/win/winbox.h"
#include "platform/win/winquit.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>

namespace {

using DialogPtr = std::unique_ptr<winDIALOG, void (*)(winDIALOG*)>;

DialogPtr makeDialog() {
  DialogPtr d(winDialogCreate("Setup"), winDialogDestroy);
  EXPECT_TRUE(winDialogAddControl(d.get(), 10, WIN_CTL_TEXT, "label"));
  EXPECT_TRUE(winDialogAddControl(d.get(), 11, WIN_CTL_CHECK, "windowed"));
  EXPECT_TRUE(winDialogAddControl(d.get(), 12, WIN_CTL_COMBO, nullptr));
  EXPECT_TRUE(winDialogAddControl(d.get(), 13, WIN_CTL_LIST, nullptr));
  EXPECT_TRUE(winDialogAddControl(d.get(), 2, WIN_CTL_BUTTON, "Cancel"));
  EXPECT_TRUE(winDialogAddControl(d.get(), 14, WIN_CTL_EDIT, "300"));
  return d;
}

}  // namespace

TEST(DialogModel, ControlsByIdAndTheirKinds) {
  DialogPtr d = makeDialog();
  EXPECT_FALSE(winDialogAddControl(d.get(), 10, WIN_CTL_TEXT, "again"));
  EXPECT_FALSE(winDialogAddControl(d.get(), 0, WIN_CTL_TEXT, "no id"));
  EXPECT_FALSE(winDialogAddControl(d.get(), 20, 99, "no kind"));
  EXPECT_EQ(winDialogControlIds(d.get()), (std::vector<int>{10, 11, 12, 13, 2, 14}));
  EXPECT_EQ(winDialogControlKind(d.get(), 12), WIN_CTL_COMBO);
  EXPECT_EQ(winDialogControlKind(d.get(), 99), WIN_CTL_NONE);

  std::string text;
  ASSERT_TRUE(winGetItemText(d.get(), 0, &text));
  EXPECT_EQ(text, "Setup");
  EXPECT_TRUE(winSetItemText(d.get(), 10, "new"));
  ASSERT_TRUE(winGetItemText(d.get(), 10, &text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(winSetItemText(d.get(), 99, "x"));

  // Check state belongs to check boxes only.
  EXPECT_TRUE(winSetCheck(d.get(), 11, 5));
  EXPECT_EQ(winGetCheck(d.get(), 11), 1);
  EXPECT_FALSE(winSetCheck(d.get(), 10, 1));
  EXPECT_EQ(winGetCheck(d.get(), 10), 0);
}

TEST(DialogModel, ItemsCarryPointerSizedData) {
  DialogPtr d = makeDialog();
  const intptr_t big = static_cast<intptr_t>(0x123456789AB);
  EXPECT_EQ(winItemAdd(d.get(), 12, "a"), 0);
  EXPECT_EQ(winItemAdd(d.get(), 12, "b"), 1);
  EXPECT_TRUE(winItemSetData(d.get(), 12, 1, big));
  EXPECT_EQ(winItemGetData(d.get(), 12, 1), big);
  EXPECT_EQ(winItemGetData(d.get(), 12, 2), WIN_ITEM_ERR);
  EXPECT_FALSE(winItemSetData(d.get(), 12, -1, 1));
  EXPECT_EQ(winItemAdd(d.get(), 10, "not a list"), WIN_ITEM_ERR);
  EXPECT_EQ(winItemCount(d.get(), 10), WIN_ITEM_ERR);

  EXPECT_EQ(winItemGetSel(d.get(), 12), WIN_ITEM_ERR);
  EXPECT_FALSE(winItemSetSel(d.get(), 12, 5));
  EXPECT_TRUE(winItemSetSel(d.get(), 12, 1));
  EXPECT_EQ(winItemGetSel(d.get(), 12), 1);
  winItemReset(d.get(), 12);
  EXPECT_EQ(winItemCount(d.get(), 12), 0);
  EXPECT_EQ(winItemGetSel(d.get(), 12), WIN_ITEM_ERR);
}

TEST(DialogModel, ScriptedRunAppliesActionsUpToThePress) {
  DialogPtr d = makeDialog();
  winItemAdd(d.get(), 13, "x");
  winItemAdd(d.get(), 13, "y");
  winDialogClearScript();
  winDialogPushScript("check 11 1");
  winDialogPushScript("select 13 1");
  winDialogPushScript("text 14 typed words");
  winDialogPushScript("text 10 not an edit field");
  winDialogPushScript("bogus line");
  winDialogPushScript("check 99 1");
  winDialogPushScript("press 2");
  winDialogPushScript("check 11 0");
  EXPECT_EQ(winDialogRun(d.get()), 2);
  EXPECT_EQ(winGetCheck(d.get(), 11), 1);
  EXPECT_EQ(winItemGetSel(d.get(), 13), 1);
  std::string text;
  winGetItemText(d.get(), 14, &text);
  EXPECT_EQ(text, "typed words");
  winGetItemText(d.get(), 10, &text);
  EXPECT_EQ(text, "label") << "a label takes no typing";
  // The rest stays queued for the next run, which then presses the default.
  winDialogSetDefaultButton(d.get(), 7);
  EXPECT_EQ(winDialogRun(d.get()), 7);
  EXPECT_EQ(winGetCheck(d.get(), 11), 0);
  EXPECT_EQ(winDialogRun(d.get()), 7);
}

namespace {

const winDLGITEM ITEMS[] = {
    {20, WIN_CTL_TEXT, 5, 5, 100, 10, 20, "label", WIN_DS_CENTER},
    {21, WIN_CTL_COMBO, 5, 15, 100, 40, 0, nullptr, WIN_DS_SORTED},
    {22, WIN_CTL_CHECK, 5, 30, 100, 10, 22, "tick", 0},
    {0, WIN_CTL_LINE, 5, 45, 100, 1, 0, nullptr, 0},
    {23, WIN_CTL_TEXT, 5, 50, 100, 10, 0, "hidden", WIN_DS_HIDDEN},
    {9, WIN_CTL_BUTTON, 60, 60, 50, 15, 0, "Go", WIN_DS_DEFAULT},
    {0, WIN_CTL_LINE, 5, 80, 100, 1, 0, nullptr, 0},
};
const winDLGTEMPLATE TEMPLATE = {7, "Caption", 120, 90, ITEMS, static_cast<int>(std::size(ITEMS))};

}  // namespace

TEST(DialogModel, TemplateAsData) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  ASSERT_TRUE(d);
  // Lines without an id get their own above the string ids, in order.
  EXPECT_EQ(winDialogControlIds(d.get()), (std::vector<int>{20, 21, 22, 0x10000, 23, 9, 0x10001}));
  EXPECT_EQ(winDialogDefaultButton(d.get()), 9);
  int x, y, w, h;
  ASSERT_TRUE(winDialogControlRect(d.get(), 22, &x, &y, &w, &h));
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({5, 30, 100, 10}));
  EXPECT_EQ(winDialogControlStyle(d.get(), 20), WIN_DS_CENTER);
  EXPECT_EQ(winIsItemVisible(d.get(), 23), 0);
  EXPECT_EQ(winIsItemVisible(d.get(), 22), 1);
  winDialogGetSize(d.get(), &w, &h);
  EXPECT_EQ(w * 1000 + h, 120090);
  // A unit is a quarter of the 7-pixel cell across and an eighth of the 13-pixel cell down.
  EXPECT_EQ(winDlgPixelsX(8), 14);
  EXPECT_EQ(winDlgPixelsY(16), 26);

  // A repeated id refuses the whole template.
  const winDLGITEM twice[] = {{5, WIN_CTL_TEXT, 0, 0, 1, 1, 0, "", 0}, {5, WIN_CTL_CHECK, 0, 0, 1, 1, 0, "", 0}};
  EXPECT_EQ(winDialogFromTemplate({8, "", 10, 10, twice, 2}), nullptr);
}

TEST(DialogModel, TextsByTextIdAndSortedLists) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  winDialogSetTexts(
      d.get(), 1,
      [](int id, void*) -> const char* {
        if (id == 1) return "Titel";
        return id == 22 ? "Haken" : nullptr;
      },
      nullptr);
  std::string text;
  winGetItemText(d.get(), 0, &text);
  EXPECT_EQ(text, "Titel");
  winGetItemText(d.get(), 22, &text);
  EXPECT_EQ(text, "Haken");
  winGetItemText(d.get(), 20, &text);
  EXPECT_EQ(text, "label");  // no text for id 20: kept

  // A sorted list puts each item in its place and keeps the selection on its item.
  EXPECT_EQ(winItemAdd(d.get(), 21, "m"), 0);
  ASSERT_TRUE(winItemSetSel(d.get(), 21, 0));
  EXPECT_EQ(winItemAdd(d.get(), 21, "z"), 1);
  EXPECT_EQ(winItemAdd(d.get(), 21, "a"), 0);
  EXPECT_EQ(winItemGetSel(d.get(), 21), 1);
  winItemGetText(d.get(), 21, 1, &text);
  EXPECT_EQ(text, "m");
}

// The procedure hears each action; disabled and hidden controls take none;
// with nothing queued the default button, then 2, then 2 as the answer.
TEST(DialogModel, ProcedureAndWhatAControlTakes) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  winItemAdd(d.get(), 21, "a");
  winItemAdd(d.get(), 21, "b");
  std::vector<std::string> heard;
  winDialogSetProc(
      d.get(),
      [](winDIALOG* dialog, int id, int notify, void* user) {
        auto* log = static_cast<std::vector<std::string>*>(user);
        log->push_back(std::to_string(id) + ":" + std::to_string(notify));
        // Go ends only with the box ticked.
        return id == 9 && winGetCheck(dialog, 22) ? 100 : WIN_DLG_STAY;
      },
      &heard);
  winDialogSetFrontEnd(WIN_FRONT_SCRIPT);
  winDialogClearScript();
  winDialogPushScript("press 9");
  winDialogPushScript("select 21 1");
  winDialogPushScript("check 22 1");
  winDialogPushScript("press 9");
  EXPECT_EQ(winDialogRun(d.get()), 100);
  EXPECT_EQ(heard, (std::vector<std::string>{"9:0", "21:2", "22:1", "9:0"}));

  heard.clear();
  winEnableItem(d.get(), 22, 0);
  winDialogPushScript("check 22 0");      // disabled: dropped
  winDialogPushScript("press 23");        // hidden and not a button: dropped
  winDialogPushScript("check 22 1");      // no change either
  EXPECT_EQ(winDialogRun(d.get()), 100);  // the default, the box still ticked
  EXPECT_EQ(heard, (std::vector<std::string>{"9:0"}));
  EXPECT_EQ(winGetCheck(d.get(), 22), 1);

  heard.clear();
  winSetCheck(d.get(), 22, 0);
  EXPECT_EQ(winDialogRun(d.get()), WIN_DLG_CANCEL);
  EXPECT_EQ(heard, (std::vector<std::string>{"9:0", "2:0"}));
  winDialogSetFrontEnd(WIN_FRONT_AUTO);
}

TEST(DialogModel, AutomaticFrontEndIsTheScriptHeadless) {
  // Tests run headless (DROVAK_HEADLESS): the script answers.
  EXPECT_EQ(winDialogFrontEnd(), WIN_FRONT_SCRIPT);
  winDialogSetFrontEnd(WIN_FRONT_IMGUI);
  EXPECT_EQ(winDialogFrontEnd(), WIN_FRONT_IMGUI);
  winDialogSetFrontEnd(WIN_FRONT_AUTO);
}

// An edit field takes what its style and limit let a user type; the
// procedure hears each change.
TEST(DialogModel, EditFieldsTakeWhatTheirStyleAndLimitLet) {
  const winDLGITEM items[] = {
      {30, WIN_CTL_EDIT, 5, 5, 100, 12, 0, "300", WIN_DS_NUMBER},
      {31, WIN_CTL_EDIT, 5, 20, 100, 12, 0, "", 0},
      {1, WIN_CTL_BUTTON, 5, 40, 50, 15, 0, "OK", WIN_DS_DEFAULT},
  };
  DialogPtr d(winDialogFromTemplate({9, "Edit", 120, 60, items, 3}), winDialogDestroy);
  ASSERT_TRUE(d);
  ASSERT_TRUE(winSetEditLimit(d.get(), 30, 4));
  EXPECT_FALSE(winSetEditLimit(d.get(), 1, 4)) << "a button has no limit";
  std::vector<std::string> heard;
  winDialogSetProc(
      d.get(),
      [](winDIALOG*, int id, int notify, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(id) + ":" + std::to_string(notify));
        return id == 1 ? 1 : WIN_DLG_STAY;
      },
      &heard);
  winDialogClearScript();
  winDialogPushScript("text 30 4a5b0 789");  // digits only, four at most
  winDialogPushScript("text 31 any words");
  winDialogPushScript("press 1");
  EXPECT_EQ(winDialogRun(d.get()), 1);
  std::string text;
  winGetItemText(d.get(), 30, &text);
  EXPECT_EQ(text, "4507");
  winGetItemText(d.get(), 31, &text);
  EXPECT_EQ(text, "any words");
  EXPECT_EQ(heard, (std::vector<std::string>{"30:3", "31:3", "1:0"}));
  // The program's own text is kept whole.
  ASSERT_TRUE(winSetItemText(d.get(), 30, "1234567"));
  winGetItemText(d.get(), 30, &text);
  EXPECT_EQ(text, "1234567");
}

// Nobody there: a dialog that deletes or overwrites takes its unattended
// answer, says so, and its procedure hears nothing; one without keeps
// pressing its default.
namespace {

// A procedure that counts what it hears and ends the run with the id.
int countingProc(winDIALOG*, int id, int, void* user) {
  ++*static_cast<int*>(user);
  return id;
}

}  // namespace

TEST(DialogModel, NobodyThereTakesTheUnattendedAnswer) {
  DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
  int heard = 0;
  winDialogSetProc(d.get(), countingProc, &heard);
  winDialogClearScript();
  EXPECT_EQ(winDialogUnattended(d.get()), 0);
  EXPECT_EQ(winDialogRun(d.get()), 9) << "the default pressed";
  EXPECT_EQ(heard, 1);
  winDialogSetUnattended(d.get(), WIN_DLG_CANCEL);
  testing::internal::CaptureStderr();
  EXPECT_EQ(winDialogRun(d.get()), WIN_DLG_CANCEL);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(heard, 1) << "nobody pressed anything";
  EXPECT_NE(said.find("[dialog 7, default 9] Caption: nobody there to answer, 2 taken"), std::string::npos)
      << said;
  // Somebody there (a script) still presses what they press.
  winDialogPushScript("press 9");
  EXPECT_EQ(winDialogRun(d.get()), 9);
  EXPECT_EQ(heard, 2);
}

// A quit signal: the program's latch notes it, any dialog run answers 2
// (closed) without its procedure, a box answers Cancel; a second signal ends
// the process with the signal's own status. Each in a process of its own.
TEST(QuitSignals, DialogsAndBoxesEndAtOnceASecondSignalEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        winQuitSignalsInstall();
        const bool before = winQuitSignal() == 0;
        raise(SIGTERM);
        DialogPtr d(winDialogFromTemplate(TEMPLATE), winDialogDestroy);
        int heard = 0;
        winDialogSetProc(d.get(), countingProc, &heard);
        winDialogPushScript("press 9");
        const int answer = winDialogRun(d.get());
        const int box = winMessageBox(nullptr, "Delete?", "Setup", WIN_MB_OKCANCEL);
        std::exit(before && winQuitSignal() == SIGTERM && answer == WIN_DLG_CANCEL && heard == 0 &&
                          box == WIN_IDCANCEL
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "quit signal 15, closed");
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          winQuitSignalsInstall();
          raise(sig);
          if (winQuitSignal() != sig) std::exit(2);
          raise(sig);
          std::exit(0);
        },
        ::testing::KilledBySignal(sig), "")
        << sig;
  }
}
