// The road cars with a fixed step over objects built in code: routes written
// with the track writer under the profiles' data path, the class driven
// through its handler and its addresses by the race clock. Departures about
// a second apart in alternating directions, the 65th car refused, steering,
// spin and tilt, the headlights' texture half in a "roadcar_" zone, the push
// of a racing car with its race text, the gun tower's sweep, aim and four
// bursts, and the two network records' bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/shd/shd.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/gm_tables.h"
#include "game/level/gm_level.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"
#include "race/world/hazards/hazards_local.h"
#include "race/world/hazards/hazards_testface.h"
#include "testing/framework.h"
#include "testing/scratch.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 0.01f;
constexpr float kRouteTime = 100.0f;
constexpr float kRouteLength = 200.0f;  // along +x (forward) or -x (back), 2 a second
#define LEVEL "Beach_1"

struct Route {
  float steer;
  float pitch;
};

// A straight route of three keys (playback never blends toward the last).
bool writeRoute(const std::string& dir, const char* way, float sign, const Route& r) {
  const float times[] = {0.0f, kRouteTime, kRouteTime};
  const float x0 = sign > 0 ? 0.0f : kRouteLength, x1 = kRouteLength - x0;
  // clang-format off
  const float values[3 * RDCR_CHANNELS] = {x0, 0, 0, sign, 0, 0, r.steer, r.pitch,
                                           x1, 0, 0, sign, 0, 0, r.steer, r.pitch,
                                           x1, 0, 0, sign, 0, 0, r.steer, r.pitch};
  // clang-format on
  char name[128];
  std::snprintf(name, sizeof name, RDCR_TRACK_FILE, LEVEL, way);
  return prfTrackSave((dir + "/" + name).c_str(), RDCR_TRACK_NAME, RDCR_CHANNELS, 3, times, values, kRouteTime) ==
         1;
}

// A box node of local vertices around c; headlights get four UVs, the lower
// half of the texture along v.
objINSTANCE* box(const char* name, const r3dV& c, const r3dV& h, bool uvs = false) {
  objINSTANCE* n = objCreate();
  vekStrCopy(n->name, sizeof n->name, name);
  n->local = n->world = r3dMIdentity;
  n->vertexCount = 8;
  n->vertices = static_cast<r3dV*>(vekCalloc(8, sizeof(r3dV)));
  for (int32_t i = 0; i < 8; ++i)
    n->vertices[i] = {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
  if (uvs) {
    n->uvCount = 4;
    n->uvs = static_cast<r2dV*>(vekCalloc(4, sizeof(r2dV)));
    const r2dV v[4] = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}};
    std::memcpy(n->uvs, v, sizeof v);
  }
  return n;
}

int32_t g_shots = 0;
std::vector<float> g_shotTimes;
float g_clock = 0.0f;
std::vector<int32_t> g_texts;

int32_t burstProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message == GM_BURST_SHOT && param) {
    ++g_shots;
    g_shotTimes.push_back(g_clock);
  }
  return 1;
}

int32_t carProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class RoadCar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    const std::string dir = drovak::testing::scratchDir("roadcar");
    ASSERT_TRUE(writeRoute(dir, RDCR_FORWARD, 1.0f, {0.1f, 0.0f}));
    ASSERT_TRUE(writeRoute(dir, RDCR_BACK, -1.0f, {-1.0f, 4.2f}));
    ASSERT_EQ(gmPathInit(), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, PEOP_PATH_DATA, dir.c_str(), 0, 0), 1);
    gmSetGameMode(GM_MODE_SINGLE);
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 0), nullptr);
    saved = *_rdcGetSettings();
    rdcSETTINGS s = saved;
    s.freq = 1.0f;
    s.disp = 0.1f;
    s.accel = 1.0f;
    s.wheel = 3600.0f;
    s.slow = 0;
    s.towerVel = 100.0f;
    s.towerShift = 0.0f;
    _rdcSetSettings(s);
    ASSERT_EQ(_rdcLoadProfiles(LEVEL), 1);
    _rdcSetSettings(s);  // the level's section is not there: keep the test's
    ASSERT_EQ(netAnimClockStart(), 1);
    netAnimClockReset();
    gmUISERVICES ui{};
    ui.version = GM_UI_VERSION;
    ui.chatPost = [](int32_t, int32_t textId, const char*, int32_t) { g_texts.push_back(textId); };
    ASSERT_EQ(gmInstallUI(&ui), 1);
    g_texts.clear();
    g_shots = 0;
    g_shotTimes.clear();
    g_clock = 0.0f;
  }
  void TearDown() override {
    for (scnINSTANCE* o : roadcars) {
      if (o->address) _gmpDestroyAddress(o->address);
      o->address = nullptr;
    }
    for (scnINSTANCE* o : cars) {
      if (o->address) _gmpDestroyAddress(o->address);
      o->classData = nullptr;
    }
    _rdcLoadProfiles("");
    _rdcSetZones(nullptr, 0);
    _rdcSetSettings(saved);
    gmInstallUI(nullptr);
    netAnimClockStop();
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    framework.stop(Parts::kMessages);
    scnDestroy(scene);
    for (modOBJECT* z : zones) modDestroy(z);
    gmPathTerm();
    gmSetGameMode(GM_MODE_DIRECT);
    framework.stop();
  }

  scnPROTO* proto(const char* kind) {
    if (scnPROTO* p = scnFindProtoName(scene, kind)) return p;
    objINSTANCE* root = objCreate();
    root->local = root->world = r3dMIdentity;
    const bool btr = std::strcmp(kind, RDCR_KIND_BTR) == 0;
    objAttach(root, box(btr ? "cube1" : "cube1", {0, 1.0f, 0}, {0.9f, 0.5f, 2.0f}));
    const rdcKIND* k = roadcarFindKind(kind);
    for (int32_t i = 0; i < k->wheelCount; ++i) {
      // Slots 0 and 1 in front; the carrier's eight along its sides.
      const float side = (i % 2) ? -0.8f : 0.8f, along = btr ? 1.5f - 1.0f * float(i / 2) : (i < 2 ? 1.5f : -1.5f);
      objAttach(root, box(k->wheels[i], {side, 0.4f, along}, {0.1f, 0.4f, 0.4f}));
    }
    for (const char* light : k->lights)
      if (light) objAttach(root, box(light, {0.5f, 1.0f, 2.0f}, {0.1f, 0.1f, 0.01f}, true));
    if (k->tower) objAttach(root, box(k->tower, {0, 1.7f, 0}, {0.3f, 0.2f, 0.3f}));
    scnPROTO* p = scnAllocProto(scene);
    vekStrCopy(p->name, sizeof p->name, kind);
    p->tree = root;
    p->radius = -1.0f;
    p->initSeq = -1;
    scnProtoSetData(p, nullptr);
    return p;
  }
  // A road car set up on the level; its address number is its index.
  scnINSTANCE* addRoadCar(const char* kind, int32_t expectInit = 1) {
    scnPLACEMENT pl{};
    scnInitPlacement(nullptr, nullptr, &pl);
    scnINSTANCE* o = scnCreateInstProto(scene, proto(kind), &pl);
    EXPECT_NE(o, nullptr);
    o->classId = RDCR_CLASS_ID;
    o->number = static_cast<int32_t>(roadcars.size());
    o->address = gmpCreateAddress(RDCR_CLASS_ID, o->number, GMPA_INSTANCE, roadcarHandlerCB,
                                  reinterpret_cast<vekPtrInt>(o), 0);
    EXPECT_NE(_rdcOf(o), nullptr);
    roadcars.push_back(o);
    EXPECT_EQ(gmpSend(o->address, GMP_INIT, 0, nullptr), expectInit);
    return o;
  }
  scnINSTANCE* addCar(const r3dV& at, int32_t kind = carKIND_PLAYER) {
    scnPLACEMENT pl{};
    scnInitPlacement(nullptr, nullptr, &pl);
    scnINSTANCE* o = scnCreateInstProto(scene, proto(RDCR_KIND_HAMMER), &pl);
    scnSetPos(o, at.x, at.y, at.z, R3D_SET);
    records.push_back(std::make_unique<carCAR_DATA>());
    carCAR_DATA* c = records.back().get();
    c->kind = kind;
    c->gameObject = o;
    c->body.mass = c->body.invMass = 1.0f;
    for (int k = 0; k < 4; k++) c->body.inertia.m[k * 5] = c->body.invInertia.m[k * 5] = 1.0f;
    c->body.orientation = {1, 0, 0, 0};
    c->body.position = at;
    rbIntegrate(&c->body, 0.0f);
    for (float& t : c->worldContactTimers) t = 10.0f;
    o->classId = CAR_CLASS_ID;
    o->classData = c;
    o->number = static_cast<int32_t>(cars.size());
    o->address =
        gmpCreateAddress(CAR_CLASS_ID, o->number, GMPA_INSTANCE, carProc, reinterpret_cast<vekPtrInt>(o), 0);
    cars.push_back(o);
    return o;
  }
  // One frame: the clock, the scheduler, every road car's drive.
  void frame() {
    netAnimClockUpdate(kDt);
    g_clock += kDt;
    _rdcSchedulerStep(kDt);
    for (scnINSTANCE* o : roadcars) _rdcDrive(o, _rdcOf(o), kDt);
  }
  // A departure of car index i now.
  void depart(int32_t i, int32_t forward) {
    const rdcDEPARTURE d{i, forward, netAnimClockGet()};
    ASSERT_EQ(_rdcApplyDeparture(&d), 1);
  }
  static r3dV pos(const scnINSTANCE* o) { return {o->placement.m[12], o->placement.m[13], o->placement.m[14]}; }

  drovak::testing::Framework framework;
  scnSCENE* scene = nullptr;
  rdcSETTINGS saved{};
  std::vector<scnINSTANCE*> roadcars;
  std::vector<scnINSTANCE*> cars;
  std::vector<std::unique_ptr<carCAR_DATA>> records;
  std::vector<modOBJECT*> zones;
};

TEST_F(RoadCar, DeparturesGoAboutASecondApartInAlternatingDirections) {
  for (int32_t i = 0; i < 3; ++i) addRoadCar(RDCR_KIND_TRAILER);
  const int32_t firstForward = _rdcScheduler()->direction;
  frame();
  for (scnINSTANCE* o : roadcars) EXPECT_EQ(_rdcOf(o)->finished, 1);  // not enabled yet
  _rdcSchedulerEnable();
  const float enabled = g_clock;
  std::vector<float> times;
  std::vector<int32_t> forward;
  std::vector<int32_t> waiting(3, 1);
  for (int32_t step = 0; step < 350; ++step) {
    frame();
    for (int32_t i = 0; i < 3; ++i) {
      const rdcRECORD* r = _rdcOf(roadcars[static_cast<size_t>(i)]);
      if (waiting[static_cast<size_t>(i)] && !r->finished) {
        times.push_back(g_clock);
        forward.push_back(r->route.values == _rdcGetProfile(1)->values ? 1 : 0);
        EXPECT_EQ(i, static_cast<int32_t>(times.size()) - 1);  // the lowest ready slot first
      }
      waiting[static_cast<size_t>(i)] = r->finished;
    }
  }
  ASSERT_EQ(times.size(), 3u);                  // 3 cars, about 3.5 s: every car left once
  EXPECT_NEAR(times[0], enabled + kDt, 1e-4f);  // the first goes at once
  for (size_t k = 1; k < times.size(); ++k) {
    EXPECT_GE(times[k] - times[k - 1], 0.9f);
    EXPECT_LE(times[k] - times[k - 1], 1.1f + 2 * kDt);
  }
  EXPECT_EQ(forward, (std::vector<int32_t>{firstForward, !firstForward, firstForward}));
}

TEST_F(RoadCar, ASixtyFifthRoadCarFailsItsSetUp) {
  for (int32_t i = 0; i < RDCR_MAX_SLOTS; ++i) addRoadCar(RDCR_KIND_HAMMER);
  EXPECT_EQ(_rdcScheduler()->slotCount, RDCR_MAX_SLOTS);
  addRoadCar(RDCR_KIND_HAMMER, 0);
  EXPECT_EQ(_rdcScheduler()->slotCount, RDCR_MAX_SLOTS);
}

TEST_F(RoadCar, SteeringAndTiltFollowTheirFormulas) {
  struct Case {
    float steer, angle;
  };
  for (const Case& c : {Case{-1.0f, -30.0f}, Case{-0.2f, -30.0f}, Case{0.0f, 0.0f}, Case{0.1f, 15.0f},
                        Case{0.2f, 30.0f}, Case{0.5f, 30.0f}})
    EXPECT_NEAR(_rdcSteerAngle(c.steer), c.angle, 1e-4f) << c.steer;
  // Pitch 0: flat, 0.75 down; pitch 4.2 (the tilt's length): 45 degrees and
  // 3.15 / sqrt(2 x 4.2^2) down.
  EXPECT_NEAR(_rdcTiltAngle(0.0f), 0.0f, 1e-5f);
  EXPECT_NEAR(_rdcTiltDrop(0.0f), -0.75f, 1e-5f);
  EXPECT_NEAR(std::fabs(_rdcTiltAngle(4.2f)), 45.0f, 1e-3f);
  EXPECT_NEAR(_rdcTiltDrop(4.2f), -3.15f / std::sqrt(2.0f * 4.2f * 4.2f), 1e-5f);
}

TEST_F(RoadCar, DrivingSpinsAndSteersTheWheelsAndTiltsTheBody) {
  scnINSTANCE* o = addRoadCar(RDCR_KIND_TRAILER);
  rdcRECORD* r = _rdcOf(o);
  depart(0, 1);  // forward: steer 0.1, pitch 0, along +x at 2 a second
  frame();
  frame();
  ASSERT_EQ(r->finished, 0);
  ASSERT_EQ(r->visible, 1);  // the camera stands at the origin
  // Two frames: 0.02 s on the route, 0.04 along +x, 0.75 down, facing +x.
  const r3dV p = pos(o);
  EXPECT_NEAR(p.x, 0.04f, 1e-3f);
  EXPECT_NEAR(p.y, -0.75f, 1e-4f);
  EXPECT_NEAR(o->placement.m[8], 1.0f, 1e-4f);
  // Both frames moved: 2 x 0.01 s x 3600 degrees a second of spin.
  EXPECT_NEAR(r->spin, 72.0f, 1e-2f);
  // The front wheels turned 15 degrees about Y before the spin about Z: the
  // wheel's Z axis (the spin keeps it) is Z turned 15 degrees in the ground
  // plane; the rear wheels' stays Z.
  r3dV front, rear;
  r3dMGetZAxis(&r->wheels[0].object->local, &front);
  r3dMGetZAxis(&r->wheels[2].object->local, &rear);
  EXPECT_NEAR(std::fabs(std::asin(front.x)) * R3D_RAD2DEG, 15.0f, 1e-2f);
  EXPECT_NEAR(rear.z, 1.0f, 1e-5f);
  // The spin about Z turns the rear wheel's X axis by 72 degrees.
  r3dV x;
  r3dMGetXAxis(&r->wheels[2].object->local, &x);
  EXPECT_NEAR(std::acos(std::fabs(x.x)) * R3D_RAD2DEG, 72.0f, 1e-2f);

  // The back route: pitch 4.2 tilts the body 45 degrees, its forward axis
  // leaves the ground plane, and it drops 0.53 along its own up axis.
  r->finished = 1;
  depart(0, 0);
  frame();
  r3dV fwd;
  r3dMGetZAxis(&o->placement, &fwd);
  EXPECT_NEAR(std::fabs(fwd.y), std::sin(45.0f * R3D_DEG2RAD), 1e-3f);
  EXPECT_NEAR(pos(o).y, _rdcTiltDrop(4.2f) * std::cos(45.0f * R3D_DEG2RAD), 1e-3f);
}

TEST_F(RoadCar, HeadlightsShowTheOtherTextureHalfInAZone) {
  scnINSTANCE* o = addRoadCar(RDCR_KIND_TRAILER);
  rdcRECORD* r = _rdcOf(o);
  objINSTANCE* light = r->lights[0];
  ASSERT_NE(light, nullptr);
  // The trailer's model shows the lit half (v 0..0.5); set-up switched the
  // lights off: the other half.
  EXPECT_EQ(r->lightsOn, 0);
  EXPECT_NEAR(light->uvs[2].y, 1.0f, 1e-6f);
  // A zone over x 1..3 of the forward route (2 a second): the car enters it
  // after 0.5 s and leaves it after 1.5 s.
  modOBJECT* zone = modCreate(MOD_VOLUME);
  modSetName(zone, RDCR_ZONE_PREFIX "1");
  auto* v = reinterpret_cast<modVOLUME*>(zone);
  v->type = MOD_VOL_BOX;
  v->box = {1.0f, -1.0f, -1.0f, 3.0f, 1.0f, 1.0f};
  zones.push_back(zone);
  _rdcSetZones(&zone, 1);
  depart(0, 1);
  std::vector<int32_t> changes;
  int32_t last = r->lightsOn;
  for (int32_t step = 0; step < 200; ++step) {
    frame();
    if (r->lightsOn != last) changes.push_back(step + 1);
    last = r->lightsOn;
    if (step == 100) {
      EXPECT_EQ(r->lightsOn, 1);
      EXPECT_NEAR(light->uvs[2].y, 0.5f, 1e-6f);  // lit: the first half again
      EXPECT_NEAR(light->uvs[1].x, 1.0f, 1e-6f);  // u untouched
      EXPECT_EQ(light->color, 0xFFFFFFFFu);
    }
  }
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_NEAR(static_cast<float>(changes[0]) * kDt, 0.5f, 2 * kDt);
  EXPECT_NEAR(static_cast<float>(changes[1]) * kDt, 1.5f, 2 * kDt);
  EXPECT_NEAR(light->uvs[2].y, 1.0f, 1e-6f);
}

// The shadow service's sources of one frame of a driving trailer (shadows
// switched on in store 0, the service ready on the empty scene).
TEST_F(RoadCar, HeadlightsCastPoolsOfLightAndOnSlowLevelsTheWheelsShadows) {
  ASSERT_EQ(txmInit(nullptr, 16), 1);
  const imPIXEL white{1, 1, 1, 1, 0};
  for (const char* name : {"sh_char", "shex_wht", "shex_wht_inv", RDCR_TEX_WHEEL_SHADOW})
    ASSERT_NE(txmCreateColorTexture(name, 4, 4, 1, PXA_FMT_ARGB8888, 0, 0, &white), nullptr);
  ASSERT_EQ(shdInit(), 1);
  ASSERT_EQ(shdInitMap(scene), 1);
  ASSERT_EQ(roadcarHandlerCB(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);  // finds "wheel_shd"
  vekCfgAddSection(VEKCFG_APP, RDCR_VIDEO_SECTION);
  vekCfgAddInt(VEKCFG_APP, RDCR_VIDEO_SECTION, RDCR_VIDEO_SHADOW);
  rdcSETTINGS s = *_rdcGetSettings();
  s.shadowY = 0.3f;
  s.shadowR = 0.6f;
  struct Case {
    int32_t slow, lightsOn, video;
    int32_t pools, wheels;
  } cases[] = {{0, 0, 1, 0, 0}, {0, 1, 1, 2, 0}, {1, 0, 1, 0, 4}, {1, 1, 1, 2, 4}, {1, 1, 0, 0, 0}};
  scnINSTANCE* o = addRoadCar(RDCR_KIND_TRAILER);
  rdcRECORD* r = _rdcOf(o);
  depart(0, 1);
  for (const Case& c : cases) {
    s.slow = c.slow;
    _rdcSetSettings(s);
    vekCfgSetInt(VEKCFG_APP, RDCR_VIDEO_SECTION, RDCR_VIDEO_SHADOW, c.video);
    _rdcSetLights(r, c.lightsOn);
    shdDropAllSources();
    frame();  // the sources come before the frame's zone test (no zone: off after it)
    int32_t pools = 0, wheels = 0;
    r3dV forward, up;
    r3dMGetZAxis(&o->placement, &forward);
    r3dMGetYAxis(&o->placement, &up);
    for (int32_t i = 0; i < shdGetSourceCount(); ++i) {
      const shdSOURCE* src = shdGetSource(i);
      if (src->kind == SHD_KIND_WHITE) {
        // Two along the forward axis from a headlight, radius 2.
        const objINSTANCE* light = r->lights[pools];
        EXPECT_NEAR(src->position.x, light->world.m[12] + 2.0f * forward.x, 1e-4f);
        EXPECT_NEAR(src->position.z, light->world.m[14] + 2.0f * forward.z, 1e-4f);
        EXPECT_FLOAT_EQ(src->radius, 2.0f);
        ++pools;
      } else if (src->kind == SHD_KIND_OWN) {
        // ShadowY down the car's up axis from the wheel, radius ShadowR, the
        // wheel's picture turned by 90 less the wheel's heading (the route
        // runs along +x: the wheels' Z axis is the car's, at 90 from x).
        const objINSTANCE* w = r->wheels[wheels].object;
        EXPECT_NEAR(src->position.y, w->world.m[13] - 0.3f * up.y, 1e-4f);
        EXPECT_FLOAT_EQ(src->radius, 0.6f);
        EXPECT_EQ(src->texture, txmFind(RDCR_TEX_WHEEL_SHADOW));
        const r3dV middle{0.5f, 0.5f, 0.0f};
        r3dV turned;
        r3dMTransformPoint(&middle, &turned, &src->matrix);
        EXPECT_NEAR(turned.x, 0.5f, 1e-4f);
        EXPECT_NEAR(turned.y, 0.5f, 1e-4f);
        if (wheels >= 2) {
          EXPECT_NEAR(src->matrix.m[0], 0.0f, 1e-4f);  // unsteered: cos 90
        }
        ++wheels;
      }
    }
    EXPECT_EQ(pools, c.pools) << c.slow << c.lightsOn << c.video;
    EXPECT_EQ(wheels, c.wheels) << c.slow << c.lightsOn << c.video;
  }
  shdDropAllSources();
  shdTerm();
  roadcarHandlerCB(GMP_TERM_APP, nullptr, 0, 0, nullptr);
  txmTerm();
}

TEST_F(RoadCar, APushMovesTheCarAwayAndPostsItsTextAtMostEveryTwoSeconds) {
  scnINSTANCE* o = addRoadCar(RDCR_KIND_TRAILER);
  depart(0, 1);
  frame();
  int32_t count = 0;
  carCOLL_SPHERE spheres[OCOL_MAX_SPHERES];
  roadcarGetSpheres(o, &count, spheres);
  ASSERT_EQ(count, 4);  // one a wheel, 0.8 high: radius 0.28
  EXPECT_NEAR(spheres[0].radius, 0.28f, 1e-4f);
  scnINSTANCE* carObject = addCar({spheres[0].x + 0.3f, spheres[0].y, spheres[0].z});
  carCAR_DATA* car = carOf(carObject);
  const r3dV point{spheres[0].x, spheres[0].y, spheres[0].z};
  roadcarPushCar(o, carObject, &point);
  EXPECT_GT(car->body.momentum.x, 0.0f);  // away from the wheel, along +x
  EXPECT_GT(car->body.momentum.y, 0.0f);
  roadcarPushCar(o, carObject, &point);  // at once again: no second text
  car->worldContactTimers[CAR_WT_ROADCAR_MESSAGE] += 2.5f;
  roadcarPushCar(o, carObject, &point);
  EXPECT_EQ(g_texts, (std::vector<int32_t>{RDCR_TEXT_PUSH, RDCR_TEXT_PUSH}));
  // Collisions off: no spheres.
  _rdcToggleCollisions();
  roadcarGetSpheres(o, &count, spheres);
  EXPECT_EQ(count, 0);
  _rdcToggleCollisions();
}

TEST_F(RoadCar, ACarTouchingAWheelIsPushedThroughTheWorldCollisions) {
  scnINSTANCE* o = addRoadCar(RDCR_KIND_TRAILER);
  depart(0, 1);
  frame();
  roadcarInstall();
  ocolCLASSHOOKS carHooks{};
  carHooks.spheres = [](scnINSTANCE* c, int32_t* n, carCOLL_SPHERE* out) {
    out[0] = {c->placement.m[12], c->placement.m[13], c->placement.m[14], 0.2f};
    *n = 1;
  };
  ASSERT_EQ(ocolSetClass(CAR_CLASS_ID, &carHooks), 1);
  int32_t count = 0;
  carCOLL_SPHERE spheres[OCOL_MAX_SPHERES];
  roadcarGetSpheres(o, &count, spheres);
  ASSERT_GT(count, 0);
  // 0.3 beside the front wheel's sphere (0.28 + 0.2 reach): touching it only.
  scnINSTANCE* carObject = addCar({spheres[0].x + 0.3f, spheres[0].y, spheres[0].z});
  ASSERT_EQ(ocolInitScene(scene), 1);
  ocolProcessFrame(kDt);
  EXPECT_GT(carOf(carObject)->body.momentum.x, 0.0f);
  EXPECT_EQ(g_texts, (std::vector<int32_t>{RDCR_TEXT_PUSH}));
  ocolReset();
  ocolSetClass(CAR_CLASS_ID, nullptr);
  ocolSetClass(RDCR_CLASS_ID, nullptr);
}

TEST_F(RoadCar, TheTowerSweepsAimsAndFiresFourBursts) {
  ASSERT_NE(gmpCreateAddress('BRMN', 0, GMPA_INSTANCE, burstProc, 0, 0), nullptr);
  scnINSTANCE* o = addRoadCar(RDCR_KIND_BTR);
  rdcRECORD* r = _rdcOf(o);
  ASSERT_NE(r->tower.object, nullptr);
  ASSERT_NE(r->tower.tracker, nullptr);
  // No racing car near: the tower keeps still.
  for (int32_t i = 0; i < 10; ++i) _rdcTowerUpdate(o, r, kDt);
  EXPECT_EQ(r->tower.angle, 0.0f);
  // A player's car in the acquire cylinder but beside the tower (outside the
  // aim prism straight back along -z): it sweeps at 100 degrees a second to
  // +-50 and back.
  scnINSTANCE* car = addCar({6.0f, 0.0f, 0.0f});
  float top = 0.0f;
  for (int32_t i = 0; i < 50; ++i) {
    _rdcTowerUpdate(o, r, kDt);
    top = std::max(top, std::fabs(r->tower.angle));
  }
  EXPECT_NEAR(top, 50.0f, 1e-3f);                    // 0.5 s: at the limit
  EXPECT_LT(r->tower.limit * r->tower.angle, 0.0f);  // turned round
  // The car moves behind the tower's aim 10 degrees off: it turns toward it
  // at up to 200 degrees a second and fires 0.33 s after picking it, then
  // every 1.25 s: four bursts before it drops the target.
  r->tower.angle = 0.0f;
  const float off = 10.0f * R3D_DEG2RAD;
  scnSetPos(car, -8.0f * std::sin(off), 0.0f, -8.0f * std::cos(off), R3D_SET);
  g_clock = 0.0f;
  for (int32_t i = 0; i < 420; ++i) {
    g_clock += kDt;
    _rdcTowerUpdate(o, r, kDt);
  }
  scnMarkDirty(o, SCND_MATRICES);
  scnUpdate(o, SCND_MATRICES);
  r3dV z, t;
  objGetWorldAxisZ(r->tower.object, &z);
  objGetWorldPos(r->tower.object, &t);
  const r3dV to{pos(car).x - t.x, 0.0f, pos(car).z - t.z};
  const float aimed = std::acos((-z.x * to.x - z.z * to.z) / std::hypot(to.x, to.z) / std::hypot(z.x, z.z));
  EXPECT_LT(aimed * R3D_RAD2DEG, 0.5f);
  ASSERT_EQ(g_shotTimes.size(), 4u);
  // Each wait ends on the first frame past it.
  EXPECT_GE(g_shotTimes[0], 0.33f);
  EXPECT_LE(g_shotTimes[0], 0.33f + 3 * kDt);
  for (size_t k = 1; k < 4; ++k) {
    EXPECT_GE(g_shotTimes[k] - g_shotTimes[k - 1], 1.25f) << k;
    EXPECT_LE(g_shotTimes[k] - g_shotTimes[k - 1], 1.25f + 3 * kDt) << k;
  }
  _gmpDestroyAddress(gmpFindAddress('BRMN', 0));
}

TEST_F(RoadCar, TheAIEmulationActsOnlyWhileNoCameraIsNear) {
  scnINSTANCE* o = addRoadCar(RDCR_KIND_TRAILER);
  depart(0, 1);
  frame();
  ASSERT_EQ(roadcarIsVisible(o), 1);  // the camera stands at the origin, the car 0.02 from it
  EXPECT_EQ(_rdcEmuReady(o->address), 0);
  // 100 s along the route at 2 a second, it is 200 away: out of sight.
  while (pos(o).x < 60.0f + 1.0f && !_rdcOf(o)->finished) frame();
  EXPECT_EQ(roadcarIsVisible(o), 0);
  EXPECT_EQ(_rdcEmuReady(o->address), 1);
  EXPECT_EQ(_rdcEmuReady(nullptr), 0);
}

TEST_F(RoadCar, TheTowerFollowsTheHostsAngleBetweenSnapshots) {
  scnINSTANCE* btr = addRoadCar(RDCR_KIND_BTR);
  netSNAPRING ring{};
  ASSERT_EQ(
      netSnapRingCreate(&ring, NET_SNAP_HEADER + RDCR_TOWER_SIZE, NET_SNAP_HEADER + RDCR_TOWER_SIZE, 0, 0.0f), 1);
  // Snapshots at 1 s (10 degrees) and 2 s (20 degrees), as the host writes them.
  for (const auto& [clock, angle] : {std::pair{1.0f, 10.0f}, std::pair{2.0f, 20.0f}}) {
    uint8_t item[NET_SNAP_HEADER + RDCR_TOWER_SIZE] = {};
    std::memcpy(item, &clock, 4);
    _rdcOf(btr)->tower.angle = angle;
    ASSERT_EQ(roadcarNetEncode(btr, item + NET_SNAP_HEADER, RDCR_TOWER_SIZE), RDCR_TOWER_SIZE);
    ASSERT_EQ(netSnapRingPush(&ring, item), 1);
  }
  ring.clock = 1.25f;
  EXPECT_EQ(roadcarNetApply(btr, &ring, 0, kDt), 1);
  EXPECT_NEAR(_rdcOf(btr)->tower.angle, 12.5f, 1e-5f);
  // No step, or past the newest snapshot: nothing applied.
  _rdcOf(btr)->tower.angle = 0.0f;
  EXPECT_EQ(roadcarNetApply(btr, &ring, 0, 0.0f), 0);
  EXPECT_EQ(roadcarNetApply(btr, &ring, 1, kDt), 0);
  EXPECT_EQ(_rdcOf(btr)->tower.angle, 0.0f);
  netSnapRingFree(&ring);
}

TEST(RoadCarRecords, DepartureBytesAndTheirChecks) {
  const rdcDEPARTURE d{7, 1, 12.5f};
  uint8_t bytes[RDCR_DEPARTURE_SIZE];
  roadcarEncodeDeparture(&d, bytes);
  // 7, 1, then 12.5 = 0x41480000, little-endian.
  const uint8_t golden[RDCR_DEPARTURE_SIZE] = {7, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x48, 0x41};
  EXPECT_EQ(std::memcmp(bytes, golden, sizeof golden), 0);
  rdcDEPARTURE out{};
  ASSERT_EQ(roadcarDecodeDeparture(golden, RDCR_DEPARTURE_SIZE, 1, &out), 1);
  EXPECT_EQ(out.number, 7);
  EXPECT_EQ(out.direction, 1);
  EXPECT_EQ(out.startClock, 12.5f);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t fromHost;
  };
  std::vector<uint8_t> ok(golden, golden + RDCR_DEPARTURE_SIZE);
  auto with = [&](int32_t at, uint8_t value) {
    std::vector<uint8_t> b = ok;
    b[static_cast<size_t>(at)] = value;
    return b;
  };
  std::vector<uint8_t> longer = ok;
  longer.push_back(0);
  const Case refused[] = {{"not from the host", ok, 0},
                          {"a byte short", std::vector<uint8_t>(ok.begin(), ok.end() - 1), 1},
                          {"a byte long", longer, 1},
                          {"negative number", with(3, 0x80), 1},
                          {"direction 2", with(4, 2), 1},
                          {"clock NaN", {7, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x7F}, 1},
                          {"clock infinite", {7, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x7F}, 1}};
  for (const Case& c : refused) {
    EXPECT_EQ(roadcarDecodeDeparture(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.fromHost, &out), 0)
        << c.what;
  }
}

TEST_F(RoadCar, TowerAngleBytesAndTheSnapshotBlend) {
  scnINSTANCE* btr = addRoadCar(RDCR_KIND_BTR);
  scnINSTANCE* jeep = addRoadCar(RDCR_KIND_HAMMER);
  _rdcOf(btr)->tower.angle = -12.5f;
  uint8_t bytes[8] = {};
  EXPECT_EQ(roadcarNetEncode(jeep, bytes, 8), 0);  // no tower
  EXPECT_EQ(roadcarNetEncode(btr, bytes, 3), 0);   // no room
  ASSERT_EQ(roadcarNetEncode(btr, bytes, 8), RDCR_TOWER_SIZE);
  const uint8_t golden[RDCR_TOWER_SIZE] = {0x00, 0x00, 0x48, 0xC1};  // -12.5
  EXPECT_EQ(std::memcmp(bytes, golden, 4), 0);
  float angle = 0.0f;
  EXPECT_EQ(roadcarDecodeTower(golden, 4, 1, &angle), 1);
  EXPECT_EQ(angle, -12.5f);
  EXPECT_EQ(roadcarDecodeTower(golden, 4, 0, &angle), 0);  // not the host
  EXPECT_EQ(roadcarDecodeTower(golden, 3, 1, &angle), 0);
  const uint8_t outside[4] = {0x00, 0x80, 0x34, 0x43};  // 180.5
  EXPECT_EQ(roadcarDecodeTower(outside, 4, 1, &angle), 0);
  const uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
  EXPECT_EQ(roadcarDecodeTower(nan, 4, 1, &angle), 0);
  // Between snapshots: before, inside and after.
  EXPECT_EQ(_rdcTowerBlend(10.0f, 20.0f, -0.5f), 10.0f);
  EXPECT_EQ(_rdcTowerBlend(10.0f, 20.0f, 0.25f), 12.5f);
  EXPECT_EQ(_rdcTowerBlend(10.0f, 20.0f, 1.5f), 20.0f);
}

}  // namespace
