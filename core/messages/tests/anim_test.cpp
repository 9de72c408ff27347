// Colour fades and rectangle moves with their end messages.
#include "core/messages/tests/gmp_fixture.h"

#include <cmath>

using namespace gmptest;

namespace {

// Records byte 3 of every colour the address is given, and end messages as -m.
struct ColourLog {
  std::vector<int> values;
  void attach(Probe* p, int byte = 3) {
    p->on = [this, byte](uint32_t m, gmpADDRESS*, vekPtrInt param, gmpADDRESS*) {
      if (m == GMP_SET_COLOR)
        values.push_back(static_cast<int>((*GMP_SET_COLOR.read(param) >> (8 * byte)) & 0xFF));
      if (m >= 900) values.push_back(-static_cast<int>(m));
      return 1;
    };
  }
};

}  // namespace

TEST_F(Gmp, FadeStepsAndEndMessage) {
  ColourLog log;
  Probe* p = probe();
  log.attach(p);
  gmpADDRESS* a = make(1, p);
  gmpSetColor(a, 0x00ABCDEF);
  log.values.clear();
  EXPECT_EQ(gmpStartFade(a, 3, 0, 255, 1.0f, 900, 0), 1);
  frames(10);
  EXPECT_EQ(log.values, (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255, -900}));
  EXPECT_EQ(gmpGetColor(a), 0xFFABCDEFu);  // the other bytes are kept
  EXPECT_EQ(a->animFlags, 0u);
  frames(1);
  EXPECT_EQ(log.values.size(), 12u);  // finished: no more steps

  EXPECT_EQ(gmpStartFade(a, 4, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(gmpStartFade(nullptr, 0, 0, 1, 1, 0, 0), 0);
}

TEST_F(Gmp, FadeAndMoveOfNoDurationEndAtOnce) {
  for (float duration : {0.0f, -1.0f, std::nanf("")}) {
    SCOPED_TRACE(duration);
    ColourLog log;
    Probe* p = probe();
    log.attach(p, 1);
    gmpADDRESS* a = make(-1, p);
    EXPECT_EQ(gmpStartFade(a, 1, 10, 200, duration, 901, 0), 1);
    EXPECT_EQ(log.values, (std::vector<int>{200, -901}));
    EXPECT_EQ(a->animFlags, 0u);
    gmpRECT target{1, 2, 3, 4}, now{};
    gmpStartMove(a, &target, duration, 0, 0);
    frames(1);
    gmpGetRect(a, &now);
    EXPECT_EQ(now.x0, 1.0f);
    EXPECT_EQ(now.y1, 4.0f);
    EXPECT_EQ(a->animFlags, 0u);
  }
}

TEST_F(Gmp, FadesWhileIdleAndStop) {
  ColourLog log;
  Probe* p = probe();
  log.attach(p, 0);
  gmpADDRESS* a = make(1, p);
  gmpSetGMPIdle();
  gmpStartFade(a, 0, 0, 100, 1.0f, 0, 0);
  frames(3);
  EXPECT_EQ(gmpGetColor(a), 0u);  // waits while idle
  // Another fade with run-while-idle lets both run.
  gmpStartFade(a, 2, 0, 100, 1.0f, 0, 1);
  frames(2);
  EXPECT_EQ(gmpGetColor(a) & 0xFF, 20u);
  EXPECT_EQ((gmpGetColor(a) >> 16) & 0xFF, 20u);
  gmpClearGMPIdle();

  // Stopping keeps the last stepped colour and sends no end message.
  gmpStartFade(a, 1, 0, 100, 1.0f, 902, 1);
  frames(1);
  uint32_t colour = gmpGetColor(a);
  log.values.clear();
  EXPECT_EQ(gmpStopFades(a), 1);
  frames(20);
  EXPECT_EQ(gmpGetColor(a), colour);
  EXPECT_TRUE(log.values.empty());
  EXPECT_EQ(gmpStopFades(nullptr), 0);
}

TEST_F(Gmp, MoveStepsAndEndMessage) {
  std::vector<gmpRECT> rects;
  std::vector<uint32_t> ends;
  Probe* p = probe();
  p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt param, gmpADDRESS* self) {
    if (m == GMP_SET_RECT) rects.push_back(*GMP_SET_RECT.read(param));
    if (m == 910) ends.push_back(m);
    if (m == 911) _gmpDestroyAddress(self);  // ends a move from its end message
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  gmpRECT start{0, 0, 10, 10}, target{100, 50, 110, 60};
  gmpSetRect(a, &start);
  rects.clear();
  ASSERT_EQ(gmpStartMove(a, &target, 0.4f, 910, 0), 1);
  frames(5);
  // Four steps reach 0.4 s exactly; the fifth exceeds it and ends the move.
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_FLOAT_EQ(rects[0].x0, 25.0f);
  EXPECT_FLOAT_EQ(rects[1].y1, 35.0f);
  EXPECT_FLOAT_EQ(rects[4].x1, 110.0f);
  EXPECT_EQ(ends, (std::vector<uint32_t>{910}));

  // Each value is start + (target - start) x elapsed / duration, in that
  // order: a third of 0..3 is exactly 1.
  gmpRECT zero{0, 0, 0, 0}, three{3, 3, 3, 3};
  gmpSetRect(a, &zero);
  rects.clear();
  gmpStartMove(a, &three, 0.3f, 0, 0);
  frames(1);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].x0, 1.0f);
  gmpStopMove(a);

  // A move stopped half-way stays where it was.
  gmpStartMove(a, &start, 1.0f, 910, 0);
  frames(5);
  EXPECT_EQ(gmpStopMove(a), 1);
  gmpRECT half{};
  gmpGetRect(a, &half);
  frames(10);
  gmpRECT after{};
  gmpGetRect(a, &after);
  EXPECT_FLOAT_EQ(after.x0, half.x0);
  EXPECT_EQ(ends.size(), 1u);

  // An address that destroys itself on its end message, with a fade still running.
  gmpStartMove(a, &target, 0.0f, 911, 0);
  gmpStartFade(a, 0, 0, 255, 5.0f, 0, 0);
  frames(2);
  EXPECT_EQ(gmpFindAddress(TID, 1), nullptr);
}
