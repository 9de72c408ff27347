// Language choice: the complete pairs of string tables below the language
// folder (the System table for this library's texts, the Game table of the
// same file name for the game), the preselection remembered in the per-user
// registry store, the language dialog, and the registry key made at start.
// The dialog speaks the language selected in it: its texts come from that
// pair's System table, its caption from the Game table.
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/windialog.h"
#include "platform/win/winregistry.h"
#include "platform/win/wintext.h"
#include "platform/win/winwindow.h"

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

// Ids of the language dialog.
constexpr int ID_LIST = 1008, ID_SHOW_SHIFT = 1005, ID_OK = 1009, ID_EXIT = 1011;
constexpr int STR_CAPTION = 1;

const winDLGITEM LANG_ITEMS[] = {
    {VEKG_ID_ICON, WIN_CTL_ICON, 5, 5, 20, 20, 0, nullptr, 0},
    {1015, WIN_CTL_TEXT, 45, 5, 65, 10, 1015, vekgEnglish(1015), 0},
    {ID_LIST, WIN_CTL_COMBO, 50, 15, 160, 65, 0, nullptr, WIN_DS_SORTED},
    {ID_SHOW_SHIFT, WIN_CTL_CHECK, 45, 35, 235, 8, ID_SHOW_SHIFT,
     "Only show this dialog when the 'Shift' key down", 0},
    {0, WIN_CTL_LINE, 5, 50, 275, 1, 0, nullptr, 0},
    {ID_OK, WIN_CTL_BUTTON, 175, 55, 50, 15, ID_OK, vekgEnglish(ID_OK), WIN_DS_DEFAULT},
    {ID_EXIT, WIN_CTL_BUTTON, 231, 55, 50, 15, ID_EXIT, vekgEnglish(ID_EXIT), 0},
};

struct LangRun {
  Pair* pairs;
  int32_t chosen = -1;
};

const char* systemText(int id, void* table) {
  const char* text = _vekGetString(static_cast<vekSTRTABLE*>(table), id);
  return text && text[0] != '?' ? text : nullptr;
}

// The selected pair, or -1.
int32_t selectedPair(const winDIALOG* d) {
  const int sel = winItemGetSel(d, ID_LIST);
  return sel < 0 ? -1 : static_cast<int32_t>(winItemGetData(d, ID_LIST, sel));
}

// The dialog speaks the selected pair's language; without one OK is off.
void update(winDIALOG* d, const LangRun& run) {
  const int32_t pair = selectedPair(d);
  winEnableItem(d, ID_OK, pair >= 0);
  if (pair < 0) return;
  vekSTRTABLE* system = run.pairs[pair].system;
  vekSTRTABLE* game = run.pairs[pair].game;
  winDialogSetCodePage(d, winCodePageOfLanguage(game->language));
  winDialogSetTexts(d, 0, systemText, system);
  if (const char* caption = systemText(STR_CAPTION, game)) winSetItemText(d, 0, caption);
}

int langProc(winDIALOG* d, int id, int notify, void* user) {
  auto* run = static_cast<LangRun*>(user);
  if (notify == WIN_NOTIFY_SELECT && id == ID_LIST) update(d, *run);
  if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
  if (id == ID_EXIT || id == WIN_DLG_CANCEL) return 0;
  if (id != ID_OK) return WIN_DLG_STAY;
  const int32_t pair = selectedPair(d);
  if (pair < 0) return WIN_DLG_STAY;
  winRegSetDword(VEKG_REG_KEY, VEKG_REG_SHOW_SHIFT, static_cast<uint32_t>(winGetCheck(d, ID_SHOW_SHIFT)));
  run->chosen = pair;
  return 1;
}

// Runs the language dialog over the pairs: the chosen pair, or -1 for Exit.
int32_t languageDialog(Pair* pairs, int32_t count, int32_t preselected) {
  winDIALOG* d = winDialogFromTemplate(VEKG_LANG_DIALOG);
  if (!d) return -1;
  LangRun run{pairs};
  uint32_t showShift = 1;
  if (!winRegGetDword(VEKG_REG_KEY, VEKG_REG_SHOW_SHIFT, &showShift)) showShift = 1;
  winSetCheck(d, ID_SHOW_SHIFT, showShift ? 1 : 0);
  int selected = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int at = winItemAdd(d, ID_LIST, pairs[i].game->language);
    winItemSetData(d, ID_LIST, at, i);
  }
  for (int i = 0; i < count; ++i)
    if (winItemGetData(d, ID_LIST, i) == preselected) selected = i;
  winItemSetSel(d, ID_LIST, selected);
  update(d, run);
  winDialogSetProc(d, langProc, &run);
  const int result = winDialogRun(d);
  winDialogDestroy(d);
  return result == 1 ? run.chosen : -1;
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

const winDLGTEMPLATE VEKG_LANG_DIALOG = {104, "Vekstan Games", 287,
                                         76,  LANG_ITEMS,      static_cast<int>(std::size(LANG_ITEMS))};

vekSTRTABLE* vekgInitLang(const char* folder, int32_t* found) {
  return vekgChooseLanguage(folder, found, winStartupShift() != 0);
}

vekSTRTABLE* vekgChooseLanguage(const char* folder, int32_t* found, bool shiftHeld) {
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
  if (preselected < 0 || shift != 1 || shiftHeld) chosen = languageDialog(pairs, count, preselected);
  for (int32_t i = 0; i < count; ++i) {
    if (i == chosen) continue;
    vekFreeTable(pairs[i].system);
    vekFreeTable(pairs[i].game);
  }
  if (chosen < 0) {
    vekFree(pairs);
    return nullptr;  // Exit: *found stays 1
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
