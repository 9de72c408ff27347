// Language strings used as printf formats: the table of ids and the
// arguments their callers pass, the check of every row when a language
// table becomes current, and the formatting that trusts a string only when
// its row passed.
// Depends on the framework's string tables and log.
#include "ui/texts/ui_texts.h"

#include "core/framework/vekstr.h"
#include "game/gamedata.h"
#include "race/world/collisions/ocol.h"
#include "race/world/world.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

enum class Verdict : uint8_t { kMissing, kPassed, kFailed };

// ---- state -----------------------------------------------------------------

// One row per language string used as a format; later screens add theirs.
constexpr gmrFORMATROW kRows[] = {
    {DROVAK_TEXT_CAR_FINISHED, "s"},  // the car's name
    {DROVAK_TEXT_CAR_LAP, "ss"},      // the car's name, the lap's ordinal
    {DROVAK_TEXT_CAR_SHOT, "s"},      // the world's race events: the car's name
    {DROVAK_TEXT_PEOPLE_HIT, "s"},
    {RDCR_TEXT_PUSH, "s"},
    {DROVAK_TEXT_CAR_DROWNED, "s"},
    {DROVAK_TEXT_CAR_RESET, "s"},
    {OCOL_TEXT_DOG, "s"},
    {UI_TEXT_PLAYER_LEFT, "s"},               // the player's lobby name
    {UI_TEXT_RECORD_LAP, "ss"},               // the car's name, the time
    {UI_TEXT_RECORD_RACE, "ss"},              // the car's name, the time
    {UI_TEXT_CHAMP_PRICES, "ds"},             // the opening score, the fee
    {UI_TEXT_CHAMP_PRIZES, "sss"},            // the three prizes
    {UI_TEXT_CHAMP_BEST_PLACE, "s"},          // the place's name
    {UI_TEXT_FORMAT_SETUPCAR_LEVELS, "sss"},  // booster, resonator, tires level names
    {UI_TEXT_FORMAT_SETUPCAR_CAN_BUY, "s"},   // the price
    {UI_TEXT_FORMAT_SETUPCAR_PRICE, "s"},     // the price
    {UI_TEXT_FORMAT_SETUPCAR_VALUE, "s"},     // the car's value
    {UI_TEXT_FORMAT_SETUPCAR_SELL, "ss"},     // the car's resale, its upgrades' resale
    {UI_TEXT_FORMAT_UPGRADE_QUESTION, "s"},   // the cash left
    {UI_TEXT_WIN_TITLE, "s"},                 // the profile's name
    {UI_TEXT_CHAMP_WON_TITLE, "s"},           // the profile's name
    {UI_TEXT_RACEENTRY_LEVEL, "d"},           // an upgrade's level
    {UI_TEXT_MAPINFO_ANNOUNCE, "s"},          // the track's display name
    {UI_TEXT_FINISH_HITS, "d"},               // the hits of the player's car
    {UI_TEXT_FINISH_LEAD, "d"},               // the whole seconds of lead
    {UI_TEXT_FINISH_LIMIT, "s"},              // the third prize as money
    {UI_TEXT_NETJOIN_LATENCY, "d"},           // the chosen session's latency in ms
    // The lobby's chat lines: a player's lobby name; the lap count.
    {UI_TEXT_LOBBY_JOINED, "s"},
    {UI_TEXT_LOBBY_KICKED, "s"},
    {UI_TEXT_LOBBY_IS_READY, "s"},
    {UI_TEXT_LOBBY_NEW_CAR, "s"},
    {UI_TEXT_LOBBY_NEW_UPGRADES, "s"},
    {UI_TEXT_LOBBY_NEW_COLOUR, "s"},
    {UI_TEXT_LOBBY_NEW_NAME, "s"},
    {UI_TEXT_LOBBY_LAPS, "d"},
    {UI_TEXT_OPTIONS_FPS, "d"},  // the options' frame limit
    // The key-binding page's other player's key (an action's caption); the
    // two-player race page's lap and distance items.
    {UI_TEXT_OPT_KEYS_USED_BY_1, "s"},
    {UI_TEXT_OPT_KEYS_USED_BY_2, "s"},
    {UI_TEXT_TWO_LAPS_ITEM, "d"},
    {UI_TEXT_TWO_DIST_ITEM, "d"},
};

constexpr const char* kFlags = "-+ #0";
constexpr const char* kIntConversions = "di";
constexpr const char* kDoubleConversions = "fFeEgG";

vekSTRTABLE* g_checked = nullptr;  // the table the verdicts are of
std::vector<Verdict> g_verdicts;   // by row
std::set<int32_t> g_reported;      // ids logged by gmrFormatText since the check

// ---- internal functions ----------------------------------------------------

const gmrFORMATROW* rowOf(int32_t id, size_t* index) {
  for (size_t i = 0; i < std::size(kRows); ++i)
    if (kRows[i].id == id) {
      *index = i;
      return &kRows[i];
    }
  return nullptr;
}

// Skips up to UI_FORMAT_DIGITS_MAX digits; false when there are more.
bool skipNumber(const char*& p) {
  int32_t digits = 0;
  while (*p >= '0' && *p <= '9') {
    if (++digits > UI_FORMAT_DIGITS_MAX) return false;
    ++p;
  }
  return true;
}

// The argument letter of a conversion, or 0 for one no caller passes.
char argumentOf(char conversion) {
  if (conversion == '\0') return 0;
  if (std::strchr(kIntConversions, conversion)) return 'd';
  if (conversion == 's') return 's';
  if (std::strchr(kDoubleConversions, conversion)) return 'f';
  return 0;
}

void copyText(char* buffer, int32_t size, const char* text) {
  vekStrCopy(buffer, static_cast<size_t>(size), text);
}

// Once per id until the next check.
void reportOnce(int32_t id, const char* why) {
  if (!g_reported.insert(id).second) return;
  vekError("TEXTS: string %i %s; shown as it is", static_cast<int>(id), why);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrFormatSignature(const char* format, char* signature, int32_t size) {
  if (!format || !signature || size <= 0) return 0;
  char found[UI_FORMAT_ARGS_MAX + 1] = {};
  int32_t count = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr(kFlags, *p)) ++p;
    if (!skipNumber(p)) return 0;
    if (*p == '.') {
      ++p;
      if (!skipNumber(p)) return 0;
    }
    const char argument = argumentOf(*p);
    if (!argument || count == UI_FORMAT_ARGS_MAX) return 0;
    found[count++] = argument;
  }
  copyText(signature, size, found);
  return 1;
}

int32_t gmrCheckFormats(vekSTRTABLE* table) {
  g_checked = table;
  g_verdicts.assign(std::size(kRows), Verdict::kMissing);
  g_reported.clear();
  if (!table) return 0;
  int32_t failed = 0;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const gmrFORMATROW& row = kRows[i];
    // A table without the row's text reads it as empty: nothing to check,
    // and a question rather than a lookup.
    if (!vekHasString(table, row.id, 0)) continue;
    const char* text = _vekGetString(table, row.id);
    char signature[UI_FORMAT_ARGS_MAX + 1];
    const bool ok =
        gmrFormatSignature(text, signature, sizeof signature) && std::strcmp(signature, row.signature) == 0;
    g_verdicts[i] = ok ? Verdict::kPassed : Verdict::kFailed;
    if (!ok) {
      vekError("TEXTS: string %i \"%s\" does not take the arguments \"%s\"; it will be shown as it is",
               static_cast<int>(row.id), text, row.signature);
      ++failed;
    }
  }
  return failed;
}

char* gmrFormatText(char* buffer, int32_t size, int32_t id, const char* shape, ...) {
  if (!buffer) return nullptr;
  if (size <= 0) return buffer;
  buffer[0] = '\0';
  if (vekCurTable != g_checked || g_verdicts.size() != std::size(kRows)) gmrCheckFormats(vekCurTable);
  if (!vekCurTable || vekGetString(vekCurTable, id, buffer, size) == 0) {
    buffer[0] = '\0';
    return buffer;
  }
  size_t index = 0;
  const gmrFORMATROW* row = rowOf(id, &index);
  char wanted[UI_FORMAT_ARGS_MAX + 1];
  if (!row) {
    reportOnce(id, "has no row of the formats table");
    return buffer;
  }
  if (!gmrFormatSignature(shape, wanted, sizeof wanted) || std::strcmp(wanted, row->signature) != 0) {
    reportOnce(id, "is formatted with arguments other than its row's");
    return buffer;
  }
  if (g_verdicts[index] != Verdict::kPassed) return buffer;  // logged by the check
  va_list args;
  va_start(args, shape);
  std::vsnprintf(buffer, static_cast<size_t>(size), _vekGetString(vekCurTable, id), args);
  va_end(args);
  return buffer;
}
