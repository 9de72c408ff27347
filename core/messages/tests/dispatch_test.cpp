// Dispatch, broadcasts, the posted ring, timers and the frame call.
#include "core/messages/tests/gmp_fixture.h"

#include <cstring>

using namespace gmptest;

namespace {

int32_t refusingClass(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  g_log.push_back("R." + std::to_string(message));
  return 0;
}

struct PostSeen {
  uint32_t message;
  gmpADDRESS* self;
  vekPtrInt userData;
};
std::vector<PostSeen> g_post;

int32_t tenfoldPost(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt ud, gmpADDRESS* self, uint32_t, int32_t r) {
  g_post.push_back({m, self, ud});
  return r * 10;
}

}  // namespace

TEST_F(Gmp, BroadcastFlags) {
  gmpRegisterClass('CLS0', "Zero", classProc<0>, 0);
  gmpRegisterClass('CLS1', "One", classProc<1>, 0);
  Probe* refuse300 = probe();
  refuse300->logFrom = 300;
  refuse300->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS*) { return m == 300 ? 0 : 1; };
  Probe* quiet = probe();
  quiet->logFrom = 300;
  make(1, quiet, 5, GMPA_SYSTEM | GMPA_ENABLED);
  make(2, refuse300, 0, GMPA_ENABLED);
  gmpADDRESS* sender = make(3, quiet, 5, 0);
  make(4, quiet, 0, GMPA_SYSTEM);

  struct Case {
    uint32_t flags;
    Log log;
    int result;
  };
  const Case cases[] = {
      {0, {"1.300", "2.300", "3.300", "4.300"}, 0},
      {GMPB_PRIORITY, {"2.300", "4.300", "1.300", "3.300"}, 0},
      {GMPB_SYSTEM, {"1.300", "4.300"}, 1},
      {GMPB_ENABLED, {"1.300", "2.300"}, 0},
      {GMPB_NOSENDER, {"1.300", "2.300", "4.300"}, 0},
      {GMPB_STOP, {"1.300", "2.300"}, 0},
      {GMPB_STOP | GMPB_PRIORITY, {"2.300"}, 0},
      {GMPB_CLASSES, {"1.300", "2.300", "3.300", "4.300", "C0.300", "C1.300"}, 0},
      {GMPB_CLASSES | GMPB_CLASSFIRST, {"C0.300", "C1.300", "1.300", "2.300", "3.300", "4.300"}, 0},
      {GMPB_CLASSES | GMPB_NOADDRESS, {"C0.300", "C1.300"}, 1},
      {GMPB_NOADDRESS, {}, 1},
      {GMPB_CLASSES | GMPB_STOP, {"1.300", "2.300"}, 0},
      {GMPB_CLASSES | GMPB_SYSTEM | GMPB_NOSENDER, {"1.300", "4.300", "C0.300", "C1.300"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    g_log.clear();
    uint32_t id = 0;
    int32_t number = 0;
    EXPECT_EQ(gmpBroadcastEx(300, 0, c.flags, sender, &id, &number), c.result);
    EXPECT_EQ(g_log, c.log);
    EXPECT_EQ(number, c.result ? 0 : 2);
  }

  // The class filter limits addresses only; a refusing class reports -1.
  make(7, quiet, 0, 0, 'OTHR');
  g_log.clear();
  EXPECT_EQ(gmpBroadcastClass('OTHR', 301, 0, GMPB_CLASSES), 1);
  EXPECT_EQ(g_log, (Log{"7.301", "C0.301", "C1.301"}));
  gmpRegisterClass('REFU', "Refuse", refusingClass, 0);
  g_log.clear();
  uint32_t id = 0;
  int32_t number = 0;
  EXPECT_EQ(gmpBroadcastEx(302, 0, GMPB_CLASSES | GMPB_CLASSFIRST | GMPB_STOP, nullptr, &id, &number), 0);
  EXPECT_EQ(g_log, (Log{"C0.302", "C1.302", "R.302"}));
  EXPECT_EQ(id, static_cast<uint32_t>('REFU'));
  EXPECT_EQ(number, -1);
  // Without a stop the pass goes on, but the first refusal is the one reported.
  id = 0;
  number = 0;
  EXPECT_EQ(gmpBroadcastEx(300, 0, GMPB_CLASSES, nullptr, &id, &number), 0);
  EXPECT_EQ(id, TID);
  EXPECT_EQ(number, 2);
}

TEST_F(Gmp, PriorityOrderRebuildsLazilyAndNestsSafely) {
  Probe* outer = probe();
  gmpADDRESS* third = nullptr;
  Probe* plain = probe();
  outer->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS*) {
    if (m == 400) {
      make(0, plain, -5);
      _gmpDestroyAddress(third);
      gmpBroadcast(401, 0, GMPB_PRIORITY);
    }
    return 1;
  };
  Probe* second = probe();
  second->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
    if (m == 400) {
      gmpPostMessage(self, 450, 0, 0, nullptr);
      EXPECT_EQ(gmpCallFrame(100, 0, 1), 1);  // inside a broadcast: at once, nothing delivered
    }
    return 1;
  };
  make(1, outer, 1);
  make(2, second, 2);
  third = make(3, plain, 3);
  gmpBroadcast(399, 0, GMPB_PRIORITY);  // builds the order
  g_log.clear();
  gmpBroadcast(400, 0, GMPB_PRIORITY);
  // The nested pass walks the old order: the destroyed address is gone, the
  // new one is not there yet.
  EXPECT_EQ(g_log, (Log{"1.400", "0.1", "3.2", "1.401", "2.401", "2.400"}));
  g_log.clear();
  gmpBroadcast(402, 0, GMPB_PRIORITY);
  EXPECT_EQ(g_log, (Log{"0.402", "1.402", "2.402"}));
  g_log.clear();
  frames(1);
  EXPECT_EQ(g_log, (Log{"2.450"}));
}

TEST_F(Gmp, PostProcessorSkipAndProfile) {
  g_post.clear();
  gmpADDRESS* inner = make(2);
  Probe* p = probe();
  int32_t nestedResult = 0;
  p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS*) {
    if (m == 501 || m == 503) gmpDisablePostProc();
    if (m == 503) nestedResult = gmpSend(inner, 504, 0, nullptr);
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  struct Prof {
    uint32_t message, classId;
    int32_t result;
  };
  static std::vector<Prof> prof;
  prof.clear();
  gmpRegisterProfileCB([](uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*, uint32_t id, int32_t r) {
    prof.push_back({m, id, r});
  });
  gmpSetPostProc(tenfoldPost);
  EXPECT_EQ(gmpSend(a, 500, 0, nullptr), 10);
  EXPECT_EQ(gmpSend(a, 501, 0, nullptr), 1);
  EXPECT_EQ(gmpSend(a, 502, 0, nullptr), 10);
  EXPECT_EQ(gmpSend(a, 503, 0, nullptr), 1);  // skipped, though a nested dispatch ran it
  EXPECT_EQ(nestedResult, 10);
  ASSERT_GE(prof.size(), 2u);
  EXPECT_EQ(prof[0].classId, TID);
  EXPECT_EQ(prof[1].classId, TID | 0x80000000u);
  EXPECT_EQ(prof[1].result, 10);
  prof.clear();
  frames(1);
  ASSERT_EQ(prof.size(), 1u);  // the frame mark
  EXPECT_EQ(prof[0].message, 0u);
}

TEST_F(Gmp, SelfDestructionDuringDispatch) {
  g_post.clear();
  gmpSetPostProc(tenfoldPost);
  gmpADDRESS* victim = nullptr;
  Probe* killer = probe();
  killer->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
    if (m == 600 || m == 601 || m == 602) _gmpDestroyAddress(self);
    if (m == 601) _gmpDestroyAddress(victim);
    if (m == 602) gmpSetTimer(self, 603, 0, 0, 0, nullptr, 0);  // refused: the address is gone
    return 1;
  };
  gmpADDRESS* a = make(1, killer);
  EXPECT_EQ(gmpSend(a, 600, 0, nullptr), 10);
  ASSERT_FALSE(g_post.empty());
  EXPECT_EQ(g_post.back().message, 600u);
  EXPECT_EQ(g_post.back().self, nullptr);  // not the freed slot ...
  EXPECT_EQ(g_post.back().userData, 0);    // ... nor its user data
  EXPECT_EQ(gmpFindAddress(TID, 1), nullptr);

  // In a broadcast: the killer goes, takes the next one with it, the pass
  // goes on with the rest; its pending post and timer go too.
  make(1, killer);
  victim = make(2);
  make(3);
  gmpPostMessage(victim, 650, 0, 0, nullptr);
  gmpSetTimer(victim, 651, 0, 0, 0, nullptr, 0);
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(601, 0, GMPB_PRIORITY), 1);
  EXPECT_EQ(g_log, (Log{"1.601", "1.2", "2.2", "3.601"}));
  g_log.clear();
  frames(2);
  EXPECT_TRUE(g_log.empty());

  // A timer whose handler destroys its address.
  gmpADDRESS* b = make(4, killer);
  gmpSetTimer(b, 602, 0, 0, 0, nullptr, 0);
  g_log.clear();
  frames(2);
  EXPECT_EQ(g_log, (Log{"4.602", "4.2"}));
}

TEST_F(Gmp, PostedRing) {
  init(16, 3, 4, 8);
  std::vector<int32_t> got;
  std::vector<vekPtrInt> params;
  Probe* p = probe();
  p->on = [&](uint32_t m, gmpADDRESS* sender, vekPtrInt param, gmpADDRESS* self) {
    if (m == 700) gmpPostMessage(self, 701, 0, 0, nullptr);  // delivered in the same frame
    if (m == 702) gmpPostMessage(self, 702, 0, 0, nullptr);  // forever
    if (m == 710) got.push_back(*reinterpret_cast<int32_t*>(param));
    if (m == 711) params.push_back(param);
    if (m == 712) got.push_back(sender ? 1 : 0);
    if (m == 713) {
      // Neither a nested frame nor an end of the framework from a handler.
      uint32_t count = gmpFrameCount;
      EXPECT_EQ(gmpCallFrame(100, 0, 1), 0);
      EXPECT_EQ(gmpFrameCount, count);
      EXPECT_EQ(gmpTerm(), 0);
    }
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  g_log.clear();
  // A ring of 3 holds 2 until a frame drains it.
  EXPECT_EQ(gmpPostMessage(a, 703, 0, 0, nullptr), 1);
  EXPECT_EQ(gmpPostMessage(a, 704, 0, 0, nullptr), 1);
  EXPECT_EQ(gmpPostMessage(a, 705, 0, 0, nullptr), 0);
  frames(1);
  EXPECT_EQ(gmpPostMessage(a, 700, 0, 0, nullptr), 1);
  frames(1);
  EXPECT_EQ(g_log, (Log{"1.703", "1.704", "1.700", "1.701"}));

  // Inline params are copied; longer ones and null ones with a length fail;
  // a length of 0 passes the pointer as it is.
  int32_t value = 5;
  char big[64] = {};
  EXPECT_EQ(gmpPostMessage(a, 710, reinterpret_cast<vekPtrInt>(&value), 4, nullptr), 1);
  value = 6;
  EXPECT_EQ(gmpPostMessage(a, 710, reinterpret_cast<vekPtrInt>(big), 9, nullptr), 0);
  EXPECT_EQ(gmpPostMessage(a, 710, 0, 4, nullptr), 0);
  EXPECT_EQ(gmpPostMessage(a, 711, reinterpret_cast<vekPtrInt>(big), 0, nullptr), 1);
  frames(1);
  EXPECT_EQ(got, (std::vector<int32_t>{5}));
  EXPECT_EQ(params, (std::vector<vekPtrInt>{reinterpret_cast<vekPtrInt>(big)}));

  // A sender destroyed before delivery is not handed on; a post to a free
  // slot fails.
  gmpADDRESS* s = make(2);
  gmpPostMessage(a, 712, 0, 0, s);
  _gmpDestroyAddress(s);
  frames(1);
  EXPECT_EQ(got, (std::vector<int32_t>{5, 0}));
  EXPECT_EQ(gmpPostMessage(s, 1, 0, 0, nullptr), 0);

  gmpPostMessage(a, 713, 0, 0, nullptr);
  gmpPostMessage(a, 714, 0, 0, nullptr);
  g_log.clear();
  frames(1);
  EXPECT_EQ(g_log, (Log{"1.713", "1.714"}));

  // A handler that posts on every delivery cannot hold a frame: at most a
  // ring's worth is delivered per call.
  gmpPostMessage(a, 702, 0, 0, nullptr);
  g_log.clear();
  frames(1);
  EXPECT_EQ(g_log.size(), 3u);
  frames(1);
  EXPECT_EQ(g_log.size(), 6u);
}

TEST_F(Gmp, TimerFiresInTheRightFrame) {
  struct Case {
    float delay;
    int frame;  // first frame (1-based, steps of 0.1 s) in which it fires
  };
  const Case cases[] = {{0.0f, 1}, {-1.0f, 1}, {0.1f, 2}, {0.25f, 3}, {0.95f, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay));
    init(8, 2, 4, 8);
    gmpADDRESS* a = make(1);
    ASSERT_EQ(gmpSetTimer(a, 800, c.delay, 0, 0, nullptr, 0), 1);
    g_log.clear();
    int fired = 0;
    for (int f = 1; f <= 12 && !fired; ++f) {
      frames(1);
      if (!g_log.empty()) fired = f;
    }
    EXPECT_EQ(fired, c.frame);
    EXPECT_EQ(g_log, (Log{"1.800"}));  // once
  }
  // A step of 0 does not fire a timer of delay 0.
  gmpADDRESS* b = make(2);
  gmpSetTimer(b, 801, 0, 0, 0, nullptr, 0);
  g_log.clear();
  gmpCallFrame(0, 0, 1);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Gmp, TimersSetByATimerHandlerWaitForTheNextFrame) {
  Probe* p = probe();
  p->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
    // The first takes the freed entry; the second lands in an entry still ahead in this pass.
    if (m == 830) {
      gmpSetTimer(self, 831, 0, 0, 0, nullptr, 0);
      gmpSetTimer(self, 832, 0, 0, 0, nullptr, 0);
    }
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  ASSERT_EQ(gmpSetTimer(a, 830, 0, 0, 0, nullptr, 0), 1);
  g_log.clear();
  frames(1);
  EXPECT_EQ(g_log, (Log{"1.830"}));
  frames(1);
  EXPECT_EQ(g_log, (Log{"1.830", "1.831", "1.832"}));
}

TEST_F(Gmp, TimersRearmCancelReplaceAndIdle) {
  init(16, 2, 4, 8);
  std::vector<int32_t> params;
  gmpADDRESS* other = nullptr;
  Probe* p = probe();
  p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt param, gmpADDRESS* self) {
    if (m == 810) {
      // Re-armed from its own handler with the param it got: the new timer stays.
      params.push_back(*reinterpret_cast<int32_t*>(param));
      gmpSetTimer(self, 810, 0.15f, param, 4, nullptr, 0);
    }
    if (m == 811) {
      EXPECT_EQ(gmpKillTimer(other, 812), 1);  // cancels a timer not yet run
      EXPECT_EQ(gmpKillTimer(self, 811), 0);   // its own is already gone
    }
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  other = make(2);
  int32_t value = 1234;
  gmpSetTimer(a, 810, 0.15f, reinterpret_cast<vekPtrInt>(&value), 4, nullptr, 0);
  value = 0;
  frames(6);
  EXPECT_EQ(params, (std::vector<int32_t>{1234, 1234, 1234}));  // frames 2, 4 and 6
  EXPECT_EQ(gmpKillTimer(a, 810), 1);

  gmpSetTimer(a, 811, 0, 0, 0, nullptr, 0);
  gmpSetTimer(other, 812, 0.05f, 0, 0, nullptr, 0);
  g_log.clear();
  frames(2);
  EXPECT_EQ(g_log, (Log{"1.811"}));

  // Setting (address, message) again keeps one timer with the new delay.
  gmpSetTimer(other, 813, 0.05f, 0, 0, nullptr, 0);
  gmpSetTimer(other, 813, 0.35f, 0, 0, nullptr, 0);
  g_log.clear();
  frames(3);
  EXPECT_TRUE(g_log.empty());
  frames(1);
  EXPECT_EQ(g_log, (Log{"2.813"}));

  // While idle only run-while-idle timers count down.
  gmpSetTimer(other, 814, 0.05f, 0, 0, nullptr, 0);
  gmpSetTimer(other, 815, 0.05f, 0, 0, nullptr, 1);
  gmpSetGMPIdle();
  g_log.clear();
  frames(3);
  EXPECT_EQ(g_log, (Log{"2.815"}));
  gmpClearGMPIdle();
  frames(1);
  EXPECT_EQ(g_log, (Log{"2.815", "2.814"}));

  // Full table, message 0 and a param too long are refused.
  for (uint32_t m = 820; m < 824; ++m) EXPECT_EQ(gmpSetTimer(other, m, 1, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(gmpSetTimer(other, 824, 1, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(gmpSetTimer(other, 820, 1, reinterpret_cast<vekPtrInt>(&value), 9, nullptr, 0), 0);
  EXPECT_EQ(gmpSetTimer(a, 0, 1, 0, 0, nullptr, 0), 0);
  // Destroying the target frees its timers.
  _gmpDestroyAddress(other);
  EXPECT_EQ(gmpSetTimer(a, 824, 1, 0, 0, nullptr, 0), 1);
}

TEST_F(Gmp, FrameValues) {
  EXPECT_FLOAT_EQ(gmpElapsedTime, 0.1f);
  gmpCallFrame(5000, 0.0001f, 0.2f);
  EXPECT_FLOAT_EQ(gmpElapsedTime, 0.2f);
  gmpCallFrame(-2, 0.0001f, 0.05f);  // kept as set, not clamped again
  EXPECT_FLOAT_EQ(gmpElapsedTime, 0.2f);
  gmpCallFrame(-1, 0, 1);
  EXPECT_FLOAT_EQ(gmpElapsedTime, 0.1f);
  _gmpSetElapsedTime(0, 0.0001f, 0.2f);
  EXPECT_FLOAT_EQ(gmpElapsedTime, 0.0001f);
  EXPECT_EQ(gmpFrameCount, 3u);
  EXPECT_FLOAT_EQ(gmpTotalTime, 0.5f);
  EXPECT_EQ(gmpFrameRate, 0.0f);
  frames(13, 50);  // frame 16 ends the first measurement
  EXPECT_EQ(gmpFrameCount, 16u);
  EXPECT_NEAR(gmpFrameRate, 16.0f / (0.5f + 13 * 0.05f), 1e-3);
}

TEST_F(Gmp, IdleIsAskedAgainForEveryTimer) {
  init(8, 2, 4, 8);
  // The first timer's handler makes the framework idle; the second, due in
  // the same frame but not marked to run while idle, then waits.
  Probe* p = probe();
  p->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS*) {
    if (m == 830) gmpSetGMPIdle();
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  gmpSetTimer(a, 830, 0.05f, 0, 0, nullptr, 0);
  gmpSetTimer(a, 831, 0.05f, 0, 0, nullptr, 0);
  g_log.clear();
  frames(2);
  EXPECT_EQ(g_log, (Log{"1.830"}));
  gmpClearGMPIdle();
  frames(1);
  EXPECT_EQ(g_log, (Log{"1.830", "1.831"}));
}

namespace {

// What the post-processor was handed last.
struct Handed {
  gmpADDRESS* self;
  gmpADDRESS* sender;
  vekPtrInt userData;
};
Handed seen;
int32_t recordPost(uint32_t, gmpADDRESS* sender, vekPtrInt, vekPtrInt ud, gmpADDRESS* self, uint32_t, int32_t r) {
  seen = {self, sender, ud};
  return r;
}

}  // namespace

TEST_F(Gmp, PostProcessorSeesWhatTheHandlerLeft) {
  // What the post-processor is handed after a handler that creates and
  // destroys addresses, its own and the sender's slots reused or not.
  gmpSetPostProc(recordPost);
  enum Act { kCreateOther, kKillSender, kKillSelfReuse, kKillSenderReuse, kNothing };
  struct Case {
    Act act;
    bool selfKept, senderKept;
  };
  const Case cases[] = {
      {kCreateOther, true, true},      {kKillSender, true, false}, {kKillSelfReuse, false, true},
      {kKillSenderReuse, true, false}, {kNothing, true, true},
  };
  int32_t spare = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.act));
    Probe* p = probe();
    gmpADDRESS* sender = make(spare++);
    gmpADDRESS* self = make(spare++, p);
    ASSERT_TRUE(sender && self);
    p->on = [&](uint32_t m, gmpADDRESS* from, vekPtrInt, gmpADDRESS* me) {
      if (m != 700) return 1;
      if (c.act == kCreateOther) make(spare++);
      if (c.act == kKillSender || c.act == kKillSenderReuse) _gmpDestroyAddress(from);
      if (c.act == kKillSelfReuse) _gmpDestroyAddress(me);
      if (c.act == kKillSelfReuse || c.act == kKillSenderReuse) {
        gmpADDRESS* again = make(spare++);
        EXPECT_EQ(again, c.act == kKillSelfReuse ? me : from);  // the freed slot is taken again
      }
      return 1;
    };
    seen = {nullptr, nullptr, -1};
    gmpSend(self, 700, 0, sender);
    EXPECT_EQ(seen.self, c.selfKept ? self : nullptr);
    EXPECT_EQ(seen.userData, c.selfKept ? reinterpret_cast<vekPtrInt>(p) : 0);
    EXPECT_EQ(seen.sender, c.senderKept ? sender : nullptr);
  }
}

TEST_F(Gmp, PostProcessorAfterAHandlerThatCreatesNothing) {
  // A handler that neither creates nor destroys: the post-processor gets the
  // address with the user data the handler left, and a sender whose slot was
  // already free before the send as none, the same as when the handler
  // creates an address.
  gmpSetPostProc(recordPost);
  struct Case {
    bool senderFreed, newUserData, createOther;
  };
  const Case cases[] = {
      {false, false, false}, {false, true, false}, {true, false, false}, {true, false, true}, {true, true, true},
  };
  int32_t spare = 100;
  vekPtrInt other = 0x5a5a0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.senderFreed << c.newUserData << c.createOther);
    Probe* p = probe();
    gmpADDRESS* sender = make(spare++);
    gmpADDRESS* self = make(spare++, p);
    ASSERT_TRUE(sender && self);
    if (c.senderFreed) {
      ASSERT_EQ(_gmpDestroyAddress(sender), 1);
    }
    p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* me) {
      if (m != 701) return 1;
      if (c.newUserData) me->userData = other;
      if (c.createOther) make(spare++);
      return 1;
    };
    seen = {nullptr, nullptr, -1};
    gmpSend(self, 701, 0, sender);
    EXPECT_EQ(seen.self, self);
    EXPECT_EQ(seen.userData, c.newUserData ? other : reinterpret_cast<vekPtrInt>(p));
    EXPECT_EQ(seen.sender, c.senderFreed ? nullptr : sender);
    // The probe stays the address's user data for the fixture's end.
    self->userData = reinterpret_cast<vekPtrInt>(p);
  }
}
