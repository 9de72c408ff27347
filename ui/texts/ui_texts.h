// The interface's shared texts and values: a time in seconds as text, and the
// texts, prices and texture names of the car types, their skins and their
// upgrades (booster, resonator, tires; levels 0..3); language strings used
// as formats, checked against their callers' arguments. Texts come from the
// current language table, prices from the championship script.
// Depends on the framework's string tables and log, the game's script list
// and the texture manager.
// Errors: calls answer 1/0 (or null); a text missing from the language table
// reads as an empty text, a missing script or key as 0 (the script list logs
// it); a format that fails its check is logged and shown as it is.
// Ownership: outputs are the caller's buffers, each with its size; texts are
// cut to fit and always terminated; textures belong to the texture manager.
// Threads: main thread only.
#pragma once

#include "core/framework/vek.h"
#include "game/gm_texts.h"

#include <cstdint>

struct txmTEXTURE;
struct vekSTRTABLE;

// ---- types -----------------------------------------------------------------

// A caller's text buffer and its size in bytes; a null text is not wanted.
struct gmrTEXTBUF {
  char* text = nullptr;
  int32_t size = 0;
};

// A time split into its parts (gmrTimeSplit), each truncated.
struct gmrTIMEPARTS {
  int16_t hours;
  int16_t minutes;     // 0..59
  int16_t seconds;     // 0..59
  int16_t hundredths;  // 0..99
};

// ---- times -----------------------------------------------------------------

// Styles of gmrTimeToText: "h:mm", "h:mm AM/PM", "h:mm:ss", "m:ss.hh" (a lap
// time, the hours in the minutes) and "m:ss".
constexpr int32_t UI_TIME_HOURS = 0, UI_TIME_CLOCK = 1, UI_TIME_FULL = 2, UI_TIME_LAP = 3, UI_TIME_MINUTES = 4;

// 1 and the parts, or 0 for a null output and for a time that is negative,
// not a number or beyond the 16-bit hours.
int32_t gmrTimeSplit(float time, gmrTIMEPARTS* out);
// The time as text in the style, cut to size - 1 characters; an empty text
// for a time gmrTimeSplit refuses or another style. The buffer, or null
// without one.
char* gmrTimeToText(float time, char* buffer, int32_t size, int32_t style);

// ---- cars and upgrades -----------------------------------------------------
// Car types 0..2 (GM_CAR_COUNT); upgrade levels and skins 0..3
// (GM_PLAYER_LEVELS); a price's level index 0..2 is level 1..3.

constexpr int32_t UI_CAR_NAME_MAX = 32;   // the sizes the texts are written for
constexpr int32_t UI_CAR_TEXT_MAX = 256;  // descriptions
constexpr int32_t UI_CAR_KEY_MAX = 8;     // "Car1"

constexpr int32_t UI_TEXT_CAR_STRIDE = 4;

enum : int32_t { UI_UPGRADE_BOOST = 0, UI_UPGRADE_RESONATOR = 1, UI_UPGRADE_TIRES = 2, UI_UPGRADE_KINDS = 3 };
static_assert(sizeof UI_TEXT_UPGRADE_SHORT / sizeof UI_TEXT_UPGRADE_SHORT[0] ==
              UI_UPGRADE_KINDS);  // game/gm_texts.h
static_assert(sizeof UI_TEXT_UPGRADE_NAME / sizeof UI_TEXT_UPGRADE_NAME[0] ==
              UI_UPGRADE_KINDS);  // game/gm_texts.h
// The string ids of a kind's level 1..3 of car type 0..2: name, description
// (the name's id + 1) and short name (the types count down).
constexpr int32_t gmrUpgradeNameId(int32_t kind, int32_t type, int32_t level) {
  return UI_TEXT_UPGRADE_NAME[kind] + 2 * (3 * type + level - 1);
}
constexpr int32_t gmrUpgradeShortId(int32_t kind, int32_t type, int32_t level) {
  return UI_TEXT_UPGRADE_SHORT[kind] - 3 * type + level - 1;
}

// Texture names: an upgrade's picture (level 0..3, type + 1); a skin's
// textures (type + 1, skin + 1), the second for types 1 and 2 only.
#define UI_TEX_UPGRADE_BOOST "upgr_boost%i_%i"
#define UI_TEX_UPGRADE_RESONATOR "upgr_reson%i_%i"
#define UI_TEX_UPGRADE_TIRES "upgr_tires%i_%i"
#define UI_TEX_SKIN_FIRST "car_askin%i%i"
#define UI_TEX_SKIN_SECOND "car_bskin%i%i"

// Prices in the championship script (GM_SCRIPT_CHAMPIONSHIP, game/gm.h):
// a car's in section "Car%i" (type + 1), key UI_PRICE_CAR_KEY; an upgrade's
// in the kind's section (type + 1), key "Level%i" (level index + 1).
#define UI_PRICE_CAR_SECTION "Car%i"
#define UI_PRICE_CAR_KEY "AccessCash"
#define UI_PRICE_BOOST_SECTION "Boost-Car%i"
#define UI_PRICE_RESONATOR_SECTION "Resonator-Car%i"
#define UI_PRICE_TIRES_SECTION "Tires-Car%i"
#define UI_PRICE_LEVEL_KEY "Level%i"
constexpr int32_t UI_RESALE_PERCENT = 90;  // of the price, truncated toward zero

// The type's settings key ("Car1".."Car3") and four texts; any output may be
// null. 1, or 0 (every output empty) for a type outside 0..2.
int32_t gmrGetCarTexts(int32_t type, gmrTEXTBUF name, gmrTEXTBUF secondName, gmrTEXTBUF key,
                       gmrTEXTBUF description, gmrTEXTBUF secondDescription);
// The type's name (DROVAK_TEXT_CAR_TYPE + type): 1, or 0 (empty) for a bad type.
int32_t gmrGetCarTypeName(int32_t type, gmrTEXTBUF name);
// A car's price and resale value: 1, or 0 for a bad type, a null output or a
// missing script or key.
int32_t gmrGetCarPrice(int32_t type, int32_t* out);
int32_t gmrGetCarResale(int32_t type, int32_t* out);
// The skin's textures (txmFind); type 0 has the first only (second = null).
// GM_PLAYER_LEVELS (4), or 0 for a bad type or skin or a texture missing.
int32_t gmrFindSkinTextures(int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second);

// An upgrade's texture name, name, short name and description (empty at
// level 0); any output may be null. 1, or 0 (every output empty) for a bad
// type or level.
int32_t gmrGetBoostTexts(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name, gmrTEXTBUF shortName,
                         gmrTEXTBUF description);
int32_t gmrGetResonatorTexts(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name,
                             gmrTEXTBUF shortName, gmrTEXTBUF description);
int32_t gmrGetTiresTexts(int32_t type, int32_t level, gmrTEXTBUF texture, gmrTEXTBUF name, gmrTEXTBUF shortName,
                         gmrTEXTBUF description);
// An upgrade's price and resale value by level index 0..2: as gmrGetCarPrice.
int32_t gmrGetBoostPrice(int32_t type, int32_t index, int32_t* out);
int32_t gmrGetBoostResale(int32_t type, int32_t index, int32_t* out);
int32_t gmrGetResonatorPrice(int32_t type, int32_t index, int32_t* out);
int32_t gmrGetResonatorResale(int32_t type, int32_t index, int32_t* out);
int32_t gmrGetTiresPrice(int32_t type, int32_t index, int32_t* out);
int32_t gmrGetTiresResale(int32_t type, int32_t index, int32_t* out);

// Money held plus money added (negative: paid), summed in 64 bits and
// clamped into the profile's range (the race entry's fee, the finish's prize).
int32_t gmrAddMoney(int32_t held, int64_t added);

// ---- language strings used as formats ----------------------------------------
// A language string is used as a printf format only when it takes exactly
// the arguments its callers pass. Each such id has a row of the formats
// table (ui_formats.cpp) naming those arguments, one letter each: 'd' an
// int (%d, %i), 's' a text (%s), 'f' a double (%f %e %g, also upper case).
// Every row is checked when a language table becomes current; a string
// that fails, an id without a row and a caller whose arguments differ from
// its row are logged once and give the string as it is. Outside text (a
// player's name) is only ever an argument of "%s".

constexpr int32_t UI_FORMAT_ARGS_MAX = 8;    // conversions a signature holds
constexpr int32_t UI_FORMAT_DIGITS_MAX = 3;  // of a width or a precision

struct gmrFORMATROW {
  int32_t id;
  const char* signature;  // e.g. "d", "s", "ss"
};

// The conversions of a format as a signature: 1, or 0 for a format any
// caller's arguments cannot meet: %n, %p, '*', positions ("%1$s"), length
// modifiers, other letters, a lone '%' at the end, a width or precision of
// more than UI_FORMAT_DIGITS_MAX digits, more than UI_FORMAT_ARGS_MAX
// conversions. "%%" takes no argument. The signature is cut to size - 1.
int32_t gmrFormatSignature(const char* format, char* signature, int32_t size);
// Checks every row against the table and keeps the answers for
// gmrFormatText; each string that fails is logged. The count of rows that
// fail (a string the table lacks does not); null forgets the last table.
int32_t gmrCheckFormats(vekSTRTABLE* table);
// The id's string of the current table formatted with the arguments, cut to
// size - 1; `shape` is a literal of the conversions passed ("%s", "%s%s"),
// so that the compiler checks the arguments, and must match the id's row.
// The string as it is when the row is missing or differs or the string
// failed; an empty text when the table lacks the string. The buffer, or
// null without one.
char* gmrFormatText(char* buffer, int32_t size, int32_t id, const char* shape, ...) VEK_PRINTF(4, 5);

// ---- installer ---------------------------------------------------------------

// Puts the skin textures, the time text and the check of the language's
// formats into the game's interface table (gmInstallUI), in place of their
// stand-ins.
void uiTextsInstall();
