// The scene script player in-process: scripts, markers and cameras held in a
// model database built in code, the player's address 'GLEX' 0 driven by the
// messages the game sends it, frames of a fixed step set by the test.
#include "game/level/gm_level_local.h"
#include "game/level/gm_level_testface.h"

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "modeldb/mod.h"
#include "testing/framework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The cockpit's messages as the scripts ask for them.
struct CockpitShow {
  int32_t player, message;
  float seconds;
  int32_t mode;
};
std::vector<CockpitShow> g_cockpit;
void cockpitShow(int32_t player, int32_t message, float seconds, float, int32_t mode) {
  g_cockpit.push_back({player, message, seconds, mode});
}

bool has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

int32_t g_countdowns = 0;
void countdown() { ++g_countdowns; }

// A plain object class: records what reaches it.
constexpr uint32_t OBJECT_CLASS = 'OBJT';
struct Seen {
  uint32_t classId;
  int32_t number;
  uint32_t message;
};
std::vector<Seen> g_seen;
int32_t objectProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (self) g_seen.push_back({self->classId, static_cast<int32_t>(self->number), message});
  return 1;
}
int32_t seen(uint32_t message, int32_t number = -1) {
  int32_t n = 0;
  for (const Seen& s : g_seen)
    if (s.message == message && (number < 0 || s.number == number)) ++n;
  return n;
}

class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(
        framework.start({.title = "Drovak",
                         .parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                         .reports = drovak::testing::Channels::kErrors | drovak::testing::Channels::kVekPrints,
                         .messages = {1000, 500, 500, 150, 50}}))
        << framework.failure();
    g_seen.clear();
    g_cockpit.clear();
    gmUISERVICES cockpit{};
    cockpit.version = GM_UI_VERSION;
    cockpit.cockpitShowMessage = cockpitShow;
    ASSERT_EQ(gmInstallUI(&cockpit), 1);
    g_countdowns = 0;
    gmRACESERVICES services{};
    services.version = GM_RACE_VERSION;
    services.countdownSound = countdown;
    gmInstallRace(&services);
    ASSERT_TRUE(gmpRegisterClass(OBJECT_CLASS, "Object", objectProc, 40));
    scene_ = scnCreate();
    ASSERT_NE(scene_, nullptr);
    _gmScene = scene_;
    scnPROTO* p = scnAllocProto(scene_);
    ASSERT_NE(p, nullptr);
    std::snprintf(p->name, sizeof p->name, "box");
    std::snprintf(p->className, sizeof p->className, "Object");
    p->tree = objCreate();
    p->radius = -1.0f;
    p->initSeq = -1;
    scnProtoSetData(p, nullptr);
    ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 0), nullptr);
    root_ = modCreate(MOD_EMPTY);
    modSetName(root_, "Level");
    ASSERT_NE(gmpCreateAddress(GM_ADR_SCENE_SCRIPT, 0, GMPA_SYSTEM, gmScriptProc, 0, 18), nullptr);
    gmpElapsedTime = 0.25f;
  }
  void TearDown() override {
    gmInstallUI(nullptr);
    gmScriptStop();
    for (int32_t i = gmCameraGetCount() - 1; i >= 0; --i) gmCameraDestroy(gmCameraGet(i));
    framework.stop(drovak::testing::Parts::kMessages);
    _gmScene = nullptr;
    scnDestroy(scene_);
    modDestroy(root_);
    framework.stop();
  }

  drovak::testing::Framework framework;
  std::vector<std::string>& errors = framework.reports.errors;
  std::vector<std::string>& prints = framework.reports.prints;

  // Nodes of the map: scene scripts, markers, cameras.
  modOBJECT* node(uint32_t kind, const char* name) {
    modOBJECT* n = modCreate(kind);
    EXPECT_NE(n, nullptr);
    modSetName(n, name);
    modAttach(n, root_);
    return n;
  }
  void script(const char* name, const std::string& text, uint32_t state = DROVAK_SCENE_SCRIPT_STATE) {
    modOBJECT* n = node(MOD_SCRIPT, name);
    n->exState |= state | MOD_SCRI_STX_NOCOMPILE;
    auto* s = reinterpret_cast<modSCRIPT*>(n);
    s->text = vekStrDup(text.c_str());
    s->length = static_cast<uint32_t>(text.size());
  }
  void marker(const char* name, r3dV pos) { reinterpret_cast<modMARKER*>(node(MOD_MARKER, name))->trs.pos = pos; }
  void camera(const char* name, r3dV pos, r3dV target) {
    auto* c = reinterpret_cast<modCAMERA*>(node(MOD_CAMERA, name));
    c->pos = pos;
    c->dir = target;
  }
  // Hands the map's nodes to the player, as the level hook does.
  void load() { ASSERT_EQ(send(GM_MSG_SCRIPT_MAP, GM_MSG_SCRIPT_MAP.param(root_)), 1); }
  static int32_t send(uint32_t message, vekPtrInt param = 0) {
    return gmpSendTo(GM_ADR_SCENE_SCRIPT, 0, message, param, nullptr);
  }
  static void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) send(GMP_TIMER);
  }
  static const gmSCRIPT_CMD& command(int32_t i) {
    int32_t count = 0;
    const gmSCRIPT_CMD* cmds = _gmScriptCommands(&count);
    EXPECT_LT(i, count);
    return cmds[i];
  }
  static bool running() { return _gmScriptFlags() & GM_SCRIPT_RUNNING; }
  // An object of the scene named by the script, bound to its own address.
  scnINSTANCE* object(const char* name) {
    scnINSTANCE* o = gmCreateInstance(scene_, nullptr, "box", nullptr, 0);
    EXPECT_NE(o, nullptr);
    if (o) std::snprintf(o->name, sizeof o->name, "%s", name);
    return o;
  }
  static r3dV cameraPos() {
    r3dV p;
    r3dMGetPos(&gmCameraGet(0)->camera.matrix, &p);
    return p;
  }

  scnSCENE* scene_ = nullptr;
  modOBJECT* root_ = nullptr;
};

// ---- compiling ---------------------------------------------------------------

// Every keyword with each form of its arguments.
TEST_F(Script, KeywordsReadTheirArgumentForms) {
  marker("m1", {1, 2, 3});
  camera("c1", {0, 5, -10}, {0, 0, 0});
  const struct {
    const char* line;
    int32_t keyword;
    int32_t kinds[2];  // -1: no argument
    int32_t ival, index;
    const char* text;
  } cases[] = {
      {"0 NOP", GM_KW_NOP, {-1, -1}, 0, 0, ""},
      {"0 Label start", GM_KW_LABEL, {GM_ARG_WORD, -1}, 0, 0, "start"},
      {"0 SetIdle", GM_KW_SET_IDLE, {-1, -1}, 0, 0, ""},
      {"0 ClearIdle", GM_KW_CLEAR_IDLE, {-1, -1}, 0, 0, ""},
      {"0 Set \"Laps\" = 3", GM_KW_SET, {GM_ARG_TEXT, GM_ARG_INT}, 0, 0, "Laps"},
      {"0 Set \"Who\" = \"Ann\"", GM_KW_SET, {GM_ARG_TEXT, GM_ARG_TEXT}, 0, 0, "Who"},
      {"0 Console \"hello\"", GM_KW_CONSOLE, {GM_ARG_TEXT, -1}, 0, 0, "hello"},
      {"0 Message IF_LEFT | IF_TOP, \"go\"", GM_KW_MESSAGE, {GM_ARG_INT, GM_ARG_TEXT}, 0x110000, 0, ""},
      {"0 CameraFollow None", GM_KW_CAMERA_FOLLOW, {GM_ARG_NONE, -1}, 0, 0, ""},
      {"0 CameraFollow \"car\"", GM_KW_CAMERA_FOLLOW, {GM_ARG_NAME, -1}, 0, 0, "car"},
      {"0 CameraFollow2 $Active", GM_KW_CAMERA_FOLLOW2, {GM_ARG_PLAYER, -1}, 0, 0, ""},
      {"0 CameraFollow $Focus$2", GM_KW_CAMERA_FOLLOW, {GM_ARG_CONTROL, -1}, 0, 1, ""},
      {"0 CameraFollow 'OBJT' 3", GM_KW_CAMERA_FOLLOW, {GM_ARG_ADDRESS, -1}, int32_t(OBJECT_CLASS), 0, ""},
      {"0 SetCamera Marker \"m1\"", GM_KW_SET_CAMERA, {GM_ARG_MARKER, -1}, 0, 0, ""},
      {"0 SetCamera Camera \"C1\"", GM_KW_SET_CAMERA, {GM_ARG_CAMERA, -1}, 0, 0, ""},
      {"0 SetCamera \"car\"", GM_KW_SET_CAMERA, {GM_ARG_NAME, -1}, 0, 0, "car"},
      {"0 TranslateCamera Marker \"m1\" 2.5", GM_KW_TRANSLATE_CAMERA, {GM_ARG_MARKER, GM_ARG_FLOAT}, 0, 0, ""},
      {"0 CameraInterest $Follow$3", GM_KW_CAMERA_INTEREST, {GM_ARG_FOLLOW, -1}, 0, 2, ""},
      {"0 CameraInterest None", GM_KW_CAMERA_INTEREST, {GM_ARG_NONE, -1}, 0, 0, ""},
      {"0 SetFocus $Follow", GM_KW_SET_FOCUS, {GM_ARG_FOLLOW, -1}, 0, 0, ""},
      {"0 SetFocus2 \"car\"", GM_KW_SET_FOCUS2, {GM_ARG_NAME, -1}, 0, 0, "car"},
      {"0 SetActive $Focus", GM_KW_SET_ACTIVE, {GM_ARG_CONTROL, -1}, 0, 0, ""},
      {"0 SetActive2 None", GM_KW_SET_ACTIVE2, {GM_ARG_NONE, -1}, 0, 0, ""},
      {"0 SetPosition \"car\" Camera \"c1\"", GM_KW_SET_POSITION, {GM_ARG_NAME, GM_ARG_CAMERA}, 0, 0, "car"},
      {"0 ShowInstance All", GM_KW_SHOW_INSTANCE, {GM_ARG_ALL, -1}, 0, 0, ""},
      {"0 HideInstance $Active$2", GM_KW_HIDE_INSTANCE, {GM_ARG_PLAYER, -1}, 0, 1, ""},
      {"0 Cancel", GM_KW_CANCEL, {-1, -1}, 0, 0, ""},
      {"0 CloseMap", GM_KW_CLOSE_MAP, {-1, -1}, 0, 0, ""},
      {"0 Block GMP_RENDER", GM_KW_BLOCK, {GM_ARG_WORD, -1}, GM_BLOCK_RENDER, 0, "GMP_RENDER"},
      {"0 Block Syncronize", GM_KW_BLOCK, {GM_ARG_WORD, -1}, GM_BLOCK_SYNC, 0, "Syncronize"},
      {"0 OnKey Any Goto start", GM_KW_ON_KEY, {GM_ARG_WORD, -1}, 0, 0, "start"},
      {"0 LoadMap \"beach.qv\", \"RaceEntry\"", GM_KW_LOAD_MAP, {GM_ARG_TEXT, GM_ARG_TEXT}, 0, 0, "beach.qv"},
      {"0 LoadMap \"beach.qv\"", GM_KW_LOAD_MAP, {GM_ARG_TEXT, -1}, 0, 0, "beach.qv"},
      {"0 Show3", GM_KW_SHOW3, {-1, -1}, 0, 0, ""},
      {"0 Show2", GM_KW_SHOW2, {-1, -1}, 0, 0, ""},
      {"0 Show1", GM_KW_SHOW1, {-1, -1}, 0, 0, ""},
      {"0 StartRace", GM_KW_START_RACE, {-1, -1}, 0, 0, ""},
      {"0 ShowFinish", GM_KW_SHOW_FINISH, {-1, -1}, 0, 0, ""},
      {"0 ShowTable", GM_KW_SHOW_TABLE, {-1, -1}, 0, 0, ""},
      {"0 EnterDemo", GM_KW_ENTER_DEMO, {-1, -1}, 0, 0, ""},
      {"0 ShowWin", GM_KW_SHOW_WIN, {-1, -1}, 0, 0, ""},
      {"0 HideWin", GM_KW_HIDE_WIN, {-1, -1}, 0, 0, ""},
      {"0 ShowSync", GM_KW_SHOW_SYNC, {-1, -1}, 0, 0, ""},
      {"0 NetStartRace", GM_KW_NET_START_RACE, {-1, -1}, 0, 0, ""},
  };
  int32_t n = 0;
  for (const auto& c : cases) script(("S" + std::to_string(n++)).c_str(), std::string(c.line) + "\n");
  load();
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    errors.clear();
    ASSERT_EQ(gmScriptRun(("S" + std::to_string(n++)).c_str()), 1) << (errors.empty() ? "" : errors[0]);
    const gmSCRIPT_CMD& cmd = command(0);
    EXPECT_EQ(cmd.keyword, c.keyword);
    const int32_t args = c.kinds[0] < 0 ? 0 : c.kinds[1] < 0 ? 1 : 2;
    EXPECT_EQ(cmd.argCount, args);
    for (int32_t i = 0; i < args; ++i) EXPECT_EQ(cmd.args[i].kind, c.kinds[i]) << i;
    if (args) {
      EXPECT_EQ(cmd.args[0].index, c.index);
      if (c.text[0]) {
        EXPECT_STREQ(cmd.args[0].payload.text, c.text);
      }
      if (c.ival) {
        EXPECT_EQ(cmd.args[0].ival, c.ival);
      }
    }
    gmScriptStop();
  }
  // The values a few forms carry.
  ASSERT_EQ(gmScriptRun("S4"), 1);
  EXPECT_EQ(command(0).args[1].ival, 3);
  gmScriptStop();
  ASSERT_EQ(gmScriptRun("S12"), 1);
  EXPECT_EQ(command(0).args[0].number, 3);
  gmScriptStop();
  ASSERT_EQ(gmScriptRun("S16"), 1);
  EXPECT_FLOAT_EQ(command(0).args[1].fval, 2.5f);
  r3dV p;
  r3dMGetPos(reinterpret_cast<const r3dM*>(command(0).args[0].payload.matrix), &p);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.z, 3.0f);
  gmScriptStop();
  ASSERT_EQ(gmScriptRun("S14"), 1);  // the camera node looks at its target
  const auto* m = reinterpret_cast<const r3dM*>(command(0).args[0].payload.matrix);
  r3dV z;
  r3dMGetZAxis(m, &z);
  EXPECT_NEAR(z.y, -5.0f / std::sqrt(125.0f), 1e-5f);
  EXPECT_NEAR(z.z, 10.0f / std::sqrt(125.0f), 1e-5f);
}

// A script that does not compile is refused with a clear error and leaves
// no command list behind.
TEST_F(Script, BadScriptsAreRefusedWhole) {
  marker("m1", {0, 0, 0});
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"0 Show3\n1 CameraFollow $Follow\n", "$Follow not allowed here"},
      {"0 SetCamera 'OBJT' 0\n", "Address not allowed"},
      {"0 SetCamera Marker \"nowhere\"\n", "Marker nowhere not found"},
      {"0 TranslateCamera Camera \"none\" 1\n", "Camera none not found"},
      {"0 Block Later\n", "Wrong Block type"},
      {"0 SetFocus $Active$9\n", "Number of $Active out of range"},
      {"0 CameraFollow $Driver\n", "Unknown object $Driver"},
      {"0 Console\n1 NOP\n", "Argument expected"},
      {"0 Console \"" + std::string(300, 'x') + "\"\n", "String too long"},
      {"0 CameraFollow \"" + std::string(70, 'c') + "\"\n", "String too long"},
      {"0 Message IF_NOWHERE, \"x\"\n", "IF_NOWHERE"},
      {"0 Set \"Key\" 3\n", "'=' expected"},
      {"Included \"x\"\n", "Include"},
      {"0 OnKey Some Goto x\n", "Any"},
      {"$ NOP\n", ""},
  };
  int32_t n = 0;
  for (const auto& c : cases) script(("B" + std::to_string(n++)).c_str(), c.text);
  load();
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    errors.clear();
    EXPECT_EQ(gmScriptRun(("B" + std::to_string(n++)).c_str()), 0);
    EXPECT_TRUE(has(errors, c.error)) << (errors.empty() ? "no error" : errors[0]);
    EXPECT_TRUE(has(errors, "file B")) << "the error names the script";
    EXPECT_EQ(_gmScriptCommands(nullptr), nullptr);
    EXPECT_FALSE(running());
  }
  // Missing, bodiless, and a script node without the scene script bit.
  script("Empty", "");
  script("Message script", "0 NOP\n", 0);
  load();
  for (const char* name : {"Nowhere", "Empty", "Message script"}) {
    prints.clear();
    EXPECT_EQ(gmScriptRun(name), 0) << name;
    EXPECT_TRUE(has(prints, std::string("Script ") + name + " not found or has no body")) << name;
  }
  EXPECT_EQ(gmScriptRun(nullptr), 0);
}

// An undefined word is reported; its line stays a command that does nothing.
TEST_F(Script, UndefinedKeywordIsReportedAndDoesNothing) {
  script("Odd", "0 Dance\n0 GMP_INIT\n1 Console \"after\"\n");
  load();
  ASSERT_EQ(gmScriptRun("Odd"), 1);
  EXPECT_TRUE(has(errors, "Undefined keyword Dance"));
  EXPECT_TRUE(has(errors, "Undefined keyword GMP_INIT"));
  EXPECT_EQ(command(0).keyword, 0);
  EXPECT_EQ(command(1).keyword, GM_BLOCK_INIT);  // a Block word is not a command
  frames(6);
  EXPECT_TRUE(has(prints, "after"));
  EXPECT_FALSE(running());
}

// Includes compile in place with their own times; a missing one, a cycle and
// a chain deeper than the limit fail the whole script.
TEST_F(Script, IncludesNestAndCyclesFail) {
  script("Outer", "0 NOP\nInclude \"Middle\"\n9 Show1\n");
  script("Middle", "1 Show3\nInclude \"inner\"\n");
  script("Inner", "2 Show2\n");
  script("Missing", "0 NOP\nInclude \"Nothing\"\n");
  script("Ping", "0 NOP\nInclude \"Pong\"\n");
  script("Pong", "Include \"PING\"\n");
  script("Self", "Include \"Self\"\n");
  const int32_t depth = GM_SCRIPT_INCLUDE_DEPTH;
  for (int32_t i = 0; i <= depth; ++i)
    script(("Chain" + std::to_string(i)).c_str(),
           i < depth ? "Include \"Chain" + std::to_string(i + 1) + "\"\n" : std::string("0 NOP\n"));
  load();
  ASSERT_EQ(gmScriptRun("Outer"), 1);
  int32_t count = 0;
  _gmScriptCommands(&count);
  ASSERT_EQ(count, 4);
  const int32_t keywords[] = {GM_KW_NOP, GM_KW_SHOW3, GM_KW_SHOW2, GM_KW_SHOW1};
  const float times[] = {0, 1, 2, 9};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(command(i).keyword, keywords[i]);
    EXPECT_EQ(command(i).time, times[i]);
  }
  gmScriptStop();
  const struct {
    const char* name;
    const char* error;
  } failing[] = {{"Missing", "Included script Nothing failed"},
                 {"Ping", "Script PING includes itself"},
                 {"Self", "Script Self includes itself"},
                 {"Chain0", "nested too deeply"}};
  for (const auto& f : failing) {
    errors.clear();
    EXPECT_EQ(gmScriptRun(f.name), 0) << f.name;
    EXPECT_TRUE(has(errors, f.error)) << f.name;
    EXPECT_EQ(_gmScriptCommands(nullptr), nullptr);
  }
  // The deepest chain allowed: the limit counts the scripts open at once.
  EXPECT_EQ(gmScriptRun("Chain1"), 1);
}

// ---- running -----------------------------------------------------------------

// Block GMP_INIT holds the clock at 0; the first number shows a second after
// GMP_INIT, then the others a second apart, then the start.
TEST_F(Script, CountdownWaitsForTheMapStart) {
  script("RaceEntry", "0 Block GMP_INIT\n1 Show3\n2 Show2\n3 Show1\n4 StartRace\n");
  load();
  ASSERT_NE(gmpCreateAddress(OBJECT_CLASS, 0, 0, objectProc, 0, 40), nullptr);
  ASSERT_EQ(gmScriptRun("RaceEntry"), 1);
  frames(20);
  EXPECT_EQ(_gmScriptClock(), 0.0f);
  EXPECT_EQ(_gmScriptCurrent(), 0);
  EXPECT_TRUE(g_cockpit.empty());
  send(GMP_INIT);
  frames(4);  // the clock reaches 1 s
  EXPECT_EQ(g_countdowns, 0);
  frames(1);
  EXPECT_EQ(g_countdowns, 1);
  ASSERT_EQ(g_cockpit.size(), 2u);
  EXPECT_EQ(g_cockpit[0].message, GM_COCKPIT_COUNT3);
  EXPECT_EQ(g_cockpit[1].player, 1);
  EXPECT_EQ(g_cockpit[1].seconds, 1.0f);
  EXPECT_EQ(g_cockpit[1].mode, GM_COCKPIT_ZOOM);
  frames(12);
  EXPECT_EQ(seen(GM_RACE_START), 1);
  ASSERT_EQ(g_cockpit.size(), 8u);
  EXPECT_EQ(g_cockpit[7].message, GM_COCKPIT_GO);
  EXPECT_EQ(g_cockpit[7].seconds, 2.0f);
  EXPECT_FALSE(running()) << "the script ends after its last command";
}

// A command written earlier than the one before it runs right after it.
TEST_F(Script, EarlierCommandRunsRightAfterThePrevious) {
  script("Order", "2 Console \"two\"\n1 Console \"one\"\n5 NOP\n");
  load();
  ASSERT_EQ(gmScriptRun("Order"), 1);
  frames(8);  // the clock reaches 2 s
  EXPECT_TRUE(prints.empty());
  frames(1);
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0], "two");
  EXPECT_EQ(prints[1], "one");
}

// Cancel and LoadMap stop the script at once; a map name that climbs out of
// its folder is refused by the loader.
TEST_F(Script, CancelAndLoadMapStop) {
  script("Cancel", "0 Cancel\n0 Console \"after\"\n");
  script("Load", "0 LoadMap \"../elsewhere.qv\"\n0 Console \"after\"\n");
  load();
  for (const char* name : {"Cancel", "Load"}) {
    ASSERT_EQ(gmScriptRun(name), 1);
    frames(2);
    EXPECT_FALSE(running()) << name;
    EXPECT_EQ(_gmScriptCommands(nullptr), nullptr);
    EXPECT_FALSE(has(prints, "after")) << name;
  }
  EXPECT_EQ(gmpFindAddress(GM_ADR_LOAD, 0), nullptr);
}

// Nothing sets the key flag: Block PressKey holds the script and an OnKey
// jump is never taken.
TEST_F(Script, KeyBlockHoldsAndOnKeyIsNeverTaken) {
  script("Keys", "0 OnKey Any Goto late\n0 Block PressKey\n5 Label late\n5 Console \"late\"\n");
  load();
  ASSERT_EQ(gmScriptRun("Keys"), 1);
  frames(40);
  EXPECT_TRUE(running());
  EXPECT_EQ(_gmScriptCurrent(), 1);
  EXPECT_EQ(_gmScriptClock(), 0.0f);
  EXPECT_FALSE(has(prints, "late"));
}

// Set stores an integer as an int value, a quoted text as a text value (of
// keys the settings registered).
TEST_F(Script, SetStoresIntOrText) {
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, nullptr, "ScriptInt"), nullptr);
  ASSERT_NE(vekCfgAddString(VEKCFG_APP, nullptr, "ScriptText", 16), nullptr);
  script("Set", "0 Set \"ScriptInt\" = 7\n0 Set \"ScriptText\" = \"seven\"\n");
  load();
  ASSERT_EQ(gmScriptRun("Set"), 1);
  frames(1);
  int32_t i = 0;
  char text[16] = "";
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "ScriptInt", &i), 1);
  EXPECT_EQ(i, 7);
  EXPECT_GT(vekCfgGetString(VEKCFG_APP, nullptr, "ScriptText", text, sizeof text), 0);
  EXPECT_STREQ(text, "seven");
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "ScriptText", &i), 0) << "a text is not an int";
}

// A flight of 0 s jumps to its target on the next frame; a longer one passes
// through the middle halfway.
TEST_F(Script, CameraFlights) {
  marker("far", {8, 0, 0});
  marker("near", {0, 0, 4});
  script("Jump", "0 TranslateCamera Marker \"far\" 0\n9 NOP\n");
  script("Fly", "0 SetCamera Marker \"near\"\n0 TranslateCamera Marker \"far\", 1\n9 NOP\n");
  load();
  ASSERT_EQ(gmScriptRun("Jump"), 1);
  frames(1);  // the command runs after this frame's camera update
  EXPECT_EQ(cameraPos().x, 0.0f);
  frames(1);
  EXPECT_EQ(cameraPos().x, 8.0f);
  EXPECT_FALSE(_gmScriptFlags() & GM_SCRIPT_FLIGHT);
  gmScriptStop();
  ASSERT_EQ(gmScriptRun("Fly"), 1);
  frames(1);
  EXPECT_EQ(cameraPos().z, 4.0f);
  frames(2);  // 0.5 s into the flight
  EXPECT_NEAR(cameraPos().x, 4.0f, 1e-4f);
  EXPECT_NEAR(cameraPos().z, 2.0f, 1e-4f);
  frames(2);
  EXPECT_EQ(cameraPos().x, 8.0f);
}

// Camera binding, focus, interest and showing act on the objects the script
// names; a name that finds nothing clears a binding or a channel.
TEST_F(Script, ObjectsByNameFocusAndCamera) {
  scnINSTANCE* car = object("car");
  ASSERT_NE(car, nullptr);
  scnSetPos(car, 0, 0, 10, R3D_SET);
  script("Bind",
         "0 CameraFollow \"car\"\n0 SetActive \"car\"\n0 SetFocus $Active\n0 ShowInstance \"car\"\n"
         "0 HideInstance All\n0 CameraInterest $Active\n1 CameraFollow \"gone\"\n1 SetFocus None\n9 NOP\n");
  load();
  ASSERT_EQ(gmScriptRun("Bind"), 1);
  frames(1);
  EXPECT_EQ(gmCameraGetTarget(gmCameraGet(0), nullptr), car->address);
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_PLAYER_CAR), car->address);
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_CONTROL), car->address);
  EXPECT_EQ(seen(129), 1);
  EXPECT_EQ(seen(130), 1);
  frames(1);  // the camera turns to the object
  r3dV z;
  r3dMGetZAxis(&gmCameraGet(0)->camera.matrix, &z);
  EXPECT_NEAR(z.z, 1.0f, 1e-5f);
  frames(3);
  EXPECT_EQ(gmCameraGetTarget(gmCameraGet(0), nullptr), nullptr);
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_CONTROL), nullptr);
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_PLAYER_CAR), car->address);
}

// A second script is refused while one runs; the running one keeps its state.
TEST_F(Script, StartingWhileRunningIsRefused) {
  script("First", "0 NOP\n5 NOP\n");
  script("Second", "0 NOP\n");
  load();
  ASSERT_EQ(gmScriptRun("First"), 1);
  frames(3);
  const float clock = _gmScriptClock();
  EXPECT_EQ(gmScriptRun("Second"), 0);
  int32_t count = 0;
  _gmScriptCommands(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(_gmScriptCurrent(), 1);
  EXPECT_EQ(_gmScriptClock(), clock);
  EXPECT_TRUE(running());
  EXPECT_EQ(gmScriptStop(), 1);
  EXPECT_EQ(gmScriptStop(), 0);
}

// The network start: 1008 with the delay sets a timer for 1015, which closes
// the top screen, opens Block Syncronize and tells every other address.
TEST_F(Script, NetworkStartTimer) {
  ASSERT_NE(gmpCreateAddress(OBJECT_CLASS, 0, 0, objectProc, 0, 40), nullptr);
  script("Net", "0 Block Syncronize\n0 Console \"go\"\n");
  load();
  ASSERT_EQ(gmScriptRun("Net"), 1);
  ASSERT_NE(gmpPushDialog(gmpDefDialogProc, 0, 0), nullptr);
  const uint8_t shortDelay[2] = {0xE8, 0x03};
  gmnRECV_REC received{GM_NET_ID_START, shortDelay, 2, nullptr, 0, 0};
  send(GMR_NET_SYNCSTART, GMR_NET_SYNCSTART.param(&received));  // too short to hold the delay
  const uint8_t delay[4] = {0xE8, 0x03, 0, 0};                  // 1000 ms
  received = {GM_NET_ID_START, delay, 4, nullptr, 0, 0};
  send(GMR_NET_SYNCSTART, GMR_NET_SYNCSTART.param(&received));
  gmpCallFrame(500, 0.0f, 1.0f);
  EXPECT_EQ(seen(GM_NET_RACE_START), 0);
  EXPECT_NE(gmpGetTopDialog(), nullptr);
  gmpCallFrame(500, 0.0f, 1.0f);
  gmpCallFrame(500, 0.0f, 1.0f);
  EXPECT_EQ(seen(GM_NET_RACE_START), 1);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);
  EXPECT_TRUE(_gmScriptFlags() & GM_SCRIPT_SYNCED);
  frames(1);  // the game's frame ticks the player
  EXPECT_TRUE(has(prints, "go"));
}

// A start whose delay is 24.9 days (what a forged latency made of it) starts
// the race after the longest delay a timed command may have, not then.
TEST_F(Script, NetworkStartWaitsNoLongerThanATimedCommandMay) {
  ASSERT_NE(gmpCreateAddress(OBJECT_CLASS, 0, 0, objectProc, 0, 40), nullptr);
  script("Net", "0 Block Syncronize\n");
  load();
  ASSERT_EQ(gmScriptRun("Net"), 1);
  const uint8_t days[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};  // 2^31 - 1 ms
  const gmnRECV_REC received{GM_NET_ID_START, days, 8, nullptr, 0, 0};
  send(GMR_NET_SYNCSTART, GMR_NET_SYNCSTART.param(&received));
  constexpr int32_t kStepMs = 500;
  for (int32_t waited = kStepMs; waited < GM_NET_DELAY_MAX_MS; waited += kStepMs)
    gmpCallFrame(kStepMs, 0.0f, 1.0f);
  EXPECT_EQ(seen(GM_NET_RACE_START), 0);  // 9.5 s
  gmpCallFrame(kStepMs, 0.0f, 1.0f);
  gmpCallFrame(kStepMs, 0.0f, 1.0f);
  EXPECT_EQ(seen(GM_NET_RACE_START), 1);  // 10.5 s
}

// The database's nodes come with GMP_INIT_APP, the map's with 600; the map's
// win by name, and go with GMP_TERM_MAP, which also stops the script.
TEST_F(Script, MapListsComeFirstAndGoWithTheMap) {
  modOBJECT* db = modCreate(MOD_EMPTY);
  modOBJECT* n = modCreate(MOD_SCRIPT);
  modSetName(n, "Who");
  n->exState |= DROVAK_SCENE_SCRIPT_STATE;
  auto* s = reinterpret_cast<modSCRIPT*>(n);
  s->text = vekStrDup("0 Console \"database\"\n");
  s->length = static_cast<uint32_t>(std::strlen(s->text));
  modAttach(n, db);
  modSetDBRoot(db);
  EXPECT_EQ(send(GMP_INIT_APP), 1);
  script("who", "0 Console \"map\"\n9 NOP\n");
  load();
  ASSERT_EQ(gmScriptRun("WHO"), 1);
  frames(1);
  EXPECT_TRUE(has(prints, "map"));
  send(GMP_TERM_MAP);
  EXPECT_FALSE(running());
  ASSERT_EQ(gmScriptRun("Who"), 1);
  frames(1);
  EXPECT_TRUE(has(prints, "database"));
  send(GMP_TERM_APP);
  gmScriptStop();
  EXPECT_EQ(gmScriptRun("Who"), 0);
  modSetDBRoot(nullptr);  // destroys the database
}

}  // namespace
