// The table and the scroll bar on the interface harness: a table of ten rows
// of 0.125 under a header of 0.125 (seven rows fit), its keys, clicks, sort,
// deletion and the cells it leaves to the screen, and the bar's steps worked
// out from its pixel layout on the 800 x 600 screen.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr int32_t kRows = 10;
constexpr float kRow = 0.125f;
constexpr gmpRECT kRect{0.1f, 0.1f, 0.6f, 0.6f};

// What the table's dialog heard.
struct Heard {
  std::vector<int32_t> selections;  // GMP_NOTIFY
  int32_t doubleClicks = 0;
  std::vector<gmrCELLDRAW> cells;  // GMR_TABLE_CELL
};
Heard g_heard;

int32_t screenProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  switch (message) {
    case GMP_NOTIFY: g_heard.selections.push_back(*reinterpret_cast<const int32_t*>(param)); return 1;
    case GM_MSG_DOUBLE_CLICK: ++g_heard.doubleClicks; return 1;
    case GMR_TABLE_CELL: g_heard.cells.push_back(*GMR_TABLE_CELL.read(param)); return 1;
    default: return gmDefDialogProc(message, sender, param, userData, self);
  }
}

struct Entry {
  int32_t key;
  int32_t id;
};

class Table : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = Heard();
    ASSERT_TRUE(
        ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_SCROLL_SKIN, UI_TEX_ARROWS}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_TABLE, "GMR_Table", gmrTableProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SCROLLBAR, "GMR_VSrollBar", gmrVSrollBarProc, UI_CONTROL_PRIORITY));
    screen = gmpPushDialog(screenProc, 0, 0);
    ASSERT_TRUE(screen);
    table = gmpDlgCreateItem(screen, GM_CLASS_TABLE, 1, 0x2006);
    ASSERT_TRUE(table);
    gmpSetRect(table, &kRect);
    const float widths[2] = {0.5f, 0.5f};
    ASSERT_EQ(gmrTableInit(table, nullptr, 2, widths, 0, 0), 1);
    ASSERT_EQ(gmrTableCreateHeader(table, kRow, nullptr), 1);
    for (int32_t i = 0; i < kRows; ++i) {
      entries[i] = {i % 3, i};
      ASSERT_EQ(gmrTableAddRow(table, kRow, &entries[i]), i + 1);
    }
    gmpDlgSetCurItem(screen, table);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  // The point at the middle of row `row` of the rows shown from the first.
  static float rowY(int32_t shown) { return kRect.y0 + 0.5f * (kRow + (static_cast<float>(shown) + 0.5f) * kRow); }
  std::vector<DrawnQuad> draw() {
    ui.takeDrawn();
    gmpDlgBroadcast(screen, GMR_DRAW, 0, 0, screen->self);
    return UiHarness::drawnQuads(ui.takeDrawn());
  }
  int32_t first() {
    // The first row shown is the one the header's bottom edge meets.
    const float p[2] = {0.3f, rowY(0)};
    int32_t row = -2;
    gmrTableHitTest(table, p, &row);
    return row;
  }

  UiHarness ui;
  gmpDIALOG* screen = nullptr;
  gmpADDRESS* table = nullptr;
  Entry entries[kRows];
};

TEST_F(Table, KeysMoveTheSelectionAndScroll) {
  ASSERT_EQ(gmrTableVisibleRows(table), 7);
  ASSERT_EQ(gmrTableSetSel(table, 0), 1);
  // Up at the first row: not taken.
  EXPECT_FALSE(ui.menuActions({GM_MENU_UP}));
  for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(ui.menuActions({GM_MENU_DOWN}));
  EXPECT_EQ(first(), 0);  // row 6 is the seventh shown
  EXPECT_TRUE(ui.menuActions({GM_MENU_DOWN}));
  EXPECT_EQ(gmrTableGetSel(table), 7);
  EXPECT_EQ(first(), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_PAGE_DOWN}));  // the last row: 10 - 7 rows above the first
  EXPECT_EQ(gmrTableGetSel(table), 9);
  EXPECT_EQ(first(), 3);
  EXPECT_FALSE(ui.menuActions({GM_MENU_DOWN}));
  EXPECT_TRUE(ui.menuActions({GM_MENU_PAGE_UP}));
  EXPECT_EQ(gmrTableGetSel(table), 0);
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(g_heard.selections, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 9, 0}));
  // Keys 7 and 8 on an empty table answer 0 and tell nobody.
  ASSERT_EQ(gmrTableClear(table), 1);
  EXPECT_EQ(gmrTableGetSel(table), -1);
  g_heard.selections.clear();
  EXPECT_FALSE(ui.menuActions({GM_MENU_PAGE_UP}));
  EXPECT_FALSE(ui.menuActions({GM_MENU_PAGE_DOWN}));
  EXPECT_FALSE(ui.menuActions({GM_MENU_DOWN}));
  EXPECT_TRUE(g_heard.selections.empty());
}

// A click selects the row under it once; a double click tells the dialog
// only on the row already selected; the header is no row.
TEST_F(Table, ClickAndDoubleClick) {
  const float row2[2] = {0.3f, rowY(2)}, row3[2] = {0.3f, rowY(3)}, header[2] = {0.3f, 0.11f};
  const float margin[2] = {0.11f, rowY(2)}, outside[2] = {0.7f, rowY(2)};
  EXPECT_EQ(gmpSend(table, GM_MSG_LEFT_DOWN, row2, nullptr), 1);
  EXPECT_EQ(gmpSend(table, GM_MSG_LEFT_DOWN, row2, nullptr), 1);
  EXPECT_EQ(g_heard.selections, std::vector<int32_t>{2});
  gmpSend(table, GM_MSG_DOUBLE_CLICK, row3, nullptr);
  EXPECT_EQ(g_heard.doubleClicks, 0);
  gmpSend(table, GM_MSG_DOUBLE_CLICK, row2, nullptr);
  EXPECT_EQ(g_heard.doubleClicks, 1);
  int32_t row = 0;
  EXPECT_EQ(gmrTableHitTest(table, header, &row), 1);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(gmrTableHitTest(table, margin, &row), 1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(gmrTableHitTest(table, outside, &row), 1);
  EXPECT_EQ(row, -1);
  // A table that cannot take the focus leaves the click to others.
  gmpDlgSetTabStop(screen, table, 0);
  EXPECT_EQ(gmpSend(table, GM_MSG_LEFT_DOWN, row3, nullptr), 0);
  EXPECT_EQ(gmrTableGetSel(table), 2);
}

int32_t byKey(void* a, void* b, void* direction) {
  const int32_t d = *static_cast<const int32_t*>(direction);
  return d * (static_cast<const Entry*>(a)->key - static_cast<const Entry*>(b)->key);
}

// Keys 0 1 2 0 1 2 0 1 2 0 sorted up: ties keep their order; the selection
// follows its row; sorted down with the parameter of the call.
TEST_F(Table, StableSortKeepsTheSelection) {
  ASSERT_EQ(gmrTableSetSel(table, 4), 1);  // id 4, key 1
  int32_t up = 1, down = -1;
  ASSERT_EQ(gmrTableSort(table, byKey, &up), 1);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < kRows; ++i) ids.push_back(static_cast<Entry*>(gmrTableGetRowData(table, i))->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 3, 6, 9, 1, 4, 7, 2, 5, 8}));
  EXPECT_EQ(gmrTableGetSel(table), 5);
  EXPECT_EQ(gmrTableGetSelData(table), &entries[4]);
  ASSERT_EQ(gmrTableSort(table, byKey, &down), 1);
  ids.clear();
  for (int32_t i = 0; i < kRows; ++i) ids.push_back(static_cast<Entry*>(gmrTableGetRowData(table, i))->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 5, 8, 1, 4, 7, 0, 3, 6, 9}));
  EXPECT_EQ(gmrTableGetSelData(table), &entries[4]);
  EXPECT_TRUE(g_heard.selections.empty());
  EXPECT_EQ(gmrTableSort(table, nullptr, &up), 0);
}

// Any deletion while scrolled moves the first row shown up by one; the
// selected row stays selected; deleting the selected last row selects the
// new last one.
TEST_F(Table, DeleteWhileScrolled) {
  ASSERT_EQ(gmrTableSetTop(table, 5), 1);
  EXPECT_EQ(first(), 3);  // clamped: seven rows fit
  ASSERT_EQ(gmrTableSetSel(table, 5), 1);
  ASSERT_EQ(gmrTableDeleteRow(table, 0), 1);
  EXPECT_EQ(first(), 2);
  EXPECT_EQ(gmrTableGetSelData(table), &entries[5]);
  ASSERT_EQ(gmrTableDeleteRow(table, 8), 1);
  EXPECT_EQ(first(), 1);
  EXPECT_EQ(gmrTableGetRowCount(table), 8);
  ASSERT_EQ(gmrTableSetSel(table, 7), 1);
  ASSERT_EQ(gmrTableDeleteRow(table, 7), 1);
  EXPECT_EQ(gmrTableGetSel(table), 6);
  EXPECT_EQ(gmrTableGetSelData(table), &entries[7]);
  EXPECT_EQ(gmrTableDeleteRow(table, 7), 0);
  EXPECT_EQ(gmrTableDeleteRow(table, -1), 0);
}

// Cells without text are the screen's: one notice per such cell shown (the
// header's two and seven rows' two), with the cell's rectangle; text cells
// draw their glyphs in the selected or dim ink.
TEST_F(Table, CellsDrawnByTheScreenAndByTheTable) {
  fontFONT* font = ui.captionFont();
  ASSERT_TRUE(font);
  ASSERT_EQ(gmrTableSetCellText(table, 0, 0, font, 0, 0xFFFFFF, 0, "%s%d", "AB", 7), 1);
  ASSERT_EQ(gmrTableSetCellText(table, 1, 0, font, 0, 0xFFFFFF, 0, "%s", "C"), 1);
  ASSERT_EQ(gmrTableSetSel(table, 1), 1);
  EXPECT_EQ(gmrTableSetCellText(table, kRows, 0, font, 0, 0xFFFFFF, 0, "%s", "C"), 0);
  gmpSetColor(table, 0xFFFFFFFF);
  std::vector<uint32_t> inks;
  for (const DrawnQuad& q : draw())
    if (q.name == UiHarness::kCaptionPage) inks.push_back(q.colour);
  // "AB7": the font has capitals only, so two glyphs; then "C" selected.
  EXPECT_EQ(inks, (std::vector<uint32_t>{0xFFD0D0D0, 0xFFD0D0D0, 0xFFFFFFFF}));
  ASSERT_EQ(g_heard.cells.size(), 2u + 7u * 2u - 2u);
  const gmrCELLDRAW& h = g_heard.cells[0];
  EXPECT_EQ(h.row, -1);
  const float innerX0 = kRect.x0 + UI_TABLE_MARGIN * 0.5f;
  EXPECT_FLOAT_EQ(h.x0, innerX0);
  EXPECT_FLOAT_EQ(h.x1, innerX0 + 0.5f * (kRect.x1 - innerX0));
  EXPECT_FLOAT_EQ(h.y1, kRect.y0 + 0.5f * kRow);
  const gmrCELLDRAW& second = g_heard.cells[3];  // row 1, column 1
  EXPECT_EQ(second.row, 1);
  EXPECT_EQ(second.column, 1);
  EXPECT_EQ(second.selected, 1);
  EXPECT_EQ(second.userData, &entries[1]);
  EXPECT_FLOAT_EQ(second.y0, kRect.y0 + 0.5f * 2.0f * kRow);
}

// The bar attached at the table's right, 40 pixels wide, from under the
// header (y 97.5 px) to the bottom (360): 262.5 px, arrows of 38. Its thumb
// area is 186.5 high and 40 wide, narrower than 0.325 of it, so the thumb
// is 40 / 0.325 = 123.1 high and travels g = 0.18421 x 38 + 31.71 + 0.1406
// x 123.1 = 56.0 px either side of the middle: at position p of 3 its top is
// at 135.5 + 31.71 + 56.0 x (2p / 3 - 1).
TEST_F(Table, ScrollBarSteps) {
  ASSERT_EQ(gmrTableAttachScrollBar(table, 50, 0.05f), 1);
  gmpADDRESS* bar = gmpDlgFindItem(screen, GM_CLASS_SCROLLBAR, 50);
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->rect.x0, kRect.x1);
  EXPECT_FLOAT_EQ(bar->rect.y0, kRect.y0 + 0.5f * kRow);
  EXPECT_EQ(gmrScrollGetLook(bar, UI_SCROLL_PART_UP), UI_SCROLL_NORMAL);
  auto at = [&](float yPx) {
    const float p[2] = {0.625f, yPx / 600.0f};
    gmpSend(bar, GM_MSG_LEFT_DOWN, p, nullptr);
    return gmrScrollGetPos(bar);
  };
  const uiREGION downLit = uiScrollRegion(UI_SCROLL_PART_DOWN, UI_SCROLL_LIT);
  auto downShownLit = [&]() {
    for (const DrawnQuad& q : draw())
      if (q.name == UI_SCROLL_SKIN && q.uv.left == downLit.u0 && q.uv.top == downLit.v0) return true;
    return false;
  };
  EXPECT_FALSE(downShownLit());
  EXPECT_EQ(at(340.0f), 1);  // the down arrow
  EXPECT_EQ(first(), 1);
  EXPECT_TRUE(downShownLit());
  ui.frames(3, kFrameMs);  // the pressed look lasts 0.2 s
  EXPECT_FALSE(downShownLit());
  EXPECT_EQ(at(300.0f), 3);  // below the thumb (148.5..271.6): min(10 - 1 - 7, 7)
  EXPECT_EQ(first(), 3);
  EXPECT_EQ(at(340.0f), 3);  // at the end: no step
  EXPECT_EQ(at(110.0f), 2);  // the up arrow
  EXPECT_EQ(at(150.0f), 0);  // above the thumb (185.9..309): -min(2, 7)
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(at(110.0f), 0);
  // Keys move the bar with the table.
  ASSERT_EQ(gmrTableSetSel(table, 6), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_DOWN}));
  EXPECT_EQ(gmrScrollGetPos(bar), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_PAGE_DOWN}));
  EXPECT_EQ(gmrScrollGetPos(bar), 3);
  // Nothing to scroll: both arrows disabled.
  ASSERT_EQ(gmrTableClear(table), 1);
  EXPECT_EQ(gmrScrollGetPos(bar), 0);
  EXPECT_EQ(gmrScrollGetLook(bar, UI_SCROLL_PART_DOWN), UI_SCROLL_DISABLED);
  EXPECT_EQ(gmrScrollSetPos(bar, 1), 0);
  EXPECT_EQ(gmrScrollSetPos(bar, 0), 1);
  EXPECT_EQ(gmrTableSetScrollBar(table, table), 0);
  EXPECT_EQ(gmrScrollSetTotal(table, 3), 0);
}

TEST_F(Table, RefusesOtherAddressesAndSecondInit) {
  const float widths[1] = {1.0f};
  EXPECT_EQ(gmrTableInit(table, nullptr, 1, widths, 0, 0), 0);
  EXPECT_EQ(gmrTableGetRowCount(screen->self), -1);
  EXPECT_EQ(gmrTableVisibleRows(nullptr), -1);
  EXPECT_EQ(gmrTableAddRow(screen->self, kRow, nullptr), -1);
  EXPECT_EQ(gmrTableSetHeaderText(table, 2, nullptr, 0, 0, "%s", "A"), 0);
  EXPECT_EQ(gmrTableFindRow(table, &entries[3]), 3);
  EXPECT_EQ(gmrTableSetSel(table, kRows), 0);
}

}  // namespace
