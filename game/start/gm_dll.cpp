// The binding of the shared game library: the address '&DLL' 0 loads
// libVEKGame20.so while it is created (vekLoadLib lends it the game's
// services), installs the library's command handler as a '&CMD' address,
// tells it the data folders on GMP_INIT_APP and frees it when destroyed.
// Exports are looked up when first needed from one table; the language
// set-up takes its string table from the library.
// Depends on the framework's module registry and string tables, the message
// framework, the data path table and the library's face (gamelib/vekgame.h).
#include "game/start/gm_start_local.h"

#include "core/framework/vekapp.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "gamelib/vekgame.h"
#include "platform/win/winmodule.h"
#include "platform/win/winpath.h"
#include "platform/win/wintext.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// The exports the game calls itself; config.gm and the log reach theirs
// through the library lookup.
enum Export : int32_t {
  X_INIT_DLL,
  X_SET_PATH,
  X_INIT_LANG,
  X_SHOW_STARTUP,
  X_SETTINGS_READ,
  X_SOUNDDAT_READ,
  X_FAIL_INIT_EX,
  X_FAIL_INIT,
  X_FAIL_LOAD,
  X_INIT_HWR,
  X_COUNT
};

struct ExportRow {
  vekgEXPORT what;
  bool mandatory;  // missing: the framework's message ends the program
};

constexpr ExportRow kExports[X_COUNT] = {
    {VEKG_INIT_DLL, false},     {VEKG_SET_PATH, false},     {VEKG_INIT_LANG, true},
    {VEKG_SHOW_STARTUP, false}, {VEKG_SETTINGS_READ, true}, {VEKG_SOUNDDAT_READ, false},
    {VEKG_FAIL_INIT_EX, false}, {VEKG_FAIL_INIT, true},     {VEKG_FAIL_LOAD, true},
    {VEKG_INIT_HWR, true},
};

// The folders the library learns, in this order.
constexpr const char* kLibraryPathTypes[] = {GM_PATH_SETTINGS, GM_PATH_SCRIPT, GM_PATH_SPLINE, GM_PATH_SOUND};

constexpr int32_t LANGUAGE_NAME_MAX = 260;
constexpr int32_t LANGUAGE_NAME_ID = 2;

// ---- state -----------------------------------------------------------------

vekMODULE g_library = nullptr;
void* g_found[X_COUNT] = {};
std::string g_path;
int32_t g_command = -1;  // number of the library's '&CMD' address, -1 without one
vekSTRTABLE* g_language = nullptr;
char g_languageName[LANGUAGE_NAME_MAX] = "English";

// ---- internal functions ----------------------------------------------------

std::string libraryPath() {
  if (const char* forced = std::getenv(GM_DLL_PATH_ENV); forced && forced[0]) return forced;
  const std::string folders[] = {winProgramDir(), DROVAK_BUILD_GAMELIB_DIR, DROVAK_INSTALL_LIB_DIR};
  for (const std::string& folder : folders) {
    const std::string file = folder + "/" VEKGAME_LIBRARY;
    if (!folder.empty() && winExists(file.c_str()) && !winIsDirectory(file.c_str())) return file;
  }
  return std::string(DROVAK_INSTALL_LIB_DIR) + "/" VEKGAME_LIBRARY;
}

void* exportOf(Export x) {
  if (!g_library) return nullptr;
  if (!g_found[x]) {
    const ExportRow& row = kExports[x];
    g_found[x] = vekFindRunTimeFunc(g_library, row.what.name, row.what.argumentBytes, row.mandatory ? 1 : 0);
  }
  return g_found[x];
}

template <class F>
F exportAs(Export x) {
  return reinterpret_cast<F>(exportOf(x));
}

// The optional exports of config.gm and the log, looked up on each use.
void* libraryLookup(const char* name, int32_t argumentBytes) {
  return g_library ? vekFindRunTimeFunc(g_library, name, argumentBytes, 0) : nullptr;
}

// Frees the library and forgets everything found in it; the lookup goes
// first so no output callback reaches an unloaded export.
void unload() {
  gmSetLibraryLookup(nullptr);
  if (g_command >= 0) gmpDestroyAddress(GM_CLASS_COMMAND, g_command);
  g_command = -1;
  if (g_library) {
    // The registry forgets it first, so vekFreeLibs never frees it twice.
    vekProcessDllDetach(g_library);
    winFreeModule(g_library);
  }
  g_library = nullptr;
  for (void*& f : g_found) f = nullptr;
}

int32_t load() {
  g_path = libraryPath();
  g_library = vekLoadLib(0, g_path.c_str(), 0);
  if (!g_library) {
    vekError("Can't find %s", g_path.c_str());
    return 0;
  }
  auto init = exportAs<VEKGAMEINITDLL>(X_INIT_DLL);
  gmpPROC handler = init ? init(gmcIsDevMode()) : nullptr;
  if (!handler) {
    vekError("VEKGameInitDll entry 0x%08llX not found or not inited",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(init)));
    unload();
    return 0;
  }
  vekPrint("gmpCreateAddress(): COMMAND #DLL");
  const int32_t number = gmpGetFreeNmb(GM_CLASS_COMMAND);
  if (!gmpCreateAddress(GM_CLASS_COMMAND, number, GMPA_SYSTEM, handler, 0, VEKGAME_CMD_PRIORITY)) {
    vekError("gmpCreateAddress(): COMMAND #DLL failed");
    unload();
    return 0;
  }
  g_command = number;
  gmSetLibraryLookup(libraryLookup);
  return 1;
}

void sendPaths() {
  auto setPath = exportAs<VEKGAMESETPATH>(X_SET_PATH);
  if (!setPath) return;
  for (const char* type : kLibraryPathTypes)
    for (int32_t n = 0; const char* folder = gmPathGet(type, n, 0); ++n) setPath(type, folder);
}

}  // namespace

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kDllQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t _gmDllProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(_gmDllProc, kDllQuiet, static_cast<int32_t>(std::size(kDllQuiet)));
      return load();
    case GMP_DESTROY:
      unload();
      gmdClearKeySequences();
      return 1;
    case GMP_INIT_APP: sendPaths(); return 1;
    case GMP_TIMER:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS:
    case GMP_RENDER: return 1;
    default: return message >= GMP_TERM_APP && message <= GMP_TERM ? 1 : 0;
  }
}

int32_t gmDllIsLoaded() { return g_library ? 1 : 0; }

const char* gmDllPath() { return g_path.c_str(); }

int32_t gmDllFailInit(int32_t code, int32_t subCode) {
  if (!g_library) return -1;
  if (auto ex = exportAs<VEKFAILINITEX>(X_FAIL_INIT_EX)) return ex(code, subCode);
  auto plain = exportAs<VEKFAILINIT>(X_FAIL_INIT);
  return plain ? plain(code) : -1;
}

const char* gmDllFailLoad(int32_t code) {
  auto f = exportAs<VEKFAILLOAD>(X_FAIL_LOAD);
  return f ? f(code) : nullptr;
}

int32_t gmDllSettingsRead(const char* fileName, vekSlider*** out) {
  auto f = exportAs<VEKSETTINGSREAD>(X_SETTINGS_READ);
  return f ? f(fileName, out) : -1;
}

int32_t gmDllSoundDatRead(const char* fileName, vekSoundDatEntry*** out) {
  auto f = exportAs<VEKSOUNDDATREAD>(X_SOUNDDAT_READ);
  return f ? f(fileName, out) : -1;
}

int32_t gmDllHasSoundDatRead() { return exportOf(X_SOUNDDAT_READ) ? 1 : 0; }

void* gmDllShowStartup(int32_t* textId) {
  auto f = exportAs<VEKSHOWSTARTUP>(X_SHOW_STARTUP);
  return f ? f(textId) : nullptr;
}

int32_t gmDllInitHardware(void* hardware) {
  auto f = exportAs<VEKGAMEINITHWR>(X_INIT_HWR);
  return f ? f(hardware) : -1;
}

int gmcInitLanguage() {
  auto initLang = exportAs<VEKGAMEINITLANG>(X_INIT_LANG);
  if (!initLang) return 0;
  const char* folder = gmcLanguageFolder();
  int32_t found = 0;
  vekSTRTABLE* table = initLang(folder, &found);
  if (!found) {
    vekError("Can't find language information files %s\\?\\*.tbl", folder);
    vekErrorBox("Can't find language information files %s\\?\\*.tbl", folder);
    return 0;
  }
  if (!table) {
    vekError("VEKGameInitLang() canceled");
    return 0;
  }
  gmcTermLanguage();
  g_language = table;
  vekCurTable = table;
  if (vekGetString(table, LANGUAGE_NAME_ID, g_languageName, sizeof g_languageName) <= 2)
    vekStrCopy(g_languageName, sizeof g_languageName, "English");
  vekPrint("Language: %s", g_languageName);
  // Typed text becomes bytes of the page the table's texts are written in.
  winSetTextCodePage(winCodePageOfLanguage(table->language));
  gmUI().languageChanged(table);
  return 1;
}

void gmcTermLanguage() {
  if (g_language) gmUI().languageChanged(nullptr);
  vekFreeTable(g_language);  // clears vekCurTable when it is this one
  g_language = nullptr;
}

vekSTRTABLE* gmcLanguageTable() { return g_language; }

const char* gmcLanguageName() { return g_languageName; }

const char* gmcBoxText(int32_t id) {
  static char text[LANGUAGE_NAME_MAX];
  if (const char* own = _vekGetString(vekCurTable, id); own && own[0] && own[0] != '?') return own;
  const char* english = "";
  for (const DrovakText& t : DROVAK_BOX_TEXTS)
    if (t.id == id) english = t.english;
  std::snprintf(text, sizeof text, "%i: %s", static_cast<int>(id), english);
  return text;
}
