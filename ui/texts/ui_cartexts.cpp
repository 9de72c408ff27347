// The car types' and their upgrades' texts from the language table, their
// prices and resale values from the championship script, the names of their
// textures, the skins' textures, the sum of a profile's money; and the
// installer that hands the game's interface table the calls the cars make.
// Depends on the framework's string tables, the game's script list and
// interface table, and the texture manager.
#include "ui/texts/ui_texts.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// ---- types -----------------------------------------------------------------

namespace {

// What tells the three upgrade kinds apart.
struct UpgradeKind {
  const char* texture;       // name pattern (level, type + 1)
  const char* priceSection;  // section pattern (type + 1)
};

// ---- state -----------------------------------------------------------------

constexpr UpgradeKind kKinds[UI_UPGRADE_KINDS] = {
    {UI_TEX_UPGRADE_BOOST, UI_PRICE_BOOST_SECTION},
    {UI_TEX_UPGRADE_RESONATOR, UI_PRICE_RESONATOR_SECTION},
    {UI_TEX_UPGRADE_TIRES, UI_PRICE_TIRES_SECTION},
};
constexpr int32_t SINGLE_SKIN_TYPE = 0;  // a body of one skin texture
constexpr int32_t PRICED_LEVELS = GM_PLAYER_LEVELS - 1;
constexpr int32_t NAME_MAX = 32;  // a section, key or texture name built here

// ---- internal functions ----------------------------------------------------

bool validType(int32_t type) { return type >= 0 && type < GM_CAR_COUNT; }
bool validLevel(int32_t level) { return level >= 0 && level < GM_PLAYER_LEVELS; }

void clear(gmrTEXTBUF out) {
  if (out.text && out.size > 0) out.text[0] = '\0';
}

// The text of the id, or an empty text when the table lacks it.
void copyString(int32_t id, gmrTEXTBUF out) {
  if (!out.text || out.size <= 0) return;
  if (!vekGetString(vekCurTable, id, out.text, out.size)) out.text[0] = '\0';
}

void copyText(const char* text, gmrTEXTBUF out) {
  if (out.text && out.size > 0) vekStrCopy(out.text, static_cast<size_t>(out.size), text);
}

// A pattern with one or two numbers.
void numbered(char (&out)[NAME_MAX], const char* pattern, int32_t a, int32_t b = 0) {
  std::snprintf(out, sizeof out, pattern, static_cast<int>(a), static_cast<int>(b));
}

int32_t upgradeTexts(int32_t kind, int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name,
                     gmrTEXTBUF shortName, gmrTEXTBUF description) {
  if (!validType(type) || !validLevel(level)) {
    for (gmrTEXTBUF out : {texture, name, shortName, description}) clear(out);
    return 0;
  }
  char text[NAME_MAX];
  numbered(text, kKinds[kind].texture, level, type + 1);
  copyText(text, texture);
  if (level == 0) {
    copyString(UI_TEXT_UPGRADE_NONE + kind, name);
    copyString(UI_TEXT_UPGRADE_NONE + kind, shortName);
    clear(description);
    return 1;
  }
  copyString(gmrUpgradeNameId(kind, type, level), name);
  copyString(gmrUpgradeNameId(kind, type, level) + 1, description);
  copyString(gmrUpgradeShortId(kind, type, level), shortName);
  return 1;
}

// An integer of the championship script.
int32_t readPrice(const char* section, const char* key, int32_t* out) {
  const scrpSCRIPT* script = gmcFindScript(GM_SCRIPT_CHAMPIONSHIP);
  int32_t value = 0;
  if (!script || scrpGetInt(script, section, key, &value) != 1) return 0;
  *out = value;
  return 1;
}

int32_t carPrice(int32_t type, int32_t* out) {
  if (!out || !validType(type)) return 0;
  char section[NAME_MAX];
  numbered(section, UI_PRICE_CAR_SECTION, type + 1);
  return readPrice(section, UI_PRICE_CAR_KEY, out);
}

int32_t upgradePrice(int32_t kind, int32_t type, int32_t index, int32_t* out) {
  if (!out || !validType(type) || index < 0 || index >= PRICED_LEVELS) return 0;
  char section[NAME_MAX], key[NAME_MAX];
  numbered(section, kKinds[kind].priceSection, type + 1);
  numbered(key, UI_PRICE_LEVEL_KEY, index + 1);
  return readPrice(section, key, out);
}

// 90 % of a price, in 64 bits (a large price times 90 leaves 32 bits);
// integer division truncates toward zero, negative prices included.
int32_t resale(int32_t price) {
  return static_cast<int32_t>(static_cast<int64_t>(price) * UI_RESALE_PERCENT / 100);
}

int32_t upgradeResale(int32_t kind, int32_t type, int32_t index, int32_t* out) {
  int32_t price = 0;
  if (!out || !upgradePrice(kind, type, index, &price)) return 0;
  *out = resale(price);
  return 1;
}

// The interface table's form of the time text.
void tableTimeToText(float seconds, int32_t style, char* text, int32_t size) {
  gmrTimeToText(seconds, text, size, style);
}

// The game's hook for a language table that became current or went.
void checkLanguage(vekSTRTABLE* table) { gmrCheckFormats(table); }

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrGetCarTexts(int32_t type, gmrTEXTBUF name, gmrTEXTBUF secondName, gmrTEXTBUF key,
                       gmrTEXTBUF description, gmrTEXTBUF secondDescription) {
  const gmrTEXTBUF texts[] = {name, secondName, description, secondDescription};
  if (!validType(type)) {
    for (gmrTEXTBUF out : texts) clear(out);
    clear(key);
    return 0;
  }
  char text[NAME_MAX];
  numbered(text, UI_PRICE_CAR_SECTION, type + 1);
  copyText(text, key);
  for (int32_t i = 0; i < UI_TEXT_CAR_STRIDE; ++i)
    copyString(UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type + i, texts[i]);
  return 1;
}

int32_t gmrGetCarTypeName(int32_t type, gmrTEXTBUF name) {
  if (!validType(type)) {
    clear(name);
    return 0;
  }
  copyString(DROVAK_TEXT_CAR_TYPE + type, name);
  return 1;
}

int32_t gmrGetCarPrice(int32_t type, int32_t* out) { return carPrice(type, out); }

int32_t gmrGetCarResale(int32_t type, int32_t* out) {
  int32_t price = 0;
  if (!out || !carPrice(type, &price)) return 0;
  *out = resale(price);
  return 1;
}

int32_t gmrFindSkinTextures(int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second) {
  txmTEXTURE* found[2] = {};
  const bool valid = validType(type) && skin >= 0 && skin < GM_PLAYER_LEVELS;
  if (valid) {
    char name[NAME_MAX];
    numbered(name, UI_TEX_SKIN_FIRST, type + 1, skin + 1);
    found[0] = txmFind(name);
    if (type != SINGLE_SKIN_TYPE) {
      numbered(name, UI_TEX_SKIN_SECOND, type + 1, skin + 1);
      found[1] = txmFind(name);
    }
  }
  if (first) *first = found[0];
  if (second) *second = found[1];
  return valid && found[0] && (type == SINGLE_SKIN_TYPE || found[1]) ? GM_PLAYER_LEVELS : 0;
}

int32_t gmrGetBoostTexts(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name, gmrTEXTBUF shortName,
                         gmrTEXTBUF description) {
  return upgradeTexts(UI_UPGRADE_BOOST, type, level, texture, name, shortName, description);
}

int32_t gmrGetResonatorTexts(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name,
                             gmrTEXTBUF shortName, gmrTEXTBUF description) {
  return upgradeTexts(UI_UPGRADE_RESONATOR, type, level, texture, name, shortName, description);
}

int32_t gmrGetTiresTexts(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name, gmrTEXTBUF shortName,
                         gmrTEXTBUF description) {
  return upgradeTexts(UI_UPGRADE_TIRES, type, level, texture, name, shortName, description);
}

int32_t gmrGetBoostPrice(int32_t type, int32_t index, int32_t* out) {
  return upgradePrice(UI_UPGRADE_BOOST, type, index, out);
}

int32_t gmrGetBoostResale(int32_t type, int32_t index, int32_t* out) {
  return upgradeResale(UI_UPGRADE_BOOST, type, index, out);
}

int32_t gmrGetResonatorPrice(int32_t type, int32_t index, int32_t* out) {
  return upgradePrice(UI_UPGRADE_RESONATOR, type, index, out);
}

int32_t gmrGetResonatorResale(int32_t type, int32_t index, int32_t* out) {
  return upgradeResale(UI_UPGRADE_RESONATOR, type, index, out);
}

int32_t gmrGetTiresPrice(int32_t type, int32_t index, int32_t* out) {
  return upgradePrice(UI_UPGRADE_TIRES, type, index, out);
}

int32_t gmrGetTiresResale(int32_t type, int32_t index, int32_t* out) {
  return upgradeResale(UI_UPGRADE_TIRES, type, index, out);
}

int32_t gmrAddMoney(int32_t held, int64_t added) {
  const int64_t sum = static_cast<int64_t>(held) + added;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void uiTextsInstall() {
  gmUISERVICES services{};
  services.version = GM_UI_VERSION;
  services.findSkinTextures = gmrFindSkinTextures;
  services.timeToText = tableTimeToText;
  services.languageChanged = checkLanguage;
  gmInstallUI(&services);
}
