// Dialogs: items, current item, tab stops, hit tests, dialog broadcasts, the
// lock counter, the one-shot timer and the modal stack.
#include "core/messages/tests/gmp_fixture.h"

#include <algorithm>
#include <array>

using namespace gmptest;

namespace {

constexpr uint32_t ITEM = 'ITEM';

int32_t dlgProc(uint32_t m, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  g_log.push_back("D" + std::to_string(self ? self->number : 9999) + "." + std::to_string(m));
  if (m == 970) return 0;
  return gmpDefDialogProc(m, sender, param, userData, self);
}

class Dialogs : public Gmp {
 protected:
  void SetUp() override {
    Gmp::SetUp();
    gmpRegisterClass(ITEM, "Item", probeProc, 7);
  }
  gmpADDRESS* item(gmpDIALOG* d, uint32_t flags, int32_t number = -1) {
    return gmpDlgCreateItem(d, ITEM, number, flags);
  }
};

}  // namespace

TEST_F(Dialogs, ItemsAndCurrentItem) {
  // A refused GMP_INIT_DIALOG takes the own address and the record with it.
  auto refuseInit = [](uint32_t m, gmpADDRESS* s, vekPtrInt p, vekPtrInt ud, gmpADDRESS* self) -> int32_t {
    return m == GMP_INIT_DIALOG ? 0 : gmpDefDialogProc(m, s, p, ud, self);
  };
  EXPECT_EQ(gmpCreateDialog(2, 0, refuseInit, 0, 0, 0), nullptr);
  EXPECT_EQ(gmpFindAddress(GMP_DIALOG_CLASS, 0), nullptr);

  gmpDIALOG* d = gmpCreateDialog(2, 0, dlgProc, 55, 0, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(gmpGetFocus(0), d->self);  // taken on GMP_INIT_DIALOG
  EXPECT_TRUE(d->self->flags & GMPA_ENABLED);
  gmpADDRESS* outsider = make(66, nullptr, 0, 0, ITEM);
  gmpADDRESS* i1 = item(d, GMPA_TABSTOP);
  gmpADDRESS* i2 = item(d, GMPA_TABSTOP);
  gmpADDRESS* i3 = item(d, 0, 3);
  gmpADDRESS* i4 = item(d, 0);
  ASSERT_TRUE(i1 && i2 && i3 && i4);
  // Numbers of -1 start at the table's capacity and skip the used ones.
  EXPECT_EQ(i1->number, 64u);
  EXPECT_EQ(i2->number, 65u);
  EXPECT_EQ(i4->number, 67u);
  EXPECT_EQ(i1->priority, 7);
  EXPECT_TRUE(i1->flags & GMPA_ENABLED);
  EXPECT_EQ(d->itemCapacity, 12u);  // grew by 10
  EXPECT_EQ(gmpGetDialog(i3), d);
  EXPECT_EQ(gmpDlgFindItem(d, 0, 65), i2);
  EXPECT_EQ(gmpDlgFindItem(d, ITEM, -1), i1);
  EXPECT_EQ(gmpDlgFindItem(d, 0, -1), nullptr);
  EXPECT_EQ(gmpDlgAddItem(d, i1), 0);  // already in a dialog
  EXPECT_EQ(gmpDlgAddItem(d, nullptr), 0);
  EXPECT_EQ(g_errors, (std::vector<int32_t>{GMP_ERR_DLG_ITEM}));

  std::vector<gmpADDRESS*> senders;
  Probe* p = probe();
  p->on = [&](uint32_t, gmpADDRESS* sender, vekPtrInt, gmpADDRESS*) {
    senders.push_back(sender);
    return 1;
  };
  i1->userData = i2->userData = reinterpret_cast<vekPtrInt>(p);
  g_log.clear();
  EXPECT_EQ(gmpDlgSetCurItem(d, i2), 1);
  EXPECT_EQ(gmpDlgSetCurItem(d, i2), 1);  // already current: nothing
  EXPECT_EQ(gmpDlgSetCurItem(d, i1), 1);
  EXPECT_EQ(gmpDlgSetCurItemID(d, ITEM, 65), 1);
  EXPECT_EQ(gmpDlgSetCurItem(d, outsider), 0);
  EXPECT_EQ(g_log, (Log{"65.17", "65.18", "64.17", "64.18", "65.17"}));
  EXPECT_EQ(senders, (std::vector<gmpADDRESS*>(5, d->self)));
  EXPECT_FALSE(i1->flags & GMPA_FOCUSED);
  EXPECT_TRUE(i2->flags & GMPA_FOCUSED);
  uint32_t id = 0;
  int32_t number = 0;
  EXPECT_EQ(gmpDlgGetCurItem(d, &id, &number), i2);
  EXPECT_EQ(number, 65);

  // Destroying the current item leaves the dialog without one.
  _gmpDestroyAddress(i2);
  EXPECT_EQ(gmpDlgGetCurItem(d, nullptr, nullptr), nullptr);
  EXPECT_EQ(d->itemCount, 3);
  EXPECT_EQ(d->items[1], i3);  // order kept

  EXPECT_EQ(gmpDestroyDialog(d, 1), 1);
  EXPECT_EQ(gmpFindAddress(ITEM, 64), nullptr);
  EXPECT_EQ(gmpFindAddress(ITEM, 3), nullptr);
  EXPECT_EQ(gmpFindAddress(ITEM, 66), outsider);
  EXPECT_EQ(gmpGetFocus(0), nullptr);
  EXPECT_EQ(gmpDestroyDialog(d, 1), 0);  // a stale record is refused unread
  EXPECT_EQ(gmpDlgLock(d), 0);
}

TEST_F(Dialogs, DefaultHandler) {
  gmpDIALOG* d = gmpCreateDialog(4, 0, dlgProc, 0, 0, 0);
  gmpADDRESS* off = item(d, GMPA_TABSTOP, 1);
  gmpADDRESS* first = item(d, GMPA_TABSTOP, 2);
  item(d, 0, 3);
  gmpEnableAddress(off, 0);
  // Taking channel 0 makes the first focusable item current.
  EXPECT_EQ(gmpSetFocus(d->self, 0, 0), 1);
  EXPECT_EQ(d->curItem, first);
  // Drawing reaches the enabled items, and nothing while the dialog is inactive.
  g_log.clear();
  EXPECT_EQ(gmpDlgSend(d, GMP_DRAW, 0, nullptr), 1);
  EXPECT_EQ(g_log, (Log{"D0.21", "2.22", "3.22", "D0.22"}));
  gmpEnableAddress(d->self, 0);
  g_log.clear();
  gmpDlgSend(d, GMP_DRAW, 0, nullptr);
  EXPECT_EQ(g_log, (Log{"D0.21"}));
  // Game messages pass; without a dialog record the framework's are refused.
  EXPECT_EQ(gmpDefDialogProc(GMP_FIRST_USER, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(gmpDefDialogProc(GMP_DRAW, nullptr, 0, 12345, nullptr), 0);
  g_log.clear();
  EXPECT_EQ(gmpDestroyDialog(d, 0), 1);
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.front(), "D0.15");
}

TEST_F(Dialogs, NextPrevAndTabStops) {
  gmpDIALOG* d = gmpCreateDialog(8, 0, dlgProc, 0, 0, 0);
  gmpADDRESS* n0 = item(d, GMPA_TABSTOP, 0);
  gmpADDRESS* n1 = item(d, 0, 1);
  gmpADDRESS* n2 = item(d, GMPA_TABSTOP | GMPA_NOFOCUS, 2);
  gmpADDRESS* n3 = item(d, GMPA_TABSTOP, 3);
  gmpADDRESS* n4 = item(d, GMPA_TABSTOP, 4);
  gmpEnableAddress(n4, 0);
  gmpADDRESS* outsider = make(9);
  (void)n2;

  struct Case {
    gmpADDRESS* from;
    gmpADDRESS* next;
    gmpADDRESS* prev;
  };
  const Case cases[] = {
      {nullptr, n0, n3}, {n0, n3, n3}, {n3, n0, n0}, {n1, n3, n0}, {outsider, n0, n0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from ? c.from->number : 999);
    EXPECT_EQ(gmpDlgNextItem(d, c.from), c.next);
    EXPECT_EQ(gmpDlgPrevItem(d, c.from), c.prev);
  }
  gmpDIALOG* empty = gmpCreateDialog(0, 0, dlgProc, 0, 0, 0);
  gmpADDRESS* lone = item(empty, 0);
  EXPECT_EQ(gmpDlgNextItem(empty, lone), lone);
  EXPECT_EQ(gmpDlgPrevItem(empty, nullptr), nullptr);

  // Turning the tab stop of the current item off moves the current item on.
  gmpDlgSetCurItem(d, n3);
  g_log.clear();
  EXPECT_EQ(gmpDlgSetTabStop(d, n3, 0), 1);
  EXPECT_EQ(d->curItem, n0);
  EXPECT_EQ(gmpDlgSetTabStop(d, n3, 1), 1);
  EXPECT_EQ(gmpDlgSetTabStop(d, n3, 1), 1);  // no change, no message
  EXPECT_EQ(gmpDlgSetTabStop(d, outsider, 1), 0);
  EXPECT_EQ(g_log, (Log{"3.18", "0.17", "3.19", "3.19"}));
}

TEST_F(Dialogs, HitTest) {
  EXPECT_EQ(gmpDlgHitTest(nullptr, std::array<float, 2>{1, 1}.data(), 0), nullptr);  // no top dialog
  gmpDIALOG* d = gmpPushDialog(dlgProc, 0, 0);
  gmpRECT own{0, 0, 100, 100};
  gmpSetRect(d->self, &own);
  struct Item {
    uint32_t flags;
    gmpRECT rect;
  };
  const Item items[] = {
      {GMPA_TABSTOP, {10, 10, 20, 20}},
      {0, {15, 15, 30, 30}},
      {GMPA_TABSTOP | GMPA_NOFOCUS, {40, 40, 50, 50}},
      {GMPA_TABSTOP, {60, 60, 70, 70}},
  };
  std::vector<gmpADDRESS*> a;
  for (const Item& it : items) {
    a.push_back(item(d, it.flags));
    gmpSetRect(a.back(), &it.rect);
  }
  gmpEnableAddress(a[3], 0);

  struct Case {
    float x, y;
    int focusable;
    int expect;  // item index, -1 the dialog, -2 nothing
  };
  const Case cases[] = {
      {20, 20, 0, 0},  {10, 15, 1, 0},  {25, 25, 0, 1},  {25, 25, 1, -1},
      {45, 45, 0, -1}, {65, 65, 0, -1}, {100, 0, 0, -1}, {100.5f, 0, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    float pt[2] = {c.x, c.y};
    gmpADDRESS* want = c.expect >= 0 ? a[c.expect] : (c.expect == -1 ? d->self : nullptr);
    EXPECT_EQ(gmpDlgHitTest(nullptr, pt, c.focusable), want);
  }
  float pt[2] = {20, 20};
  gmpEnableAddress(d->self, 0);
  EXPECT_EQ(gmpDlgHitTest(d, pt, 0), nullptr);  // an inactive dialog hits nothing
}

TEST_F(Dialogs, DialogBroadcast) {
  gmpDIALOG* d = gmpCreateDialog(8, 0, dlgProc, 0, 0, 0);
  Probe* refuse = probe(0);
  Probe* p = probe();
  gmpADDRESS* a = item(d, 0, 1);
  gmpADDRESS* b = item(d, 0, 2);
  gmpADDRESS* c = item(d, 0, 3);
  gmpEnableAddress(b, 0);
  a->userData = reinterpret_cast<vekPtrInt>(p);
  c->userData = reinterpret_cast<vekPtrInt>(refuse);

  struct Case {
    uint32_t message, flags;
    gmpADDRESS* current;
    Log log;
    int result;
  };
  const Case cases[] = {
      {960, 0, nullptr, {"1.960", "2.960", "3.960", "D0.960"}, 1},
      {960, GMPDB_ENABLED, nullptr, {"1.960", "3.960", "D0.960"}, 1},
      {970, 0, nullptr, {"1.970", "2.970", "3.970", "D0.970"}, 0},
      {960, GMPDB_CURRENT, a, {"1.960"}, 1},
      {960, GMPDB_CURRENT, c, {"3.960", "D0.960"}, 1},
      {970, GMPDB_CURRENT, nullptr, {"D0.970"}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.message) + "/" + std::to_string(k.flags));
    d->curItem = k.current;
    g_log.clear();
    EXPECT_EQ(gmpDlgBroadcast(d, k.message, 0, k.flags, nullptr), k.result);
    EXPECT_EQ(g_log, k.log);
  }
  d->curItem = nullptr;

  // An item that destroys itself and the next one during the broadcast.
  p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
    if (m == 961) {
      _gmpDestroyAddress(b);
      _gmpDestroyAddress(self);
    }
    return 1;
  };
  g_log.clear();
  gmpDlgBroadcast(d, 961, 0, 0, nullptr);
  EXPECT_EQ(g_log, (Log{"1.961", "2.2", "1.2", "3.961", "D0.961"}));
  EXPECT_EQ(d->itemCount, 1);
}

TEST_F(Dialogs, LockCounterAndOneShotTimer) {
  gmpDIALOG* d = gmpCreateDialog(4, 0, dlgProc, 0, 0, 0);
  EXPECT_EQ(gmpDlgUnlock(d), 0);
  gmpDlgLock(d);
  gmpDlgLock(d);
  EXPECT_EQ(gmpDlgUnlock(d), 1);
  EXPECT_EQ(gmpDlgIsLocked(d), 1);
  d->timerMessage = 950;
  d->timerCountdown = 0.25f;
  d->timerParam = 77;
  d->timerUnlocks = 1;
  g_log.clear();
  for (int i = 0; i < 5; ++i) {
    frames(1);
    gmpBroadcast(GMP_TIMER, 0, 0);
  }
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "D0.950"), 1);
  ASSERT_GE(g_log.size(), 4u);
  EXPECT_EQ(g_log[3], "D0.950");  // right after the third GMP_TIMER
  EXPECT_EQ(gmpDlgIsLocked(d), 0);
  EXPECT_EQ(d->timerMessage, 0u);

  // Without its own address the dialog cannot be locked.
  _gmpDestroyAddress(d->self);
  EXPECT_EQ(d->self, nullptr);
  EXPECT_EQ(gmpDlgLock(d), 0);
  EXPECT_EQ(gmpDestroyDialog(d, 0), 1);
}

TEST_F(Dialogs, PushDisablesBelowAndPopEnablesTopOnly) {
  gmpDIALOG* a = gmpPushDialog(dlgProc, 0, 0);
  gmpDIALOG* b = gmpPushDialog(dlgProc, 0, GMPD_DISABLE);
  gmpDIALOG* c = gmpPushDialog(dlgProc, 0, GMPD_DISABLE);
  EXPECT_EQ(c->self->priority, 2);  // the depth it was pushed at
  EXPECT_FALSE(a->self->flags & GMPA_ENABLED);
  EXPECT_FALSE(b->self->flags & GMPA_ENABLED);
  EXPECT_TRUE(c->self->flags & GMPA_ENABLED);
  EXPECT_EQ(gmpGetFocus(0), c->self);
  EXPECT_EQ(gmpPopDialog(b, 0, 1, 1), 0);  // not the top
  g_log.clear();
  EXPECT_EQ(gmpPopDialog(nullptr, 0, 1, 1), 1);
  EXPECT_EQ(gmpGetTopDialog(), b);
  EXPECT_TRUE(b->self->flags & GMPA_ENABLED);
  EXPECT_FALSE(a->self->flags & GMPA_ENABLED);
  EXPECT_EQ(gmpGetFocus(0), b->self);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "D1.20"), 0);  // activation is posted ...
  frames(1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "D1.20"), 1);  // ... for the next frame
  gmpPopDialog(b, 0, 1, 0);
  EXPECT_TRUE(a->self->flags & GMPA_ENABLED);
  EXPECT_EQ(gmpGetFocus(0), a->self);
  gmpPopDialog(a, 0, 1, 0);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);
  EXPECT_EQ(gmpPopDialog(nullptr, 0, 1, 0), 0);  // empty

  // Without the flag the dialogs below stay enabled; with it every one below is disabled.
  gmpDIALOG* x = gmpPushDialog(dlgProc, 0, 0);
  gmpDIALOG* y = gmpPushDialog(dlgProc, 0, 0);
  EXPECT_TRUE(x->self->flags & GMPA_ENABLED);
  gmpPushDialog(dlgProc, 0, GMPD_DISABLE);
  EXPECT_FALSE(x->self->flags & GMPA_ENABLED);
  EXPECT_FALSE(y->self->flags & GMPA_ENABLED);
}

// A kept pointer is asked whether it is still a dialog: pushed yes, popped
// (and so destroyed) no, and no record of the framework is one.
TEST_F(Dialogs, IsDialogWhilePushedOnly) {
  gmpDIALOG* a = gmpPushDialog(dlgProc, 0, 0);
  gmpDIALOG* b = gmpPushDialog(dlgProc, 0, 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(gmpIsDialog(a), 1);
  EXPECT_EQ(gmpIsDialog(b), 1);
  gmpDIALOG outsider{};
  EXPECT_EQ(gmpIsDialog(&outsider), 0);
  EXPECT_EQ(gmpIsDialog(nullptr), 0);
  ASSERT_EQ(gmpPopDialog(b, 1, 1, 0), 1);
  EXPECT_EQ(gmpIsDialog(b), 0);
  EXPECT_EQ(gmpIsDialog(a), 1);
  ASSERT_EQ(gmpPopDialog(a, 1, 1, 0), 1);
  EXPECT_EQ(gmpIsDialog(a), 0);
}

TEST_F(Dialogs, IdleAndNoStackFlags) {
  gmpDIALOG* idle = gmpPushDialog(dlgProc, 0, GMPD_IDLE);
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  gmpDIALOG* above = gmpPushDialog(dlgProc, 0, 0);
  // Destroying a stacked dialog takes it off the stack first, with its idle mark.
  EXPECT_EQ(gmpPopDialog(idle, 0, 0, 0), 1);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  EXPECT_EQ(gmpGetTopDialog(), above);
  EXPECT_EQ(gmpDestroyDialog(above, 0), 1);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);

  init(512, 8, 8, 16);
  std::vector<gmpDIALOG*> pushed;
  for (int i = 0; i < GMP_DIALOG_STACK; ++i) pushed.push_back(gmpPushDialog(gmpDefDialogProc, 0, 0));
  EXPECT_EQ(std::count(pushed.begin(), pushed.end(), nullptr), 0);
  EXPECT_EQ(gmpPushDialog(gmpDefDialogProc, 0, 0), nullptr);
  gmpDIALOG* loose = gmpPushDialog(gmpDefDialogProc, 0, GMPD_NOSTACK);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(gmpGetTopDialog(), pushed.back());
  EXPECT_EQ(gmpPopDialog(loose, 0, 1, 0), 0);  // not on the stack
  EXPECT_EQ(gmpPopDialog(loose, 0, 0, 0), 1);
}

TEST_F(Dialogs, CloseDialogsStopsAtMarkedDialog) {
  gmpDIALOG* bottom = gmpPushDialog(dlgProc, 0, GMPD_STOPCLOSE);
  gmpPushDialog(dlgProc, 0, 0);
  gmpPushDialog(dlgProc, 0, 0);
  // The closing handler frees its own dialog; the post-processor must see
  // neither the freed record nor the freed slot.
  static std::vector<std::pair<gmpADDRESS*, vekPtrInt>> closes;
  closes.clear();
  gmpSetPostProc([](uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt ud, gmpADDRESS* self, uint32_t, int32_t r) {
    if (m == GMP_DLG_CLOSE) closes.push_back({self, ud});
    return r;
  });
  gmpCloseDialogs(0);
  EXPECT_EQ(gmpGetTopDialog(), bottom);
  ASSERT_EQ(closes.size(), 2u);
  for (auto& c : closes) {
    EXPECT_EQ(c.first, nullptr);
    EXPECT_EQ(c.second, 0);
  }
  gmpCloseDialogs(1);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);
  EXPECT_EQ(gmpGetFocus(0), nullptr);
}

TEST_F(Dialogs, TermFreesDialogs) {
  gmpPushDialog(dlgProc, 0, GMPD_IDLE);
  gmpDIALOG* loose = gmpCreateDialog(3, 0, dlgProc, 0, 0, 0);
  item(loose, 0);
  EXPECT_EQ(gmpTerm(), 0);  // addresses were left; the records are freed (checked by the leak checker)
  init(16, 2, 2, 0);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);
}
