// Addresses, classes, focus channels, stop and idle counters.
#include "core/messages/tests/gmp_fixture.h"

#include <cstring>

using namespace gmptest;

TEST_F(Gmp, CreateNumbersDuplicatesAndRefusal) {
  for (int n : {0, 1, 3}) ASSERT_NE(make(n), nullptr);
  gmpADDRESS* a = make(-1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->number, 2u);
  EXPECT_EQ(make(3), nullptr);  // (class, number) exists
  EXPECT_EQ(gmpGetFreeNmb(0), 0);

  // A GMP_CREATE answered 0 leaves the slot free and the count unchanged.
  int before = liveCount();
  Probe* refuse = probe();
  refuse->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS*) { return m == GMP_CREATE ? 0 : 1; };
  EXPECT_EQ(make(7, refuse), nullptr);
  EXPECT_EQ(liveCount(), before);
  EXPECT_EQ(gmpFindAddress(TID, 7), nullptr);

  // The find cache follows the slot: a reused slot with another number misses.
  EXPECT_EQ(gmpFindAddress(TID, 2), a);
  gmpDestroyAddress(TID, 2);
  gmpADDRESS* b = make(9);
  EXPECT_EQ(b, a);  // the freed slot is reused
  EXPECT_EQ(gmpFindAddress(TID, 2), nullptr);
  EXPECT_EQ(gmpFindAddress(TID, 9), b);

  uint32_t id = 0;
  int32_t n = -5;
  EXPECT_EQ(gmpGetNextAddress(nullptr, &id, &n), gmpFindAddress(TID, 0));
  EXPECT_EQ(id, TID);
  EXPECT_EQ(n, 0);
}

TEST_F(Gmp, ErrorsAndPointerChecks) {
  gmpADDRESS* a = make(0);
  gmpDestroyAddress(TID, 42);
  gmpSend(nullptr, 200, 0, nullptr);
  gmpSendTo(TID, 43, 201, 0, nullptr);
  EXPECT_EQ(g_lastInfo.number, 43u);
  EXPECT_EQ(g_lastInfo.value, 201u);
  // A record that looks like a slot but lies outside the table, and a pointer
  // into the middle of a slot, are refused without being taken for addresses.
  gmpADDRESS fake{};
  fake.magic = GMP_MAGIC;
  fake.classId = TID;
  auto* inside = reinterpret_cast<gmpADDRESS*>(reinterpret_cast<char*>(a) + 4);
  EXPECT_EQ(_gmpDestroyAddress(&fake), 0);
  EXPECT_EQ(gmpSend(inside, 1, 0, nullptr), 0);
  EXPECT_EQ(g_errors, (std::vector<int32_t>{GMP_ERR_NO_ADDRESS, GMP_ERR_SEND, GMP_ERR_SEND, GMP_ERR_INVALID,
                                            GMP_ERR_INVALID}));
  // A free slot is not a live address either.
  _gmpDestroyAddress(a);
  EXPECT_EQ(_gmpDestroyAddress(a), 0);
  EXPECT_EQ(g_errors.back(), GMP_ERR_INVALID);
}

TEST_F(Gmp, ClassRegistryAndNameMatch) {
  EXPECT_EQ(gmpRegisterClass('CAR ', "Car", classProc<0>, 50), 1);
  EXPECT_EQ(gmpRegisterClass('CAR2', "CAR", classProc<1>, 1), 0);      // same name without case
  EXPECT_EQ(gmpRegisterClass('CAR ', "Carrier", classProc<1>, 7), 1);  // same id is accepted
  EXPECT_EQ(gmpRegisterClass('NUL ', "Null", nullptr, 1), 0);
  EXPECT_EQ(gmpRegisterClass('LONG', "A123456789012345678901234567890123456789", classProc<2>, 3), 1);
  EXPECT_EQ(std::strlen(gmpFindClassID('LONG')->name), 31u);
  EXPECT_EQ(gmpFindClassID('CAR ')->defaultPriority, 50);
  EXPECT_EQ(gmpInitClasses(4), 0);

  struct Case {
    const char* text;
    uint32_t mode;
    const char* expect;  // class name found, or null
  };
  const Case cases[] = {
      {"Car player1", 2, "Car"}, {"Carrier", 2, "Carrier"}, {"car", 0, "Car"},    {"car", 1, nullptr},
      {"Carri", 2, nullptr},     {"Carri", 4, "Car"},       {"Car\tx", 2, "Car"}, {"Car x", 0, nullptr},
      {"", 7, nullptr},          {"Cartoon", 4, "Car"},
  };
  for (const Case& c : cases) {
    gmpCLASS* found = gmpFindClassName(c.text, c.mode);
    SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
    if (!c.expect) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->name, c.expect);
    }
  }

  // Without a handler the class's handler and default priority are used.
  gmpADDRESS* a = gmpCreateAddress('CAR ', -1, 0, nullptr, 0, -1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->priority, 50);
  EXPECT_EQ(a->cls, gmpFindClassID('CAR '));
  EXPECT_EQ(gmpCreateAddress('NONE', -1, 0, nullptr, 0, -1), nullptr);
  char s[5];
  EXPECT_STREQ(gmpID2Str('&DLG', s), "&DLG");
}

TEST_F(Gmp, FocusChannels) {
  std::vector<gmpFOCUSPARAM> seen;
  Probe* p = probe();
  p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt param, gmpADDRESS* self) {
    if (m == GMP_SET_FOCUS) seen.push_back(*GMP_SET_FOCUS.read(param));
    if (m == GMP_KILL_FOCUS) seen.push_back(*GMP_KILL_FOCUS.read(param));
    return self->number == 5 && m == GMP_SET_FOCUS ? 0 : 1;  // number 5 refuses focus
  };
  gmpADDRESS* a = make(1, p);
  gmpADDRESS* b = make(2, p);
  gmpADDRESS* refuser = make(5, p);
  g_log.clear();

  EXPECT_EQ(gmpSetFocus(a, 3, 77), 1);
  EXPECT_EQ(gmpSetFocus(b, 3, 78), 1);
  EXPECT_EQ(gmpSetFocus(b, 3, 79), 1);        // same holder: set, then kill
  EXPECT_EQ(gmpSetFocus(refuser, 3, 80), 0);  // refused: holder kept
  EXPECT_EQ(gmpGetFocus(3), b);
  EXPECT_EQ(gmpSetFocus(a, 16, 0), 0);
  EXPECT_EQ(gmpGetFocus(-1), nullptr);
  EXPECT_EQ(g_log, (Log{"1.9", "2.9", "1.10", "2.9", "2.10", "5.9"}));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1].classId, TID);  // b learns of a
  EXPECT_EQ(seen[1].number, 1u);
  EXPECT_EQ(seen[2].number, 2u);  // a learns of b
  EXPECT_EQ(seen[2].data, 78);
  EXPECT_EQ(seen[5].number, 2u);  // the refuser saw the holder it did not replace

  // Destroying a holder of channels 0 and 9 empties both and tells nobody else.
  gmpSetFocus(a, 0, 0);
  gmpSetFocus(a, 9, 0);
  g_log.clear();
  _gmpDestroyAddress(a);
  EXPECT_EQ(gmpGetFocus(0), nullptr);
  EXPECT_EQ(gmpGetFocus(9), nullptr);
  EXPECT_EQ(g_log, (Log{"1.10", "1.10", "1.2"}));

  // A refused creation that took a channel cannot take another one while it
  // is being let go: no channel is left naming the freed slot.
  Probe* grabby = probe();
  grabby->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
    if (m == GMP_CREATE) {
      gmpSetFocus(self, 4, 0);
      return 0;
    }
    if (m == GMP_KILL_FOCUS) gmpSetFocus(self, 5, 0);
    return 1;
  };
  EXPECT_EQ(make(8, grabby), nullptr);
  EXPECT_EQ(gmpGetFocus(4), nullptr);
  EXPECT_EQ(gmpGetFocus(5), nullptr);
}

TEST_F(Gmp, StopAndIdleCounters) {
  gmpRegisterClass('CLS0', "Zero", classProc<0>, 0);
  Probe* p = probe();
  gmpADDRESS* a = make(1, p);
  gmpPostMessage(a, 300, 0, 0, nullptr);
  g_log.clear();
  gmpStopGMP();
  gmpStopGMP();
  gmpResumeGMP();
  EXPECT_EQ(gmpIsGMPStopped(), 1);
  EXPECT_NE(gmpCallFrame(100, 0, 1), 0);  // stopped: nothing delivered
  EXPECT_EQ(g_log, (Log{"1.5", "C0.5"}));
  gmpResumeGMP();
  gmpResumeGMP();  // below 0 does nothing
  EXPECT_EQ(gmpIsGMPStopped(), 0);
  gmpCallFrame(100, 0, 1);
  EXPECT_EQ(g_log, (Log{"1.5", "C0.5", "1.6", "C0.6", "1.300"}));

  gmpClearGMPIdle();
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  gmpSetGMPIdle();
  gmpSetGMPIdle();
  gmpClearGMPIdle();
  EXPECT_EQ(gmpIsGMPIdle(), 1);
}

TEST_F(Gmp, PropertySetters) {
  std::vector<uint32_t> colours;
  Probe* p = probe();
  p->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt param, gmpADDRESS*) {
    if (m == GMP_SET_COLOR) colours.push_back(*GMP_SET_COLOR.read(param));
    if (m == GMP_SET_USERDATA) return param == 0 ? 0 : 1;  // refuses null user data
    if (m == GMP_ENABLE) colours.push_back(1000 + static_cast<uint32_t>(*GMP_ENABLE.read(param)));
    return 1;
  };
  gmpADDRESS* a = make(1, p);
  EXPECT_EQ(gmpSetColor(a, 0x11223344), 1);
  EXPECT_EQ(gmpGetColor(a), 0x11223344u);
  gmpRECT r{1, 2, 3, 4}, out{};
  EXPECT_EQ(gmpSetRect(a, &r), 1);
  EXPECT_EQ(gmpGetRect(a, &out), 1);
  EXPECT_EQ(out.y1, 4.0f);
  EXPECT_EQ(gmpEnableAddress(a, 1), 1);
  EXPECT_EQ(gmpEnableAddress(a, 1), 1);  // no change: no message
  EXPECT_EQ(gmpEnableAddress(a, 0), 1);
  EXPECT_EQ(colours, (std::vector<uint32_t>{0x11223344, 1001, 1000}));
  EXPECT_EQ(gmpSetUserData(a, 0), 0);
  EXPECT_EQ(a->userData, reinterpret_cast<vekPtrInt>(p));
  EXPECT_EQ(gmpEnableAddress(nullptr, 1), 0);
  EXPECT_EQ(gmpGetColor(nullptr), 0u);
}

TEST_F(Gmp, InitAndTermRules) {
  EXPECT_EQ(gmpInit(10, 0, 0, 0), 0);  // already initialised
  make(1);
  EXPECT_EQ(gmpTerm(), 0);  // an address was left
  EXPECT_EQ(gmpTerm(), 0);  // not initialised
  EXPECT_EQ(gmpInit(0, 1, 1, 1), 0);
  EXPECT_EQ(gmpSetPreProc(nullptr), nullptr);
  EXPECT_EQ(gmpCreateAddress(TID, 0, 0, probeProc, 0, 0), nullptr);
  EXPECT_EQ(gmpInit(4, 0, 0, 0), 1);
  EXPECT_EQ(gmpVersion(), 0x3000);
  EXPECT_EQ(gmpTerm(), 1);
  init(8, 2, 2, 0);
}

TEST_F(Gmp, PreProcessorAnswersSystemMessages) {
  int32_t result = 0;
  EXPECT_EQ(gmpIsSystemMessage(1, nullptr, 0, 0, nullptr, &result), 0);
  gmpSetPreProc([](uint32_t m, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*, int32_t* r) -> int32_t {
    *r = 42;
    return m < GMP_FIRST_USER;
  });
  EXPECT_EQ(gmpIsSystemMessage(3, nullptr, 0, 0, nullptr, &result), 1);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(gmpIsSystemMessage(100, nullptr, 0, 0, nullptr, nullptr), 0);
}

namespace {

// What a walk of the address list answers: its first live address of that
// class and number.
gmpADDRESS* walkFind(uint32_t classId, int32_t number) {
  uint32_t id = 0;
  int32_t n = 0;
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, &id, &n); a; a = gmpGetNextAddress(a, &id, &n))
    if (id == classId && n == number) return a;
  return nullptr;
}

}  // namespace

TEST_F(Gmp, FindAnswersByClassAndNumber) {
  // Eight slots hash to eight buckets: the numbers below share buckets.
  init(8, 4, 4, 0);
  constexpr uint32_t OTHER = 'OTHR';
  gmpADDRESS* t5 = make(5);
  gmpADDRESS* o5 = make(5, nullptr, 0, 0, OTHER);
  gmpADDRESS* t13 = make(13);
  gmpADDRESS* tNeg = make(-7);
  gmpADDRESS* t0 = make(0);
  ASSERT_TRUE(t5 && o5 && t13 && tNeg && t0);
  EXPECT_EQ(make(5), nullptr);  // a second (class, number) is refused
  gmpDestroyAddress(TID, 13);
  gmpADDRESS* t21 = make(21);  // takes the freed slot of 13
  EXPECT_EQ(t21, t13);
  // An address destroyed by its own GMP_CREATE, and one refused by it, are
  // never found; one created inside another's GMP_CREATE is.
  Probe* selfKill = probe();
  selfKill->on = [](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS* self) {
    if (m == GMP_CREATE) _gmpDestroyAddress(self);
    return 1;
  };
  EXPECT_EQ(make(30, selfKill), nullptr);
  EXPECT_EQ(make(31, probe(0)), nullptr);
  gmpADDRESS* inner = nullptr;
  Probe* nest = probe();
  nest->on = [&](uint32_t m, gmpADDRESS*, vekPtrInt, gmpADDRESS*) {
    if (m == GMP_CREATE) inner = make(33);
    return 1;
  };
  gmpADDRESS* outer = make(32, nest);
  ASSERT_TRUE(outer && inner);

  struct Case {
    uint32_t classId;
    int32_t number;
    gmpADDRESS* expect;
  };
  const Case cases[] = {
      {TID, 5, t5},      {OTHER, 5, o5},   {TID, 13, nullptr},  {TID, 21, t21},       {TID, -7, tNeg},
      {TID, 7, nullptr}, {TID, 0, t0},     {OTHER, 0, nullptr}, {TID, 30, nullptr},   {TID, 31, nullptr},
      {TID, 32, outer},  {TID, 33, inner}, {0, 5, nullptr},     {'NONE', 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.classId) + "/" + std::to_string(c.number));
    EXPECT_EQ(gmpFindAddress(c.classId, c.number), c.expect);
    EXPECT_EQ(walkFind(c.classId, c.number), c.expect);  // the table says what the walk says
  }
  // The last free slot, then a full table; a number freed and made again is
  // found in the slot it took.
  gmpADDRESS* last = make(40);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(make(41), nullptr);
  EXPECT_EQ(gmpFindAddress(TID, 40), last);
  EXPECT_EQ(gmpFindAddress(TID, 41), nullptr);
  _gmpDestroyAddress(t5);
  gmpADDRESS* again = make(5);
  EXPECT_EQ(again, t5);
  EXPECT_EQ(gmpFindAddress(TID, 5), again);
}

TEST_F(Gmp, FindMatchesTheListWalkThroughCreationsAndDestructions) {
  init(16, 4, 4, 0);
  const uint32_t classes[] = {TID, 'CAR ', 'CAM '};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  int created = 0, destroyed = 0;
  for (int step = 0; step < 3000; ++step) {
    uint32_t cls = classes[next(3)];
    auto number = static_cast<int32_t>(next(12));
    if (next(2)) {
      // Some creations ask for the first free number.
      if (make(next(4) == 0 ? -1 : number, nullptr, 0, 0, cls)) ++created;
    } else if (gmpADDRESS* a = walkFind(cls, number)) {
      _gmpDestroyAddress(a);
      ++destroyed;
    }
    for (uint32_t c : classes)
      for (int32_t n = -1; n < 14; ++n) ASSERT_EQ(gmpFindAddress(c, n), walkFind(c, n)) << step << " " << n;
  }
  // The sequence filled and emptied the table many times over.
  EXPECT_GT(created, 500);
  EXPECT_GT(destroyed, 500);
}
