// Tests of the settings tree and the control layouts: the presets on a fresh
// settings store, the players' own bindings kept as 44-byte records (round
// trip, refused records), the choice of the race layouts, the in-race keys,
// and which default wins when the module defaults and the language texts
// come later or the settings file gave a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/config/gm_config_testface.h"
#include "game/settings/gm_layout.h"
#include "game/settings/gm_settings_local.h"
#include "platform/win/winbox.h"
#include "platform/win/windisplay.h"
#include "testing/framework.h"
#include "tools/strtab_writer.h"

namespace {

// Filled by missingCB with "section/key" for a lookup the store reports as missing. TearDown
// expects it empty, so a test that reads an unregistered setting fails even if its own checks
// pass.
std::vector<std::string> g_missing;

void missingCB(vekPtrInt, const char* section, const char* key) {
  g_missing.emplace_back(std::string(section ? section : "") + "/" + (key ? key : ""));
}

// An action's bindings as "kind:code+code" joined by ';' ("-" for none).
std::string describe(const INPActionMap* map, int32_t action) {
  // Empty slots are skipped, so the text shows the bindings in slot order without gaps: a keyboard
  // pair 58+31 followed by joystick code 2 reads "1:58+31;3:2".
  std::string s;
  for (int32_t slot = 0; slot < INP_ACTION_BINDINGS; ++slot) {
    const INPBinding* b = map->GetBinding(action, slot);
    if (!b) continue;
    if (!s.empty()) s += ";";
    s += std::to_string(b->kind) + ":";
    for (int32_t i = 0; i < b->keyCount; ++i) s += (i ? "+" : "") + std::to_string(b->keys[i]);
  }
  return s.empty() ? "-" : s;
}

// The car actions 1..8 of a layout, joined by '|'.
std::string describeCar(const INPActionMap* map) {
  // One string for the whole layout lets a single comparison show that a change to one action left
  // the other seven alone. The bar depends on Boost being action 1.
  std::string s;
  for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a) s += (a > 1 ? "|" : "") + describe(map, a);
  return s;
}

// Boost|Left|Right|Forw|Back|Jump|Brake|Reset of the five presets.
const char* const kPresetText[GM_LAYOUT_PRESETS] = {
    "1:58|1:84|1:85|1:86|1:87|1:73|1:63|1:35",
    "1:31|1:46|1:48|1:33|1:47|1:72|1:59|1:61",
    "3:4;3:5|3:23|3:24|3:3;3:8|3:26|3:1|3:6;1:63|3:7;1:35",
    "3:1|3:23;3:43|3:24;3:44|3:25;3:45|3:26;3:46|3:3|3:2;1:63|3:4;1:35",
    "3:7;3:8|3:23|3:24|3:25|3:26|3:1;3:4|3:3;1:63|3:5;1:35",
};

// Goes through the real encoder, so the tests build out-of-range fields without repeating the byte
// layout here.
std::vector<uint8_t> record(const gmcBINDING_RECORD& r) {
  std::vector<uint8_t> bytes(GM_BINDING_RECORD_SIZE);
  _gmcEncodeBinding(r, bytes.data());
  return bytes;
}

// An empty settings store, as a missing settings file leaves it.
void freshStore() {
  // No file is read here, so the magic is set by hand after the clear.
  _veksClear(VEKCFG_APP);
  vekCfgGetStore(VEKCFG_APP)->magic = VEKCFG_MAGIC;
}

// A settings store as the settings file leaves it: every value set here
// counts as read from the file.
void reloadStore() {
  // The image has to be taken before the clear, which empties the store it is made from. Reading
  // it back is what turns values set by a test into values of the file, and those win over
  // defaults.
  std::vector<uint8_t> image;
  ASSERT_EQ(_veksWriteMemory(VEKCFG_APP, &image), 1);
  _veksClear(VEKCFG_APP);
  ASSERT_EQ(_veksReadMemory(VEKCFG_APP, image.data(), image.size()), 1);
}

// The section has to be added before the key. The capacity of 64 leaves room for the 48-byte
// record of the refusal test, so an overlong value really reaches the reader.
void putBinary(const char* section, const char* key, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, section), 1);
  ASSERT_NE(vekCfgAddBinary(VEKCFG_APP, section, key, 64), nullptr);
  vekCfgSetBinary(VEKCFG_APP, section, key, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Also used to put a value of the wrong type where a binding record is expected.
void putInt(const char* section, const char* key, int32_t value) {
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, section), 1);
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, section, key), nullptr);
  vekCfgSetInt(VEKCFG_APP, section, key, value);
}

void putText(const char* section, const char* key, const char* text) {
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, section), 1);
  ASSERT_NE(vekCfgAddString(VEKCFG_APP, section, key, 128), nullptr);
  vekCfgSetString(VEKCFG_APP, section, key, text);
}

// The odd start value keeps a failed lookup from passing as an expected 0 or -1.
int32_t getInt(const char* section, const char* key) {
  int32_t v = -12345;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &v), 1) << key;
  return v;
}

std::string getText(const char* section, const char* key) {
  char buffer[256] = "";
  EXPECT_EQ(vekCfgGetString(VEKCFG_APP, section, key, buffer, sizeof buffer), 1) << key;
  return buffer;
}

// Each test starts with a running framework, the default options and an empty list of missing
// keys. Its settings tree is not registered yet: a test calls gmcSetDefaultSettings or startUp
// itself, after it has put its stored values in place.
class GameSettings : public ::testing::Test {
 protected:
  vekSTRTABLE* table_ = nullptr;
  drovak::testing::Framework framework;
  // A reference into the framework's report list, so clearing it in a test restarts the count for
  // the next case.
  std::vector<std::string>& warnings = framework.reports.warnings;

  // Headless mode is set before the framework starts. The missing-key callback follows the start,
  // so g_missing collects what the test itself looks up.
  void SetUp() override {
    winSetHeadless(1);
    ASSERT_TRUE(framework.start({.title = "Drovak", .reports = drovak::testing::Channels::kVekWarnings}))
        << framework.failure();
    g_missing.clear();
    vekCfgSetMissingCB(missingCB);
    _gmcResetOptions();
  }

  // The order matters: saving the bindings writes to the settings store and so comes before the
  // framework stops, and the current table pointer is reset before the table is freed.
  void TearDown() override {
    gmcSaveBindings();  // frees the layouts
    EXPECT_EQ(gmcGetLayout(0), nullptr);
    EXPECT_EQ(g_missing, std::vector<std::string>{});
    vekCurTable = nullptr;
    vekFreeTable(table_);
    // Takes back the display list of the colour depth test, whose array lives only inside its
    // loop.
    winSetDisplays(nullptr, -1);
    vekCfgSetMissingCB(nullptr);
    _gmcResetOptions();
    framework.stop();
  }

  // Must run before startUp, because gmcSetDefaultChat takes its texts from the current table.
  // Text 410 is expected back as the session name, 20090 and 20091 as the first two chat messages.
  void useLanguage() {
    const std::vector<uint8_t> bytes = StrTabWriter::build(
        0x20000, "English", 7, 11, {{410, 0, "Sunny Race"}, {20090, 0, "Good luck!"}, {20091, 0, "Well done!"}});
    table_ = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_NE(table_, nullptr);
    vekCurTable = table_;
  }

  // Game events 2 and 6 with the module defaults between them.
  static void startUp() {
    // The later calls replace defaults of the earlier ones, so this order decides which default is
    // left at the end.
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    ASSERT_EQ(gmcRegisterModuleDefaults(), 1);
    gmcSetDefaultChat();
  }
};

// ---- presets and the players' own bindings --------------------------------------

TEST_F(GameSettings, FreshStoreGivesTheKeyboardPresetsToBothPlayersAndFillsEveryPreset) {
  ASSERT_EQ(gmcSetDefaultSettings(), 1);
  for (int32_t p = 0; p < GM_LAYOUT_PRESETS; ++p) EXPECT_EQ(describeCar(gmcGetLayout(p)), kPresetText[p]) << p;
  // Player 1: arrows, Shift, Space, B, R; player 2: W A S D, Tab, left Alt, Z, C.
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_OWN1)), kPresetText[0]);
  // The race layouts follow the layout settings, whose defaults 0 and 1 pick the first two
  // presets; this is why they equal the players' own layouts here.
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_RACE1)), kPresetText[0]);
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_OWN2)), kPresetText[1]);
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_RACE2)), kPresetText[1]);
  EXPECT_EQ(getInt("Input", "Player1Layout"), 0);
  EXPECT_EQ(getInt("Input", "Player2Layout"), 1);
  EXPECT_EQ(getInt("Input", "Joy2DZone"), 50);
  // The count is one past the last layout number and has to be refused.
  EXPECT_EQ(gmcGetLayout(GM_LAYOUT_COUNT), nullptr);
  EXPECT_TRUE(warnings.empty());
}

// Boost gets four bindings, but a record has room for two: 58+31 and joystick 2 come back,
// joystick 9 and 11 are dropped.
TEST_F(GameSettings, OwnBindingsComeBackAfterARestartWithTheirFirstTwoBindings) {
  ASSERT_EQ(gmcSetDefaultSettings(), 1);
  INPActionMap* own = gmcGetLayout(GM_LAYOUT_OWN1);
  own->ClearAction(GM_ACTION_BOOST);
  INPBinding b;
  const int32_t shiftTab[] = {58, 31};
  b.SetDeviceKind(INP_KIND_KEYBOARD);
  b.SetKeys(2, shiftTab);
  ASSERT_TRUE(own->AddBinding(GM_ACTION_BOOST, b));
  for (int32_t code : {2, 9, 11}) {
    b.SetDeviceKind(INP_KIND_JOYSTICK);
    b.SetKey(code);
    ASSERT_TRUE(own->AddBinding(GM_ACTION_BOOST, b));
  }
  // This frees the layouts, so own must not be used from here on.
  gmcSaveBindings();
  EXPECT_EQ(gmcGetLayout(GM_LAYOUT_OWN1), nullptr);

  // One byte more than a record, so that a stored value longer than 44 bytes would show up in the
  // size.
  uint8_t bytes[GM_BINDING_RECORD_SIZE + 1] = {};
  int32_t size = sizeof bytes;
  ASSERT_EQ(vekCfgGetBinary(VEKCFG_APP, "Player1", "Boost", bytes, &size), 1);
  ASSERT_EQ(size, GM_BINDING_RECORD_SIZE);
  gmcBINDING_RECORD stored;
  _gmcDecodeBinding(bytes, &stored);
  EXPECT_EQ(stored.marker, 1);
  EXPECT_EQ(stored.bindings[1].kind, INP_KIND_JOYSTICK);
  EXPECT_EQ(stored.bindings[1].codes[1], 0);  // unused codes are 0

  reloadStore();
  ASSERT_EQ(gmcSetDefaultSettings(), 1);
  EXPECT_EQ(describe(gmcGetLayout(GM_LAYOUT_OWN1), GM_ACTION_BOOST), "1:58+31;3:2");
  // The largest key count is found again from the loaded bindings: 58+31 needs two keys at once.
  EXPECT_EQ(gmcGetLayout(GM_LAYOUT_OWN1)->GetMaxKeyCount(), 2);
  // Every other action was stored as it was and comes back the same.
  std::string rest = describeCar(gmcGetLayout(GM_LAYOUT_OWN1));
  // Both sides are cut at the first bar. "1:58" has four characters, so substr(4) drops the
  // preset's Boost; the loaded Boost is longer and needs the search.
  EXPECT_EQ(rest.substr(rest.find('|')), std::string(kPresetText[0]).substr(4));
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_OWN2)), kPresetText[1]);
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_RACE1)), kPresetText[0]);  // the race layout starts as the preset
  EXPECT_TRUE(warnings.empty());
}

// Kind 0 means no binding, whatever count and code stand beside it. The record is valid, so it
// empties Jump instead of leaving the preset's 72, while Brake has no record and keeps 59.
TEST_F(GameSettings, AStoredRecordWithBothKindsZeroLeavesTheActionWithoutBinding) {
  putBinary("Player2", "Jump", record({1, {{0, 1, {73}}, {0, 0, {}}}}));
  reloadStore();
  ASSERT_EQ(gmcSetDefaultSettings(), 1);
  EXPECT_EQ(describe(gmcGetLayout(GM_LAYOUT_OWN2), GM_ACTION_JUMP), "-");
  EXPECT_EQ(describe(gmcGetLayout(GM_LAYOUT_OWN2), GM_ACTION_BRAKE), "1:59");
  EXPECT_TRUE(warnings.empty());
}

// A case is a raw value for Player1/Forw and the number of warnings that reading it should give.
struct BadRecordCase {
  const char* name;
  std::vector<uint8_t> bytes;
  size_t warnings;
};

// Shortening cuts the record's tail, lengthening adds zero bytes; the fields in front stay valid,
// so the size alone is the reason for refusal.
std::vector<uint8_t> resized(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST_F(GameSettings, RefusedRecordsKeepThePresetWithOneWarningNamingTheKey) {
  const gmcBINDING_RECORD good = {1, {{1, 1, {30}}, {3, 2, {1, 2}}}};
  // Marker 0 says that nothing is stored and so gives no warning. The other cases spoil one thing
  // each. A bad second binding refuses the whole record: with "code 256" the valid first code 30
  // must not replace the preset's 86 either.
  const BadRecordCase cases[] = {
      {"short", resized(record(good), 40), 1},
      {"long", resized(record(good), 48), 1},
      {"marker 0", record({0, {{1, 1, {30}}, {0, 0, {}}}}), 0},
      {"kind 4", record({1, {{4, 1, {30}}, {0, 0, {}}}}), 1},
      {"second kind -1", record({1, {{1, 1, {30}}, {-1, 1, {30}}}}), 1},
      {"count 0", record({1, {{1, 0, {30}}, {0, 0, {}}}}), 1},
      {"count 4", record({1, {{1, 4, {30, 31, 32}}, {0, 0, {}}}}), 1},
      {"code 256", record({1, {{1, 1, {30}}, {3, 2, {1, 256}}}}), 1},
      {"code -1", record({1, {{1, 1, {-1}}, {0, 0, {}}}}), 1},
  };
  // The store is made anew and the warnings are cleared in each round, so neither a value nor a
  // warning of the previous case can count for this one.
  for (const BadRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    freshStore();
    putBinary("Player1", "Forw", c.bytes);
    reloadStore();
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_OWN1)), kPresetText[0]);
    ASSERT_EQ(warnings.size(), c.warnings);
    // warnings[0] exists only where a warning is expected.
    if (c.warnings) {
      EXPECT_NE(warnings[0].find("Player1/Forw"), std::string::npos) << warnings[0];
    }
  }
  // The good record itself is taken, and an int in its place is refused
  // without counting as a missing key.
  freshStore();
  putBinary("Player1", "Forw", record(good));
  // An int under a binding's name is present but of the wrong type. It should give the one warning
  // for Back, and TearDown checks that it was not reported as missing.
  putInt("Player1", "Back", 3);
  reloadStore();
  warnings.clear();
  ASSERT_EQ(gmcSetDefaultSettings(), 1);
  EXPECT_EQ(describe(gmcGetLayout(GM_LAYOUT_OWN1), GM_ACTION_FORW), "1:30;3:1+2");
  EXPECT_EQ(describe(gmcGetLayout(GM_LAYOUT_OWN1), GM_ACTION_BACK), "1:87");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Player1/Back"), std::string::npos);
}

// ---- race layouts and the in-race keys ----------------------------------------------

struct RaceLayoutCase {
  // Written to Player1Layout. 0 to 4 choose a preset; 7 and -1 are outside that range and choose
  // the player's own layout.
  int32_t layout;
  int32_t kbdJoy;
  const char* joyName;
  const char* cars;  // the expected race layout of player 1
  int32_t mode;      // of actions 1..8
};

TEST_F(GameSettings, RaceLayoutIsTheChosenPresetOrTheOwnLayoutInTheModeOfTheDevice) {
  // Left on 30 makes the own layout differ from the five presets, so a race layout copied from the
  // wrong source is noticed.
  putBinary("Player1", "Left", record({1, {{1, 1, {30}}, {0, 0, {}}}}));
  reloadStore();
  ASSERT_EQ(gmcSetDefaultSettings(), 1);
  const std::string own = describeCar(gmcGetLayout(GM_LAYOUT_OWN1));
  ASSERT_EQ(own, "1:58|1:30|1:85|1:86|1:87|1:73|1:63|1:35");
  // Digital mode needs both KbdJoy1 at 2 and a joystick name. The rows vary these apart from the
  // layout number, so preset 3 with a named pad but KbdJoy1 at 1 stays in level mode.
  const RaceLayoutCase cases[] = {
      {7, 1, "", own.c_str(), INP_MODE_LEVEL},
      {-1, 2, "Pad", own.c_str(), INP_MODE_DIGITAL},
      {4, 2, "Pad", kPresetText[4], INP_MODE_DIGITAL},
      {2, 2, "", kPresetText[2], INP_MODE_LEVEL},  // no joystick name: no digital mode
      {3, 1, "Pad", kPresetText[3], INP_MODE_LEVEL},
      {0, 0, "Pad", kPresetText[0], INP_MODE_LEVEL},
  };
  for (const RaceLayoutCase& c : cases) {
    SCOPED_TRACE(c.layout);
    vekCfgSetInt(VEKCFG_APP, "Input", "Player1Layout", c.layout);
    vekCfgSetInt(VEKCFG_APP, "Input", "KbdJoy1", c.kbdJoy);
    vekCfgSetString(VEKCFG_APP, "Input", "Joy1Name", c.joyName);
    // Changing the settings does not touch the race layouts; this call rebuilds them from the
    // settings.
    gmcApplyInput(2);
    const INPActionMap* race = gmcGetLayout(GM_LAYOUT_RACE1);
    EXPECT_EQ(describeCar(race), c.cars);
    for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a) EXPECT_EQ(race->GetAction(a)->mode, c.mode);
    EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_RACE2)), kPresetText[1]);
  }
  // The menu mode leaves the race layouts alone.
  vekCfgSetInt(VEKCFG_APP, "Input", "Player1Layout", 1);
  // The last case left preset 0 in the race layout. The setting now says 1, so preset 0 still
  // being there proves that this mode rebuilt nothing.
  gmcApplyInput(1);
  EXPECT_EQ(describeCar(gmcGetLayout(GM_LAYOUT_RACE1)), kPresetText[0]);
}

TEST_F(GameSettings, InRaceKeysReactOnPressAndF8OnlyInDeveloperMode) {
  const struct {
    const char* line;
    const char* action11;
  } cases[] = {{"", "-"}, {"-dev", "1:9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The options are parsed before the settings are registered, because the binding of action 11
    // is chosen while the layouts are built.
    VEKCommandLine cl;
    cl.Parse(c.line);
    ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    const INPActionMap* keys = gmcGetLayout(GM_LAYOUT_KEYS);
    std::string bound;
    // Goes one action past both ends of the bound range, so the "-" of 0 and 13 shows that nothing
    // else is bound there.
    for (int32_t a = 0; a <= 13; ++a) bound += describe(keys, a) + " ";
    EXPECT_EQ(bound, std::string("- 1:1 1:16 1:73 1:18 1:19 1:20 1:21 1:22 1:23 1:24 ") + c.action11 + " 1:8 - ");
    // The mode holds for actions without a binding too, such as 0 and 99.
    for (int32_t a : {0, 1, 11, 99}) EXPECT_EQ(keys->GetAction(a)->mode, INP_MODE_PRESS) << a;
  }
}

// ---- which default wins ----------------------------------------------------------------

TEST_F(GameSettings, LaterDefaultsReplaceEarlierOnesButNeverAValueOfTheFile) {
  useLanguage();
  startUp();
  EXPECT_EQ(getInt("Sound", "SoundQuality"), 2);
  EXPECT_EQ(getText("Network", "sessionName"), "Sunny Race");
  EXPECT_EQ(getText("ChatMessages", "Message1"), "Good luck!");
  EXPECT_EQ(getText("ChatMessages", "Message2"), "Well done!");
  EXPECT_EQ(getText("ChatMessages", "Message7"), "");
  EXPECT_EQ(getInt("Multiplayer", "maxLag"), 100);
  // A null section addresses the keys that stand outside any section.
  EXPECT_EQ(getInt(nullptr, "StartBOOST"), -1);
  EXPECT_EQ(getText(nullptr, "DataLocation"), "Data");

  // The layouts are saved into the old store, which is then cleared, so the second start finds
  // just the four values put below.
  gmcSaveBindings();
  freshStore();
  putInt("Sound", "SoundQuality", 0);
  putText("Network", "sessionName", "Bob's race");
  putText("ChatMessages", "Message1", "Hello");
  putInt("Multiplayer", "maxLag", 250);
  reloadStore();
  startUp();
  EXPECT_EQ(getInt("Sound", "SoundQuality"), 0);
  EXPECT_EQ(getText("Network", "sessionName"), "Bob's race");
  EXPECT_EQ(getText("ChatMessages", "Message1"), "Hello");
  // The file gave Message1 but not Message2, so the choice between file and default is made for
  // each key, not for the whole section.
  EXPECT_EQ(getText("ChatMessages", "Message2"), "Well done!");
  EXPECT_EQ(getInt("Multiplayer", "maxLag"), 250);
}

TEST_F(GameSettings, BitsPerPixelDefaultIsTheDesktopDepthElse32) {
  const struct {
    int32_t depth;
    int32_t bpp;
  } cases[] = {{16, 16}, {24, 24}, {0, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    // The 8 of the first display must not appear in a result: if it did, the depth would come from
    // the first display instead of the primary one. A depth of 0 counts as unknown and gives 32.
    winDISPLAY displays[2] = {};
    displays[0].depth = 8;  // not the primary monitor
    displays[1].primary = 1;
    displays[1].depth = c.depth;
    winSetDisplays(displays, 2);
    // Without a fresh store the BPP registered by the previous case could be found again.
    freshStore();
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    EXPECT_EQ(getInt("VideoRace", "BPP"), c.bpp);
  }
}

// ---- action maps ------------------------------------------------------------------------

TEST_F(GameSettings, ActionMapKeepsFourBindingsAnActionAndTracksTheLargestKeyCount) {
  INPActionMap map;
  EXPECT_EQ(map.GetActionCount(), INP_MAP_ACTIONS);
  INPBinding b;
  b.SetDeviceKind(INP_KIND_KEYBOARD);
  const int32_t three[] = {70, 72, 79};
  b.SetKeys(3, three);
  // 99 is the last valid action, as 100 is refused further down.
  EXPECT_TRUE(map.AddBinding(99, b));
  b.SetKey(31);
  // Equal bindings are not merged; each takes a slot of its own, and the fifth finds none free.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(map.AddBinding(5, b));
  EXPECT_FALSE(map.AddBinding(5, b));  // four slots used: nothing changes
  EXPECT_FALSE(map.AddBinding(INP_MAP_ACTIONS, b));
  EXPECT_FALSE(map.AddBinding(-1, b));
  // A binding without device kind and keys is refused even though action 6 has free slots.
  EXPECT_FALSE(map.AddBinding(6, INPBinding{}));
  EXPECT_EQ(describe(&map, 5), "1:31;1:31;1:31;1:31");
  EXPECT_EQ(map.GetBinding(5, 4), nullptr);
  EXPECT_EQ(map.GetMaxKeyCount(), 3);

  INPActionMap copy;
  copy.Copy(map);
  // Removing the three-key binding lowers the count to 1, so it is worked out from the bindings
  // left and is not a mere high-water mark. The copy keeps both its binding and its 3.
  map.ClearAction(99);
  EXPECT_EQ(map.GetMaxKeyCount(), 1);
  EXPECT_EQ(describe(&copy, 99), "1:70+72+79");
  EXPECT_EQ(copy.GetMaxKeyCount(), 3);
  EXPECT_FALSE(map.SetActionMode(100, INP_MODE_PRESS));
  EXPECT_EQ(map.GetAction(100), nullptr);
}

}  // namespace
