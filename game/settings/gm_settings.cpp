// The game's part of the user's settings store (store 0) with its defaults,
// the ten control layouts and the players' own bindings, which the settings
// file keeps as 44-byte records from one run to the next. Game event 2
// registers before the module defaults and game event 6 after them; a later
// default of a key replaces an earlier one while the file gave no value.
// Stored records are checked before use: a bad one leaves the preset.
// Depends on the settings store, the string table, the platform's displays
// (the desktop's depth) and the action maps.
#include "game/settings/gm_layout.h"
#include "game/settings/gm_settings_local.h"

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "platform/win/windisplay.h"

#include <iterator>
#include <new>

// ---- types -----------------------------------------------------------------

namespace {

// One binding of a preset: a device kind (none: no binding) and one code.
struct PresetKey {
  // Rows of kPresets with one key leave the second entry zeroed, so its kind is INP_KIND_NONE and
  // fillPreset passes over it.
  int32_t kind;
  int32_t code;
};
constexpr int32_t PRESET_BINDINGS = 2;

// One keyboard key of the GM_LAYOUT_KEYS map, which fillRaceKeys builds.
struct RaceKey {
  int32_t action;
  int32_t code;
  bool devOnly;
};

// What decides a player's race layout, and the player's own layout.
struct PlayerInput {
  // These three are keys of section Input, read again by chooseRaceLayout every time a race layout
  // is made.
  const char* kbdJoy;
  const char* layout;
  const char* joyName;
  int32_t startPreset;  // what the race layout holds before the first race
  // Index in g_layouts of a working copy: chooseRaceLayout overwrites it, so edits meant to last
  // belong in ownLayout.
  int32_t raceLayout;
  // Index of the one layout per player that is read from the store and written back to it.
  int32_t ownLayout;
  const char* section;  // of the stored bindings
};

// ---- state -----------------------------------------------------------------

// Control codes of the keyboard and the joystick (a joystick button's code is its number).
constexpr int32_t KEY_ESCAPE = 1, KEY_F7 = 8, KEY_F8 = 9, KEY_PAUSE = 16, KEY_1 = 18, KEY_TAB = 31, KEY_W = 33,
                  KEY_R = 35, KEY_A = 46, KEY_S = 47, KEY_D = 48, KEY_LSHIFT = 58, KEY_Z = 59, KEY_C = 61,
                  KEY_B = 63, KEY_LALT = 72, KEY_SPACE = 73, KEY_LEFT = 84, KEY_RIGHT = 85, KEY_UP = 86,
                  KEY_DOWN = 87;
// Each axis direction has a code of its own: a binding drops out when a control value is below
// INP_ZERO, so left and right are two bindings and not one signed value.
constexpr int32_t JOY_X_NEG = 23, JOY_X_POS = 24, JOY_Y_NEG = 25, JOY_Y_POS = 26, HAT0_LEFT = 43, HAT0_RIGHT = 44,
                  HAT0_UP = 45, HAT0_DOWN = 46;

constexpr PresetKey kb(int32_t code) { return {INP_KIND_KEYBOARD, code}; }
constexpr PresetKey joy(int32_t code) { return {INP_KIND_JOYSTICK, code}; }

// Actions 1 Boost .. 8 Reset of presets 0..4, bindings in the order added.
const PresetKey kPresets[GM_LAYOUT_PRESETS][GM_CAR_ACTIONS][PRESET_BINDINGS] = {
    {{kb(KEY_LSHIFT)},
     {kb(KEY_LEFT)},
     {kb(KEY_RIGHT)},
     {kb(KEY_UP)},
     {kb(KEY_DOWN)},
     {kb(KEY_SPACE)},
     {kb(KEY_B)},
     {kb(KEY_R)}},
    {{kb(KEY_TAB)}, {kb(KEY_A)}, {kb(KEY_D)}, {kb(KEY_W)}, {kb(KEY_S)}, {kb(KEY_LALT)}, {kb(KEY_Z)}, {kb(KEY_C)}},
    {{joy(4), joy(5)},
     {joy(JOY_X_NEG)},
     {joy(JOY_X_POS)},
     {joy(3), joy(8)},
     {joy(JOY_Y_POS)},
     {joy(1)},
     {joy(6), kb(KEY_B)},
     {joy(7), kb(KEY_R)}},
    {{joy(1)},
     {joy(JOY_X_NEG), joy(HAT0_LEFT)},
     {joy(JOY_X_POS), joy(HAT0_RIGHT)},
     {joy(JOY_Y_NEG), joy(HAT0_UP)},
     {joy(JOY_Y_POS), joy(HAT0_DOWN)},
     {joy(3)},
     {joy(2), kb(KEY_B)},
     {joy(4), kb(KEY_R)}},
    {{joy(7), joy(8)},
     {joy(JOY_X_NEG)},
     {joy(JOY_X_POS)},
     {joy(JOY_Y_NEG)},
     {joy(JOY_Y_POS)},
     {joy(1), joy(4)},
     {joy(3), kb(KEY_B)},
     {joy(5), kb(KEY_R)}},
};

// Action 4 to 10 are the quick chat texts Message1 to Message7.
const RaceKey kRaceKeys[] = {
    {1, KEY_ESCAPE, false}, {2, KEY_PAUSE, false},  {3, KEY_SPACE, false}, {4, KEY_1, false},
    {5, KEY_1 + 1, false},  {6, KEY_1 + 2, false},  {7, KEY_1 + 3, false}, {8, KEY_1 + 4, false},
    {9, KEY_1 + 5, false},  {10, KEY_1 + 6, false}, {11, KEY_F8, true},    {12, KEY_F7, false},
};

// The keys of the stored bindings, by action.
const char* const kActionNames[GM_CAR_ACTIONS + 1] = {nullptr, "Boost", "Left",  "Right", "Forw",
                                                      "Back",  "Jump",  "Brake", "Reset"};

// The start presets 0 and 1 are the two keyboard presets and share no key code, so both players
// can drive on one keyboard.
const PlayerInput kPlayers[] = {
    {"KbdJoy1", "Player1Layout", "Joy1Name", 0, GM_LAYOUT_RACE1, GM_LAYOUT_OWN1, "Player1"},
    {"KbdJoy2", "Player2Layout", "Joy2Name", 1, GM_LAYOUT_RACE2, GM_LAYOUT_OWN2, "Player2"},
};

// Sizes the name settings at registration and the buffer chooseRaceLayout reads a joystick name
// into; the two have to stay in step.
constexpr uint16_t NAME_MAX = 256;
// The input modes of gmcApplyInput.
constexpr int32_t INPUT_MENUS = GM_INPUT_MENUS;
constexpr int32_t INPUT_RACE = GM_INPUT_RACE;

// The layout defaults 0 and 1 repeat the startPreset numbers of kPlayers; change them together.
const gmcDEFAULT kInput[] = {
    {"Input", "KbdJoy1", 1},       {"Input", "Player1Layout", 0},      {"Input", "Joy1Name", 0, NAME_MAX},
    {"Input", "Joy1Sens", 50},     {"Input", "Joy1DZone", 50},         {"Input", "KbdJoy2", 1},
    {"Input", "Player2Layout", 1}, {"Input", "Joy2Name", 0, NAME_MAX}, {"Input", "Joy2Sens", 50},
    {"Input", "Joy2DZone", 50},
};

// Owned here. Outside gmcSetDefaultInput either all entries are set or all are null, which is why
// gmcApplyInput tests only the first. The presets take indices 0 to GM_LAYOUT_PRESETS - 1, so a
// layout setting can serve as an index directly.
INPActionMap* g_layouts[GM_LAYOUT_COUNT] = {};

// ---- internal functions ----------------------------------------------------

void freeLayouts() {
  // Taken by reference so that the array entry itself becomes null. A second call, or one on a
  // half-filled array, then does no harm.
  for (INPActionMap*& layout : g_layouts) {
    delete layout;
    layout = nullptr;
  }
}

void fillPreset(INPActionMap* layout, const PresetKey (&actions)[GM_CAR_ACTIONS][PRESET_BINDINGS]) {
  for (int32_t a = 0; a < GM_CAR_ACTIONS; ++a)
    for (const PresetKey& key : actions[a]) {
      if (key.kind == INP_KIND_NONE) continue;
      INPBinding b;
      b.SetDeviceKind(key.kind);
      b.SetKey(key.code);
      // Row 0 is Boost, so the row number is shifted by the first action: row 5 of preset 0 holds
      // KEY_SPACE and lands on action 6, Jump. AddBinding takes the first empty slot, which keeps
      // the table's order; two bindings an action fit its four slots.
      layout->AddBinding(GM_ACTION_BOOST + a, b);
    }
}

// Expects an empty map, since AddBinding adds to what is there and does not replace it.
void fillRaceKeys(INPActionMap* layout) {
  // In press mode a key counts only in the frame it went down, so holding Pause or a chat key does
  // not fire its action again every frame.
  layout->SetAllModes(INP_MODE_PRESS);
  for (const RaceKey& key : kRaceKeys) {
    // Decided once, when the map is filled: a later change of the developer mode does not add or
    // remove the key until the layouts are built again.
    if (key.devOnly && !gmcIsDevMode()) continue;
    INPBinding b;
    b.SetDeviceKind(INP_KIND_KEYBOARD);
    b.SetKey(key.code);
    layout->AddBinding(key.action, b);
  }
}

// The primary monitor's desktop depth, else 32.
int32_t desktopDepth() {
  winDISPLAY display;
  for (int32_t i = 0, n = winGetDisplayCount(); i < n; ++i)
    if (winGetDisplay(i, &display) && display.primary && display.depth > 0) return display.depth;
  return 32;
}

// Reads the lowest byte first whatever the machine's byte order or the pointer's alignment: 2C 01
// 00 00 gives 300. Each byte is widened to unsigned before its shift, as a top byte of 0x80 or
// more would not fit a signed int.
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The inverse of get32: 300 becomes 2C 01 00 00. Negative numbers survive the round trip as their
// unsigned bit pattern.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Kind 1..3, count 1..3 and codes below 256 for every binding whose kind is not 0.
bool validRecord(const gmcBINDING_RECORD& record) {
  for (const auto& b : record.bindings) {
    // Count and codes of an unused entry are not looked at, here or in _gmcReadBinding, so they
    // may hold anything.
    if (b.kind == INP_KIND_NONE) continue;
    if (b.kind < INP_KIND_KEYBOARD || b.kind > INP_KIND_JOYSTICK) return false;
    // Has to come before the loop below, which trusts the count not to run past the three codes.
    if (b.count < 1 || b.count > INP_BINDING_KEYS) return false;
    for (int32_t i = 0; i < b.count; ++i)
      if (b.codes[i] < 0 || b.codes[i] >= INP_CONTROL_CODES) return false;
  }
  return true;
}

// Returns nothing, so that a void caller can report and leave in one return statement.
void ignoredBinding(const char* section, const char* name, const char* why) {
  vekWarning("Stored binding %s/%s ignored: %s", section, name, why);
}

// The value of section/name as a binary of at most one record; null when it
// cannot be registered or (reported) holds another type.
vekCFGVALUE* bindingValue(const char* section, const char* name) {
  if (!vekCfgAddSection(VEKCFG_APP, section)) return nullptr;
  vekCFGVALUE* v = vekCfgAddBinary(VEKCFG_APP, section, name, GM_BINDING_RECORD_SIZE);
  if (v && v->type != VEKCFG_BINARY) {
    ignoredBinding(section, name, "not a binary value");
    return nullptr;
  }
  return v;
}

// Rebuilds a player's race layout from the current settings: the bindings come from a preset or
// the player's own layout, the action modes from the kbdJoy setting.
void chooseRaceLayout(const PlayerInput& player) {
  int32_t kbdJoy = 0, chosen = 0;
  vekCfgGetInt(VEKCFG_APP, "Input", player.kbdJoy, &kbdJoy);
  vekCfgGetInt(VEKCFG_APP, "Input", player.layout, &chosen);
  if (kbdJoy) {
    char name[NAME_MAX] = "";
    vekCfgGetString(VEKCFG_APP, "Input", player.joyName, name, sizeof name);
    // Without a joystick name the setting is treated as 0, so even a stored 2 ends in level mode.
    if (!name[0]) kbdJoy = 0;
  }
  INPActionMap* race = g_layouts[player.raceLayout];
  // The number comes from the settings file and is used as an index, so the range is checked;
  // whatever is no preset, such as -1, selects the player's own layout.
  const bool preset = chosen >= 0 && chosen < GM_LAYOUT_PRESETS;
  // The copy brings the source's modes along, so the modes are set after it. Working on a copy
  // also keeps the presets and the own layout in level mode.
  race->Copy(*g_layouts[preset ? chosen : player.ownLayout]);
  // With a stick's control value at 0.4 the action's value is 0.4 in level mode and 1.0 in digital
  // mode.
  for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a)
    race->SetActionMode(a, kbdJoy == 2 ? INP_MODE_DIGITAL : INP_MODE_LEVEL);
}

// Looks the key up without creating it, so it has an effect only after gmcSetDefaultSettings has
// registered the key.
void setDefaultText(const char* section, const char* key, const char* text) {
  vekCFGSECTION* s = vekCfgFindSection(VEKCFG_APP, section);
  vekCFGVALUE* v = s ? vekCfgFindValue(s, key, 0) : nullptr;
  if (v) vekCfgSetDefault(v, text);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmcEncodeBinding(const gmcBINDING_RECORD& record, uint8_t out[GM_BINDING_RECORD_SIZE]) {
  // Layout of the 44 bytes: the marker at 0, then two bindings of 20 bytes at 4 and 24, each with
  // kind, count and three codes. The first code of the second binding thus lies at 24 + 8 = 32.
  // Stored files depend on these offsets, and _gmcDecodeBinding must match them.
  put32(out, static_cast<uint32_t>(record.marker));
  uint8_t* p = out + 4;
  for (const auto& b : record.bindings) {
    put32(p, static_cast<uint32_t>(b.kind));
    put32(p + 4, static_cast<uint32_t>(b.count));
    for (int i = 0; i < 3; ++i) put32(p + 8 + 4 * i, static_cast<uint32_t>(b.codes[i]));
    p += 20;
  }
}

// Takes the numbers as they are; the caller has to run validRecord before using counts or codes.
void _gmcDecodeBinding(const uint8_t in[GM_BINDING_RECORD_SIZE], gmcBINDING_RECORD* record) {
  record->marker = static_cast<int32_t>(get32(in));
  const uint8_t* p = in + 4;
  for (auto& b : record->bindings) {
    b.kind = static_cast<int32_t>(get32(p));
    b.count = static_cast<int32_t>(get32(p + 4));
    for (int i = 0; i < 3; ++i) b.codes[i] = static_cast<int32_t>(get32(p + 8 + 4 * i));
    p += 20;
  }
}

// Replaces the bindings of one action by the stored ones. The layout is first touched after every
// check has passed, so each early return leaves the action's earlier bindings in place.
void _gmcReadBinding(const char* section, const char* name, INPActionMap* layout, int32_t action) {
  if (!layout || !bindingValue(section, name)) return;
  // One byte more than a record, so that a longer value shows.
  uint8_t bytes[GM_BINDING_RECORD_SIZE + 1] = {};
  // Goes in as the room in the buffer and comes back as the value's length.
  int32_t size = sizeof bytes;
  // An empty value is the normal state before anything was saved, so it gives no warning.
  if (!vekCfgGetBinary(VEKCFG_APP, section, name, bytes, &size) || size == 0) return;
  if (size != GM_BINDING_RECORD_SIZE) return ignoredBinding(section, name, "wrong size");
  gmcBINDING_RECORD record;
  _gmcDecodeBinding(bytes, &record);
  // _gmcWriteBinding always writes marker 1; 0 means no saved binding, and the preset stays
  // without a warning.
  if (record.marker == 0) return;
  if (!validRecord(record)) return ignoredBinding(section, name, "device kind, code count or code out of range");
  // Needed because AddBinding only fills empty slots. A valid record with both kinds 0 therefore
  // leaves the action without any binding, as it was when saved.
  layout->ClearAction(action);
  for (const auto& stored : record.bindings) {
    if (stored.kind == INP_KIND_NONE) continue;
    INPBinding b;
    b.SetDeviceKind(stored.kind);
    b.SetKeys(stored.count, stored.codes);
    layout->AddBinding(action, b);
  }
}

void _gmcWriteBinding(const char* section, const char* name, const INPActionMap* layout, int32_t action) {
  if (!layout || !bindingValue(section, name)) return;
  gmcBINDING_RECORD record{};
  // Set even when the action has no binding, so that the next run clears the action instead of
  // falling back to the preset.
  record.marker = 1;
  // Only as many slots as a record holds are stored. An empty slot gives null and leaves its entry
  // zeroed, which reads back as unused.
  for (int32_t slot = 0; slot < GM_BINDING_RECORD_BINDINGS; ++slot) {
    const INPBinding* b = layout->GetBinding(action, slot);
    if (!b) continue;
    // Only the kind is kept, not a particular device: a pointer means nothing in the next run, and
    // a binding read back matches every device of its kind.
    record.bindings[slot].kind = b->kind;
    record.bindings[slot].count = b->keyCount;
    // AddBinding has cut the count to INP_BINDING_KEYS, so the codes fit the record's three.
    for (int32_t i = 0; i < b->keyCount; ++i) record.bindings[slot].codes[i] = b->keys[i];
  }
  uint8_t bytes[GM_BINDING_RECORD_SIZE];
  _gmcEncodeBinding(record, bytes);
  vekCfgSetBinary(VEKCFG_APP, section, name, bytes, GM_BINDING_RECORD_SIZE);
}

// Builds all layouts anew and returns 1, or frees them all and returns 0. The order matters:
// presets, then the players' copies of them, then the stored bindings on top of the own layouts.
int32_t gmcSetDefaultInput() {
  // Pointers handed out by gmcGetLayout before this call are no longer valid after it.
  freeLayouts();
  for (INPActionMap*& layout : g_layouts) {
    layout = new (std::nothrow) INPActionMap;
    if (!layout) {
      freeLayouts();
      return 0;
    }
  }
  for (int32_t p = 0; p < GM_LAYOUT_PRESETS; ++p) fillPreset(g_layouts[p], kPresets[p]);
  // Player 2, for example, gets preset 1 in both the race and the own layout, so an action without
  // a stored record keeps that preset's keys.
  for (const PlayerInput& player : kPlayers) {
    g_layouts[player.raceLayout]->Copy(*g_layouts[player.startPreset]);
    g_layouts[player.ownLayout]->Copy(*g_layouts[player.raceLayout]);
  }
  if (!vekCfgAddSection(VEKCFG_APP, "Input") || !gmcRegisterDefaults(kInput, std::size(kInput))) {
    freeLayouts();
    return 0;
  }
  for (const PlayerInput& player : kPlayers)
    for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a)
      _gmcReadBinding(player.section, kActionNames[a], g_layouts[player.ownLayout], a);
  // These keys are fixed: they are neither read from the store nor written to it.
  fillRaceKeys(g_layouts[GM_LAYOUT_KEYS]);
  return 1;
}

int32_t gmcSetDefaultSettings() {
  if (!gmcSetDefaultInput()) return 0;
  // Built on each call and not a constant like kInput, because the BPP row asks the displays for
  // the desktop's depth.
  const gmcDEFAULT settings[] = {
      {"Video", "VIDEO_RunInWindow", 0},
      {"Video", "RenderQual", 2},
      {"Video", "SFXQual", 2},
      {"Video", "VIDEO_CarShadow", 1},
      {"Video", "VIDEO_DirtCarEff", 1},
      {"Video", "VIDEO_DustEff", 1},
      {"Video", "VIDEO_HatchSmokeEff", 1},
      {"Video", "VIDEO_PeopSole", 0},
      {"Video", "VIDEO_WheelTrace", 1},
      {"Video", "VIDEO_Sun", 1},
      {"Video", "VIDEO_ExhaustGas", 1},
      {"Video", "VIDEO_WaterTrace", 1},
      {"Video", "VIDEO_Burst", 1},
      {"Video", "VIDEO_RoadCarShadow", 1},
      {"Video", "VIDEO_Stream", 1},
      {"Video", "VIDEO_CharLight", 1},
      {"Video", "VIDEO_WaterCoast", 1},
      {"Video", "VIDEO_AnimObj", 1},
      {"Sound", "SndDriver", 0, NAME_MAX},
      // The sound module's default (2) replaces it later in the start-up.
      {"Sound", "SoundQuality", 1},
      {"Sound", "Snd_Style", -1},
      {"VideoRace", "XResolution", 800},
      {"VideoRace", "YResolution", 600},
      {"VideoRace", "BPP", desktopDepth()},
      {"Player", "Name", 0, 16},
      {"Player", "GhostMode", 0},
      {"Player", "AutoChatPrior", 1},
      {"Multiplayer", "enableCar1", 1},
      {"Multiplayer", "enableCar2", 1},
      {"Multiplayer", "enableCar3", 1},
      {"Multiplayer", "maxUpgrCar1", 3},
      {"Multiplayer", "maxUpgrCar2", 3},
      {"Multiplayer", "maxUpgrCar3", 3},
      {"Multiplayer", "car", 0},
      {"Multiplayer", "boost", 0},
      {"Multiplayer", "reson", 0},
      {"Multiplayer", "tires", 0},
      {"Multiplayer", "skin", 0},
      {"Multiplayer", "nLaps", 5},
      {"Multiplayer", "mapCode", 0},
      {"Multiplayer", "bpsLevel", 4},
      {"Multiplayer", "maxLag", 100},
      {"TwoPlayers", "car1", 0},
      {"TwoPlayers", "car2", 0},
      {"TwoPlayers", "boost1", 0},
      {"TwoPlayers", "boost2", 0},
      {"TwoPlayers", "reson1", 0},
      {"TwoPlayers", "reson2", 0},
      {"TwoPlayers", "tires1", 0},
      {"TwoPlayers", "tires2", 0},
      {"TwoPlayers", "skin1", 0},
      {"TwoPlayers", "skin2", 0},
      {"TwoPlayers", "lagType", 1},
      {"TwoPlayers", "fixedNLaps", 5},
      {"TwoPlayers", "lagMetre", 200},
      {"Cockpit", "DirectArrow", 1},
      {"Cockpit", "ShowMap", 1},
      {"Cockpit", "ShowList", 1},
      {"Cockpit", "Enable", 1},
      {nullptr, "NextDemoRace", 0, 64},
      {nullptr, "Currency", 1},
      // Message1 and Message2 get their texts in game event 6.
      {"ChatMessages", "Message1", 0, 60, nullptr, true},
      {"ChatMessages", "Message2", 0, 60, nullptr, true},
      {"ChatMessages", "Message3", 0, 60},
      {"ChatMessages", "Message4", 0, 60},
      {"ChatMessages", "Message5", 0, 60},
      {"ChatMessages", "Message6", 0, 60},
      {"ChatMessages", "Message7", 0, 60},
      {nullptr, "NLaps", 0},
      {nullptr, "ChooseCars", 0, 0, nullptr, true},
      {nullptr, "NO_CDT", 0, 0, nullptr, true},
      {nullptr, "NO_WaitPlayer", 0, 0, nullptr, true},
      {nullptr, "UPGRADES_FROM_PATH", 0, 0, nullptr, true},
      {nullptr, "fRenderPathes", 0, 0, nullptr, true},
      {nullptr, "fRenderPathes_R", 0, 0, nullptr, true},
      {nullptr, "fRenderPathes_G", 0, 0, nullptr, true},
      {nullptr, "fRenderPathes_B", 0, 0, nullptr, true},
      {nullptr, "StartBOOST", -1},
      {"Network", "portNum", 0},
      {"Network", "maxPlayersNum", 6},
      {"Network", "curProviderId", 0},
      {"Network", "serverName", 0, 128},
      // Its text comes in game event 6, after the network module's default.
      {"Network", "sessionName", 0, 128, nullptr, true},
      {nullptr, "DataLocation", 0, NAME_MAX, "Data"},
  };
  return gmcRegisterDefaults(settings, std::size(settings));
}

// Supplies the texts that the table of gmcSetDefaultSettings leaves open, so it has to run after
// that function.
void gmcSetDefaultChat() {
  setDefaultText("ChatMessages", "Message1", _vekGetString(nullptr, DROVAK_TEXT_CHAT1));
  setDefaultText("ChatMessages", "Message2", _vekGetString(nullptr, DROVAK_TEXT_CHAT2));
  // Here the string's number itself is passed in place of a text pointer, widened to pointer size
  // first, and vekConvertPtr turns it into the text.
  setDefaultText("Network", "sessionName",
                 vekConvertPtr(reinterpret_cast<const char*>(static_cast<uintptr_t>(DROVAK_TEXT_SESSION_NAME))));
}

// Once the layouts are freed this writes nothing, since _gmcWriteBinding returns on a null layout;
// stored records are not overwritten with empty ones.
void gmcWriteBindings() {
  for (const PlayerInput& player : kPlayers)
    for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a)
      _gmcWriteBinding(player.section, kActionNames[a], g_layouts[player.ownLayout], a);
}

// Writing has to come first, as the layouts are gone afterwards: gmcGetLayout then gives null and
// gmcApplyInput chooses no race layouts.
void gmcSaveBindings() {
  gmcWriteBindings();
  freeLayouts();
}

int32_t gmcHasSetting(const char* section, const char* key) { return vekCfgHasKey(VEKCFG_APP, section, key); }

int32_t gmcQuietInt(const char* section, const char* key, int32_t missing) {
  return vekCfgIntOr(VEKCFG_APP, section, key, missing);
}

// The map stays owned here and is borrowed until the next gmcSetDefaultInput or gmcSaveBindings.
// Null means a number out of range or layouts that are not built.
INPActionMap* gmcGetLayout(int32_t layout) {
  return layout >= 0 && layout < GM_LAYOUT_COUNT ? g_layouts[layout] : nullptr;
}

// The window mode is set for every mode, the devices only for menus and race. Race layouts are
// chosen only on entering race mode, so a changed input setting takes effect with the next such
// call, before the devices are set.
void gmcApplyInput(int32_t mode) {
  gmcSetWindowMode(mode);
  if (mode != INPUT_MENUS && mode != INPUT_RACE) return;
  if (mode == INPUT_RACE && g_layouts[0])
    for (const PlayerInput& player : kPlayers) chooseRaceLayout(player);
  _gmcSetInputDevices(mode);
}
