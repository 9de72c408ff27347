// The race statistics of a network race and the race information of the
// cars' states: records as bytes at the quantisers' limits, items that are
// refused, the host's items of 'RACE' from its table, a client's table
// rebuilt from the host's items and left alone by rogue ones, and the
// host's take of a remote car's race information.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "race/tests/race_fixture.h"
#include "testing/gnetfake.h"

using namespace racetest;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr float kDt = 0.1f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

int g_host, g_client;  // the session's players, by their handles

// The code a reader works out for a value quantised with 16 bits over
// -range..range: the nearest of 65536 steps, the ends kept.
uint32_t code16(float value, float range) {
  if (value <= -range) return 0;
  if (value >= range) return 65535;
  return static_cast<uint32_t>(std::lround((value + range) / (2.0f * range) * 65535.0f));
}

Bytes le16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

Bytes f32(float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A short record and a long one as a reader writes them: the gap's code,
// then address | state << 3 | kind << 5, then the times.
Bytes shortRecord(float gap, int32_t address, int32_t state, int32_t kind) {
  return cat({le16(code16(gap, RACE_STAT_GAP)), {static_cast<uint8_t>(address | state << 3 | kind << 5)}});
}
Bytes longRecord(float gap, int32_t address, int32_t state, float time, float speed) {
  return cat({shortRecord(gap, address, state, RACE_STAT_TIMES), f32(time), f32(speed)});
}

raceCAR_INFO entryOf(float gap, int32_t state, float raceTime = 0.0f, float avgSpeed = 0.0f) {
  raceCAR_INFO e{};
  e.gap = gap;
  e.state = state;
  e.raceTime = raceTime;
  e.avgSpeed = avgSpeed;
  return e;
}

Bytes packed(const raceSTAT_PACKET& p) { return Bytes(p.data, p.data + p.size); }

// ---- records as bytes ----

TEST(RaceStats, RecordsAsBytesAtTheGapLimits) {
  struct Case {
    float gap;
    int32_t address, state, kind;
    Bytes bytes;
  };
  const Case cases[] = {
      {600.0f, 0, RACE_RACING, RACE_STAT_FIRST, {0xFF, 0xFF, 0x28}},     // 0 | 1 << 3 | 1 << 5
      {-600.0f, 5, RACE_WAITING, RACE_STAT_OTHER, {0x00, 0x00, 0x05}},   // 5
      {0.0f, 7, RACE_RACING, RACE_STAT_OTHER, {0x00, 0x80, 0x0F}},       // 32768 = 32767.5 rounded up
      {700.0f, 1, RACE_RACING, RACE_STAT_OTHER, {0xFF, 0xFF, 0x09}},     // beyond +600: +600
      {-650.0f, 2, RACE_FINISHED, RACE_STAT_OTHER, {0x00, 0x00, 0x12}},  // 2 | 2 << 3
      {kNaN, 0, RACE_RACING, RACE_STAT_OTHER, {0x00, 0x80, 0x08}},       // no number: 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    raceSTAT_PACKET p;
    raceStatClear(&p);
    const raceCAR_INFO e = entryOf(c.gap, c.state);
    ASSERT_EQ(raceStatPack(&p, &e, c.kind, c.address), 1);
    EXPECT_EQ(packed(p), c.bytes);
    if (!std::isnan(c.gap)) EXPECT_EQ(packed(p), shortRecord(c.gap, c.address, c.state, c.kind));
    raceSTAT_RECORD r[RACE_STAT_RECORDS];
    ASSERT_EQ(raceStatUnpack(p.data, p.size, r, 42.0f), 1);
    EXPECT_EQ(r[0].address, c.address);
    EXPECT_EQ(r[0].state, c.state);
    EXPECT_EQ(r[0].kind, c.kind);
    // Gaps beyond +-600 s arrive as +-600; inside, within half a step.
    if (!std::isnan(c.gap)) EXPECT_NEAR(r[0].gap, std::fmax(-600.0f, std::fmin(600.0f, c.gap)), 600.0f / 65535.0f);
    EXPECT_EQ(r[0].raceTime, 42.0f);  // a short record: the reader's own race time
    EXPECT_EQ(r[0].avgSpeed, 0.0f);
  }
}

TEST(RaceStats, LongRecordCarriesTheHostsTimes) {
  raceSTAT_PACKET p;
  raceStatClear(&p);
  const raceCAR_INFO e = entryOf(12.5f, RACE_FINISHED, 93.5f, 7.0f);
  ASSERT_EQ(raceStatPack(&p, &e, RACE_STAT_TIMES, 3), 1);
  // 12.5 s: (612.5 / 1200) x 65535 = 33450.2 -> 0x82AA; 3 | 2 << 3 | 2 << 5 = 0x53;
  // 93.5 = 0x42BB0000, 7.0 = 0x40E00000.
  EXPECT_EQ(packed(p), (Bytes{0xAA, 0x82, 0x53, 0x00, 0x00, 0xBB, 0x42, 0x00, 0x00, 0xE0, 0x40}));
  EXPECT_EQ(packed(p), longRecord(12.5f, 3, RACE_FINISHED, 93.5f, 7.0f));
  EXPECT_EQ(p.size, RACE_STAT_LONG);
  raceSTAT_RECORD r[RACE_STAT_RECORDS];
  ASSERT_EQ(raceStatUnpack(p.data, p.size, r, 42.0f), 1);
  EXPECT_EQ(r[0].raceTime, 93.5f);
  EXPECT_EQ(r[0].avgSpeed, 7.0f);
}

TEST(RaceStats, PackTakesSixRecordsOfWhatFits) {
  raceSTAT_PACKET p;
  raceStatClear(&p);
  const raceCAR_INFO ok = entryOf(1.0f, RACE_FINISHED, 10.0f, 5.0f);
  const raceCAR_INFO badState = entryOf(1.0f, 3);
  const raceCAR_INFO nanTime = entryOf(1.0f, RACE_FINISHED, kNaN, 5.0f);
  const raceCAR_INFO infSpeed = entryOf(1.0f, RACE_FINISHED, 1.0f, kInf);
  EXPECT_EQ(raceStatPack(&p, &ok, RACE_STAT_TIMES, RACE_STAT_ADDRESSES), 0);  // address 8 has no field
  EXPECT_EQ(raceStatPack(&p, &ok, RACE_STAT_TIMES, -1), 0);
  EXPECT_EQ(raceStatPack(&p, &ok, 3, 0), 0);
  EXPECT_EQ(raceStatPack(&p, &badState, RACE_STAT_OTHER, 0), 0);
  EXPECT_EQ(raceStatPack(&p, &nanTime, RACE_STAT_TIMES, 0), 0);
  EXPECT_EQ(raceStatPack(&p, &infSpeed, RACE_STAT_TIMES, 0), 0);
  EXPECT_EQ(p.size, 0);
  EXPECT_EQ(raceStatPack(&p, &nanTime, RACE_STAT_OTHER, 0), 1);  // a short record has no times
  raceStatClear(&p);
  for (int32_t i = 0; i < RACE_STAT_RECORDS; ++i) ASSERT_EQ(raceStatPack(&p, &ok, RACE_STAT_TIMES, i), 1);
  EXPECT_EQ(p.size, RACE_STAT_SIZE);
  EXPECT_EQ(RACE_STAT_SIZE, 66);
  EXPECT_EQ(raceStatPack(&p, &ok, RACE_STAT_OTHER, 6), 0);
  EXPECT_EQ(p.count, RACE_STAT_RECORDS);
}

// Items that are no statistics: nothing is read from them.
TEST(RaceStats, RogueItemsAreRefusedWhole) {
  const Bytes one = shortRecord(1.0f, 1, RACE_RACING, RACE_STAT_OTHER);
  const Bytes longOne = longRecord(1.0f, 1, RACE_FINISHED, 60.0f, 8.0f);
  Bytes seven, six, sixLong;
  for (int i = 0; i < 7; ++i) seven.insert(seven.end(), one.begin(), one.end());
  six.assign(seven.begin(), seven.end() - RACE_STAT_SHORT);
  for (int i = 0; i < 6; ++i) sixLong.insert(sixLong.end(), longOne.begin(), longOne.end());
  Bytes spare = one, badState = one, badKind = one;
  spare[2] |= 0x80;
  badState[2] = static_cast<uint8_t>(1 | 3 << 3);
  badKind[2] = static_cast<uint8_t>(1 | 3 << 5);
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t count;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"six short", six, 6},
      {"six long: the whole 66 bytes", sixLong, 6},
      {"seven records", seven, -1},
      {"a record running past the used size", cat({one, {0x00, 0x80}}), -1},
      {"a long record cut short", Bytes(longOne.begin(), longOne.end() - 1), -1},
      {"the spare bit", spare, -1},
      {"state 3", badState, -1},
      {"kind 3", badKind, -1},
      {"times that are no number", longRecord(1.0f, 1, RACE_FINISHED, kNaN, 8.0f), -1},
      {"an endless speed", longRecord(1.0f, 1, RACE_FINISHED, 60.0f, kInf), -1},
      {"short and long mixed", cat({one, longOne}), -1},
  };
  for (const Case& c : cases) {
    raceSTAT_RECORD r[RACE_STAT_RECORDS];
    r[0].address = 99;
    EXPECT_EQ(raceStatUnpack(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), r, 0.0f), c.count) << c.what;
    if (c.count <= 0) EXPECT_EQ(r[0].address, 99) << c.what;
  }
  raceSTAT_RECORD r[RACE_STAT_RECORDS];
  EXPECT_EQ(raceStatUnpack(nullptr, 3, r, 0.0f), -1);
  EXPECT_EQ(raceStatUnpack(one.data(), -1, r, 0.0f), -1);
}

// ---- the race information of a car's state ----

TEST(RaceStats, RaceInformationAsBytes) {
  struct Case {
    float dist;
    int32_t state, lap;
    uint8_t before;  // the car state's bits 6-7 are its own
    Bytes bytes;
  };
  const Case cases[] = {
      {1000.0f, RACE_FINISHED, 15, 0xC0, {0xFF, 0xFF, 0xFE}},  // 0xC0 | 2 | 15 << 2
      {-1000.0f, RACE_WAITING, 0, 0x40, {0x00, 0x00, 0x40}},
      {0.0f, RACE_RACING, 3, 0x3F, {0x00, 0x80, 0x0D}},      // the old lap and state go: 1 | 3 << 2
      {1500.0f, RACE_RACING, 16, 0x00, {0xFF, 0xFF, 0x3D}},  // beyond the fields: 1000 m, lap 15
      {-1200.0f, RACE_RACING, -2, 0x80, {0x00, 0x00, 0x81}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist);
    uint8_t info[RACE_NET_INFO_SIZE] = {0x55, 0x55, c.before};
    raceInfoEncode(c.dist, c.state, c.lap, info);
    EXPECT_EQ(Bytes(info, info + RACE_NET_INFO_SIZE), c.bytes);
    EXPECT_EQ(Bytes(info, info + 2), le16(code16(c.dist, RACE_NET_DIST)));
    float dist = 0.0f;
    int32_t state = -1, lap = -1;
    ASSERT_EQ(raceInfoDecode(info, &dist, &state, &lap), 1);
    EXPECT_NEAR(dist, std::fmax(-1000.0f, std::fmin(1000.0f, c.dist)), 1000.0f / 65535.0f);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(lap, c.lap < 0 ? 0 : c.lap > RACE_NET_LAPS ? RACE_NET_LAPS : c.lap);
  }
  const uint8_t badState[RACE_NET_INFO_SIZE] = {0x00, 0x80, 0x07};
  float dist = 5.0f;
  EXPECT_EQ(raceInfoDecode(badState, &dist, nullptr, nullptr), 0);
  EXPECT_EQ(dist, 5.0f);
}

// ---- the host and a client ----

int32_t raceProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class NetStats : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    squareTrack();
    race = gmpCreateAddress(GM_ADR_RACE, 0, 0, raceProc, 0, 0);
    net.host = &g_host;
    ASSERT_TRUE(net.install());
    ASSERT_EQ(netAnimClockStart(), 1);
    netAnimClockReset();
  }
  void TearDown() override {
    netAnimClockStop();
    net.uninstall();
    RaceTest::TearDown();
  }
  // A car with its '$CAR' address number as the packet names it.
  Car& car(int32_t kind, r3dV pos, int32_t player = -1) {
    Car& c = addCar(kind, pos, player);
    c.object.number = c.address->number;
    return c;
  }
  void start() {
    ASSERT_EQ(raceInitTable(), 1);
    raceStart();
  }
  void frame() {
    netAnimClockUpdate(kDt);
    raceUpdate(kDt);
  }
  void install(const Bytes& bytes, const void* from = &g_host) {
    const gmSERVERITEM item{static_cast<int32_t>(bytes.size()), bytes.data(), from};
    raceSetStatPacket(&item);
  }
  static std::vector<scnINSTANCE*> order() {
    int32_t count = 0;
    const raceCAR_INFO* t = raceGetTable(&count);
    std::vector<scnINSTANCE*> cars;
    for (int32_t i = 0; i < count; ++i) cars.push_back(t[i].car);
    return cars;
  }
  static std::vector<float> gaps() {
    int32_t count = 0;
    const raceCAR_INFO* t = raceGetTable(&count);
    std::vector<float> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(t[i].gap);
    return out;
  }
  drovak::testing::GnetFake net;
  gmpADDRESS* race = nullptr;
};

TEST_F(NetStats, HostSendsItsTableAsTheItemOfRace) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  Car& mine = car(carKIND_PLAYER, {0, 0, 10}, 0);
  Car& second = car(carKIND_REMOTE, {0, 0, 20});
  Car& third = car(carKIND_REMOTE, {0, 0, 5});
  start();
  frame();
  ASSERT_FALSE(net.itemsOf(race).empty());
  const drovak::testing::GnetFake::Item item = net.itemsOf(race).back();
  EXPECT_EQ(item.guaranteed, 0);
  ASSERT_EQ(item.data.size(), 3u * RACE_STAT_SHORT);  // nobody finished: short records
  raceSTAT_RECORD r[RACE_STAT_RECORDS];
  ASSERT_EQ(raceStatUnpack(item.data.data(), static_cast<int32_t>(item.data.size()), r, 0.0f), 3);
  // The table's order and gaps; the first record of kind 1, the others 0.
  const raceCAR_INFO* table = raceGetTable(nullptr);
  const Car* cars[] = {&mine, &second, &third};
  for (int32_t i = 0; i < 3; ++i) {
    int32_t number = -1;
    for (const Car* c : cars)
      if (&c->object == table[i].car) number = c->object.number;
    EXPECT_EQ(r[i].address, number) << i;
    EXPECT_EQ(r[i].kind, i == 0 ? RACE_STAT_FIRST : RACE_STAT_OTHER);
    EXPECT_NEAR(r[i].gap, table[i].gap, 600.0f / 65535.0f);
  }
  // From the first finish on every record carries the host's times.
  uint8_t info[RACE_NET_INFO_SIZE] = {};
  raceInfoEncode(10.0f, RACE_FINISHED, 4, info);
  ASSERT_EQ(raceNetDecodeInfo(&second.object, info), 1);
  frame();
  const Bytes withTimes = net.itemsOf(race).back().data;
  ASSERT_EQ(withTimes.size(), 3u * RACE_STAT_LONG);
  ASSERT_EQ(raceStatUnpack(withTimes.data(), static_cast<int32_t>(withTimes.size()), r, 0.0f), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].kind, RACE_STAT_TIMES);
    EXPECT_EQ(r[i].raceTime, raceGetTable(nullptr)[i].raceTime);
    EXPECT_EQ(r[i].avgSpeed, raceGetTable(nullptr)[i].avgSpeed);
  }
  // A car whose number no record can name: no item that frame.
  const size_t before = net.itemsOf(race).size();
  third.object.number = RACE_STAT_ADDRESSES;
  frame();
  EXPECT_EQ(net.itemsOf(race).size(), before);
  // Outside a network race nothing is sent.
  gmSetGameMode(GM_MODE_SINGLE);
  frame();
  EXPECT_EQ(net.itemsOf(race).size(), before);
}

class NetStatsClient : public NetStats {
 protected:
  void SetUp() override {
    NetStats::SetUp();
    gmSetGameMode(GM_MODE_NET_CLIENT);
    a = &car(carKIND_PLAYER, {0, 0, 10}, 0);  // this client's car, number 0
    b = &car(carKIND_REMOTE, {0, 0, 20});     // the host's, number 1
    c = &car(carKIND_REMOTE, {0, 0, 5});      // another client's, number 2
    start();
    frame();
    local = order();
  }
  Car *a = nullptr, *b = nullptr, *c = nullptr;
  std::vector<scnINSTANCE*> local;
};

// The host's gaps are to its own car (b); the client's table reads them
// relative to its car (a). Nobody has finished: the client's race time and
// speed 0 for every car.
TEST_F(NetStatsClient, TableRebuiltInTheHostsOrder) {
  install(cat({shortRecord(10.0f, 2, RACE_RACING, RACE_STAT_FIRST), shortRecord(-3.0f, 0, RACE_RACING, 0),
               shortRecord(0.0f, 1, RACE_RACING, 0)}));
  frame();
  EXPECT_EQ(order(), (std::vector<scnINSTANCE*>{&c->object, &a->object, &b->object}));
  const std::vector<float> g = gaps();
  const float step = 1200.0f / 65535.0f;
  EXPECT_NEAR(g[0], 13.0f, step);
  EXPECT_EQ(g[1], 0.0f);
  EXPECT_NEAR(g[2], 3.0f, step);
  const raceCAR_INFO* t = raceGetTable(nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].place, i);
    EXPECT_NEAR(t[i].raceTime, 2.0f * kDt, 1e-5f);
    EXPECT_EQ(t[i].avgSpeed, 0.0f);
  }
  // From the first finish on: the host's times, places and states.
  install(cat({longRecord(0.0f, 1, RACE_FINISHED, 61.0f, 9.0f), longRecord(-2.0f, 2, RACE_RACING, 62.0f, 8.0f),
               longRecord(-4.0f, 0, RACE_RACING, 62.0f, 7.5f)}));
  frame();
  EXPECT_EQ(order(), (std::vector<scnINSTANCE*>{&b->object, &c->object, &a->object}));
  t = raceGetTable(nullptr);
  EXPECT_EQ(t[0].state, RACE_FINISHED);
  EXPECT_EQ(t[0].finishPlace, 0);
  EXPECT_EQ(b->setup.raceState, RACE_FINISHED);
  EXPECT_EQ(t[0].raceTime, 61.0f);
  EXPECT_EQ(t[0].avgSpeed, 9.0f);
  EXPECT_NEAR(t[0].gap, 4.0f, 2.0f * step);
  // The same item is read again every frame.
  frame();
  EXPECT_EQ(order(), (std::vector<scnINSTANCE*>{&b->object, &c->object, &a->object}));
}

// Items the client does not take, or that do not name its race's cars:
// the table stays as the last good item left it.
TEST_F(NetStatsClient, RogueItemsLeaveTheTableAlone) {
  const Bytes good = cat({shortRecord(10.0f, 2, RACE_RACING, RACE_STAT_FIRST),
                          shortRecord(-3.0f, 0, RACE_RACING, 0), shortRecord(0.0f, 1, RACE_RACING, 0)});
  install(good);
  frame();
  const std::vector<scnINSTANCE*> expected{&c->object, &a->object, &b->object};
  ASSERT_EQ(order(), expected);
  const std::vector<float> kept = gaps();
  Car& outsider = car(carKIND_REMOTE, {0, 0, 30});  // a '$CAR' made after the table: number 3
  ASSERT_EQ(outsider.object.number, 3);
  const Bytes reversed = cat({shortRecord(0.0f, 1, RACE_RACING, RACE_STAT_FIRST),
                              shortRecord(-3.0f, 0, RACE_RACING, 0), shortRecord(-9.0f, 2, RACE_RACING, 0)});
  Bytes seven;
  for (int i = 0; i < 7; ++i) {
    const Bytes one = shortRecord(0.0f, i % 3, RACE_RACING, 0);
    seven.insert(seven.end(), one.begin(), one.end());
  }
  struct Case {
    const char* what;
    Bytes bytes;
    const void* from;
  };
  const Case cases[] = {
      {"from a client", reversed, &g_client},
      {"from nobody", reversed, nullptr},
      {"seven records", seven, &g_host},
      {"a record running past the used size", cat({reversed, {0x00}}), &g_host},
      {"a car not in the race",
       cat({shortRecord(0.0f, 1, RACE_RACING, 1), shortRecord(-3.0f, 0, RACE_RACING, 0),
            shortRecord(-9.0f, 3, RACE_RACING, 0)}),
       &g_host},
      {"a number without a car",
       cat({shortRecord(0.0f, 1, RACE_RACING, 1), shortRecord(-3.0f, 0, RACE_RACING, 0),
            shortRecord(-9.0f, 6, RACE_RACING, 0)}),
       &g_host},
      {"a car named twice",
       cat({shortRecord(0.0f, 1, RACE_RACING, 1), shortRecord(-3.0f, 1, RACE_RACING, 0),
            shortRecord(-9.0f, 2, RACE_RACING, 0)}),
       &g_host},
      {"fewer cars", cat({shortRecord(0.0f, 1, RACE_RACING, 1), shortRecord(-3.0f, 0, RACE_RACING, 0)}), &g_host},
  };
  for (const Case& k : cases) {
    // Back to the good item, then the rogue one over it.
    install(good);
    frame();
    install(k.bytes, k.from);
    frame();
    EXPECT_EQ(order(), expected) << k.what;
    EXPECT_EQ(gaps(), kept) << k.what;
  }
}

// An item longer than a whole table is read only to its 66 bytes.
TEST_F(NetStats, ClientCutsAnItemToItsSixtySixBytes) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  std::vector<Car*> cars;
  for (int32_t i = 0; i < RACE_STAT_RECORDS; ++i)
    cars.push_back(&car(i == 0 ? carKIND_PLAYER : carKIND_REMOTE, {0, 0, 10.0f + i}, i == 0 ? 0 : -1));
  start();
  frame();
  Bytes item;
  for (int32_t i = RACE_STAT_RECORDS - 1; i >= 0; --i) {
    const Bytes r = longRecord(0.0f, i, RACE_FINISHED, 50.0f + i, 6.0f);
    item.insert(item.end(), r.begin(), r.end());
  }
  ASSERT_EQ(item.size(), static_cast<size_t>(RACE_STAT_SIZE));
  item.insert(item.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // no record: 0xFF sets the spare bit
  install(item);
  frame();
  std::vector<scnINSTANCE*> reversed;
  for (int32_t i = RACE_STAT_RECORDS - 1; i >= 0; --i) reversed.push_back(&cars[static_cast<size_t>(i)]->object);
  EXPECT_EQ(order(), reversed);
}

// The host takes a remote car's race information into its entry and no
// longer referees that car; nobody else does.
TEST_F(NetStats, HostTakesARemoteCarsRaceInformation) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  Car& mine = car(carKIND_PLAYER, {0, 0, 10}, 0);
  Car& remote = car(carKIND_REMOTE, {0, 0, 20});
  start();
  uint8_t info[RACE_NET_INFO_SIZE] = {};
  raceInfoEncode(250.0f, RACE_RACING, 2, info);
  EXPECT_EQ(raceNetDecodeInfo(&mine.object, info), 0);  // its own car it referees itself
  ASSERT_EQ(raceNetDecodeInfo(&remote.object, info), 1);
  raceCAR_INFO e{};
  ASSERT_EQ(raceGetEntry(&remote.object, &e), 1);
  EXPECT_EQ(e.lap, 2);
  EXPECT_EQ(e.state, RACE_RACING);
  EXPECT_NEAR(e.distInLap, 250.0f, 2000.0f / 65535.0f);
  EXPECT_EQ(e.netReported, 1);
  frame();  // the referee leaves the reported progress alone
  ASSERT_EQ(raceGetEntry(&remote.object, &e), 1);
  EXPECT_EQ(e.lap, 2);
  EXPECT_NEAR(e.distInLap, 250.0f, 2000.0f / 65535.0f);
  const uint8_t badState[RACE_NET_INFO_SIZE] = {0x00, 0x80, 0x0B};
  EXPECT_EQ(raceNetDecodeInfo(&remote.object, badState), 0);
  gmSetGameMode(GM_MODE_NET_CLIENT);
  EXPECT_EQ(raceNetDecodeInfo(&remote.object, info), 0);
  // A car's own entry into its outgoing state.
  uint8_t out[RACE_NET_INFO_SIZE] = {0, 0, 0xC0};
  raceNetEncodeInfo(&remote.object, out);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{info[0], info[1], static_cast<uint8_t>(0xC0 | info[2])}));
}

}  // namespace
