// The debug module and the debug camera on a bare framework with an
// injected clock: typed key sequences (case, the 2 s pause, a wrong
// character, a full table, characters from key presses outside edit
// fields), the console commands "Set" and "Map" and message 500, the report
// of a refused life-cycle message, and 'ZERO' 0 with its sequences, its
// single-step request and its flight over a scripted keyboard.
#include "game/start/gm_start_local.h"
#include "game/start/gm_start_testface.h"

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/config/gm_config_testface.h"
#include "math/geometry/r3dgeo.h"
#include "platform/input8/input8.h"
#include "platform/win/winbox.h"
#include "platform/win/winclock.h"
#include "platform/win/wintext.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"
#include "testing/framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// ---- an injected clock -------------------------------------------------------

uint64_t g_nowNs = 0;
uint64_t fakeClock() { return g_nowNs; }
void advanceMs(uint32_t ms) { g_nowNs += uint64_t{ms} * 1000000u; }

std::vector<std::string> g_called;
void recordSequence(const char* text) { g_called.push_back(text); }

std::vector<std::string> g_messages;
int keepMessage(const char* text) {
  g_messages.push_back(text);
  return 1;
}

// The settings store with the debug defaults and the message framework of
// the game's size; the clock is the test's.
class Debug : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowNs = uint64_t{5000} * 1000000u;
    winSetTimeSource(fakeClock);
    winSetHeadless(1);
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .reports = drovak::testing::Channels::kVekErrors |
                                            drovak::testing::Channels::kVekWarnings |
                                            drovak::testing::Channels::kVekPrints}))
        << framework.failure();
    ASSERT_EQ(gmdRegisterDefaults(), 1);
    ASSERT_TRUE(
        framework.start({.parts = drovak::testing::Parts::kMessages, .messages = {1000, 500, 500, 150, 50}}))
        << framework.failure();
    gmdClearKeySequences();
    _gmResetSettingsError();
    g_called.clear();
    g_messages.clear();
    previousMessage = vekSetMessageCB(keepMessage);
  }
  void TearDown() override {
    vekSetMessageCB(previousMessage);
    gmdClearKeySequences();
    _gmDestroyMainWindow();
    winClearEvents();
    winSetTextInput(0);
    framework.stop();
    _gmcResetOptions();
    winSetTimeSource(nullptr);
  }
  void developerMode() {
    VEKCommandLine dev;
    dev.Parse("-dev");
    ASSERT_TRUE(_gmcParseCmdLine(&dev) && gmcIsDevMode());
  }
  void type(const char* text) {
    for (const char* p = text; *p; ++p) gmdKeyChar(static_cast<unsigned char>(*p));
  }
  // A console line as the command files run it: to '&CMD' until one takes it.
  bool command(const char* text) { return gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, text, GMPB_STOP) == 0; }

  drovak::testing::Framework framework;
  vekTEXTCB previousMessage = nullptr;
};

}  // namespace

// ---- typed key sequences ----------------------------------------------------

// C and 1 in quick succession trigger "C1" in any letter case; C, then 1
// more than 2 s later, does not (exactly 2 s still counts). d t d t 0 does
// not trigger "dt0": the second d sends it back without being tried as a
// new start.
TEST_F(Debug, KeySequencesFollowCaseWrongCharactersAndPauses) {
  gmdAddKeySequence("C1", recordSequence);
  gmdAddKeySequence("dt0", recordSequence);
  const struct {
    const char* name;
    std::vector<std::pair<const char*, uint32_t>> steps;  // typed text, then ms waited
    std::vector<std::string> called;
  } cases[] = {
      {"quick, lower case", {{"c", 100}, {"1", 0}}, {"C1"}},
      {"quick, upper case", {{"C1", 0}}, {"C1"}},
      {"2 s is still in time", {{"c", 2000}, {"1", 0}}, {"C1"}},
      {"a pause over 2 s", {{"C", 2001}, {"1", 0}}, {}},
      {"d t d t 0", {{"dtdt0", 0}}, {}},
      {"d t 0", {{"DT0", 0}}, {"dt0"}},
      {"a sequence done starts again", {{"c1c1", 0}}, {"C1", "C1"}},
  };
  for (const auto& c : cases) {
    g_called.clear();
    advanceMs(5000);  // anything earlier is stale
    for (const auto& [text, wait] : c.steps) {
      type(text);
      advanceMs(wait);
    }
    EXPECT_EQ(g_called, c.called) << c.name;
  }
}

// '^DBG' 0's timer sends sequences whose last character is over 2 s old
// back to their start, and its end empties the table; a full table of 150
// takes no more.
TEST_F(Debug, TheDebugAddressResetsStaleSequencesAndEmptiesTheTable) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3), nullptr);
  gmdAddKeySequence("ab", recordSequence);
  type("a");
  advanceMs(1500);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  type("b");  // 1.5 s: still in time
  EXPECT_EQ(g_called, std::vector<std::string>{"ab"});
  type("a");
  advanceMs(2500);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  advanceMs(0);
  type("b");
  EXPECT_EQ(g_called.size(), 1u);

  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 160; ++i) names.push_back("s" + std::to_string(i));
  for (const std::string& n : names) gmdAddKeySequence(n.c_str(), recordSequence);
  EXPECT_EQ(_gmdKeySequenceCount(), 150);
  gmpDestroyAddress(GM_ADR_DEBUG, 0);
  EXPECT_EQ(_gmdKeySequenceCount(), 0);
}

// Outside edit fields (typed text off) a letter or digit key pressed gives
// the sequences its character; with typed text on only the typed characters
// count, so nothing is counted twice. A held key's repeats are not typed.
TEST_F(Debug, KeyPressesTypeWhileTypedTextIsOff) {
  ASSERT_TRUE(_gmCreateMainWindow());
  gmdAddKeySequence("I", recordSequence);
  gmdAddKeySequence("E1", recordSequence);
  auto key = [](const char* name, int32_t repeat = 0) {
    winEVENT e;
    e.kind = WIN_EVENT_KEY_DOWN;
    e.key = winKeycodeFromName(name);
    e.repeat = repeat;
    return e;
  };
  auto typed = [](uint32_t c) {
    winEVENT e;
    e.kind = WIN_EVENT_CHAR;
    e.character = c;
    return e;
  };
  winSetTextInput(0);
  winPushEvent(key("e"));
  winPushEvent(key("1"));
  winPushEvent(key("i"));
  winPushEvent(key("i", 1));
  winPumpEvents();
  EXPECT_EQ(g_called, (std::vector<std::string>{"E1", "I"}));

  g_called.clear();
  winSetTextInput(1);
  winPushEvent(key("i"));
  winPushEvent(typed('i'));
  winPumpEvents();
  EXPECT_EQ(g_called, std::vector<std::string>{"I"});
}

// ---- console commands ---------------------------------------------------------

// "Set <name> <value>" on root settings: on and off, numbers, quoted texts;
// the wrong kind of value, a name not in the root and a missing quote are
// errors, and every one of these lines is taken as a "Set" command.
TEST_F(Debug, SetChangesRootSettings) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3), nullptr);
  ASSERT_NE(vekCfgAddString(VEKCFG_APP, nullptr, "DebugText", 64), nullptr);
  ASSERT_TRUE(vekCfgAddSection(VEKCFG_APP, "Video"));
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, "Video", "Sectioned"), nullptr);
  const struct {
    const char* line;
    const char* key;
    int32_t number;     // for an int key
    const char* text;   // for a text key
    const char* error;  // "" for none
  } cases[] = {
      {"Set GML_Fps on", "GML_Fps", 1, nullptr, ""},
      {"set gml_fps off", "GML_Fps", 0, nullptr, ""},
      {"Set FixedTime 40", "FixedTime", 40, nullptr, ""},
      {"SET FixedTime -3", "FixedTime", -3, nullptr, ""},
      {"Set FixedTime", "FixedTime", 0, nullptr, ""},
      {"Set GML_Fps maybe", "GML_Fps", 0, nullptr, "Variable GML_Fps: wrong arguments"},
      {"Set FixedTime 12abc", "FixedTime", 0, nullptr, "Variable FixedTime: wrong arguments"},
      {"Set DebugText \"two words\"", "DebugText", 0, "two words", ""},
      {"Set DebugText \"open", "DebugText", 0, "two words", "\" expected"},
      {"Set DebugText 5", "DebugText", 0, "two words", "Variable DebugText: wrong arguments"},
      {"Set GML_Fps \"1\"", "GML_Fps", 0, nullptr, "Variable GML_Fps: wrong arguments"},
      {"Set NoSuchKey 1", nullptr, 0, nullptr, "Variable \"NoSuchKey\" not found"},
      {"Set Sectioned 1", nullptr, 0, nullptr, "Variable \"Sectioned\" not found"},
  };
  for (const auto& c : cases) {
    framework.reports.clear();
    EXPECT_TRUE(command(c.line)) << c.line;
    if (c.error[0]) {
      ASSERT_EQ(framework.reports.errors.size(), 1u) << c.line;
      EXPECT_EQ(framework.reports.errors[0], c.error) << c.line;
    } else {
      EXPECT_TRUE(framework.reports.errors.empty()) << c.line << ": " << framework.reports.errors[0];
    }
    if (!c.key) continue;
    if (c.text) {
      char text[64] = "";
      EXPECT_TRUE(vekCfgGetString(VEKCFG_APP, nullptr, c.key, text, sizeof text));
      EXPECT_STREQ(text, c.text) << c.line;
    } else {
      int32_t value = -99;
      EXPECT_TRUE(vekCfgGetInt(VEKCFG_APP, nullptr, c.key, &value));
      EXPECT_EQ(value, c.number) << c.line;
    }
  }
  // No refused value reached the store as a missing key.
  EXPECT_EQ(gmSettingsError(), 0);
  EXPECT_FALSE(command("Settle 1"));  // another word is no "Set"
}

// "Set" alone lists the root settings in store order: int lines on the
// console, the others on the message channel; the pack password never.
TEST_F(Debug, SetAloneListsTheRootSettingsButThePassword) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3), nullptr);
  ASSERT_NE(gmpCreateAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER, GMPA_SYSTEM, gmIdleSystemProc, 0, 5), nullptr);
  vekCfgSetInt(VEKCFG_APP, nullptr, "FixedTime", 255);
  ASSERT_NE(vekCfgAddString(VEKCFG_APP, nullptr, "PackPassword", 64), nullptr);
  vekCfgSetString(VEKCFG_APP, nullptr, "PackPassword", "secret");
  ASSERT_NE(vekCfgAddString(VEKCFG_APP, nullptr, "Greeting", 64), nullptr);
  vekCfgSetString(VEKCFG_APP, nullptr, "Greeting", "hello");
  framework.reports.clear();
  EXPECT_TRUE(command("Set"));
  const std::vector<std::string>& ints = framework.reports.prints;
  EXPECT_NE(std::find(ints.begin(), ints.end(), "Set FixedTime (dword 255 (0x000000FF))"), ints.end());
  EXPECT_NE(std::find(ints.begin(), ints.end(), "Set GML_Fps (dword 0 (0x00000000))"), ints.end());
  EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), "Set Greeting (string hello)"), g_messages.end());
  for (const std::string& line : ints) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  for (const std::string& line : g_messages) EXPECT_EQ(line.find("PackPassword"), std::string::npos) << line;
  // One int line for each root int setting: the debug module's six.
  EXPECT_EQ(ints.size(), 6u);
}

// "Map": outside developer mode a warning; in it a missing name, a name that
// leaves the data folders and a load refused are errors; a good name starts
// the loader. Message 500 to '^DBG' 0 passes the same name check.
TEST_F(Debug, MapLoadsInDeveloperModeOnlyAndKeepsToTheDataFolders) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3), nullptr);
  framework.reports.clear();
  EXPECT_TRUE(command("Map beach.qv"));
  EXPECT_EQ(framework.reports.warnings, std::vector<std::string>{"Not available"});
  EXPECT_EQ(gmpFindAddress(GM_ADR_LOAD, 0), nullptr);

  developerMode();
  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"Map", "Missing map name"},
      {"Map ../outside.qv", "gmfLoadScene(../outside.qv) failed"},
      {"Map /etc/passwd", "gmfLoadScene(/etc/passwd) failed"},
  };
  for (const auto& c : refused) {
    framework.reports.clear();
    EXPECT_TRUE(command(c.line)) << c.line;
    EXPECT_TRUE(framework.reports.error(c.error)) << c.line;
    EXPECT_EQ(gmpFindAddress(GM_ADR_LOAD, 0), nullptr) << c.line;
  }
  EXPECT_EQ(gmpSendTo(GM_ADR_DEBUG, 0, GM_DBG_LOAD_MAP, "../../x.qv", nullptr), 1);
  EXPECT_EQ(gmpFindAddress(GM_ADR_LOAD, 0), nullptr);

  framework.reports.clear();
  EXPECT_TRUE(command("Map beach.qv RaceEntry"));
  ASSERT_NE(gmpFindAddress(GM_ADR_LOAD, 0), nullptr);
  EXPECT_STREQ(gmfGetLoader()->mapFile, "beach.qv");
  EXPECT_STREQ(gmfGetLoader()->entryPoint, "RaceEntry");
  gmpDestroyAddress(GM_ADR_LOAD, 0);
}

// Only a refused GMP_CREATE or GMP_INIT_APP .. GMP_TERM is reported, on the
// console, with the message's name and the address or class.
TEST_F(Debug, RefusedLifeCycleMessagesAreReportedOnTheConsole) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER, GMPA_SYSTEM, gmIdleSystemProc, 0, 5), nullptr);
  gmpADDRESS* address = gmpCreateAddress('TEST', 7, GMPA_SYSTEM, gmIdleSystemProc, 0, 5);
  ASSERT_NE(address, nullptr);
  framework.reports.clear();
  gmdReportFailedMessage(GMP_INIT_MAP, address, 0, 0);
  gmdReportFailedMessage(GMP_CREATE, nullptr, 'CLSS', 0);
  gmdReportFailedMessage(GMP_TIMER, address, 0, 0);     // not a life-cycle message
  gmdReportFailedMessage(GMP_INIT_MAP, address, 0, 1);  // taken
  EXPECT_EQ(framework.reports.prints,
            (std::vector<std::string>{"Message 107 (GMP_INIT_MAP) failed on address TEST, 7",
                                      "Message 1 (GMP_CREATE) failed on class CLSS"}));
}

// A lookup of a missing key while '^DBG' 0 lives is an error naming it and
// raises the missing-key flag.
TEST_F(Debug, AMissingKeyIsReported) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3), nullptr);
  framework.reports.clear();
  int32_t value = 0;
  EXPECT_FALSE(vekCfgGetInt(VEKCFG_APP, "Video", "NoSuchKey", &value));
  EXPECT_TRUE(framework.reports.error("Key NoSuchKey in section Video not found"));
  EXPECT_EQ(gmSettingsError(), 1);
}

// "ShowDebug" calls the shared library's optional debug window export with
// 5 (show) or 0 (hide); without the export nothing happens.
namespace {
std::vector<int32_t> g_shown;
void showWindow(int32_t show) { g_shown.push_back(show); }
void* withWindow(const char* name, int32_t bytes) {
  return std::string(name) == "_gmdShowWindow" && bytes == 4 ? reinterpret_cast<void*>(showWindow) : nullptr;
}
void* withoutExports(const char*, int32_t) { return nullptr; }
}  // namespace

TEST_F(Debug, ShowDebugAsksTheLibrarysDebugWindow) {
  g_shown.clear();
  gmSetLibraryLookup(withWindow);
  vekCfgSetInt(VEKCFG_APP, nullptr, "ShowDebug", 1);
  vekCfgSetInt(VEKCFG_APP, nullptr, "ShowDebug", 0);
  gmSetLibraryLookup(withoutExports);
  vekCfgSetInt(VEKCFG_APP, nullptr, "ShowDebug", 1);
  gmSetLibraryLookup(nullptr);
  vekCfgSetInt(VEKCFG_APP, nullptr, "ShowDebug", 0);
  EXPECT_EQ(g_shown, (std::vector<int32_t>{GMD_WINDOW_SHOW, GMD_WINDOW_HIDE}));
}

// ---- the debug camera ----------------------------------------------------------

namespace {

inp8Script* g_keyboard = nullptr;

int32_t holderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return 1;
}

// Idle or not at each frame's timer broadcast.
std::vector<int> g_idleAtFrames;
int32_t idleRecorder(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  if (message == GMP_TIMER) g_idleAtFrames.push_back(gmpIsGMPIdle());
  return 1;
}
uint32_t g_passes = 0;
void stopAfterThree(uint32_t pass) {
  g_passes = pass + 1;
  if (pass >= 2) _gmQuitFlag = 1;
}

// 'ZERO' 0 in developer mode with the input layer over a scripted keyboard,
// a car holding player 0's controls and viewport camera 0, and a map running.
class Zero : public Debug {
 protected:
  void SetUp() override {
    Debug::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(gmInputRegisterDefaults(), 1);
    inpSetSystemFactory([] {
      std::unique_ptr<inp8System> system = inp8CreateSystem(false);
      g_keyboard = system->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
      return system;
    });
    ginp = gmpCreateAddress(GM_ADR_INPUT, 0, GMPA_SYSTEM | GMPA_ENABLED, gmInputProc, 0, GM_INPUT_PRIORITY);
    ASSERT_NE(ginp, nullptr);
    ASSERT_EQ(gmpSend(ginp, GMP_INIT_APP, 0, nullptr), 1);
    car = gmpCreateAddress('CARX', 0, GMPA_ENABLED, holderProc, 0, 20);
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(gmpSetFocus(car, GM_FOCUS_CONTROL, 0));
    ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 0), nullptr);
    ASSERT_TRUE(gmCameraSetTarget(gmCameraGet(0), car, 5));
    developerMode();
    zero = gmpCreateAddress(GM_ADR_DEBUG_CAMERA, 0, GMPA_SYSTEM, _gmZeroProc, 0, 80);
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(gmpSend(zero, GMP_INIT_APP, 0, nullptr), 1);
    gmpBroadcast(GMP_INIT_MAP, 0, 0);
    ASSERT_TRUE(_gmZeroIsRunning());
  }
  void TearDown() override {
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    gmpDestroyAddress(GM_ADR_DEBUG_CAMERA, 0);
    gmpDestroyAddress(GM_ADR_INPUT, 0);
    inpSetSystemFactory({});
    g_keyboard = nullptr;
    while (gmpIsGMPIdle()) gmpClearGMPIdle();
    Debug::TearDown();
  }
  gmpADDRESS* target(int32_t camera) {
    intptr_t data = 0;
    return gmCameraGetTarget(gmCameraGet(camera), &data);
  }
  // One frame of the flight: the devices read, then camera 0 placed.
  r3dM fly(uint32_t ms) {
    _gmpSetElapsedTime(ms, 0.0001f, 0.2f);
    gmpSend(ginp, GMP_TIMER, 0, nullptr);
    gmpSend(zero, GMP_CAMERA_PLACE, gmCameraGet(0), nullptr);
    return gmCameraGet(0)->camera.matrix;
  }

  gmpADDRESS* ginp = nullptr;
  gmpADDRESS* car = nullptr;
  gmpADDRESS* zero = nullptr;
};

float distance(const r3dV& a, const r3dV& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
r3dV positionOf(const r3dM& m) { return r3dV{m.m[12], m.m[13], m.m[14]}; }
r3dV viewOf(const r3dM& m) { return r3dV{m.m[8], m.m[9], m.m[10]}; }

}  // namespace

// Outside developer mode 'ZERO' registers none of its sequences.
TEST_F(Debug, TheDebugCameraSequencesAreForDeveloperModeOnly) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_DEBUG_CAMERA, 0, GMPA_SYSTEM, _gmZeroProc, 0, 80), nullptr);
  EXPECT_EQ(gmpSendTo(GM_ADR_DEBUG_CAMERA, 0, GMP_INIT_APP, 0, nullptr), 1);
  EXPECT_EQ(_gmdKeySequenceCount(), 0);
  developerMode();
  EXPECT_EQ(gmpSendTo(GM_ADR_DEBUG_CAMERA, 0, GMP_INIT_APP, 0, nullptr), 1);
  EXPECT_EQ(_gmdKeySequenceCount(), 4);
  gmpDestroyAddress(GM_ADR_DEBUG_CAMERA, 0);
}

// "F" during play frees the camera (controls, camera 0 and the idle
// framework); the next "F" asks for one frame and nothing else; "I" gives
// everything back as it was.
TEST_F(Zero, FFreesTheCameraThenStepsAndIGivesItBack) {
  type("f");
  EXPECT_TRUE(_gmZeroIsFree());
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_CONTROL), zero);
  EXPECT_EQ(target(0), zero);
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  EXPECT_EQ(_gmZeroTakeStep(), 0);
  type("f");
  EXPECT_TRUE(_gmZeroIsFree());
  EXPECT_EQ(_gmZeroTakeStep(), 1);
  EXPECT_EQ(_gmZeroTakeStep(), 0);  // one frame per request
  type("i");
  EXPECT_FALSE(_gmZeroIsFree());
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_CONTROL), car);
  intptr_t data = 0;
  EXPECT_EQ(gmCameraGetTarget(gmCameraGet(0), &data), car);
  EXPECT_EQ(data, 5);
}

// The main loop serves the step after its pump: that pass's frame runs with
// the framework not idle, the next ones frozen again; the idle count is as
// before.
TEST_F(Zero, TheMainLoopRunsTheStepAsOneFrame) {
  ASSERT_TRUE(_gmCreateMainWindow());
  ASSERT_NE(gmpCreateAddress('IDLE', 0, GMPA_SYSTEM | GMPA_ENABLED, idleRecorder, 0, 50), nullptr);
  type("i");
  ASSERT_EQ(gmpIsGMPIdle(), 1);
  type("f");
  g_idleAtFrames.clear();
  _gmQuitFlag = 0;
  _gmSetLoopHook(stopAfterThree);
  _gmMainLoop();
  _gmSetLoopHook(nullptr);
  _gmQuitFlag = 0;
  EXPECT_EQ(g_idleAtFrames, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  type("i");
  EXPECT_EQ(gmpIsGMPIdle(), 0);
}

// "I" gives the camera back only while the framework is idle; a pause or a
// map's end stops the sequences, and a map's start or end turns the free
// camera off.
TEST_F(Zero, SequencesActOnlyWhileAMapRunsUnpaused) {
  gmPAUSE paused{1, GM_PAUSE_KEY};
  gmpBroadcast(GM_PAUSE, &paused, 0);
  type("i");
  EXPECT_FALSE(_gmZeroIsFree());
  gmPAUSE resumed{0, GM_PAUSE_KEY};
  gmpBroadcast(GM_PAUSE, &resumed, 0);
  type("i");
  EXPECT_TRUE(_gmZeroIsFree());
  gmpClearGMPIdle();  // the race's start lets every idle go
  type("i");
  EXPECT_TRUE(_gmZeroIsFree());
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_CONTROL), zero);
  gmpBroadcast(GMP_TERM_MAP, 0, 0);
  EXPECT_FALSE(_gmZeroIsFree());
  EXPECT_FALSE(_gmZeroIsRunning());
  type("i");
  EXPECT_FALSE(_gmZeroIsFree());
}

// "E1" and "E2" give camera 0 or 1 and the controls to 'ZERO', the other
// camera losing its target; idle and the free camera stay.
TEST_F(Zero, EOneAndETwoTakeACamera) {
  ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 1), nullptr);
  ASSERT_TRUE(gmCameraSetTarget(gmCameraGet(1), car, 6));
  type("E2");
  EXPECT_EQ(target(1), zero);
  EXPECT_EQ(target(0), nullptr);
  EXPECT_EQ(gmpGetFocus(GM_FOCUS_CONTROL), zero);
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  EXPECT_FALSE(_gmZeroIsFree());
  type("e1");
  EXPECT_EQ(target(0), zero);
  EXPECT_EQ(target(1), nullptr);
}

// Up flies along the camera's view at "ZeroSpeed" units a second; Shift
// doubles it; with a speed of 0 the camera stays where it is but Left still
// turns it, about the world's up axis by "ZeroAngle" degrees a second.
TEST_F(Zero, TheFreeCameraFliesAndTurns) {
  type("i");
  ASSERT_EQ(target(0), zero);
  r3dV eye{1, 2, 3}, dir{0, 0, 1}, up{0, 1, 0};
  r3dCameraSetPosDirUp(&gmCameraGet(0)->camera, &eye, &dir, &up);
  const r3dM start = gmCameraGet(0)->camera.matrix;
  g_keyboard->KeyDown(INP8_SC_UP);
  r3dM m = fly(20);  // 100 units a second for 0.02 s
  EXPECT_NEAR(distance(positionOf(m), positionOf(start)), 2.0f, 1e-4f);
  EXPECT_NEAR(positionOf(m).z, 5.0f, 1e-4f);  // along its own view
  g_keyboard->KeyDown(INP8_SC_LSHIFT);
  const r3dM before = m;
  m = fly(20);
  EXPECT_NEAR(distance(positionOf(m), positionOf(before)), 4.0f, 1e-4f);
  g_keyboard->KeyUp(INP8_SC_LSHIFT);
  g_keyboard->KeyUp(INP8_SC_UP);

  vekCfgSetInt(VEKCFG_APP, nullptr, "ZeroSpeed", 0);
  g_keyboard->KeyDown(INP8_SC_UP);
  g_keyboard->KeyDown(INP8_SC_LEFT);
  const r3dM still = m;
  m = fly(100);  // 90 degrees a second for 0.1 s
  g_keyboard->KeyUp(INP8_SC_LEFT);
  g_keyboard->KeyUp(INP8_SC_UP);
  EXPECT_NEAR(distance(positionOf(m), positionOf(still)), 0.0f, 1e-5f);
  const r3dV a = viewOf(still), b = viewOf(m);
  EXPECT_NEAR(std::acos(std::fmin(1.0f, a.x * b.x + a.y * b.y + a.z * b.z)) * 180.0f / 3.14159265f, 9.0f, 1e-2f);
  EXPECT_NEAR(b.y, 0.0f, 1e-5f);  // a turn about the up axis keeps the view level
  // No key: nothing moves.
  const r3dM rest = m;
  m = fly(20);
  EXPECT_EQ(distance(positionOf(m), positionOf(rest)), 0.0f);
}
