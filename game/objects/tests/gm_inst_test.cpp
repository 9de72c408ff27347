// Game instances in-process: the message framework of the game's size with
// the game's processors, a scene with prototypes made in code, the viewport
// cameras, the class and script-constant tables and the system address
// 'GSYS'. Sanitizers watch the life cycle: the post-processor destroys the
// address it is dispatching to.
#include "game/objects/gm_objects_local.h"
#include "game/objects/gm_objects_testface.h"

#include "core/dataio/tio.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/part/part.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "testing/framework.h"
#include "testing/level.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- recording handlers ------------------------------------------------------

struct Seen {
  // Taken as 0 when the message came without a self address, which no class id used here equals.
  uint32_t classId;
  // The address number as a signed value, or -1 when there was no self. It is a copy, so the entry
  // stays readable after the address is destroyed.
  int32_t number;
  uint32_t message;
  vekPtrInt param;
};
// Shared log of what got through to the handlers. A message the processors answered themselves is
// missing here, and many tests rely on that gap. SetUp empties it, and tests clear it again just
// before the step they measure.
std::vector<Seen> g_seen;
int32_t g_initAnswer = 1;    // what the recording class answers to GMP_INIT
int32_t g_createAnswer = 1;  // ... and to GMP_CREATE
// Raised by countErrors. Tests that destroy addresses during a dispatch expect it to stay 0.
int32_t g_errors = 0;        // framework errors reported

// Copies the class and number out of self instead of keeping the pointer, because many logged
// addresses are gone by the time the test looks at the log.
void record(uint32_t message, vekPtrInt param, const gmpADDRESS* self) {
  g_seen.push_back({self ? self->classId : 0u, self ? static_cast<int32_t>(self->number) : -1, message, param});
}

// A classId of 0 counts the message for all classes; any other value counts only the entries of
// that class.
int32_t countSeen(uint32_t message, uint32_t classId = 0) {
  int32_t n = 0;
  for (const Seen& s : g_seen)
    if (s.message == message && (!classId || s.classId == classId)) ++n;
  return n;
}

constexpr uint32_t OBJECT_CLASS = 'OBJT';
constexpr uint32_t SELF_ENDING_CLASS = 'SELF';  // ends itself inside its own tick
constexpr uint32_t CHAIN_CLASS = 'CHAN';        // its end also ends the next of its class
constexpr uint32_t BYSTANDER = 'BYST';          // a plain address that hears everything
constexpr uint32_t REFUSER = 'NOFO';            // a plain address that refuses every focus
constexpr uint32_t ENDS_AT_INIT = 'EINI';       // ends itself inside its GMP_INIT
constexpr int32_t OBJECT_PRIORITY = 40;

// The handler of every test address: asks the processors first, as every
// handler does.
int32_t objectProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  // A non-zero return means the processors have dealt with the message: their result is the answer
  // and nothing is recorded. This must come before record(), otherwise the ticks withheld from an
  // inactive instance would be counted as delivered.
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  record(message, param, self);
  const uint32_t classId = self ? self->classId : 0;
  switch (message) {
    case GMP_CREATE: return g_createAnswer;
    case GMP_INIT:
      // The address ends itself here, yet the handler still returns g_initAnswer. The creator
      // therefore sees an accepted GMP_INIT for an object that no longer exists, and must notice
      // that by other means than the answer.
      if (classId == ENDS_AT_INIT) gmpSend(self, GMP_TERM, 0, nullptr);
      return g_initAnswer;
    // A 0 here refuses the focus, so the channel does not pass to this address.
    case GMP_SET_FOCUS: return classId == REFUSER ? 0 : 1;
    case GMP_TIMER:
      // Destroys the address while its own tick is still on the stack. self must not be touched
      // after this send.
      if (classId == SELF_ENDING_CLASS) gmpSend(self, GMP_TERM, 0, nullptr);
      return 1;
    case GMP_TERM:
      if (classId == CHAIN_CLASS) {
        // Nests one GMP_TERM inside another. With links 0, 1 and 2, ending 0 ends 1, which ends 2,
        // and the lookup of number 3 finds nothing and stops the chain.
        if (gmpADDRESS* next = gmpFindAddress(classId, static_cast<int32_t>(self->number) + 1))
          gmpSend(next, GMP_TERM, 0, self);
      }
      return 1;
    default: return 1;
  }
}

void countErrors(int32_t, gmpADDRESS*, vekPtrInt, const gmpERRORINFO*, gmpADDRESS*) { ++g_errors; }

// ---- the fixture -------------------------------------------------------------

class Instances : public ::testing::Test {
 protected:
  // The order matters: the framework runs before anything is registered, the classes exist before
  // prototypes name them, and the log, the answers and the counters are reset last so that a test
  // starts from zero.
  void SetUp() override {
    ASSERT_TRUE(
        messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {1000, 500, 500, 150, 50}}))
        << messages.failure();
    gmInstallMessageProcessors();
    gmpRegisterErrorProc(countErrors);
    // Each test class has its own default priority, 40 to 43, and an instance takes the one of its
    // class for its address.
    ASSERT_TRUE(gmpRegisterClass(OBJECT_CLASS, "Object", objectProc, OBJECT_PRIORITY));
    ASSERT_TRUE(gmpRegisterClass(SELF_ENDING_CLASS, "SelfEnding", objectProc, 41));
    ASSERT_TRUE(gmpRegisterClass(CHAIN_CLASS, "Chain", objectProc, 42));
    ASSERT_TRUE(gmpRegisterClass(ENDS_AT_INIT, "EndsAtInit", objectProc, 43));
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    // Makes this the current scene, the one gmGetScene() returns.
    _gmScene = scene;
    proto("box", "Object");
    proto("ender", "SelfEnding");
    proto("link", "Chain");
    proto("brief", "EndsAtInit");
    g_seen.clear();
    // Both answers are globals that tests change, so they are put back to acceptance before every
    // test.
    g_initAnswer = g_createAnswer = 1;
    g_errors = 0;
    // No race flag is set, so the check for objects outside the level stays off until a test turns
    // it on.
    gmRaceFlags = 0;
    _gmSysReset();
  }
  void TearDown() override {
    // Runs from the highest index down, since a camera is refused destruction while one with a
    // higher index exists. With three cameras the order is 2, 1, 0.
    for (int32_t i = gmCameraGetCount() - 1; i >= 0; --i) EXPECT_EQ(gmCameraDestroy(gmCameraGet(i)), 1);
    // The addresses go first: their destruction takes their scene objects.
    messages.stop();
    svcInstall(nullptr);
    _gmScene = nullptr;
    // Comes last: the instances are objects of this scene, and ending their addresses in
    // messages.stop() still needs it.
    scnDestroy(scene);
  }

  // A prototype of the scene: an empty tree of the class.
  scnPROTO* proto(const char* name, const char* className) {
    scnPROTO* p = drovak::testing::addProto(scene, name, className);
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Without sendInit the instance stays inactive: it has its address but gets no ticks until a
  // GMP_INIT is accepted. A null className takes the class from the prototype. Note that
  // gmCreateInstance wants the class before the prototype, the reverse of the order here.
  scnINSTANCE* create(const char* protoName, int32_t sendInit = 0, const char* className = nullptr) {
    return gmCreateInstance(scene, className, protoName, nullptr, sendInit);
  }
  // Walks the scene's own list of live objects, so it also counts an object that has lost its
  // address or never had one.
  int32_t liveObjects() const {
    int32_t n = 0;
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next) ++n;
    return n;
  }
  // R3D_SET makes the coordinates absolute, so placing twice does not add up.
  static void place(scnINSTANCE* o, float x, float y, float z) { scnSetPos(o, x, y, z, R3D_SET); }

  drovak::testing::Framework messages;
  scnSCENE* scene = nullptr;
};

// ---- instances ---------------------------------------------------------------

TEST_F(Instances, AnInstanceIsASceneObjectBoundToAnAddressOfItsClass) {
  // One instance gets its class from the prototype and the other by name. Both must land in the
  // same class, which the numbers 0 and 1 confirm.
  scnINSTANCE* a = create("box");
  scnINSTANCE* b = create("box", 0, "Object");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->address, nullptr);
  EXPECT_EQ(a->classId, OBJECT_CLASS);
  EXPECT_EQ(a->number, 0);
  EXPECT_EQ(b->number, 1);  // the lowest free number of the class
  EXPECT_EQ(a->address->classId, OBJECT_CLASS);
  EXPECT_EQ(a->address->number, 0u);
  // Compared as a whole, not bit by bit: a new instance's address carries this flag and no other.
  EXPECT_EQ(a->address->flags, GMPA_INSTANCE);
  EXPECT_EQ(a->address->priority, OBJECT_PRIORITY);
  // The link runs both ways: the object holds its address, and the address holds the object as
  // user data, where _gmInstOf finds it.
  EXPECT_EQ(a->address->userData, reinterpret_cast<vekPtrInt>(a));
  EXPECT_EQ(_gmInstOf(a->address), a);
  EXPECT_EQ(countSeen(GMP_CREATE), 2);
  EXPECT_EQ(countSeen(GMP_INIT), 0);  // not asked for
  EXPECT_EQ(a->layers & GM_INST_ACTIVE, 0u);
}

// The class gets the caller's creation record, never the placement.
TEST_F(Instances, TheCreationRecordIsTheCallersOwn) {
  scnPLACEMENT placement;
  scnInitPlacement(nullptr, nullptr, &placement);
  // Only the pointer to this record is compared, so its value plays no part.
  const int32_t record = 7;
  // This call has a placement but no record, so GMP_CREATE must arrive with 0 and not with the
  // placement's address.
  ASSERT_NE(gmCreateInstance(scene, nullptr, "box", &placement, 0), nullptr);
  ASSERT_NE(gmCreateInstanceParam(scene, nullptr, "box", &placement, &record, 0), nullptr);
  std::vector<vekPtrInt> params;
  for (const Seen& s : g_seen)
    if (s.message == GMP_CREATE) params.push_back(s.param);
  // In order of creation: 0 for the call without a record, then the record's own address.
  EXPECT_EQ(params, (std::vector<vekPtrInt>{0, reinterpret_cast<vekPtrInt>(&record)}));
  EXPECT_EQ(gmGetScene(), scene);
}

TEST_F(Instances, CreationFailuresLeaveNothingBehind) {
  struct Case {
    const char* proto;
    const char* className;
    int32_t createAnswer, initAnswer, sendInit;
  } cases[] = {
      {"missing", nullptr, 1, 1, 0},                               // no such prototype
      {"box", "NoSuchClass", 1, 1, 0}, {"box", nullptr, 0, 1, 0},  // the handler refuses GMP_CREATE
      {"box", nullptr, 1, 0, 1},                                   // ... or the GMP_INIT asked for
      {"brief", nullptr, 1, 1, 1},                                 // gone inside its accepted GMP_INIT
  };
  // The rows share one scene and one framework, so anything a failed creation left behind would
  // also show up in the rows after it.
  for (const Case& c : cases) {
    g_createAnswer = c.createAnswer;
    g_initAnswer = c.initAnswer;
    // In the last row both answers are 1 and the result is still null, because the object ended
    // itself during its GMP_INIT.
    EXPECT_EQ(create(c.proto, c.sendInit, c.className), nullptr) << c.proto << " " << c.createAnswer;
    EXPECT_EQ(liveObjects(), 0) << c.proto;
    // Number 0 is the lowest free number, so a leftover address of the class would be found here.
    EXPECT_EQ(gmpFindAddress(OBJECT_CLASS, 0), nullptr) << c.proto;
    EXPECT_EQ(gmpFindAddress(ENDS_AT_INIT, 0), nullptr) << c.proto;
  }
  // A refused creation is an ordinary answer and is not reported as a framework error.
  EXPECT_EQ(g_errors, 0);
}

TEST_F(Instances, AnInstanceTicksOnlyOnceItAcceptedGmpInit) {
  // Made without GMP_INIT, so the pre-processor answers its ticks and the handler hears neither of
  // the two.
  scnINSTANCE* o = create("box");
  ASSERT_NE(o, nullptr);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  gmpBroadcast(GM_FRAME_TICK2, 0, GMPB_PRIORITY);
  EXPECT_EQ(countSeen(GMP_TIMER), 0);
  EXPECT_EQ(countSeen(GM_FRAME_TICK2), 0);

  // Set to a value of its own first, so that the next check proves the accepted GMP_INIT wrote the
  // distance.
  o->cullDist = 5000.0f;
  gmpBroadcast(GMP_INIT, 0, GMPB_PRIORITY);  // as the loader does
  EXPECT_EQ(o->cullDist, GM_INST_INIT_DIST);
  EXPECT_NE(o->layers & GM_INST_ACTIVE, 0u);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  gmpBroadcast(GM_FRAME_TICK2, 0, GMPB_PRIORITY);
  EXPECT_EQ(countSeen(GMP_TIMER), 1);
  EXPECT_EQ(countSeen(GM_FRAME_TICK2), 1);

  // Idle (loading): the tick still comes, message 128 does not.
  gmpSetGMPIdle();
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  gmpBroadcast(GM_FRAME_TICK2, 0, GMPB_PRIORITY);
  EXPECT_EQ(countSeen(GMP_TIMER), 2);
  EXPECT_EQ(countSeen(GM_FRAME_TICK2), 1);
  // Idle is a counter, so the one set above is matched by one clear.
  gmpClearGMPIdle();
}

// The pre-processor's trace (log level 9) changes none of its answers: an
// inactive instance still answers the tick for itself, an active one gets it.
namespace {

// Holds the pre-processor's trace lines only; other log output is dropped by traceLine.
std::vector<std::string> g_trace;
// Keeps a line only if it was logged at level 9 and its first 14 characters are "Pre-processing",
// so other messages of the same level do not upset the line counts.
int traceLine(uint32_t level, const char* text) {
  if (level == 9 && text && std::strncmp(text, "Pre-processing", 14) == 0) g_trace.emplace_back(text);
  return 1;
}

}  // namespace

TEST_F(Instances, ThePreProcessorsTraceChangesNoAnswer) {
  // Level and callback belong to the whole process, so both are saved here and put back at the end
  // for the tests that follow.
  const uint32_t oldLevel = vekGetLogLevel();
  const vekLOGCB oldCB = vekSetLogCB(traceLine);
  // The same steps run once without the trace and once with it. The answers must be equal; only
  // the number of trace lines may differ.
  for (uint32_t level : {0u, 9u}) {
    SCOPED_TRACE(level);
    g_seen.clear();
    g_trace.clear();
    scnINSTANCE* o = create("box");
    ASSERT_NE(o, nullptr);
    // Raised only after the creation, so that the messages of the creation itself are not among
    // the four lines counted below.
    vekSetLogLevel(level);
    EXPECT_EQ(gmpSend(o->address, GMP_TIMER, 0, nullptr), 1);  // answered for the inactive instance
    EXPECT_EQ(gmpSend(o->address, GM_FRAME_TICK2, 0, nullptr), 1);
    // Both sends above answered 1 although the handler saw neither, so the answer came from the
    // pre-processor.
    EXPECT_EQ(countSeen(GMP_TIMER) + countSeen(GM_FRAME_TICK2), 0);
    EXPECT_EQ(gmpSend(o->address, GMP_INIT, 0, nullptr), 1);
    EXPECT_NE(o->layers & GM_INST_ACTIVE, 0u);
    EXPECT_EQ(gmpSend(o->address, GMP_TIMER, 0, nullptr), 1);
    EXPECT_EQ(countSeen(GMP_TIMER), 1);
    // One line a message asked: the two ticks, GMP_INIT, the tick again.
    EXPECT_EQ(g_trace.size(), level == 9 ? 4u : 0u);
    if (!g_trace.empty()) {
      // GMP_TIMER has the value 3, so this is the line of the first tick sent.
      EXPECT_EQ(g_trace[0], "Pre-processing message 3\n");
    }
    // Lowered before GMP_TERM, which keeps the end of the object out of the trace. The GMP_TERM
    // leaves no object behind for the second pass.
    vekSetLogLevel(oldLevel);
    gmpSend(o->address, GMP_TERM, 0, nullptr);
  }
  vekSetLogCB(oldCB);
}

// Takes its creation and answers 0 to whatever else the processors leave it,
// as a handler that ignores every message.
int32_t ignoringProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  record(message, param, self);
  // GMP_CREATE must be accepted, or no instance of this class could be made at all.
  return message == GMP_CREATE ? 1 : 0;
}

// A broadcast passes a handler stated quiet by only where the game's
// processors leave the message alone: not on an instance (whose tick the
// pre-processor answers while it is inactive), not a refused life-cycle
// message (reported), not input, not while the pre-processor traces. Each
// broadcast answers as a send of the same message to the same address.
TEST_F(Instances, StatedQuietDeliveriesArePassedByOnlyWhereTheProcessorsLeaveThemAlone) {
  // Both use ignoringProc, but only IGNORING is a registered class with a prototype. PLAIN is just
  // an address, so the two differ in being an instance or not.
  constexpr uint32_t IGNORING = 'IGNR', PLAIN = 'IGNP';
  ASSERT_TRUE(gmpRegisterClass(IGNORING, "Ignoring", ignoringProc, 44));
  proto("deaf", "Ignoring");
  const uint32_t quiet[] = {GM_FRAME_TICK2, GMP_TERM_MAP, GMP_KEY_PRESSED};
  // The statement is made for the handler, so it covers the plain address and the instance alike.
  // What sets them apart has to come from the processors.
  ASSERT_EQ(gmpSetQuietMessages(ignoringProc, quiet, 3), 1);
  ASSERT_NE(gmpCreateAddress(PLAIN, 0, 0, ignoringProc, 0, 10), nullptr);
  // Made without GMP_INIT and left inactive, so its GM_FRAME_TICK2 is answered before ignoringProc
  // could record it.
  scnINSTANCE* inst = create("deaf");
  ASSERT_NE(inst, nullptr);
  const uint32_t oldLevel = vekGetLogLevel();
  const vekLOGCB oldCB = vekSetLogCB(traceLine);
  struct Case {
    uint32_t message, level, classId;
    bool passedBy;
  };
  // Just one row is passed by: a stated message, a plain address and no trace. Each other row
  // changes one thing: the log level, the kind of address or the message.
  const Case cases[] = {
      {GM_FRAME_TICK2, 0, PLAIN, true},     {GM_FRAME_TICK2, 9, PLAIN, false},
      {GM_FRAME_TICK2, 0, IGNORING, false}, {GMP_TERM_MAP, 0, PLAIN, false},
      {GMP_KEY_PRESSED, 0, PLAIN, false},   {GMP_TIMER, 0, PLAIN, false},  // not stated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " level " + std::to_string(c.level) + " class " +
                 std::to_string(c.classId));
    vekSetLogLevel(c.level);
    g_seen.clear();
    g_trace.clear();
    // The direct send is the yardstick: its answer, its log entries and its trace lines are what
    // the broadcast of the same message is measured against.
    const int32_t sent = gmpSendTo(c.classId, c.classId == PLAIN ? 0 : inst->number, c.message, 0, nullptr);
    const size_t seenBySend = g_seen.size(), tracedBySend = g_trace.size();
    g_seen.clear();
    g_trace.clear();
    // Each of the two classes has a single address, so the broadcast's answer can be compared
    // directly with that of the one send.
    EXPECT_EQ(gmpBroadcastClass(c.classId, c.message, 0, 0), sent);
    if (c.passedBy) {
      // The send did reach the handler, so the empty log after the broadcast means the delivery
      // was skipped and not that the handler cannot be reached.
      EXPECT_EQ(seenBySend, 1u);
      EXPECT_TRUE(g_seen.empty());
    } else {
      // For the inactive instance both counts are 0, as the pre-processor answers in either case.
      EXPECT_EQ(g_seen.size(), seenBySend);
      EXPECT_EQ(g_trace.size(), tracedBySend);
    }
  }
  vekSetLogLevel(oldLevel);
  vekSetLogCB(oldCB);
  // The inactive instance's tick was the pre-processor's: it answered 1.
  EXPECT_EQ(gmpBroadcastClass(IGNORING, GM_FRAME_TICK2, 0, 0), 1);
}

TEST_F(Instances, AnInitRefusedLeavesTheInstanceInactiveButAlive) {
  scnINSTANCE* o = create("box");
  ASSERT_NE(o, nullptr);
  // Refusal starts only after the creation. A GMP_INIT refused during gmCreateInstance would have
  // undone the object, while one refused from a broadcast leaves it in place.
  g_initAnswer = 0;
  gmpBroadcast(GMP_INIT, 0, GMPB_PRIORITY);
  EXPECT_EQ(o->layers & GM_INST_ACTIVE, 0u);
  EXPECT_EQ(gmpFindAddress(OBJECT_CLASS, 0), o->address);
  EXPECT_EQ(o->magic, SCN_INST_MAGIC);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  EXPECT_EQ(countSeen(GMP_TIMER), 0);
}

TEST_F(Instances, TermRemovesAddressAndSceneObjectAndTellsEveryoneElse) {
  // A plain address, so its handler's log shows what the rest of the framework is told when an
  // instance goes.
  gmpADDRESS* bystander = gmpCreateAddress(BYSTANDER, 0, GMPA_SYSTEM, objectProc, 0, 10);
  ASSERT_NE(bystander, nullptr);
  scnINSTANCE* o = create("box", 1);
  scnINSTANCE* other = create("box", 1);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(other, nullptr);
  gmpADDRESS* address = o->address;
  // Drops the GMP_CREATE and GMP_INIT entries, leaving only what the end of the object causes.
  g_seen.clear();
  EXPECT_EQ(gmpSend(address, GMP_TERM, 0, nullptr), 1);
  EXPECT_EQ(gmpFindAddress(OBJECT_CLASS, 0), nullptr);
  // An ended object no longer carries SCN_INST_MAGIC, which is how a pointer kept to it can be
  // told from one to a live object.
  EXPECT_NE(o->magic, SCN_INST_MAGIC);
  EXPECT_EQ(liveObjects(), 1);
  // 125 with the scene object went to every other address, not to the one going.
  std::vector<Seen> gone;
  for (const Seen& s : g_seen)
    if (s.message == GM_INSTANCE_GONE) gone.push_back(s);
  // The two receivers are the bystander and the other instance.
  ASSERT_EQ(gone.size(), 2u);
  for (const Seen& s : gone) {
    EXPECT_EQ(s.param, reinterpret_cast<vekPtrInt>(o));
    EXPECT_NE(s.classId == OBJECT_CLASS && s.number == 0, true);
  }
  EXPECT_EQ(g_errors, 0);
}

// Every way a GMP_TERM can arrive: the address it is dispatched to is
// destroyed under the framework's feet, and the dispatch must go on safely.
TEST_F(Instances, TermIsSafeOnEveryDeliveryRoute) {
  // SEND and SEND_TO act at once for each object, the three broadcasts go out once for all of
  // them, and POSTED and TIMED wait for the next gmpCallFrame.
  enum Route { SEND, SEND_TO, BROADCAST_PRIORITY, BROADCAST_SLOTS, BROADCAST_CLASS, POSTED, TIMED };
  for (Route route : {SEND, SEND_TO, BROADCAST_PRIORITY, BROADCAST_SLOTS, BROADCAST_CLASS, POSTED, TIMED}) {
    // Made anew in each round and destroyed at its end, so the number 0 is free again for the next
    // route.
    gmpADDRESS* bystander = gmpCreateAddress(BYSTANDER, 0, GMPA_SYSTEM, objectProc, 0, 10);
    ASSERT_NE(bystander, nullptr);
    // Three objects, so that a broadcast has to go on to the next receiver after the current one
    // has been destroyed under it.
    scnINSTANCE* objects[3];
    for (scnINSTANCE*& o : objects) ASSERT_NE(o = create("box", 1), nullptr);
    g_seen.clear();
    for (scnINSTANCE* o : objects) {
      gmpADDRESS* a = o->address;
      switch (route) {
        case SEND: gmpSend(a, GMP_TERM, 0, nullptr); break;
        case SEND_TO: gmpSendTo(a->classId, static_cast<int32_t>(a->number), GMP_TERM, 0, nullptr); break;
        // Only queued here. The address stays alive until the frame below delivers the message.
        case POSTED: ASSERT_TRUE(gmpPostMessage(a, GMP_TERM, 0, 0, bystander)); break;
        case TIMED: ASSERT_TRUE(gmpSetTimer(a, GMP_TERM, 0.0f, 0, 0, bystander, 1)); break;
        // The broadcast routes do nothing per object; their single message follows after the loop.
        default: break;
      }
    }
    // This broadcast reaches the bystander as well. GMP_TERM does not end a plain address, so it
    // is still there to hear of all three objects.
    if (route == BROADCAST_PRIORITY) gmpBroadcast(GMP_TERM, 0, GMPB_PRIORITY);
    if (route == BROADCAST_SLOTS) gmpBroadcast(GMP_TERM, 0, 0);
    if (route == BROADCAST_CLASS) gmpBroadcastClass(OBJECT_CLASS, GMP_TERM, 0, GMPB_PRIORITY);
    if (route == POSTED || route == TIMED) gmpCallFrame(20, 0.0001f, 0.2f);
    EXPECT_EQ(liveObjects(), 0) << route;
    for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(gmpFindAddress(OBJECT_CLASS, n), nullptr) << route;
    // One notice for each object, whatever the route, so none is lost or sent twice.
    EXPECT_EQ(countSeen(GM_INSTANCE_GONE, BYSTANDER), 3) << route;
    EXPECT_EQ(g_errors, 0) << route;
    gmpDestroyAddress(BYSTANDER, 0);
  }
}

TEST_F(Instances, AnInstanceMayEndItselfAndOthersFromItsOwnHandlers) {
  scnINSTANCE* ender = create("ender", 1);
  ASSERT_NE(ender, nullptr);
  scnINSTANCE* links[3];
  // The links get the numbers 0, 1 and 2, the sequence by which the CHAIN_CLASS handler looks for
  // the next one.
  for (scnINSTANCE*& o : links) ASSERT_NE(o = create("link", 1), nullptr);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);  // the ender ends itself inside its tick
  EXPECT_EQ(gmpFindAddress(SELF_ENDING_CLASS, 0), nullptr);
  // The first link's GMP_TERM ends the next one inside it, and so on.
  gmpSend(links[0]->address, GMP_TERM, 0, nullptr);
  EXPECT_EQ(liveObjects(), 0);
  // Each handler records its GMP_TERM before it passes the end on, so three nested ends give
  // exactly three entries.
  EXPECT_EQ(countSeen(GMP_TERM, CHAIN_CLASS), 3);
  // Slots freed under the dispatch are taken again cleanly.
  scnINSTANCE* again = create("box", 1);
  ASSERT_NE(again, nullptr);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  // The new instance gets its tick once: the earlier ends have neither silenced it nor left a
  // second receiver of its class.
  EXPECT_EQ(countSeen(GMP_TIMER, OBJECT_CLASS), 1);
  EXPECT_EQ(g_errors, 0);
}

// ---- focus channels and distances -----------------------------------------------

TEST_F(Instances, FocusLookupsAcceptOnlyInstanceHolders) {
  scnINSTANCE* car = create("box");
  ASSERT_NE(car, nullptr);
  // Can hold a focus channel like any address, but has no scene object behind it.
  gmpADDRESS* plain = gmpCreateAddress(BYSTANDER, 0, 0, objectProc, 0, 10);
  // A channel is the base number plus the player's index, so this makes the car the one of player
  // 1.
  ASSERT_TRUE(gmpSetFocus(car->address, GM_FOCUS_PLAYER_CAR + 1, 0));
  ASSERT_TRUE(gmpSetFocus(car->address, GM_FOCUS_CONTROL + 0, 0));
  ASSERT_TRUE(gmpSetFocus(plain, GM_FOCUS_PLAYER_CAR + 0, 0));
  EXPECT_EQ(gmGetPlayerInst(1), car);
  EXPECT_EQ(gmGetControlInst(0), car);
  EXPECT_EQ(gmGetPlayerInst(0), nullptr);  // a holder that is no instance
  EXPECT_EQ(gmGetControlInst(1), nullptr);
  // The engine's service table must give the same answer as the direct call.
  EXPECT_EQ(svcGet()->getPlayerInst(1), car);
}

TEST_F(Instances, PlayerDistanceIsBetweenPositionsOrTheLimit) {
  scnINSTANCE* car = create("box");
  scnINSTANCE* thing = create("box");
  ASSERT_NE(car, nullptr);
  ASSERT_NE(thing, nullptr);
  // The two positions differ by 3, 4 and 0, so the distance is the square root of 9 + 16, which is
  // 5.
  place(car, 1, 2, 3);
  place(thing, 4, 6, 3);
  EXPECT_EQ(gmGetPlayerInstDist(0, thing), GM_NO_DISTANCE);  // no car
  ASSERT_TRUE(gmpSetFocus(car->address, GM_FOCUS_PLAYER_CAR + 0, 0));
  EXPECT_FLOAT_EQ(gmGetPlayerInstDist(0, thing), 5.0f);
  // A car is set by now, so here it is the missing object alone that gives the limit.
  EXPECT_EQ(gmGetPlayerInstDist(0, nullptr), GM_NO_DISTANCE);
  EXPECT_EQ(GM_NO_DISTANCE, 2000000.0f);
}

// ---- viewport cameras -------------------------------------------------------------

TEST_F(Instances, CamerasAreMadeAndDestroyedInIndexOrder) {
  gmCAMERA* c0 = gmCameraCreate(0, 0, 640, 235, 0);
  ASSERT_NE(c0, nullptr);
  // Indices may not leave gaps: with only camera 0 present, index 1 is the next that can be made.
  EXPECT_EQ(gmCameraCreate(0, 0, 1, 1, 2), nullptr);  // camera 1 is missing
  EXPECT_EQ(gmCameraGetCount(), 1);
  gmCAMERA* c1 = gmCameraCreate(0, 245, 640, 480, 1);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(gmCameraCreate(0, 0, 10, 10, 2), nullptr);
  EXPECT_EQ(gmCameraGetCount(), 3);
  // The new rectangle is ignored; the viewport checks below still find the one c1 was made with.
  EXPECT_EQ(gmCameraCreate(5, 5, 6, 6, 1), c1);  // an existing one comes back unchanged
  // Valid indices run from 0 to SVC_MAX_CAMERAS - 1, and both sides of that range are tried.
  EXPECT_EQ(gmCameraCreate(0, 0, 1, 1, -1), nullptr);
  EXPECT_EQ(gmCameraCreate(0, 0, 1, 1, SVC_MAX_CAMERAS), nullptr);
  EXPECT_EQ(c1->index, 1);
  EXPECT_EQ(c1->target, nullptr);
  EXPECT_FLOAT_EQ(c1->camera.viewportX, 0.0f);
  EXPECT_FLOAT_EQ(c1->camera.viewportY, 245.0f);
  EXPECT_FLOAT_EQ(c1->camera.viewportW, 640.0f);
  // The last two coordinates given at creation are the right and bottom edges, not a size: from
  // 245 to 480 is a height of 235.
  EXPECT_FLOAT_EQ(c1->camera.viewportH, 235.0f);
  EXPECT_EQ(gmCameraGet(1), c1);
  EXPECT_EQ(gmCameraGet(3), nullptr);
  EXPECT_EQ(svcGet()->cameraGetCount(), 3);
  EXPECT_EQ(svcGet()->cameraGet(0), c0);

  // Only the camera with the highest index may go, so that the remaining ones stay numbered
  // without a gap.
  EXPECT_EQ(gmCameraDestroy(c0), 0);  // camera 1 still exists
  EXPECT_EQ(gmCameraDestroy(c1), 0);
  EXPECT_EQ(gmCameraDestroy(gmCameraGet(2)), 1);
  EXPECT_EQ(gmCameraGetCount(), 2);
  EXPECT_EQ(gmCameraDestroy(nullptr), 0);
}

TEST_F(Instances, ACameraReportsTheHolderOfItsChannel) {
  gmCAMERA* c0 = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(c0, nullptr);
  scnINSTANCE* a = create("box");
  scnINSTANCE* b = create("box");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Starts at a value that none of the expected answers has, so a later 77 or 0 must have been
  // written by the call.
  intptr_t data = -1;
  EXPECT_EQ(gmCameraGetTarget(c0, &data), nullptr);
  // Gives the camera's focus channel to the address and keeps 77 beside it as the caller's data.
  ASSERT_EQ(gmCameraSetTarget(c0, a->address, 77), 1);
  EXPECT_EQ(gmCameraGetTarget(c0, &data), a->address);
  EXPECT_EQ(data, 77);
  EXPECT_EQ(gmGetCameraTargetInst(0), a);
  EXPECT_EQ(gmCameraFindByInst(a), c0);
  EXPECT_EQ(gmCameraFindByInst(b), nullptr);

  // Given the channel by someone else: reported, without data.
  ASSERT_TRUE(gmpSetFocus(b->address, GM_FOCUS_CAMERA + 0, 55));
  EXPECT_EQ(gmCameraGetTarget(c0, &data), b->address);
  // The remembered 77 belonged to a and is not handed out for b. The 55 given with the focus is
  // not reported either.
  EXPECT_EQ(data, 0);
  EXPECT_EQ(gmCameraFindByInst(b), c0);

  // A target that goes leaves no stale address in the camera.
  gmpSend(b->address, GMP_TERM, 0, nullptr);
  EXPECT_EQ(gmCameraGet(0)->target, nullptr);
  EXPECT_EQ(gmGetCameraTargetInst(0), nullptr);
  // Camera 1 was never made, and asking for its target gives null just as an empty channel does.
  EXPECT_EQ(gmGetCameraTargetInst(1), nullptr);
  EXPECT_EQ(gmCameraSetTarget(nullptr, a->address, 0), 0);

  // A refused focus leaves the camera as it was.
  ASSERT_EQ(gmCameraSetTarget(c0, a->address, 9), 1);
  gmpADDRESS* refuser = gmpCreateAddress(REFUSER, 0, 0, objectProc, 0, 10);
  ASSERT_NE(refuser, nullptr);
  // The handler answers GMP_SET_FOCUS with 0, so the camera must not take over the address or the
  // 3.
  EXPECT_EQ(gmCameraSetTarget(c0, refuser, 3), 0);
  EXPECT_EQ(gmCameraGetTarget(c0, &data), a->address);
  EXPECT_EQ(data, 9);
}

TEST_F(Instances, TheEngineReachesCamerasPlayersAndAddressesThroughItsServices) {
  const svcSERVICES* svc = svcGet();
  gmCAMERA* c0 = gmCameraCreate(0, 0, 640, 480, 0);
  EXPECT_EQ(svc->cameraGetCount(), 1);
  EXPECT_EQ(svc->cameraGet(0), c0);
  EXPECT_EQ(svc->cameraGet(1), nullptr);

  // A scene object made by the engine gets the address of its class.
  scnINSTANCE* o = scnCreateInstProto(scene, scnFindProtoName(scene, "box"), nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(svc->createInstance(o), 1);
  EXPECT_EQ(o->classId, OBJECT_CLASS);
  EXPECT_EQ(_gmInstOf(o->address), o);
  gmpADDRESS* bound = o->address;
  EXPECT_EQ(svc->createInstance(o), 1);  // it keeps its address
  EXPECT_EQ(o->address, bound);
  // A second binding would have taken the next free number, 1, so its absence shows the repeated
  // call made no new address.
  EXPECT_EQ(gmpFindAddress(OBJECT_CLASS, 1), nullptr);
  scnINSTANCE* orphan = scnCreateInstProto(scene, scnFindProtoName(scene, "box"), nullptr);
  ASSERT_NE(orphan, nullptr);
  // Overwrites the class name in the object itself, so the binding fails on the unknown class
  // while the object is otherwise sound.
  std::snprintf(orphan->className, sizeof orphan->className, "%s", "NoSuchClass");
  EXPECT_EQ(svc->createInstance(orphan), 0);
  EXPECT_EQ(svc->createInstance(nullptr), 0);
  ASSERT_TRUE(gmpSetFocus(o->address, GM_FOCUS_PLAYER_CAR + 0, 0));
  EXPECT_EQ(svc->getPlayerInst(0), o);
}

// ---- locked dialogs ---------------------------------------------------------------------

TEST_F(Instances, InputNeverReachesTheControlsOfALockedDialog) {
  gmpDIALOG* dialog = gmpCreateDialog(4, 0, objectProc, 0, 0, 5);
  ASSERT_NE(dialog, nullptr);
  // Enabled on purpose, so that a refusal can only come from the dialog's lock.
  gmpADDRESS* control = gmpCreateAddress(BYSTANDER, 1, GMPA_ENABLED, objectProc, 0, 10);
  ASSERT_TRUE(gmpDlgAddItem(dialog, control));
  // Input messages that a locked dialog holds back, both from its controls and from the dialog's
  // own address.
  const uint32_t inputs[] = {GMP_KEY_PRESSED, 113, 116, 119, 140};
  ASSERT_TRUE(gmpDlgLock(dialog));
  g_seen.clear();
  int32_t key = 'A';
  for (uint32_t m : inputs) {
    EXPECT_EQ(gmpSend(control, m, reinterpret_cast<vekPtrInt>(&key), nullptr), 0) << m;
    EXPECT_EQ(gmpSend(dialog->self, m, reinterpret_cast<vekPtrInt>(&key), nullptr), 0) << m;
  }
  // The answers above were 0, but the handler would have answered 1: the messages were stopped
  // before it was asked.
  EXPECT_TRUE(g_seen.empty());
  gmpSend(control, GMP_DRAW, 0, nullptr);  // other messages go through
  gmpSend(control, 120, 0, nullptr);
  EXPECT_EQ(g_seen.size(), 2u);
  ASSERT_TRUE(gmpDlgUnlock(dialog));
  g_seen.clear();
  // The same message to the same control now gets the handler's own answer, 1.
  EXPECT_EQ(gmpSend(control, GMP_KEY_PRESSED, &key, nullptr), 1);
  EXPECT_EQ(countSeen(GMP_KEY_PRESSED), 1);
  gmpDestroyDialog(dialog, 1);
}

// ---- classes and script constants -------------------------------------------------------

TEST(ClassTables, IdsNamesAndPriorities) {
  // Names are compared letter by letter with the registered ones, so GMR_VSrollBar has to stay
  // spelled this way in both places.
  const gmCLASSDEF ui[] = {
      {'&CCK', "GMR_Cockpit", 99, nullptr},      {'&ENM', "GMR_Enum", 99, nullptr},
      {'&EDT', "GMR_Edit", 99, nullptr},         {'&STT', "GMR_Static", 99, nullptr},
      {'&BTN', "GMR_Button", 99, nullptr},       {'&HKY', "GMR_HotKey", 99, nullptr},
      {'&SLD', "GMR_Slider", 99, nullptr},       {'&PGS', "GMR_Progress", 99, nullptr},
      {'&MBB', "GMR_MsgBoxButton", 99, nullptr}, {'&HDR', "GMR_Header", 99, nullptr},
      {'&SHS', "GMR_ShotList", 99, nullptr},     {'&TBL', "GMR_Table", 99, nullptr},
      {'&VSB', "GMR_VSrollBar", 99, nullptr},    {'&APV', "GMR_AnimPreview", 99, nullptr},
      {'&CHA', "GMR_ChatConsole", 99, nullptr},  {'&MPR', "GMR_MapRacer", 99, nullptr},
  };
  const gmCLASSDEF world[] = {
      {'$CAR', "Car", 50, nullptr},      {'STON', "Stone", 51, nullptr},         {'PEOP', "People", 55, nullptr},
      {'GULL', "Seagull", 56, nullptr},  {'CRAB', "Crab", 57, nullptr},          {'SPDR', "Spider", 58, nullptr},
      {'DOG$', "Dog", 60, nullptr},      {'GUAM', "Guard", 62, nullptr},         {'VULT', "Vulture", 54, nullptr},
      {'RDCR', "RoadCar", 59, nullptr},  {'PART', PART_CLASS_NAME, 81, nullptr}, {'SHIN', "Shine", 65, nullptr},
      {'CARD', "CarDummy", 80, nullptr},
  };
  // A framework of its own with none of the fixture's classes, so what is found below was
  // registered by the two calls under test.
  drovak::testing::Framework messages;
  ASSERT_TRUE(messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {1000, 500, 500, 150, 50}}))
      << messages.failure();
  EXPECT_EQ(gmRegisterUIClasses(), 1);
  EXPECT_EQ(gmRegisterWorldClasses(), 1);
  int32_t count = 0;
  _gmUIClassTable(&count);
  // The sizes are compared as well, since the row checks alone would not notice an extra row in
  // the real table.
  EXPECT_EQ(count, static_cast<int32_t>(std::size(ui)));
  _gmWorldClassTable(&count);
  EXPECT_EQ(count, static_cast<int32_t>(std::size(world)));
  // A separate function, because ASSERT_NE returns from the one it is in: a missing class ends the
  // check of that row and the next row is still tried.
  auto check = [](const gmCLASSDEF& row) {
    // Four characters of the id and the closing zero.
    char id[5];
    const gmpCLASS* c = gmpFindClassID(row.classId);
    ASSERT_NE(c, nullptr) << gmpID2Str(row.classId, id);
    EXPECT_STREQ(c->name, row.name);
    EXPECT_EQ(c->defaultPriority, row.priority) << row.name;
  };
  for (const gmCLASSDEF& row : ui) check(row);
  for (const gmCLASSDEF& row : world) check(row);
  // Every row is tried again; each is refused as already there.
  EXPECT_EQ(gmRegisterWorldClasses(), 0);
  messages.stop();
}

TEST_F(Instances, AClassNotBuiltAnswersAsAnEmptyObject) {
  ASSERT_EQ(gmRegisterWorldClasses(), 1);
  proto("car1", "Car");
  // Asks for GMP_INIT too, so a non-null result means the class accepted both GMP_CREATE and
  // GMP_INIT.
  scnINSTANCE* car = create("car1", 1);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->classId, static_cast<uint32_t>('$CAR'));
  EXPECT_EQ(car->address->priority, 50);
  EXPECT_NE(car->layers & GM_INST_ACTIVE, 0u);
  EXPECT_EQ(gmpSend(car->address, GMP_TIMER, 0, nullptr), 1);
  // A message outside the life cycle gets 0, the answer of an object that does not handle it.
  EXPECT_EQ(gmpSend(car->address, 602, 0, nullptr), 0);
  EXPECT_EQ(gmpSend(car->address, GMP_TERM, 0, nullptr), 1);
  EXPECT_EQ(liveObjects(), 0);
}

TEST(ScriptConstants, NamesAndValues) {
  const gmSCRIPTCONST expected[] = {
      {"TRUE", 1},
      {"FALSE", 0},
      {"NULL", 0},
      {"GMP_CREATE", 1},
      {"GMP_DESTROY", 2},
      {"GMP_TIMER", 3},
      {"GMP_SET_USERDATA", 4},
      {"GMP_SYSTEM_STOP", 5},
      {"GMP_SYSTEM_RESUME", 6},
      {"GMP_SUSPENDED", 7},
      {"GMP_RESUMED", 8},
      {"GMP_SET_FOCUS", 9},
      {"GMP_KILL_FOCUS", 10},
      {"GMP_TIMER_CLASS", 100},
      {"GMP_INIT_APP", 105},
      {"GMP_TERM_APP", 106},
      {"GMP_INIT_MAP", 107},
      {"GMP_TERM_MAP", 108},
      {"GMP_INIT", 109},
      {"GMP_TERM", 110},
      {"GMP_KEY_PRESSED", 112},
      {"GMP_INIT_DIALOG", 14},
      {"GMP_TERM_DIALOG", 15},
      {"GMP_NOTIFY", 124},
  };
  int32_t count = 0;
  const gmSCRIPTCONST* table = _gmScriptConstTable(&count);
  // Has to be an ASSERT: the loop below indexes both tables with the same count and would run past
  // the shorter one.
  ASSERT_EQ(count, static_cast<int32_t>(std::size(expected)));
  drovak::testing::Framework scripts;
  ASSERT_TRUE(scripts.start({.parts = drovak::testing::Parts::kData | drovak::testing::Parts::kScripts}))
      << scripts.failure();
  gmRegisterScriptConsts();
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_STREQ(table[i].name, expected[i].name);  // in this order
    EXPECT_EQ(table[i].value, expected[i].value) << expected[i].name;
    // Asks the script side by name, which shows that the constant was registered and not merely
    // listed in the table.
    EXPECT_EQ(scrpGetConst(expected[i].name), expected[i].value) << expected[i].name;
  }
  scripts.stop();
}

// ---- the system address 'GSYS' ----------------------------------------------------------

class SystemAddress : public Instances {
 protected:
  // The base fixture comes first, as the address needs the running framework.
  void SetUp() override {
    Instances::SetUp();
    // Made by hand with _gmSysProc as its handler, so the tests can send to it directly without
    // starting the game.
    sys = gmpCreateAddress(GM_ADR_SYSTEM, 0, GMPA_SYSTEM | GMPA_ENABLED, _gmSysProc, 0, 1);
    ASSERT_NE(sys, nullptr);
  }
  int32_t send(uint32_t message, vekPtrInt param = 0) { return gmpSend(sys, message, param, nullptr); }
  gmpADDRESS* sys = nullptr;
};

TEST_F(SystemAddress, AnswersTable) {
  // Parameter for message 131, which is tried both with a value and without one.
  int32_t paused = 1;
  struct Case {
    uint32_t message;
    vekPtrInt param;
    int32_t result;
  } cases[] = {
      {GMP_TIMER_CLASS, 0, 1},
      {GMP_TERM_APP, 0, 1},
      {GMP_SYSTEM_STOP, 0, 1},
      {GMP_SYSTEM_RESUME, 0, 1},
      {GMP_INIT_APP, 0, 1},
      {GMP_INIT_MAP, 0, 1},
      {GMP_INIT, 0, 1},
      {GMP_TERM, 0, 1},
      {GMP_TERM_MAP, 0, 1},
      {GM_INSTANCE_GONE, 0, 1},
      {131, reinterpret_cast<vekPtrInt>(&paused), 1},
      {131, 0, 1},
      {1015, 0, 1},
      {GMP_RENDER, 0, 1},
      {GMP_DRAW, 0, 0},
      {602, 0, 0},
      {GMP_KEY_PRESSED, 0, 0},
  };
  // All rows go to the same address, in order. GMP_TERM stands in the middle and the rows after it
  // still get their answers, so it does not end this address.
  for (const Case& c : cases) EXPECT_EQ(send(c.message, c.param), c.result) << c.message;
}

TEST_F(SystemAddress, RaceStartClearsTheIdleCounterCompletely) {
  // Three levels deep, so that a handler clearing the counter only once would leave it at 2 and be
  // noticed.
  for (int i = 0; i < 3; ++i) gmpSetGMPIdle();
  EXPECT_EQ(send(601), 1);
  EXPECT_FALSE(gmpIsGMPIdle());
}

TEST_F(SystemAddress, ObjectsOutsideTheLevelGoWhileTheRaceChecksThem) {
  scene->level = objCreate();
  // With the margin of 100 the allowed range on each axis becomes -110 to 110.
  scene->level->box = BBOX{-10, -10, -10, 10, 10, 10};
  scnINSTANCE* inside = create("box", 1);
  scnINSTANCE* stray = create("box", 1);
  scnINSTANCE* sleeping = create("box");  // never initialised: not active
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(stray, nullptr);
  ASSERT_NE(sleeping, nullptr);
  place(inside, 105, 0, 0);  // within the margin of 100
  // One unit beyond the limit of -110, while the object at 105 is inside the limit of 110 though
  // outside the box itself.
  place(stray, 0, 0, -111);
  // Far outside at 500, but it is inactive, and the check passes over such objects.
  place(sleeping, 0, 500, 0);
  send(GMP_TIMER);
  gmpCallFrame(20, 0.0001f, 0.2f);
  EXPECT_EQ(liveObjects(), 3);  // the check is off

  // This bit switches the check on; the positions are the same as in the round before.
  gmRaceFlags = 0x10;
  send(GMP_TIMER);
  gmpCallFrame(20, 0.0001f, 0.2f);  // the GMP_TERM was posted
  EXPECT_EQ(liveObjects(), 2);
  EXPECT_EQ(inside->magic, SCN_INST_MAGIC);
  EXPECT_EQ(sleeping->magic, SCN_INST_MAGIC);
  // Of the two objects beyond the limit only the active one has gone.
  EXPECT_NE(stray->magic, SCN_INST_MAGIC);
  EXPECT_EQ(g_errors, 0);
}

TEST_F(SystemAddress, FrameStatisticsAreDerivedOnceASecondGathered) {
  // An eighth has an exact binary form, so eight of them add up to exactly 1 and the limit is
  // tested without rounding.
  gmpElapsedTime = 0.125f;
  for (int i = 0; i < 8; ++i) send(GMP_TIMER);  // 1 s: not more than one yet
  EXPECT_EQ(_gmSysStats()->frames, 8);
  EXPECT_EQ(_gmSysStats()->framesPerSecond, 0.0f);
  send(GMP_TIMER);  // 1.125 s
  // Nine frames in 1.125 seconds: 9 / 1.125 = 8.
  EXPECT_FLOAT_EQ(_gmSysStats()->framesPerSecond, 8.0f);
  // Frame count and time start again from zero once the rate has been worked out, so each rate
  // covers its own stretch.
  EXPECT_EQ(_gmSysStats()->frames, 0);
  EXPECT_EQ(_gmSysStats()->time, 0.0f);
}

TEST_F(SystemAddress, TheCollisionSwitchToggles) {
  EXPECT_EQ(_gmSysCollisionDisplay(), 0);
  _gmSysToggleCollisionDisplay("constr");
  EXPECT_EQ(_gmSysCollisionDisplay(), 1);
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(camera, nullptr);
  // Without a static level there is nothing to draw.
  EXPECT_EQ(send(GMP_RENDER, GMP_RENDER.param(camera)), 1);
  _gmSysToggleCollisionDisplay("constr");
  EXPECT_EQ(_gmSysCollisionDisplay(), 0);
}

// The world's share of the map and race steps goes through the world table:
// an installed entry answers, an entry left null keeps its default, a
// failing face cache fails the map, and a table of another version is
// refused whole.
std::vector<std::string> g_worldCalls;
// What worldFaceCache returns; 0 stands for a cache that could not be made.
int32_t g_faceCacheAnswer = 1;
int32_t worldFlora() {
  g_worldCalls.push_back("flora");
  return 1;
}
int32_t worldFaceCache() {
  g_worldCalls.push_back("face cache");
  return g_faceCacheAnswer;
}
// The one entry without an answer, so it can be followed only through the log.
void worldFaceCacheFree() { g_worldCalls.push_back("face cache free"); }
int32_t worldPairs() {
  g_worldCalls.push_back("pairs");
  return 1;
}
int32_t worldPairsReset() {
  g_worldCalls.push_back("pairs reset");
  return 1;
}
int32_t worldGone(scnINSTANCE*) {
  g_worldCalls.push_back("gone");
  return 1;
}

TEST_F(SystemAddress, TheWorldsStepsGoThroughTheWorldTable) {
  // The braces set every entry to null, so those not filled in below count as left to their
  // default.
  gmWORLDSERVICES world{};
  world.version = GM_WORLD_VERSION;
  world.animSetupFlora = worldFlora;
  world.objFaceCacheCreate = worldFaceCache;
  world.objFaceCacheFree = worldFaceCacheFree;
  world.ocolInit = worldPairs;
  world.ocolReset = worldPairsReset;
  world.ocolOnInstanceGone = worldGone;
  g_worldCalls.clear();
  g_faceCacheAnswer = 1;
  ASSERT_EQ(gmInstallWorld(&world), 1);
  EXPECT_EQ(send(GMP_INIT_MAP), 1);
  EXPECT_EQ(send(GMP_INIT), 1);
  // Sent without an object, and the installed entry is still called.
  EXPECT_EQ(send(GM_INSTANCE_GONE), 1);
  EXPECT_EQ(send(GMP_TERM), 1);
  EXPECT_EQ(send(GMP_TERM_MAP), 1);
  // One log covers all five messages, so it checks that each entry ran once and also the order
  // across map start, race and map end.
  EXPECT_EQ(g_worldCalls,
            (std::vector<std::string>{"flora", "face cache", "pairs", "gone", "pairs reset", "face cache free"}));

  g_faceCacheAnswer = 0;
  // The cache's 0 becomes the answer to the whole message.
  EXPECT_EQ(send(GMP_INIT_MAP), 0);

  gmWORLDSERVICES other = world;
  other.version = GM_WORLD_VERSION + 1;
  other.animSetupFlora = nullptr;
  // Has the same signature but always answers 1. If even this entry were taken from the refused
  // table, the next GMP_INIT_MAP would answer 1 instead of 0.
  other.objFaceCacheCreate = worldPairs;  // would answer 1
  EXPECT_EQ(gmInstallWorld(&other), 0);
  EXPECT_EQ(send(GMP_INIT_MAP), 0);  // still the failing face cache

  // Null takes the installed table away again. GMP_INIT_MAP then succeeds by default, although
  // g_faceCacheAnswer is still 0.
  gmInstallWorld(nullptr);
  g_worldCalls.clear();
  EXPECT_EQ(send(GMP_INIT_MAP), 1);
  EXPECT_TRUE(g_worldCalls.empty());
}

}  // namespace
