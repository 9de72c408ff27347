// Language choice: the complete pairs of string tables below the language
// folder (the System table for this library's texts, the Game table of the
// same file name for the game), the preselection remembered in the per-user
// registry store, and the registry key made at start. The language dialog is
// not built yet: where it would be shown, its default answer is taken (the
// preselected pair, else the first by name) and the store keeps its values.
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/winregistry.h"

// ---- types -----------------------------------------------------------------

namespace {

struct Pair {
  vekSTRTABLE* system;
  vekSTRTABLE* game;
};

// ---- state -----------------------------------------------------------------

vekSTRTABLE* g_language = nullptr;
// Only a table the library loaded is freed by it; one the host set stays the host's.
bool g_owned = false;

// ---- internal functions ----------------------------------------------------

std::string joinPath(const char* folder, const char* sub, const char* name) {
  return std::string(folder) + "\\" + sub + "\\" + name;
}

// File names of the System folder's tables, directories left out, at most 50.
std::vector<std::string> systemTables(const char* folder) {
  std::vector<std::string> names;
  const std::string mask = joinPath(folder, VEKG_LANG_SYSTEM_DIR, "*.tbl");
  tioFINDDATA found{};
  tioFINDSEARCH* search = tioFindFirstFile(mask.c_str(), &found);
  for (bool more = search != nullptr; more && names.size() < VEKG_LANG_PAIRS;
       more = tioFindNextFile(search, &found))
    if (!(found.flags & TIO_FA_DIRECTORY)) names.emplace_back(found.name);
  if (search) tioFindClose(search);
  return names;
}

// Shift held at start asks for the dialog; there is no keyboard to ask yet.
bool shiftHeld() { return false; }

// The dialog's default answer: the preselected pair, else the first by name.
int32_t defaultChoice(const Pair* pairs, int32_t count, int32_t preselected) {
  if (preselected >= 0) return preselected;
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i)
    if (std::strcmp(pairs[i].game->language, pairs[best].game->language) < 0) best = i;
  return best;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t vekgPreselect(const std::vector<std::string>& languages, const char* saved, int32_t* showShift) {
  if (languages.size() == 1) {
    *showShift = 1;
    return 0;
  }
  for (size_t i = 0; saved && i < languages.size(); ++i)
    if (strcasecmp(languages[i].c_str(), saved) == 0) return static_cast<int32_t>(i);
  return -1;
}

vekSTRTABLE* vekgInitLang(const char* folder, int32_t* found) {
  if (!folder || !found) return nullptr;
  *found = 0;
  // The list comes from the host's allocator like everything the library makes.
  auto* pairs = static_cast<Pair*>(vekCalloc(VEKG_LANG_PAIRS, sizeof(Pair)));
  if (!pairs) return nullptr;
  int32_t count = 0;
  for (const std::string& name : systemTables(folder)) {
    vekSTRTABLE* system = vekLoadTable(joinPath(folder, VEKG_LANG_SYSTEM_DIR, name.c_str()).c_str());
    vekSTRTABLE* game =
        system ? vekLoadTable(joinPath(folder, VEKG_LANG_GAME_DIR, name.c_str()).c_str()) : nullptr;
    if (system && game) {
      pairs[count++] = {system, game};
    } else {
      vekFreeTable(system);
    }
  }
  if (count == 0) {
    vekFree(pairs);
    return nullptr;
  }
  *found = 1;

  std::string saved;
  uint32_t showShift = 0;
  const bool haveSaved = winRegValueType(VEKG_REG_KEY, VEKG_REG_LANGUAGE) == WIN_REG_TEXT &&
                         winRegGetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, &saved) &&
                         saved.size() + 1 <= static_cast<size_t>(VEKG_LANG_SAVED_MAX);
  if (!winRegGetDword(VEKG_REG_KEY, VEKG_REG_SHOW_SHIFT, &showShift)) showShift = 0;
  std::vector<std::string> languages;
  for (int32_t i = 0; i < count; ++i) languages.emplace_back(pairs[i].game->language);
  int32_t shift = static_cast<int32_t>(showShift);
  const int32_t preselected = vekgPreselect(languages, haveSaved ? saved.c_str() : nullptr, &shift);

  int32_t chosen = preselected;
  if (preselected < 0 || shift != 1 || shiftHeld()) {
    chosen = defaultChoice(pairs, count, preselected);
    vekLogPrintf(5, "Language: no dialog yet, taking %s\n", pairs[chosen].game->language);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (i == chosen) continue;
    vekFreeTable(pairs[i].system);
    vekFreeTable(pairs[i].game);
  }
  vekSTRTABLE* game = pairs[chosen].game;
  vekgFreeLanguage();
  g_language = pairs[chosen].system;
  g_owned = true;
  vekFree(pairs);
  // A store that cannot be written leaves the choice in force.
  winRegSetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, game->language);
  return game;
}

int vekgCreateRegKey() { return winRegCreateKey(VEKG_REG_KEY) ? 1 : 0; }

vekSTRTABLE* vekgLanguage() { return g_language; }

void vekgSetLanguage(vekSTRTABLE* table) {
  g_language = table;
  g_owned = false;
}

void vekgFreeLanguage() {
  if (g_owned) vekFreeTable(g_language);
  g_language = nullptr;
  g_owned = false;
}
