#include "platform/win/windialog.h"

#include <gtest/gtest.h>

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
  return d;
}

}  // namespace

TEST(DialogModel, ControlsByIdAndTheirKinds) {
  DialogPtr d = makeDialog();
  EXPECT_FALSE(winDialogAddControl(d.get(), 10, WIN_CTL_TEXT, "again"));
  EXPECT_FALSE(winDialogAddControl(d.get(), 0, WIN_CTL_TEXT, "no id"));
  EXPECT_FALSE(winDialogAddControl(d.get(), 20, 99, "no kind"));
  EXPECT_EQ(winDialogControlIds(d.get()), (std::vector<int>{10, 11, 12, 13, 2}));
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
  winDialogPushScript("text 10 typed words");
  winDialogPushScript("bogus line");
  winDialogPushScript("check 99 1");
  winDialogPushScript("press 2");
  winDialogPushScript("check 11 0");
  EXPECT_EQ(winDialogRun(d.get()), 2);
  EXPECT_EQ(winGetCheck(d.get(), 11), 1);
  EXPECT_EQ(winItemGetSel(d.get(), 13), 1);
  std::string text;
  winGetItemText(d.get(), 10, &text);
  EXPECT_EQ(text, "typed words");
  // The rest stays queued for the next run, which then presses the default.
  winDialogSetDefaultButton(d.get(), 7);
  EXPECT_EQ(winDialogRun(d.get()), 7);
  EXPECT_EQ(winGetCheck(d.get(), 11), 0);
  EXPECT_EQ(winDialogRun(d.get()), 7);
}
