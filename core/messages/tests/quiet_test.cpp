// Deliveries skipped as stated quiet, and the observer of chosen messages.
#include "core/messages/tests/gmp_fixture.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

using namespace gmptest;

namespace {

constexpr uint32_t QUIET = 400;    // the message the quiet procedure leaves alone
constexpr uint32_t MARK = 0x0100;  // an address flag the processors' statement excepts

// Leaves QUIET and the one after it alone (answers 0, does nothing but the
// test's log), takes the rest.
int32_t quietProc(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  g_log.push_back("Q" + tag(self->number, m));
  return m == QUIET || m == QUIET + 1 ? 0 : 1;
}
// The same, as another procedure.
int32_t sameQuietProc(uint32_t m, gmpADDRESS* s, vekPtrInt p, vekPtrInt u, gmpADDRESS* self) {
  return quietProc(m, s, p, u, self);
}

Log g_hooks;  // what the post-processor, profile callback and observer saw
int32_t g_quietAnswer = 1;

int32_t recordingPost(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self, uint32_t, int32_t r) {
  g_hooks.push_back("P" + tag(self ? self->number : 9999, m) + "=" + std::to_string(r));
  return r;
}
int32_t otherPost(uint32_t m, gmpADDRESS* s, vekPtrInt p, vekPtrInt u, gmpADDRESS* self, uint32_t id, int32_t r) {
  return recordingPost(m, s, p, u, self, id, r);
}
int32_t passingPre(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*, int32_t*) { return 0; }
void recordingProfile(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self, uint32_t id, int32_t r) {
  g_hooks.push_back("F" + tag(self ? self->number : 9999, m) + (id & 0x80000000u ? "=" + std::to_string(r) : ""));
}
void recordingObserver(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self, uint32_t, int32_t r) {
  g_hooks.push_back("O" + tag(self ? self->number : 9999, m) + "=" + std::to_string(r));
}
int32_t statedQuiet(uint32_t m) { return m == QUIET ? g_quietAnswer : 0; }

struct Outcome {
  int result;
  uint32_t id;
  int32_t number;
  Log log;    // the other handlers' calls
  Log hooks;  // without what was said of the quiet addresses' deliveries
  Log allHooks;
  int quietCalls;
};

}  // namespace

// Over the broadcast flags and the hooks that may be set: the same answer,
// reported address, stop, other handlers' calls and hook calls as without the
// statement; the quiet procedure is not called exactly where the rules allow.
TEST_F(Gmp, QuietDeliveriesAreSkippedOnlyWhereNothingCanTell) {
  // Slot order 1 2 3 4; priority order 4 2 3 1. Addresses 2 and 3 are quiet.
  Probe* takes = probe(1);
  gmpADDRESS* one = make(1, takes, 9);
  gmpADDRESS* two = gmpCreateAddress(TID, 2, 0, quietProc, 0, 5);
  gmpADDRESS* three = gmpCreateAddress(TID, 3, 0, quietProc, 0, 6);
  make(4, takes, 1);
  ASSERT_TRUE(one && two && three);

  struct Case {
    const char* name;
    std::function<void()> hooks;
    // Whether the deliveries to 2 and 3 are skipped; -1: only in slot order.
    int skip2, skip3;
  };
  const Case cases[] = {
      {"no processors", [] {}, 1, 1},
      {"a post-processor that stated nothing", [] { gmpSetPostProc(recordingPost); }, 0, 0},
      {"processors that stated the message",
       [] {
         gmpSetPreProc(passingPre);
         gmpSetPostProc(recordingPost);
         gmpSetProcessorsQuiet(statedQuiet, MARK);
       },
       1, 1},
      {"processors that leave it alone except on marked addresses",
       [&] {
         gmpSetPostProc(recordingPost);
         gmpSetProcessorsQuiet(statedQuiet, MARK);
         three->flags |= MARK;
       },
       1, 0},
      {"processors whose callback says no",
       [] {
         gmpSetPostProc(recordingPost);
         gmpSetProcessorsQuiet(statedQuiet, 0);
         g_quietAnswer = 0;
       },
       0, 0},
      {"another post-processor installed since the statement",
       [] {
         gmpSetPostProc(recordingPost);
         gmpSetProcessorsQuiet(statedQuiet, 0);
         gmpSetPostProc(otherPost);
       },
       0, 0},
      {"another pre-processor installed since the statement",
       [] {
         gmpSetPostProc(recordingPost);
         gmpSetProcessorsQuiet(statedQuiet, 0);
         gmpSetPreProc(passingPre);
       },
       0, 0},
      {"a profile callback", [] { gmpRegisterProfileCB(recordingProfile); }, 0, 0},
      {"an observer of the message",
       [] {
         const uint32_t watched[] = {QUIET};
         gmpSetObserver(recordingObserver, watched, 1);
       },
       0, 0},
      {"an observer of other messages",
       [] {
         const uint32_t watched[] = {QUIET + 64, QUIET + 1};  // the same low bits, and another
         gmpSetObserver(recordingObserver, watched, 2);
       },
       1, 1},
      {"a procedure put in by hand since", [&] { three->proc = sameQuietProc; }, 1, 0},
      {"a profile callback set by a handler during the pass",
       [&] {
         takes->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
           if (m == QUIET && self->number == 4) gmpRegisterProfileCB(recordingProfile);
           return 1;
         };
       },
       -1, -1},  // 4 sets it: after both in slot order, before both in priority order
      {"the statement taken back by a handler during the pass",
       [&] {
         takes->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
           if (m == QUIET && self->number == 4) gmpSetQuietMessages(quietProc, nullptr, 0);
           return 1;
         };
       },
       -1, -1},
  };
  const uint32_t flagSets[] = {0, GMPB_STOP, GMPB_PRIORITY, GMPB_PRIORITY | GMPB_STOP, GMPB_ENABLED};

  auto run = [&](uint32_t flags) {
    Outcome o{};
    g_log.clear();
    g_hooks.clear();
    o.result = gmpBroadcastEx(QUIET, 0, flags, nullptr, &o.id, &o.number);
    for (const std::string& s : g_log) {
      if (s[0] == 'Q') ++o.quietCalls;
      else o.log.push_back(s);
    }
    for (const std::string& s : g_hooks)
      if (s.compare(1, 2, "2.") != 0 && s.compare(1, 2, "3.") != 0) o.hooks.push_back(s);
    o.allHooks = g_hooks;
    return o;
  };
  auto reset = [&] {
    gmpRegisterProfileCB(nullptr);
    gmpSetObserver(nullptr, nullptr, 0);
    gmpSetPreProc(nullptr);
    gmpSetPostProc(nullptr);
    gmpSetProcessorsQuiet(nullptr, 0);
    g_quietAnswer = 1;
    takes->on = nullptr;
    three->flags &= ~MARK;
    three->proc = quietProc;
  };

  const uint32_t quiet[] = {QUIET};
  for (const Case& c : cases) {
    for (uint32_t flags : flagSets) {
      SCOPED_TRACE(std::string(c.name) + ", flags " + std::to_string(flags));
      // The reference: the same broadcast with nothing stated.
      ASSERT_EQ(gmpSetQuietMessages(quietProc, nullptr, 0), 1);
      reset();
      c.hooks();
      const Outcome before = run(flags);
      ASSERT_EQ(gmpSetQuietMessages(quietProc, quiet, 1), 1);
      reset();
      c.hooks();
      const Outcome after = run(flags);
      reset();

      EXPECT_EQ(after.result, before.result);
      EXPECT_EQ(after.id, before.id);
      EXPECT_EQ(after.number, before.number);
      EXPECT_EQ(after.log, before.log);
      EXPECT_EQ(after.hooks, before.hooks);
      // Worked out from the orders: with a stop the pass ends at the first
      // quiet address (2 in either order); no address is enabled.
      const bool stop = (flags & GMPB_STOP) != 0;
      const int reached = flags & GMPB_ENABLED ? 0 : stop ? 1 : 2;
      EXPECT_EQ(before.quietCalls, reached);
      EXPECT_EQ(before.result, reached ? 0 : 1);
      if (reached) {
        EXPECT_EQ(before.number, 2);
        EXPECT_EQ(before.id, TID);
      }
      auto skips = [flags](int k) { return k < 0 ? !(flags & GMPB_PRIORITY) : k != 0; };
      const int skipped = (reached >= 1 && skips(c.skip2)) + (reached >= 2 && skips(c.skip3));
      if (!skipped) {
        EXPECT_EQ(after.allHooks, before.allHooks);
      }
      EXPECT_EQ(after.quietCalls, reached - skipped);
    }
  }
}

// A statement holds for the procedure's addresses, old and new, for
// broadcasts only, and goes with the address.
TEST_F(Gmp, QuietStatementFollowsItsProcedureToNewAddressesAndAway) {
  const uint32_t quiet[] = {QUIET, QUIET + 1};
  ASSERT_EQ(gmpSetQuietMessages(quietProc, quiet, 2), 1);
  gmpADDRESS* a = gmpCreateAddress(TID, 1, 0, quietProc, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->quiet, 0u);
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(QUIET + 1, 0, 0), 0);
  EXPECT_EQ(g_log, Log{});
  // A message the procedure takes is delivered.
  EXPECT_EQ(gmpBroadcast(QUIET + 2, 0, 0), 1);
  EXPECT_EQ(g_log, Log{"Q1.402"});
  // Sends are always delivered.
  g_log.clear();
  EXPECT_EQ(gmpSend(a, QUIET, 0, nullptr), 0);
  EXPECT_EQ(g_log, Log{"Q1.400"});
  // Stating fewer messages takes the others back, for the live address too.
  ASSERT_EQ(gmpSetQuietMessages(quietProc, quiet, 1), 1);
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(QUIET + 1, 0, 0), 0);
  EXPECT_EQ(g_log, Log{"Q1.401"});
  // A destroyed address's slot keeps nothing for the next one.
  _gmpDestroyAddress(a);
  gmpADDRESS* b = make(1, probe(1));
  ASSERT_EQ(b, a);
  EXPECT_EQ(b->quiet, 0u);
  // Bad statements are refused.
  EXPECT_EQ(gmpSetQuietMessages(nullptr, quiet, 1), 0);
  EXPECT_EQ(gmpSetQuietMessages(quietProc, nullptr, 1), 0);
  EXPECT_EQ(gmpSetQuietMessages(quietProc, quiet, -1), 0);
}

// The observer sees its messages on every kind of delivery, after the handler
// and before the post-processor, and nothing else.
TEST_F(Gmp, ObserverSeesItsMessagesBeforeThePostProcessor) {
  gmpADDRESS* a = make(1, probe(1));
  gmpADDRESS* b = make(2, probe(1));
  const uint32_t watched[] = {300, 364};  // 364 shares 300's low six bits
  ASSERT_EQ(gmpSetObserver(recordingObserver, watched, 2), 1);
  gmpSetPostProc(recordingPost);
  g_hooks.clear();
  gmpSend(a, 300, 0, nullptr);
  gmpSend(a, 301, 0, nullptr);
  gmpSend(a, 428, 0, nullptr);  // 300's low bits, not observed
  gmpBroadcast(364, 0, 0);
  gmpPostMessage(b, 300, 0, 0, nullptr);
  frames(1);
  EXPECT_EQ(g_hooks, (Log{"O1.300=1", "P1.300=1", "P1.301=1", "P1.428=1", "O1.364=1", "P1.364=1", "O2.364=1",
                          "P2.364=1", "O2.300=1", "P2.300=1"}));
  // Without a post-processor it is still called.
  gmpSetPostProc(nullptr);
  g_hooks.clear();
  gmpSend(b, 364, 0, nullptr);
  EXPECT_EQ(g_hooks, Log{"O2.364=1"});
  // Removed, or refused when it names no message or too many.
  const uint32_t many[GMP_OBSERVED + 1] = {1, 2, 3, 4, 5};
  EXPECT_EQ(gmpSetObserver(recordingObserver, many, GMP_OBSERVED + 1), 0);
  EXPECT_EQ(gmpSetObserver(recordingObserver, watched, 0), 0);
  ASSERT_EQ(gmpSetObserver(nullptr, nullptr, 0), 1);
  g_hooks.clear();
  gmpSend(a, 300, 0, nullptr);
  EXPECT_EQ(g_hooks, Log{});
}

namespace {

// One procedure of many: leaves QUIET alone, takes the rest.
template <int N>
int32_t numberedProc(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  g_log.push_back("N" + tag(self->number, m));
  return m == QUIET ? 0 : 1;
}
template <int... N>
constexpr std::array<gmpPROC, sizeof...(N)> numberedProcs(std::integer_sequence<int, N...>) {
  return {numberedProc<N>...};
}

}  // namespace

// Every procedure the table holds is passed by, each by its own statement;
// one more is refused and delivered, and so is a procedure put in by hand in
// place of a stated one, even one stated itself.
TEST_F(Gmp, EveryStatedProcedureIsPassedByAndOneMoreIsRefused) {
  init(GMP_QUIET_PROCS + 8, 8, 16, 16);
  constexpr auto procs = numberedProcs(std::make_integer_sequence<int, GMP_QUIET_PROCS + 1>{});
  const uint32_t quiet[] = {QUIET};
  std::vector<gmpADDRESS*> made;
  for (size_t i = 0; i < procs.size(); ++i) {
    const bool room = i < static_cast<size_t>(GMP_QUIET_PROCS);
    EXPECT_EQ(gmpSetQuietMessages(procs[i], quiet, 1), room ? 1 : 0) << i;
    made.push_back(gmpCreateAddress(TID, static_cast<int32_t>(i), 0, procs[i], 0, 0));
    ASSERT_NE(made.back(), nullptr);
    EXPECT_EQ(gmpIsStatedQuiet(made.back(), QUIET), room ? 1 : 0) << i;
    EXPECT_EQ(gmpIsStatedQuiet(made.back(), QUIET + 1), 0) << i;
  }
  const int32_t last = GMP_QUIET_PROCS;
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(QUIET, 0, 0), 0);
  EXPECT_EQ(g_log, Log{"N" + tag(last, QUIET)});
  // Every one takes the next message.
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(QUIET + 1, 0, 0), 1);
  EXPECT_EQ(g_log.size(), procs.size());
  // Address 0 given address 1's procedure by hand, and address 2 one never stated.
  made[0]->proc = procs[1];
  made[2]->proc = sameQuietProc;
  EXPECT_EQ(gmpIsStatedQuiet(made[0], QUIET), 0);
  EXPECT_EQ(gmpIsStatedQuiet(made[2], QUIET), 0);
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(QUIET, 0, 0), 0);
  EXPECT_EQ(g_log, (Log{"N" + tag(0, QUIET), "Q" + tag(2, QUIET), "N" + tag(last, QUIET)}));
  // No address, or one destroyed, states nothing.
  EXPECT_EQ(gmpIsStatedQuiet(nullptr, QUIET), 0);
  gmpADDRESS* gone = made[3];
  _gmpDestroyAddress(gone);
  EXPECT_EQ(gmpIsStatedQuiet(gone, QUIET), 0);
}

namespace {

// Takes its creation; answers 0 to every other message and does nothing but
// the test's log.
int32_t silentProc(uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (m == GMP_CREATE) return 1;
  g_log.push_back("S" + tag(self->number, m));
  return 0;
}

}  // namespace

// The table holds GMP_QUIET_MESSAGES distinct messages, the last of them as
// good as the first; a statement that needs one more is refused.
TEST_F(Gmp, EveryMessageTheTableHoldsCanBeStated) {
  std::vector<uint32_t> messages;
  for (int32_t i = 0; i < GMP_QUIET_MESSAGES; ++i) messages.push_back(QUIET + 10 + static_cast<uint32_t>(i));
  ASSERT_EQ(gmpSetQuietMessages(silentProc, messages.data(), GMP_QUIET_MESSAGES), 1);
  gmpADDRESS* a = gmpCreateAddress(TID, 1, 0, silentProc, 0, 0);
  ASSERT_NE(a, nullptr);
  for (uint32_t m : messages) EXPECT_EQ(gmpIsStatedQuiet(a, m), 1) << m;
  g_log.clear();
  EXPECT_EQ(gmpBroadcast(messages.back(), 0, 0), 0);
  EXPECT_EQ(g_log, Log{});  // passed by
  EXPECT_EQ(gmpSend(a, messages.back(), 0, nullptr), 0);
  EXPECT_EQ(g_log, Log{"S" + tag(1, messages.back())});
  const uint32_t more[] = {QUIET};
  EXPECT_EQ(gmpSetQuietMessages(numberedProc<1>, more, 1), 0);
}
